/*
 * Wraps a few POSIX calls so that a failure comes back as a SystemError built from errno, while
 * the access check answers a plain bool.
 */
#include "platform/fsops/FolderCalls.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

bool realUserMayAccess(const std::string& path, int mode) noexcept {
    return ::access(path.c_str(), mode) == 0;
}

gid_t effectiveGroup() noexcept {
    return ::getegid();
}

support::Result<void, SystemError> setBlocking(int descriptor) {
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return support::unexpected(SystemError::fromErrno("fcntl"));
    return {};
}

support::Result<void, SystemError> visitFolderNames(UniqueFd folder, const std::function<bool(const char*)>& visit) {
    DIR* dir = ::fdopendir(folder.get());
    // The UniqueFd still holds the descriptor here, so this early return closes it.
    if (dir == nullptr) return support::unexpected(SystemError::fromErrno("readdir"));
    folder.release();  // the listing owns it now
    int error = 0;
    for (;;) {
        // readdir answers null both at the end and on failure; errno tells them apart only if
        // cleared before each call, since the visitor may have changed it.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            error = errno;
            break;
        }
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        if (!visit(entry->d_name)) break;
    }
    ::closedir(dir);
    if (error != 0) return support::unexpected(SystemError{"readdir", {}, error});
    return {};
}

}  // namespace platform
