// The places the user can scan: the system disk, the home folder, the mounted volumes and the
// folder being shown; and the list of mounted volumes, kept current by a watch on the mount table.
// Volume refreshes may overlap; only the newest request's answer is stored.

#include <QSocketNotifier>
#include <algorithm>

#include "app/model/AppModel.h"
#include "app/model/ModelAsync.h"
#include "app/model/ScanLocations.h"
#include "platform/volumes/MountedVolumes.h"
#include "scanner/FullDiskAccessProbe.h"
#include "support/Paths.h"
#include "support/Unicode.h"

namespace app {

std::vector<ScanLocation> AppModel::baseScanLocations() const {
    const auto& places = environment_.places;
    std::vector<ScanLocation> locations;
    // The volume's name comes from the meter; a plain label stands in while there is none.
    locations.push_back(
        {ScanLocation::StartupDisk{}, places.scanRoot, scan_->meter_ ? scan_->meter_->volumeName : "System Disk"});
    locations.push_back(
        {ScanLocation::Home{}, places.context.home(), support::lastPathComponent(places.context.home())});
    // With a fixture root the mounted volumes are left out, so the list holds just the two places
    // above.
    if (!places.fixtureRoot)
        locations.insert(locations.end(), scan_->externalVolumes_.begin(), scan_->externalVolumes_.end());
    return locations;
}

std::vector<ScanLocation> AppModel::scanLocations() const {
    auto locations = baseScanLocations();
    const std::string current = currentScanPath();
    // Paths are compared as exact strings. The current folder is added only when no listed place
    // has its path, so scanning the home folder doesn't list it twice.
    const bool listed =
        std::any_of(locations.begin(), locations.end(), [&](const ScanLocation& l) { return l.path == current; });
    if (!listed) locations.push_back({ScanLocation::Folder{}, current, support::lastPathComponent(current)});
    return locations;
}

// A live scan goes before the stored document, so its folder counts as current even while an older
// document is still held.
std::string AppModel::currentScanPath() const {
    if (scan_->live_) return scan_->live_->path;
    if (scan_->document_) return scan_->document_->scan.info.rootPath;
    return environment_.places.scanRoot;
}

void AppModel::watchMountedVolumes() {
    // Reads the list once at the start, since the watch reports only later changes.
    refreshExternalVolumes();
    // A stop function already held means the watch was set up before; a second call then just
    // refreshes the list.
    if (!environment_.scan.watchMountTable || stopMountWatch_) return;
    QPointer<AppModel> self(this);
    stopMountWatch_ = environment_.scan.watchMountTable([self] {
        if (self) self->refreshExternalVolumes();
    });
}

void AppModel::refreshExternalVolumes() {
    if (!environment_.scan.mountedVolumes) return;
    // Each request takes the next number. If request 1 is slow and request 2 answers first, 1
    // later finds the counter at 2 and its older list is dropped.
    const std::uint64_t request = ++volumeRequests_;
    // Copied so that the worker can call it without reading the model from another thread.
    auto read = environment_.scan.mountedVolumes;
    inBackground(
        this, [read] { return read(); },
        [this, request](std::vector<ScanLocation> volumes) {
            if (request != volumeRequests_) return;  // a newer refresh is under way
            scan_->setExternalVolumes(std::move(volumes));
        });
}

std::vector<ScanLocation> volumeLocations(const std::vector<platform::MountedVolume>& volumes) {
    std::vector<ScanLocation> locations;
    for (const auto& volume : volumes)
        locations.push_back({ScanLocation::Volume{volume.isRemovable}, volume.mountPoint, volume.name});
    // Stable, so volumes whose names compare equal stay in the order they were given.
    std::stable_sort(locations.begin(), locations.end(), [](const ScanLocation& a, const ScanLocation& b) {
        return support::compareForDisplay(a.name, b.name) < 0;
    });
    return locations;
}

std::vector<ScanLocation> mountedVolumeLocations() {
    return volumeLocations(platform::mountedVolumes());
}

std::function<void()> watchProcessMountTable(std::function<void()> changed) {
    // Shared by the handler and the returned stop function, because the notifier itself doesn't
    // own the descriptor it watches.
    auto fd = std::make_shared<platform::UniqueFd>(platform::openMountTableWatch());
    // Without a watch the caller still gets a stop function it can call; changed is then never
    // called.
    if (!fd->valid()) return [] {};
    // The system signals a changed mount table as an exceptional condition on the descriptor, not
    // as ordinary readable data.
    auto* notifier = new QSocketNotifier(fd->get(), QSocketNotifier::Exception);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [fd, changed = std::move(changed)] {
        // Acknowledged before the callback, so a change that arrives while changed() runs isn't
        // acknowledged together with the older one.
        platform::acknowledgeMountTableChange(fd->get());
        changed();
    });
    QPointer<QSocketNotifier> guard(notifier);
    // deleteLater leaves the deletion to the event loop, so stopping is possible even from inside
    // the handler. Once the notifier is gone, the guard is empty and another stop does nothing.
    return [guard, fd] {
        if (guard) guard->deleteLater();
    };
}

void fillScanServices(AppModelEnvironment& environment) {
    environment.scan.loadCatalog = [] { return rules::RuleCatalog::loadBundled(); };
    environment.scan.changeJournal = [](const node_model::JournalMarker& marker, const std::string& root,
                                        std::int32_t device, support::Duration timeout) {
        return scanner::ChangeJournal::changes(marker, root, device, timeout);
    };
    environment.scan.startScan = [](const std::string& path, const scanner::ScanOptions& options) {
        return scanner::DiskScanner::start(path, options);
    };
    environment.scan.rescanScannedFolder = [](const node_model::DiskScan& scan, NodeID folder,
                                              const scanner::ScanOptions& options, std::stop_token stop) {
        return scanner::DiskScanner::rescanFolder(scan, folder, options, std::move(stop));
    };
    environment.settings.accessProbe = [](const std::string& home) {
        switch (scanner::FullDiskAccessProbe::status(home)) {
            case scanner::FullDiskAccessProbe::Status::granted:
                return FullDiskAccessStatus::granted;
            case scanner::FullDiskAccessProbe::Status::denied:
                return FullDiskAccessStatus::denied;
            case scanner::FullDiskAccessProbe::Status::unknown:
                return FullDiskAccessStatus::unknown;
        }
        // Reached only for a value outside the enumeration, which then reads as unknown rather
        // than as granted.
        return FullDiskAccessStatus::unknown;
    };
    environment.scan.mountedVolumes = mountedVolumeLocations;
    environment.scan.watchMountTable = watchProcessMountTable;
}

}  // namespace app
