/*
 * Checks how settings travel from one process to another: saved under an application id in a
 * folder, announced by a notice whose name contains that id, and loaded again by the observer. The
 * values come from the stored settings, so saving has to precede the announcement and the observer
 * must be given the same folder. The exchange runs first through an in-process notice centre and
 * then over a D-Bus session bus, where the test has to wait for delivery.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>

#include "history/HistorySettings.h"
#include "platform/ProcessLauncher.h"
#include "support/testing/TempFolder.h"

namespace history {
namespace {

constexpr const char* appID = "org.example.Pardle";

class Settings : public ::testing::Test {
protected:
    // Each call makes a new object over the same folder, so a later one can show what an earlier
    // one stored.
    platform::UserDefaults appDomain() { return *platform::UserDefaults::suite(appID, folder()); }
    std::string folder() const { return temp.path() + "/config"; }
    support::testing::TempFolder temp;
};

TEST_F(Settings, LoadSaveAndDefaults) {
    auto d = appDomain();
    EXPECT_EQ(HistorySettings::load(d), (HistorySettings{true, false, true, true, true, true}));
    // Values of the wrong type do not make load fail: with a string and an integer under these
    // keys it still returns the defaults.
    ASSERT_TRUE(d.set("lowSpaceAlerts", platform::PlistValue{std::string("no")}));
    ASSERT_TRUE(d.set("menuBarShowsLoad", platform::PlistValue{std::int64_t{1}}));
    EXPECT_EQ(HistorySettings::load(d), HistorySettings{});

    HistorySettings changed{false, true, false, false, true, false};
    ASSERT_TRUE(d.setBool(HistorySettings::Key::menuBarItemHidden, true));
    ASSERT_TRUE(HistorySettings::save(changed, d));
    auto fresh = appDomain();
    EXPECT_EQ(HistorySettings::load(fresh), changed);
    EXPECT_EQ(fresh.boolValue("menuBarItemHidden"), true);  // untouched by save
    EXPECT_EQ(HistorySettings::changedNotificationName(appID), "org.example.Pardle.historySettingsChanged");
    EXPECT_EQ(HistorySettings::changedNotificationName(""), ".historySettingsChanged");
}

TEST_F(Settings, NoticeMakesTheObserverLoadAgain) {
    auto notices = platform::makeInProcessNoticeCenter();
    std::vector<HistorySettings> applied;
    auto observation = HistorySettings::observe(
        *notices, appID, [&](HistorySettings s) { applied.push_back(s); }, folder());
    ASSERT_TRUE(observation);
    HistorySettings changed{false, true, true, true, true, true};
    auto d = appDomain();
    ASSERT_TRUE(HistorySettings::saveAndAnnounce(changed, d, *notices, appID));
    // Checked without waiting, which works because the in-process centre has called the observer
    // by the time saveAndAnnounce returns.
    EXPECT_EQ(applied, (std::vector<HistorySettings>{changed}));
    notices->post("org.example.Other.historySettingsChanged");
    EXPECT_EQ(applied.size(), 1u);
    // Observing lasts as long as this object is held; the next announcement no longer reaches the
    // callback.
    observation.reset();
    ASSERT_TRUE(HistorySettings::saveAndAnnounce(HistorySettings{}, d, *notices, appID));
    EXPECT_EQ(applied.size(), 1u);
}

// The real thing: the settings file on disk and the notice as a D-Bus signal on a private session
// bus. Outside a session made for it the test runs itself again under dbus-run-session.
TEST_F(Settings, RealFileAndSessionBusSignal) {
    // The child is started with this variable set, so it takes the other branch instead of
    // starting a child of its own.
    if (!std::getenv("PARDLE_PRIVATE_SESSION_BUS")) {
        platform::ProcessRequest request;
        request.executable = "/usr/bin/dbus-run-session";
        request.arguments = {"--", "/proc/self/exe", "--gtest_filter=Settings.RealFileAndSessionBusSignal"};
        // The link has to be resolved here: opened by dbus-run-session, /proc/self/exe would name
        // that program and not this test. readlink writes no terminating zero, so the string is
        // built from the returned length.
        char self[4096] = {};
        ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        ASSERT_GT(n, 0);
        request.arguments[1] = std::string(self, static_cast<std::size_t>(n));
        request.environment = {{"PARDLE_PRIVATE_SESSION_BUS", "1"}};
        request.standardOutput = platform::OutputTarget::captured(1 << 20);
        request.standardError = platform::OutputTarget::mergedWithStandardOutput();
        auto result = platform::ProcessLauncher::run(request);
        ASSERT_TRUE(result) << result.error().description();
        EXPECT_TRUE(result->termination.succeeded()) << result->standardOutput;
        // Success alone is not enough, because a gtest run whose filter matches no test also exits
        // with 0. Renaming this test without changing the filter is caught here.
        EXPECT_NE(result->standardOutput.find("[  PASSED  ] 1 test"), std::string::npos) << result->standardOutput;
        return;
    }
    auto agentCenter = platform::makeSessionBusNoticeCenter();
    auto appCenter = platform::makeSessionBusNoticeCenter();
    ASSERT_TRUE(agentCenter && appCenter);
    // Declared before the observation, so these outlive it when the test ends and a late callback
    // does not touch destroyed objects.
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<HistorySettings> applied;
    auto observation = HistorySettings::observe(
        *agentCenter, appID,
        [&](HistorySettings s) {
            std::lock_guard lock(mutex);
            applied = s;
            changed.notify_all();
        },
        folder());
    ASSERT_TRUE(observation);
    HistorySettings wanted{true, true, false, true, false, true};
    auto d = appDomain();
    ASSERT_TRUE(HistorySettings::saveAndAnnounce(wanted, d, *appCenter, appID));
    // The signal may have arrived before this lock is taken. wait_for tests the predicate before
    // it sleeps, so an early notification is not missed.
    std::unique_lock lock(mutex);
    // A safety net against a lost signal, not a timing: delivery takes milliseconds.
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(20), [&] { return applied.has_value(); }));
    EXPECT_EQ(*applied, wanted);
}

}  // namespace
}  // namespace history
