/*
 * Wraps stat and folder listing so that failures come back as values naming the operation, the
 * path and the error code. Both listings sort by std::string comparison, so the order does not
 * depend on the file system; "Zed" comes before "app".
 */
#include "platform/paths/FolderNames.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/fsops/FileOps.h"
#include "platform/restore/RestoreCalls.h"

namespace platform {

support::Result<void, SystemError> checkPathExists(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return support::unexpected(SystemError::fromErrno("stat", path));
    return {};
}

support::Result<std::vector<std::string>, SystemError> sortedNamesInFolder(int folder) {
    auto names = namesInFolder(folder);
    if (names) std::sort(names->begin(), names->end());
    return names;
}

support::Result<std::vector<std::string>, SystemError> sortedNamesInFolder(const std::string& path) {
    // One open: the listing reads through the folder's own descriptor.
    auto folder = openFolder(path);
    if (!folder) return support::unexpected(std::move(folder.error()));
    DIR* listing = ::fdopendir(folder->get());
    // fdopendir takes the descriptor over only on success, so on this path the folder object still
    // closes it.
    if (listing == nullptr) return support::unexpected(SystemError::fromErrno("readdir", path));
    // Without the release, closedir and the folder object would both close the same descriptor.
    folder->release();  // the listing owns it now
    std::vector<std::string> names;
    // readdir returns null both at the end and on an error. Clearing errno before each call tells
    // them apart.
    errno = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
        errno = 0;
    }
    // Saved first because closedir may change errno.
    const int error = errno;
    ::closedir(listing);
    if (error != 0) return support::unexpected(SystemError{"readdir", path, error});
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace platform
