#include <gtest/gtest.h>

#include "app/core/FlowRows.h"
#include "app/core/PopoverToggle.h"

namespace app {
namespace {

TEST(FlowRows, BreaksIntoRowsByWidth) {
    const FlowGeometry flow{10, 4};
    const std::vector<FlowSize> sizes{{30, 10}, {40, 20}, {50, 5}, {200, 8}, {10, 10}};
    // 30 + 10 + 40 = 80 fits in 100; + 10 + 50 does not; 200 is alone although too wide.
    EXPECT_EQ(flow.rows(sizes, 100),
              (std::vector<FlowRow>{{{0, 1}, 80, 20}, {{2}, 50, 5}, {{3}, 200, 8}, {{4}, 10, 10}}));
    // A candidate exactly at the maximum joins the row.
    EXPECT_EQ(flow.rows({{45, 1}, {45, 1}}, 100), (std::vector<FlowRow>{{{0, 1}, 100, 1}}));
    EXPECT_TRUE(flow.rows({}, 100).empty());
}

TEST(FlowRows, SizeForAProposal) {
    const FlowGeometry flow{10, 4};
    const std::vector<FlowSize> sizes{{30, 10}, {40, 20}, {50, 6}};
    struct Case {
        std::optional<double> proposed;
        FlowSize size;
    };
    const Case cases[] = {
        {std::nullopt, {140, 20}},  // one row, as wide as it is
        {100.0, {100, 30}},         // two rows: 20 + 4 + 6
        {20.0, {20, 44}},           // every subview alone, the width stays the proposed one
        {0.0, {0, 20}},             // 0 measures on one row and reports 0
    };
    for (const auto& c : cases) EXPECT_EQ(flow.sizeThatFits(sizes, c.proposed), c.size);
    EXPECT_EQ(flow.sizeThatFits({}, std::nullopt), (FlowSize{0, 0}));
    EXPECT_EQ(flow.sizeThatFits({}, 80.0), (FlowSize{80, 0}));
}

TEST(FlowRows, PlacesSubviewsCentredInTheirRows) {
    const FlowGeometry flow{10, 4};
    const std::vector<FlowSize> sizes{{30, 10}, {40, 20}, {50, 6}};
    EXPECT_EQ(flow.placements(sizes, 5, 7, 100),
              (std::vector<FlowPoint>{{5, 12}, {45, 7}, {5, 31}}));  // the 10-high one 5 below the row's top
}

TEST(PopoverToggle, GuardsAgainstTheClickThatClosedIt) {
    auto clock = std::make_shared<support::ManualClock>();
    PopoverToggle toggle(clock);
    EXPECT_FALSE(toggle.isShown());
    EXPECT_FALSE(toggle.closedAt());

    toggle.toggle();  // a new toggle opens
    EXPECT_TRUE(toggle.isShown());
    toggle.toggle();  // the button closes a shown popover
    EXPECT_FALSE(toggle.isShown());
    EXPECT_EQ(toggle.closedAt(), clock->steadyNow());

    // A click outside the popover, on its button: the system closes the popover first, then the
    // button's action runs; it must not reopen it, and it swallows only that one click.
    clock->advance(1.0);
    toggle.toggle();
    ASSERT_TRUE(toggle.isShown());
    toggle.setShown(false);
    clock->advance(0.49);
    toggle.toggle();
    EXPECT_FALSE(toggle.isShown());
    EXPECT_FALSE(toggle.closedAt());
    toggle.toggle();
    EXPECT_TRUE(toggle.isShown());

    // 0.5 s or more after the closing, a click opens again.
    toggle.setShown(false);
    clock->advance(0.5);
    toggle.toggle();
    EXPECT_TRUE(toggle.isShown());
}

TEST(PopoverToggle, OnlyHidingAShownPopoverNotesTheTime) {
    auto clock = std::make_shared<support::ManualClock>();
    PopoverToggle toggle(clock);
    toggle.setShown(false);
    EXPECT_FALSE(toggle.closedAt());
    toggle.setShown(true);
    EXPECT_FALSE(toggle.closedAt());
    toggle.setShown(false);
    const auto closed = toggle.closedAt();
    ASSERT_TRUE(closed);
    clock->advance(2.0);
    toggle.setShown(false);
    EXPECT_EQ(toggle.closedAt(), closed);
    toggle.setShown(true);
    EXPECT_EQ(toggle.closedAt(), closed);
}

}  // namespace
}  // namespace app
