#pragma once
// Settling, at launch, the moves that an interrupted run left without an outcome: an item still at
// its place gets the "skipped" line the run would have written; an item found in a Trash folder
// gets the "trashed" line; anything else stays pending for the next launch. A put back that stopped
// after its "puttingBack" line gets the "putBack" line it would have written, from where the item
// is found. A run whose journal is
// locked by a live writer is left alone.

#include <string>
#include <unordered_map>
#include <vector>

#include "cleanup/values/FileIdentity.h"
#include "cleanup/values/JournalLine.h"
#include "platform/restore/RestoreCalls.h"
#include "support/Clock.h"

namespace cleanup {

namespace CleanupRecovery {

struct Outcome {
    std::vector<TrashedItem> recovered;
    /// What runs that never finished (killed midway) had moved to the Trash, still there, whose
    /// place is empty: a scan made before such a run still shows them. Found again at each launch
    /// while their place stays empty; nothing is written for them.
    std::vector<TrashedItem> trashedByUnfinishedRuns;
    std::vector<PendingMove> notMoved;
    std::vector<PendingMove> unresolved;
    /// Put backs that stopped around their rename: found back in place ("restored" recorded), or
    /// found still in the Trash ("failed" recorded), or neither (left for the next launch).
    std::vector<TrashedItem> putBack;
    std::vector<TrashedItem> stillInTrash;
    std::vector<JournalLine::PendingPutBack> unresolvedPutBacks;

    bool isEmpty() const {
        return recovered.empty() && trashedByUnfinishedRuns.empty() && notMoved.empty() && unresolved.empty() &&
               putBack.empty() && stillInTrash.empty() && unresolvedPutBacks.empty();
    }
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

/// One top-level entry of a Trash folder (of its "files" folder for a desktop Trash).
struct TrashEntry {
    std::string path;
    platform::ObjectStamp stamp;
};

/// The entries directly inside the folders (inside "files" where a folder has one), by device and
/// inode alone (FileIdentity::deviceAndInode; a later entry with the same pair replaces an earlier
/// one); folders that cannot be listed and entries that cannot be examined contribute nothing.
std::unordered_map<FileIdentity, TrashEntry> trashIndex(const std::vector<std::string>& folders);

/// Settles the interrupted moves of every run in the journal folder, newest run first. Blocking;
/// never fails as a whole.
Outcome recover(const std::string& journalFolder, const std::vector<std::string>& trashFolders,
                const support::Clock& clock = support::SystemClock::shared());

}  // namespace CleanupRecovery

std::size_t hashValue(const CleanupRecovery::Outcome& outcome);

}  // namespace cleanup

template <>
struct std::hash<cleanup::CleanupRecovery::Outcome> {
    std::size_t operator()(const cleanup::CleanupRecovery::Outcome& v) const noexcept { return cleanup::hashValue(v); }
};
