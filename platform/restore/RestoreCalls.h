#pragma once
// Linux file calls behind putting items back and emptying the Trash: the full status of an entry
// (type, device, inode, birth or change time) without following a link, creating missing folders
// relative to descriptors without ever following a link, removing a tree relative to descriptors
// without ever following a link.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/SystemError.h"
#include "platform/UniqueFd.h"
#include "support/Result.h"

namespace platform {

/// What an entry is now, to tell whether it is still the object that was recorded.
struct ObjectStamp {
    mode_t type = 0;  ///< the S_IFMT bits of the mode
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    /// Seconds since 1970 at which the object was created, when the file system records it.
    std::optional<double> birthTime;
    /// The whole seconds of the birth time (tv_sec, the fraction dropped), when there is one.
    std::optional<std::int64_t> birthSeconds;
    /// Seconds since 1970 of the last change of the object's status.
    double changeTime = 0;
    /// The user who owns the object.
    uid_t owner = 0;

    /// The birth time, or the change time where the file system has none.
    double createdNoLaterThan() const { return birthTime.value_or(changeTime); }
};

/// The stamp of `name` inside the open folder (AT_FDCWD: a path), not following a final link. A
/// failure names "statx" and `name`.
support::Result<ObjectStamp, SystemError> stampAt(int folder, const char* name);
/// The stamp of the open descriptor itself. A failure names "statx".
support::Result<ObjectStamp, SystemError> stampOf(int descriptor);

/// Opens the absolute folder `path` read-only, creating every missing component with mode 0777
/// (less the umask), each relative to its opened parent. No symbolic link is followed anywhere:
/// a component that is a link fails with ELOOP, one that is not a folder with ENOTDIR. A failure
/// names the call ("open", "mkdir") and the folder it was about.
support::Result<UniqueFd, SystemError> openOrCreateFolderChain(const std::string& path);

/// The same, refusing an existing folder on the way that belongs to neither `user` nor root and
/// that others may write to (someone else's folder where the item's old folder used to be, in a
/// place like /tmp): "open" fails with EPERM for that folder's path.
support::Result<UniqueFd, SystemError> openOrCreateFolderChainFor(const std::string& path, uid_t user);

/// Removes the entry `name` of the open folder and, for a folder, everything inside it, each
/// relative to its opened parent, never following a link (a link is removed as itself) and never
/// entering another mount (a bind mount of the same file system included: EXDEV, and what is
/// mounted there stays). The first failure (the rest of the tree is still attempted), naming the
/// call and the entry's name.
support::Result<void, SystemError> removeTreeAt(int folder, const char* name);

/// The names in an open folder (the descriptor stays open and owned by the caller), without "."
/// and "..". A failure names "readdir".
support::Result<std::vector<std::string>, SystemError> namesInFolder(int folder);

}  // namespace platform
