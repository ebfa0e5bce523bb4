#pragma once
// A model for the applications feature's tests: manual executors and clock, a fixture root (or a
// temporary home on the real root) holding application bundles, an AppImage, a user Flatpak app and
// leftovers in this platform's places, and recording fakes of the system's seams.

#include <sys/wait.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app-evidence/tests/Fixtures.h"
#include "app/applications/ApplicationsFeature.h"
#include "app/shell/AppModel.h"
#include "app/testing/TestKit.h"
#include "history/HistoryStore.h"
#include "support/testing/TempFolder.h"

namespace app::testing {

namespace afs = std::filesystem;

inline void writeBytes(const std::string& path, std::size_t bytes) {
    afs::create_directories(afs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

/// A ".app" bundle with an identifier and an executable of the given size.
inline std::string makeApp(const std::string& path, const std::string& bundleID, std::size_t bytes = 4000) {
    app_evidence::fixtures::makeBundle(path, {{"CFBundleIdentifier", bundleID},
                                              {"CFBundleName", afs::path(path).stem().string()},
                                              {"CFBundleExecutable", "Main"}});
    writeBytes(path + "/Contents/MacOS/Main", bytes);
    return path;
}

/// A user Flatpak app deployed in the installation.
inline void makeFlatpak(const std::string& installation, const std::string& id, const std::string& name) {
    const std::string commit = installation + "/app/" + id + "/x86_64/stable/abc";
    app_evidence::fixtures::writeFile(commit + "/metadata", "[Application]\nname=" + id + "\ncommand=run\n");
    app_evidence::fixtures::writeFile(commit + "/export/share/applications/" + id + ".desktop",
                                      "[Desktop Entry]\nName=" + name + "\n");
    writeBytes(commit + "/files/bin/run", 3000);
    afs::create_directory_symlink("abc", installation + "/app/" + id + "/x86_64/stable/active");
    afs::create_directory_symlink("x86_64/stable", installation + "/app/" + id + "/current");
}

struct ApplicationsRig : ManualExecutors {
    support::testing::TempFolder folder{"pardle-apps"};
    std::string root = folder.path() + "/root";
    std::string home = root + "/Users/tester";
    std::string support = folder.path() + "/Support";
    bool fixture = true;
    /// A minute after the real time: the fixture's files, made now, are not changes of the future.
    std::shared_ptr<support::ManualClock> clock =
        std::make_shared<support::ManualClock>(support::Date::fromUnix(static_cast<double>(::time(nullptr)) + 60));
    std::shared_ptr<UndoManager> undo = std::make_shared<UndoManager>();

    std::vector<std::string> announcements;
    std::vector<std::pair<std::string, std::string>> events;
    std::vector<std::pair<int, bool>> signalled;  ///< pid, force
    std::vector<ApplicationsEnvironment::RunningInstance> instances;
    bool realProcesses = false;
    int lastOpenedAsked = 0;
    std::function<void(AppModelEnvironment&)> adjust;

    ApplicationsRig() { afs::create_directories(home); }

    AppPlaces places() const {
        if (fixture) return AppPlaces{rules::PathContext(root, home), root, support, root};
        return AppPlaces{rules::PathContext("/", home), "/", support, std::nullopt};
    }

    AppModelEnvironment environment() {
        AppModelEnvironment env;
        env.mainExecutor = main;
        env.backgroundExecutor = background;
        env.clock = clock;
        env.places = places();
        env.bundleIdentifier = "org.example.Pardle";
        env.journalSource = "Pardle test";
        env.announce = [this](const std::string& text) { announcements.push_back(text); };
        env.usageStatisticsOn = [] { return true; };
        env.sendUsageEvent = [this](const std::string& name, const support::json::Json& properties) {
            events.emplace_back(name, properties.dump());
        };
        env.lastOpened = [this](const std::string&) {
            ++lastOpenedAsked;
            return std::optional(support::Date{1000});
        };
        fillApplications(env.applications);
        if (!realProcesses) {
            env.applications.runningInstances = [this] { return instances; };
            env.applications.terminateInstance = [this](const ApplicationsEnvironment::RunningInstance& instance,
                                                        bool force) { signalled.emplace_back(instance.pid, force); };
        }
        env.applications.stopJobs = [](const auto&) { return std::vector<uninstaller::BackgroundItems::Outcome>{}; };
        env.applications.startJobs = [](const auto&) { return 0; };
        if (adjust) adjust(env);
        return env;
    }

    std::unique_ptr<AppModel> model() {
        auto model = std::make_unique<AppModel>(SnapshotStore{support + "/Scans"},
                                                *platform::UserDefaults::suite("org.example.Pardle", folder.path()),
                                                std::nullopt, environment());
        model->setWindowUndoManager(undo);
        return model;
    }

    /// Loads the page and measures it.
    void load(AppModel& model) {
        bool done = false;
        model.applications().loadApplications(true, [&] { done = true; });
        runUntil([&] { return done && !model.applications().applicationsPage().isMeasuring; });
        runAll();
    }

    /// The open review once it is ready (or finished, or gone).
    const UninstallReview* waitForReview(AppModel& model, UninstallReview::Phase::Kind kind) {
        runUntil([&] {
            const auto& review = model.applications().uninstallReview();
            return !review || review->phase.kind == kind;
        });
        runAll();
        const auto& review = model.applications().uninstallReview();
        return review ? &*review : nullptr;
    }

    /// A history store in the support folder with a recorded removal of the identity.
    void recordRemoval(const app_evidence::AppIdentity& identity) {
        auto store = history::HistoryStore::open(support + "/History").value();
        uninstaller::RemovedAppRecord record{identity, support::Date{100}, true};
        ASSERT_TRUE(store
                        ->recordRemovedApp(identity.bundleID, places().context.root(), support::Date{100},
                                           record.encode().value())
                        .has_value());
    }
};

}  // namespace app::testing
