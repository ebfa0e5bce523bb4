#pragma once
// Calls on paths for the readers of installed applications and of the machine's state: whether a
// path reaches anything, and the names of a folder in byte order. (The real path a path names is
// platform/files' resolvedPath.)

#include <string>
#include <vector>

#include "platform/SystemError.h"
#include "support/Result.h"

namespace platform {

/// Succeeds when `path` names something, following symbolic links as the system does (a link to
/// nothing fails with ENOENT). A failure names "stat" and the path.
support::Result<void, SystemError> checkPathExists(const std::string& path);

/// The names in the open folder (which stays the caller's, its position untouched), "." and ".."
/// left out, sorted in byte order. A failure names "open" or "readdir".
support::Result<std::vector<std::string>, SystemError> sortedNamesInFolder(int folder);

/// The names in the folder at `path`, following symbolic links, as above. A failure names "open" or
/// "readdir" and the path (ENOTDIR when it is no folder).
support::Result<std::vector<std::string>, SystemError> sortedNamesInFolder(const std::string& path);

}  // namespace platform
