#pragma once
// Replacing a whole file durably: the bytes go to a new temporary file beside it, which is flushed
// to the disk and renamed over the file, and then the folder is flushed too, so that a reader (also
// after a crash or a power loss) finds either the old file or the new one, never a part of one.
//
//     if (auto written = platform::replaceFile(path, bytes); !written) log(written.error().description());
//
// A large file is written piece by piece through the other form:
//
//     platform::replaceFile(path, [&](platform::FileSink& out) { return out.write(header); });

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/SystemError.h"
#include "support/Result.h"

namespace platform {

/// The system calls a replacement makes, as a table so that tests can make one of them fail in ways
/// a real file system rarely does.
struct FileCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    ssize_t (*write)(int fd, const void* data, std::size_t size);
    int (*fsync)(int fd);
    int (*rename)(const char* from, const char* to);

    /// The real calls.
    static const FileCalls& live();
};

/// The temporary file being written.
class FileSink {
public:
    FileSink(const FileCalls& calls, int fd, std::string path) : calls_(calls), fd_(fd), path_(std::move(path)) {}

    /// Writes all the bytes: again after EINTR, on after a partial write. A call that takes no byte
    /// fails with ENOSPC (the disk took nothing). The error names "write" and the temporary file.
    support::Result<void, SystemError> write(const void* data, std::size_t size);
    support::Result<void, SystemError> write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }

    /// The bytes written so far.
    std::uint64_t written() const noexcept { return written_; }

private:
    const FileCalls& calls_;
    int fd_;
    std::string path_;
    std::uint64_t written_ = 0;
};

struct ReplaceOptions {
    /// The new file's mode: this user's alone unless told otherwise (`platform/PrivateFiles.h`).
    mode_t permissions = 0600;
    /// The calls to make; the real ones when null.
    const FileCalls* calls = nullptr;
    /// Tests only: called after the temporary file is written and flushed, before the rename.
    std::function<void()> beforeReplacing;
};

/// Replaces the file at `path` with the bytes, as told above. A failure names the call and what it
/// was about:
/// - "open", "write", "fsync" (the temporary file) and "rename" (the file): the old file (or none)
///   is left in place and the temporary file removed;
/// - "open folder" and "fsync folder" (the folder): the new file is in place, but a crash could
///   still bring back the old one.
/// The temporary file is new (never a link planted in the folder), hidden, and named beside the file.
support::Result<void, SystemError> replaceFile(const std::string& path, std::string_view bytes,
                                               const ReplaceOptions& options = {});

/// The same, with the contents written by `write` into the temporary file; its error fails the
/// replacement as a failed write does.
support::Result<void, SystemError> replaceFile(
    const std::string& path, const std::function<support::Result<void, SystemError>(FileSink&)>& write,
    const ReplaceOptions& options = {});

}  // namespace platform
