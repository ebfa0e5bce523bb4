// The item sheet's feature: opening the sheet on a node, following another node, whether its
// buttons wait, moving its item to the Trash as a cleanup run of its own (journaled, undoable, no
// review and no administrator), recording the move in the sheet, and putting the last move back.

#include "app/item-sheet/ItemSheetFeature.h"

#include <QUuid>

#include "app/applications/ApplicationsFeature.h"
#include "app/cleanup/CleanupFeature.h"
#include "app/core/FeatureServices.h"
#include "app/core/ModelAsync.h"
#include "app/core/ModelGuard.h"
#include "app/item-sheet/ItemSheetModel.h"
#include "app/map/MapToolsFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/settings/SettingsFeature.h"
#include "cleanup/CleanupPlanner.h"
#include "cleanup/Preflight.h"
#include "cleanup/run/CleanupRunner.h"
#include "support/Translation.h"
#include "support/Unicode.h"

namespace app {

namespace {

// A random UUID in text form. Sheets and move records get one, so work that ends later can tell
// whether the sheet or move it started from is still the one shown.
std::string newIdentifier() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

// True just for an offer of kind `rule` whose rule removes by a command. A node inside such an
// item gets `wholeItemOnly`, which also carries an index but answers false here.
bool isCommandItem(const ScanDocument& document, const TrashOffer& offer) {
    if (offer.kind != TrashOffer::Kind::rule) return false;
    const auto& items = document.analysis.items();
    // The sign is tested before the cast, because the -1 of an offer without an item would turn
    // into a huge unsigned index.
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
    // One command that ended without a problem is enough, even when others in the run failed.
    move.ranCommand = std::any_of(report.commands.begin(), report.commands.end(),
                                  [](const cleanup::CommandOutcome& outcome) { return !outcome.problem; });
    // A skipped step takes precedence over the commands' outcomes: its problem is recorded and
    // `wasCommand` keeps its default. The first entry stands for the run, as the sheet moves a
    // single item.
    if (!report.skipped.empty()) {
        move.problem = report.skipped.front().problem;
    } else if (!report.commands.empty()) {
        move.wasCommand = true;
        move.problem = report.commands.front().problem;
        // The output is kept when the command failed, as an explanation of the problem.
        if (move.problem) move.commandOutput = report.commands.front().outputTail;
    }
    return move;
}

/// The path with its last component deleted ("/a/b" → "/a", "/a" → "/", "a" → "").
std::string withoutLastComponent(const std::string& path) {
    // Slashes at the end are passed over first, and doubled ones between components below: in
    // "/a//b" the last component starts after index 3, the parent ends at index 1, and the result
    // is "/a".
    auto end = path.find_last_not_of('/');
    // Only slashes give "/", and an empty path stays empty, so climbing from either of them stays
    // in place.
    if (end == std::string::npos) return path.empty() ? path : "/";
    auto slash = path.rfind('/', end);
    if (slash == std::string::npos) return {};
    auto parentEnd = path.find_last_not_of('/', slash);
    return parentEnd == std::string::npos ? "/" : path.substr(0, parentEnd + 1);
}

}  // namespace

// Node ids count up from zero within one tree. An id taken from another document can still pass
// this test, which is why the move compares the revision as well.
bool ItemSheetFeature::isInsideDocument(NodeID node) const {
    return scan_.document() && node.value < scan_.document()->scan.tree.count();
}

// The document test comes first, since the path below is read through the document. The other
// conditions keep the sheet from opening over another one.
void ItemSheetFeature::openItemSheet(NodeID node) {
    if (!isInsideDocument(node) || sheet_ || cleanup_.review() || applications_.uninstallReview() ||
        settings_.showsOnboarding() || settings_.showsAccessIssues())
        return;
    // The sheet keeps the node's path and not its id, so it can be found again after the document
    // is replaced.
    setSheet(ItemSheet{newIdentifier(), scan_.document()->scan.tree.path(node), std::nullopt, false});
}

// Looked up afresh on each call. None also means that the path is no longer in the scan.
std::optional<NodeID> ItemSheetFeature::itemSheetNode() const {
    if (!sheet_ || !scan_.document()) return std::nullopt;
    return scan_.document()->scan.tree.nodeAtPath(sheet_->path);
}

// Changes the path alone, so the sheet's id and last move stay. While an item moves the path must
// hold still, because the end of the move climbs from it.
void ItemSheetFeature::showInItemSheet(NodeID node) {
    if (!isInsideDocument(node) || !sheet_ || sheet_->isMoving) return;
    const auto path = scan_.document()->scan.tree.path(node);
    mutateSheet([&](std::optional<ItemSheet>& sheet) { sheet->path = path; });
}

bool ItemSheetFeature::isItemSheetBusy() const {
    return (sheet_ && sheet_->isMoving) || scan_.activity() != Activity::idle || scan_.isUpdatingScan();
}

// The node is checked first, because `TrashOffer::of` needs a node that lies in the document's
// tree.
bool ItemSheetFeature::itemSheetRunsCommand(NodeID node) const {
    if (!isInsideDocument(node)) return false;
    return isCommandItem(*scan_.document(), TrashOffer::of(node, *scan_.document()));
}

// A check set in the cleanup's environment replaces the preflight's answer entirely. The move
// makes the same choice on the background executor with its own copy of the check, so the two must
// stay alike.
bool ItemSheetFeature::canRunCommand(const cleanup::CleanupStep& step) const {
    const auto& check = cleanup_.environment().canRunCommand;
    return check ? check(step) : cleanup::Preflight::userCanRunCommand(step);
}

std::vector<SheetCommand> ItemSheetFeature::itemSheetCommands(NodeID node) const {
    if (!isInsideDocument(node)) return {};
    return sheetCommands(*scan_.document(), node, mapTools_.sizeMode(),
                         [this](const cleanup::CleanupStep& step) { return canRunCommand(step); });
}

cleanup::CleanupEnvironment ItemSheetFeature::makeItemCleanupEnvironment(
    const std::set<std::string>& runningApps) const {
    // A cleanup run's environment, never with the administrator.
    auto environment = cleanup_.makeCleanupEnvironment(runningApps);
    // This changes the local copy alone. Commands that need more rights are marked one by one
    // through `asAdministrator` when the move is planned.
    environment.administrator = nullptr;
    return environment;
}

void ItemSheetFeature::moveItemSheetItemToTrash(NodeID node, std::int64_t revision) {
    // The revision guards against a node id chosen in an earlier document, which could now name a
    // different file. The sheet must be open and still, because its id and state are used below.
    if (!scan_.document() || scan_.document()->revision != revision || !isInsideDocument(node) || !sheet_ ||
        sheet_->isMoving || scan_.activity() != Activity::idle || scan_.isUpdatingScan() || cleanup_.isPuttingBack() ||
        cleanup_.isEmptyingTrash())
        return;
    // The background work captures this handle, so it plans against the document checked here even
    // if the scan moves on to another.
    auto document = scan_.document();
    const auto offer = TrashOffer::of(node, *document);
    // Managed and protected nodes, and parts of a command's item, leave here before the sheet is
    // marked as moving, so nothing has to be undone.
    if (offer.kind != TrashOffer::Kind::rule && offer.kind != TrashOffer::Kind::chosen) return;

    const auto& tree = document->scan.tree;
    // Filled in for every move but used for a `chosen` offer; a `rule` offer is planned from its
    // item index instead.
    cleanup::TrashTarget target;
    target.node = node;
    target.path = tree.path(node);
    target.logicalPath = document->matcher.context().abbreviate(target.path);
    target.kind = tree.kind(node);
    target.sizes = tree.sizes(node);
    std::string name = tree.name(node);

    // Set before the background work starts, so a second request is turned away by the check
    // above. Dropping the last move also makes its put back unavailable during the run.
    // `finishItemSheetMove` clears the flag.
    mutateSheet([](std::optional<ItemSheet>& sheet) {
        sheet->isMoving = true;
        sheet->lastMove.reset();
    });
    auto environment =
        makeItemCleanupEnvironment(neighbours_.runningApps ? neighbours_.runningApps() : std::set<std::string>{});
    // The sheet may be closed and another opened while the item moves; the id lets the end of the
    // move recognise its own sheet.
    const std::string sheetID = sheet_->id;

    // A command this user can't run alone runs with an administrator's rights: the confirmation
    // said so, and the launcher asks for them.
    auto check = cleanup_.environment().canRunCommand;
    // Like the check, copied here so that the background work doesn't reach into the cleanup
    // feature from another thread.
    auto runner = cleanup_.environment().runCleanupSteps;
    // The engine works on the background executor; the finish comes back to the main thread.
    inBackground(
        &services_,
        [offer, document, environment = std::move(environment), name, target, check, runner]() {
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
                // A single item was planned, so the first refusal is the one that concerns it.
                if (!plan.refused.empty()) outcome.refusal = plan.refused.front().reason;
                // The steps are changed in place, so this has to come before the run reads them.
                for (auto& step : plan.steps)
                    if (auto* command = std::get_if<cleanup::CleanupStep::Command>(&step.action))
                        command->asAdministrator = !(check ? check(step) : cleanup::Preflight::userCanRunCommand(step));
                outcome.report = runner ? runner(plan.steps, environment, ignore, {})
                                        : cleanup::CleanupRunner::run(plan.steps, environment, ignore);
                // Moved out after the run, which still needed them. The main thread uses them to
                // update the scan and to see whether a command step was planned.
                outcome.steps = std::move(plan.steps);
            } else {
                // A chosen node has no rule to plan from, so it runs as one group with one target,
                // and `steps` stays empty.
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

void ItemSheetFeature::finishItemSheetMove(cleanup::CleanupReport report, std::vector<cleanup::CleanupStep> steps,
                                           std::string name, std::string sheetID, std::int64_t revision,
                                           std::optional<cleanup::CleanupPlan::Refusal> refusal, Done done) {
    // The undo action of a run that moved something into the Trash.
    Q_EMIT putBackUndoOffered(report, support::trText("ItemSheet", "Move to Trash"));

    // The undo offer above reads the report, so it has to come before this move. Sharing the pair
    // keeps it alive for the continuation, which may run after this function has returned.
    auto shared = std::make_shared<std::pair<cleanup::CleanupReport, std::vector<cleanup::CleanupStep>>>(
        std::move(report), std::move(steps));
    // Runs after the scan has followed the move. Any earlier, the tree could still hold the moved
    // item and the sheet would stay on it.
    auto afterRelocation = [this, shared, name = std::move(name), sheetID = std::move(sheetID), refusal, done] {
        const auto& movedReport = shared->first;
        auto move = moveRecord(movedReport, name);
        move.refusal = refusal;
        const bool trashed = !movedReport.trashed.empty();
        const bool made = move.ranCommand || trashed;

        // A sheet opened since then keeps its own state. The announcement, usage event and
        // refreshes below happen either way.
        if (sheet_ && sheet_->id == sheetID) {
            mutateSheet([&](std::optional<ItemSheet>& sheet) {
                sheet->isMoving = false;
                sheet->lastMove = move;
                // A sheet whose item left the scan shows the nearest folder still in it.
                std::string path = sheet->path;
                // If "/a/b/c" and "/a/b" are gone but "/a" is still in the scan, two steps lead to
                // "/a". Each step shortens the path, so the guard is never the usual end. Without
                // a document the climb ends at "/".
                for (std::size_t guard = path.size() + 1; guard > 0 && path.size() >= 2; --guard) {
                    if (scan_.document() && scan_.document()->scan.tree.nodeAtPath(path)) break;
                    auto parent = withoutLastComponent(path);
                    if (parent == path) break;
                    path = std::move(parent);
                }
                sheet->path = std::move(path);
            });
        }

        const auto& environment = services_.environment();
        if (environment.announce) {
            // File names are raw bytes and may not be valid UTF-8, so the name is repaired before
            // it goes into a sentence.
            const std::string shown = support::repairedUTF8(name);
            if (trashed)
                environment.announce(support::trFormat("ItemSheet", "Moved {0} to the Trash.")(shown));
            else if (made)
                environment.announce(support::trFormat("ItemSheet", "Cleaned up \u201C{0}\u201D.")(shown));
            else
                environment.announce(support::trFormat("ItemSheet", "{0} wasn't moved.")(shown));
        }
        const std::uint64_t bytes = cleanup::saturatingAdd(movedReport.trashedBytes(), movedReport.commandFreedBytes());
        // Nothing is sent unless the statistics hook exists and answers yes. The event carries
        // whether something was moved or cleaned up and the bytes, without name or path.
        if (environment.usageStatisticsOn && environment.usageStatisticsOn() && environment.sendUsageEvent)
            environment.sendUsageEvent("item_moved_to_trash", support::json::Json{{"moved", made}, {"bytes", bytes}});

        // The hubs' tool rows change when a tool's command ran.
        const auto& movedSteps = shared->second;
        // Looks at the planned steps and not their outcomes, so a command that failed also
        // refreshes the tool rows, unlike `move.ranCommand`.
        const bool ranCommands = std::any_of(movedSteps.begin(), movedSteps.end(),
                                             [](const cleanup::CleanupStep& step) { return step.isCommand(); });
        // Kept as one closure so that both branches below end alike: the Trash first, then the
        // tool rows, then `done`.
        auto refreshed = [this, done, ranCommands] {
            Q_EMIT trashChanged();
            if (ranCommands) Q_EMIT toolCommandsRan();
            if (done) done();
        };
        if (neighbours_.refreshSpaceReport)
            neighbours_.refreshSpaceReport(std::move(refreshed));
        else
            refreshed();
    };

    // The scan follows the move through the edit gate, unless the document was replaced meanwhile.
    Q_EMIT itemsMoved(shared->first, shared->second, revision, std::move(afterRelocation));
}

// A run without a run id or without trashed items, such as a pure command, has nothing to put
// back.
bool ItemSheetFeature::canPutBackItemSheetMove() const {
    if (!sheet_ || !sheet_->lastMove) return false;
    const auto& move = *sheet_->lastMove;
    return move.runID && !move.trashed.empty() && !move.isPutBack && !cleanup_.isMovingItems() &&
           !cleanup_.isPuttingBack() && !cleanup_.isEmptyingTrash() && !cleanup_.hasPendingReview();
}

void ItemSheetFeature::putBackItemSheetMove() {
    // Also what makes reading `lastMove` and `runID` below valid, since both are optional.
    if (!canPutBackItemSheetMove()) return;
    // A copy, because the sheet may change while the signal's receivers work.
    const auto move = *sheet_->lastMove;
    // The answer can arrive after this feature is gone; the guard then tests false and the sheet
    // isn't touched.
    ModelGuard<ItemSheetFeature> weak(this, services_.lifetime());
    Q_EMIT putBackRequested(
        move.trashed, *move.runID, [weak, moveID = move.id](bool refused, std::vector<cleanup::PutBack::Result>) {
            // A refused put back leaves the move as it was.
            if (!weak || refused) return;
            const auto& sheet = weak->sheet();
            // The sheet may have been closed or have started a new move meanwhile; comparing ids
            // keeps the mark off a different move.
            if (!sheet || !sheet->lastMove || sheet->lastMove->id != moveID) return;
            // From here on `canPutBackItemSheetMove` answers false for this move, so it isn't
            // requested twice.
            weak->mutateSheet([](std::optional<ItemSheet>& shown) { shown->lastMove->isPutBack = true; });
        });
}

}  // namespace app

#include "moc_ItemSheetFeature.cpp"
