#include "platform/ReadFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>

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
        const ssize_t count = ::read(fd.get(), bytes.data() + filled, bytes.size() - filled);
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

namespace platform {

support::Result<void, SystemError> writeFileAtomically(const std::string& path, std::string_view bytes, unsigned mode) {
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temporary = folder + "/." + name + ".XXXXXX";
    UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd.valid()) return support::unexpected(SystemError::fromErrno("open", temporary));
    auto fail = [&](const char* operation, const std::string& about) {
        auto error = SystemError::fromErrno(operation, about);
        ::unlink(temporary.c_str());
        return support::unexpected(std::move(error));
    };
    if (::fchmod(fd.get(), static_cast<mode_t>(mode)) != 0) return fail("chmod", temporary);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail("write", temporary);
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd.get()) != 0) return fail("write", temporary);
    fd.reset();
    if (::rename(temporary.c_str(), path.c_str()) != 0) return fail("rename", path);
    UniqueFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.valid()) (void)::fsync(folderFd.get());
    return {};
}

}  // namespace platform
