#pragma once
// The presentation values of a cleanup in the application: the open review and the totals its sheet
// shows, the runs of the cleanup history, the object that carries a run's undo action and the
// throttle that thins progress updates. Computation over the cleanup engine's values; only
// HistoryRun::loadAll looks at the file system.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cleanup/CleanupPlan.h"
#include "cleanup/restore/PutBack.h"
#include "cleanup/run/CleanupJournal.h"
#include "cleanup/run/CleanupRun.h"
#include "helper-client/HelperDaemon.h"
#include "node-model/NodeValues.h"
#include "support/Clock.h"

namespace app {

using cleanup::saturatingAdd;

/// The open review of a cleanup. A new `id` each time a review opens.
struct CleanupReview {
    struct Phase {
        enum class Kind { checking, ready, running, finished };
        Kind kind = Kind::checking;
        /// The run's report, for `finished`.
        std::shared_ptr<const cleanup::CleanupReport> report;

        static Phase checking() { return {Kind::checking, nullptr}; }
        static Phase ready() { return {Kind::ready, nullptr}; }
        static Phase running() { return {Kind::running, nullptr}; }
        static Phase finished(cleanup::CleanupReport report) {
            return {Kind::finished, std::make_shared<const cleanup::CleanupReport>(std::move(report))};
        }
    };

    std::string id;
    cleanup::CleanupPlan plan;
    std::int64_t revision = 0;
    Phase phase;
    /// What the preflight found: by a Trash target's path, or by a command step's id.
    std::map<std::string, cleanup::CleanupProblem> problems;
    /// A note to show with a step, by step id.
    std::map<std::string, std::string> notes;
    std::optional<std::vector<cleanup::PutBack::Result>> putBack;

    using RunningApps = std::set<std::string>;
    /// A step of `plan`; valid while the review is.
    using StepRef = const cleanup::CleanupStep*;
    using AppGroup = std::pair<cleanup::AppReference, std::vector<StepRef>>;
    using ProblemGroup = std::pair<cleanup::CleanupProblem, std::vector<std::string>>;

    /// Whether the step waits for a running application (one with a bundle identifier).
    static bool waits(const cleanup::CleanupStep& step, const RunningApps& running);
    /// The steps that run when the user confirms, in plan order; `administratorCounts` lets targets
    /// that need an administrator make their step ready. A command this user cannot run alone is
    /// ready: it runs with an administrator's rights (see runsAsAdministrator).
    std::vector<StepRef> readySteps(const RunningApps& running, bool administratorCounts) const;
    /// Whether the command step needs an administrator to run (its problem is needsAdministrator).
    bool runsAsAdministrator(const cleanup::CleanupStep& step) const;
    /// The Trash targets of steps that do not wait whose problem is needsAdministrator, in order.
    std::vector<const cleanup::TrashTarget*> administratorTargets(const RunningApps& running) const;
    /// The waiting steps grouped by application, by name (code points), equal names by bundle id.
    std::vector<AppGroup> appsToQuit(const RunningApps& running) const;
    /// The items that will not be removed, by problem (ordered by the problem's string value).
    std::vector<ProblemGroup> problemGroups(const RunningApps& running,
                                            const std::set<cleanup::CleanupProblem>& leftOut) const;
};

/// The totals of the review sheet, computed each time it draws; its steps are the review's, so it
/// lives no longer than the review.
struct ReviewSummary {
    using StepRef = CleanupReview::StepRef;
    std::vector<StepRef> ready;
    std::vector<std::vector<StepRef>> trashByRule;
    std::vector<CleanupReview::AppGroup> waiting;
    std::vector<CleanupReview::ProblemGroup> problems;
    std::uint64_t trashBytes = 0;
    std::uint64_t commandBytes = 0;
    std::uint64_t upToBytes = 0;
    std::vector<std::string> administratorPaths;
    std::uint64_t administratorBytes = 0;
    /// Ready commands this user cannot run alone (also in `ready`, never in commandBytes or upToBytes),
    /// and what they free.
    std::vector<StepRef> administratorCommands;
    std::uint64_t administratorCommandBytes = 0;
    helper_client::HelperDaemon::Status helper = helper_client::HelperDaemon::Status::unavailable;

    ReviewSummary(const CleanupReview& review, const CleanupReview::RunningApps& running, node_model::SizeMode mode,
                  helper_client::HelperDaemon::Status helper);

    /// The steps grouped by rule, each group larger first (stable), the groups by their sums larger
    /// first, equal sums by rule id.
    static std::vector<std::vector<StepRef>> groupByRule(const std::vector<StepRef>& steps, node_model::SizeMode mode);
};

/// One run of the cleanup history, as loaded.
struct HistoryRun {
    cleanup::CleanupRecord record;
    /// The trash paths of the record's remaining trashed items that existed when it was loaded.
    std::set<std::string> stillInTrash;

    enum class ItemState { inTrash, putBack, noLongerInTrash };

    const std::string& id() const { return record.id; }

    /// One run per journal of the folder, newest first; an unreadable folder gives none. Blocking.
    static std::vector<HistoryRun> loadAll(const std::string& journalFolder);
    /// The remaining trashed items whose trash path is in `stillInTrash`, in record order.
    std::vector<cleanup::TrashedItem> itemsStillInTrash() const;
    /// Put back when the latest put back restored it, else in the Trash when still there, else gone.
    ItemState itemState(const cleanup::TrashedItem& item) const;

    friend bool operator==(const HistoryRun&, const HistoryRun&) = default;
};

/// Carries the undo action "Move to Trash" of one run; identity is what matters.
class CleanupUndoTarget {
public:
    explicit CleanupUndoTarget(std::string run) : runID(std::move(run)) {}
    const std::string runID;
};

/// Thins a run's progress values to about ten a second, plus every final value. Any thread.
class ProgressThrottle {
public:
    explicit ProgressThrottle(const support::Clock& clock) : clock_(clock) {}
    bool shouldPublish(const cleanup::CleanupProgress& progress);

private:
    const support::Clock& clock_;
    std::mutex mutex_;
    std::optional<support::SteadyTime> last_;
};

}  // namespace app
