// The cleanup flow's commands and runs: the main command of each page, opening and checking a
// review, running it on a worker with throttled progress, Stop, and the finish (log, announcement,
// usage event, undo action, the scan's update through the edit gate, refreshes).

#include <QUuid>

#include "app/model/ApplicationsFeature.h"
#include "app/model/CleanupFlow.h"
#include "app/model/CleanupServices.h"
#include "app/model/HelperFeature.h"
#include "app/model/HubsFeature.h"
#include "app/model/SnapshotPage.h"
#include "cleanup/CleanupPlanner.h"
#include "cleanup/run/CleanupRunner.h"
#include "platform/apps/RunningApps.h"
#include "support/ThreadName.h"

namespace app {

using cleanup::CleanupProblem;
using cleanup::CleanupStep;
using Phase = CleanupReview::Phase::Kind;

namespace {

// The id is what lets a late worker result, progress value or authorization answer tell the review
// it was made for from one opened afterwards.
std::string newIdentifier() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

bool isCommand(const CleanupStep& step) {
    return std::holds_alternative<CleanupStep::Command>(step.action);
}

}  // namespace

cleanup::Preflight applicationPreflight(const AppPlaces& places) {
    // A fixture's Trash is a folder of its own, not the system's.
    return cleanup::Preflight{rules::Denylist::builtIn(), 300, 20000, !places.fixtureRoot.has_value()};
}

// With a fixture, tools are looked up only in the fixture's own folder, so a run against it does
// not pick up the tools installed on the machine.
cleanup::ToolLocator applicationTools(const AppPlaces& places) {
    if (places.fixtureRoot) return cleanup::ToolLocator{{*places.fixtureRoot + "/usr/local/bin"}};
    return cleanup::ToolLocator::standard(places.context.home());
}

// Made on first use; later calls return the same object, so the worker and the applications timer
// kept in it carry over from one review to the next.
CleanupFeature::CleanupFlow& CleanupFeature::cleanupFlow() {
    if (!cleanupFlow_) cleanupFlow_ = std::make_shared<CleanupFlow>();
    return *cleanupFlow_;
}

// ---- the main command of each page ----

std::optional<std::int64_t> CleanupFeature::removableMatch(NodeID node) const {
    // A match exists only while the model is idle and has a document, because the index and the
    // analysis both belong to that document.
    if (model_.scan().activity() != Activity::idle || !model_.scan().document()) return std::nullopt;
    // A selection can hold a node number the current tree does not have. With a count of 10 the
    // valid numbers are 0 to 9, so 10 is turned away here.
    if (node.value >= model_.scan().document()->scan.tree.count()) return std::nullopt;
    auto found = model_.scan().document()->index.itemByNode.find(node);
    // The root never matches, even if the index has an item for it, so the whole scanned folder
    // cannot be offered for removal.
    if (found == model_.scan().document()->index.itemByNode.end() || node == NodeID::root) return std::nullopt;
    const auto& items = model_.scan().document()->analysis.items();
    // The item number is signed, so it is tested for being negative before the cast to an unsigned
    // index; a negative number would otherwise become a huge one.
    if (found->second < 0 || static_cast<std::size_t>(found->second) >= items.size()) return std::nullopt;
    if (!items[static_cast<std::size_t>(found->second)].isRemovable) return std::nullopt;
    return found->second;
}

std::optional<NodeID> CleanupFeature::selectedNode() const {
    // No section at all is treated like the overview: the selection is the one on the map.
    if (!model_.section_ || *model_.section_ == SidebarItem::overview) return model_.mapTools().selection();
    // A selected row that is not an item, such as another kind of breakdown row, gives no node,
    // and the command is then not offered.
    auto itemOf = [](const std::optional<BreakdownRowKey>& key) -> std::optional<NodeID> {
        if (!key) return std::nullopt;
        if (const auto* item = std::get_if<BreakdownRowKey::Item>(&key->value)) return item->node;
        return std::nullopt;
    };
    switch (*model_.section_) {
        case SidebarItem::systemData:
            return itemOf(model_.hubs().systemDataSelection());
        case SidebarItem::developerData:
            return itemOf(model_.hubs().developerSelection());
        case SidebarItem::appleData:
            return itemOf(model_.hubs().appleDataSelection());
        default:
            break;
    }
    // The other hubs allow several selected rows, but a single node can be named only when exactly
    // one is selected: two rows, or none, give nothing. The three sections handled above have
    // returned already and never reach this.
    if (isHub(*model_.section_) && model_.environment_.hubs.selectedHubRows) {
        auto rows = model_.environment_.hubs.selectedHubRows(model_, *model_.section_);
        if (rows.size() == 1) return rows.front().node;
    }
    return std::nullopt;
}

std::string CleanupFeature::cleanupActionTitle(std::int64_t item) const {
    // The item is checked against the current analysis before its rule is read. A number outside
    // it, or no document, falls through to the Trash title instead of failing.
    if (model_.scan().document() && item >= 0 &&
        static_cast<std::size_t>(item) < model_.scan().document()->analysis.items().size() &&
        model_.scan().document()->analysis.items()[static_cast<std::size_t>(item)].rule->removal.method ==
            rules::RuleRemoval::Method::command)
        return "Clean Up\u2026";
    return "Move to Trash\u2026";
}

namespace {

// The title, the enabled state and the action of the main command all choose their branch through
// this one classification, so the three cannot disagree about which page is showing.
enum class CommandPage { snapshots, installed, removed, hub, other };

CommandPage commandPage(const std::optional<SidebarItem>& section, const ApplicationsPage& applications) {
    // Comparing the optional directly means an unset section equals none of these and ends as
    // `other`. `hub` is returned only for a section that is set, which is why callers may
    // dereference the section in their hub branch.
    if (section == SidebarItem::snapshots) return CommandPage::snapshots;
    if (section == SidebarItem::applications)
        return applications.tab == ApplicationsPage::Tab::installed ? CommandPage::installed : CommandPage::removed;
    if (section && isHub(*section)) return CommandPage::hub;
    return CommandPage::other;
}

}  // namespace

std::string CleanupFeature::cleanupCommandTitle() const {
    switch (commandPage(model_.section_, model_.applications().applicationsPage())) {
        case CommandPage::snapshots:
            return "Delete Snapshots\u2026";
        case CommandPage::installed:
            return "Uninstall\u2026";
        case CommandPage::removed:
            return "Review Files\u2026";
        case CommandPage::hub:
            // The hub's own title hook takes precedence; without one the general cleanup title is
            // used.
            return model_.environment_.hubs.hubCleanupTitle
                       ? model_.environment_.hubs.hubCleanupTitle(model_, *model_.section_)
                       : "Clean Up\u2026";
        case CommandPage::other:
            break;
    }
    // Here the title follows the selected item's rule: one removed by a command reads as a clean
    // up, everything else, including no match, as a move to the Trash.
    auto node = selectedNode();
    auto item = node ? removableMatch(*node) : std::nullopt;
    return item ? cleanupActionTitle(*item) : "Move to Trash\u2026";
}

bool CleanupFeature::canPerformCleanupCommand() const {
    const auto page = commandPage(model_.section_, model_.applications().applicationsPage());
    // Snapshots are answered before the Trash checks below, so an emptying or a put back in
    // progress does not disable deleting them.
    if (page == CommandPage::snapshots) return !model_.snapshotsToDelete().empty() && model_.canDeleteSnapshots();
    // What moves to the Trash waits while the Trash is emptied, a put back runs or something moves.
    if (isEmptyingTrash_ || isPuttingBack_ || (model_.itemSheet().sheet() && model_.itemSheet().sheet()->isMoving))
        return false;
    switch (page) {
        case CommandPage::installed: {
            // A missing hook counts as a refusal: without `canBeginUninstall` the command stays
            // disabled rather than being offered with nothing behind it.
            if (!model_.environment_.applications.canBeginUninstall ||
                !model_.environment_.applications.canBeginUninstall(model_))
                return false;
            auto chosen = model_.environment_.applications.selectedApplication
                              ? model_.environment_.applications.selectedApplication(model_)
                              : std::nullopt;
            // Here the missing hook works the other way: without `isApplicationBlocked` no
            // application counts as blocked, and a selection is enough.
            return chosen && !(model_.environment_.applications.isApplicationBlocked &&
                               model_.environment_.applications.isApplicationBlocked(model_, *chosen));
        }
        case CommandPage::removed:
            return model_.environment_.applications.canBeginUninstall &&
                   model_.environment_.applications.canBeginUninstall(model_) &&
                   model_.environment_.applications.selectedRemovedApp &&
                   model_.environment_.applications.selectedRemovedApp(model_).has_value();
        case CommandPage::hub:
            return model_.environment_.hubs.hubRowsForCleanup &&
                   !model_.environment_.hubs.hubRowsForCleanup(model_, *model_.section_).empty();
        // Snapshots have returned above, so this branch serves only `other`: the command needs a
        // selected node that matches a removable item.
        default: {
            auto node = selectedNode();
            return node && removableMatch(*node).has_value();
        }
    }
}

// Each branch looks up its selection afresh, because it may have changed since the command was
// last enabled. Only the snapshot branch asks `canPerformCleanupCommand` here; on the item pages
// `beginCleanupReview` applies its own conditions.
void CleanupFeature::performCleanupCommand() {
    switch (commandPage(model_.section_, model_.applications().applicationsPage())) {
        case CommandPage::snapshots:
            if (canPerformCleanupCommand()) model_.askToDeleteSnapshots();
            return;
        case CommandPage::installed: {
            auto chosen = model_.environment_.applications.selectedApplication
                              ? model_.environment_.applications.selectedApplication(model_)
                              : std::nullopt;
            if (chosen && model_.environment_.applications.beginUninstall)
                model_.environment_.applications.beginUninstall(model_, *chosen);
            return;
        }
        case CommandPage::removed: {
            auto chosen = model_.environment_.applications.selectedRemovedApp
                              ? model_.environment_.applications.selectedRemovedApp(model_)
                              : std::nullopt;
            if (chosen && model_.environment_.applications.beginLeftoverReview)
                model_.environment_.applications.beginLeftoverReview(model_, *chosen);
            return;
        }
        case CommandPage::hub: {
            // Both hooks are needed: one names the rows, the other opens their review. No rows
            // means nothing is opened.
            if (!model_.environment_.hubs.hubRowsForCleanup || !model_.environment_.hubs.reviewHubRows) return;
            auto rows = model_.environment_.hubs.hubRowsForCleanup(model_, *model_.section_);
            if (!rows.empty()) model_.environment_.hubs.reviewHubRows(model_, *model_.section_, std::move(rows));
            return;
        }
        case CommandPage::other:
            break;
    }
    auto node = selectedNode();
    if (!node) return;
    // The review is opened for this single item, with no parts and no tool actions.
    if (auto item = removableMatch(*node)) beginCleanupReview({*item});
}

// ---- opening and checking a review ----

bool CleanupFeature::canBeginCleanupReview() const {
    // One review at a time, and only over a scan that is idle and not being edited, since the plan
    // is made from its tree and analysis. Closing the open review is what allows the next.
    return model_.scan().document() && !review_ && model_.scan().activity() == Activity::idle &&
           !model_.scan().isUpdatingScan() && !isEmptyingTrash_ && !isPuttingBack_ &&
           !(model_.itemSheet().sheet() && model_.itemSheet().sheet()->isMoving);
}

void CleanupFeature::beginCleanupReview(std::vector<std::int64_t> items, std::vector<cleanup::CleanupPart> parts,
                                        std::vector<dev_data::ToolAction> tools) {
    // The request is accepted or refused as a whole. With 5 items in the analysis, a request for
    // items 2 and 5 opens nothing, because 5 is out of range; item 2 is not reviewed alone.
    if (!canBeginCleanupReview()) return;
    const auto itemCount = static_cast<std::int64_t>(model_.scan().document()->analysis.items().size());
    if (items.empty() && parts.empty() && tools.empty()) return;
    for (auto item : items)
        if (item < 0 || item >= itemCount) return;
    for (const auto& part : parts)
        if (part.node.value >= model_.scan().document()->scan.tree.count()) return;

    CleanupReview review;
    review.id = newIdentifier();
    // The revision ties the plan to the scan it was made from. `confirmCleanup` compares it with
    // the current document and `finishCleanup` uses it to decide whether the tree may be edited.
    review.revision = model_.scan().document()->revision;
    review.phase = CleanupReview::Phase::checking();
    // The review is set in the checking phase before the applications are read. `recheckReview`,
    // called by that refresh, works on ready reviews only, so it leaves this one alone while it
    // has no plan.
    setReview(review);
    refreshRunningApps();

    // Plan off the main thread over the document as it is now. The preflight reads its own copy of
    // the steps, made there too: the GUI thread only moves the plan into the review (a plan of
    // 100,000 steps took seconds to copy).
    struct Planned {
        cleanup::CleanupPlan plan;
        std::vector<CleanupStep> steps;
    };
    struct Checked {
        std::map<std::string, CleanupProblem> problems;
        CleanupReview::RunningApps running;  // the applications the ready count below was made for
        std::int64_t ready = 0;
    };
    const auto id = review.id;
    // The worker plans over the document captured here, even if the model adopts another one
    // meanwhile.
    auto document = model_.scan().document();
    const auto places = model_.environment_.places;
    inBackground(
        &model_,
        [document, items = std::move(items), parts = std::move(parts), tools = std::move(tools)] {
            // A tool action that yields no step for this document is left out of the plan; the
            // others still go in.
            std::vector<CleanupStep> toolSteps;
            for (const auto& action : tools)
                if (auto step = action.cleanupStep(document->analysis.catalog(), document->matcher.context(),
                                                   &document->scan.tree, &document->analysis))
                    toolSteps.push_back(std::move(*step));
            auto plan = cleanup::CleanupPlanner::plan(items, parts, toolSteps, document->analysis, document->scan.tree,
                                                      document->matcher);
            // The copy has to be taken before the plan is moved into the result on the next line.
            auto steps = plan.steps;
            return Planned{std::move(plan), std::move(steps)};
        },
        [this, id, places](Planned planned) {
            // A review that was closed, or closed and followed by another, no longer has this id.
            // The plan is then dropped and no check is started for it.
            if (!review_ || review_->id != id) return;
            // The plan is stored while the phase is still checking, so its steps are available
            // before their problems are known, but `confirmCleanup` does not yet accept them.
            mutateReview([&](std::optional<CleanupReview>& open) { open->plan = std::move(planned.plan); });
            auto clock = model_.environment_.clock;
            // The applications running at this moment are copied into the work, so the worker
            // never reads the member that the GUI thread may replace.
            inBackground(
                &model_,
                [steps = std::move(planned.steps), places, clock, running = runningApps_]() mutable {
                    auto locator = applicationTools(places);
                    auto found = applicationPreflight(places).checkPlan(steps, &locator, clock->now());
                    Checked checked{std::map<std::string, CleanupProblem>(found.begin(), found.end()), running, 0};
                    // The count the announcement gives, made here for the applications running
                    // when the check began; the GUI thread counts again only if they changed.
                    CleanupReview counted;
                    // A temporary review lends `readySteps` the problems and the steps it counts
                    // from. The steps are not needed again, but the problems are moved back out
                    // below, since they are part of the result.
                    counted.problems = std::move(checked.problems);
                    counted.plan.steps = std::move(steps);
                    checked.ready = static_cast<std::int64_t>(counted.readySteps(running, false).size());
                    checked.problems = std::move(counted.problems);
                    return checked;
                },
                [this, id](Checked checked) {
                    if (!review_ || review_->id != id) return;
                    // Problems and phase change in one mutation, so nobody is notified of a ready
                    // review that still lacks its problems.
                    mutateReview([&](std::optional<CleanupReview>& open) {
                        open->problems = std::move(checked.problems);
                        open->phase = CleanupReview::Phase::ready();
                    });
                    // If the same applications are running as when the check began, the worker's
                    // count still holds. If one was started or quit meanwhile, the count is made
                    // again against the current set.
                    const auto ready = checked.running == runningApps_
                                           ? checked.ready
                                           : static_cast<std::int64_t>(review_->readySteps(runningApps_, false).size());
                    if (model_.environment_.announce)
                        model_.environment_.announce("Checked. " + countedNoun(ready, "item", "items") + " ready.");
                });
        });
}

void CleanupFeature::closeCleanupReview() {
    // A running review cannot be closed, as its progress and Stop depend on it. One still being
    // checked can: its results later find no review with their id and are dropped.
    if (review_ && review_->phase.kind == Phase::running) return;
    setReview(std::nullopt);
}

// ---- running a review ----

void CleanupFeature::confirmCleanup() {
    // Confirming needs a finished check. It is also ignored while an authorization is already
    // being asked for, so a second confirmation does not ask twice.
    if (!review_ || review_->phase.kind != Phase::ready) return;
    if (model_.helper().helperState().isAuthorizing) return;
    // What is moved now could be erased by an emptying, or collide with a put back or another move.
    if (isEmptyingTrash_ || isPuttingBack_ || (model_.itemSheet().sheet() && model_.itemSheet().sheet()->isMoving))
        return;
    // A review planned against a scan that has since been replaced moves nothing.
    if (!model_.scan().document() || model_.scan().document()->revision != review_->revision) return;
    // Authorization is asked for only when the helper is enabled and the review has targets that
    // need it for the applications running now. Otherwise the run starts directly.
    if (model_.privilegedHelper_ &&
        model_.helper().helperState().status == helper_client::HelperDaemon::Status::enabled &&
        !review_->administratorTargets(runningApps_).empty()) {
        const auto id = review_->id;
        // The answer arrives later, when the review may have been closed or the helper switched
        // off, so both are tested again. `runCleanup` then tests the ready phase itself, which
        // stops a run that has already been started.
        model_.helper().authorizeAdministrator(std::nullopt, [this, id](bool granted) {
            if (!granted || !review_ || review_->id != id) return;
            if (!model_.privilegedHelper_ ||
                model_.helper().helperState().status != helper_client::HelperDaemon::Status::enabled)
                return;
            runCleanup();
        });
        // The run goes on from the callback; falling through would start it before the answer.
        return;
    }
    runCleanup();
}

cleanup::CleanupEnvironment CleanupFeature::makeCleanupEnvironment(const std::set<std::string>& running) const {
    const auto& places = model_.environment_.places;
    std::shared_ptr<const cleanup::Trash> trash;
    if (places.fixtureRoot)
        trash = std::make_shared<cleanup::FolderTrash>(*places.fixtureRoot + "/Users/tester/.Trash/files");
    else
        trash = std::make_shared<cleanup::SystemTrash>();
    // The set of running applications is copied into `isAppRunning`, so the whole run is judged by
    // the applications known at its start. An application without a bundle identifier is reported
    // as not running.
    cleanup::CleanupEnvironment environment{
        .trash = std::move(trash),
        .tools = applicationTools(places),
        .preflight = applicationPreflight(places),
        .journal = cleanup::CleanupJournal{journalFolder()},
        .source = model_.environment_.journalSource,
        .commandTimeout = std::chrono::seconds(1800),
        .isAppRunning =
            [running](const cleanup::AppReference& app) { return app.bundleID && running.count(*app.bundleID) > 0; },
        .administrator = nullptr};
    // `administrator` stays null unless a helper is present and enabled at the moment the run is
    // set up.
    if (model_.privilegedHelper_ &&
        model_.helper().helperState().status == helper_client::HelperDaemon::Status::enabled)
        environment.administrator = std::make_shared<helper_client::HelperClient>(model_.privilegedHelper_->client);
    return environment;
}

void CleanupFeature::runCleanup() {
    if (!review_ || review_->phase.kind != Phase::ready) return;
    // Steps whose application is still running are left out, not waited for. If steps a, b and c
    // are planned and b belongs to an open application, a and c run and b is not handed to the
    // runner.
    std::set<std::string> waiting;
    for (const auto& [app, steps] : review_->appsToQuit(runningApps_))
        for (auto step : steps) waiting.insert(step->id);
    std::vector<CleanupStep> steps;
    for (const auto& step : review_->plan.steps) {
        if (waiting.count(step.id)) continue;
        // The administrator flag is set on the copy just added; the step in the review's plan
        // stays as it was shown.
        steps.push_back(step);
        // Confirmed for a command this user cannot run alone: it runs with an administrator's rights.
        if (review_->runsAsAdministrator(step))
            std::get<CleanupStep::Command>(steps.back().action).asAdministrator = true;
    }
    // Both are copied now because the review may be replaced before the worker's calls come back.
    const auto id = review_->id;
    const auto revision = review_->revision;

    // The running phase is set before the worker starts. From here a second run is refused, since
    // it needs a ready review, and `closeCleanupReview` no longer closes this one.
    mutateReview([](std::optional<CleanupReview>& open) { open->phase = CleanupReview::Phase::running(); });
    // The first progress shows nothing done out of the total item count of the steps that will
    // run, not of the whole plan.
    setCleanupProgress(cleanup::CleanupProgress{0, cleanup::itemCount(steps), 0, std::nullopt});

    auto environment = std::make_shared<cleanup::CleanupEnvironment>(makeCleanupEnvironment(runningApps_));
    auto throttle = std::make_shared<ProgressThrottle>(*model_.environment_.clock);
    // The environment may supply its own runner; without one the steps go to `CleanupRunner::run`.
    // Either way the worker passes the same progress callback and stop token.
    auto runner = model_.environment_.cleanup.runCleanupSteps;
    if (!runner)
        runner = [](const std::vector<CleanupStep>& s, const cleanup::CleanupEnvironment& e,
                    const cleanup::CleanupRunner::ProgressCallback& p,
                    std::stop_token stop) { return cleanup::CleanupRunner::run(s, e, p, stop); };
    // The worker only carries this pointer. It is tested inside the posted calls, on the main
    // executor, where the model is used.
    QPointer<AppModel> guard(&model_);
    auto main = model_.environment_.mainExecutor;
    auto clockKeeper = model_.environment_.clock;  // the throttle reads it from the worker

    auto& flow = cleanupFlow();
    // The previous run's worker has ended (its review finished); joining it returns at once.
    flow.worker = std::make_unique<std::jthread>([steps = std::move(steps), environment, throttle, runner, guard, main,
                                                  id, revision, clockKeeper](std::stop_token stop) mutable {
        support::detail::nameCurrentThread("cleanup.run");
        // Progress passes the throttle here, then reaches the GUI thread by a queued call.
        auto progress = [throttle, guard, main, id](const cleanup::CleanupProgress& value) {
            // The throttle decides on the worker, so a value it holds back costs no queued call on
            // the GUI thread.
            if (!throttle->shouldPublish(value)) return;
            main->post([guard, value, id] {
                if (guard) guard->cleanup().applyCleanupProgress(value, id);
            });
        };
        // The runner is called synchronously: the steps and the environment are passed by
        // reference and must stay in place until it returns. Only then are the steps moved into
        // the finishing call.
        auto report = runner(steps, *environment, progress, stop);
        main->post([guard, report = std::move(report), steps = std::move(steps), id, revision]() mutable {
            if (guard) guard->cleanup().finishCleanup(std::move(report), std::move(steps), id, revision);
        });
    });
    // The model keeps a stop source sharing the worker's state, so `stopCleanup` can ask the run
    // to end without touching the thread.
    model_.cleanupTask = flow.worker->get_stop_source();
}

void CleanupFeature::stopCleanup() {
    if (!review_ || review_->phase.kind != Phase::running || !model_.cleanupTask) return;
    // This only requests the stop. The review stays in the running phase until the runner returns
    // and `finishCleanup` receives its report, which tells whether the run was cancelled.
    model_.cleanupTask->request_stop();
}

void CleanupFeature::applyCleanupProgress(const cleanup::CleanupProgress& progress, const std::string& reviewID) {
    // A queued value can belong to a review that is no longer open or no longer running. Without
    // this test it would bring back a progress display for the wrong run.
    if (!review_ || review_->id != reviewID || review_->phase.kind != Phase::running) return;
    ++cleanupFlow().progressDeliveries;
    setCleanupProgress(progress);
}

void CleanupFeature::finishCleanup(cleanup::CleanupReport report, std::vector<CleanupStep> steps, std::string reviewID,
                                   std::int64_t revision) {
    // Only the phase change depends on the review still being open. Everything after it concerns
    // files that have already moved, so the log, the undo action and the refreshes happen in
    // either case.
    if (review_ && review_->id == reviewID)
        mutateReview([&](std::optional<CleanupReview>& open) { open->phase = CleanupReview::Phase::finished(report); });
    setCleanupProgress(std::nullopt);
    auto& services = model_.cleanupServices();
    services.cleanupLog.info("Cleanup moved {} items, skipped {}, ran {} commands", report.trashed.size(),
                             report.skipped.size(), report.commands.size());
    const auto moved = countedNoun(static_cast<std::int64_t>(report.trashed.size()), "item", "items");
    if (model_.environment_.announce)
        model_.environment_.announce((report.wasCancelled ? "Cleanup stopped. Moved " : "Cleanup finished. Moved ") +
                                     moved + " to the Trash.");
    // The event is sent only when the hook says statistics are on; a missing hook counts as off.
    // It carries counts, a byte total and the cancelled flag, not paths or names.
    if (model_.environment_.usageStatisticsOn && model_.environment_.usageStatisticsOn() &&
        model_.environment_.sendUsageEvent)
        model_.environment_.sendUsageEvent(
            "cleanup_finished",
            support::json::Json{{"moved", report.trashed.size()},
                                {"skipped", report.skipped.size()},
                                {"commands", report.commands.size()},
                                {"bytes", saturatingAdd(report.trashedBytes(), report.commandFreedBytes())},
                                {"cancelled", report.wasCancelled}});

    // Undo needs both a run id and something in the Trash. A run that only executed commands
    // registers none, because there is nothing to put back.
    if (report.runID && !report.trashed.empty()) {
        const auto runID = *report.runID;
        auto target = std::make_shared<CleanupUndoTarget>(runID);
        // The map owns the target while the undo manager is given its bare pointer. `putBackNow`
        // finds it again by run id to remove the action, so the entry has to stay until then.
        model_.undoTargets[runID] = target;
        if (auto manager = model_.windowUndoManager.lock()) {
            QPointer<AppModel> guard(&model_);
            manager->registerUndo(target.get(), "Move to Trash", [guard, items = report.trashed, runID] {
                // Undo runs the put back on the main thread; no redo is registered.
                if (guard) guard->cleanup().putBackRun(items, runID);
            });
        }
    }

    // This looks at the steps handed to the runner, not at the report, so it is also true when a
    // command failed or was not reached before a stop. `movedApp` looks at what really arrived in
    // the Trash.
    const bool ranCommands = std::any_of(steps.begin(), steps.end(), isCommand);
    const bool movedApp = std::any_of(report.trashed.begin(), report.trashed.end(),
                                      [](const cleanup::TrashedItem& item) { return item.ruleID.starts_with("app:"); });
    // The space report is refreshed first and the remaining refreshes run from its callback. The
    // applications page is reloaded only if it was loaded before; otherwise its first opening
    // reads the current state anyway.
    auto refresh = [this, ranCommands, movedApp] {
        model_.refreshSpaceReport([this, ranCommands, movedApp] {
            startTrashSummaryRefresh();
            reloadCleanupHistory();
            if (ranCommands && model_.environment_.hubs.refreshHubTools)
                model_.environment_.hubs.refreshHubTools(model_);
            if (movedApp && model_.applications().applicationsPage().phase != ApplicationsPage::Phase::notLoaded &&
                model_.environment_.applications.reloadApplications)
                model_.environment_.applications.reloadApplications(model_);
        });
    };
    // The tree follows what moved only while it is the scan the run was planned on; the edit
    // passes the scan's edit gate.
    if (model_.scan().document() && model_.scan().document()->revision == revision)
        model_.scan().relocateMovedItems(report, steps, refresh);
    else
        refresh();
}

void CleanupFeature::quitApps(const std::optional<std::string>& bundleID) {
    if (!bundleID) return;
    // The application is noted as quitting before the request goes out. It leaves the set when a
    // later reading finds it no longer running, so one that declines to quit stays in it.
    mutateQuittingApps([&](std::set<std::string>& apps) { apps.insert(*bundleID); });
    auto terminate = model_.environment_.cleanup.terminateApplications;
    if (!terminate) return;
    // Listing the processes is file work: off the GUI thread, nothing waited for.
    model_.environment_.backgroundExecutor->post([terminate, id = *bundleID] { terminate(id); });
}

// Fills in the hooks that read, quit and observe the real applications of this user.
// `startObservingApps` sets no timer without the first of them, so the hooks must be in place
// before observing begins.
void fillCleanupFlow(AppModelEnvironment& environment) {
    environment.cleanup.runningApplications = [] { return platform::runningApplicationIDsOfThisUser(); };
    environment.cleanup.terminateApplications = [](const std::string& id) {
        platform::terminateApplicationsOfThisUser(id);
    };
    environment.cleanup.observeWorkspaceApps = [](AppModel& model) { model.cleanup().startObservingApps(); };
}

}  // namespace app
