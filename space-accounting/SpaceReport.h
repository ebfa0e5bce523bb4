#pragma once
// The space facts of the volume that holds a path: its name, file-system type, whether it is
// internal, its capacities, and for APFS also the container that holds it and the local snapshots
// of its data volume (from three runs of the disk tool). A value describing the moment it was
// loaded; callers load again to refresh.
//
// On this system the disk tool does not exist and no volume is "apfs": a report holds the volume's
// own facts (statvfs and the mount table) and no container.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/ProcessLauncher.h"
#include "platform/volumes/VolumeFacts.h"
#include "space-accounting/APFSModel.h"
#include "space-accounting/Diskutil.h"
#include "space-accounting/DiskutilPlist.h"
#include "support/Fields.h"
#include "support/Json.h"
#include "support/Result.h"

namespace space_accounting {

/// Why a report could not be loaded: the volume could not be read, or the info or container
/// listing run of the disk tool failed or its answer could not be read (each error unchanged).
using SpaceReportError = std::variant<platform::SystemError, Diskutil::Failure, platform::LaunchError,
                                      DiskutilPlist::PropertyListError, DiskutilPlist::ParseError>;

/// The text of the error.
std::string describe(const SpaceReportError& error);

/// Where a report's facts come from; each default is this system's own (tests give a fake disk
/// tool and a file-system type).
struct SpaceReportEnvironment {
    std::string diskutilPath = std::string(Diskutil::defaultPath);
    std::function<support::Result<platform::VolumeResourceValues, platform::SystemError>(const std::string&)>
        resourceValues;
    std::function<std::string(const std::string&)> fileSystemType;
};

struct SpaceReport {
    std::string path;
    std::string volumeName;
    std::string fileSystemType;
    bool isInternal = false;
    std::int64_t totalCapacity = 0;
    std::int64_t availableCapacity = 0;
    std::int64_t availableForImportantUsage = 0;
    std::optional<APFSContainer> container;
    std::vector<LocalSnapshot> snapshots;
    std::optional<std::string> snapshotError;
    /// Used as the file system counts it (blocks not free, as df shows); absent where the system
    /// does not say. Between it and the available capacity lies what the system keeps back.
    std::optional<std::int64_t> usedCapacity;

    /// availableForImportantUsage − availableCapacity, or 0 when that is negative.
    std::int64_t purgeable() const;

    using Environment = SpaceReportEnvironment;

    /// The report of the volume that holds `path`. Blocks while the disk tool runs: call it off
    /// the GUI thread. Concurrent loads are independent.
    static support::Result<SpaceReport, SpaceReportError> load(const std::string& path,
                                                               const Environment& environment = {});

    friend bool operator==(const SpaceReport&, const SpaceReport&) = default;
};

/// Whether a listed volume is the one an info run named: the same identifier, or the info's
/// identifier is the volume's followed by "s" and digits only (a snapshot mount of the volume).
bool volumeMatches(std::string_view volumeIdentifier, std::string_view infoIdentifier);

}  // namespace space_accounting

PARDLE_FIELDS(space_accounting::SpaceReport, path, volumeName, fileSystemType, isInternal, totalCapacity,
              availableCapacity, availableForImportantUsage, container, snapshots, snapshotError, usedCapacity);
