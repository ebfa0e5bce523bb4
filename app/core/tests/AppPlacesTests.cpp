/*
 * Checks how the app's folders follow from the bundle identifier, the environment and the launch
 * arguments, and when crash reporting and hang tracking are active. The path tests mostly pass a
 * map in place of the real environment. Tests that change variables or need a fresh
 * AppPlaces::shared() run in child processes, so that nothing carries over. The crash tests
 * install recording clients in the process-wide slot and read back what these were told.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <thread>

#include "app/core/AppPlaces.h"
#include "app/testing/TestEnvironment.h"
#include "support/testing/TempFolder.h"

namespace app {
namespace {

using support::testing::TempFolder;
using testing::inChildProcess;

// A name that is not in the map gives null, as getenv does. The function holds its own copy of the
// map and the returned pointers lead into that copy, so they last no longer than it does.
std::function<const char*(const char*)> environmentOf(const std::map<std::string, std::string>& values) {
    return [values](const char* name) -> const char* {
        auto it = values.find(name);
        return it == values.end() ? nullptr : it->second.c_str();
    };
}

TEST(AppPlaces, SupportFolderAndScanRoot) {
    const auto environment = environmentOf({{"HOME", "/home/robin"}, {"XDG_DATA_HOME", "/data"}});
    // XDG_DATA_HOME moves only the support folder; XDG_CACHE_HOME is not set here, so the cache
    // falls back to .cache under HOME.
    const auto places = AppPlaces::make(std::string("org.example.App"), environment, {});
    EXPECT_EQ(places.supportFolder, "/data/org.example.App");
    EXPECT_EQ(places.cache(), "/home/robin/.cache/org.example.App");
    EXPECT_EQ(AppPlaces::make(std::string("org.example.App"),
                              environmentOf({{"HOME", "/home/robin"}, {"XDG_CACHE_HOME", "/c"}}), {})
                  .cache(),
              "/c/org.example.App");
    EXPECT_EQ(places.scanRoot, "/");
    EXPECT_EQ(places.fixtureRoot, std::nullopt);
    EXPECT_EQ(places.context, rules::PathContext::current());

    // No identifier (or an empty one), a relative XDG_DATA_HOME.
    const auto fallback = environmentOf({{"HOME", "/home/robin"}, {"XDG_DATA_HOME", "relative"}});
    // The relative value is ignored, as the XDG base directory rules ask, and the default under
    // HOME is used. A missing and an empty identifier both lead to the same fallback name.
    EXPECT_EQ(AppPlaces::make(std::nullopt, fallback, {}).supportFolder, "/home/robin/.local/share/org.pardle.Pardle");
    EXPECT_EQ(AppPlaces::make(std::string(), fallback, {}).supportFolder, "/home/robin/.local/share/org.pardle.Pardle");
    // The caches folder is the base alone, with no identifier appended.
    EXPECT_EQ(userCachesFolder(environmentOf({{"HOME", "/home/robin"}})), "/home/robin/.cache");
    EXPECT_EQ(userCachesFolder(environmentOf({{"HOME", "/h"}, {"XDG_CACHE_HOME", "/c"}})), "/c");
}

TEST(AppPlaces, FixtureRootFromArgumentsOrEnvironment) {
    const auto none = environmentOf({});
    const auto variable = environmentOf({{"PARDLE_FIXTURE_ROOT", "/fixture/env/"}});
    EXPECT_EQ(fixtureRootOf({}, none), std::nullopt);
    EXPECT_EQ(fixtureRootOf({"-FixtureRoot", "/fx"}, none), "/fx");
    // When the argument is repeated, the last one wins.
    EXPECT_EQ(fixtureRootOf({"-FixtureRoot", "/a", "-FixtureRoot", "/b"}, none), "/b");
    // A flag without a value and a relative path both count as no fixture, rather than as an
    // error.
    EXPECT_EQ(fixtureRootOf({"-FixtureRoot"}, none), std::nullopt);
    EXPECT_EQ(fixtureRootOf({"-FixtureRoot", "relative"}, none), std::nullopt);
    // The trailing slash is dropped, so paths can be appended to the root without doubling it.
    EXPECT_EQ(fixtureRootOf({}, variable), "/fixture/env");
    // The argument wins over the variable when both are given.
    EXPECT_EQ(fixtureRootOf({"-FixtureRoot", "/arg"}, variable), "/arg");

    // The fixture run's context lives inside the fixture.
    const auto places =
        AppPlaces::make(std::string("id"), environmentOf({{"HOME", "/home/robin"}}), {"-FixtureRoot", "/fx"});
    EXPECT_EQ(places.fixtureRoot, "/fx");
    EXPECT_EQ(places.context.root(), "/fx");
    EXPECT_EQ(places.context.home(), "/fx/Users/tester");
    // The scan root does not move into the fixture; the context's root carries that prefix.
    EXPECT_EQ(places.scanRoot, "/");
}

TEST(AppPlaces, FixtureTrashIsOnlyTheFixtureHomeTrash) {
    TempFolder root;
    const auto environment = environmentOf({{"HOME", testing::testHome()}});
    const auto places = AppPlaces::make(std::string("id"), environment, {"-FixtureRoot", root.path()});
    // The same places object gives an empty list now and one entry after the folder is made, so
    // the disk is looked at on each call.
    EXPECT_TRUE(places.trashFolders().empty());
    std::filesystem::create_directories(root.path() + "/Users/tester/.Trash");
    // Comparing the whole list also rules out any further folder, such as a Trash outside the
    // fixture.
    EXPECT_EQ(places.trashFolders(), std::vector<std::string>{root.path() + "/Users/tester/.Trash"});
}

TEST(AppPlaces, UserTrashWithoutFixture) {
    const auto places = AppPlaces::make(std::string("id"), processEnvironment, {});
    const auto folders = places.trashFolders();
    // What is listed at this point depends on the machine, so the loop also passes on an empty
    // list.
    for (const auto& folder : folders) EXPECT_FALSE(folder.starts_with("/fx"));
    // The home Trash is listed once it exists (XDG_DATA_HOME points into the test home).
    std::filesystem::create_directories(testing::testHome() + "/.local/share/Trash/files");
    // A freedesktop.org Trash consists of both "files" and "info", so the test makes the pair.
    std::filesystem::create_directories(testing::testHome() + "/.local/share/Trash/info");
    const auto after = places.trashFolders();
    // Stops the test on an empty list, where front() would be undefined. Only the first entry is
    // compared, as Trash folders of other volumes may follow.
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.front(), testing::testHome() + "/.local/share/Trash");
}

TEST(AppPlaces, SharedIsBuiltOnceFromTheLaunch) {
    EXPECT_TRUE(inChildProcess([] {
        ::setenv("XDG_DATA_HOME", "/data-home", 1);
        ::unsetenv("PARDLE_FIXTURE_ROOT");
        const char* argv[] = {"Pardle", "-FixtureRoot", "/fixture"};
        // Has to come before the first shared() call, which fixes the places for the rest of the
        // process.
        AppPlaces::setLaunchArguments(3, argv);
        std::atomic<const AppPlaces*> seen[4] = {};
        std::vector<std::thread> threads;
        // Four threads race for the first call, each writing its own slot; differing addresses
        // would mean that more than one object was built.
        for (auto& slot : seen) threads.emplace_back([&slot] { slot = &AppPlaces::shared(); });
        for (auto& thread : threads) thread.join();
        for (auto& slot : seen)
            if (slot.load() != seen[0].load()) return false;
        const auto& places = AppPlaces::shared();
        // Later changes are not seen.
        ::setenv("XDG_DATA_HOME", "/elsewhere", 1);
        // The support folder must still name /data-home although the variable has changed since,
        // and a fixture given by argument moves the home but not the support folder.
        return &AppPlaces::shared() == &places && places.fixtureRoot == "/fixture" &&
               places.supportFolder == "/data-home/org.pardle.Pardle" &&
               places.context.home() == "/fixture/Users/tester";
    }));
    // A new child, where no launch arguments were set, so the variable alone decides.
    EXPECT_TRUE(inChildProcess([] {
        ::setenv("XDG_DATA_HOME", "/data-home", 1);
        ::setenv("PARDLE_FIXTURE_ROOT", "/from-env", 1);
        return AppPlaces::shared().fixtureRoot == "/from-env";
    }));
    EXPECT_TRUE(inChildProcess([] {
        ::unsetenv("PARDLE_FIXTURE_ROOT");
        const auto& places = AppPlaces::shared();
        return !places.fixtureRoot && places.context == rules::PathContext::current();
    }));
}

}  // namespace
}  // namespace app

#include <thread>

#include "app/core/CrashSetup.h"
#include "crash-reports/CrashReporting.h"

namespace app {
namespace {

TEST(CrashSetup, NeverStartsWithoutOutsideServicesOrWithoutEndpoint) {
    EXPECT_TRUE(testing::inChildProcess([] {
        // The client counts its starts, so a start followed by a stop would be noticed too.
        auto client = std::make_shared<crash_reports::RecordingCrashClient>();
        crash_reports::installCrashClient(client);
        // A test program has no bundle, so no endpoint.
        return !startCrashReporting(false) && !startCrashReporting(true) && !client->isRunning() &&
               client->startCount() == 0;
    }));
}

// Keeps a frame of its own on the stack: noinline stops it from merging into the caller, and the
// asm barrier after the call keeps that call from becoming a tail call that would replace this
// frame.
[[gnu::noinline]] std::optional<MainThreadWatchdog::HangTracking> hangTrackingAskedHere() {
    auto tracking = appHangTracking();
    asm volatile("" ::: "memory");
    return tracking;
}

TEST(CrashSetup, HangsAreTrackedAsTheClientSaysWithTheMainThreadsFrames) {
    auto client = std::make_shared<crash_reports::RecordingCrashClient>();
    crash_reports::installCrashClient(client);
    EXPECT_FALSE(appHangTracking().has_value());  // not running
    const crash_reports::ReportScrubber scrubber("/opt/Pardle.app", {}, {});
    client->start([&](crash_reports::CrashReportOptions& options) {
        crash_reports::configureCrashReportOptions(options, "https://r.example.org/1", scrubber, "r", "/c");
    });
    // Asked on this thread, which plays the main thread: blocked in the test, it answers.
    const auto tracking = hangTrackingAskedHere();
    ASSERT_TRUE(tracking.has_value());
    EXPECT_EQ(tracking->threshold, std::chrono::milliseconds(2000));
    // record runs on a second thread while this one waits in join, yet the event has to show this
    // thread's frames. The 2003 ms passed here return in the message, whereas 2000 is only the
    // threshold.
    std::thread watchdog([&] { tracking->record(std::chrono::milliseconds(2003)); });
    watchdog.join();
    const auto events = client->events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].exceptions[0].value, "App hanging for at least 2003 ms.");
    ASSERT_EQ(events[0].threads.size(), 1u);
    ASSERT_TRUE(events[0].threads[0].stacktrace.has_value());
    // The test's name is searched for as a part of the function name, since symbol names carry
    // more around it; a frame without a name counts as an empty string.
    bool blockedInThisTest = false;
    for (const auto& frame : events[0].threads[0].stacktrace->frames)
        blockedInThisTest =
            blockedInThisTest || frame.function.value_or("").find("HangsAreTracked") != std::string::npos;
    EXPECT_TRUE(blockedInThisTest);

    // This client runs with the same options except for hang tracking, so the empty answer comes
    // from the switch and not from a stopped client.
    auto off = std::make_shared<crash_reports::RecordingCrashClient>();
    crash_reports::installCrashClient(off);
    off->start([&](crash_reports::CrashReportOptions& options) {
        crash_reports::configureCrashReportOptions(options, "https://r.example.org/1", scrubber, "r", "/c");
        options.enableAppHangTracking = false;
    });
    EXPECT_FALSE(appHangTracking().has_value());
    // The installed client is process-wide, so the recording one is replaced before other tests
    // run.
    crash_reports::installCrashClient(std::make_shared<crash_reports::FileCrashClient>(crash_reports::CrashHandlers{}));
}

}  // namespace
}  // namespace app
