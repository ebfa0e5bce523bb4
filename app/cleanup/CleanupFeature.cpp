// The cleanup feature's operations: the main command of each page, opening and checking a review,
// running it on a worker with throttled progress, Stop, and the finish (log, announcement, usage
// event, undo action, the scan's update through the edit gate, refreshes); putting a run back (from
// the undo action, the finished review, the history, the item sheet and the uninstall pages), the
// predicates that keep moves apart, and the running applications with the re-check of a ready
// review; the Trash as the model keeps it (its summary, emptying it), the cleanup history, settling
// the moves that interrupted runs left, and the titles of rule identifiers.

#include "app/cleanup/CleanupFeature.h"

#include <QUuid>
#include <unordered_set>

#include "app/cleanup/CleanupFlow.h"
#include "app/core/FeatureServices.h"
#include "app/core/ModelAsync.h"
#include "app/core/ModelGuard.h"
#include "app/helper/HelperFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/snapshots/SnapshotPage.h"
#include "cleanup/CleanupPlanner.h"
#include "cleanup/restore/CleanupRecovery.h"
#include "cleanup/restore/UserTrash.h"
#include "cleanup/run/CleanupRunner.h"
#include "platform/apps/RunningApps.h"
#include "platform/bundle/BundleInfo.h"
#include "platform/volumes/VolumeFacts.h"
#include "support/Paths.h"
#include "support/ThreadName.h"
#include "support/Translation.h"

