// The application-folder watcher with real inotify on fixture trees, a manual clock and the Qt
// event loop.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "agent/core/AgentWatcher.h"
#include "agent/core/QtMainExecutor.h"
#include "agent/core/tests/AppFixtures.h"
#include "agent/core/tests/ServeUntil.h"
#include "platform/defaults/UserDefaults.h"
#include "support/testing/TempFolder.h"

namespace agent {
namespace {

using testing::serveUntil;

namespace fs = std::filesystem;
using testing::makeAppImage;
using testing::makeBundle;
using testing::makeFlatpak;

struct WatcherFixture {
    support::testing::TempFolder temp{"agent-watcher"};
    std::string root = temp.path() + "/root";
    std::string home = root + "/Users/tester";
    std::string applications = root + "/Applications";
    std::string homeApplications = home + "/Applications";
    std::string trash = home + "/.Trash/files";
    std::string flatpaks = root + "/var/lib/flatpak/app";
    support::ManualClock clock;
    std::shared_ptr<QtMainExecutor> main = std::make_shared<QtMainExecutor>();
    std::vector<AgentWatcher::Removal> removals;
    int installedQuestions = 0;
    /// The system's answer to "is this application installed elsewhere?": no, unless a test says.
    std::function<bool(const std::string& bundleID)> installedElsewhere = [](const std::string&) { return false; };
    std::unique_ptr<AgentWatcher> watcher;

    WatcherFixture() {
        fs::create_directories(applications);
        fs::create_directories(homeApplications);
        fs::create_directories(trash);
    }

    /// The executor the watcher posts to; the event loop's when none.
    std::shared_ptr<support::Executor> executor;

    AgentWatcher& start(const std::string& atRoot = {}) {
        AgentWatcher::Options options;
        const std::string r = atRoot.empty() ? root : atRoot;
        options.places = uninstaller::UninstallPlaces(rules::PathContext(r, home), true);
        options.trashFolder = trash;
        options.appDomain = "org.example.App";
        options.defaultsFolder = temp.path() + "/config";
        options.clock = &clock;
        options.main = executor ? executor : main;
        options.isInstalled = [this](const std::string& bundleID) {
            ++installedQuestions;
            return installedElsewhere(bundleID);
        };
        watcher = std::make_unique<AgentWatcher>(options);
        watcher->onRemoval = [this](const AgentWatcher::Removal& removal) { removals.push_back(removal); };
        watcher->start();
        EXPECT_TRUE(serveUntil([&] { return watcher->hasStarted(); }));
        return *watcher;
    }

    /// After a change: the batch opens, 2 s later the check is scheduled, 10 s after that it runs.
    void settle() {
        const int before = watcher->checksDone();
        const int batches = watcher->batchesEnded();
        ASSERT_TRUE(serveUntil([&] { return watcher->isGathering(); })) << "no event arrived";
        clock.advance(AgentWatcher::gatherSeconds);
        ASSERT_TRUE(serveUntil([&] { return watcher->batchesEnded() == batches + 1; }));
        clock.advance(AgentWatcher::checkDelaySeconds);
        ASSERT_TRUE(serveUntil([&] { return watcher->checksDone() == before + 1; }));
    }

    std::vector<std::string> paths() const {
        std::vector<std::string> out;
        for (const auto& [path, identity] : watcher->inventory()) out.push_back(path);
        return out;
    }

