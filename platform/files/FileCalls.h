#pragma once
// File calls beyond POSIX that the scanner and the cleanup engine need: opening a folder with no
// symbolic link anywhere in its path, opening a sub-folder on the same mount, and cloning a file.

#include <string>

#include "platform/SystemError.h"
#include "platform/UniqueFd.h"
#include "support/Result.h"

namespace platform {

/// Opens a folder read-only, close-on-exec, refusing a symbolic link in any component of the
/// path (ELOOP, or ENOTDIR for a link as the last component).
support::Result<UniqueFd, SystemError> openFolderNoSymlinks(const std::string& path);

/// Opens the sub-folder `name` (its raw bytes) of an open folder, read-only and close-on-exec,
/// following no symbolic link as the last component (ELOOP or ENOTDIR) and entering no other
/// mounted file system: EXDEV when the name is a mount point now, even if it was not when the
/// folder was listed. The error's path is the name.
support::Result<UniqueFd, SystemError> openSubfolder(int folder, const char* name);

/// Makes `clone` a copy of `source` sharing its blocks (a reflink). Fails (EOPNOTSUPP, EXDEV, ...
/// where the file system cannot clone) leaving no clone behind.
support::Result<void, SystemError> cloneFile(const std::string& source, const std::string& clone);

}  // namespace platform
