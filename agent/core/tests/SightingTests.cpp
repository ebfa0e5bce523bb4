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

TEST(MenuBarSighting, AnItemNeverPlacedCountsAsShowing) {
    SightingHarness h;
    h.sighting.hasItemWindows = false;
    h.see(false);
    h.see(false);
    EXPECT_EQ(h.model->menuBarItemHiddenSightings(), 0);
    EXPECT_FALSE(h.published());
}

}  // namespace
}  // namespace agent
