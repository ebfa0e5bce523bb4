#pragma once
// What the programs keep for one user (settings, scans, growth files, history, journals, cached
// explanations, crash reports) is that user's alone: its folders are made 0700 and its files 0600
// (`replaceFile` writes 0600 unless told otherwise), whatever the process's umask, so that another
// user of the computer reads none of it even where the home folder is open to them. What an earlier
// version left open to others is narrowed once at launch (`narrowToOwner`).
//
//     if (auto made = platform::makePrivateFolders(folder); !made) return made.error();
//     platform::replaceFile(folder + "/last.scan", bytes);

#include <string>
#include <vector>

#include "platform/SystemError.h"
#include "support/Result.h"

namespace platform {

/// The mode of a private folder and of a private file.
inline constexpr unsigned privateFolderMode = 0700;
inline constexpr unsigned privateFileMode = 0600;

/// Makes `path` and every missing folder above it, each one made here 0700 (whatever the umask),
/// following links on the way as the system does; folders already there stay as they are. A
/// failure when the path is not a folder afterwards: the call that stopped it ("mkdir", or "stat"
/// with ENOTDIR when something else is there; ENOENT for an empty path) and the path.
support::Result<void, SystemError> makePrivateFolders(const std::string& path);

/// Creates an empty file at `path`, 0600, when nothing stands there (never through a link), for a
/// file that a library then opens and fills itself (the history database), so that it is private
/// from its first byte; a file already there is left as it is. A failure names "open" and the path.
support::Result<void, SystemError> makePrivateFile(const std::string& path);

/// What `narrowToOwner` did.
struct Narrowing {
    /// The folders and files whose group or others' rights were taken away.
    std::vector<std::string> narrowed;
    /// "<path>: <what failed>" for each item left as it was.
    std::vector<std::string> problems;
};

/// Takes every right of the group and of others from the folder at `path` and from each folder and
/// file inside it, at any depth: only what this user owns, never through a link (a link, a pipe or
/// a socket is passed over, a linked folder not entered). Nothing at `path` is nothing to do.
Narrowing narrowToOwner(const std::string& path);

}  // namespace platform
