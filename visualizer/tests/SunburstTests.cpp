/*
 * Checks the sunburst layout (ring geometry, angles, hit tests, outlines and the segment budget)
 * and the TreeSummary that trims a tree to its largest nodes. The burst helper turns a fixture
 * tree into a layout, and the tests then read its segments, where index 0 is the root's centre
 * disc and children follow their parent. Angles are in radians, starting at 12 o'clock and growing
 * clockwise, with y pointing down. Expected numbers are worked out from the bounds and the file
 * sizes, so changing a fixture means working them out again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "visualizer/Sunburst.h"
#include "visualizer/tests/MapFixtures.h"

namespace visualizer {
namespace {

using node_model::NodeID;
using testing::Row;

// Takes the bounds before the options, the reverse of Sunburst::layout, so that a test can change
// the rectangle and leave the options at their defaults.
SunburstLayout burst(std::shared_ptr<const node_model::NodeTable> tree, Rect bounds = {0, 0, 200, 200},
                     Sunburst::Options options = {}) {
    return Sunburst::layout(testing::makeInput(std::move(tree), MapStyle::sunburst), options, bounds);
}

TEST(Sunburst, GeometryOfSevenRingsInAWideRectangle) {
    // The shorter side sets the size: 100 / 2 less a margin of 6 leaves an outer radius of 44. The
    // centre disc takes 0.26 of it, 11.44, and the seven rings share the remaining 32.56, about
    // 4.65 each. The chain is ten folders deep, so the limit of seven rings is what stops it.
    const auto layout = burst(testing::chainTree(10), Rect{0, 0, 200, 100});
    EXPECT_EQ(layout.rings, 7);
    EXPECT_EQ(layout.center, (Point{100, 50}));
    EXPECT_DOUBLE_EQ(layout.centerRadius, 11.44);
    EXPECT_DOUBLE_EQ(layout.ringWidth, (44 - 11.44) / 7);
    // The folder at depth 7 is never expanded.
    EXPECT_EQ(layout.segments.back().depth, 7);
    EXPECT_EQ(layout.segments.back().kind, MapCellKind::closedFolder);
}

TEST(Sunburst, RingsCountAtLeastOne) {
    EXPECT_EQ(burst(testing::flatTree({5, 5})).rings, 1);
    EXPECT_EQ(burst(testing::flatTree({})).rings, 1);
    // Half of 2 less the margin of 6 would be -5, so without the lower limit the radii would turn
    // negative.
    const auto tiny = burst(testing::flatTree({5}), Rect{0, 0, 2, 2});
    EXPECT_GT(tiny.centerRadius, 0);  // R is never below 1
}

TEST(Sunburst, EqualChildrenByAscendingIdAndAnglesInOrder) {
    const auto layout = burst(testing::flatTree({100, 100, 100, 100}));
    ASSERT_EQ(layout.segments.size(), 5u);
    for (std::uint32_t i = 1; i <= 4; ++i) {
        EXPECT_EQ(layout.segments[i].node, NodeID(i));
        // Each file holds 100 of 400 bytes, a quarter circle, so the starts are 0, pi/2, pi and 3
        // pi/2. The tolerance allows for rounding in the angles.
        EXPECT_NEAR(layout.segments[i].startAngle, (i - 1) * std::numbers::pi / 2, 1e-12);
    }
    EXPECT_EQ(layout.segments[0].kind, MapCellKind::root);
}

// Each file would sweep only 2 pi / 1000, about 0.006 radians. All 1000 are merged into one
// segment that keeps their total size and so fills the folder's whole sweep, while the folder
// itself still counts as closed.
TEST(Sunburst, FolderWithOnlyTinyChildrenGetsOneSmallerItemsSegment) {
    std::vector<Row> rows{{-1, "/root", true, 0}, {0, "dir", true, 0}};
    for (int i = 0; i < 1000; ++i) rows.push_back({1, "f", false, 1});
    const auto layout = burst(testing::buildTree(rows));
    ASSERT_EQ(layout.segments.size(), 3u);
    EXPECT_EQ(layout.segments[1].kind, MapCellKind::closedFolder);
    EXPECT_EQ(layout.segments[2].kind, MapCellKind::smallerItems);
    EXPECT_EQ(layout.segments[2].hiddenCount, 1000);
    EXPECT_EQ(layout.segments[2].size, 1000u);
    EXPECT_DOUBLE_EQ(layout.segments[2].endAngle - layout.segments[2].startAngle, fullCircle);
    // The merged segment stands for children of node 1, yet looking up node 1 must give the
    // folder's own segment.
    EXPECT_EQ(layout.indexOfNode(NodeID(1)), 1);
}

TEST(Sunburst, HitTests) {
    // Centred on the origin, with two halves of exactly pi each.
    const auto layout = burst(testing::flatTree({1, 1}), Rect{-100, -100, 200, 200});
    const Point c = layout.center;
    const double mid = layout.centerRadius + layout.ringWidth / 2;
    struct Case {
        const char* what;
        Point p;
        std::optional<std::int64_t> index;
    };
    const double R = 94;  // half the shorter side less 6
    // R is 94, so the disc reaches 24.44 and the single ring runs from there to 94. The disc
    // includes its rim, but the ring excludes its outer edge. A segment owns its start angle and
    // not its end angle, so the point straight below, at exactly pi, belongs to the second half.
    const Case cases[] = {
        {"centre", c, 0},
        {"rim of the centre disc", {c.x + layout.centerRadius, c.y}, 0},
        {"straight above in the first ring", {c.x, c.y - mid}, 1},
        {"exactly at the first end angle", {c.x, c.y + mid}, 2},
        {"left", {c.x - mid, c.y}, 2},
        {"outer edge", {c.x, c.y - R}, std::nullopt},
        {"corner outside the rings", {-99, -99}, std::nullopt},
    };
    for (const Case& k : cases) EXPECT_EQ(layout.hit(k.p), k.index) << k.what;
    // A default layout has no segments, so even its centre hits nothing.
    EXPECT_EQ(SunburstLayout{}.hit(c), std::nullopt);
}

TEST(Sunburst, FullRingThreshold) {
    SunburstLayout layout;
    layout.center = {50, 50};
    layout.centerRadius = 10;
    layout.ringWidth = 10;
    // The gap to a full circle decides the shape: 0.00005 radians still counts as closed and gives
    // a ring, while 0.0002 gives a sector. Depth 0 gives a disc even though the sweep is then
    // short of a full circle.
    SunburstLayout::Segment s{NodeID(1), MapCellKind::file, 1, 0, 1, 0, fullCircle - 0.00005, 0, 0};
    EXPECT_EQ(layout.path(s).shape, MapOutline::Shape::ring);
    s.endAngle = fullCircle - 0.0002;
    EXPECT_EQ(layout.path(s).shape, MapOutline::Shape::sector);
    s.depth = 0;
    EXPECT_EQ(layout.path(s).shape, MapOutline::Shape::disc);
    // The bounding box of a quarter sector (12 to 3 o'clock) in ring 2 (radii 20 to 30).
    SunburstLayout::Segment q{NodeID(1), MapCellKind::file, 2, 0, 1, 0, std::numbers::pi / 2, 0, 0};
    const Rect box = layout.path(q).boundingBox();
    EXPECT_NEAR(box.x, 50, 1e-9);
    EXPECT_NEAR(box.y, 20, 1e-9);
    EXPECT_NEAR(box.width, 30, 1e-9);
    EXPECT_NEAR(box.height, 30, 1e-9);
    // The middle of the quarter lies at radius 25 and angle pi/4. Because angles start at 12
    // o'clock, x takes the sine: 50 + 25 * 0.707, about 67.7.
    EXPECT_NEAR(layout.midPoint(q).x, 50 + 25 * std::sin(std::numbers::pi / 4), 1e-9);
}

TEST(Sunburst, FolderWithZeroSweepIsNotExpanded) {
    // Sizes that do not add up: the root (100) holds a file of 100 and a folder of 50, so the
    // folder's turn comes after the root's angle ran out.
    auto table = std::make_shared<node_model::NodeTable>("/root", node_model::NodeKind::directory,
                                                         node_model::NodeSizes{100, 100, 0}, 0, false);
    node_model::NodeBatch top;
    top.append("file", node_model::NodeKind::file, {}, {100, 100, 0}, 0);
    top.append("dir", node_model::NodeKind::directory, {}, {50, 50, 0}, 0);
    // This batch must go in first: it makes the file node 1 and the folder node 2, the parent
    // named for the inner batch. The table is built by hand without rollUpSizes, which buildTree
    // would call and which would replace the mismatched root size.
    table->appendChildren(top, NodeID::root);
    node_model::NodeBatch inner;
    inner.append("x", node_model::NodeKind::file, {}, {50, 50, 0}, 0);
    table->appendChildren(inner, NodeID(2));
    const auto layout = burst(table);
    // Root, file and folder only. The inner file gets no segment because its folder starts and
    // ends at the same angle.
    ASSERT_EQ(layout.segments.size(), 3u);
    EXPECT_EQ(layout.segments[2].kind, MapCellKind::closedFolder);
    EXPECT_EQ(layout.segments[2].startAngle, layout.segments[2].endAngle);
}

TEST(Sunburst, SegmentBudget) {
    std::vector<Row> rows{{-1, "/root", true, 0}};
    for (int i = 0; i < 10; ++i) rows.push_back({0, "d", true, 0});
    for (int d = 0; d < 10; ++d) {
        for (int f = 0; f < 10; ++f) rows.push_back({d + 1, "f", false, 100});
    }
    auto tree = testing::buildTree(rows);
    // The root and its ten folders need 11 segments, so these budgets fall below, on and just
    // above that step, and 50 runs out among the files. Only the upper bound is checked; a layout
    // may stop short of its budget.
    for (std::int64_t budget : {1, 2, 10, 11, 12, 50}) {
        Sunburst::Options options;
        options.maxSegments = budget;
        const auto layout = burst(tree, {0, 0, 800, 800}, options);
        EXPECT_LE(static_cast<std::int64_t>(layout.segments.size()), budget) << budget;
    }
    // With the default budget everything fits: 1 root + 10 folders + 100 files.
    EXPECT_EQ(burst(tree, {0, 0, 800, 800}).segments.size(), 111u);
}

TEST(Sunburst, RootOutsideTheTreeLaysOutNothing) {
    const auto layout = Sunburst::layout(testing::makeInput(testing::flatTree({1}), MapStyle::sunburst, 1, NodeID(42)),
                                         {}, Rect{0, 0, 100, 100});
    EXPECT_TRUE(layout.segments.empty());
    EXPECT_EQ(layout.hit(layout.center), std::nullopt);
}

TEST(TreeSummary, KeepsLargestChildrenWithinTheBudget) {
    // 3 folders of 20 files each: 64 nodes reach the minimum.
    std::vector<Row> rows{{-1, "/root", true, 0}};
    for (int d = 0; d < 3; ++d) rows.push_back({0, "d" + std::to_string(d), true, 0});
    for (int d = 0; d < 3; ++d) {
        for (int f = 0; f < 20; ++f) rows.push_back({d + 1, "f" + std::to_string(f), false, 100 + std::uint64_t(f)});
    }
    auto tree = testing::buildTree(rows);
    for (std::int64_t budget : {0, 1, 2, 4, 10, 30, 64, 1000}) {
        const auto summary = TreeSummary::summarize(*tree, budget, SizeMode::allocated, 0.00002);
        // The root is kept even for a budget of 0, and a budget of 1000 cannot yield more than the
        // 64 nodes there are.
        const std::size_t expected = std::min<std::int64_t>(std::max<std::int64_t>(budget, 1), 64);
        EXPECT_EQ(summary.count(), expected) << budget;
        // The root keeps the size it has in the full tree, even when children are dropped.
        EXPECT_EQ(summary.sizes(NodeID::root), tree->sizes(NodeID::root));
    }
    const auto summary = TreeSummary::summarize(*tree, 10, SizeMode::allocated, 0.00002);
    // The root's three folders, then the largest six files of the first folder.
    EXPECT_EQ(summary.children(NodeID::root).size(), 3);
    const auto firstFolder = summary.children(NodeID(1));
    ASSERT_EQ(firstFolder.size(), 6);
    EXPECT_EQ(summary.name(firstFolder[firstFolder.startIndex]), "f19");
    // Children come largest first. The files run from 100 to 119 bytes, so f19 leads although it
    // was added last.
    EXPECT_EQ(summary.size(firstFolder[firstFolder.startIndex], SizeMode::allocated), 119u);
}

TEST(TreeSummary, EqualSizesKeepTheTreeOrderAndTheMinimumShareApplies) {
    auto tree = testing::flatTree({5, 7, 5, 1, 7});
    // The sizes add up to 25, and 0.2 of that is 5. Files of exactly 5 bytes stay and the one of 1
    // byte goes, which leaves four files and the root.
    const auto summary = TreeSummary::summarize(*tree, 100, SizeMode::allocated, 0.2);  // m = 5
    ASSERT_EQ(summary.count(), 5u);
    std::vector<std::string> names;
    for (NodeID n : summary.children(NodeID::root)) names.push_back(summary.name(n));
    EXPECT_EQ(names, (std::vector<std::string>{"f1", "f4", "f0", "f2"}));
    // A root of size 0 keeps every child of at least one byte.
    auto empty = testing::flatTree({0, 1, 0});
    EXPECT_EQ(TreeSummary::summarize(*empty, 100, SizeMode::allocated, 0.5).count(), 2u);
    // A share so large that nothing can reach it keeps the root alone.
    EXPECT_EQ(TreeSummary::summarize(*tree, 100, SizeMode::allocated, 1e300).count(), 1u);
}

}  // namespace
}  // namespace visualizer
