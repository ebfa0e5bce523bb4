#pragma once
// Linux file calls behind moving items into a Trash: an exclusive rename that never replaces an
// entry, a non-blocking whole-file lock, and the freedesktop Trash (the home Trash under
// $XDG_DATA_HOME/Trash, and "$topdir/.Trash/$uid" or "$topdir/.Trash-$uid" on other volumes), so
// that the desktop's own Trash lists and restores what was moved.

#include <sys/types.h>

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/SystemError.h"
#include "platform/UniqueFd.h"
#include "support/Result.h"

namespace platform {

/// renameat2 with RENAME_NOREPLACE; a failure names "rename" and `fromName` (EEXIST when the
/// destination exists).
support::Result<void, SystemError> renameNoReplace(int fromFolder, const char* fromName, int toFolder,
                                                   const char* toName);

/// flock(LOCK_EX | LOCK_NB); a failure names "flock" (EWOULDBLOCK when another descriptor holds a
/// lock).
support::Result<void, SystemError> lockExclusiveNoWait(int descriptor);

/// The home Trash folder: "$XDG_DATA_HOME/Trash" when that variable holds an absolute path, else
/// "$HOME/.local/share/Trash"; none when neither can be made.
std::optional<std::string> homeTrashFolder();

/// The Trash folder for an item on the device `device` whose parent folder is `parentPath`, created
/// when missing: the home Trash when it is on the same device, else the volume's own Trash under the
/// topmost folder of that device above the parent. The second value is the folder that paths in
/// the item's .trashinfo are relative to (empty for the home Trash: paths are absolute there).
support::Result<std::pair<std::string, std::string>, SystemError> trashFolderFor(dev_t device,
                                                                                 const std::string& parentPath);

/// A Trash folder opened for a move: its path, the folder that paths in its .trashinfo files are
/// relative to (empty for the home Trash), and its "files" and "info" folders, open.
struct OpenTrash {
    std::string folder;
    std::string topdir;
    UniqueFd files;
    UniqueFd info;
};

/// The Trash folder for an item on `device` whose parent folder is `parentPath`, made when missing
/// and opened. On a volume other than the home Trash's, "$topdir/.Trash/$uid" is used only when
/// ".Trash" is a real, sticky folder and "$uid", "files" and "info" are real folders owned by the
/// user with mode 0700 (checked on the opened folders, never following a link); otherwise
/// "$topdir/.Trash-$uid", which must be a real folder of the user's (as must its "files" and
/// "info") that group and others cannot write to. A folder that fails these checks is never used.
support::Result<OpenTrash, SystemError> openTrashFor(dev_t device, const std::string& parentPath);

/// The existing Trash folders of user `uid` on the volume whose top folder is `topdir` that pass
/// the checks of openTrashFor (nothing is made): "$topdir/.Trash/$uid" first, then
/// "$topdir/.Trash-$uid".
std::vector<std::string> volumeTrashFolders(const std::string& topdir, uid_t uid);

/// Why an item on `device` whose parent folder is `parentPath` could not be moved to a Trash, found
/// without making anything: none when the home Trash serves that device or the volume has (or this
/// user may make) a Trash folder that openTrashFor would use. Otherwise the call that would fail,
/// its path and errno: a folder of the volume's Trash another user owns or others may write to
/// ("open", EPERM), or a top folder where this user may not make ".Trash-$uid" ("mkdir", EACCES or
/// EROFS).
std::optional<SystemError> trashFolderProblem(dev_t device, const std::string& parentPath);

/// The text of a failure: the call's name, " failed for ", the path, ": " and the system's message.
std::string describe(const SystemError& failure);

/// A .trashinfo just written and synced for a move whose rename has not happened yet: its path,
/// its exact text, and the info file's own device and inode.
struct TrashInfoWritten {
    std::string path;
    std::string text;
    dev_t device = 0;
    ino_t inode = 0;
};

/// Called between writing an item's .trashinfo and renaming the item; false stops the move (the
/// .trashinfo is removed and the move fails with ECANCELED, naming "trashItem").
using BeforeTrashRename = std::function<bool(const TrashInfoWritten&)>;

/// Moves the entry `name` of the open folder `parent` (whose path is `parentPath`) into its
/// freedesktop Trash. For i = 1, 2, ... up to 10000, `candidate(i)` names the entry in the Trash:
/// "info/<candidate>.trashinfo" is created exclusively first (original path percent-encoded, the
/// deletion time in local time), then the entry is renamed into "files/<candidate>" relative to
/// `parent` without replacing anything; a failed rename removes the .trashinfo. `beforeRename`,
/// when given, is told of each .trashinfo before the rename it precedes. Answers the path the item
/// now has in the Trash.
support::Result<std::string, SystemError> moveToTrash(int parent, const std::string& parentPath,
                                                      const std::string& name,
                                                      const std::function<std::string(int)>& candidate,
                                                      std::time_t deletionTime,
                                                      const BeforeTrashRename& beforeRename = {});

/// Removes the .trashinfo at `path` (a file "<trash>/info/<name>.trashinfo") when it is still the
/// one a move wrote, a regular file that `isWrittenFile` accepts by device and inode, holding exactly
/// `text`, and the Trash has no entry "<trash>/files/<name>": what a move leaves when it stops
/// between writing the .trashinfo and renaming the item. True when it was removed.
bool removeUnusedTrashInfo(const std::string& path, const std::string& text,
                           const std::function<bool(dev_t, ino_t)>& isWrittenFile);

/// The path as a .trashinfo writes it: bytes other than letters, digits, "-._~/" as %XX.
std::string percentEncodedPath(const std::string& path);

/// The text of a .trashinfo: the recorded path percent-encoded, and the deletion time in local time
/// ("YYYY-MM-DDThh:mm:ss").
std::string trashInfoText(const std::string& recordedPath, std::time_t deletionTime);

}  // namespace platform
