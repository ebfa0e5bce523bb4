#pragma once
// Carrying out a confirmed cleanup: the steps of a plan, or groups of Trash targets. The run opens
// its journal, settles every Trash target (last check in the item's open parent folder, "moving"
// line, exclusive move relative to that same folder, "trashed" or "skipped" line), runs tool command
// steps, skips what belongs to a running application, stops cleanly when cancelled or when its
// journal fails, publishes progress and answers a report. Nothing is thrown.

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

#include "cleanup/CleanupPlan.h"
#include "cleanup/Preflight.h"
#include "cleanup/run/CleanupRun.h"
#include "cleanup/run/JournalWriter.h"
#include "cleanup/run/TrashMover.h"
#include "support/Translation.h"

namespace cleanup::CleanupRunner {

/// How one Trash target was settled.
struct TrashAttempt {
    struct Trashed {
        TrashedItem item;
        bool logged = true;  ///< false when its "trashed" line could not be written
    };
    struct Skipped {
        SkippedItem item;
    };
    struct NotLogged {
        SkippedItem item;  ///< problem failed, detail "The log couldn't be written."
    };
    struct NeedsAdministrator {};
    std::variant<Trashed, Skipped, NotLogged, NeedsAdministrator> value;
};

/// Stored with the skipped item in English; shown through `shownText` (StoredText.h).
inline constexpr const char* logNotWrittenDetail = PARDLE_TR_NOOP("CleanupEngine", "The log couldn't be written.");

using ProgressCallback = std::function<void(const CleanupProgress&)>;

/// Settles one target on the calling thread (the runner calls it as one body on the io queue): the
/// never-remove test, the last check in the item's parent folder (kept open), then, for an item
/// that passed, moveAndLog relative to that folder. `needsAdministrator` is answered, with nothing
/// written, only when `hasAdministrator`.
TrashAttempt trashItem(const Preflight& preflight, const TrashTarget& target, const std::string& ruleID,
                       bool hasAdministrator, JournalWriter* writer, const Trash& trash, support::Date now);

/// Writes the "moving" line (identity from the open parent folder), moves the entry relative to the
/// folder and writes "trashed" or "skipped".
TrashAttempt moveAndLog(const TrashTarget& target, const std::string& ruleID, JournalWriter* writer, const Trash& trash,
                        int parent, const std::string& parentPath, const std::string& name);

/// Hands one target to the administrator after its "moving" line (byAdministrator true); the
/// request is made outside the io queue.
TrashAttempt moveByAdministrator(const TrashTarget& target, const std::string& ruleID,
                                 AdministratorTrash& administrator, JournalWriter* writer);

/// Runs the steps of a plan in order.
CleanupReport run(const std::vector<CleanupStep>& steps, const CleanupEnvironment& environment,
                  const ProgressCallback& progress, std::stop_token stop = {});

/// Runs groups of Trash targets (item sheet: kind cleanup; uninstall: kind uninstall).
CleanupReport runGroups(const std::vector<TrashGroup>& groups, CleanupKind kind,
                        const std::optional<std::string>& subject, const CleanupEnvironment& environment,
                        const ProgressCallback& progress, std::stop_token stop = {});
/// The same, then command steps in the same journal (an uninstall's package tool); a command is
/// skipped as `cancelled` after a stop or a failed journal, and as `appRunning` when a group was
/// skipped because its application runs.
CleanupReport runGroups(const std::vector<TrashGroup>& groups, CleanupKind kind,
                        const std::optional<std::string>& subject, const CleanupEnvironment& environment,
                        const ProgressCallback& progress, std::stop_token stop,
                        const std::vector<CleanupStep>& commands);

}  // namespace cleanup::CleanupRunner
