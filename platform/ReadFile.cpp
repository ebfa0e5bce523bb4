#include "platform/ReadFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>

#include "platform/UniqueFd.h"

namespace platform {

support::Result<std::string, SystemError> readFile(const std::string& path, const ReadOptions& options) {
    int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY;
    if (!options.followLinks) flags |= O_NOFOLLOW;
    // A pipe opened for reading would wait for a writer: never wait when only files are wanted.
    if (options.regularOnly) flags |= O_NONBLOCK;
    UniqueFd fd;
    do {
        fd.reset(::open(path.c_str(), flags));
    } while (!fd.valid() && errno == EINTR);
    if (!fd.valid()) return support::unexpected(SystemError::fromErrno("open", path));

    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) return support::unexpected(SystemError::fromErrno("open", path));
    if (options.regularOnly && !S_ISREG(status.st_mode))
        return support::unexpected(SystemError{"open", path, S_ISDIR(status.st_mode) ? EISDIR : EINVAL});
    return readOpenFile(fd.get(), options, path);
}

support::Result<std::string, SystemError> readOpenFile(int descriptor, const ReadOptions& options,
                                                       const std::string& path) {
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) return support::unexpected(SystemError::fromErrno("read", path));

    if (options.overflow == ReadOptions::Overflow::keepTail) {
        // Read from where the last `limit` bytes begin (a file that cannot seek is read whole).
        const off_t length = ::lseek(descriptor, 0, SEEK_END);
        const auto limit = static_cast<off_t>(std::min<std::size_t>(options.limit, INT64_MAX));
        off_t at = length > limit ? length - limit : 0;
        if (length < 0 || ::lseek(descriptor, at, SEEK_SET) < 0) at = 0;
        std::string bytes;
        std::array<char, 16384> buffer;
        for (;;) {
            const ssize_t count = ::read(descriptor, buffer.data(), buffer.size());
            if (count < 0) {
                if (errno == EINTR) continue;
                return support::unexpected(SystemError::fromErrno("read", path));
            }
            if (count == 0) break;
            bytes.append(buffer.data(), static_cast<std::size_t>(count));
            if (bytes.size() > 2 * options.limit) bytes.erase(0, bytes.size() - options.limit);
        }
        if (bytes.size() > options.limit) bytes.erase(0, bytes.size() - options.limit);
        return bytes;
    }

    // One byte past the limit tells a file that is too long from one that fits exactly.
    const bool failsPastLimit = options.overflow == ReadOptions::Overflow::fail;
    const std::size_t wanted = failsPastLimit && options.limit < SIZE_MAX ? options.limit + 1 : options.limit;
    // Sized by the file's length where it has one (a file may still grow or shrink while it is read;
    // files under /proc and /sys say 0).
    const auto expected = static_cast<std::size_t>(status.st_size > 0 ? status.st_size : 0);
    std::string bytes;
    bytes.resize(std::min(wanted, std::max<std::size_t>(expected + 1, 4096)));
    std::size_t filled = 0;
    while (filled < wanted) {
        if (filled == bytes.size()) bytes.resize(std::min(wanted, bytes.size() * 2));
        const ssize_t count = ::read(descriptor, bytes.data() + filled, bytes.size() - filled);
        if (count < 0) {
            if (errno == EINTR) continue;
            return support::unexpected(SystemError::fromErrno("read", path));
        }
        if (count == 0) break;
        filled += static_cast<std::size_t>(count);
    }
    if (filled > options.limit) return support::unexpected(SystemError{"read", path, EFBIG});
    bytes.resize(filled);
    return bytes;
}

}  // namespace platform