namespace app {

using cleanup::CleanupProblem;
using cleanup::CleanupStep;
using Phase = CleanupReview::Phase::Kind;

namespace {

// Background callbacks carry this identifier and compare it with the open review's. A fresh random
// one for each review keeps a late result from being taken for a later review's.
std::string newReviewIdentifier() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

bool isCommand(const CleanupStep& step) {
    return std::holds_alternative<CleanupStep::Command>(step.action);
}

// Calling an empty std::function throws, and callers may leave the callback out, so it is tested
// first.
void run(const CleanupFeature::Done& done) {
    if (done) done();
}

}  // namespace

CleanupFeature::CleanupFeature(FeatureServices& services, const CleanupEnvironment& environment,
                               const ScanFeature& scan, const HelperFeature& helper)
    : services_(services),
      environment_(environment),
      scan_(scan),
      helper_(helper),
      log_(services.environment().identifier(), "cleanup") {}

// The code that builds a HelperClient reads `privilegedHelper()->client` only after this returned
// true, so the test for a present helper must stay part of it.
bool CleanupFeature::helperEnabled() const {
    return services_.privilegedHelper() && helper_.helperState().status == helper_client::HelperDaemon::Status::enabled;
}

// Passes the request to the neighbour that can ask. When none is set, the answer is "not granted",
// given before this returns, so callers take their refusal path instead of waiting forever.
void CleanupFeature::requestAdministratorRight(std::function<void(bool granted)> answer) {
    if (neighbours_.requestAdministratorRight)
        return neighbours_.requestAdministratorRight(std::nullopt, std::move(answer));
    answer(false);
}

// Without a neighbour to refresh the report, `done` runs at once. The finishing steps of a put
// back and of an emptying hang on it, among them the release of their busy flags, so it must not
// be dropped.
void CleanupFeature::refreshSpaceReport(Done done) {
    if (neighbours_.refreshSpaceReport) return neighbours_.refreshSpaceReport(std::move(done));
    run(done);
}

cleanup::Preflight applicationPreflight(const AppPlaces& places) {
    // A fixture's Trash is a folder of its own, not the system's.
    return cleanup::Preflight{rules::Denylist::builtIn(), 300, 20000, !places.fixtureRoot.has_value()};
}

cleanup::ToolLocator applicationTools(const AppPlaces& places) {
    // With a fixture root of "/tmp/f", tools are looked up in "/tmp/f/usr/local/bin" alone, so the
    // machine's own tools stay out of a fixture's cleanup.
    if (places.fixtureRoot) return cleanup::ToolLocator{{*places.fixtureRoot + "/usr/local/bin"}};
    return cleanup::ToolLocator::standard(places.context.home());
}

CleanupFeature::CleanupFlow& CleanupFeature::cleanupFlow() {
    // Made on first use and kept from then on. It holds the worker of the last run and the refresh
    // of the running applications, so both outlive the calls that start them.
    if (!cleanupFlow_) cleanupFlow_ = std::make_shared<CleanupFlow>();
    return *cleanupFlow_;
}

// ---- the titles of a cleanup ----

std::string CleanupFeature::cleanupActionTitle(std::int64_t item) const {
    // The sign is tested before the cast, because -1 as a size would be a huge number. Without a
    // document, or with an index out of range, the title falls through to the Trash wording below.
    if (scan_.document() && item >= 0 && static_cast<std::size_t>(item) < scan_.document()->analysis.items().size() &&
        scan_.document()->analysis.items()[static_cast<std::size_t>(item)].rule->removal.method ==
            rules::RuleRemoval::Method::command)
        return support::trText("Cleanup", "Clean Up\u2026");
    return support::trText("Cleanup", "Move to Trash\u2026");
}

// ---- opening and checking a review ----

bool CleanupFeature::canBeginCleanupReview() const {
    // A new review needs a document and an idle scan. It is also refused while another review is
    // open, even a finished one, and while an emptying, a put back or the item sheet is moving
    // files.
    return scan_.document() && !review_ && scan_.activity() == Activity::idle && !scan_.isUpdatingScan() &&
           !isEmptyingTrash_ && !isPuttingBack_ && !sheetMovesItem();
}

// Opens the review at once in the checking phase, then works in two background jobs: the first
// plans the steps, the second runs the preflight over them. The callback of the second makes the
// review ready. Both callbacks compare the review's identifier first, so closing the review drops
// their results.
void CleanupFeature::beginCleanupReview(std::vector<std::int64_t> items, std::vector<cleanup::CleanupPart> parts,
                                        std::vector<dev_data::ToolAction> tools,
                                        std::map<std::string, std::string> notes) {
    if (!canBeginCleanupReview()) return;
    const auto itemCount = static_cast<std::int64_t>(scan_.document()->analysis.items().size());
    if (items.empty() && parts.empty() && tools.empty()) return;
    // One index or node outside the current document rejects the whole request, before a review is
    // opened; nothing is cleaned up in part.
    for (auto item : items)
        if (item < 0 || item >= itemCount) return;
    for (const auto& part : parts)
        if (part.node.value >= scan_.document()->scan.tree.count()) return;

    CleanupReview review;
    review.id = newReviewIdentifier();
    // confirmCleanup() compares this with the document's revision at that time, and refuses if the
    // scan was replaced in between.
    review.revision = scan_.document()->revision;
    review.phase = CleanupReview::Phase::checking();
    review.notes = std::move(notes);
    setReview(review);
    // Brings `runningApps_` up to date before the checks copy it. The review is still in its
    // checking phase here, so the refresh does not start a re-check of its own.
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
    // The job holds the document by shared pointer, so the tree and analysis it plans over stay
    // alive even if the scan is replaced meanwhile.
    auto document = scan_.document();
    const auto places = services_.environment().places;
    inBackground(
        &services_,
        [document, items = std::move(items), parts = std::move(parts), tools = std::move(tools)] {
            // A tool action that yields no step for this document is left out of the plan; the
            // others go on.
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
            if (!review_ || review_->id != id) return;
            // The plan can be shown from here on, but the phase stays at checking, so
            // confirmCleanup() still refuses it until the preflight has answered.
            mutateReview([&](std::optional<CleanupReview>& open) { open->plan = std::move(planned.plan); });
            auto clock = services_.environment().clock;
            // The running applications are copied into the job as they are now. The copy comes
            // back with the result, so that the callback can tell whether the count still applies.
            inBackground(
                &services_,
                [steps = std::move(planned.steps), places, clock, running = runningApps_]() mutable {
                    auto locator = applicationTools(places);
                    auto found = applicationPreflight(places).checkPlan(steps, &locator, clock->now());
                    Checked checked{std::map<std::string, CleanupProblem>(found.begin(), found.end()), running, 0};
                    // The count the announcement gives, made here for the applications running
                    // when the check began; the GUI thread counts again only if they changed.
                    CleanupReview counted;
                    // Lends the findings and steps to a bare review just to use its readySteps(),
                    // so the announced count follows the same rule as the real review. The
                    // findings are taken out again afterwards.
                    counted.problems = std::move(checked.problems);
                    counted.plan.steps = std::move(steps);
                    checked.ready = static_cast<std::int64_t>(counted.readySteps(running, false).size());
                    checked.problems = std::move(counted.problems);
                    return checked;
                },
                [this, id](Checked checked) {
                    if (!review_ || review_->id != id) return;
                    // Findings and phase change in one mutation, so the review does not become
                    // ready while its problems are still missing.
                    mutateReview([&](std::optional<CleanupReview>& open) {
                        open->problems = std::move(checked.problems);
                        open->phase = CleanupReview::Phase::ready();
                    });
                    // If an application started or quit during the check, the number of ready
                    // steps may differ, and it is counted again for the current set.
                    const auto ready = checked.running == runningApps_
                                           ? checked.ready
                                           : static_cast<std::int64_t>(review_->readySteps(runningApps_, false).size());
                    if (services_.environment().announce)
                        services_.environment().announce(support::trFormat(
                            "Cleanup", "Checked. {0, plural, one {# item} other {# items}} ready.")(ready));
                });
        });
}

// A running review stays open until its report arrives. In other phases closing just drops it:
// checks still under way find no review with their identifier and do nothing.
void CleanupFeature::closeCleanupReview() {
    if (review_ && review_->phase.kind == Phase::running) return;
    setReview(std::nullopt);
}

// ---- running a review ----

void CleanupFeature::confirmCleanup() {
    // The conditions are tested again here although beginCleanupReview() tested similar ones,
    // because the state may have changed while the user read the review.
    if (!review_ || review_->phase.kind != Phase::ready) return;
    if (helper_.helperState().isAuthorizing) return;
    // What is moved now could be erased by an emptying, or collide with a put back or another move.
    if (isEmptyingTrash_ || isPuttingBack_ || sheetMovesItem()) return;
    // A review planned against a scan that has since been replaced moves nothing.
    if (!scan_.document() || scan_.document()->revision != review_->revision) return;
    // The right is asked for only when the helper is enabled and the plan has targets that need
    // it; otherwise the run starts directly.
    if (helperEnabled() && !review_->administratorTargets(runningApps_).empty()) {
        const auto id = review_->id;
        // The answer can come much later. By then the review may be closed or replaced, or the
        // helper disabled, so these are tested again; runCleanup() itself tests the phase.
        requestAdministratorRight([this, id](bool granted) {
            if (!granted || !review_ || review_->id != id) return;
            if (!helperEnabled()) return;
            runCleanup();
        });
        return;
    }
    runCleanup();
}

cleanup::CleanupEnvironment CleanupFeature::makeCleanupEnvironment(const std::set<std::string>& running) const {
    const auto& places = services_.environment().places;
    std::shared_ptr<const cleanup::Trash> trash;
    // A fixture's items go to a folder below its own root, so running a cleanup on a fixture
    // leaves the user's real Trash alone.
    if (places.fixtureRoot)
        trash = std::make_shared<cleanup::FolderTrash>(*places.fixtureRoot + "/Users/tester/.Trash/files");
    else
        trash = std::make_shared<cleanup::SystemTrash>();
    // The running applications are captured by value: the engine asks from the worker thread, and
    // must not read `runningApps_` while the GUI thread changes it. An application without a
    // bundle identifier counts as not running. A command may take 1800 seconds, which is half an
    // hour.
    cleanup::CleanupEnvironment environment{
        .trash = std::move(trash),
        .tools = applicationTools(places),
        .preflight = applicationPreflight(places),
        .journal = cleanup::CleanupJournal{journalFolder()},
        .source = services_.environment().journalSource,
        .commandTimeout = std::chrono::seconds(1800),
        .isAppRunning =
            [running](const cleanup::AppReference& app) { return app.bundleID && running.count(*app.bundleID) > 0; },
        .administrator = nullptr};
    // Without an enabled helper the administrator stays null, so the engine gets no way to act
    // with those rights.
    if (helperEnabled())
        environment.administrator = std::make_shared<helper_client::HelperClient>(services_.privilegedHelper()->client);
    return environment;
}

// Picks the steps that may run now, switches the review to running, and starts a worker thread.
// Progress and the final report come back through the main executor to applyCleanupProgress() and
// finishCleanup().
void CleanupFeature::runCleanup() {
    if (!review_ || review_->phase.kind != Phase::ready) return;
    // Steps whose application is still running are left out of this run. If 2 of 5 steps wait for
    // an open application, the runner gets the other 3, in the plan's order.
    std::set<std::string> waiting;
    for (const auto& [app, steps] : review_->appsToQuit(runningApps_))
        for (auto step : steps) waiting.insert(step->id);
    std::vector<CleanupStep> steps;
    for (const auto& step : review_->plan.steps) {
        if (waiting.count(step.id)) continue;
        // The step is copied, so the administrator mark below changes the run's copy and not the
        // plan in the review. Setting the mark uses std::get, which throws for a step that is no
        // command: runsAsAdministrator() must hold for command steps only.
        steps.push_back(step);
        // Confirmed for a command this user cannot run alone: it runs with an administrator's rights.
        if (review_->runsAsAdministrator(step))
            std::get<CleanupStep::Command>(steps.back().action).asAdministrator = true;
    }
    const auto id = review_->id;
    const auto revision = review_->revision;

    // Must come before the worker starts: progress and Stop are ignored unless the phase is
    // running.
    mutateReview([](std::optional<CleanupReview>& open) { open->phase = CleanupReview::Phase::running(); });
    // Shows the total of the steps that really run, without those left waiting, before the first
    // report from the worker arrives.
    setCleanupProgress(cleanup::CleanupProgress{0, cleanup::itemCount(steps), 0, std::nullopt});

    // Built here because it reads the helper's state and the running applications, which belong to
    // the GUI thread. The worker shares ownership of the result.
    auto environment = std::make_shared<cleanup::CleanupEnvironment>(makeCleanupEnvironment(runningApps_));
    auto throttle = std::make_shared<ProgressThrottle>(*services_.environment().clock);
    // A runner set in the environment takes precedence; when it is empty, the cleanup engine's own
    // runner is used.
    auto runner = environment_.runCleanupSteps;
    if (!runner)
        runner = [](const std::vector<CleanupStep>& s, const cleanup::CleanupEnvironment& e,
                    const cleanup::CleanupRunner::ProgressCallback& p,
                    std::stop_token stop) { return cleanup::CleanupRunner::run(s, e, p, stop); };
    // The posted calls may arrive after the feature is gone. They test this guard on the main
    // thread before they touch it.
    ModelGuard<CleanupFeature> guard(this, services_.lifetime());
    auto main = services_.environment().mainExecutor;
    auto clockKeeper = services_.environment().clock;  // the throttle reads it from the worker

    auto& flow = cleanupFlow();
    // The previous run's worker has ended (its review finished); joining it returns at once.
    flow.worker = std::make_unique<std::jthread>([steps = std::move(steps), environment, throttle, runner, guard, main,
                                                  id, revision, clockKeeper](std::stop_token stop) mutable {
        support::detail::nameCurrentThread("cleanup.run");
        // Progress passes the throttle here, then reaches the GUI thread by a queued call.
        auto progress = [throttle, guard, main, id](const cleanup::CleanupProgress& value) {
            // Dropped on the worker, before anything is posted, so a run over many small items
            // does not fill the main thread's queue.
            if (!throttle->shouldPublish(value)) return;
            // The progress value is captured by copy: the runner's reference is good only during
            // the callback, and this runs later.
            main->post([guard, value, id] {
                if (guard) guard->applyCleanupProgress(value, id);
            });
        };
        // Blocks the worker until the run has ended or was stopped. The steps are moved into the
        // final call only afterwards, since the runner reads them until then.
        auto report = runner(steps, *environment, progress, stop);
        main->post([guard, report = std::move(report), steps = std::move(steps), id, revision]() mutable {
            if (guard) guard->finishCleanup(std::move(report), std::move(steps), id, revision);
        });
    });
    // A stop source shares its state with the thread's own, so stopCleanup() and stopWork() can
    // ask this run to stop without touching the thread object.
    cleanupTask_ = flow.worker->get_stop_source();
}

// Only asks. The review stays in its running phase until the runner returns and finishCleanup()
// receives the report, which says what was moved before the stop.
void CleanupFeature::stopCleanup() {
    if (!review_ || review_->phase.kind != Phase::running || !cleanupTask_) return;
    cleanupTask_->request_stop();
}

// Asks the current run and the refresh of the running applications to end, without waiting for
// either.
void CleanupFeature::stopWork() {
    if (cleanupTask_) cleanupTask_->request_stop();
    for (auto& task : workspaceTasks_) task.request_stop();
}

// A queued value can arrive after the run has finished or when another review is open. It is
// dropped then, so old progress does not reappear after finishCleanup() cleared it.
void CleanupFeature::applyCleanupProgress(const cleanup::CleanupProgress& progress, const std::string& reviewID) {
    if (!review_ || review_->id != reviewID || review_->phase.kind != Phase::running) return;
    ++cleanupFlow().progressDeliveries;
    setCleanupProgress(progress);
}

// Runs on the main thread once the worker's run is over. Only the phase change depends on the
// review; the log, the undo action and the update of the tree follow from files that have already
// moved, so they happen whether or not that review is still open.
void CleanupFeature::finishCleanup(cleanup::CleanupReport report, std::vector<CleanupStep> steps, std::string reviewID,
                                   std::int64_t revision) {
    if (review_ && review_->id == reviewID)
        mutateReview([&](std::optional<CleanupReview>& open) { open->phase = CleanupReview::Phase::finished(report); });
    setCleanupProgress(std::nullopt);
    log_.info("Cleanup moved {} items, skipped {}, ran {} commands", report.trashed.size(), report.skipped.size(),
              report.commands.size());
    // Counts moved items only; a run that just executed commands announces 0 items.
    const auto moved = static_cast<std::int64_t>(report.trashed.size());
    if (services_.environment().announce)
        services_.environment().announce(
            report.wasCancelled
                ? support::trFormat(
                      "Cleanup",
                      "Cleanup stopped. Moved {0, plural, one {# item} other {# items}} to the Trash.")(moved)
                : support::trFormat(
                      "Cleanup",
                      "Cleanup finished. Moved {0, plural, one {# item} other {# items}} to the Trash.")(moved));
    // The event needs both hooks to be set and the user's switch to be on at this moment. The
    // bytes of moved items and those freed by commands are added with saturation, so the sum
    // cannot overflow.
    if (services_.environment().usageStatisticsOn && services_.environment().usageStatisticsOn() &&
        services_.environment().sendUsageEvent)
        services_.environment().sendUsageEvent(
            "cleanup_finished",
            support::json::Json{{"moved", report.trashed.size()},
                                {"skipped", report.skipped.size()},
                                {"commands", report.commands.size()},
                                {"bytes", saturatingAdd(report.trashedBytes(), report.commandFreedBytes())},
                                {"cancelled", report.wasCancelled}});

    offerPutBackUndo(report, support::trText("Cleanup", "Move to Trash"));

    // Looks at the steps given to the runner, not at the report: a run stopped before its command
    // also counts, and the tools' data is refreshed once more. The test for applications below
    // uses the report, so it covers those actually moved.
    const bool ranCommands = std::any_of(steps.begin(), steps.end(), isCommand);
    const bool movedApp = std::any_of(report.trashed.begin(), report.trashed.end(),
                                      [](const cleanup::TrashedItem& item) { return item.ruleID.starts_with("app:"); });
    // Handed over with the signal below instead of being called here. The space report comes
    // first; when it is done, the Trash summary and the history are read again and the pages for
    // tools and applications are told.
    auto refresh = [this, ranCommands, movedApp] {
        refreshSpaceReport([this, ranCommands, movedApp] {
            startTrashSummaryRefresh();
            reloadCleanupHistory();
            if (ranCommands) Q_EMIT toolCommandsRan();
            if (movedApp) Q_EMIT applicationsMoved();
        });
    };
    // The tree follows what moved only while it is the scan the run was planned on; the edit
    // passes the scan's edit gate.
    Q_EMIT itemsMoved(report, steps, revision, refresh);
}

// An application without an identifier cannot be addressed, so nothing happens for it.
void CleanupFeature::quitApps(const std::optional<std::string>& bundleID) {
    if (!bundleID) return;
    // Marks the application as quitting before the request is sent. The mark goes when a later
    // reading no longer finds it running, so an application that refuses to quit keeps it.
    mutateQuittingApps([&](std::set<std::string>& apps) { apps.insert(*bundleID); });
    auto terminate = environment_.terminateApplications;
    if (!terminate) return;
    // Listing the processes is file work: off the GUI thread, nothing waited for.
    services_.environment().backgroundExecutor->post([terminate, id = *bundleID] { terminate(id); });
}

// `runCleanupSteps` is left empty here; runCleanup() then falls back to the engine's runner.
void fillCleanupFlow(CleanupEnvironment& cleanup) {
    cleanup.runningApplications = [] { return platform::runningApplicationIDsOfThisUser(); };
    cleanup.terminateApplications = [](const std::string& id) { platform::terminateApplicationsOfThisUser(id); };
    cleanup.observeWorkspaceApps = [](CleanupFeature& feature) { feature.startObservingApps(); };
}

using cleanup::PutBackOutcome;

// ---- the predicates ----

bool CleanupFeature::isMovingItems() const {
    // Covers a cleanup run, an uninstall run and a move from the item sheet. A neighbour that is
    // not connected counts as not running.
    return (review_ && review_->phase.kind == Phase::running) ||
           (neighbours_.uninstallRuns && neighbours_.uninstallRuns()) || sheetMovesItem();
}

// A finished review does not count as pending. That lets its own Put Back through, while a review
// that could still be confirmed blocks one in putBackNow().
bool CleanupFeature::hasPendingReview() const {
    return review_ && (review_->phase.kind == Phase::checking || review_->phase.kind == Phase::ready);
}

// ---- putting back ----

/// Runs the work the next time nothing holds `isUpdatingScan` (the scan's edit gate); in the order
/// asked. Work that finds the gate taken again waits for the next release.
void CleanupFeature::whenScanIsFree(std::function<void()> work) {
    // Allocated before connecting, because the slot needs the connection to disconnect itself and
    // the handle exists only once connect() has returned.
    auto connection = std::make_shared<QMetaObject::Connection>();
    auto shared = std::make_shared<std::function<void()>>(std::move(work));
    *connection = QObject::connect(&scan_, &ScanFeature::isUpdatingScanChanged, this, [this, connection, shared] {
        // The signal also comes when the gate is taken; only its release lets the work run.
        if (scan_.isUpdatingScan()) return;
        // Disconnecting first makes this a single shot: the work may take the gate itself, and the
        // changes it causes must not run it again.
        QObject::disconnect(*connection);
        (*shared)();
    });
}

/// Scans the folders again, one after another, each through the edit gate, and adopts each result.
void CleanupFeature::rescanFormerFolders(scanner::ScanOptions options, std::vector<std::string> folders, Done done) {
    const auto& rescan = scan_.environment().rescanScannedFolder;
    // The end of the chain: no folder is left, or there is no document or no way to scan a folder.
    // `done` still runs, since the put back's finish hangs on it.
    if (folders.empty() || !scan_.document() || !rescan || !neighbours_.rescanFolderHeld) {
        run(done);
        return;
    }
    // Asks again from the start once the gate is free, with the same list, as no folder has been
    // taken from it yet.
    if (scan_.isUpdatingScan()) {
        whenScanIsFree([this, options, folders = std::move(folders), done = std::move(done)]() mutable {
            rescanFormerFolders(options, std::move(folders), std::move(done));
        });
        return;
    }
    // Works from the end of the list: "/a", "/b" scans "/b" first, then "/a". The list gets
    // shorter with each call, so the recursion ends.
    const auto folder = folders.back();
    folders.pop_back();
    // The document is read anew for each folder, because the previous scan may have replaced it.
    // Paths stay meaningful across documents, so the node is looked up by path each time.
    auto document = scan_.document();
    auto node = document->scan.tree.nodeAtPath(folder);
    // A path that is not in the tree, or is no folder there, is passed over and the next one
    // follows.
    if (!node || document->scan.tree.kind(*node) != node_model::NodeKind::directory) {
        rescanFormerFolders(options, std::move(folders), std::move(done));
        return;
    }
    // The next folder starts from this callback, so two of these scans do not run at the same
    // time.
    neighbours_.rescanFolderHeld(*node, options,
                                 [this, options, folders = std::move(folders), done = std::move(done)]() mutable {
                                     rescanFormerFolders(options, std::move(folders), std::move(done));
                                 });
}

void CleanupFeature::putBackRun(std::vector<cleanup::TrashedItem> items, std::string runID,
                                std::function<void(PutBackAnswer)> answer) {
    // Only the scan's gate is waited for. Other moves under way lead to a refusal, which
    // putBackNow() decides when the turn comes, since they can begin or end during the wait.
    if (scan_.isUpdatingScan()) {
        // Wait for the scan's edit gate: the next time nothing holds isUpdatingScan.
        whenScanIsFree(
            [this, items = std::move(items), runID = std::move(runID), answer = std::move(answer)]() mutable {
                putBackRun(std::move(items), std::move(runID), std::move(answer));
            });
        return;
    }
    putBackNow(std::move(items), std::move(runID), std::move(answer));
}

void CleanupFeature::putBackNow(std::vector<cleanup::TrashedItem> items, std::string runID,
                                std::function<void(PutBackAnswer)> answer) {
    // Refused, not queued, while something else moves files or a review is pending. The caller
    // gets a default answer, unlike the `false` and the results given at the end of a put back.
    if (isMovingItems() || isPuttingBack_ || isEmptyingTrash_ || hasPendingReview()) {
        if (answer) answer(PutBackAnswer{});
        return;
    }
    // Held until the space report has been refreshed at the very end. Meanwhile reviews,
    // confirmations, emptying the Trash and further put backs are refused.
    setIsPuttingBack(true);
    std::shared_ptr<cleanup::AdministratorTrash> administrator;
    if (helperEnabled())
        administrator = std::make_shared<helper_client::HelperClient>(services_.privilegedHelper()->client);
    cleanup::CleanupJournal journal{journalFolder()};
    auto clock = services_.environment().clock;
    // The job gets its own copies. It passes the administrator as a raw pointer, which stays valid
    // because the captured shared pointer keeps the object alive. Without the helper that pointer
    // is null.
    inLane(
        &services_, Lane::putBack,
        [items, runID, journal, administrator, clock] {
            return cleanup::PutBack::run(items, runID, journal, administrator.get(), *clock);
        },
        [this, runID, answer = std::move(answer)](std::vector<cleanup::PutBack::Result> results) mutable {
            // The run's "Move to Trash" undo action goes, whichever way the put back was asked for.
            if (const auto target = neighbours_.takeUndoTarget ? neighbours_.takeUndoTarget(runID) : nullptr)
                if (auto manager = windowUndoManager()) manager->removeAllActions(target.get());
            std::int64_t restored = 0;
            struct Back {
                std::string trashPath;
                std::string path;
            };
            std::vector<Back> back;
            bool appCameBack = false;
            // Only restored items are counted and moved in the tree. The other outcomes stay in
            // `results`, which the caller receives in full.
            for (const auto& result : results) {
                if (result.outcome != PutBackOutcome::restored) continue;
                ++restored;
                back.push_back({result.item.trashPath, result.item.path});
                // rfind with position 0 tests the prefix alone, without searching the rest of the
                // identifier.
                if (result.item.ruleID.rfind("app:", 0) == 0) appCameBack = true;
            }
            if (services_.environment().announce)
                services_.environment().announce(
                    support::trFormat("Cleanup", "Put back {0, plural, one {# item} other {# items}}.")(restored));

            // The last steps, shared by the paths below. The busy flag is released before the
            // answer is given, so the receiver can start another move right away. It is released
            // only after the report's refresh, so `finish` has to run on each path.
            auto finish = [this, results, appCameBack, answer = std::move(answer)]() mutable {
                refreshSpaceReport(
                    [this, results = std::move(results), appCameBack, answer = std::move(answer)]() mutable {
                        startTrashSummaryRefresh();
                        reloadCleanupHistory();
                        if (!results.empty() && appCameBack) Q_EMIT applicationsMoved();
                        setIsPuttingBack(false);
                        if (answer) answer(PutBackAnswer{false, std::move(results)});
                    });
            };
            // Without a document, or with nothing restored, there is no tree to change, and the
            // finish runs directly.
            if (!scan_.document() || back.empty()) {
                finish();
                return;
            }
            // The items return to their folders in the tree, through the scan's edit gate, against
            // the document current when the edit's turn comes. An item whose Trash lies outside the
            // scan has no node to move back: its former folder is scanned again.
            auto outside = std::make_shared<std::vector<std::string>>();
            Q_EMIT scanEditRequested(
                [back = std::move(back), outside](const ScanDocument& document) {
                    const auto& tree = document.scan.tree;
                    node_model::NodeRelocations relocations;
                    for (const auto& item : back) {
                        // An item from "/home/u/docs/a.txt" goes to the folder "/home/u/docs"
                        // under the name "a.txt". The name is taken from the former path, because
                        // the item may be called something else in the Trash.
                        const auto parent = support::deletingLastPathComponent(item.path);
                        auto folder = tree.nodeAtPath(parent);
                        // A former folder that is not in the tree has no place to show the item,
                        // so nothing is changed for it.
                        if (!folder) continue;
                        auto node = tree.nodeAtPath(item.trashPath);
                        if (!node) {
                            outside->push_back(parent);
                            continue;
                        }
                        relocations[*node] =
                            node_model::NodeRelocation::move(*folder, support::lastPathComponent(item.path));
                    }
                    return relocations;
                },
                [this, outside, options = scan_.scanOptions(), finish = std::move(finish)]() mutable {
                    // Each folder once, and none inside another that is scanned again.
                    auto& folders = *outside;
                    // The edit above filled this list, which is why both closures share it.
                    // Sorting puts equal paths side by side, as std::unique removes only
                    // neighbours: three items from one folder lead to one entry.
                    std::sort(folders.begin(), folders.end());
                    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
                    std::vector<std::string> outermost;
                    for (const auto& folder : folders)
                        if (outermost.empty() || !(folder.starts_with(outermost.back() + "/") ||
                                                   (outermost.back() == "/" && folder.starts_with("/"))))
                            outermost.push_back(folder);
                    // The finish runs after the last of these scans, or at once when the list is
                    // empty, so the busy flag covers the scans too.
                    rescanFormerFolders(options, std::move(outermost), std::move(finish));
                });
        });
}

// Gives null when there is no window to supply a manager; callers test for it.
std::shared_ptr<UndoManager> CleanupFeature::windowUndoManager() const {
    return neighbours_.windowUndoManager ? neighbours_.windowUndoManager() : nullptr;
}

void CleanupFeature::offerPutBackUndo(const cleanup::CleanupReport& report, const std::string& actionName) {
    // Putting back needs the run's identifier to find its journal, at least one moved item, and a
    // neighbour that keeps the target. Without one of them no undo is offered.
    if (!report.runID || report.trashed.empty() || !neighbours_.keepUndoTarget) return;
    const auto runID = *report.runID;
    auto target = std::make_shared<CleanupUndoTarget>(runID);
    // The undo manager gets a plain pointer to the target, so someone else has to own it.
    // putBackNow() takes it back by the run's identifier and removes the actions registered for
    // it.
    neighbours_.keepUndoTarget(runID, target);
    if (auto manager = windowUndoManager()) {
        ModelGuard<CleanupFeature> guard(this, services_.lifetime());
        // The action keeps its own copy of the moved items, so Undo still works after the review
        // has been closed.
        manager->registerUndo(target.get(), actionName, [guard, items = report.trashed, runID] {
            // Undo runs the put back on the main thread; no redo is registered.
            if (guard) guard->putBackRun(items, runID);
        });
    }
}

void registerPutBackUndo(CleanupFeature& cleanup, const cleanup::CleanupReport& report, const std::string& actionName) {
    cleanup.offerPutBackUndo(report, actionName);
}

void CleanupFeature::putBackReview() {
    // Needs a finished review whose report names a run; without the run's identifier there is no
    // journal to put back from.
    if (!review_ || review_->phase.kind != Phase::finished || !review_->phase.report || !review_->phase.report->runID)
        return;
    if (isPuttingBack_) return;
    const auto report = review_->phase.report;
    const auto id = review_->id;
    // The answer may come after a wait for the scan and the work itself, so the review is matched
    // by identifier before its results are stored.
    putBackRun(report->trashed, *report->runID, [this, id](PutBackAnswer answer) {
        // A refused put back leaves the review without results, so its Put Back stays offered.
        if (answer.refused || !review_ || review_->id != id) return;
        mutateReview([&](std::optional<CleanupReview>& open) { open->putBack = std::move(answer.results); });
    });
}

// ---- running applications ----

/// Stores the applications running now; those that stopped since the last refresh leave
/// `quittingApps` and have the ready review's steps that waited for them checked again.
void CleanupFeature::applyRunningApps(std::set<std::string> now) {
    // What was running and no longer is: from {a, b, c} to {b, c, d} leaves {a}. Both set
    // operations need sorted input, which std::set provides.
    std::set<std::string> stopped;
    std::set_difference(runningApps_.begin(), runningApps_.end(), now.begin(), now.end(),
                        std::inserter(stopped, stopped.end()));
    // Keeps the quitting marks of applications that still run. With marks {a, b} and {b, c, d}
    // running, {b} stays.
    std::set<std::string> quitting;
    std::set_intersection(quittingApps_.begin(), quittingApps_.end(), now.begin(), now.end(),
                          std::inserter(quitting, quitting.end()));
    // Both differences are worked out above because this line replaces the old set and moves the
    // new one away. The re-check comes last, so it sees the current state.
    setRunningApps(std::move(now));
    setQuittingApps(std::move(quitting));
    recheckReview(stopped);
}

void CleanupFeature::refreshRunningApps() {
    // Reads on the calling thread and applies the result before returning, unlike the timed
    // refresh below. Without a way to read, no application counts as running.
    applyRunningApps(environment_.runningApplications ? environment_.runningApplications() : std::set<std::string>{});
}

void CleanupFeature::startObservingApps() {
    refreshRunningApps();
    auto& flow = cleanupFlow();
    // A second call just refreshes once more: one timer is enough, and without a way to read there
    // is nothing to repeat.
    if (flow.appsTimer || !environment_.runningApplications) return;
    ModelGuard<CleanupFeature> guard(this, services_.lifetime());
    auto main = services_.environment().mainExecutor;
    auto clock = services_.environment().clock;
    auto read = environment_.runningApplications;
    // Held weakly, so a pending timer does not keep the lane alive after its owner has let it go.
    std::weak_ptr<support::Executor> lane = services_.laneExecutor(Lane::general);
    std::stop_source stop;
    // Once a second on the model's clock, read off the GUI thread; the model notifies only what
    // changed. Each reading sets the timer for the next; the flow holds the refresh, a pending
    // timer only a weak reference to it.
    auto refresh = std::make_shared<std::function<void()>>();
    // The function has to reach itself to set the next timer. A strong pointer inside it would
    // make it own itself, and it would not be freed.
    std::weak_ptr<std::function<void()>> weakRefresh = refresh;
    *refresh = [guard, main, clock, read, lane, token = stop.get_token(), weakRefresh] {
        // After a stop request no further timer is set, so the chain ends here.
        if (token.stop_requested()) return;
        auto now = read();
        // The list is read on the lane, but the model changes only on the main thread, and only if
        // the feature still exists.
        main->post([guard, now = std::move(now)]() mutable {
            if (guard) guard->applyRunningApps(std::move(now));
        });
        // Set after the reading has finished: a slow one delays the next instead of overlapping
        // with it.
        clock->after(std::chrono::seconds(1), lane, [weakRefresh] {
            if (auto next = weakRefresh.lock()) (*next)();
        });
    };
    // The first timed reading comes after a second, as the call at the top has just read the list.
    clock->after(std::chrono::seconds(1), lane, [weakRefresh] {
        if (auto next = weakRefresh.lock()) (*next)();
    });
    // Holds the strong reference that keeps the refresh alive; once it is gone, a pending timer
    // finds nothing to call.
    flow.appsTimer = std::make_unique<CleanupFlow::AppsRefresh>(CleanupFlow::AppsRefresh{refresh, stop});
    // The copy shares its state with the source above, so stopWork() ends the refresh through it.
    workspaceTasks_.push_back(stop);
}

// Checks again just the steps that waited for an application which has now stopped. Their earlier
// findings date from when it was running; the other steps keep theirs.
void CleanupFeature::recheckReview(const std::set<std::string>& stopped) {
    if (!review_ || review_->phase.kind != Phase::ready || stopped.empty()) return;
    std::vector<CleanupStep> selected;
    for (const auto& step : review_->plan.steps) {
        const auto& app = step.appToQuit();
        // A step that names no application, or one without a bundle identifier, cannot be matched
        // and is not checked again.
        if (app && app->bundleID && stopped.count(*app->bundleID)) selected.push_back(step);
    }
    if (selected.empty()) return;
    const auto id = review_->id;
    const auto places = services_.environment().places;
    auto clock = services_.environment().clock;
    inBackground(
        &services_,
        [selected, places, clock] {
            auto tools = applicationTools(places);
            auto found = applicationPreflight(places).checkPlan(selected, &tools, clock->now());
            return std::map<std::string, CleanupProblem>(found.begin(), found.end());
        },
        [this, id, selected](std::map<std::string, CleanupProblem> found) {
            if (!review_ || review_->id != id) return;
            mutateReview([&](std::optional<CleanupReview>& open) {
                auto& problems = open->problems;
                // Clears the old findings of a step before entering the new ones, so a problem
                // that has gone does not remain. With targets p1 and p2 of which only p2 is found
                // now, the entry of p1 is erased and that of p2 replaced.
                for (const auto& step : selected) {
                    problems.erase(step.path);
                    // A command step's finding stands under its id: it is replaced too.
                    const auto* trash = std::get_if<CleanupStep::Trash>(&step.action);
                    const std::vector<std::string> keys =
                        trash ? [&] {
                            std::vector<std::string> paths;
                            for (const auto& target : trash->targets) paths.push_back(target.path);
                            return paths;
                        }()
                              : std::vector<std::string>{step.id};
                    for (const auto& key : keys) {
                        if (auto problem = found.find(key); problem != found.end())
                            problems[key] = problem->second;
                        else
                            problems.erase(key);
                    }
                }
            });
        });
}

using Status = helper_client::HelperDaemon::Status;

void fillCleanupServices(CoreEnvironment& environment) {
    // A volume that cannot be read gives no value, which keeps "unknown" apart from "0 bytes
    // available".
    environment.availableSpace = []() -> std::optional<std::int64_t> {
        auto reading = platform::readCapacity("/");
        if (!reading) return std::nullopt;
        return platform::capacitiesOf(*reading).available;
    };
    environment.loadSpaceReport = [](const std::string& path) { return space_accounting::SpaceReport::load(path); };
    const auto& bundle = platform::BundleInfo::main();
    environment.journalSource = bundle.string("CFBundleName").value_or("Pardle") + " " +
                                bundle.string("CFBundleShortVersionString").value_or("");
}

// Runs, put backs, the history and the recovery all go through this folder, so a change here
// separates them from the journals already written.
std::string CleanupFeature::journalFolder() const {
    return (services_.environment().places.supportFolder / "Cleanups").string();
}

// Combines two sources off the GUI thread: what lies in the Trash folders, and what the journals
// say this application put there and is still present.
void CleanupFeature::refreshTrashSummary(const AppPlaces& places, Done done) {
    auto folders = places.trashFolders();
    // Worked out from the given places and not from journalFolder(), so folders and journals
    // belong to the same surroundings.
    auto journals = (places.supportFolder / "Cleanups").string();
    inBackground(
        &services_,
        [folders, journals] {
            TrashSummary summary;
            summary.summary = cleanup::UserTrash::summary(folders);
            for (const auto& run : HistoryRun::loadAll(journals))
                for (const auto& item : run.itemsStillInTrash()) {
                    // Every such item counts here; those moved with an administrator's rights are
                    // counted a second time below, as a part of these. A journal entry that does
                    // not say counts as moved without them.
                    ++summary.ownItems;
                    if (item.byAdministrator.value_or(false)) ++summary.administratorItems;
                }
            return summary;
        },
        [this, done](TrashSummary summary) {
            setTrashSummary(std::move(summary));
            run(done);
        });
}

void CleanupFeature::startTrashSummaryRefresh() {
    onMain(&services_, [this] { refreshTrashSummary(services_.environment().places); });
}

bool CleanupFeature::canEmptyTrash() const {
    // As long as the summary has not been read, the Trash cannot be emptied. A review blocks it
    // even when finished, because its Put Back may still need the items.
    return trashSummary_ && trashSummary_->summary.itemCount > 0 && scan_.activity() == Activity::idle && !review_ &&
           !(neighbours_.uninstallOpen && neighbours_.uninstallOpen()) && !isEmptyingTrash_ && !isPuttingBack_ &&
           !scan_.isUpdatingScan() && !sheetMovesItem();
}

void CleanupFeature::emptyTrash() {
    if (!canEmptyTrash()) return;
    // Set before the work is handed on and before an administrator is asked, so no review or put
    // back can start in between. It is released after a refusal or at the end of the emptying.
    setIsEmptyingTrash(true);
    // The right is asked for only if the journals show items in the Trash that an administrator
    // moved there.
    const bool needsAdministrator = helperEnabled() && trashSummary_->administratorItems > 0;
    // The items the confirmation counted are the items erased.
    onMain(&services_, [this, needsAdministrator, counted = trashSummary_->summary.itemPaths] {
        runEmptyTrash(needsAdministrator, services_.environment().places, services_.environment().journalSource, {},
                      counted);
    });
}

void CleanupFeature::runEmptyTrash(bool needsAdministrator, const AppPlaces& places, const std::string& source,
                                   Done done, std::optional<std::vector<std::string>> counted) {
    // One closure for both ways, with and without an administrator; `counted` limits the emptying
    // to the listed paths, and without a value there is no such list.
    auto empty = [this, places, source, done, counted](bool withAdministrator) {
        auto folders = places.trashFolders();
        const auto home = places.context.home();
        cleanup::CleanupJournal journal{(places.supportFolder / "Cleanups").string()};
        std::shared_ptr<cleanup::AdministratorTrash> administrator;
        // The helper is tested again, as it may have been disabled while the user was asked. The
        // emptying then goes on without it.
        if (withAdministrator && helperEnabled())
            administrator = std::make_shared<helper_client::HelperClient>(services_.privilegedHelper()->client);
        auto clock = services_.environment().clock;
        const bool isFixture = places.fixtureRoot.has_value();
        inLane(
            &services_, Lane::trash,
            [folders, home, journal, source, administrator, clock, isFixture, counted] {
                // A fixture's Trash is not among the user's own Trash folders: accept it as given.
                if (isFixture)
                    return cleanup::UserTrash::emptyAmong(folders, folders, home, journal, source, administrator.get(),
                                                          *clock, counted);
                return cleanup::UserTrash::empty(folders, home, journal, source, administrator.get(), *clock, counted);
            },
            [this, folders, done, counted](cleanup::UserTrash::EmptyResult result) {
                log_.info("Emptied the Trash: {} items, {} left", result.removedCount, result.failedPaths.size());
                setEmptyTrashResult(result);
                if (services_.environment().announce)
                    services_.environment().announce(support::trFormat(
                        "Cleanup",
                        "Emptied the Trash: {0, plural, one {# item} other {# items}}.")(result.removedCount));
                if (services_.environment().usageStatisticsOn && services_.environment().usageStatisticsOn() &&
                    services_.environment().sendUsageEvent)
                    services_.environment().sendUsageEvent(
                        "trash_emptied",
                        support::json::Json{{"removed", result.removedCount}, {"failed", result.failedPaths.size()}});
                // Releases the flag once the space report is done, then calls `done`. It runs
                // directly without a document, and otherwise after the tree's edit.
                auto finish = [this, done] {
                    refreshSpaceReport([this, done] {
                        startTrashSummaryRefresh();
                        reloadCleanupHistory();
                        setIsEmptyingTrash(false);
                        run(done);
                    });
                };
                if (!scan_.document()) {
                    finish();
                    return;
                }
                // Items that could not be erased are still on the disk, so they must stay in the
                // tree.
                std::unordered_set<std::string> failed(result.failedPaths.begin(), result.failedPaths.end());
                // Stays without a value when no list was given, which the edit below takes as "no
                // restriction"; an empty set would mean that nothing was erased.
                std::optional<std::unordered_set<std::string>> erased;
                if (counted) erased.emplace(counted->begin(), counted->end());
                Q_EMIT scanEditRequested(
                    [folders, failed, erased](const ScanDocument& document) {
                        const auto& tree = document.scan.tree;
                        node_model::NodeRelocations relocations;
                        for (const auto& folder : folders) {
                            // A desktop Trash keeps its items in "files" and their records in "info".
                            auto files = tree.nodeAtPath(support::appendingPathComponent(folder, "files"));
                            auto info = tree.nodeAtPath(support::appendingPathComponent(folder, "info"));
                            // Without a "files" folder inside, the Trash folder holds the items
                            // itself.
                            auto items = files ? files : tree.nodeAtPath(folder);
                            if (!items) continue;
                            for (auto child : tree.children(*items)) {
                                if (failed.count(tree.path(child))) continue;
                                // An item that reached the Trash after the confirmation was not
                                // among those counted, so it stays in the tree.
                                if (erased && files && !erased->count(tree.path(child))) continue;
                                relocations[child] = node_model::NodeRelocation::remove();
                                if (!files || !info) continue;
                                // The record of "files/a.txt" is "info/a.txt.trashinfo". It leaves
                                // the tree together with its item; if the tree has none, just the
                                // item goes.
                                auto record = tree.nodeAtPath(support::appendingPathComponent(
                                    tree.path(*info), std::string(tree.nameBytes(child)) + ".trashinfo"));
                                if (record) relocations[*record] = node_model::NodeRelocation::remove();
                            }
                        }
                        return relocations;
                    },
                    finish);
            });
    };
    if (!needsAdministrator) {
        empty(false);
        return;
    }
    requestAdministratorRight([this, empty, done](bool granted) {
        // After a refusal nothing has been erased. The flag is released and the caller is told
        // here, because the finish above is not reached.
        if (!granted) {
            setIsEmptyingTrash(false);
            run(done);
            return;
        }
        empty(true);
    });
}

void CleanupFeature::reloadCleanupHistory(Done done) {
    // Reads the journals off the GUI thread and then replaces the history as a whole, so it shows
    // what the folder holds at the time of reading.
    inLane(
        &services_, Lane::history, [folder = journalFolder()] { return HistoryRun::loadAll(folder); },
        [this, done](std::vector<HistoryRun> runs) {
            setHistory(std::move(runs));
            run(done);
        });
}

// Compares the journals with the Trash folders in the background, collects the moves of
// interrupted runs, and passes them on to relocateRecoveredMoves(), which calls `done` in the end
// or hands it on.
void CleanupFeature::settleInterruptedCleanups(Done done) {
    const auto folder = journalFolder();
    auto trashFolders = services_.environment().places.trashFolders();
    auto clock = services_.environment().clock;
    inBackground(
        &services_,
        [folder, trashFolders, clock] { return cleanup::CleanupRecovery::recover(folder, trashFolders, *clock); },
        [this, done](cleanup::CleanupRecovery::Outcome outcome) {
            if (!outcome.isEmpty())
                log_.info(
                    "Settled interrupted moves: {} found in the Trash, {} never moved, {} not found; {} moved by "
                    "runs that didn't finish",
                    outcome.recovered.size(), outcome.notMoved.size(), outcome.unresolved.size(),
                    outcome.trashedByUnfinishedRuns.size());
            // What interrupted runs moved leaves the scan: the items found in the Trash now, and
            // those an unfinished run had moved before it stopped.
            recoveredMoves_.insert(recoveredMoves_.end(), outcome.recovered.begin(), outcome.recovered.end());
            recoveredMoves_.insert(recoveredMoves_.end(), outcome.trashedByUnfinishedRuns.begin(),
                                   outcome.trashedByUnfinishedRuns.end());
            relocateRecoveredMoves(done);
        });
}

void CleanupFeature::relocateRecoveredMoves(Done done) {
    // Without a document the moves stay in `recoveredMoves_`, so a later call with a document can
    // still take them out of the tree.
    if (!scan_.document() || recoveredMoves_.empty()) {
        run(done);
        return;
    }
    cleanup::CleanupReport report;
    report.trashed = std::move(recoveredMoves_);
    // A vector that was moved from has no defined content; clearing it makes sure the same moves
    // are not reported twice.
    recoveredMoves_.clear();
    // One past the last node: in a tree of 500 nodes, numbered 0 to 499, this is 500. The moves
    // come from an earlier run, so no node is known for them, and the receiver has to go by their
    // paths.
    const node_model::NodeID unknown{static_cast<std::uint32_t>(scan_.document()->scan.tree.count())};
    for (const auto& item : report.trashed) report.moved.push_back({unknown, item.trashPath});
    // Uses the revision of the current document, as these moves were not planned on a scan of this
    // session, and an empty list of steps, as none ran now.
    Q_EMIT itemsMoved(report, {}, scan_.document()->revision, std::move(done));
}

std::string CleanupFeature::ruleTitle(const std::string& ruleID) const {
    // Marks items the user picked directly; it is answered before the catalog is consulted.
    if (ruleID == "chosen") return support::trText("Cleanup", "Chosen by you");
    const rules::RuleCatalog* catalog = nullptr;
    // The catalog the document was analysed with comes first, so its items get the titles of their
    // own rules. Without a document, the bundled catalog serves the history and similar lists.
    if (scan_.document()) {
        catalog = &scan_.document()->analysis.catalog();
    } else {
        // One try per process, shared by every model.
        static const std::optional<rules::RuleCatalog> bundled = []() -> std::optional<rules::RuleCatalog> {
            // A failed load is kept as well: the static is set up once, so later calls do not try
            // again.
            auto loaded = rules::RuleCatalog::loadBundled();
            if (!loaded) return std::nullopt;
            return std::move(loaded).value();
        }();
        if (bundled) catalog = &*bundled;
    }
    if (catalog)
        if (auto rule = catalog->rule(ruleID)) return support::translated("Rules", rule->title);
    // An identifier that no catalog knows, such as one from an old journal, is shown as it is.
    return ruleID;
}

}  // namespace app

#include "moc_CleanupFeature.cpp"
