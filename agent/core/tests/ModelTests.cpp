// The agent's model with a manual clock, a manual main executor, background work run inline, a
// fake volume and a fake measurement, over a real history file in a temporary XDG_DATA_HOME.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLocale>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "agent/core/tests/ModelHarness.h"
#include "platform/ProcessLauncher.h"
#include "support/Json.h"
#include "support/testing/TempFolder.h"

namespace agent {
namespace {

using testing::gigabyte;
using testing::Harness;

class AgentModelRun : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
};

TEST_F(AgentModelRun, StartsOnce) {
    Harness h;
    auto& model = h.make();
    model.start();
    model.start();
    EXPECT_TRUE(model.hasStarted());
    EXPECT_EQ(h.clock.pendingTimerCount(), 3u);  // set once
    h.runAll();
    EXPECT_EQ(h.reads, 1);
    ASSERT_TRUE(model.space());
    EXPECT_EQ(model.space()->available, 100 * gigabyte);
    EXPECT_TRUE(model.store());
    EXPECT_EQ(model.historyProblem(), std::nullopt);
}

TEST_F(AgentModelRun, HistoryThatCannotOpenIsRetriedHourly) {
    Harness h;
    // A file where the history's folder should be.
    std::filesystem::create_directories(h.places.historyFolder.parent_path());
    h.temp.write("data/org.example.App/History", "not a folder");
    auto& model = h.make();
    model.start();
    h.runAll();
    EXPECT_EQ(model.store(), nullptr);
    EXPECT_EQ(model.historyProblem(), "The history couldn't be opened.");
    EXPECT_TRUE(model.space());  // the item keeps showing free space

    h.advance(60);
    EXPECT_EQ(model.historyProblem(), "The history couldn't be opened.");
    EXPECT_TRUE(h.measured.empty());  // no measurement without a history

    std::filesystem::remove(h.places.historyFolder);
    h.advance(3600);
    EXPECT_TRUE(model.store());
    EXPECT_EQ(model.historyProblem(), std::nullopt);
    EXPECT_EQ(h.recorded().size(), 1u);
}

TEST_F(AgentModelRun, DefaultsKeysUnderAFixtureRoot) {
    Harness plain;
    EXPECT_EQ(plain.make().defaultsKey("lowSpaceState"), "lowSpaceState");
    Harness fixture({"-FixtureRoot", "/tmp/fixture"});
    auto& model = fixture.make();
    EXPECT_EQ(model.defaultsKey("lowSpaceState"), "lowSpaceState:/tmp/fixture");
    EXPECT_EQ(model.defaultsKey("dailySummary"), "dailySummary:/tmp/fixture");
    EXPECT_EQ(model.defaultsKey("menuBarItemHidden"), "menuBarItemHidden");
    EXPECT_EQ(model.ownDefaults()->path(),
              std::filesystem::path(fixture.configFolder()) / "org.example.App.agent.plist");
}

TEST_F(AgentModelRun, SettingsComeFromTheApplicationsDomain) {
    Harness h;
    auto app = platform::UserDefaults::suite("org.example.App", h.configFolder());
    ASSERT_TRUE(app->setBool("menuBarShowsLoad", true));
    ASSERT_TRUE(app->setBool("growthAlerts", false));
    auto& model = h.make();
    model.start();
    EXPECT_TRUE(model.settings().showsLoad);
    EXPECT_FALSE(model.settings().growthAlerts);
    EXPECT_TRUE(model.settings().showsFreeSpace);
}

// The real notice: a D-Bus signal on a private session bus (the test runs itself again under
// dbus-run-session).
TEST_F(AgentModelRun, SettingsReloadOnTheNotice) {
    if (!std::getenv("PARDLE_AGENT_TEST_BUS")) {
        char self[4096] = {};
        const auto n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        ASSERT_GT(n, 0);
        platform::ProcessRequest request;
        request.executable = "/usr/bin/dbus-run-session";
        request.arguments = {"--", std::string(self, static_cast<std::size_t>(n)),
                             "--gtest_filter=AgentModelRun.SettingsReloadOnTheNotice"};
        request.environment = {{"PARDLE_AGENT_TEST_BUS", "1"}};
        request.standardOutput = platform::OutputTarget::captured(1 << 20);
        request.standardError = platform::OutputTarget::mergedWithStandardOutput();
        auto result = platform::ProcessLauncher::run(request);
        ASSERT_TRUE(result) << result.error().description();
        EXPECT_TRUE(result->termination.succeeded()) << result->standardOutput;
        EXPECT_NE(result->standardOutput.find("[  PASSED  ] 1 test"), std::string::npos) << result->standardOutput;
        return;
    }
    support::testing::TempFolder fixture;
    Harness h({"-FixtureRoot", fixture.path()});
    h.watchesApplications = true;
    h.notices = platform::makeSessionBusNoticeCenter();
    ASSERT_TRUE(h.notices);
    auto& model = h.make();
    model.start();
    h.runAll();
    EXPECT_TRUE(model.settings().showsFreeSpace);
    EXPECT_NE(model.watcher(), nullptr);

    auto app = platform::UserDefaults::suite("org.example.App", h.configFolder());
    auto poster = platform::makeSessionBusNoticeCenter();
    history::HistorySettings changed;
    changed.showsFreeSpace = false;
    changed.trashWatcher = false;
    ASSERT_TRUE(history::HistorySettings::saveAndAnnounce(changed, *app, *poster, "org.example.App"));
    // Delivery is asynchronous: wait for the hop to the main executor (a safety limit, not a timing).
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (model.settings() != changed && std::chrono::steady_clock::now() < limit) {
        std::this_thread::yield();
        h.runAll();
    }
    EXPECT_EQ(model.settings(), changed);
    EXPECT_EQ(model.watcher(), nullptr);  // the watcher follows its setting

    changed.trashWatcher = true;
    ASSERT_TRUE(history::HistorySettings::saveAndAnnounce(changed, *app, *poster, "org.example.App"));
    const auto again = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!model.watcher() && std::chrono::steady_clock::now() < again) {
        std::this_thread::yield();
        h.runAll();
    }
    EXPECT_NE(model.watcher(), nullptr);
}

