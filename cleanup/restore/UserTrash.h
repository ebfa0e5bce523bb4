#pragma once
// The current user's Trash folders (the desktop Trash of the home folder and the Trash folder of
// every other mounted local volume), what they hold, and emptying them as a journaled run. Each
// Trash folder keeps its items in "files" and a record of each in "info".

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cleanup/run/CleanupJournal.h"
#include "cleanup/run/CleanupRun.h"
#include "node-model/NodeValues.h"
#include "platform/volumes/MountTable.h"
#include "support/Clock.h"

namespace cleanup {

namespace UserTrash {

struct Summary {
    std::int64_t itemCount = 0;  ///< entries in the folders' "files", ".DS_Store" not counted
    node_model::NodeSizes sizes;
    std::vector<std::string> folders;            ///< listed, in the order given
    std::vector<std::string> unreadableFolders;  ///< folders that exist but could not be listed
    /// The entries counted, by full path ("<folder>/files/<name>"), ".DS_Store" not among them.
    std::vector<std::string> itemPaths;

    bool hasItems() const { return itemCount > 0; }
    bool isEmpty() const { return itemCount == 0 && unreadableFolders.empty(); }
    friend bool operator==(const Summary&, const Summary&) = default;
};

struct EmptyResult {
    std::int64_t removedCount = 0;
    std::uint64_t removedBytes = 0;
    std::vector<std::string> failedPaths;
    std::optional<std::string> runID;
    std::optional<AdministratorFailure> administratorFailure;

    friend bool operator==(const EmptyResult&, const EmptyResult&) = default;
};

struct RemovedContents {
    std::int64_t count = 0;
    std::vector<std::string> failedPaths;
    friend bool operator==(const RemovedContents&, const RemovedContents&) = default;
};

/// The home folder's Trash: "$XDG_DATA_HOME/Trash" when that variable holds an absolute path,
/// else "<home>/.local/share/Trash".
std::string homeTrashFolder(const std::string& home);

/// The user's Trash folders that exist as real folders (no link): the home Trash first, then for
/// each volume of the process's mount table that a move can use (local and memory-backed ones)
/// "<volume>/.Trash/<uid>" and "<volume>/.Trash-<uid>" where they pass the checks a move makes
/// (platform::volumeTrashFolders), uid being the real user id.
std::vector<std::string> folders(const std::string& home);
/// The same over a given mount table and user id.
std::vector<std::string> folders(const std::string& home, const std::vector<platform::MountEntry>& mounts, uid_t uid);

/// Whether the path has the shape of one of this user's Trash folders (the home Trash text, a
/// "<uid>" inside a ".Trash" folder, or a ".Trash-<uid>"); nothing is looked at on disk.
bool isTrashFolder(const std::string& path, const std::string& home);

/// Counts and measures what the folders hold (blocking; listings run on the io queue).
Summary summary(const std::vector<std::string>& folders);

/// Removes everything in the folder's "files" (and the records in "info" of what went), relative to
/// descriptors and never following a link; with `only`, just the entries of "files" it names (by
/// full path) and ".DS_Store". Failed entries are reported by full path.
RemovedContents removeContents(const std::string& folder,
                               const std::optional<std::vector<std::string>>& only = std::nullopt);

/// Empties the given folders that are among this user's Trash folders (`folders(home)`), after the
/// administrator (when given) erased what the privileged helper moved there; journaled as a run of
/// kind "emptyTrash" when a journal store is given. With `counted` (the Summary::itemPaths the user
/// confirmed), only those entries go: what reached the Trash after the count stays. Blocking; never
/// fails as a whole.
EmptyResult empty(const std::vector<std::string>& folders, const std::string& home,
                  const std::optional<CleanupJournal>& journal, const std::string& source,
                  AdministratorTrash* administrator, const support::Clock& clock = support::SystemClock::shared(),
                  const std::optional<std::vector<std::string>>& counted = std::nullopt);
/// The same, accepting only the given Trash folders of this user (tests pass a fixed list).
EmptyResult emptyAmong(const std::vector<std::string>& folders, const std::vector<std::string>& userFolders,
                       const std::string& home, const std::optional<CleanupJournal>& journal, const std::string& source,
                       AdministratorTrash* administrator, const support::Clock& clock = support::SystemClock::shared(),
                       const std::optional<std::vector<std::string>>& counted = std::nullopt);

}  // namespace UserTrash

}  // namespace cleanup
