// Whether the panel item is seen: sightings judged into "menuBarItemHidden", written only on change.
#include <gtest/gtest.h>

#include "agent/core/tests/ModelHarness.h"

namespace agent {
namespace {

struct SightingHarness : testing::Harness {
    MenuBarSighting sighting;
    SightingHarness() {
        readMenuBar = [this] { return sighting; };
        make();
    }
    std::optional<bool> published() {
        auto defaults = platform::UserDefaults::suite("org.example.App.agent", configFolder());
        return defaults->boolValue("menuBarItemHidden");
    }
    void see(bool visible) {
        sighting.itemVisible = visible;
        model->judgeMenuBarItem();
        runAll();  // the answer, ready at once, is judged on the model's thread
    }
};

TEST(MenuBarSighting, TwoHiddenSightingsInARowPublishHiddenAndOneVisibleClearsIt) {
    SightingHarness h;
    h.see(false);
    EXPECT_EQ(h.model->menuBarItemHiddenSightings(), 1);
    EXPECT_FALSE(h.published());
    h.see(false);
    EXPECT_EQ(h.published(), true);
    // Written only on change: a value set behind the model's back stays while the verdict holds.
    {
        auto defaults = platform::UserDefaults::suite("org.example.App.agent", h.configFolder());
        ASSERT_TRUE(defaults->setBool("menuBarItemHidden", false));
    }
    h.see(false);
    EXPECT_EQ(h.published(), true);  // the verdict differs from what is stored: written again
    h.see(true);
    EXPECT_EQ(h.model->menuBarItemHiddenSightings(), 0);
    EXPECT_EQ(h.published(), false);
    h.see(false);
    EXPECT_EQ(h.published(), false);
}

TEST(MenuBarSighting, NothingIsJudgedWhileTheUserIsAwayOrTheSessionIsNotShown) {
    struct Case {
        const char* name;
        void (*set)(MenuBarSighting&);
    };
    const Case cases[] = {
        {"idle 60 s", [](MenuBarSighting& s) { s.idleSeconds = 60; }},
        {"inactive session", [](MenuBarSighting& s) { s.sessionOnConsole = false; }},
        {"display asleep", [](MenuBarSighting& s) { s.displayAsleep = true; }},
        {"no menu bar", [](MenuBarSighting& s) { s.menuBarShown = false; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SightingHarness h;
        h.see(false);
        c.set(h.sighting);
        h.see(false);
        h.see(true);
        EXPECT_EQ(h.model->menuBarItemHiddenSightings(), 1);
        EXPECT_FALSE(h.published());
    }
    SightingHarness active;
    active.sighting.sessionOnConsole = true;
    active.sighting.idleSeconds = 59;
    active.see(false);
    active.see(false);
    EXPECT_EQ(active.published(), true);
}

// The answer comes after the check's time-out on the model's clock, or never: the model goes on,
// judges nothing, starts no second check while one is out, and asks again after the time-out.
TEST(MenuBarSighting, AnAnswerThatDoesNotComeInTimeIsGivenUp) {
    testing::Harness h;
    std::vector<support::Promise<MenuBarSighting>> questions;
    h.askMenuBar = [&] {
        questions.emplace_back();
        return questions.back().future();
    };
    h.make();
    h.model->judgeMenuBarItem();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(h.model->isAwaitingSighting());
    h.model->judgeMenuBarItem();
    EXPECT_EQ(questions.size(), 1u) << "one question at a time";

    // The model's other work goes on meanwhile.
    int changes = 0;
    QObject::connect(h.model.get(), &AgentModel::changed, [&] { ++changes; });
    h.model->refreshSpace();
    h.runAll();
    EXPECT_GT(changes, 0);
    EXPECT_TRUE(h.model->space());

    // The time-out passes: given up; a late answer changes nothing.
    ASSERT_GE(h.clock.pendingTimerCount(), 1u);
    h.clock.advance(AgentModel::sightingTimeout - 0.5);
    h.runAll();
    EXPECT_TRUE(h.model->isAwaitingSighting()) << "not yet";
    const int before = h.main->posts;
    h.clock.advance(0.5);
    EXPECT_GT(h.main->posts, before);  // the time-out posted its work as the clock moved
    h.runAll();
    EXPECT_FALSE(h.model->isAwaitingSighting());
    MenuBarSighting hidden;
    hidden.itemVisible = false;
    questions[0].resolve(hidden);
    h.runAll();
    EXPECT_EQ(h.model->menuBarItemHiddenSightings(), 0);

    // The next check asks again, and an answer in time is judged.
    h.model->judgeMenuBarItem();
    ASSERT_EQ(questions.size(), 2u);
    questions[1].resolve(hidden);
    h.runAll();
    EXPECT_FALSE(h.model->isAwaitingSighting());
    EXPECT_EQ(h.model->menuBarItemHiddenSightings(), 1);
}

}  // namespace
}  // namespace agent
