/*
 * Wraps realpath, openat2, mkdtemp and pread so that each gives its value or a SystemError built
 * from errno. The calls share no state, and what realpath allocates or an open returns is handed
 * to an owning object.
 */
#include "platform/files/PathCalls.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

namespace platform {

support::Result<std::string, SystemError> resolvedPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) return support::unexpected(SystemError::fromErrno("realpath", path));
    return std::string(resolved.get());
}

support::Result<UniqueFd, SystemError> openFolderHandle(const std::string& path) {
    open_how how{};
    how.flags = O_PATH | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    long fd = ::syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
    // ENOSYS means a kernel without openat2. Other failures stand: after ELOOP the plain open must
    // not be tried, since its O_NOFOLLOW guards the last component only.
    if (fd < 0 && errno == ENOSYS) fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return support::unexpected(SystemError::fromErrno("open", path));
    return UniqueFd(static_cast<int>(fd));
}

support::Result<std::string, SystemError> makeTemporaryFolder(const std::string& folder, std::string_view prefix) {
    std::string pattern = folder;
    if (pattern.empty() || pattern.back() != '/') pattern += '/';
    pattern += prefix;
    pattern += "XXXXXX";
    // mkdtemp writes the chosen name over the six X's, so it needs a writable, NUL-terminated
    // copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data())) return support::unexpected(SystemError::fromErrno("mkdtemp", folder));
    return std::string(buffer.data());
}

support::Result<std::size_t, SystemError> readAt(int descriptor, void* into, std::size_t size, std::uint64_t offset) {
    for (;;) {
        const ssize_t got = ::pread(descriptor, into, size, static_cast<off_t>(offset));
        if (got >= 0) return static_cast<std::size_t>(got);
        // Only an interrupted read is repeated; a short one is returned as it is.
        if (errno != EINTR) return support::unexpected(SystemError::fromErrno("pread"));
    }
}

}  // namespace platform
