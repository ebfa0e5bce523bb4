/*
 * Builds the new contents under a random name in the target's own folder and renames them into
 * place. Both forms of replaceFile end in the one taking a callback, which writes through a
 * FileSink and then flushes, closes, renames and flushes the folder; the order is what makes the
 * result durable. Opening, writing, flushing and renaming go through the FileCalls table chosen by
 * the options, while fchmod and unlink are called directly.
 */
#include "platform/WriteFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <random>

#include "platform/UniqueFd.h"

namespace platform {

namespace {

// ::open is variadic, so its address does not fit the table's three-argument pointer; this wrapper
// does.
int liveOpen(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}

}  // namespace

const FileCalls& FileCalls::live() {
    static const FileCalls calls{&liveOpen, &::write, &::fsync, &::rename};
    return calls;
}

support::Result<void, SystemError> FileSink::write(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t done = calls_.write(fd_, bytes, size);
        if (done < 0 && errno == EINTR) continue;
        if (done < 0) return support::unexpected(SystemError::fromErrno("write", path_));
        // A call that returns 0 sets no errno, so the code is given here. Without this case the
        // loop would repeat with the same size for ever.
        if (done == 0) return support::unexpected(SystemError{"write", path_, ENOSPC});
        bytes += done;
        size -= static_cast<std::size_t>(done);
        // Counts partial writes as they happen: for 10 bytes taken as 4, EINTR, then 6, it grows
        // by 4 and by 6. After a failure it still holds what was taken before.
        written_ += static_cast<std::uint64_t>(done);
    }
    return {};
}

support::Result<void, SystemError> replaceFile(const std::string& path, std::string_view bytes,
                                               const ReplaceOptions& options) {
    // The view is captured, not its bytes; that is enough because the callback runs before this
    // call returns.
    return replaceFile(
        path, [bytes](FileSink& out) { return out.write(bytes); }, options);
}

support::Result<void, SystemError> replaceFile(
    const std::string& path, const std::function<support::Result<void, SystemError>(FileSink&)>& write,
    const ReplaceOptions& options) {
    const FileCalls& calls = options.calls ? *options.calls : FileCalls::live();
    const std::filesystem::path target(path);
    // A bare name such as "a.txt" has an empty parent, which becomes ".". The temporary file has
    // to share the target's folder because rename does not work across file systems.
    const auto folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");

    // A new file under a name nobody chose before, never through a link planted in the folder.
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // One generator per thread, so concurrent replacements need no lock.
    thread_local std::mt19937_64 random{std::random_device{}()};
    std::string temporary;
    UniqueFd fd;
    for (int attempt = 0; attempt < 100 && !fd.valid(); ++attempt) {
        std::string suffix(10, 'x');
        // The - 1 leaves out the terminating NUL, so the index runs from 0 to 61.
        for (char& c : suffix) c = letters[random() % (sizeof letters - 1)];
        temporary = (folder / ("." + target.filename().string() + "." + suffix)).string();
        fd.reset(
            calls.open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, options.permissions));
        // Only a name already taken is worth another try; another error, such as a missing folder,
        // ends the loop at once.
        if (!fd.valid() && errno != EEXIST) break;
    }
    if (!fd.valid()) return support::unexpected(SystemError::fromErrno("open", temporary));

    // The SystemError argument is built before this body runs, so closing and unlinking cannot
    // replace the errno of the real cause.
    const auto fail = [&](SystemError error) {
        fd.reset();
        ::unlink(temporary.c_str());
        return support::unexpected(std::move(error));
    };
    // The mode asked for, whatever the process's umask took away.
    if (::fchmod(fd.get(), options.permissions) != 0) return fail(SystemError::fromErrno("fchmod", temporary));
    FileSink sink(calls, fd.get(), temporary);
    if (auto written = write(sink); !written) return fail(std::move(written).error());
    // Has to come before the rename: otherwise a crash could leave the final name on a file whose
    // bytes never reached the disk.
    if (calls.fsync(fd.get()) != 0) return fail(SystemError::fromErrno("fsync", temporary));
    fd.reset();
    if (options.beforeReplacing) options.beforeReplacing();
    if (calls.rename(temporary.c_str(), path.c_str()) != 0) return fail(SystemError::fromErrno("rename", path));

    // The rename made lasting. When this fails the new file is in place (a rename cannot be taken
    // back), but a crash could still bring back the old one: the caller is told so.
    UniqueFd folderFd(calls.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0));
    // From here on errors no longer go through `fail`: after the rename the temporary name is gone
    // and there is nothing to remove.
    if (!folderFd.valid()) return support::unexpected(SystemError::fromErrno("open folder", folder.string()));
    if (calls.fsync(folderFd.get()) != 0)
        return support::unexpected(SystemError::fromErrno("fsync folder", folder.string()));
    return {};
}

}  // namespace platform
