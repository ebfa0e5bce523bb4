#include <gtest/gtest.h>

#include <cmath>
#include <stop_token>

#include "visualizer/Treemap.h"
#include "visualizer/tests/MapFixtures.h"

namespace visualizer {
namespace {

using node_model::NodeID;
using testing::Row;

void expectRect(const Rect& actual, const Rect& expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-9) << what;
    EXPECT_NEAR(actual.width, expected.width, 1e-9) << what;
    EXPECT_NEAR(actual.height, expected.height, 1e-9) << what;
}

TEST(Treemap, SquarifyMakesTheDocumentedRows) {
    const auto rects = Treemap::squarify({6, 6, 4, 3, 2, 2, 1}, 24, Rect{0, 0, 6, 4});
    ASSERT_EQ(rects.size(), 7u);
    expectRect(rects[0], {0, 0, 3, 2}, "6a");
    expectRect(rects[1], {0, 2, 3, 2}, "6b");
    expectRect(rects[2], {3, 0, 12.0 / 7, 7.0 / 3}, "4");
    expectRect(rects[3], {3 + 12.0 / 7, 0, 9.0 / 7, 7.0 / 3}, "3");
    expectRect(rects[4], {3, 7.0 / 3, 1.2, 5.0 / 3}, "2a");
    expectRect(rects[5], {4.2, 7.0 / 3, 1.2, 5.0 / 3}, "2b");
    expectRect(rects[6], {5.4, 7.0 / 3, 0.6, 5.0 / 3}, "1");
}

TEST(Treemap, SquarifyOfNothingGivesZeroRectsAtTheOrigin) {
    const auto rects = Treemap::squarify({1, 2}, 0, Rect{5, 6, 10, 10});
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[1], (Rect{5, 6, 0, 0}));
}

TEST(Treemap, HeapSiftsOnlyOnStrictlyGreaterKeys) {
    MaxHeap heap;
    // Equal keys come out in the order the heap yields them, not by insertion order.
    const std::pair<std::int64_t, double> pushes[] = {{1, 5}, {2, 5}, {3, 5}, {4, 9}, {5, 5}};
    for (auto [index, key] : pushes) heap.push(index, key);
    std::vector<std::int64_t> order;
    while (auto i = heap.pop()) order.push_back(*i);
    // After 4 rises to the top, the heap is [4,1,3,2,5]; popping moves the last entry up and
    // sinks it only past strictly greater keys.
    EXPECT_EQ(order, (std::vector<std::int64_t>{4, 5, 2, 3, 1}));
    EXPECT_EQ(heap.pop(), std::nullopt);
}

TEST(Treemap, RootWithOnlyTinyChildrenStaysAlone) {
    auto tree = testing::flatTree({1, 1, 1}, 1000000000);
    const auto layout = Treemap::layout(testing::makeInput(tree), {}, Rect{0, 0, 100, 100});
    ASSERT_EQ(layout.cells.size(), 1u);
    EXPECT_EQ(layout.cells[0].kind, MapCellKind::root);
}

TEST(Treemap, RemainderWithoutHiddenChildrenLeavesEmptySpace) {
    auto tree = testing::flatTree({500, 300}, 200);
    const auto layout = Treemap::layout(testing::makeInput(tree), {}, Rect{0, 0, 100, 100});
    ASSERT_EQ(layout.cells.size(), 3u);
    EXPECT_EQ(layout.cells[1].size, 500u);
    EXPECT_EQ(layout.cells[2].size, 300u);
    // The remainder (200) sits between 300 and nothing smaller: the point in its space hits the root.
    double covered = 0;
    for (std::size_t i = 1; i < 3; ++i) covered += layout.cells[i].rect.width * layout.cells[i].rect.height;
    EXPECT_NEAR(covered, 8000, 1e-6);
}

