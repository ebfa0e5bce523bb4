#pragma once
// The agent's model under test: a manual clock, a manual main executor whose posts from other
// threads are counted, background work run inline, a fake volume, a fake measurement and a fake
// notification server, over a real history in a temporary XDG_DATA_HOME.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "agent/core/AgentModel.h"
#include "support/Json.h"
#include "support/testing/TempFolder.h"

namespace agent::testing {

class InlineBackground final : public support::Executor {
public:
    void post(support::Closure work) override { work(); }
};

/// The main executor of the tests: closures wait for the test to run them; posts are counted (the
/// model's timers post theirs while the clock moves).
class MainExecutor final : public support::Executor {
public:
    void post(support::Closure work) override {
        inner.post(std::move(work));
        ++posts;  // counted once it can be run
    }
    support::ManualExecutor inner;
    std::atomic<int> posts{0};
};

constexpr std::int64_t gigabyte = 1'000'000'000;

struct Harness {
    support::testing::TempFolder temp{"agent-model"};
    support::ManualClock clock;
    std::shared_ptr<MainExecutor> main = std::make_shared<MainExecutor>();
    /// The model's timers as the test expects them: next deadline (seconds after start) and period.
    struct Wait {
        double deadline;
        double period;  // 0: once
    };
    std::vector<Wait> waits{{AgentModel::freeSpaceFirstWait, AgentModel::freeSpacePeriod},
                            {AgentModel::hourlyPeriod, AgentModel::hourlyPeriod},
                            {AgentModel::firstHourlyWait, 0}};
    int expectedPosts = 0;
    int timerPosts = 0;
    AgentPlaces places;
    std::optional<history::SpaceSample> volume;
    /// The bytes in use the volume reports with each reading.
    std::optional<std::int64_t> used;
    int reads = 0;
    std::vector<std::optional<history::SpaceSample>> measured;
    std::vector<support::Promise<MeasurementResult>> pending;
    std::shared_ptr<platform::NoticeCenter> notices;
    std::shared_ptr<platform::FakeNotificationService> notifications =
        std::make_shared<platform::FakeNotificationService>();
    std::vector<std::optional<std::string>> opened;
    std::function<std::optional<std::string>(const std::string&)> listUpdates;
    bool watchesApplications = false;
    std::function<support::Future<LeftoversResult>(const std::string&, const AgentPlaces&)> findLeftovers;
    std::function<std::shared_ptr<LoadSampler>()> makeLoadSampler;
    /// The session's sighting of the panel item: shown, unless a test says otherwise.
    std::function<MenuBarSighting()> readMenuBar = [] { return MenuBarSighting{}; };
    /// Asks for the sighting without answering at once; `readMenuBar`'s answer, ready, when none.
    std::function<support::Future<MenuBarSighting>()> askMenuBar;
    std::unique_ptr<AgentModel> model;

    explicit Harness(std::vector<std::string> options = {}) {
        ::setenv("XDG_DATA_HOME", (temp.path() + "/data").c_str(), 1);
        places = AgentPlaces::make("org.example.App.agent", {}, options);
        volume = history::SpaceSample{{}, "UUID-1", 500 * gigabyte, 100 * gigabyte};
    }

    std::string configFolder() const { return temp.path() + "/config"; }

    AgentModel& make() {
        AgentEnvironment environment;
        environment.clock = &clock;
        environment.main = main;
        environment.background = std::make_shared<InlineBackground>();
        environment.readSpace = [this](support::Date now) -> std::optional<VolumeReading> {
            ++reads;
            if (!volume) return std::nullopt;
            VolumeReading reading{*volume, used};
            reading.sample.date = now;
            return reading;
        };
        environment.measure = [this](const AgentPlaces&, std::optional<history::SpaceSample> space) {
            measured.push_back(space);
            pending.emplace_back();
            return pending.back().future();
        };
        environment.notices = notices;
        environment.notifications = notifications;
        environment.watchesApplications = watchesApplications;
        environment.findLeftovers = findLeftovers;
        environment.openApplication = [this](const AgentPlaces&, const std::optional<std::string>& url) {
            opened.push_back(url);
        };
        if (listUpdates) environment.listUpdates = listUpdates;
        environment.makeLoadSampler = makeLoadSampler;
        environment.readMenuBar = [this] {
            return askMenuBar ? askMenuBar() : support::makeReadyFuture(readMenuBar());
        };
        environment.defaultsFolder = configFolder();
        model = std::make_unique<AgentModel>(places, environment);
        return *model;
    }

    /// Moves the clock, checks that the timers that passed have posted their work (on this thread,
    /// while the clock moved) and are set again, then runs what is posted.
    void advance(double seconds) {
        ASSERT_GE(clock.pendingTimerCount(), waits.size());
        const int before = main->posts;
        clock.advance(seconds);
        timerPosts += main->posts - before;
        const double now = support::secondsOf(clock.steadyNow() - steadyStart);
        for (auto it = waits.begin(); it != waits.end();) {
            if (it->deadline <= now) {
                ++expectedPosts;
                if (it->period == 0) {
                    it = waits.erase(it);
                    continue;
                }
                it->deadline = now + it->period;
            }
            ++it;
        }
        ASSERT_EQ(timerPosts, expectedPosts);
        ASSERT_GE(clock.pendingTimerCount(), waits.size());
        main->inner.runAll();
    }
    void runAll() { main->inner.runAll(); }

    std::vector<history::SpaceSample> recorded() {
        auto samples = model->store()->samples(support::Date{0}, support::Date{1e12});
        EXPECT_TRUE(samples);
        return samples ? *samples : std::vector<history::SpaceSample>{};
    }

    history::DailySummary summary(double age) const {
        return history::DailySummary{clock.now().adding(-age), std::nullopt, {}, {}};
    }
    void storeSummary(const history::DailySummary& summary) {
        auto defaults = platform::UserDefaults::suite("org.example.App.agent", configFolder());
        ASSERT_TRUE(defaults->setData(model ? model->defaultsKey("dailySummary") : "dailySummary",
                                      *support::json::encode(summary)));
    }

    support::Date start = clock.now();
    support::SteadyTime steadyStart = clock.steadyNow();
};

}  // namespace agent::testing
