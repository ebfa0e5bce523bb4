/*
 * Checks the small value types the disk map passes around, and the MapLayout wrapper that answers
 * the same lookups for a treemap and a sunburst. Trees come from flatTree, which makes the root
 * node 0 and numbers the files from 1 in the order given, so the node numbers expected below
 * follow from the size lists. The layouts come from the real layout code, except in the outline
 * test, which fills in its cells by hand. No test depends on another.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "visualizer/MapLayout.h"
#include "visualizer/tests/MapFixtures.h"

namespace visualizer {
namespace {

using node_model::NodeID;
using testing::Row;

TEST(MapModel, StyleStringsAreExact) {
    struct Case {
        const char* text;
        std::optional<MapStyle> style;
    };
    // Matching is exact: a capital letter, a trailing space or an empty string gives nullopt
    // rather than a nearest or default style.
    for (const Case& c : {Case{"treemap", MapStyle::treemap}, Case{"sunburst", MapStyle::sunburst},
                          Case{"Sunburst", std::nullopt}, Case{"", std::nullopt}, Case{"treemap ", std::nullopt}}) {
        EXPECT_EQ(mapStyleFromString(c.text), c.style) << c.text;
    }
    EXPECT_EQ(toString(allMapStyles[0]), "treemap");
    EXPECT_EQ(toString(MapStyle::sunburst), "sunburst");
}

TEST(MapModel, CellKindsFromRawValues) {
    EXPECT_EQ(mapCellKindFromRaw(0), MapCellKind::root);
    EXPECT_EQ(mapCellKindFromRaw(4), MapCellKind::smallerItems);
    // 4 is the last valid raw value, so 5 is the first that must be refused instead of cast to a
    // kind that does not exist.
    EXPECT_EQ(mapCellKindFromRaw(5), std::nullopt);
    EXPECT_TRUE(isFolder(MapCellKind::root));
    EXPECT_TRUE(isFolder(MapCellKind::closedFolder));
    EXPECT_FALSE(isFolder(MapCellKind::file));
    EXPECT_FALSE(isFolder(MapCellKind::smallerItems));
}

TEST(MapModel, ColorKeysAndEmphasisPastTheEnd) {
    EXPECT_EQ(NodeColorKeys::empty().key(NodeID(7)), 0);
    NodeColorKeys keys{{3, 4}};
    EXPECT_EQ(keys.key(NodeID(1)), 4);
    EXPECT_EQ(keys.key(NodeID(2)), 0);
    // Nodes index the list: values 0 and 1 leave nodes 0 and 1 plain, while 2 and 9 emphasize
    // nodes 2 and 3. Node 4 is past the end and counts as not emphasized.
    MapEmphasis emphasis{{0, 1, 2, 9}, 5};
    EXPECT_FALSE(emphasis.isEmphasized(NodeID(0)));
    EXPECT_FALSE(emphasis.isEmphasized(NodeID(1)));
    EXPECT_TRUE(emphasis.isEmphasized(NodeID(2)));
    EXPECT_TRUE(emphasis.isEmphasized(NodeID(3)));
    EXPECT_FALSE(emphasis.isEmphasized(NodeID(4)));
}

TEST(MapModel, KeysCompareTheirFiveFieldsOnly) {
    const MapInput::Key base{3, NodeID(2), MapStyle::treemap, SizeMode::logical, 7};
    MapInput::Key coloring = base;
    coloring.coloring = 8;
    EXPECT_NE(base, coloring);
    MapInput::Key root = base;
    root.root = NodeID(1);
    EXPECT_NE(base, root);
    // Inputs with different trees but equal keys are the same input to the map.
    MapInput a = testing::makeInput(testing::flatTree({1, 2}));
    MapInput b = testing::makeInput(testing::flatTree({5}));
    EXPECT_EQ(a.key, b.key);
    // Equal keys must also hash alike: the second base collapses into the first, and only the
    // changed coloring adds an entry, giving 2.
    std::unordered_set<MapInput::Key> set{base, base, coloring};
    EXPECT_EQ(set.size(), 2u);
}

TEST(MapModel, LayoutLookupsThroughEitherStyle) {
    // A folder with one large file and many small ones: the small ones become a smaller-items cell.
    std::vector<std::uint64_t> sizes{1000000};
    for (int i = 0; i < 50; ++i) sizes.push_back(100);
    auto tree = testing::flatTree(sizes);
    for (MapStyle style : allMapStyles) {
        MapInput input = testing::makeInput(tree, style);
        const MapLayout layout = style == MapStyle::treemap
                                     ? MapLayout{Treemap::layout(input, {}, Rect{0, 0, 400, 300})}
                                     : MapLayout{Sunburst::layout(input, {}, Rect{0, 0, 400, 300})};
        ASSERT_GE(layout.count(), 3) << toString(style);
        std::optional<std::int64_t> smaller;
        for (std::int64_t i = 0; i < layout.count(); ++i) {
            if (layout.hitAt(i).kind == MapCellKind::smallerItems) smaller = i;
        }
        ASSERT_TRUE(smaller) << toString(style);
        // The smaller-items element carries the ID of the folder whose children it stands for,
        // here the root. A lookup by node must therefore skip it, or the root could resolve to the
        // wrong element.
        EXPECT_EQ(layout.hitAt(*smaller).node, NodeID::root);
        EXPECT_EQ(layout.hitAt(*smaller).hiddenCount, 50);
        EXPECT_EQ(layout.indexOf(NodeID::root), 0);  // never the smaller-items element
        EXPECT_EQ(layout.indexOf(NodeID(1)), 1);
        // Node 5 is one of the 50 small files merged away, so it has no element of its own.
        EXPECT_EQ(layout.indexOf(NodeID(5)), std::nullopt);
        EXPECT_EQ(layout.parentIndexOf(0), std::nullopt);
        EXPECT_EQ(layout.parentIndexOf(1), 0);
        EXPECT_EQ(layout.colorKeys(), std::set<std::uint8_t>{0});
    }
}

TEST(MapModel, WorkerEntriesGiveTheSameLayouts) {
    auto tree = testing::flatTree({500, 300, 200, 7});
    const Rect bounds{0, 0, 320, 200};
    const MapInput treemap = testing::makeInput(tree, MapStyle::treemap);
    EXPECT_EQ(Treemap::layoutAsync(treemap, {}, bounds).get().cells, Treemap::layout(treemap, {}, bounds).cells);
    const MapInput sunburst = testing::makeInput(tree, MapStyle::sunburst);
    EXPECT_EQ(Sunburst::layoutAsync(sunburst, {}, bounds).get().segments,
              Sunburst::layout(sunburst, {}, bounds).segments);
}

TEST(MapModel, TreemapOutlineCornersFollowTheShorterSide) {
    TreemapLayout t;
    // Both cells are 20 wide, so the height decides: a shorter side of 15 gives square corners and
    // 16 gives a radius of 3.
    t.cells.push_back(TreemapLayout::Cell{NodeID(0), MapCellKind::root, 0, 0, 1, Rect{0, 0, 20, 15}, Rect{}, -1, 0});
    t.cells.push_back(TreemapLayout::Cell{NodeID(1), MapCellKind::file, 1, 0, 1, Rect{0, 0, 20, 16}, Rect{}, 0, 0});
    MapLayout layout{t};
    EXPECT_EQ(layout.pathAt(0).cornerRadius, 0);
    EXPECT_EQ(layout.pathAt(1).cornerRadius, 3);
    EXPECT_EQ(layout.pathAt(1).boundingBox(), (Rect{0, 0, 20, 16}));
}

}  // namespace
}  // namespace visualizer
