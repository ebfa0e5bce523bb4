#pragma once
// Facts about the volume that holds a path, from statvfs, the process's mount table
// (/proc/self/mountinfo), the file system's own label and identifier, and the block device's
// "removable" attribute in /sys. They stand in for the volume resource values and the statfs type
// name that the space accounting and the change journal ask for.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/Result.h"

namespace platform {

// ---- the mount table ----

struct MountEntry {
    std::uint32_t major = 0;
    std::uint32_t minor = 0;
    std::string root;            ///< the mounted folder within its file system
    std::string mountPoint;      ///< where it is mounted (escapes decoded)
    std::string fileSystemType;  ///< "ext4", "tmpfs", ...
    std::string source;          ///< "/dev/vda", "tmpfs", ...

    friend bool operator==(const MountEntry&, const MountEntry&) = default;
};

/// The entries of a mountinfo text, in order; lines that do not have its shape are skipped.
/// Octal escapes ("\040" for a space) are decoded.
std::vector<MountEntry> parseMountInfo(std::string_view text);
/// The process's mount table; empty when it cannot be read.
std::vector<MountEntry> readMountTable();
/// The mount that holds an absolute, resolved path on the device major:minor: the entry of that
/// device with the longest mount point that is the path or a folder above it (the last such entry
/// when several are stacked on one place).
std::optional<MountEntry> mountHolding(const std::vector<MountEntry>& table, std::string_view resolvedPath,
                                       std::uint32_t major, std::uint32_t minor);

// ---- device numbers ----

/// The device number of the kernel's 32-bit encoding (platform::deviceNumber32 of the file-system
/// layer makes it), as the scan metadata stores it.
dev_t decodedDevice(std::int32_t encoded);

// ---- volume facts ----

struct VolumeResourceValues {
    std::optional<std::string> volumeName;  ///< the file-system label, else the mount point's last component
    std::optional<std::int64_t> totalCapacity;
    std::optional<std::int64_t> availableCapacity;
    std::optional<std::int64_t> availableForImportantUsage;  ///< no purgeable space here: the available capacity
    std::optional<bool> isInternal;                          ///< the block device is not removable

    friend bool operator==(const VolumeResourceValues&, const VolumeResourceValues&) = default;
};

struct VolumeError {
    std::string path;
    int code = 0;  ///< errno

    /// "The volume of /x could not be read: No such file or directory."
    std::string description() const;
    friend bool operator==(const VolumeError&, const VolumeError&) = default;
};

/// The facts of the volume that holds `path`; fails when the path or its volume cannot be read.
support::Result<VolumeResourceValues, VolumeError> volumeResourceValues(const std::string& path);

/// The file-system type name of the volume that holds `path` ("ext4", "tmpfs", ...), "unknown" when
/// the path cannot be looked up.
std::string fileSystemTypeName(const std::string& path);

/// The identifier of the file system on a device (encoded as above): its UUID in the form
/// "8-4-4-4-12" upper-case hex digits when the file system has a non-zero one, else its statfs fsid as
/// "FSID-XXXXXXXX-XXXXXXXX" when that is not zero; none when the device is not mounted here or has
/// neither.
std::optional<std::string> fileSystemIdentifier(std::int32_t device);

}  // namespace platform
