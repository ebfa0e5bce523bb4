// The model's handling of a removed application: recorded, the leftover child asked, and a minute
// after the removal the leftovers alert when it is worth one. With the fake notification server,
// the manual clock, and either a fake answer or the real child.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QLocale>

#include "agent/core/tests/AppFixtures.h"
#include "agent/core/tests/ModelHarness.h"

namespace agent {
namespace {

namespace fs = std::filesystem;
using testing::Harness;
using Summary = AgentLeftovers::Summary;

/// Runs the event loop and the main executor until the condition holds (a safety limit, not a
/// timing).
bool pumpUntil(Harness& h, const std::function<bool()>& condition) {
    // The limit is real time, not the harness's manual clock, which stands still unless a test
    // advances it. A timeout isn't an error here: the last evaluation of the condition is
    // returned, so callers have to assert the result.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition() && std::chrono::steady_clock::now() < limit) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        h.runAll();
    }
    return condition();
}

// The path and name are fixed, so tests vary only the bundle identifier and whether the bundle
// went to the Trash, which picks the alert's title.
AgentWatcher::Removal removalOf(const std::string& bundleID, bool wentToTrash) {
    AgentWatcher::Removal removal;
    removal.identity.path = "/Applications/Foo.app";
    removal.identity.bundleID = bundleID;
    removal.identity.name = "Foo";
    removal.wentToTrash = wentToTrash;
    return removal;
}

// A harness whose leftover child is played by the test: each question is noted in `asked` and
// leaves an open promise at the same index in `answers`. The test resolves `answers[i]` when the
// child should reply, so it can place the reply before or after clock movements.
struct Removing {
    Harness h;
    std::vector<std::string> asked;
    std::vector<support::Promise<LeftoversResult>> answers;

