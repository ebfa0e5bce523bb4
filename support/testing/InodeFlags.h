#pragma once
// The inode flags of a test's files: immutable and append-only (FS_IMMUTABLE_FL, FS_APPEND_FL), set
// as root to see how code meets files that even root may not change.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>

namespace support::testing {

/// Sets the immutable and append-only flags of the path to those in `flags` (0 clears both); false
/// where the file system or the process may not.
inline bool setInodeFlags(const std::filesystem::path& path, int flags) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    int current = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &current) == 0;
    if (ok) {
        current = (current & ~(FS_IMMUTABLE_FL | FS_APPEND_FL)) | flags;
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &current) == 0;
    }
    ::close(fd);
    return ok;
}

}  // namespace support::testing
