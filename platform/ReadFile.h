#pragma once
// Reading a whole file into memory, up to a byte limit.
//
//     auto text = platform::readFile(path, {.limit = 1 << 20, .regularOnly = true});
//     if (!text) log(text.error().description());  // "open /x failed: No such file or directory."

#include <cstddef>
#include <string>

#include "platform/SystemError.h"
#include "support/Result.h"

namespace platform {

struct ReadOptions {
    enum class Overflow {
        fail,      ///< a file longer than the limit fails with EFBIG ("read", the path)
        truncate,  ///< its first `limit` bytes are the answer
        keepTail,  ///< its last `limit` bytes are the answer
    };

    std::size_t limit = 0;  ///< the most bytes read
    Overflow overflow = Overflow::fail;
    /// Whether a symbolic link as the last component is followed; when not, it fails with ELOOP.
    bool followLinks = true;
    /// Whether only a regular file is read: a folder fails with EISDIR, anything else that is not a
    /// regular file (a pipe, a device, a socket) with EINVAL, without blocking on it.
    bool regularOnly = false;
};

/// The bytes of the file at `path`. A failure names the call ("open", "read") and the path.
support::Result<std::string, SystemError> readFile(const std::string& path, const ReadOptions& options);

/// The bytes of an open file from where it stands, by the same options (`followLinks` and
/// `regularOnly` were the opener's to apply). A failure names "read" and `path`.
support::Result<std::string, SystemError> readOpenFile(int descriptor, const ReadOptions& options,
                                                       const std::string& path = {});

}  // namespace platform
