/*
 * Gathers a report in steps that feed each other: volume facts first, then the disk tool's info
 * answer, the container list, and the snapshot list. The info answer supplies the identifiers used
 * to pick a container and volume from the list, and that volume's role decides which device is
 * asked for snapshots. Failures up to the container list end the load with an error, while a
 * failed snapshot listing is kept as text inside an otherwise complete report.
 */
#include "space-accounting/SpaceReport.h"

#include "space-accounting/ByteArithmetic.h"

namespace space_accounting {

namespace json = support::json;

namespace {

// Rewraps whichever alternative a narrower error variant holds, without changing it. An
// alternative that SpaceReportError lacks fails to compile, so a new error type must be added
// there too.
template <class Error>
SpaceReportError widened(Error&& error) {
    return std::visit([](auto&& e) -> SpaceReportError { return SpaceReportError{std::forward<decltype(e)>(e)}; },
                      std::forward<Error>(error));
}

}  // namespace

std::string describe(const SpaceReportError& error) {
    return std::visit([](const auto& e) { return e.description(); }, error);
}

std::int64_t SpaceReport::purgeable() const {
    return bytes::differenceOrZero(availableForImportantUsage, availableCapacity);
}

// "disk3s1" matches "disk3s1s1", whose remainder is "s1", but not "disk3s10", whose remainder is
// "0". The test runs one way: a longer volume identifier does not match a shorter info identifier.
// An empty volume identifier matches just an empty one, as it would otherwise be a prefix of
// everything.
bool volumeMatches(std::string_view volumeIdentifier, std::string_view infoIdentifier) {
    if (infoIdentifier == volumeIdentifier) return true;
    if (volumeIdentifier.empty() || !infoIdentifier.starts_with(volumeIdentifier)) return false;
    const std::string_view rest = infoIdentifier.substr(volumeIdentifier.size());
    // A bare "s" is refused as well, since at least one digit must follow.
    if (rest.size() < 2 || rest[0] != 's') return false;
    for (char c : rest.substr(1)) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

support::Result<SpaceReport, SpaceReportError> SpaceReport::load(const std::string& path,
                                                                 const Environment& environment) {
    // An unset function in the environment selects the platform's own reader; calling an empty
    // std::function would throw.
    auto values = environment.resourceValues ? environment.resourceValues(path) : platform::volumeResourceValues(path);
    if (!values) return support::unexpected(SpaceReportError{std::move(values).error()});

    SpaceReport report;
    report.path = path;
    report.volumeName = values->volumeName.value_or(path);
    report.fileSystemType =
        environment.fileSystemType ? environment.fileSystemType(path) : platform::fileSystemTypeName(path);
    report.isInternal = values->isInternal.value_or(false);
    report.totalCapacity = values->totalCapacity.value_or(0);
    report.availableCapacity = values->availableCapacity.value_or(0);
    report.availableForImportantUsage = values->availableForImportantUsage.value_or(0);
    // Stays optional, unlike the capacities above that become 0 when absent, because the breakdown
    // derives used space differently when it is unknown.
    report.usedCapacity = values->usedCapacity;
    if (report.fileSystemType != "apfs") return report;

    const std::string& tool = environment.diskutilPath;
    auto infoOutput = Diskutil::run({"info", "-plist", path}, tool);
    if (!infoOutput) return support::unexpected(widened(std::move(infoOutput).error()));
    auto info = DiskutilPlist::info(*infoOutput);
    if (!info) return support::unexpected(widened(std::move(info).error()));

    auto listOutput = Diskutil::run({"apfs", "list", "-plist"}, tool);
    if (!listOutput) return support::unexpected(widened(std::move(listOutput).error()));
    auto containers = DiskutilPlist::containers(*listOutput);
    if (!containers) return support::unexpected(widened(std::move(containers).error()));

    // A reference that no listed container carries leaves the container empty without an error,
    // and the breakdown then works from the volume's own capacities.
    if (info->containerReference) {
        for (const auto& candidate : *containers) {
            if (candidate.reference == *info->containerReference) {
                report.container = candidate;
                break;
            }
        }
    }
    std::optional<APFSVolume> matched;
    if (report.container) {
        for (const auto& volume : report.container->volumes) {
            if (volumeMatches(volume.deviceIdentifier, info->deviceIdentifier)) {
                matched = volume;
                break;
            }
        }
    }

    std::string snapshotDevice = info->deviceIdentifier;
    // For a path on "disk3s1s1", the match is "disk3s1"; if that has the system role and the
    // container's first data volume is "disk3s5", snapshots are listed for "disk3s5". Without a
    // container or data volume, the info identifier set above is used.
    if (info->isSnapshot || (matched && matched->hasRole(APFSVolume::Role::system.value))) {
        if (report.container) {
            if (auto data = report.container->firstVolume(APFSVolume::Role::data.value)) {
                snapshotDevice = data->deviceIdentifier;
            }
        }
    } else if (matched) {
        snapshotDevice = matched->deviceIdentifier;
    }

    auto snapshotOutput = Diskutil::run({"apfs", "listSnapshots", "-plist", snapshotDevice}, tool);
    if (!snapshotOutput) {
        // The facts gathered so far remain valid, so the load succeeds with an empty snapshot list
        // and the reason beside it.
        report.snapshotError = Diskutil::describe(snapshotOutput.error());
        return report;
    }
    auto snapshots = DiskutilPlist::snapshots(*snapshotOutput);
    if (!snapshots) {
        report.snapshotError = DiskutilPlist::describe(snapshots.error());
        return report;
    }
    report.snapshots = std::move(*snapshots);
    return report;
}

}  // namespace space_accounting
