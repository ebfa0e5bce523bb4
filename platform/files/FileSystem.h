#pragma once
// File-system calls that the scanner and its walks need beyond POSIX: device numbers in their
// 32-bit form, opening a folder with no symbolic link anywhere in its path, the facts of the
// volume holding a path, the open-file limit, cloning a file, and the disk I/O priority of the
// calling thread.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

/// The kernel's 32-bit encoding of a device number (minor low byte, major, minor high bits).
std::int32_t deviceNumber32(unsigned major, unsigned minor) noexcept;
std::int32_t deviceNumber32(dev_t device) noexcept;

/// Opens a folder read-only, close-on-exec, refusing a symbolic link in any component of the
/// path. The descriptor, or -1 with errno set.
int openFolderNoSymlinks(const std::string& path) noexcept;

struct VolumeFacts {
    std::string fileSystemType;     ///< "ext4", "xfs", "btrfs", "tmpfs", "nfs", ...
    bool isLocal = true;            ///< false for network file systems
    std::uint64_t inodesInUse = 0;  ///< files and folders on the volume; 0 when it does not say
};
/// The facts of the volume holding the path, or errno.
std::optional<VolumeFacts> volumeFacts(const std::string& path, int* error = nullptr) noexcept;
/// The file-system UUID of a block device, from /dev/disk/by-uuid; none when not found.
std::optional<std::string> volumeUUID(dev_t device);

/// Raises the soft open-file limit to min(hard limit, target) when it is below; failures ignored.
void raiseOpenFileLimit(std::uint64_t target);

/// Makes `clone` a copy of `source` sharing its blocks (a reflink). 0, or the errno of the
/// failure (EOPNOTSUPP, EXDEV, ... where the file system cannot clone); no clone is left behind
/// on failure.
int cloneFile(const std::string& source, const std::string& clone) noexcept;

/// The calling thread's disk I/O priority (the raw value), or -1 when it cannot be read.
int threadDiskPriority() noexcept;
/// Sets the calling thread's disk I/O priority to a raw value; false on failure.
bool setThreadDiskPriority(int priority) noexcept;
/// The raw priority that lets the thread yield its disk reads to other work (the idle class).
int throttledDiskPriority() noexcept;

/// Asks for large pages behind a big memory range that will be filled, so that filling it takes
/// far fewer page faults. A hint only.
void adviseLargePages(const void* start, std::size_t bytes) noexcept;

/// The processors this process may run on.
int activeProcessorCount() noexcept;

}  // namespace platform
