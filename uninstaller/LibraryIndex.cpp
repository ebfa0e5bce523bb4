/*
 * Builds an inventory of the known leftover folders. For each folder, build() expands the logical
 * path, lists the visible children through the given calls, drops what has no readable status, and
 * adds the facts that tie an item to an owner: container metadata, a job or a menu entry. The
 * finished entries then go to the constructor, which groups their jobs by program. File-system
 * access for listing and status goes through FileSystemCalls, so a test can swap it, while
 * property lists and background entries are read directly from the entry's path.
 */
#include "uninstaller/LibraryIndex.h"

#include <algorithm>

#include "app-evidence/IdentifierMatch.h"
#include "app-evidence/LinuxApps.h"
#include "app-evidence/PropertyList.h"
#include "cleanup/Preflight.h"
#include "platform/paths/FolderNames.h"
#include "support/Hash.h"

namespace uninstaller {

using app_evidence::LeftoverKind;

const FileSystemCalls& FileSystemCalls::system() {
    // The three lambdas fill the struct by position, so their order must stay that of its members:
    // visibleEntries, status, visibleEntriesWithStatus.
    static const FileSystemCalls calls{
        [](const std::string& folder) {
            // The module's listing already leaves "." and ".." out; hidden names go too.
            auto names = app_evidence::sortedFolderEntries(folder);
            std::erase_if(names, [](const std::string& name) { return name.starts_with("."); });
            return names;
        },
        [](const std::string& path) -> std::optional<FileSystemCalls::Status> {
            const auto info = platform::statusAtPath(path);
            if (!info) return std::nullopt;
            return FileSystemCalls::Status{cleanup::nodeKind(*info), info->owner};
        },
        [](const std::string& folder) {
            std::vector<FileSystemCalls::Listed> listed;
            const auto opened = platform::openFolder(folder);
            // A folder that cannot be opened or listed gives an empty list, so build() adds
            // nothing for it and goes on with the next.
            if (!opened) return listed;
            auto names = platform::sortedNamesInFolder(opened->get());
            if (!names) return listed;
            for (auto& name : *names) {
                if (name.starts_with(".")) continue;  // hidden
                // Each status is taken relative to the opened folder, never following a link.
                auto info = platform::statusAt(opened->get(), name.c_str());
                // The name is moved away here, so its status has to be read before this line. A
                // failed status keeps the name with nullopt, and build() drops it later.
                listed.push_back({std::move(name),
                                  info ? std::optional(FileSystemCalls::Status{cleanup::nodeKind(*info), info->owner})
                                       : std::nullopt});
            }
            return listed;
        }};
    return calls;
}

LibraryIndex::LibraryIndex(std::vector<Entry> entries) : entries_(std::move(entries)) {
    // Reads the member, because the parameter has already been moved from. Jobs of one program
    // keep the order of the entries, and a job without a program is not grouped.
    for (const auto& entry : entries_)
        if (entry.job && entry.job->program) jobsByProgram_[*entry.job->program].push_back(*entry.job);
}

LibraryIndex LibraryIndex::build(const UninstallPlaces& places, const FileSystemCalls& calls,
                                 std::optional<uid_t> effectiveUser) {
    const uid_t self = effectiveUser.value_or(platform::effectiveUser());
    const auto& shared = app_evidence::LeftoverFolder::sharedFolderPaths();
    std::vector<Entry> entries;
    for (const auto& folder : app_evidence::LeftoverFolder::all()) {
        const std::string realFolder = places.expand(folder.logicalPath);
        std::vector<FileSystemCalls::Listed> listed;
        if (calls.visibleEntriesWithStatus) {
            listed = calls.visibleEntriesWithStatus(realFolder);
        } else {
            // This listing brings no status, so the loop below asks for it per path.
            for (auto& name : calls.visibleEntries(realFolder)) listed.push_back({std::move(name), std::nullopt});
        }
        for (auto& [name, listedStatus] : listed) {
            // A listing never names the folder itself or its parent, but a shim might.
            if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) continue;
            Entry entry;
            entry.folder = folder;
            entry.name = name;
            entry.logicalPath = folder.logicalPath + "/" + name;
            if (shared.contains(entry.logicalPath)) continue;
            entry.path = realFolder + "/" + name;
            // With the combined listing a missing status is final: the item is skipped without a
            // second lstat by path.
            auto status = calls.visibleEntriesWithStatus ? std::move(listedStatus) : calls.status(entry.path);
            if (!status) continue;
            // A link is recorded as a link and never followed.
            entry.itemKind = status->kind;
            entry.isOwnedByAnotherUser = status->owner != self;
            // Metadata is read just for container directories whose own name yields no bundle
            // identifier, and with full disk access. The owner found here later takes precedence
            // over the name in RemovedAppFinder::candidateBundleID.
            if (folder.kind == LeftoverKind::container && places.fullDiskAccess && folder.logicalPath != "~/.var/app" &&
                !app_evidence::IdentifierMatch::bundleIDInName(name) &&
                entry.itemKind == node_model::NodeKind::directory) {
                if (auto metadata =
                        app_evidence::readPropertyList(entry.path + "/.com.apple.containermanagerd.metadata.plist"))
                    entry.containerOwner = app_evidence::plistString(*metadata, "MCMMetadataIdentifier");
            }
            // A symlink is left out because reading the property list through it would describe a
            // file outside this folder.
            if ((folder.kind == LeftoverKind::launchAgent || folder.kind == LeftoverKind::launchDaemon) &&
                name.ends_with(".plist") && entry.itemKind != node_model::NodeKind::symlink)
                entry.job = app_evidence::LaunchdJob::initFromPlist(entry.path);
            // This platform's background items (autostart entries and user services) and menu
            // entries: each names the program it starts.
            if ((folder.logicalPath == "~/.config/autostart" || folder.logicalPath == "~/.config/systemd/user" ||
                 folder.logicalPath == "~/.local/share/applications") &&
                entry.itemKind == node_model::NodeKind::file)
                entry.job = app_evidence::readBackgroundEntry(entry.path);
            entries.push_back(std::move(entry));
        }
    }
    return LibraryIndex(std::move(entries));
}

}  // namespace uninstaller

std::size_t std::hash<uninstaller::LibraryIndex::Entry>::operator()(
    const uninstaller::LibraryIndex::Entry& entry) const noexcept {
    // Covers the same eight fields that the defaulted == compares, so equal entries hash alike; a
    // field added to Entry belongs here too.
    return support::hashValues(entry.folder, entry.name, entry.path, entry.logicalPath, entry.itemKind,
                               entry.containerOwner, entry.job, entry.isOwnedByAnotherUser);
}