TEST(Treemap, EqualChildrenInAscendingIdOrder) {
    auto tree = testing::flatTree(std::vector<std::uint64_t>(10, 100));
    const auto layout = Treemap::layout(testing::makeInput(tree), {}, Rect{0, 0, 200, 100});
    ASSERT_EQ(layout.cells.size(), 11u);
    for (std::uint32_t i = 1; i <= 10; ++i) EXPECT_EQ(layout.cells[i].node, NodeID(i));
}

// A root holding one folder (with two files) at exactly the given rectangle: the root's other
// child is a file that takes the rest, so the folder gets a known rect.
TreemapLayout folderOfSide(double width, double height, Treemap::Options options = {}) {
    // Bounds are width x height and the folder is the only child: its rect is the bounds.
    auto tree =
        testing::buildTree({{-1, "/root", true, 0}, {0, "dir", true, 0}, {1, "a", false, 600}, {1, "b", false, 400}});
    return Treemap::layout(testing::makeInput(tree), options, Rect{0, 0, width, height});
}

TEST(Treemap, QueueingAndHeaderThresholds) {
    struct Case {
        double width, height;
        bool opened;
        bool header;
        double contentHeight;
    };
    const Case cases[] = {
        {17.9, 100, false, false, 0},   // too narrow to queue
        {18, 18, true, false, 14},      // content 14 x 14 passes the minimum side
        {60, 39.9, true, false, 35.9},  // just under the header height
        {56, 40, true, true, 20},       // 40 tall and 56 wide: header above 20 points of content
        {55.9, 40, true, false, 36},    // too narrow for a header
    };
    for (const Case& c : cases) {
        const auto layout = folderOfSide(c.width, c.height);
        ASSERT_GE(layout.cells.size(), 2u);
        const auto& folder = layout.cells[1];
        EXPECT_EQ(folder.kind == MapCellKind::openFolder, c.opened) << c.width << "x" << c.height;
        EXPECT_EQ(!folder.headerRect.isEmpty(), c.header) << c.width << "x" << c.height;
        if (c.opened) {
            ASSERT_EQ(layout.cells.size(), 4u);
            double top = INFINITY, bottom = -INFINITY;
            for (std::size_t i = 2; i < 4; ++i) {
                top = std::min(top, layout.cells[i].rect.minY());
                bottom = std::max(bottom, layout.cells[i].rect.maxY());
            }
            EXPECT_NEAR(bottom - top, c.contentHeight, 1e-9) << c.width << "x" << c.height;
            if (c.header) {
                EXPECT_EQ(folder.headerRect, (Rect{2, 2, c.width - 4, 16}));
            }
        } else {
            EXPECT_EQ(layout.cells.size(), 2u);
            EXPECT_EQ(folder.kind, MapCellKind::closedFolder);
        }
    }
}

TEST(Treemap, FolderAtMaximumDepthIsNeverOpened) {
    Treemap::Options options;
    options.maxDepth = 3;
    const auto layout = Treemap::layout(testing::makeInput(testing::chainTree(5)), options, Rect{0, 0, 800, 800});
    std::int64_t deepest = 0;
    for (const auto& c : layout.cells) deepest = std::max(deepest, c.depth);
    EXPECT_EQ(deepest, 3);
    EXPECT_EQ(layout.cells.back().kind, MapCellKind::closedFolder);

    // The default depth limit of 48: a chain of 60 folders in a tall rectangle stops at depth 48.
    const auto deep = Treemap::layout(testing::makeInput(testing::chainTree(60)), {}, Rect{0, 0, 1000, 10000});
    deepest = 0;
    for (const auto& c : deep.cells) deepest = std::max(deepest, c.depth);
    EXPECT_EQ(deepest, 48);
}

