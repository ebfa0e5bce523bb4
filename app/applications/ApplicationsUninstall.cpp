// The uninstall run: quitting the reviewed application (and force quitting it after the wait),
// the administrator's authorization, the plan of one Trash group, "uninstallingApps", stopping and
// starting the user's background jobs, the engine's run on a worker with throttled progress, and
// the finish (log, announcement, usage event, undo "Uninstall", the scan's update, refreshes, the
// removed application forgotten once its files are gone, the page loaded again); Put Back.

#include <filesystem>

#include "app-evidence/LinuxApps.h"
#include "app/applications/ApplicationsFeature.h"
#include "app/cleanup/CleanupFeature.h"
#include "app/cleanup/CleanupFlow.h"
#include "app/core/FeatureServices.h"
#include "app/core/ModelAsync.h"
#include "app/core/ModelGuard.h"
#include "app/helper/HelperFeature.h"
#include "app/map/MapToolsFeature.h"
#include "app/scan/ScanFeature.h"
#include "helper-client/HelperClient.h"
#include "platform/Logger.h"
#include "platform/apps/RunningApps.h"
#include "support/ThreadName.h"
#include "support/Translation.h"

namespace app {

using Instance = ApplicationsEnvironment::RunningInstance;
using PhaseKind = UninstallReview::Phase::Kind;

/// What a run keeps from its start for its finish, whatever happens to the review meanwhile.
struct UninstallCapture {
    /// The bundle "uninstallingApps" names for this run, when the run moves one.
    std::optional<std::string> markedBundle;
    /// A removed application's identifier, root and leftover paths (chosen or not).
    bool isRemovedApp = false;
    // Filled on every run, but read only when isRemovedApp is set: together with root it tells the
    // history store which application to forget.
    std::string bundleID;
    std::string root;
    // Every leftover the review listed, not just the chosen ones, so that a single file left on
    // disk keeps the application in the space history.
    std::vector<std::string> leftoverPaths;
    /// Chosen items the run leaves out because only the helper, which is not usable, could move them.
    std::vector<cleanup::SkippedItem> leftOut;
};

namespace {

// The value under this key maps a bundle's path to the date its uninstall began.
constexpr const char* uninstallingKey = "uninstallingApps";
// In seconds, so one hour. It is applied only when markUninstalling prunes the dictionary, so an
// older entry can stay stored until the next run that moves a bundle.
constexpr double uninstallingValidity = 3600;

/// The application's path as written and, when links lead elsewhere, as the disk resolves it: a
/// process's executable is read resolved.
std::vector<std::string> pathsOf(const std::string& path) {
    std::vector<std::string> paths;
    // An empty path must give no paths at all: belongsTo would otherwise look for the prefix "" +
    // "/", which every absolute path has, and take every process for the application's.
    if (path.empty()) return paths;
    paths.push_back(path);
    std::error_code error;
    const auto resolved = std::filesystem::canonical(path, error);
    // Resolving fails when the path does not exist; the error code keeps that from throwing, and
    // the written path is then the only one compared.
    if (!error && resolved.string() != path) paths.push_back(resolved.string());
    return paths;
}

/// Whether a process belongs to the application: one of its identifiers, or its program lies inside
/// the application (a bundle's folder, or an AppImage: the file itself), by path.
bool belongsTo(const Instance& instance, const std::vector<std::string>& identifiers,
               const std::vector<std::string>& paths) {
    // The identifier is enough by itself, so a process whose bundle path is unknown can still be
    // matched here.
    if (std::find(identifiers.begin(), identifiers.end(), instance.identifier) != identifiers.end()) return true;
    if (instance.bundlePath.empty()) return false;
    // The added slash keeps neighbours apart: "/opt/App" claims "/opt/App/bin/run" but not
    // "/opt/App2/run". The equality covers an AppImage, where the path is the file itself.
    for (const auto& path : paths)
        if (instance.bundlePath == path || instance.bundlePath.starts_with(path + "/")) return true;
    return false;
}

platform::Logger uninstallLog(const FeatureServices& services) {
    return platform::Logger(services.environment().identifier(), "uninstall");
}

/// Reads "uninstallingApps" afresh; a value that is not a dictionary of dates reads as empty.
platform::PlistDictionary readUninstalling(platform::UserDefaults& defaults) {
    defaults.reload();
    auto value = defaults.object(uninstallingKey);
    if (!value || !value->dictionary()) return {};
    // One entry without a date empties the whole result. Callers rely on this: markUninstalling
    // dereferences each entry's date without testing it.
    for (const auto& [path, date] : *value->dictionary())
        if (!date.date()) return {};
    return *value->dictionary();
}

}  // namespace

// Gives a step only for an application in Flatpak form, which is removed by its own tool instead
// of by moving its folder. For the other forms the result is empty and startUninstall runs its
// Trash group without a command.
std::optional<cleanup::CleanupStep> removalCommand(const app_evidence::AppIdentity& app,
                                                   const rules::PathContext& context,
                                                   const std::optional<node_model::NodeSizes>& sizes) {
    if (app_evidence::formOf(app) != app_evidence::AppForm::flatpak) return std::nullopt;
    // The identifier goes to the tool as an argument: it must be an identifier, never an option.
    if (!app_evidence::isValidFlatpakID(app.bundleID) || app.bundleID.starts_with("-")) return std::nullopt;
    // An installation below the home folder belongs to the user, any other to the system. The
    // slash keeps "/home/ann2" from counting as inside "/home/ann".
    const bool user = app.path.starts_with(context.home() + "/");
    // Each argument is its own element, so nothing has to be quoted. The run has nobody to answer
    // questions, hence --noninteractive.
    std::vector<std::string> argv{"flatpak", "uninstall", "--noninteractive", user ? "--user" : "--system",
                                  app.bundleID};
    // The step has to carry a rule, so one is made here with just the planner's identifier for the
    // application and its name.
    auto rule = std::make_shared<rules::Rule>();
    rule->id = uninstaller::UninstallPlanner::itemID(app.bundleID);
    rule->title = app.name;
    cleanup::CleanupStep step;
    step.id = "tool:flatpak uninstall " + app.bundleID;
    step.rule = rules::SharedRule(std::move(rule));
    // This is the same path that startUninstall marks in "uninstallingApps" and that
    // finishUninstall looks for among the command outcomes to tell whether the application left.
    step.path = app.path;
    step.logicalPath = context.abbreviate(app.path);
    // An application that has not been measured still gets its step, with default sizes.
    step.sizes = sizes.value_or(node_model::NodeSizes{});
    step.action = cleanup::CleanupStep::Command{std::move(argv), false, false};
    step.title = app.name;
    return step;
}

// Needs both a client to talk to and a daemon that is enabled. The answer can change while the
// user is being asked for authorization, so callers ask again instead of keeping it.
bool ApplicationsFeature::helperUsable() const {
    return services_.privilegedHelper().has_value() &&
           helper_.helperState().status == helper_client::HelperDaemon::Status::enabled;
}

// Filters the process list down to the reviewed application. What is kept between calls is the
// whole list and not the matches, so a newly opened review can use it with its own identifiers. A
// review of a removed application has no app and gives an empty result.
std::vector<Instance> ApplicationsFeature::reviewedAppInstances(const FeatureServices& services) const {
    if (!uninstallReview_ || !uninstallReview_->subject.app) return {};
    const auto& read = environment().runningInstances;
    if (!read) return {};
    // Steady time does not move with the wall clock. A list read at 10.0 s serves until just
    // before 11.0 s; at 11.0 s, or at a time before 10.0 s, it is read again.
    const auto now = services.environment().clock->steadyNow();
    // The process list is read at most once a second; quitting reads it afresh.
    if (!instances_ || now - instances_->first >= std::chrono::seconds(1) || now < instances_->first)
        instances_.emplace(now, read());
    const auto& app = *uninstallReview_->subject.app;
    const auto identifiers = app.allBundleIDs();
    // Worked out once before the loop, since resolving the path goes to the disk.
    const auto paths = pathsOf(app.path);
    std::vector<Instance> matching;
    for (const auto& instance : instances_->second)
        if (belongsTo(instance, identifiers, paths)) matching.push_back(instance);
    return matching;
}

void ApplicationsFeature::forgetRunningInstances() {
    instances_.reset();
}

// Asks each process of the application to end, notes when that was, and sets a timer for the
// moment force quit may be offered. Nothing here waits for the processes.
void ApplicationsFeature::quitReviewedApp() {
    if (!uninstallReview_) return;
    // Drops a list that may be up to a second old, so that a process started since then is asked
    // as well.
    instances_.reset();
    const auto terminate = environment().terminateInstance;
    for (const auto& instance : reviewedAppInstances(services_)) {
        // Sent once for each process and before it is asked to end, so an application with two
        // processes gives two signals. It goes out even when no terminate function is set.
        Q_EMIT appQuitRequested(instance.identifier);
        if (terminate) terminate(instance, false);
    }
    const auto& environment = services_.environment();
    const auto now = environment.clock->now();
    // The time is noted even if no process was found. It comes from the wall clock, the same one
    // canForceQuitReviewedApp measures the wait with.
    mutateUninstallReview([&](std::optional<UninstallReview>& review) { review->quitAskedAt = now; });
    // After the wait the review is published again, so that force quit is offered.
    const auto id = uninstallReview_->id;
    ModelGuard<ApplicationsFeature> guard(this, services_.lifetime());
    // The wait is a timer on the model's clock; a later quit request replaces it.
    quitTimer_.cancel();
    quitTimer_ =
        environment.clock->after(support::durationFromSeconds(quitWait), environment.mainExecutor, [guard, id] {
            if (!guard || !guard->uninstallReview_ || guard->uninstallReview_->id != id) return;
            // The publication below makes observers ask about force quitting again, and they
            // should be answered from a fresh process list.
            guard->instances_.reset();
            guard->mutateUninstallReview([](std::optional<UninstallReview>&) {});
        });
}

// True once a quit was asked for, the full wait has passed and a process is still there. The
// process list comes last because it is the costly part and is not needed while the wait is
// running.
bool ApplicationsFeature::canForceQuitReviewedApp(const FeatureServices& services) const {
    if (!uninstallReview_ || !uninstallReview_->quitAskedAt) return false;
    if (services.environment().clock->now().secondsSince(*uninstallReview_->quitAskedAt) < quitWait) return false;
    return !reviewedAppInstances(services).empty();
}

// Ends the processes found at this moment by force. The wait is not tested here;
// canForceQuitReviewedApp is the question to ask beforehand.
void ApplicationsFeature::forceQuitReviewedApp(const FeatureServices& services) {
    const auto terminate = environment().terminateInstance;
    instances_.reset();
    for (const auto& instance : reviewedAppInstances(services))
        if (terminate) terminate(instance, true);
    // The list just used still names the processes that were told to end; without this reset they
    // would count as running for up to another second.
    instances_.reset();
    uninstallLog(services).info("Force quit an app being uninstalled");
}

// The gate before a run. It starts the run directly, or first asks for the administrator's right
// and starts it from the answer.
void ApplicationsFeature::confirmUninstall() {
    if (!uninstallReview_ || uninstallReview_->phase.kind != PhaseKind::ready) return;
    // While an authorization is open a second confirmation is ignored, so the user is not asked
    // twice. With nothing chosen there is nothing to run.
    if (helper_.helperState().isAuthorizing || uninstallReview_->chosen.empty()) return;
    // The right is requested only if the helper can use it and a chosen item needs it. Without a
    // usable helper the run goes ahead, and startUninstall reports those items as left out.
    if (helperUsable() && !uninstallReview_->chosenNeedingAdministrator().empty()) {
        const auto id = uninstallReview_->id;
        ModelGuard<ApplicationsFeature> guard(this, services_.lifetime());
        // The answer may come much later, so everything is tested again: the feature still exists,
        // the same review is open and the helper is still usable. If the helper had gone, starting
        // would leave out the very items the right was asked for.
        auto answered = [guard, id](bool granted) {
            if (!guard || !granted || !guard->uninstallReview_ || guard->uninstallReview_->id != id) return;
            if (!guard->helperUsable()) return;
            // startUninstall tests the phase itself, so an answer that comes when the run has
            // already begun starts no second one.
            guard->startUninstall();
        };
        // With no function to ask, the right counts as refused and nothing starts.
        if (neighbours_.requestAdministratorRight)
            neighbours_.requestAdministratorRight(std::nullopt, std::move(answered));
        else
            answered(false);
        return;
    }
    startUninstall();
}

// Reads the dictionary, drops old entries, adds this bundle with the present time and writes it
// all back. finishUninstall takes the entry out again if the bundle did not move.
void ApplicationsFeature::markUninstalling(const FeatureServices& services, const std::string& path) {
    auto defaults = services.defaults();
    auto entries = readUninstalling(defaults);
    const auto now = services.environment().clock->now();
    // An entry 3599 seconds old stays and one of 3600 goes. A date in the future gives a negative
    // age and stays.
    std::erase_if(entries, [&](const auto& entry) {
        return now.sinceReferenceDate - entry.second.date()->sinceReferenceDate >= uninstallingValidity;
    });
    // A second attempt on the same bundle replaces the date, so a path has one entry with the
    // latest start.
    entries[path] = platform::PlistValue{platform::PlistDate{now.sinceReferenceDate}};
    (void)defaults.set(uninstallingKey, platform::PlistValue{entries});
}

// Gathers everything the run needs on the model's side and hands it to the worker, which works on
// its own copies and shared objects. The model is touched again only through functions posted to
// the main executor.
void ApplicationsFeature::startUninstall() {
    if (!uninstallReview_ || uninstallReview_->phase.kind != PhaseKind::ready) return;
    // This refers into the open review, so all that is needed from it is read before the phase is
    // changed further down.
    const auto& review = *uninstallReview_;
    const auto& places = services_.environment().places;
    // Asked once for the whole preparation, so that the plan, the left out items and the
    // administrator rest on the same answer.
    const bool helper = helperUsable();

    auto subject = review.subject;
    // When the application itself stays, the copy loses it, and with it the planner's input, the
    // mark and the removal command. The review keeps its app, which the process check below still
    // needs.
    if (!review.appWillMove(helper)) subject.app.reset();
    auto leftovers = review.movableLeftovers(helper);
    // The lookup shares ownership of the document while the plan is made. Without a scan it finds
    // no node for any path, and the plan is made all the same.
    std::shared_ptr<const ScanDocument> document = scan_.document();
    auto group = uninstaller::UninstallPlanner::plan(
        subject, leftovers, places.context, [document](const std::string& path) -> std::optional<node_model::NodeID> {
            if (!document) return std::nullopt;
            return document->scan.tree.nodeAtPath(path);
        });

    UninstallCapture capture;
    if (subject.app) capture.markedBundle = subject.app->path;
    // Taken from the review and not from the trimmed copy: an installed application that just was
    // not chosen must not be treated as removed and dropped from the history.
    capture.isRemovedApp = !review.subject.app.has_value();
    capture.bundleID = review.subject.bundleID;
    capture.root = places.context.root();
    for (const auto& leftover : review.leftovers) capture.leftoverPaths.push_back(leftover.path);
    // Chosen paths that only the helper could move become skipped items with their size and
    // reason. They never reach the engine; finishUninstall adds them to its report.
    for (const auto& path : review.chosenLeftOutForAdministrator(helper)) {
        cleanup::SkippedItem item;
        item.path = path;
        item.logicalPath = places.context.abbreviate(path);
        item.ruleID = group.id;
        item.problem = cleanup::CleanupProblem::needsAdministrator;
        // The path is either a leftover's or the application's own, so both are compared to find
        // its size, counted in the same mode as the map.
        for (const auto& leftover : review.leftovers)
            if (leftover.path == path) item.bytes = sizeIn(leftover.sizes, mapTools_.sizeMode());
        if (review.subject.app && review.subject.app->path == path)
            item.bytes = sizeIn(review.subject.appSizes, mapTools_.sizeMode());
        capture.leftOut.push_back(std::move(item));
    }

    // The engine's environment.
    std::shared_ptr<const cleanup::Trash> trash;
    // With a fixture root, items go to a folder below that root and not to the user's Trash.
    if (places.fixtureRoot)
        trash = std::make_shared<cleanup::FolderTrash>(*places.fixtureRoot + "/Users/tester/.Trash/files");
    else
        trash = std::make_shared<cleanup::SystemTrash>();
    auto preflight = applicationPreflight(places);
    preflight.recentChangeWindow = 0;
    // Shared with the worker, which keeps it alive for the run. The two empty functions are filled
    // in below, before the worker starts, and nothing changes them afterwards.
    auto environment = std::make_shared<cleanup::CleanupEnvironment>(
        cleanup::CleanupEnvironment{.trash = std::move(trash),
                                    .tools = applicationTools(places),
                                    .preflight = std::move(preflight),
                                    .journal = cleanup::CleanupJournal{cleanup_.journalFolder()},
                                    .source = services_.environment().journalSource,
                                    .commandTimeout = std::chrono::seconds(1800),
                                    .isAppRunning = nullptr,
                                    .administrator = nullptr});
    // Set whenever the review has an application, even if only its leftovers move, because a
    // running program may still be using them.
    if (review.subject.app) {
        auto identifiers = review.subject.app->allBundleIDs();
        auto read = environment_.runningInstances;
        // Called from the run, so it holds copies and reads the processes anew instead of using
        // instances_, which belongs to the model. The engine's argument is ignored: the answer is
        // about the reviewed application.
        environment->isAppRunning = [identifiers, paths = pathsOf(review.subject.app->path),
                                     read](const cleanup::AppReference&) {
            if (!read) return false;
            for (const auto& instance : read())
                if (belongsTo(instance, identifiers, paths)) return true;
            return false;
        };
    }
    // helperUsable has established that privilegedHelper() holds a value, which the call below
    // dereferences. Without the helper the administrator stays null.
    if (helper)
        environment->administrator = std::make_shared<helper_client::UninstallAdministrator>(
            review.makeAdministrator(services_.privilegedHelper()->client));

    const auto id = review.id;
    // A Flatpak counts one more for its command: three targets in the group and the command make
    // 4.
    std::int64_t targets = static_cast<std::int64_t>(group.targets.size());
    if (subject.app && app_evidence::formOf(*subject.app) == app_evidence::AppForm::flatpak) ++targets;
    // Set before the worker exists. From here on confirmUninstall and startUninstall turn back,
    // and publishUninstallProgress begins to accept values.
    mutateUninstallReview(
        [](std::optional<UninstallReview>& open) { open->phase = UninstallReview::Phase::running(); });
    setUninstallProgress(cleanup::CleanupProgress{0, targets, 0, std::nullopt});
    // The panel agent learns that the bundle leaves on purpose before it moves.
    if (subject.app) markUninstalling(services_, subject.app->path);

    // The revision of the document in which the planner looked up its nodes. It travels with the
    // run and is passed on with the moved items; without a scan it stays empty.
    std::optional<std::int64_t> revision;
    if (document) revision = document->revision;
    auto throttle = std::make_shared<ProgressThrottle>(*services_.environment().clock);
    // Only agents among the leftovers that will move are stopped. A run on a fixture touches none,
    // as they would be the real user's jobs.
    auto jobs = places.fixtureRoot ? std::vector<uninstaller::BackgroundItems::UserJob>{}
                                   : uninstaller::UninstallPlanner::userLaunchAgents(leftovers);
    const auto& seams = environment_;
    auto stopJobs = seams.stopJobs;
    auto startJobs = seams.startJobs;
    // A run function set in the environment takes the engine's place; otherwise the lambda below
    // passes its arguments straight to the engine's runner.
    auto runGroups = seams.runGroups;
    if (!runGroups)
        runGroups = [](const std::vector<cleanup::TrashGroup>& groups, cleanup::CleanupKind kind,
                       const std::optional<std::string>& name, const cleanup::CleanupEnvironment& e,
                       const cleanup::CleanupRunner::ProgressCallback& p, std::stop_token stop,
                       const std::vector<cleanup::CleanupStep>& commands) {
            return cleanup::CleanupRunner::runGroups(groups, kind, name, e, p, stop, commands);
        };
    std::vector<cleanup::CleanupStep> commands;
    // The trimmed copy is asked, so no command is made for an application that stays.
    if (subject.app)
        if (auto step = removalCommand(*subject.app, places.context, subject.appSizes)) commands.push_back(*step);
    ModelGuard<ApplicationsFeature> guard(this, services_.lifetime());
    auto main = services_.environment().mainExecutor;
    auto clockKeeper = services_.environment().clock;  // the throttle reads it from the worker
    auto log = uninstallLog(services_);
    // The previous run's worker has ended (its review finished); joining it returns at once.
    uninstallWorker_ = std::make_unique<std::jthread>([group = std::move(group), commands = std::move(commands),
                                                       name = subject.name, environment, throttle,
                                                       jobs = std::move(jobs), stopJobs, startJobs, runGroups, guard,
                                                       main, id, revision, clockKeeper, log,
                                                       capture = std::move(capture)](std::stop_token stop) mutable {
        support::detail::nameCurrentThread("uninstall.run");
        std::vector<uninstaller::BackgroundItems::Outcome> outcomes;
        // Jobs are stopped before their files move. The outcomes are kept, since they are what
        // startJobs needs after the run.
        if (!jobs.empty() && stopJobs) {
            outcomes = stopJobs(jobs);
            const auto stopped =
                std::count_if(outcomes.begin(), outcomes.end(), [](const auto& outcome) { return outcome.stopped; });
            log.info("Stopped {} of {} launch agents", stopped, jobs.size());
        }
        // Runs on the worker. The throttle is asked first, so a value it holds back costs no post
        // to the main executor.
        auto progress = [throttle, guard, main, id](const cleanup::CleanupProgress& value) {
            if (!throttle->shouldPublish(value)) return;
            main->post([guard, value, id] {
                if (guard) guard->publishUninstallProgress(value, id);
            });
        };
        // Blocks this thread for the whole run. The token belongs to this thread, so a request
        // from stopUninstall reaches the engine through it.
        auto report = runGroups({group}, cleanup::CleanupKind::uninstall, name, *environment, progress, stop, commands);
        // This has to follow the run, because only then is it settled which agents' files stayed.
        if (!outcomes.empty() && startJobs) {
            const int started = startJobs(outcomes);
            if (started > 0) log.info("Started {} launch agents again that stayed in place", started);
        }
        // The report goes back to the main executor, where the guard is tested and the model
        // changed. This is also the way a stopped run ends.
        main->post([guard, report = std::move(report), id, revision, capture = std::move(capture)]() mutable {
            if (guard) guard->finishUninstall(std::move(report), id, revision, std::move(capture));
        });
    });
}

// Only asks the run to stop. The phase stays running until finishUninstall arrives with the report
// of what was done so far.
void ApplicationsFeature::stopUninstall() {
    if (!uninstallReview_ || !uninstallReview_->isRunning() || !uninstallWorker_) return;
    uninstallWorker_->request_stop();
}

// Posted values can arrive late. One for another review, or for a run that has finished, is
// dropped; otherwise it would bring back the progress finishUninstall cleared.
void ApplicationsFeature::publishUninstallProgress(const cleanup::CleanupProgress& progress, const std::string& id) {
    if (!uninstallReview_ || uninstallReview_->id != id || !uninstallReview_->isRunning()) return;
    setUninstallProgress(progress);
}

// Closes the run on the main executor. Apart from setting the phase, all of it happens even if the
// review was closed meanwhile, which is why it works from the report and the capture.
void ApplicationsFeature::finishUninstall(cleanup::CleanupReport report, std::string id,
                                          std::optional<std::int64_t> revision, UninstallCapture capture) {
    // What only the helper could have moved is told as skipped, not dropped.
    for (auto& item : capture.leftOut) report.skipped.push_back(std::move(item));
    // Another review may be open by now, and it must not be shown as finished with this report.
    if (uninstallReview_ && uninstallReview_->id == id)
        mutateUninstallReview(
            [&](std::optional<UninstallReview>& open) { open->phase = UninstallReview::Phase::finished(report); });
    setUninstallProgress(std::nullopt);
    // The second number includes the items added above: one skipped by the engine and two left out
    // for the helper read as "left 3".
    uninstallLog(services_).info("Uninstall moved {} items, left {}", report.trashed.size(), report.skipped.size());
    const auto& environment = services_.environment();
    if (environment.announce)
        environment.announce(support::trFormat(
            "Applications", "Moved {0, plural, one {# item} other {# items}} to the Trash.")(report.trashed.size()));
    // Needs the setting to be present and on. The event carries two counts and a byte total, no
    // names or paths.
    if (environment.usageStatisticsOn && environment.usageStatisticsOn() && environment.sendUsageEvent)
        environment.sendUsageEvent("app_uninstalled", support::json::Json{{"moved", report.trashed.size()},
                                                                          {"skipped", report.skipped.size()},
                                                                          {"bytes", report.trashedBytes()}});
    // An entry for a bundle that did not move would hide a later removal from the panel agent.
    if (capture.markedBundle) {
        const auto& bundle = *capture.markedBundle;
        // The bundle left if it is among the trashed items or if a command for its path ended
        // without a problem, which is the Flatpak case.
        const bool moved =
            std::any_of(report.trashed.begin(), report.trashed.end(),
                        [&](const cleanup::TrashedItem& item) { return item.path == bundle; }) ||
            std::any_of(report.commands.begin(), report.commands.end(), [&](const cleanup::CommandOutcome& outcome) {
                return outcome.path == bundle && !outcome.problem;
            });
        if (!moved) {
            auto defaults = services_.defaults();
            // Read again rather than kept from the start, since the run may have taken long and
            // the value may have changed meanwhile.
            auto entries = readUninstalling(defaults);
            if (entries.erase(*capture.markedBundle))
                (void)defaults.set(uninstallingKey, platform::PlistValue{entries});
        }
    }

    Q_EMIT putBackUndoOffered(report, support::trText("Applications", "Uninstall"));

    ModelGuard<ApplicationsFeature> guard(this, services_.lifetime());
    // A chain that runs when the receiver of itemsMoved calls it: the space report, the change
    // signal, for a removed application the history, and last the page. The capture is moved from
    // link to link, and each link tests the guard again.
    auto refresh = [guard, capture = std::move(capture)]() mutable {
        if (!guard) return;
        auto refreshed = [guard, capture = std::move(capture)]() mutable {
            if (!guard) return;
            Q_EMIT guard->trashAndHistoryChanged();
            // The last link on every path, so that the page is loaded after the history has been
            // changed.
            auto reload = [guard] {
                if (guard) guard->loadApplications(true);
            };
            if (!capture.isRemovedApp) {
                reload();
                return;
            }
            // A removed application whose files are all gone leaves the space history.
            guard->historyStore(
                [guard, capture = std::move(capture), reload](std::shared_ptr<history::HistoryStore> store) mutable {
                    if (!guard) return;
                    if (!store) {
                        reload();
                        return;
                    }
                    // Looking at the files happens away from the model's thread. The reload
                    // follows whether or not the application was forgotten.
                    inBackground(
                        &guard->services_,
                        [store, capture = std::move(capture)] {
                            std::error_code error;
                            // The links themselves are looked at, so a link with a missing target
                            // still counts as present. So does a path that cannot be read, since
                            // that is not "not found". With three leftovers of which one was not
                            // chosen, the loop returns false and the application stays in the
                            // history.
                            for (const auto& path : capture.leftoverPaths)
                                if (std::filesystem::symlink_status(path, error).type() !=
                                    std::filesystem::file_type::not_found)
                                    return false;
                            (void)store->forgetRemovedApp(capture.bundleID, capture.root);
                            return true;
                        },
                        [reload](bool) { reload(); });
                });
        };
        // Without a space report to refresh, the chain goes on directly; otherwise the page would
        // not be loaded again.
        if (guard->neighbours_.refreshSpaceReport)
            guard->neighbours_.refreshSpaceReport(std::move(refreshed));
        else
            refreshed();
    };
    Q_EMIT itemsMoved(report, {}, revision, std::move(refresh));
}

// Asks for the trashed items of the finished run to be put back. It needs the run's identifier and
// does nothing while another put back is going on.
void ApplicationsFeature::putBackUninstall() {
    if (!uninstallReview_ || uninstallReview_->phase.kind != PhaseKind::finished) return;
    const auto& report = uninstallReview_->phase.report;
    if (!report || !report->runID || cleanup_.isPuttingBack()) return;
    // The results come through a callback, so the identifier keeps them from being written into a
    // review opened since.
    const auto id = uninstallReview_->id;
    ModelGuard<ApplicationsFeature> guard(this, services_.lifetime());
    Q_EMIT putBackRequested(
        report->trashed, *report->runID, [guard, id](bool refused, std::vector<cleanup::PutBack::Result> results) {
            // A refused put back stores nothing, so that Put Back stays offered.
            if (!guard || refused || !guard->uninstallReview_ || guard->uninstallReview_->id != id) return;
            guard->mutateUninstallReview(
                [&](std::optional<UninstallReview>& review) { review->putBack = std::move(results); });
        });
}

// Connects the feature's seams to the real platform and to the feature's own methods. The lambdas
// capture nothing and get the feature as an argument. runGroups is not set here, and
// startUninstall falls back to the engine's runner when it is empty.
void fillApplications(ApplicationsEnvironment& applications) {
    auto& seams = applications;
    seams.runningInstances = [] {
        std::vector<Instance> instances;
        // Only the processes of the user running this program are listed.
        for (auto& [pid, origin] : platform::runningApplicationOrigins(::getuid())) {
            Instance instance{pid, std::move(origin.identifier), {}};
            // A process from a bundle carries the bundle's folder, one from an AppImage the file
            // itself. belongsTo handles both, and an empty path leaves just the identifier to
            // match.
            instance.bundlePath = !origin.bundle.empty() ? std::move(origin.bundle) : std::move(origin.appImage);
            instances.push_back(std::move(instance));
        }
        return instances;
    };
    seams.terminateInstance = [](const Instance& instance, bool force) {
        platform::signalApplication(instance.pid, instance.identifier, ::getuid(), force);
    };
    seams.stopJobs = [](const std::vector<uninstaller::BackgroundItems::UserJob>& jobs) {
        // A new object for each call is enough, because what starting needs to know about the
        // stopped jobs is in the outcomes.
        return uninstaller::BackgroundItems().stop(jobs);
    };
    seams.startJobs = [](const std::vector<uninstaller::BackgroundItems::Outcome>& outcomes) {
        return uninstaller::BackgroundItems().start(outcomes);
    };
    seams.selectedApplication = [](const ApplicationsFeature& feature) { return feature.applicationsPage().selection; };
    seams.selectedRemovedApp = [](const ApplicationsFeature& feature) {
        return feature.applicationsPage().removedSelection;
    };
    seams.canBeginUninstall = [](const ApplicationsFeature& feature) { return feature.canBeginUninstall(); };
    seams.isApplicationBlocked = [](const ApplicationsFeature& feature, const std::string& id) {
        const auto* row = feature.applicationsPage().row(id);
        // An identifier with no row on the page reads as not blocked.
        return row && row->blocked.has_value();
    };
    seams.beginUninstall = [](ApplicationsFeature& feature, const std::string& id) { feature.beginUninstall(id); };
    seams.beginLeftoverReview = [](ApplicationsFeature& feature, const std::string& id) {
        feature.beginLeftoverReview(id);
    };
    seams.reloadApplications = [](ApplicationsFeature& feature) { feature.loadApplications(true); };
    seams.loadApplications = [](ApplicationsFeature& feature, bool force, std::function<void()> done) {
        feature.loadApplications(force, std::move(done));
    };
}

// Binds the page's actions to the feature by reference, so the feature must outlive the commands
// and whoever holds them.
ApplicationsCommands applicationsCommands(ApplicationsFeature& applications) {
    ApplicationsCommands commands;
    commands.loadApplications = [&applications](bool force) { applications.loadApplications(force); };
    commands.beginUninstall = [&applications](const std::string& id) { applications.beginUninstall(id); };
    commands.beginLeftoverReview = [&applications](const std::string& id) { applications.beginLeftoverReview(id); };
    commands.quitReviewedApp = [&applications] { applications.quitReviewedApp(); };
    commands.confirmUninstall = [&applications] { applications.confirmUninstall(); };
    commands.stopUninstall = [&applications] { applications.stopUninstall(); };
    commands.putBackUninstall = [&applications] { applications.putBackUninstall(); };
    return commands;
}

}  // namespace app