    void uninstalling(const std::string& path, support::Date date, bool withANumber = false) {
        auto defaults = platform::UserDefaults::suite("org.example.App", temp.path() + "/config");
        platform::PlistDictionary apps;
        apps[path] = platform::PlistValue{platform::PlistDate{date.sinceReferenceDate}};
        if (withANumber) apps["/elsewhere"] = platform::PlistValue{std::int64_t{5}};
        ASSERT_TRUE(defaults->set("uninstallingApps", platform::PlistValue{apps}));
    }
};

TEST(AgentWatcherRun, MovesRenamesAndUpdatesReportNothing) {
    WatcherFixture f;
    const auto foo = makeBundle(f.applications, "Foo", "com.example.Foo");
    makeAppImage(f.homeApplications, "Tool-1.2-x86_64.AppImage");
    makeFlatpak(f.flatpaks, "org.example.Flat", "Flat");
    auto& watcher = f.start();
    EXPECT_EQ(watcher.inventory().size(), 3u);
    EXPECT_EQ(watcher.watchedFolders(), (std::vector<std::string>{f.applications, f.homeApplications, f.flatpaks}));

    fs::rename(foo, f.homeApplications + "/Foo.app");  // between the folders
    f.settle();
    fs::rename(f.homeApplications + "/Foo.app", f.homeApplications + "/Foo Renamed.app");
    f.settle();
    // An update in place: its Info.plist rewritten, a new file beside the bundle.
    makeBundle(f.homeApplications, "Foo Renamed", "com.example.Foo", "2.0");
    fs::create_directories(f.homeApplications + "/Games");  // a sub-folder the discovery reads
    f.settle();
    EXPECT_TRUE(f.removals.empty());
    EXPECT_EQ(watcher.inventory().count(f.homeApplications + "/Foo Renamed.app"), 1u);
    EXPECT_EQ(watcher.inventory().at(f.homeApplications + "/Foo Renamed.app").version, "2.0");
    const auto& watched = watcher.watchedFolders();
    EXPECT_NE(std::find(watched.begin(), watched.end(), f.homeApplications + "/Games"), watched.end());
    EXPECT_EQ(f.installedQuestions, 0);  // under a fixture root the system is never asked
}

TEST(AgentWatcherRun, TrashDeletionCaseAndFlatpak) {
    WatcherFixture f;
    const auto foo = makeBundle(f.applications, "Foo", "com.example.Foo");
    const auto bar = makeBundle(f.applications, "Bar", "com.example.Bar");
    makeBundle(f.applications, "Baz", "com.example.baz");
    const auto flat = makeFlatpak(f.flatpaks, "org.example.Flat", "Flat");
    auto& watcher = f.start();
    ASSERT_EQ(watcher.inventory().size(), 4u);

    fs::rename(foo, f.trash + "/Foo.app");
    f.settle();
    ASSERT_EQ(f.removals.size(), 1u);
    EXPECT_EQ(f.removals[0].identity.bundleID, "com.example.Foo");
    EXPECT_TRUE(f.removals[0].wentToTrash);

    fs::remove_all(bar);
    f.settle();
    ASSERT_EQ(f.removals.size(), 2u);
    EXPECT_FALSE(f.removals[1].wentToTrash);

    // Another case of the same identifier is the same application.
    fs::remove_all(f.applications + "/Baz.app");
    makeBundle(f.homeApplications, "Baz", "COM.example.BAZ");
    f.settle();
    EXPECT_EQ(f.removals.size(), 2u);

    // A Flatpak that goes is removed, never in the Trash (even with a same-named item there).
    fs::create_directories(f.trash + "/org.example.Flat");
    fs::remove_all(flat);
    f.settle();
    ASSERT_EQ(f.removals.size(), 3u);
    EXPECT_EQ(f.removals[2].identity.bundleID, "org.example.Flat");
    EXPECT_FALSE(f.removals[2].wentToTrash);
    EXPECT_EQ(f.installedQuestions, 0);
}

TEST(AgentWatcherRun, TheApplicationRemovingItself) {
    struct Case {
        double age;
        bool withANumber;
        bool reported;
    };
    for (const auto& c : std::vector<Case>{{3599, false, false},
                                           {3600, false, true},
                                           {-300, false, false},  // a little ahead: a clock's skew
                                           {-301, false, true},   // far ahead: not believed
                                           {10, true, true}}) {   // one value not a date: empty
        WatcherFixture f;
        const auto foo = makeBundle(f.applications, "Foo", "com.example.Foo");
        f.start();
        // Dated so that its age at the check (2 s + 10 s from now) is the case's.
        f.uninstalling(foo, f.clock.now().adding(AgentWatcher::gatherSeconds + AgentWatcher::checkDelaySeconds - c.age),
                       c.withANumber);
        fs::remove_all(foo);
        f.settle();
        EXPECT_EQ(f.removals.size(), c.reported ? 1u : 0u) << c.age;
    }
}

TEST(AgentWatcherRun, EventsForAMinuteGiveOneCheckTenSecondsAfterTheLast) {
    WatcherFixture f;
    auto& watcher = f.start();
    for (int i = 0; i < 20; ++i) {
        makeBundle(f.applications, "App" + std::to_string(i), "com.example.App" + std::to_string(i));
        ASSERT_TRUE(serveUntil([&] { return watcher.isGathering(); }));
        f.clock.advance(AgentWatcher::gatherSeconds);
        ASSERT_TRUE(serveUntil([&] { return watcher.batchesEnded() == i + 1; }));
        f.clock.advance(1);  // three seconds between batches
        EXPECT_EQ(watcher.checksDone(), 0);
    }
    f.clock.advance(AgentWatcher::checkDelaySeconds - 1.5);
    QCoreApplication::processEvents();
    EXPECT_EQ(watcher.checksDone(), 0);
    f.clock.advance(0.5);
    ASSERT_TRUE(serveUntil([&] { return watcher.checksDone() == 1; }));
    EXPECT_EQ(watcher.inventory().size(), 20u);
}

/// Passes what is posted on to the event loop, or, while holding, keeps it for the test to run.
class HoldingExecutor final : public support::Executor {
public:
    explicit HoldingExecutor(support::Executor& next) : next_(next) {}
    void post(support::Closure work) override {
        std::lock_guard lock(mutex_);
        if (holding) {
            held_.push_back(std::move(work));
            return;
        }
        next_.post(std::move(work));
    }
    std::size_t heldCount() {
        std::lock_guard lock(mutex_);
        return held_.size();
    }
    /// Waits until `count` closures are held (a hung test ends at the ctest time-out).
    void awaitHeld(std::size_t count) {
        while (heldCount() < count) std::this_thread::yield();
    }
    /// Runs the held closure at `index` on this thread.
    void runHeld(std::size_t index) {
        support::Closure work;
        {
            std::lock_guard lock(mutex_);
            work = std::move(held_.at(index));
            held_.erase(held_.begin() + static_cast<std::ptrdiff_t>(index));
        }
        work();
    }
    std::atomic<bool> holding{false};

private:
    support::Executor& next_;
    std::mutex mutex_;
    std::deque<support::Closure> held_;
};

// A check that comes due while another is under way runs once that one is done: an application
// that appeared after the first check looked is seen, not left until some later change.
TEST(AgentWatcherRun, ACheckDueDuringAnotherRunsAfterIt) {
    QtMainExecutor loop;
    auto holder = std::make_shared<HoldingExecutor>(loop);  // outlives the watcher
    WatcherFixture f;
    f.executor = holder;
    auto& watcher = f.start();
    makeBundle(f.applications, "First", "com.example.First");
    f.settle();
    ASSERT_EQ(watcher.checksDone(), 1);

    // First leaves; its check looks at the folders, and its answer is held back.
    holder->holding = true;
    fs::remove_all(f.applications + "/First.app");
    ASSERT_TRUE(serveUntil([&] { return watcher.isGathering(); }));
    f.clock.advance(AgentWatcher::gatherSeconds);
    holder->awaitHeld(1);
    holder->runHeld(0);  // the batch ends
    f.clock.advance(AgentWatcher::checkDelaySeconds);
    holder->awaitHeld(1);
    holder->runHeld(0);    // the check starts
    holder->awaitHeld(1);  // its answer, held

    // Second arrives after that check looked, and its own check comes due while the first's answer
    // is still out.
    makeBundle(f.applications, "Second", "com.example.Second");
    ASSERT_TRUE(serveUntil([&] { return watcher.isGathering(); }));
    f.clock.advance(AgentWatcher::gatherSeconds);
    holder->awaitHeld(2);
    holder->runHeld(1);
    f.clock.advance(AgentWatcher::checkDelaySeconds);
    holder->awaitHeld(2);
    holder->runHeld(1);  // due while the first check runs

    holder->holding = false;
    holder->runHeld(0);  // the first check's answer: First is gone
    ASSERT_EQ(f.removals.size(), 1u);
    EXPECT_EQ(f.removals[0].identity.bundleID, "com.example.First");
    EXPECT_TRUE(serveUntil([&] { return watcher.checksDone() == 3; })) << "the check that came due was dropped";
    EXPECT_EQ(f.paths(), (std::vector<std::string>{f.applications + "/Second.app"}));
    f.watcher.reset();
}

TEST(AgentWatcherRun, FoldersPresentOrNot) {
    {
        WatcherFixture f;
        fs::remove_all(f.homeApplications);
        auto& watcher = f.start();
        EXPECT_EQ(watcher.watchedFolders(), std::vector<std::string>{f.applications});
    }
    {
        WatcherFixture f;
        fs::remove_all(f.homeApplications);
        fs::remove_all(f.applications);
        auto& watcher = f.start();
        EXPECT_FALSE(watcher.isWatching());
    }
}

TEST(AgentWatcherRun, IsBackUnderAnotherPath) {
    WatcherFixture f;
    const auto foo = makeBundle(f.applications, "Foo", "com.example.Foo");
    auto& watcher = f.start();
    fs::remove_all(foo);
    makeBundle(f.homeApplications, "Foo 2", "com.EXAMPLE.foo");
    auto back = watcher.isBack("com.example.Foo");
    ASSERT_TRUE(serveUntil([&] { return back.isReady(); }));
    EXPECT_TRUE(back.get());
    EXPECT_EQ(watcher.inventory().count(foo), 1u);  // unchanged
    auto gone = watcher.isBack("com.example.Other");
    ASSERT_TRUE(serveUntil([&] { return gone.isReady(); }));
    EXPECT_FALSE(gone.get());
    EXPECT_EQ(f.installedQuestions, 0);
}

TEST(AgentWatcherRun, UnderTheRootTheSystemIsAsked) {
    // The places' root "/" with the home in the fixture: the installed-check is asked for the
    // application gone from the scan.
    WatcherFixture f;
    f.start("/");
    auto back = f.watcher->isBack("com.example.Nowhere");
    ASSERT_TRUE(serveUntil([&] { return back.isReady(); }));
    EXPECT_FALSE(back.get());
    EXPECT_EQ(f.installedQuestions, 1);
}

// Under the root "/" an application gone from the folders that the system says is still installed
// elsewhere (another copy, a package) is not a removal; one it does not know is.
TEST(AgentWatcherRun, AnApplicationStillInstalledElsewhereIsNoRemoval) {
    WatcherFixture f;
    const auto kept = makeBundle(f.homeApplications, "Kept", "com.example.Kept");
    const auto gone = makeBundle(f.homeApplications, "Gone", "com.example.Gone");
    std::vector<std::string> asked;
    f.installedElsewhere = [&](const std::string& bundleID) {
        asked.push_back(bundleID);
        return bundleID == "com.example.Kept";
    };
    auto& watcher = f.start("/");
    ASSERT_EQ(watcher.inventory().count(kept), 1u);
    ASSERT_EQ(watcher.inventory().count(gone), 1u);

    fs::remove_all(kept);
    f.settle();
    EXPECT_EQ(asked, std::vector<std::string>{"com.example.Kept"});
    EXPECT_TRUE(f.removals.empty()) << "installed elsewhere";

    fs::remove_all(gone);
    f.settle();
    ASSERT_EQ(f.removals.size(), 1u);
    EXPECT_EQ(f.removals[0].identity.bundleID, "com.example.Gone");
    EXPECT_FALSE(f.removals[0].wentToTrash);
}

}  // namespace
}  // namespace agent

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