    explicit Removing(std::vector<std::string> options = {}) : h(std::move(options)) {
        // Captures `this`, so a Removing has to stay where it was built. It is set before
        // `make()`, which copies the function into the model's environment.
        h.findLeftovers = [this](const std::string& bundleID, const AgentPlaces&) {
            asked.push_back(bundleID);
            answers.emplace_back();
            return answers.back().future();
        };
    }
    // A store that can't be read also counts as 0 rows.
    std::size_t rows() {
        auto rows = h.model->store()->removedApps(h.model->places().context.root());
        return rows ? rows->size() : 0;
    }
    /// Moves the clock past the minute's wait, then runs what it posted.
    void passTheMinute(double seconds = 60) {
        // Exactly one timer holds because these tests call `openHistory()` and not `start()`,
        // which would set the three timers of the regular schedule. A failed assertion here leaves
        // only this helper; the calling test goes on.
        ASSERT_EQ(h.clock.pendingTimerCount(), 1u);
        const int before = h.main->posts;
        h.clock.advance(seconds);
        // The timer only posts its work to the main executor; the count proves that it fired, and
        // `runAll` then does the work.
        ASSERT_GT(h.main->posts, before);
        h.runAll();
    }
};

class AgentRemovals : public ::testing::Test {
protected:
    // The expected bodies contain formatted numbers such as "2.5 MB", so the locale is fixed
    // instead of taken from the machine.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
};

TEST_F(AgentRemovals, WhatIsWorthAnAlert) {
    struct Case {
        Summary summary;
        bool wentToTrash;
        std::optional<std::pair<std::string, std::string>> texts;
    };
    // The cases sit on the edges of the rule. 999,999 bytes stay silent and 1,000,000 alert; 500
    // bytes alert as well when the last field, the background items, is 1; and with 0 places even
    // 5,000,000,000 bytes stay silent.
    const std::vector<Case> cases{
        {{"com.example.Foo", "Foo", 3, 999'999, 0}, true, std::nullopt},
        {{"com.example.Foo", "Foo", 1, 1'000'000, 0},
         true,
         std::pair{"Foo is in the Trash", "It left 1 MB behind in 1 place. Review shows what's there."}},
        {{"com.example.Foo", "Foo", 4, 2'500'000, 0},
         false,
         std::pair{"Foo was removed", "It left 2.5 MB behind in 4 places. Review shows what's there."}},
        {{"com.example.Foo", "Foo", 2, 500, 1},
         false,
         std::pair{
             "Foo was removed",
             "It left 500 bytes behind, including a background item whose app is gone. Review shows what's there."}},
        {{"com.example.Foo", "Foo", 0, 5'000'000'000, 0}, true, std::nullopt},
    };
    for (const auto& c : cases) {
        // The byte counts differ in every case, so this is enough to tell which one failed.
        SCOPED_TRACE(c.summary.bytes);
        Removing r;
        auto& model = r.h.make();
        model.openHistory();
        bool done = false;
        model.handleRemoval(removalOf("com.example.Foo", c.wentToTrash), [&] { done = true; });
        r.h.runAll();
        ASSERT_EQ(r.asked, std::vector<std::string>{"com.example.Foo"});
        EXPECT_EQ(r.rows(), 1u);  // recorded before the child is asked
        r.answers[0].resolve(c.summary);
        r.h.runAll();
        // Without an alert the completion runs as soon as the answer is handled, with no wait for
        // the minute.
        if (!c.texts) {
            EXPECT_TRUE(done);
            EXPECT_TRUE(r.h.notifications->posted.empty());
            continue;
        }
        EXPECT_FALSE(done);  // waiting for the minute to pass
        EXPECT_TRUE(r.h.notifications->posted.empty());
        r.passTheMinute();
        EXPECT_TRUE(done);
        ASSERT_EQ(r.h.notifications->posted.size(), 1u);
        EXPECT_EQ(r.h.notifications->posted[0].summary, c.texts->first);
        EXPECT_EQ(r.h.notifications->posted[0].body, c.texts->second);
        EXPECT_EQ(r.h.notifications->posted[0].actions.back(),
                  (std::pair<std::string, std::string>{"notNow", "Not Now"}));
    }
}

TEST_F(AgentRemovals, WithoutAHistoryOrWithAFailingChild) {
    {
        // A plain file takes the place of the history folder, so `openHistory()` gets no store. A
        // removal that can't be recorded is dropped before the child is asked.
        Removing r;
        std::filesystem::create_directories(r.h.places.historyFolder.parent_path());
        r.h.temp.write("data/org.example.App/History", "not a folder");
        auto& model = r.h.make();
        model.openHistory();
        model.handleRemoval(removalOf("com.example.Foo", true));
        r.h.runAll();
        EXPECT_TRUE(r.asked.empty());
    }
    {
        Removing r;
        auto& model = r.h.make();
        model.openHistory();
        bool done = false;
        model.handleRemoval(removalOf("com.example.Foo", true), [&] { done = true; });
        r.h.runAll();
        // A failed answer still has to run the completion, or a caller waiting on it would hang.
        r.answers[0].resolve(support::unexpected(AgentLeftovers::Failure{}));
        r.h.runAll();
        EXPECT_TRUE(done);
        EXPECT_EQ(r.rows(), 1u);  // the record stays
        EXPECT_TRUE(r.h.notifications->posted.empty());
    }
}

TEST_F(AgentRemovals, AChildSlowerThanAMinuteIsNotWaitedForAgain) {
    Removing r;
    auto& model = r.h.make();
    model.openHistory();
    model.handleRemoval(removalOf("com.example.Foo", true));
    r.h.runAll();
    // The minute counts from the removal, not from the answer. At 70 seconds it is already over,
    // so the alert is posted by the next `runAll` without another clock movement.
    r.h.clock.advance(70);
    r.answers[0].resolve(Summary{"com.example.Foo", "Foo", 1, 2'000'000, 0});
    r.h.runAll();
    EXPECT_EQ(r.h.notifications->posted.size(), 1u);
}

TEST_F(AgentRemovals, BackWithinAMinuteOrTheWatcherSwitchedOff) {
    // Under a fixture root where the application is installed again.
    for (bool switchedOff : {false, true}) {
        support::testing::TempFolder fixture;
        const std::string root = fixture.path();
        // The name and path differ from those in `removalOf`, so the application can be recognised
        // as back only by its identifier.
        testing::makeBundle(root + "/Applications", "Foo 2", "com.example.Foo");
        Removing r({"-FixtureRoot", root});
        // Has to be set before `make()`, which copies it into the environment.
        r.h.watchesApplications = true;
        auto& model = r.h.make();
        model.openHistory();
        model.updateAppWatcher();
        ASSERT_TRUE(model.watcher());
        ASSERT_TRUE(pumpUntil(r.h, [&] { return model.watcher()->hasStarted(); }));
        model.handleRemoval(removalOf("com.example.Foo", false));
        ASSERT_TRUE(pumpUntil(r.h, [&] { return !r.asked.empty(); }));
        r.answers[0].resolve(Summary{"com.example.Foo", "Foo", 1, 2'000'000, 0});
        r.h.runAll();
        // Switching the setting off drops the watcher while the alert is still waiting, so nothing
        // is left to ask whether the application is back.
        if (switchedOff) model.reloadSettings(history::HistorySettings{.trashWatcher = false});
        EXPECT_EQ(model.watcher() == nullptr, switchedOff);
        const int before = r.h.main->posts;
        // At least one, not exactly one as in `passTheMinute`, since a watcher is running here and
        // works with timers too.
        ASSERT_GE(r.h.clock.pendingTimerCount(), 1u);
        r.h.clock.advance(60);
        ASSERT_GT(r.h.main->posts, before);
        r.h.runAll();
        // The answer of isBack and the forgetting come back through the executor.
        pumpUntil(r.h, [&] { return switchedOff ? !r.h.notifications->posted.empty() : r.rows() == 0; });
        // The application is installed again in both rounds. Only the round with a watcher finds
        // that out, and it then removes the record instead of alerting.
        if (switchedOff) {
            EXPECT_EQ(r.h.notifications->posted.size(), 1u);  // no check without a watcher
            EXPECT_EQ(r.rows(), 1u);
        } else {
            EXPECT_TRUE(r.h.notifications->posted.empty());
            EXPECT_EQ(r.rows(), 0u);  // forgotten
        }
    }
}

TEST_F(AgentRemovals, RemovingAFixtureApplicationThroughTheRealChild) {
    support::testing::TempFolder fixture;
    const std::string root = fixture.path() + "/root";
    const std::string home = root + "/Users/tester";
    const auto bundle = testing::makeBundle(root + "/Applications", "Foo", "com.example.Foo");
    testing::writeFile(home + "/Library/Caches/com.example.Foo/cache.db", std::string(2'000'000, 'c'));
    // The rename below doesn't create missing parent folders.
    fs::create_directories(home + "/.Trash/files");
    ::sync();  // its blocks allocated, as the child measures them

    Harness h({"-FixtureRoot", root});
    // Replaces the places the harness made for its example identifier; it has to happen before
    // `make()` hands them to the model.
    h.places = AgentPlaces::make("org.pardle.Pardle.agent", {}, {"-FixtureRoot", root});
    h.watchesApplications = true;
    AgentMeasurement::ChildRunner children(PARDLE_AGENT_EXECUTABLE, h.clock);
    std::vector<support::Future<LeftoversResult>> asked;
    h.findLeftovers = [&](const std::string& bundleID, const AgentPlaces& places) {
        // One copy of the future is kept for the test, which checks the child's answer directly,
        // and the other goes to the model.
        asked.push_back(children.findLeftovers(bundleID, places));
        return asked.back();
    };
    auto& model = h.make();
    model.openHistory();
    model.updateAppWatcher();
    ASSERT_TRUE(pumpUntil(h, [&] { return model.watcher()->hasStarted(); }));
    // The bundle has to be known to the watcher before it is moved, so that its disappearance
    // counts as a removal.
    ASSERT_EQ(model.watcher()->inventory().size(), 1u);

    fs::rename(bundle, home + "/.Trash/files/Foo.app");
    // Each stage is awaited before the clock moves. Advancing earlier would pass the time before
    // the stage's timer was set, and that timer would then never fire.
    ASSERT_TRUE(pumpUntil(h, [&] { return model.watcher()->isGathering(); }));
    h.clock.advance(AgentWatcher::gatherSeconds);
    ASSERT_TRUE(pumpUntil(h, [&] { return model.watcher()->batchesEnded() == 1; }));
    h.clock.advance(AgentWatcher::checkDelaySeconds);
    ASSERT_TRUE(pumpUntil(h, [&] { return model.watcher()->checksDone() == 1; }));
    // The removal is recorded, the child answers, and the rest of the minute is waited for.
    const auto rows = [&] { return model.store()->removedApps(root).value().size(); };
    ASSERT_TRUE(pumpUntil(h, [&] { return rows() == 1; }));
    ASSERT_TRUE(pumpUntil(h, [&] { return asked.size() == 1 && asked[0].isReady(); }));
    ASSERT_TRUE(asked[0].get()) << asked[0].get().error().description();
    EXPECT_EQ(asked[0].get()->count, 1);
    // A lower bound, because allocated blocks depend on the file system; 1,000,000 is the size
    // from which an alert is worth it.
    ASSERT_GE(asked[0].get()->bytes, 1'000'000);
    // The answer reaches the model (after the future is ready), which then waits out the minute.
    ASSERT_TRUE(pumpUntil(h, [&] { return h.clock.pendingTimerCount() >= 1; }));
    EXPECT_TRUE(h.notifications->posted.empty());
    // The clock hasn't moved since the removal was noticed, so 59 seconds fall one short. Events
    // and posts are then run to give an early alert the chance to show itself.
    h.clock.advance(59);
    QCoreApplication::processEvents();
    h.runAll();
    EXPECT_TRUE(h.notifications->posted.empty());
    h.clock.advance(1);  // a minute after the removal was noticed
    ASSERT_TRUE(pumpUntil(h, [&] { return !h.notifications->posted.empty(); }));
    EXPECT_EQ(h.notifications->posted[0].summary, "Foo is in the Trash");
    // Only the start is compared: the file holds 2,000,000 bytes, but the measured size may come
    // out slightly larger, such as 2.1 MB.
    EXPECT_EQ(h.notifications->posted[0].body.rfind("It left 2", 0), 0u) << h.notifications->posted[0].body;
}

}  // namespace
}  // namespace agent

int main(int argc, char** argv) {
    // The tests bring their own `main` because `processEvents` and the watcher need an application
    // object that outlives every test.
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
