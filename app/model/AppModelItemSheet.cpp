// The item sheet's side of the model: opening the sheet on a node, following another node, whether
// its buttons wait, moving its item to the Trash as a cleanup run of its own (journaled, undoable,
// no review and no administrator), recording the move in the sheet, and putting the last move back.

#include <QPointer>
#include <QUuid>

#include "app/model/ApplicationsFeature.h"
#include "app/model/CleanupServices.h"
#include "app/model/HubsFeature.h"
#include "app/model/ItemSheetModel.h"
#include "cleanup/CleanupPlanner.h"
#include "cleanup/run/CleanupRunner.h"
#include "support/Unicode.h"

namespace app {

namespace {

// Serves both as a sheet's id and as a move's id; a late answer compares it to tell whether it
// still belongs to what is shown.
std::string newIdentifier() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

// Only a rule offer is looked up in the analysis items; an index outside that list answers false
// instead of being read.
bool isCommandItem(const ScanDocument& document, const TrashOffer& offer) {
    if (offer.kind != TrashOffer::Kind::rule) return false;
    const auto& items = document.analysis.items();
    if (offer.index < 0 || static_cast<std::size_t>(offer.index) >= items.size()) return false;
    return items[static_cast<std::size_t>(offer.index)].rule->removal.method == rules::RuleRemoval::Method::command;
}

/// The sheet's record of a finished run.
ItemSheetMove moveRecord(const cleanup::CleanupReport& report, std::string name) {
    ItemSheetMove move;
    move.id = newIdentifier();
    move.name = std::move(name);
    move.runID = report.runID;
    move.trashed = report.trashed;
    move.journalFailed = report.journalFailed;
    // One command without a problem is enough. A run without commands gives false, as any_of does
    // for an empty range.
    move.ranCommand = std::any_of(report.commands.begin(), report.commands.end(),
                                  [](const cleanup::CommandOutcome& outcome) { return !outcome.problem; });
    // Only one problem is kept. The first skipped item goes before the commands, and the first
    // command's problem is empty if that command succeeded.
    if (!report.skipped.empty())
        move.problem = report.skipped.front().problem;
    else if (!report.commands.empty())
        move.problem = report.commands.front().problem;
    return move;
}

/// The path with its last component deleted ("/a/b" → "/a", "/a" → "/", "a" → "").
std::string withoutLastComponent(const std::string& path) {
    auto end = path.find_last_not_of('/');
    // Only slashes, or nothing: the root is its own parent and an empty path stays empty, so a
    // climbing caller can see that it no longer moves.
    if (end == std::string::npos) return path.empty() ? path : "/";
    auto slash = path.rfind('/', end);
    if (slash == std::string::npos) return {};
    // Searching back from the slash also drops doubled separators: in "/a//b" the slash is at 3,
    // parentEnd is 1 and the result is "/a".
    auto parentEnd = path.find_last_not_of('/', slash);
    return parentEnd == std::string::npos ? "/" : path.substr(0, parentEnd + 1);
}

}  // namespace

// A request made while a sheet, a review, the onboarding or the access issues are showing is
// dropped, not queued.
void AppModel::openItemSheet(NodeID node) {
    if (!isInsideDocument(node) || itemSheet_->sheet_ || cleanup_->review_ || applications().uninstallReview() ||
        settings_->showsOnboarding_ || settings_->showsAccessIssues_)
        return;
    // The sheet stores the node's path, not its id, so it can be found again in a later document
    // whose tree numbers its nodes differently.
    itemSheet().setSheet(ItemSheet{newIdentifier(), scan_->document_->scan.tree.path(node), std::nullopt, false});
}

// Looks the stored path up in the document of the moment, so the answer can become empty once the
// item has left the scan.
std::optional<NodeID> AppModel::itemSheetNode() const {
    if (!itemSheet_->sheet_ || !scan_->document_) return std::nullopt;
    return scan_->document_->scan.tree.nodeAtPath(itemSheet_->sheet_->path);
}

// Only the path changes; the sheet keeps its id and its last move. During a move the path is held
// still, because the finish starts from it to find the folder to show.
void AppModel::showInItemSheet(NodeID node) {
    if (!isInsideDocument(node) || !itemSheet_->sheet_ || itemSheet_->sheet_->isMoving) return;
    const auto path = scan_->document_->scan.tree.path(node);
    itemSheet().mutateSheet([&](std::optional<ItemSheet>& sheet) { sheet->path = path; });
}

bool AppModel::isItemSheetBusy() const {
    return (itemSheet_->sheet_ && itemSheet_->sheet_->isMoving) || scan_->activity_ != Activity::idle ||
           scan_->isUpdatingScan_;
}

// Asks the same TrashOffer as moveItemSheetItemToTrash, so what the sheet says about a command and
// what the move does rest on one decision.
bool AppModel::itemSheetRunsCommand(NodeID node) const {
    if (!isInsideDocument(node)) return false;
    return isCommandItem(*scan_->document_, TrashOffer::of(node, *scan_->document_));
}

cleanup::CleanupEnvironment AppModel::makeItemCleanupEnvironment(const std::set<std::string>& runningApps) const {
    // A cleanup run's environment, never with the administrator.
    auto environment = makeCleanupEnvironment(runningApps);
    environment.administrator = nullptr;
    return environment;
}

// A node id means something only within its own document. The caller passes the revision it took
// the id from, and a different current revision ends the request before the id can pick the wrong
// item.
void AppModel::moveItemSheetItemToTrash(NodeID node, std::int64_t revision) {
    if (!scan_->document_ || scan_->document_->revision != revision || !isInsideDocument(node) || !itemSheet_->sheet_ ||
        itemSheet_->sheet_->isMoving || scan_->activity_ != Activity::idle || scan_->isUpdatingScan_ ||
        cleanup_->isPuttingBack_ || cleanup_->isEmptyingTrash_)
        return;
    // The shared pointer keeps the tree and the analysis alive for the background work even if the
    // scan is replaced meanwhile.
    auto document = scan_->document_;
    const auto offer = TrashOffer::of(node, *document);
    // A rule's item goes through the planner and a chosen item goes to the runner directly; other
    // offers end here, before the sheet is marked as moving.
    if (offer.kind != TrashOffer::Kind::rule && offer.kind != TrashOffer::Kind::chosen) return;

    const auto& tree = document->scan.tree;
    cleanup::TrashTarget target;
    target.node = node;
    target.path = tree.path(node);
    target.logicalPath = document->matcher.context().abbreviate(target.path);
    target.kind = tree.kind(node);
    target.sizes = tree.sizes(node);
    std::string name = tree.name(node);

    // Set before any work is posted, so a second call returns at the guard above. Dropping the
    // last move also means the sheet can no longer put that one back.
    itemSheet().mutateSheet([](std::optional<ItemSheet>& sheet) {
        sheet->isMoving = true;
        sheet->lastMove.reset();
    });
    // Must come before the environment is built, which takes the running apps from
    // cleanup_->runningApps_.
    refreshRunningApps();
    auto environment = makeItemCleanupEnvironment(cleanup_->runningApps_);
    // Lets the finish recognise its own sheet; one opened later has another id and is left alone.
    const std::string sheetID = itemSheet_->sheet_->id;

    // The engine works on the background executor; the finish comes back to the main thread.
    inBackground(
        this,
        [offer, document, environment = std::move(environment), name, target]() {
            struct Outcome {
                cleanup::CleanupReport report;
                std::vector<cleanup::CleanupStep> steps;
                std::optional<cleanup::CleanupPlan::Refusal> refusal;
            } outcome;
            auto ignore = [](const cleanup::CleanupProgress&) {};
            if (offer.kind == TrashOffer::Kind::rule) {
                const std::int64_t items[] = {offer.index};
                auto plan = cleanup::CleanupPlanner::plan(items, {}, {}, document->analysis, document->scan.tree,
                                                          document->matcher);
                // A refusal doesn't end the work: the runner still gets the steps the plan holds,
                // and the first reason travels on to the sheet's record.
                if (!plan.refused.empty()) outcome.refusal = plan.refused.front().reason;
                outcome.report = cleanup::CleanupRunner::run(plan.steps, environment, ignore);
                // Moved only after the run has read them. The finish needs them to relocate the
                // items and to see whether a command was planned.
                outcome.steps = std::move(plan.steps);
            } else {
                // One group with one target and no planner steps, so outcome.steps stays empty and
                // the finish sees no command.
                outcome.report =
                    cleanup::CleanupRunner::runGroups({{"chosen", name, {target}, std::nullopt}},
                                                      cleanup::CleanupKind::cleanup, name, environment, ignore);
            }
            return outcome;
        },
        [this, name, sheetID, revision](auto outcome) {
            finishItemSheetMove(std::move(outcome.report), std::move(outcome.steps), name, sheetID, revision,
                                outcome.refusal);
        });
}

// Registers the undo first, then lets the scan follow the move, and only then updates the sheet,
// so that the sheet's path is looked up in the tree as it is after the move.
void AppModel::finishItemSheetMove(cleanup::CleanupReport report, std::vector<cleanup::CleanupStep> steps,
                                   std::string name, std::string sheetID, std::int64_t revision,
                                   std::optional<cleanup::CleanupPlan::Refusal> refusal, Done done) {
    // The undo action of a run that moved something into the Trash.
    if (report.runID && !report.trashed.empty()) {
        const std::string runID = *report.runID;
        // Kept in undoTargets under its run id, because the undo manager is handed only a raw
        // pointer to it.
        auto target = std::make_shared<CleanupUndoTarget>(runID);
        undoTargets[runID] = target;
        if (auto manager = windowUndoManager.lock()) {
            // The undo action may outlive the model; the pointer is then empty and the action does
            // nothing.
            QPointer<AppModel> weak(this);
            manager->registerUndo(target.get(), "Move to Trash", [weak, items = report.trashed, runID] {
                if (weak) weak->putBackRun(items, runID);
            });
        }
    }

    // Shared because relocateMovedItems reads the report and the steps while the callback given to
    // the same call needs them afterwards; moving them into the callback would leave nothing to
    // pass.
    auto shared = std::make_shared<std::pair<cleanup::CleanupReport, std::vector<cleanup::CleanupStep>>>(
        std::move(report), std::move(steps));
    auto afterRelocation = [this, shared, name = std::move(name), sheetID = std::move(sheetID), refusal, done] {
        const auto& report = shared->first;
        auto move = moveRecord(report, name);
        move.refusal = refusal;
        const bool trashed = !report.trashed.empty();
        const bool made = move.ranCommand || trashed;

        // If the sheet was closed or replaced during the run, only its record is skipped; the
        // announcement and the refreshes below still happen.
        if (itemSheet_->sheet_ && itemSheet_->sheet_->id == sheetID) {
            itemSheet().mutateSheet([&](std::optional<ItemSheet>& sheet) {
                sheet->isMoving = false;
                sheet->lastMove = move;
                // A sheet whose item left the scan shows the nearest folder still in it.
                std::string path = sheet->path;
                // Climbs one folder at a time: with "/a/b/c" and "/a/b" gone, it stops at "/a".
                // The size test ends it at "/" or an empty path, and the counter bounds it in any
                // case.
                for (std::size_t guard = path.size() + 1; guard > 0 && path.size() >= 2; --guard) {
                    if (scan_->document_ && scan_->document_->scan.tree.nodeAtPath(path)) break;
                    auto parent = withoutLastComponent(path);
                    if (parent == path) break;
                    path = std::move(parent);
                }
                sheet->path = std::move(path);
            });
        }

        if (environment_.announce) {
            const std::string shown = support::repairedUTF8(name);
            if (trashed)
                environment_.announce("Moved " + shown + " to the Trash.");
            else if (made)
                environment_.announce("Cleaned up \u201C" + shown + "\u201D.");
            else
                environment_.announce(shown + " wasn't moved.");
        }
        const std::uint64_t bytes = cleanup::saturatingAdd(report.trashedBytes(), report.commandFreedBytes());
        // A missing switch counts as off. The event holds just the outcome and a byte count, no
        // name or path.
        if (environment_.usageStatisticsOn && environment_.usageStatisticsOn() && environment_.sendUsageEvent)
            environment_.sendUsageEvent("item_moved_to_trash", support::json::Json{{"moved", made}, {"bytes", bytes}});

        // The hubs' tool rows change when a tool's command ran.
        const auto& steps = shared->second;
        // Looks at the planned steps, not at their success, so the tool rows are refreshed after a
        // failed command too.
        const bool ranCommands =
            std::any_of(steps.begin(), steps.end(), [](const cleanup::CleanupStep& step) { return step.isCommand(); });
        refreshSpaceReport([this, done, ranCommands] {
            startTrashSummaryRefresh();
            reloadCleanupHistory();
            if (ranCommands && environment_.hubs.refreshHubTools) environment_.hubs.refreshHubTools(*this);
            run(done);
        });
    };

    // The scan follows the move through the edit gate, unless the document was replaced meanwhile.
    if (scan_->document_ && scan_->document_->revision == revision)
        relocateMovedItems(shared->first, shared->second, std::move(afterRelocation));
    else
        afterRelocation();
}

// Needs a run id and something in the Trash, so a move that only ran a command can't be put back.
// The isPutBack mark stops a second attempt for the same move.
bool AppModel::canPutBackItemSheetMove() const {
    if (!itemSheet_->sheet_ || !itemSheet_->sheet_->lastMove) return false;
    const auto& move = *itemSheet_->sheet_->lastMove;
    return move.runID && !move.trashed.empty() && !move.isPutBack && !isMovingItems() && !cleanup_->isPuttingBack_ &&
           !cleanup_->isEmptyingTrash_ && !hasPendingReview();
}

void AppModel::putBackItemSheetMove() {
    if (!canPutBackItemSheetMove()) return;
    // A copy, since the sheet may close or start another move before the answer arrives; the id
    // captured below then no longer matches.
    const auto move = *itemSheet_->sheet_->lastMove;
    QPointer<AppModel> weak(this);
    putBackRun(move.trashed, *move.runID, [weak, moveID = move.id](PutBackAnswer answer) {
        // A refused put back leaves the move as it was.
        if (!weak || answer.refused) return;
        const auto& sheet = weak->itemSheet().sheet();
        if (!sheet || !sheet->lastMove || sheet->lastMove->id != moveID) return;
        weak->itemSheet().mutateSheet([](std::optional<ItemSheet>& sheet) { sheet->lastMove->isPutBack = true; });
    });
}

}  // namespace app
