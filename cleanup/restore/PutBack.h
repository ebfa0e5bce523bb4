#pragma once
// Putting the trashed items of a past run back where they came from. Items this process moved are
// renamed back exclusively; items the privileged helper moved go to the administrator. Every
// attempt is appended to the run's journal as a "putBack" line. An item is moved back only when the
// object at its Trash path is still the one that was trashed and nothing has taken its old place.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cleanup/run/CleanupJournal.h"
#include "cleanup/run/CleanupRun.h"
#include "cleanup/values/JournalLine.h"
#include "support/Clock.h"

namespace cleanup {

namespace PutBack {

struct Result {
    TrashedItem item;
    PutBackOutcome outcome = PutBackOutcome::failed;
    std::optional<std::string> detail;  ///< why, for an item that could not be put back

    friend bool operator==(const Result&, const Result&) = default;
};

/// Puts the items back and answers one result per item, in the order given. With a run identifier
/// and a journal, each of this process's renames is announced by a "puttingBack" line (an item
/// whose line cannot be written stays in the Trash) and each attempt is recorded by a "putBack"
/// line (failures to write that one are ignored; recovery settles the "puttingBack" line),
/// and the dates of the run's "trashed" lines tell which object at a Trash path can be the trashed
/// one. The journal's lock is held meanwhile; while another holds it (the run itself, the recovery
/// or another put back of the run), every item fails and stays in the Trash. Never fails as a whole.
std::vector<Result> run(const std::vector<TrashedItem>& items, const std::optional<std::string>& runID,
                        const std::optional<CleanupJournal>& journal, AdministratorTrash* administrator,
                        const support::Clock& clock = support::SystemClock::shared());

/// Puts one of this process's items back (blocking file work; run it on the io queue).
/// `trashedAt`: the date of the item's "trashed" line, when known.
PutBackOutcome restoreItem(const TrashedItem& item, std::optional<support::Date> trashedAt = std::nullopt);
/// The same, giving the reason of a failure in `detail`. `beforeRename` is called after every check,
/// right before the item is renamed back (the journal's "puttingBack" line is written there); when
/// it answers false nothing is renamed and the item fails.
PutBackOutcome restoreItem(const TrashedItem& item, std::optional<support::Date> trashedAt,
                           std::optional<std::string>& detail, const std::function<bool()>& beforeRename);

/// Removes the desktop Trash's record ("info/<name>.trashinfo") of an item that left "files/<name>";
/// nothing for a Trash path of another shape (a failure leaves a stale record only).
void removeTrashInfo(const std::string& trashPath);

}  // namespace PutBack

std::size_t hashValue(const PutBack::Result& result);

}  // namespace cleanup

template <>
struct std::hash<cleanup::PutBack::Result> {
    std::size_t operator()(const cleanup::PutBack::Result& v) const noexcept { return cleanup::hashValue(v); }
};
