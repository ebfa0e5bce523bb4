#include "platform/WriteFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/UniqueFd.h"

namespace platform {

support::Result<void, SystemError> writeFileDurably(const std::string& path, std::string_view bytes,
                                                    const WriteOptions& options) {
    const std::filesystem::path target(path);
    const auto folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
    if (!fd.valid()) return support::unexpected(SystemError::fromErrno("open", temporary));
    const auto fail = [&](const char* operation) {
        auto error = SystemError::fromErrno(operation, temporary);
        ::unlink(temporary.c_str());
        return support::unexpected(std::move(error));
    };
    if (::fchmod(fd.get(), options.permissions) != 0) return fail("fchmod");
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail("write");
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd.get()) != 0) return fail("fsync");
    fd.reset();
    if (options.beforeReplacing) options.beforeReplacing();
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        auto error = SystemError::fromErrno("rename", path);
        ::unlink(temporary.c_str());
        return support::unexpected(std::move(error));
    }
    UniqueFd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.valid()) ::fsync(folderFd.get());
    return {};
}

}  // namespace platform
