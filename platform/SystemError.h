#pragma once
// The one error shape of the platform layer: the call that failed, the path it was about (empty
// when none) and the errno it gave. Every platform function that can fail returns
// `support::Result<T, SystemError>`.

#include <string>

#include "support/Result.h"

namespace platform {

struct SystemError {
    std::string operation;  ///< the failed call: "open", "statvfs", "readlink", ...
    std::string path;       ///< what it was about; empty when nothing
    int code = 0;           ///< errno

    /// The sentence a user reads, e.g. "The volume of /x could not be read: No such file or
    /// directory." or "open /x failed: Permission denied."
    std::string description() const;

    /// The error of `operation` on `path` from the current errno.
    static SystemError fromErrno(std::string operation, std::string path = {});

    /// Whether nothing is at the path: no such name (ENOENT), or a file where a folder of the path
    /// belongs (ENOTDIR).
    bool isMissing() const noexcept;
    /// Whether the system did not allow the call (EPERM, EACCES).
    bool isPermissionDenied() const noexcept;
    /// Whether the name to be made is taken already (EEXIST).
    bool alreadyExists() const noexcept;

    friend bool operator==(const SystemError&, const SystemError&) = default;
};

/// The system's description of an errno ("No such file or directory"), or "error N" for an unknown one.
std::string errnoText(int code);

}  // namespace platform