TEST(Treemap, CellBudgetIsNeverExceeded) {
    std::vector<Row> rows{{-1, "/root", true, 0}};
    for (int d = 0; d < 40; ++d) rows.push_back({0, "d" + std::to_string(d), true, 0});
    for (int d = 0; d < 40; ++d) {
        for (int f = 0; f < 40; ++f) rows.push_back({d + 1, "f", false, 1000 + std::uint64_t(f)});
    }
    auto tree = testing::buildTree(rows);
    for (std::int64_t budget : {1, 2, 3, 41, 100, 1000}) {
        Treemap::Options options;
        options.maxCells = budget;
        const auto layout = Treemap::layout(testing::makeInput(tree), options, Rect{0, 0, 1440, 900});
        EXPECT_LE(static_cast<std::int64_t>(layout.cells.size()), budget) << budget;
        if (budget <= 2) {
            EXPECT_EQ(layout.cells.size(), 1u) << "no room for a child and its parent";
        }
    }
}

TEST(Treemap, HitTestsAtEdges) {
    auto tree = testing::flatTree({100, 100});
    const auto layout = Treemap::layout(testing::makeInput(tree), {}, Rect{0, 0, 200, 100});
    ASSERT_EQ(layout.cells.size(), 3u);
    const Rect left = layout.cells[1].rect;
    EXPECT_EQ(left, (Rect{0, 0, 100, 100}));
    EXPECT_EQ(layout.hit({100, 50}), 2);  // the shared edge belongs to the right cell
    EXPECT_EQ(layout.hit({99.999, 50}), 1);
    EXPECT_EQ(layout.hit({0, 0}), 1);
    EXPECT_EQ(layout.hit({200, 50}), std::nullopt);  // outer right edge
    EXPECT_EQ(layout.hit({50, 100}), std::nullopt);  // outer bottom edge
    EXPECT_EQ(layout.hit({-1, 5}), std::nullopt);
}

TEST(Treemap, RootOutsideTheTreeLaysOutNothing) {
    auto tree = testing::flatTree({100});
    const auto layout =
        Treemap::layout(testing::makeInput(tree, MapStyle::treemap, 1, NodeID(99)), {}, Rect{0, 0, 100, 100});
    EXPECT_TRUE(layout.cells.empty());
    EXPECT_EQ(layout.hit({5, 5}), std::nullopt);
}

TEST(Treemap, HugeQuotientLeavesTheFolderClosed) {
    // A root of 2^63 bytes in a 1 x 1 rectangle with a large minimum area: the child threshold does
    // not fit 64 bits, so nothing qualifies (no undefined conversion).
    auto tree = testing::flatTree({std::uint64_t(1) << 62, std::uint64_t(1) << 62});
    Treemap::Options options;
    options.minCellArea = 1e30;
    const auto layout = Treemap::layout(testing::makeInput(tree), options, Rect{0, 0, 1, 1});
    EXPECT_EQ(layout.cells.size(), 1u);
    EXPECT_EQ(ChildPicker::minimumBytes(1.8446744073709552e19), std::nullopt);
    EXPECT_EQ(ChildPicker::minimumBytes(NAN), std::nullopt);
    EXPECT_EQ(ChildPicker::minimumBytes(0), 1u);
    EXPECT_EQ(ChildPicker::minimumBytes(2.1), 3u);
}

TEST(Treemap, CancelledLayoutStopsAfterTheRoot) {
    auto tree = testing::buildTree(
        {{-1, "/root", true, 0}, {0, "a", true, 0}, {0, "b", true, 0}, {1, "x", false, 100}, {2, "y", false, 90}});
    std::stop_source source;
    source.request_stop();
    const auto layout = Treemap::layout(testing::makeInput(tree), {}, Rect{0, 0, 400, 400}, source.get_token());
    EXPECT_EQ(layout.cells.size(), 3u);  // the root's expansion always completes
    const auto full = Treemap::layout(testing::makeInput(tree), {}, Rect{0, 0, 400, 400});
    EXPECT_EQ(full.cells.size(), 5u);
    EXPECT_EQ(full.cells, Treemap::layout(testing::makeInput(tree), {}, Rect{0, 0, 400, 400}).cells);
}

}  // namespace
}  // namespace visualizer