TEST_F(AgentModelRun, TheScheduleAndTheHourlyOrder) {
    Harness h;
    auto& model = h.make();
    int changes = 0;
    QObject::connect(&model, &AgentModel::changed, [&] { ++changes; });
    model.start();
    h.runAll();
    EXPECT_EQ(h.reads, 1);  // task A
    EXPECT_GT(changes, 0);

    h.advance(5);
    EXPECT_EQ(h.reads, 1);  // the first 5 s read nothing
    h.advance(54.9);
    EXPECT_EQ(h.reads, 1);
    EXPECT_TRUE(h.recorded().empty());

    // The first hourly pass, 60 s after start: a reading, recorded, then the measurement (due:
    // there is no summary yet), given the reading.
    h.advance(0.1);
    EXPECT_EQ(h.reads, 2);
    ASSERT_EQ(h.recorded().size(), 1u);
    EXPECT_EQ(h.recorded()[0], *model.space());
    ASSERT_EQ(h.measured.size(), 1u);
    EXPECT_EQ(h.measured[0], model.space());
    EXPECT_TRUE(model.isMeasuring());

    // Reads every 300 s after the first 5 s.
    h.advance(245);  // 305 s
    EXPECT_EQ(h.reads, 3);
    h.advance(300);  // 605 s
    EXPECT_EQ(h.reads, 4);

    // The measurement answers: the summary is taken and kept in the agent's defaults.
    auto summary = h.summary(0);
    h.pending[0].resolve(summary);
    h.runAll();
    EXPECT_FALSE(model.isMeasuring());
    EXPECT_EQ(model.daily(), summary);
    auto stored = platform::UserDefaults::suite("org.example.App.agent", h.configFolder())->dataValue("dailySummary");
    ASSERT_TRUE(stored);
    EXPECT_EQ(support::json::decode<history::DailySummary>(*stored).value(), summary);

    // The hourly pass at 3600 s records again but does not measure again.
    h.advance(2995);
    EXPECT_EQ(h.recorded().size(), 2u);
    EXPECT_EQ(h.measured.size(), 1u);
}

