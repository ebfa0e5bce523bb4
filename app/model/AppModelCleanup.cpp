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

namespace app {

using cleanup::CleanupProblem;
using cleanup::CleanupStep;
using Phase = CleanupReview::Phase::Kind;

namespace {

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

cleanup::ToolLocator applicationTools(const AppPlaces& places) {
    if (places.fixtureRoot) return cleanup::ToolLocator{{*places.fixtureRoot + "/usr/local/bin"}};
    return cleanup::ToolLocator::standard(places.context.home());
}

AppModel::CleanupFlow& AppModel::cleanupFlow() {
    if (!cleanupFlow_) cleanupFlow_ = std::make_shared<CleanupFlow>();
    return *cleanupFlow_;
}

// ---- the main command of each page ----

std::optional<std::int64_t> AppModel::removableMatch(NodeID node) const {
    if (scan_->activity_ != Activity::idle || !scan_->document_) return std::nullopt;
    if (node.value >= scan_->document_->scan.tree.count()) return std::nullopt;
    auto found = scan_->document_->index.itemByNode.find(node);
    if (found == scan_->document_->index.itemByNode.end() || node == NodeID::root) return std::nullopt;
    const auto& items = scan_->document_->analysis.items();
    if (found->second < 0 || static_cast<std::size_t>(found->second) >= items.size()) return std::nullopt;
    if (!items[static_cast<std::size_t>(found->second)].isRemovable) return std::nullopt;
    return found->second;
}

std::optional<NodeID> AppModel::selectedNode() const {
    if (!section_ || *section_ == SidebarItem::overview) return mapTools_->selection_;
    auto itemOf = [](const std::optional<BreakdownRowKey>& key) -> std::optional<NodeID> {
        if (!key) return std::nullopt;
        if (const auto* item = std::get_if<BreakdownRowKey::Item>(&key->value)) return item->node;
        return std::nullopt;
    };
    switch (*section_) {
        case SidebarItem::systemData:
            return itemOf(hubs().systemDataSelection());
        case SidebarItem::developerData:
            return itemOf(hubs().developerSelection());
        case SidebarItem::appleData:
            return itemOf(hubs().appleDataSelection());
        default:
            break;
    }
    if (isHub(*section_) && environment_.hubs.selectedHubRows) {
        auto rows = environment_.hubs.selectedHubRows(*this, *section_);
        if (rows.size() == 1) return rows.front().node;
    }
    return std::nullopt;
}

std::string AppModel::cleanupActionTitle(std::int64_t item) const {
    if (scan_->document_ && item >= 0 && static_cast<std::size_t>(item) < scan_->document_->analysis.items().size() &&
        scan_->document_->analysis.items()[static_cast<std::size_t>(item)].rule->removal.method ==
            rules::RuleRemoval::Method::command)
        return "Clean Up\u2026";
    return "Move to Trash\u2026";
}

namespace {

enum class CommandPage { snapshots, installed, removed, hub, other };

CommandPage commandPage(const std::optional<SidebarItem>& section, const ApplicationsPage& applications) {
    if (section == SidebarItem::snapshots) return CommandPage::snapshots;
    if (section == SidebarItem::applications)
        return applications.tab == ApplicationsPage::Tab::installed ? CommandPage::installed : CommandPage::removed;
    if (section && isHub(*section)) return CommandPage::hub;
    return CommandPage::other;
}

}  // namespace

std::string AppModel::cleanupCommandTitle() const {
    switch (commandPage(section_, applications().applicationsPage())) {
        case CommandPage::snapshots:
            return "Delete Snapshots\u2026";
        case CommandPage::installed:
            return "Uninstall\u2026";
        case CommandPage::removed:
            return "Review Files\u2026";
        case CommandPage::hub:
            return environment_.hubs.hubCleanupTitle ? environment_.hubs.hubCleanupTitle(*this, *section_)
                                                     : "Clean Up\u2026";
        case CommandPage::other:
            break;
    }
    auto node = selectedNode();
    auto item = node ? removableMatch(*node) : std::nullopt;
    return item ? cleanupActionTitle(*item) : "Move to Trash\u2026";
}

bool AppModel::canPerformCleanupCommand() const {
    const auto page = commandPage(section_, applications().applicationsPage());
    if (page == CommandPage::snapshots) return !snapshotsToDelete().empty() && canDeleteSnapshots();
    // What moves to the Trash waits while the Trash is emptied, a put back runs or something moves.
    if (cleanup_->isEmptyingTrash_ || cleanup_->isPuttingBack_ || (itemSheet_->sheet_ && itemSheet_->sheet_->isMoving))
        return false;
    switch (page) {
        case CommandPage::installed: {
            if (!environment_.applications.canBeginUninstall || !environment_.applications.canBeginUninstall(*this))
                return false;
            auto chosen = environment_.applications.selectedApplication
                              ? environment_.applications.selectedApplication(*this)
                              : std::nullopt;
            return chosen && !(environment_.applications.isApplicationBlocked &&
                               environment_.applications.isApplicationBlocked(*this, *chosen));
        }
        case CommandPage::removed:
            return environment_.applications.canBeginUninstall && environment_.applications.canBeginUninstall(*this) &&
                   environment_.applications.selectedRemovedApp &&
                   environment_.applications.selectedRemovedApp(*this).has_value();
        case CommandPage::hub:
            return environment_.hubs.hubRowsForCleanup &&
                   !environment_.hubs.hubRowsForCleanup(*this, *section_).empty();
        default: {
            auto node = selectedNode();
            return node && removableMatch(*node).has_value();
        }
    }
}

void AppModel::performCleanupCommand() {
    switch (commandPage(section_, applications().applicationsPage())) {
        case CommandPage::snapshots:
            if (canPerformCleanupCommand()) askToDeleteSnapshots();
            return;
        case CommandPage::installed: {
            auto chosen = environment_.applications.selectedApplication
                              ? environment_.applications.selectedApplication(*this)
                              : std::nullopt;
            if (chosen && environment_.applications.beginUninstall)
                environment_.applications.beginUninstall(*this, *chosen);
            return;
        }
        case CommandPage::removed: {
            auto chosen = environment_.applications.selectedRemovedApp
                              ? environment_.applications.selectedRemovedApp(*this)
                              : std::nullopt;
            if (chosen && environment_.applications.beginLeftoverReview)
                environment_.applications.beginLeftoverReview(*this, *chosen);
            return;
        }
        case CommandPage::hub: {
            if (!environment_.hubs.hubRowsForCleanup || !environment_.hubs.reviewHubRows) return;
            auto rows = environment_.hubs.hubRowsForCleanup(*this, *section_);
            if (!rows.empty()) environment_.hubs.reviewHubRows(*this, *section_, std::move(rows));
            return;
        }
        case CommandPage::other:
            break;
    }
    auto node = selectedNode();
    if (!node) return;
    if (auto item = removableMatch(*node)) beginCleanupReview({*item});
}

// ---- opening and checking a review ----

bool AppModel::canBeginCleanupReview() const {
    return scan_->document_ && !cleanup_->review_ && scan_->activity_ == Activity::idle && !scan_->isUpdatingScan_ &&
           !cleanup_->isEmptyingTrash_ && !cleanup_->isPuttingBack_ &&
           !(itemSheet_->sheet_ && itemSheet_->sheet_->isMoving);
}

void AppModel::beginCleanupReview(std::vector<std::int64_t> items, std::vector<cleanup::CleanupPart> parts,
                                  std::vector<dev_data::ToolAction> tools) {
    if (!canBeginCleanupReview()) return;
    const auto itemCount = static_cast<std::int64_t>(scan_->document_->analysis.items().size());
    if (items.empty() && parts.empty() && tools.empty()) return;
    for (auto item : items)
        if (item < 0 || item >= itemCount) return;
    for (const auto& part : parts)
        if (part.node.value >= scan_->document_->scan.tree.count()) return;

    CleanupReview review;
    review.id = newIdentifier();
    review.revision = scan_->document_->revision;
    review.phase = CleanupReview::Phase::checking();
    cleanup_->setReview(review);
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
    auto document = scan_->document_;
    const auto places = environment_.places;
    inBackground(
        this,
        [document, items = std::move(items), parts = std::move(parts), tools = std::move(tools)] {
            std::vector<CleanupStep> toolSteps;
            for (const auto& action : tools)
                if (auto step = action.cleanupStep(document->analysis.catalog(), document->matcher.context(),
                                                   &document->scan.tree, &document->analysis))
                    toolSteps.push_back(std::move(*step));
            auto plan = cleanup::CleanupPlanner::plan(items, parts, toolSteps, document->analysis, document->scan.tree,
                                                      document->matcher);
            auto steps = plan.steps;
            return Planned{std::move(plan), std::move(steps)};
        },
        [this, id, places](Planned planned) {
            if (!cleanup_->review_ || cleanup_->review_->id != id) return;
            cleanup_->mutateReview([&](std::optional<CleanupReview>& open) { open->plan = std::move(planned.plan); });
            auto clock = environment_.clock;
            inBackground(
                this,
                [steps = std::move(planned.steps), places, clock, running = cleanup_->runningApps_]() mutable {
                    auto tools = applicationTools(places);
                    auto found = applicationPreflight(places).checkPlan(steps, &tools, clock->now());
                    Checked checked{std::map<std::string, CleanupProblem>(found.begin(), found.end()), running, 0};
                    // The count the announcement gives, made here for the applications running
                    // when the check began; the GUI thread counts again only if they changed.
                    CleanupReview counted;
                    counted.problems = std::move(checked.problems);
                    counted.plan.steps = std::move(steps);
                    checked.ready = static_cast<std::int64_t>(counted.readySteps(running, false).size());
                    checked.problems = std::move(counted.problems);
                    return checked;
                },
                [this, id](Checked checked) {
                    if (!cleanup_->review_ || cleanup_->review_->id != id) return;
                    cleanup_->mutateReview([&](std::optional<CleanupReview>& open) {
                        open->problems = std::move(checked.problems);
                        open->phase = CleanupReview::Phase::ready();
                    });
                    const auto ready = checked.running == cleanup_->runningApps_
                                           ? checked.ready
                                           : static_cast<std::int64_t>(
                                                 cleanup_->review_->readySteps(cleanup_->runningApps_, false).size());
                    if (environment_.announce)
                        environment_.announce("Checked. " + countedNoun(ready, "item", "items") + " ready.");
                });
        });
}

void AppModel::closeCleanupReview() {
    if (cleanup_->review_ && cleanup_->review_->phase.kind == Phase::running) return;
    cleanup_->setReview(std::nullopt);
}

// ---- running a review ----

void AppModel::confirmCleanup() {
    if (!cleanup_->review_ || cleanup_->review_->phase.kind != Phase::ready) return;
    if (helper().helperState().isAuthorizing) return;
    // What is moved now could be erased by an emptying, or collide with a put back or another move.
    if (cleanup_->isEmptyingTrash_ || cleanup_->isPuttingBack_ || (itemSheet_->sheet_ && itemSheet_->sheet_->isMoving))
        return;
    // A review planned against a scan that has since been replaced moves nothing.
    if (!scan_->document_ || scan_->document_->revision != cleanup_->review_->revision) return;
    if (privilegedHelper_ && helper().helperState().status == helper_client::HelperDaemon::Status::enabled &&
        !cleanup_->review_->administratorTargets(cleanup_->runningApps_).empty()) {
        const auto id = cleanup_->review_->id;
        authorizeAdministrator(std::nullopt, [this, id](bool granted) {
            if (!granted || !cleanup_->review_ || cleanup_->review_->id != id) return;
            if (!privilegedHelper_ || helper().helperState().status != helper_client::HelperDaemon::Status::enabled)
                return;
            runCleanup();
        });
        return;
    }
    runCleanup();
}

cleanup::CleanupEnvironment AppModel::makeCleanupEnvironment(const std::set<std::string>& running) const {
    const auto& places = environment_.places;
    std::shared_ptr<const cleanup::Trash> trash;
    if (places.fixtureRoot)
        trash = std::make_shared<cleanup::FolderTrash>(*places.fixtureRoot + "/Users/tester/.Trash/files");
    else
        trash = std::make_shared<cleanup::SystemTrash>();
    cleanup::CleanupEnvironment environment{
        .trash = std::move(trash),
        .tools = applicationTools(places),
        .preflight = applicationPreflight(places),
        .journal = cleanup::CleanupJournal{journalFolder()},
        .source = environment_.journalSource,
        .commandTimeout = std::chrono::seconds(1800),
        .isAppRunning =
            [running](const cleanup::AppReference& app) { return app.bundleID && running.count(*app.bundleID) > 0; },
        .administrator = nullptr};
    if (privilegedHelper_ && helper().helperState().status == helper_client::HelperDaemon::Status::enabled)
        environment.administrator = std::make_shared<helper_client::HelperClient>(privilegedHelper_->client);
    return environment;
}

void AppModel::runCleanup() {
    if (!cleanup_->review_ || cleanup_->review_->phase.kind != Phase::ready) return;
    std::set<std::string> waiting;
    for (const auto& [app, steps] : cleanup_->review_->appsToQuit(cleanup_->runningApps_))
        for (auto step : steps) waiting.insert(step->id);
    std::vector<CleanupStep> steps;
    for (const auto& step : cleanup_->review_->plan.steps) {
        if (waiting.count(step.id)) continue;
        steps.push_back(step);
        // Confirmed for a command this user cannot run alone: it runs with an administrator's rights.
        if (cleanup_->review_->runsAsAdministrator(step))
            std::get<CleanupStep::Command>(steps.back().action).asAdministrator = true;
    }
    const auto id = cleanup_->review_->id;
    const auto revision = cleanup_->review_->revision;

    cleanup_->mutateReview([](std::optional<CleanupReview>& open) { open->phase = CleanupReview::Phase::running(); });
    cleanup_->setCleanupProgress(cleanup::CleanupProgress{0, cleanup::itemCount(steps), 0, std::nullopt});

    auto environment = std::make_shared<cleanup::CleanupEnvironment>(makeCleanupEnvironment(cleanup_->runningApps_));
    auto throttle = std::make_shared<ProgressThrottle>(*environment_.clock);
    auto runner = environment_.runCleanupSteps;
    if (!runner)
        runner = [](const std::vector<CleanupStep>& s, const cleanup::CleanupEnvironment& e,
                    const cleanup::CleanupRunner::ProgressCallback& p,
                    std::stop_token stop) { return cleanup::CleanupRunner::run(s, e, p, stop); };
    QPointer<AppModel> guard(this);
    auto main = environment_.mainExecutor;
    auto clockKeeper = environment_.clock;  // the throttle reads it from the worker

    auto& flow = cleanupFlow();
    // The previous run's worker has ended (its review finished); joining it returns at once.
    flow.worker = std::make_unique<std::jthread>([steps = std::move(steps), environment, throttle, runner, guard, main,
                                                  id, revision, clockKeeper](std::stop_token stop) mutable {
        // Progress passes the throttle here, then reaches the GUI thread by a queued call.
        auto progress = [throttle, guard, main, id](const cleanup::CleanupProgress& value) {
            if (!throttle->shouldPublish(value)) return;
            main->post([guard, value, id] {
                if (guard) guard->applyCleanupProgress(value, id);
            });
        };
        auto report = runner(steps, *environment, progress, stop);
        main->post([guard, report = std::move(report), steps = std::move(steps), id, revision]() mutable {
            if (guard) guard->finishCleanup(std::move(report), std::move(steps), id, revision);
        });
    });
    cleanupTask = flow.worker->get_stop_source();
}

void AppModel::stopCleanup() {
    if (!cleanup_->review_ || cleanup_->review_->phase.kind != Phase::running || !cleanupTask) return;
    cleanupTask->request_stop();
}

void AppModel::applyCleanupProgress(const cleanup::CleanupProgress& progress, const std::string& reviewID) {
    if (!cleanup_->review_ || cleanup_->review_->id != reviewID || cleanup_->review_->phase.kind != Phase::running)
        return;
    ++cleanupFlow().progressDeliveries;
    cleanup_->setCleanupProgress(progress);
}

void AppModel::finishCleanup(cleanup::CleanupReport report, std::vector<CleanupStep> steps, std::string reviewID,
                             std::int64_t revision) {
    if (cleanup_->review_ && cleanup_->review_->id == reviewID)
        cleanup_->mutateReview(
            [&](std::optional<CleanupReview>& open) { open->phase = CleanupReview::Phase::finished(report); });
    cleanup_->setCleanupProgress(std::nullopt);
    auto& services = cleanupServices();
    services.cleanupLog.info("Cleanup moved {} items, skipped {}, ran {} commands", report.trashed.size(),
                             report.skipped.size(), report.commands.size());
    const auto moved = countedNoun(static_cast<std::int64_t>(report.trashed.size()), "item", "items");
    if (environment_.announce)
        environment_.announce((report.wasCancelled ? "Cleanup stopped. Moved " : "Cleanup finished. Moved ") + moved +
                              " to the Trash.");
    if (environment_.usageStatisticsOn && environment_.usageStatisticsOn() && environment_.sendUsageEvent)
        environment_.sendUsageEvent(
            "cleanup_finished",
            support::json::Json{{"moved", report.trashed.size()},
                                {"skipped", report.skipped.size()},
                                {"commands", report.commands.size()},
                                {"bytes", saturatingAdd(report.trashedBytes(), report.commandFreedBytes())},
                                {"cancelled", report.wasCancelled}});

    if (report.runID && !report.trashed.empty()) {
        const auto runID = *report.runID;
        auto target = std::make_shared<CleanupUndoTarget>(runID);
        undoTargets[runID] = target;
        if (auto manager = windowUndoManager.lock()) {
            QPointer<AppModel> guard(this);
            manager->registerUndo(target.get(), "Move to Trash", [guard, items = report.trashed, runID] {
                // Undo runs the put back on the main thread; no redo is registered.
                if (guard) guard->putBackRun(items, runID);
            });
        }
    }

    const bool ranCommands = std::any_of(steps.begin(), steps.end(), isCommand);
    const bool movedApp = std::any_of(report.trashed.begin(), report.trashed.end(),
                                      [](const cleanup::TrashedItem& item) { return item.ruleID.starts_with("app:"); });
    auto refresh = [this, ranCommands, movedApp] {
        refreshSpaceReport([this, ranCommands, movedApp] {
            startTrashSummaryRefresh();
            reloadCleanupHistory();
            if (ranCommands && environment_.hubs.refreshHubTools) environment_.hubs.refreshHubTools(*this);
            if (movedApp && applications().applicationsPage().phase != ApplicationsPage::Phase::notLoaded &&
                environment_.applications.reloadApplications)
                environment_.applications.reloadApplications(*this);
        });
    };
    // The tree follows what moved only while it is the scan the run was planned on; the edit
    // passes the scan's edit gate.
    if (scan_->document_ && scan_->document_->revision == revision)
        relocateMovedItems(report, steps, refresh);
    else
        refresh();
}

void AppModel::quitApps(const std::optional<std::string>& bundleID) {
    if (!bundleID) return;
    cleanup_->mutateQuittingApps([&](std::set<std::string>& apps) { apps.insert(*bundleID); });
    auto terminate = environment_.terminateApplications;
    if (!terminate) return;
    // Listing the processes is file work: off the GUI thread, nothing waited for.
    environment_.backgroundExecutor->post([terminate, id = *bundleID] { terminate(id); });
}

void fillCleanupFlow(AppModelEnvironment& environment) {
    environment.runningApplications = [] { return platform::runningApplicationIDsOfThisUser(); };
    environment.terminateApplications = [](const std::string& id) { platform::terminateApplicationsOfThisUser(id); };
    environment.observeWorkspaceApps = [](AppModel& model) { model.startObservingApps(); };
    environment.removableMatch = [](const AppModel& model, NodeID node) { return model.removableMatch(node); };
    environment.cleanupActionTitle = [](const AppModel& model, std::int64_t item) {
        return model.cleanupActionTitle(item);
    };
    environment.beginCleanupReview = [](AppModel& model, std::vector<std::int64_t> items) {
        model.beginCleanupReview(std::move(items));
    };
}

}  // namespace app
