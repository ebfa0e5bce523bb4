#pragma once
// Putting the trashed items of a past run back where they came from. Items this process moved are
// renamed back exclusively; items the privileged helper moved go to the administrator. Every
// attempt is appended to the run's journal as a "putBack" line. An item is moved back only when the
// object at its Trash path is still the one that was trashed and nothing has taken its old place.

#include <optional>
#include <string>
#include <vector>

#include "cleanup/run/CleanupJournal.h"
#include "cleanup/run/CleanupRun.h"
#include "cleanup/run/JournalLine.h"
#include "support/Clock.h"

namespace cleanup {

namespace PutBack {

struct Result {
    TrashedItem item;
    PutBackOutcome outcome = PutBackOutcome::failed;

    friend bool operator==(const Result&, const Result&) = default;
};

/// Puts the items back and answers one result per item, in the order given. With a run identifier
/// and a journal, each attempt is appended to that run's journal (failures to do so are ignored),
/// and the dates of the run's "trashed" lines tell which object at a Trash path can be the trashed
/// one. Never fails as a whole.
std::vector<Result> run(const std::vector<TrashedItem>& items, const std::optional<std::string>& runID,
                        const std::optional<CleanupJournal>& journal, AdministratorTrash* administrator,
                        const support::Clock& clock = support::SystemClock::shared());

/// Puts one of this process's items back (blocking file work; run it on the io queue).
/// `trashedAt`: the date of the item's "trashed" line, when known.
PutBackOutcome restoreItem(const TrashedItem& item, std::optional<support::Date> trashedAt = std::nullopt);

}  // namespace PutBack

std::size_t hashValue(const PutBack::Result& result);

}  // namespace cleanup

template <>
struct std::hash<cleanup::PutBack::Result> {
    std::size_t operator()(const cleanup::PutBack::Result& v) const noexcept { return cleanup::hashValue(v); }
};
