/*
 * Maps the type bits of a mode to a FileType; the mask drops the permission bits first, so 0100644
 * and 0100755 both give regular, while bits that match no case, such as zero, give none.
 */
#include "platform/restore/FileType.h"

#include <sys/stat.h>

namespace platform {

std::optional<FileType> fileTypeOfMode(mode_t mode) noexcept {
    switch (mode & S_IFMT) {
        case S_IFREG:
            return FileType::regular;
        case S_IFDIR:
            return FileType::directory;
        case S_IFLNK:
            return FileType::symlink;
        case S_IFIFO:
            return FileType::fifo;
        case S_IFSOCK:
            return FileType::socket;
        case S_IFCHR:
            return FileType::characterDevice;
        case S_IFBLK:
            return FileType::blockDevice;
        default:
            return std::nullopt;
    }
}

}  // namespace platform