TEST_F(AgentModelRun, ASampleIsRecordedOnce) {
    Harness h;
    auto& model = h.make();
    model.start();
    h.runAll();
    h.advance(60);
    ASSERT_EQ(h.recorded().size(), 1u);
    // The volume cannot be read: the old reading stays shown but is not recorded again.
    h.volume.reset();
    h.advance(3600);
    EXPECT_TRUE(model.space());
    EXPECT_EQ(h.recorded().size(), 1u);
    // Two passes at once find one reading each, recorded once each.
    h.volume = history::SpaceSample{{}, "UUID-1", 500 * gigabyte, 90 * gigabyte};
    model.hourlyWork();
    model.hourlyWork();
    h.runAll();
    EXPECT_EQ(h.recorded().size(), 2u);
}

TEST_F(AgentModelRun, SpaceOfAWeekAgoByIdentifier) {
    Harness h;
    auto& model = h.make();
    model.openHistory();
    const auto now = h.clock.now();
    const auto windowStart = now.adding(-AgentModel::weekAgo);
    auto add = [&](double offset, std::optional<std::string> uuid, std::int64_t available) {
        ASSERT_TRUE(model.store()->addSample({windowStart.adding(offset), uuid, 500 * gigabyte, available}));
    };
    add(-1, "UUID-1", 1);      // before the window
    add(10, "UUID-2", 2);      // another volume
    add(20, std::nullopt, 3);  // no identifier
    add(30, "UUID-1", 4);      // the one
    add(86'400, "UUID-1", 5);  // the window's last second
    add(86'401, "UUID-1", 6);  // after it
    model.loadSpaceWeekAgo();
    ASSERT_TRUE(model.spaceWeekAgo());  // no reading yet: the first of the window
    EXPECT_EQ(model.spaceWeekAgo()->available, 2);
    model.refreshSpace();
    h.runAll();
    model.loadSpaceWeekAgo();
    ASSERT_TRUE(model.spaceWeekAgo());
    EXPECT_EQ(model.spaceWeekAgo()->available, 4);
    h.volume->volumeUUID = std::nullopt;
    model.refreshSpace();
    h.runAll();
    model.loadSpaceWeekAgo();
    EXPECT_EQ(model.spaceWeekAgo()->available, 2);
    h.volume->volumeUUID = "UUID-9";
    model.refreshSpace();
    h.runAll();
    model.loadSpaceWeekAgo();
    EXPECT_EQ(model.spaceWeekAgo(), std::nullopt);
}

TEST_F(AgentModelRun, WhenTheMeasurementIsDue) {
    struct Case {
        double age;
        bool due;
    };
    for (const auto& c : std::vector<Case>{{71'999, false}, {72'000, true}, {0, false}, {-10, true}}) {
        Harness h;
        h.storeSummary(h.summary(c.age));
        auto& model = h.make();
        model.loadDailySummary();
        ASSERT_TRUE(model.daily());
        EXPECT_EQ(model.isMeasurementDue(), c.due) << c.age;
    }
    Harness none;
    EXPECT_TRUE(none.make().isMeasurementDue());
}

TEST_F(AgentModelRun, SummaryFromTheDefaultsElseTheHistory) {
    Harness h;
    h.temp.write("x", "");
    auto& model = h.make();
    model.openHistory();
    change_tracking::SizeRecord record;
    record.date = h.clock.now().adding(-100);
    record.root = "/";
    ASSERT_TRUE(model.store()->addSizeRecord(record));
    // Undecodable data in the defaults: the history's newest record, without lines.
    auto defaults = platform::UserDefaults::suite("org.example.App.agent", h.configFolder());
    ASSERT_TRUE(defaults->setData("dailySummary", "{not json"));
    model.loadDailySummary();
    EXPECT_EQ(model.daily(), (history::DailySummary{record.date, std::nullopt, {}, {}}));
    const auto stored = h.summary(5);
    ASSERT_TRUE(defaults->setData("dailySummary", *support::json::encode(stored)));
    model.loadDailySummary();
    EXPECT_EQ(model.daily(), stored);
}

TEST_F(AgentModelRun, OneMeasurementAtATimeAndAFailureStaysDue) {
    Harness h;
    auto& model = h.make();
    model.openHistory();
    int finished = 0;
    model.measureLocations([&] { ++finished; });
    model.measureLocations([&] { ++finished; });
    EXPECT_EQ(h.measured.size(), 1u);
    EXPECT_EQ(finished, 1);  // the second returned at once
    h.pending[0].resolve(
        support::unexpected(AgentMeasurement::Failure{AgentMeasurement::Failure::Kind::exited, 1, "no"}));
    h.runAll();
    EXPECT_EQ(finished, 2);
    EXPECT_FALSE(model.isMeasuring());
    EXPECT_EQ(model.daily(), std::nullopt);
    EXPECT_TRUE(model.isMeasurementDue());
    model.measureLocations();
    EXPECT_EQ(h.measured.size(), 2u);
}

// A measurement that could not be started is tried again on the next hourly pass, which the model
// gives for the panel; the next start clears it, and a measurement that ran and failed sets none.
TEST_F(AgentModelRun, AMeasurementThatCouldNotStartIsTriedOnTheNextPass) {
    using Failure = AgentMeasurement::Failure;
    Harness h;
    auto& model = h.make();
    const auto started = h.clock.now();
    model.start();
    h.runAll();
    h.advance(60);  // the first pass measures
    ASSERT_EQ(h.measured.size(), 1u);
    h.pending[0].resolve(
        support::unexpected(Failure{Failure::Kind::launchFailed, 0, "The measurement couldn't be started."}));
    h.runAll();
    ASSERT_TRUE(model.measurementRetry());
    EXPECT_EQ(*model.measurementRetry(), started.adding(AgentModel::hourlyPeriod)) << "the pass at 3600 s";
    EXPECT_TRUE(model.isMeasurementDue());

    h.advance(3540);  // 3600 s: it measures again
    ASSERT_EQ(h.measured.size(), 2u);
    EXPECT_FALSE(model.measurementRetry()) << "trying again";
    h.pending[1].resolve(support::unexpected(Failure{Failure::Kind::exited, 1, "no"}));
    h.runAll();
    EXPECT_FALSE(model.measurementRetry()) << "it started";

    // Before the first pass, and without a start, the next try is an hour on.
    Harness fresh;
    auto& other = fresh.make();
    EXPECT_EQ(other.nextHourlyPass(), fresh.clock.now().adding(AgentModel::hourlyPeriod));
    other.start();
    fresh.runAll();
    EXPECT_EQ(other.nextHourlyPass(), fresh.clock.now().adding(AgentModel::firstHourlyWait));
}

TEST_F(AgentModelRun, SincePhrases) {
    const support::Date now{788'918'400};  // Thursday 1 January 2026, 00:00 UTC
    struct Case {
        double age;
        AgentModel::Since::Kind kind;
    };
    for (const auto& c : std::vector<Case>{{129'599, AgentModel::Since::Kind::yesterday},
                                           {129'600, AgentModel::Since::Kind::weekday},
                                           {518'399, AgentModel::Since::Kind::weekday},
                                           {518'400, AgentModel::Since::Kind::day}}) {
        EXPECT_EQ(AgentModel::sincePhrase(now.adding(-c.age), now).kind, c.kind) << c.age;
    }
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    const auto weekday = AgentModel::sincePhrase(now.adding(-129'600), now);
    EXPECT_EQ(weekday.text, "Tuesday");
    EXPECT_EQ(AgentModel::sinceLabel(weekday), "Since Tuesday");
    const auto day = AgentModel::sincePhrase(now.adding(-518'400), now);
    EXPECT_EQ(day.text, "26 Dec");
    EXPECT_EQ(AgentModel::sinceLabel(AgentModel::sincePhrase(now.adding(-10), now)), "Since Yesterday");
}

// The system disk as df counts it: its size, the bytes in use and those available (the blocks kept
// for the system are neither), which the panel shows.
TEST_F(AgentModelRun, TheStartupVolumeReadsAsDfCountsIt) {
    std::string output;
    if (FILE* df = ::popen("df -B1 --output=size,used,avail / | tail -n 1", "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, df)) output += buffer;
        ::pclose(df);
    }
    long long size = 0, used = 0, avail = 0;
    ASSERT_EQ(std::sscanf(output.c_str(), "%lld %lld %lld", &size, &used, &avail), 3) << output;
    const auto reading = readStartupVolume(support::SystemClock::shared().now());
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->sample.capacity, size);
    // Other programs write meanwhile: within 256 MB of what df read a moment earlier.
    ASSERT_TRUE(reading->used);
    EXPECT_NEAR(static_cast<double>(*reading->used), static_cast<double>(used), 256e6);
    EXPECT_NEAR(static_cast<double>(reading->sample.available), static_cast<double>(avail), 256e6);
}

}  // namespace
}  // namespace agent
