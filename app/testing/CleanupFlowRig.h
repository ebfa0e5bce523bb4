#pragma once
// A model for the cleanup flow's tests: manual executors and clock, a real home folder made of
// small files dated long ago (so that the five-minute "in use" window passes), analysed with the
// real rules catalog, and recording fakes for the seams of the other pages.

#include <fcntl.h>
#include <sys/stat.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "app/applications/ApplicationsFeature.h"
#include "app/core/NodePaint.h"
#include "app/hubs/HubsFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/shell/AppModel.h"
#include "app/testing/TestEnvironment.h"
#include "app/testing/TestKit.h"
#include "cleanup/run/CleanupRunner.h"
#include "scanner/DiskScanner.h"
#include "support/testing/TempFolder.h"

namespace app::testing {

namespace fs = std::filesystem;

/// Long before the manual clock's now: nothing counts as recently changed.
inline constexpr std::int64_t longAgo = 800'000'000;

/// Dates the path and everything below it at `seconds` (without following links).
inline void backdate(const std::string& path, std::int64_t seconds = longAgo) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    std::error_code error;
    if (fs::is_directory(fs::symlink_status(path, error)))
        for (const auto& entry : fs::directory_iterator(path, error)) backdate(entry.path().string(), seconds);
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

inline void writeFile(const std::string& path, std::size_t bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

/// A review's run that the test drives: it reports the scripted progress values, waits for Stop
/// when asked to, and answers the scripted report.
struct ScriptedRunner {
    std::mutex mutex;
    std::condition_variable_any changed;
    int calls = 0;
    std::vector<std::vector<std::string>> stepIDs;
    /// Called from the run's worker with the progress callback, before the report is answered.
    std::function<void(const std::function<void(const cleanup::CleanupProgress&)>&)> script;
    bool waitsForStop = false;
    bool started = false;
    cleanup::CleanupReport report;

    cleanup::CleanupReport operator()(const std::vector<cleanup::CleanupStep>& steps,
                                      const cleanup::CleanupEnvironment&,
                                      const std::function<void(const cleanup::CleanupProgress&)>& progress,
                                      std::stop_token stop) {
        std::vector<std::string> ids;
        for (const auto& step : steps) ids.push_back(step.id);
        {
            std::lock_guard lock(mutex);
            ++calls;
            stepIDs.push_back(ids);
            started = true;
        }
        changed.notify_all();
        if (script) script(progress);
        auto answer = report;
        if (waitsForStop) {
            std::unique_lock lock(mutex);
            changed.wait(lock, stop, [] { return false; });
            answer.wasCancelled = true;
        }
        return answer;
    }
};

struct FlowRig : ManualExecutors {
    support::testing::TempFolder folder{"pardle-flow"};
    std::string home = folder.path() + "/home";
    std::shared_ptr<support::ManualClock> clock = std::make_shared<support::ManualClock>();
    std::shared_ptr<UndoManager> undo = std::make_shared<UndoManager>();

    // What the fakes saw and answer.
    std::vector<std::string> announcements;
    std::vector<std::pair<std::string, std::string>> events;
    std::set<std::string> running;
    std::vector<std::string> terminated;
    std::shared_ptr<ScriptedRunner> runner;  ///< none: the engine's own runner
    std::vector<HubRow> hubRows;
    std::vector<HubRow> hubSelected;
    std::optional<std::string> chosenApp;
    std::optional<std::string> chosenRemovedApp;
    bool uninstallAllowed = true;
    std::set<std::string> blockedApps;
    std::vector<std::string> calls;  ///< "uninstall:<id>", "leftovers:<id>", "hub", "hubTools", "applications"
    /// Last changes to the environment a test makes.
    std::function<void(AppModelEnvironment&)> adjust;

    FlowRig() { fs::create_directories(home); }

    AppPlaces places() const {
        AppPlaces places{rules::PathContext("/", home), home, folder.path() + "/Support", std::nullopt};
        return places;
    }

    AppModelEnvironment environment() {
        AppModelEnvironment env;
        env.mainExecutor = main;
        env.backgroundExecutor = background;
        env.clock = clock;
        env.places = places();
        env.bundleIdentifier = "org.example.Pardle";
        env.journalSource = "Pardle test";
        env.scan.paint = makeNodePaint;
        env.announce = [this](const std::string& text) { announcements.push_back(text); };
        env.usageStatisticsOn = [] { return true; };
        env.sendUsageEvent = [this](const std::string& name, const support::json::Json& properties) {
            events.emplace_back(name, properties.dump());
        };
        env.cleanup.runningApplications = [this] { return running; };
        env.cleanup.terminateApplications = [this](const std::string& id) { terminated.push_back(id); };
        if (runner)
            env.cleanup.runCleanupSteps = [runner = runner](const auto& steps, const auto& environment,
                                                            const auto& progress, std::stop_token stop) {
                return (*runner)(steps, environment, progress, stop);
            };
        env.hubs.hubCleanupTitle = [](const HubsFeature&, SidebarItem) { return std::string("Remove 2 Caches\u2026"); };
        env.hubs.hubRowsForCleanup = [this](const HubsFeature&, SidebarItem) { return hubRows; };
        env.hubs.selectedHubRows = [this](const HubsFeature&, SidebarItem) { return hubSelected; };
        env.hubs.reviewHubRows = [this](HubsFeature&, SidebarItem, std::vector<HubRow>) { calls.push_back("hub"); };
        env.hubs.refreshHubTools = [this](HubsFeature&) { calls.push_back("hubTools"); };
        env.applications.canBeginUninstall = [this](const ApplicationsFeature&) { return uninstallAllowed; };
        env.applications.selectedApplication = [this](const ApplicationsFeature&) { return chosenApp; };
        env.applications.selectedRemovedApp = [this](const ApplicationsFeature&) { return chosenRemovedApp; };
        env.applications.isApplicationBlocked = [this](const ApplicationsFeature&, const std::string& id) {
            return blockedApps.count(id) > 0;
        };
        env.applications.beginUninstall = [this](ApplicationsFeature&, const std::string& id) {
            calls.push_back("uninstall:" + id);
        };
        env.applications.beginLeftoverReview = [this](ApplicationsFeature&, const std::string& id) {
            calls.push_back("leftovers:" + id);
        };
        env.applications.reloadApplications = [this](ApplicationsFeature&) { calls.push_back("applications"); };
        if (adjust) adjust(env);
        return env;
    }

    std::unique_ptr<AppModel> model(std::optional<PrivilegedHelper> helper = std::nullopt) {
        auto model = std::make_unique<AppModel>(SnapshotStore{folder.path() + "/Support/Scans"},
                                                *platform::UserDefaults::suite("org.example.Pardle", folder.path()),
                                                std::move(helper), environment());
        model->setWindowUndoManager(undo);
        return model;
    }

    /// The home's usual contents: a pip cache, an npm cache, a pnpm store and a document.
    void makeHome() {
        writeFile(home + "/.cache/pip/http/a", 3000);
        writeFile(home + "/.npm/_cacache/b", 2000);
        writeFile(home + "/.pnpm-store/v3/c", 4000);
        writeFile(home + "/Documents/report.pdf", 500);
        backdate(home);
    }

    /// Scans the home and analyses it with the real catalog.
    std::shared_ptr<const ScanDocument> scanHome(std::int64_t revision) {
        auto scan = scanner::DiskScanner::scan(home, {});
        if (!scan) throw std::runtime_error("the home could not be scanned");
        rules::RuleMatcher matcher(realCatalog(), rules::PathContext("/", home), rules::Denylist::builtIn(),
                                   clock->now());
        return std::make_shared<const ScanDocument>(
            ScanDocument::make(std::move(scan).value(), matcher, revision, clock->now(), makeNodePaint));
    }

    /// Installs a fresh scan of the home as the model's document.
    void install(AppModel& model) {
        model.scan().setDocument(scanHome(model.nextRevision()));
        model.matcher = model.scan().document()->matcher;
    }

    /// The analysis item of a path below the home; -1 when there is none.
    static std::int64_t itemAt(const AppModel& model, const std::string& path) {
        auto node = model.scan().document()->scan.tree.nodeAtPath(path);
        if (!node) return -1;
        auto found = model.scan().document()->index.itemByNode.find(*node);
        return found == model.scan().document()->index.itemByNode.end() ? -1 : found->second;
    }
    std::int64_t item(const AppModel& model, const std::string& relative) const {
        return itemAt(model, home + "/" + relative);
    }
};

}  // namespace app::testing
