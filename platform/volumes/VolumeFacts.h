#pragma once
// Facts about the volume that holds a path: its file-system type and locality from the mount table,
// its capacities and file count from statvfs, its UUID and label straight from the file system's
// superblock (libblkid; no /dev/disk links are needed), and the block device's "removable"
// attribute in /sys. One source for the scanner, the space report and the change journal.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/SystemError.h"
#include "platform/volumes/MountTable.h"
#include "support/Result.h"

namespace platform {

struct VolumeFacts {
    std::string fileSystemType;  ///< the mount table's name: "ext4", "xfs", "fuseblk", "fuse.sshfs", ...
    Locality locality = Locality::local;
    std::uint64_t inodesInUse = 0;  ///< files and folders on the volume; 0 when it does not say

    /// Not a network file system.
    bool isLocal() const { return locality != Locality::network; }
};
/// The facts of the volume holding the path.
support::Result<VolumeFacts, SystemError> volumeFacts(const std::string& path);

struct VolumeResourceValues {
    std::optional<std::string> volumeName;  ///< the file-system label, else the mount point's last component
    std::optional<std::int64_t> totalCapacity;
    std::optional<std::int64_t> availableCapacity;
    /// Used as the file system counts it (what df shows as used): blocks not free, whether or not
    /// the rest is open to the user. total − used − available is kept back by the system.
    std::optional<std::int64_t> usedCapacity;
    std::optional<std::int64_t> availableForImportantUsage;  ///< no purgeable space here: the available capacity
    std::optional<bool> isInternal;                          ///< the block device is not removable

    friend bool operator==(const VolumeResourceValues&, const VolumeResourceValues&) = default;
};

/// One capacity reading of a volume, in the file system's own units (statvfs).
struct CapacityReading {
    std::uint64_t blocks = 0;           ///< f_blocks: the size of the file system
    std::uint64_t blocksFree = 0;       ///< f_bfree: free, counting what is kept back for the system
    std::uint64_t blocksAvailable = 0;  ///< f_bavail: free and open to an ordinary user
    std::uint64_t fragmentSize = 0;     ///< f_frsize: the unit of the three counts

    friend bool operator==(const CapacityReading&, const CapacityReading&) = default;
};

/// Reads the capacity of the volume holding a path; tests give a fixture reader.
using CapacityReader = std::function<support::Result<CapacityReading, SystemError>(const std::string&)>;

/// The capacity of the volume holding `path` through statvfs (operation "statvfs" on failure).
support::Result<CapacityReading, SystemError> readCapacity(const std::string& path);

/// The capacities in bytes, saturating at the signed 64-bit maximum: total = blocks, available =
/// available blocks, used = blocks − free blocks (0 when a reading says more is free than there
/// is), each times the fragment size.
struct Capacities {
    std::int64_t total = 0;
    std::int64_t available = 0;
    std::int64_t used = 0;

    friend bool operator==(const Capacities&, const Capacities&) = default;
};
Capacities capacitiesOf(const CapacityReading& reading);

/// The facts of the volume that holds `path`; fails (operation "statvfs") when the path or its
/// volume cannot be read. The capacities come from `reader` (statvfs when none is given).
support::Result<VolumeResourceValues, SystemError> volumeResourceValues(const std::string& path,
                                                                        const CapacityReader& reader = {});

/// The file-system type name of the volume that holds `path` ("ext4", "tmpfs", ...), "unknown" when
/// the path cannot be looked up.
std::string fileSystemTypeName(const std::string& path);

struct Superblock {
    std::optional<std::string> type;   ///< "ext4", "vfat", ...
    std::optional<std::string> uuid;   ///< upper-case, as the file system writes it ("8-4-4-4-12" or "1234-ABCD")
    std::optional<std::string> label;  ///< none when empty
};
/// What the file system on a block device (or in an image file) says of itself.
support::Result<Superblock, SystemError> readSuperblock(const std::string& device);

/// The UUID of the file system on a device, upper-case: from its superblock, else (where this
/// process may not read the device) from the mounted file system itself; none when it has none.
std::optional<std::string> volumeUUID(dev_t device);

/// The identifier of the file system on a device in the kernel's 32-bit encoding: its UUID as
/// above, else its statfs fsid as "FSID-XXXXXXXX-XXXXXXXX" when that is not zero; none when the
/// device is not mounted here or has neither.
std::optional<std::string> fileSystemIdentifier(std::int32_t device);

}  // namespace platform
