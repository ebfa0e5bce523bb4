/*
 * Resolves real paths, tests whether a path leads anywhere, and lists folders in sorted order,
 * returning system errors as values. The listing by path opens the folder and passes its
 * descriptor to the other overload, which does the reading and sorting.
 */
#include "platform/paths/PathCalls.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/fsops/FileOps.h"
#include "platform/restore/RestoreCalls.h"

namespace platform {

support::Result<std::string, SystemError> resolvedPath(const std::string& path) {
    // Given a null buffer, realpath allocates the result with malloc, so it must be released with
    // free.
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real) return support::unexpected(SystemError::fromErrno("realpath", path));
    return std::string(real.get());
}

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
    auto folder = openFolder(path);
    if (!folder) return support::unexpected(std::move(folder.error()));
    // The folder object keeps the descriptor open until the listing is done.
    auto names = sortedNamesInFolder(folder->get());
    // The descriptor overload isn't given the path, so the error is rebuilt with it, keeping the
    // operation and code.
    if (!names) return support::unexpected(SystemError{names.error().operation, path, names.error().code});
    return names;
}

}  // namespace platform
