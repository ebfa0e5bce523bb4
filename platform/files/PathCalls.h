#pragma once
// Calls on paths that the scanner makes before it works relative to open folders: the resolved
// form of a path, a handle on a folder that follows no symbolic link, a new private folder, and
// positioned reads of an open file.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/SystemError.h"
#include "platform/UniqueFd.h"
#include "support/Result.h"

namespace platform {

/// The absolute path with every symbolic link, "." and ".." resolved (realpath); it must exist. A
/// failure names "realpath" and the path as given.
support::Result<std::string, SystemError> resolvedPath(const std::string& path);

/// A handle on the folder at `path` that does not open it for reading (O_PATH): enough to read its
/// status and its volume's facts, and to open it or its entries relative to the handle, where the
/// folder itself may be unreadable. No symbolic link in any component is followed (ELOOP; ENOTDIR
/// where a link stands last on kernels without openat2); ENOTDIR for anything but a folder. A
/// failure names "open" and the path.
support::Result<UniqueFd, SystemError> openFolderHandle(const std::string& path);

/// Makes a new folder, readable by its owner only, named `prefix` and six random characters inside
/// `folder` (mkdtemp): its path. A failure names "mkdtemp" and the folder.
support::Result<std::string, SystemError> makeTemporaryFolder(const std::string& folder, std::string_view prefix);

/// Reads up to `size` bytes of the open file at `offset` into `into` (pread, again after EINTR):
/// the count read, 0 at the end of the file. A failure names "pread".
support::Result<std::size_t, SystemError> readAt(int descriptor, void* into, std::size_t size, std::uint64_t offset);

}  // namespace platform
