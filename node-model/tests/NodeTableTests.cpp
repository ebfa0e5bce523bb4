/*
 * Checks the node table on small trees written out by hand. Where a tree comes from `buildTable`,
 * a row's place in the list is its node ID, so the expected IDs can be read off the literals, and
 * the sizes are already rolled up. Tables filled with `appendChildren` directly keep the sizes
 * they were given. The tests cover both ways to add rows (append, or reserve, write and link), the
 * size sums, path lookup in both directions, sorting and counting. Broken preconditions are
 * expected to end the process with a message, which the death tests match.
 */
#include <gtest/gtest.h>

#include <thread>

#include "node-model/NodeTable.h"
#include "node-model/tests/Fixtures.h"

namespace node_model {
namespace {

using testing::buildTable;
using testing::childNames;
using testing::sampleRows;
using testing::sz;

TEST(NodeTableTest, NewTableHoldsOnlyTheRoot) {
    NodeTable t("/Volumes/Data", NodeKind::directory, sz(5, 6, 7), 42, false);
    EXPECT_EQ(t.count(), 1u);
    EXPECT_TRUE(t.children(NodeID::root).empty());
    EXPECT_EQ(t.parent(NodeID::root), std::nullopt);
    EXPECT_EQ(t.path(NodeID::root), "/Volumes/Data");
    EXPECT_EQ(t.rootPath(), "/Volumes/Data");
    EXPECT_EQ(t.nodeAtPath("/Volumes/Data"), NodeID::root);
    // The 7 freeable bytes passed in are dropped because this table does not track them: they read
    // back as 0 and their column stays empty.
    EXPECT_EQ(t.sizes(NodeID::root), sz(5, 6, 0));
    EXPECT_EQ(t.columns().freeableSizes.size(), 0u);
    // The root's parent is stored as the all-ones value, which `parent` turns into an empty
    // optional.
    EXPECT_EQ(t.columns().parents[0], 0xFFFFFFFFu);
    // 40 bytes for the one row plus the 13 name bytes of "/Volumes/Data". A table that tracks
    // freeable sizes counts 48 a row, 8 more for that column.
    EXPECT_EQ(t.estimatedByteCount(), 40u + 13u);
}

TEST(NodeTableTest, AppendChildrenOnceAndOnlyOnce) {
    NodeTable t("/", NodeKind::directory, {}, 0, true);
    NodeBatch batch;
    batch.append("one", NodeKind::file, {}, sz(1, 1, 1), 0);
    batch.append("two", NodeKind::directory, {}, sz(2, 2, 2), 0);
    batch.append("three", NodeKind::symlink, {}, sz(3, 3, 3), 0);
    NodeIDs ids = t.appendChildren(batch, NodeID::root);
    // The range is half-open: it starts at 1, right after the root, and ends before 4, which gives
    // three IDs.
    EXPECT_EQ(ids, (NodeIDs{1, 4}));
    EXPECT_EQ(ids.size(), 3);
    EXPECT_EQ(ids[2], NodeID(2));
    EXPECT_EQ(std::vector<NodeID>(ids.begin(), ids.end()), (std::vector<NodeID>{NodeID(1), NodeID(2), NodeID(3)}));
    for (NodeID id : ids) EXPECT_EQ(t.parent(id), NodeID::root);
    EXPECT_EQ(t.columns().firstChildren[0], 1u);
    EXPECT_EQ(t.columns().childCounts[0], 3u);
    EXPECT_EQ(t.sizes(NodeID::root), NodeSizes::zero) << "the parent's own sizes are not changed";
    EXPECT_EQ(t.name(NodeID(3)), "three");
    EXPECT_EQ(t.kind(NodeID(2)), NodeKind::directory);
    // Four rows at 48 bytes, then the name bytes of "/", "one", "two" and "three": 192 + 12 = 204.
    EXPECT_EQ(t.estimatedByteCount(), 4u * 48u + 1u + 3u + 3u + 5u);

    // An empty batch records an empty range.
    NodeIDs none = t.appendChildren(NodeBatch(), NodeID(2));
    EXPECT_TRUE(none.empty());
    // The empty range starts at the current row count, 4, where the next child would have gone. No
    // row was added, so ID 4 is still outside the table below.
    EXPECT_EQ(none.startIndex, 4);

    // A node's children are one consecutive range, so a parent that already has its range cannot
    // take a second batch.
    EXPECT_DEATH(t.appendChildren(batch, NodeID::root), "appended twice");
    EXPECT_DEATH(t.appendChildren(batch, NodeID(4)), "outside the table");
}

TEST(NodeTableTest, RowsWrittenIntoReservedRoomOnOtherThreadsMatchAppendedChildren) {
    // Two folders' batches: appended one after the other, or reserved first and written in the
    // opposite order on two threads, then linked: the same table either way.
    NodeBatch top, below;
    top.append("a", NodeKind::directory, {}, sz(4096, 0, 4096), 7);
    top.append("b\xff", NodeKind::file, NodeFlags::sparse, sz(8, 100, 8), 8);
    below.append("c", NodeKind::symlink, {}, sz(1, 2, 3), 9);
    below.append("dd", NodeKind::file, NodeFlags::hardLinkDuplicate, sz(0, 0, 0), 10);
    below.append("e", NodeKind::other, {}, sz(5, 6, 7), 11);
    // Run with and without the freeable column, since the two layouts have to agree with
    // `appendChildren` separately.
    for (bool tracksFreeable : {false, true}) {
        NodeTable appended("/r", NodeKind::directory, {}, 0, tracksFreeable);
        appended.appendChildren(top, NodeID::root);
        appended.appendChildren(below, NodeID(1));

        NodeTable reserved("/r", NodeKind::directory, {}, 0, tracksFreeable);
        reserved.reserveCapacity(16, 64);
        // Room is checked before reserving: 5 more rows and 3 + 4 name bytes, against a capacity
        // of 16 rows and 64 bytes that already holds the root.
        ASSERT_TRUE(
            reserved.hasRoomFor(top.count() + below.count(), top.nameBytes().size() + below.nameBytes().size()));
        // The order of the reservations, not of the writes, settles the IDs: `top` gets rows 1 and
        // 2, `below` gets 3 to 5. The count is 6 before any of them is written.
        auto topRoom = reserved.reserveRows(top.count(), top.nameBytes().size());
        auto belowRoom = reserved.reserveRows(below.count(), below.nameBytes().size());
        EXPECT_EQ(reserved.count(), 6u);
        // The two threads write to separate reserved rows and name bytes, so they need no lock
        // between them. The rows' parent, node 1, may not be written yet at this point.
        std::thread second([&] { reserved.writeRows(belowRoom, below, NodeID(1)); });
        reserved.writeRows(topRoom, top, NodeID::root);
        // Both writes must have finished before the children are linked and the columns compared.
        second.join();
        EXPECT_EQ(reserved.linkChildren(NodeID::root, topRoom), (NodeIDs{1, 3}));
        EXPECT_EQ(reserved.linkChildren(NodeID(1), belowRoom), (NodeIDs{3, 6}));
        EXPECT_EQ(reserved.columns(), appended.columns()) << tracksFreeable;
        EXPECT_FALSE(reserved.hasRoomFor(11, 0));
        EXPECT_FALSE(reserved.hasRoomFor(0, 64));
    }
}

TEST(NodeTableTest, ReadingOutsideTheTableStopsTheProgram) {
    NodeTable t = buildTable(sampleRows());
    // The sample tree has rows 0 to 6, so 7 is the first ID past the end.
    EXPECT_DEATH((void)t.kind(NodeID(7)), "outside the table");
    EXPECT_DEATH((void)t.sizes(NodeID::none), "outside the table");
    EXPECT_DEATH((void)t.path(NodeID(100)), "outside the table");
    EXPECT_DEATH(t.addFlags(NodeFlags::sparse, NodeID(7)), "outside the table");
}

TEST(NodeTableTest, SizesRollUpAndAddToAncestors) {
    NodeTable t = buildTable(sampleRows());
    // Each sample row's own size is a different power of ten, so the digits of a sum show which
    // rows went into it. Node 1 gives 10 + 10000 + 100000 + 1000000 = 1110010.
    EXPECT_EQ(t.sizes(NodeID::root), sz(1111111, 1111111, 1111111));
    EXPECT_EQ(t.sizes(NodeID(1)), sz(1110010, 1110010, 1110010));
    // Own sizes are worked out by taking the children's sums away again: 1110010 - 1010000 (node
    // 4) - 100000 (node 5) = 10.
    EXPECT_EQ(t.ownSizes(NodeID(1)), sz(10, 10, 10));
    EXPECT_EQ(t.ownSizes(NodeID(6)), sz(1000000, 1000000, 1000000));
    // The addition starts at the node itself and climbs through 6, 4, 1 and 0. Node 2 is on
    // another branch and keeps its 100.
    t.addToAncestors(sz(1, 2, 3), NodeID(6));
    EXPECT_EQ(t.sizes(NodeID(6)), sz(1000001, 1000002, 1000003));
    EXPECT_EQ(t.sizes(NodeID(4)), sz(1010001, 1010002, 1010003));
    EXPECT_EQ(t.sizes(NodeID::root), sz(1111112, 1111113, 1111114));
    EXPECT_EQ(t.sizes(NodeID(2)), sz(100, 100, 100));
    t.addToAncestors(sz(1, 1, 1), NodeID::none);  // does nothing
    EXPECT_EQ(t.sizes(NodeID::root), sz(1111112, 1111113, 1111114));

    NodeTable untracked = buildTable(sampleRows(), false);
    untracked.addToAncestors(sz(1, 2, 3), NodeID(2));
    EXPECT_EQ(untracked.sizes(NodeID(2)), sz(101, 102, 0));
    EXPECT_EQ(untracked.size(NodeID(2), SizeMode::freeable), 0u);
    EXPECT_EQ(untracked.size(NodeID(2), SizeMode::logical), 102u);
}

TEST(NodeTableTest, OwnSizesFloorAtZero) {
    // A folder whose children sum to more than its own count (only the allocated count).
    NodeTable t("/", NodeKind::directory, sz(5, 500, 50), 0, true);
    NodeBatch batch;
    batch.append("a", NodeKind::file, {}, sz(4, 100, 10), 0);
    batch.append("b", NodeKind::file, {}, sz(4, 100, 10), 0);
    t.appendChildren(batch, NodeID::root);
    // The children sum to (8, 200, 20). Taken from (5, 500, 50), the allocated part would go below
    // zero and wrap around as an unsigned number, so it stops at 0, while the other two parts
    // subtract normally.
    EXPECT_EQ(t.ownSizes(NodeID::root), sz(0, 300, 30));
}

TEST(NodeTableTest, FlagsKindsTimesDepth) {
    NodeTable t = buildTable(sampleRows());
    EXPECT_EQ(t.flags(NodeID(5)), NodeFlags::sparse);
    t.addFlags(NodeFlags::unreadable, NodeID(5));
    // Adding a flag keeps those already set.
    EXPECT_EQ(t.flags(NodeID(5)), (NodeFlags{NodeFlags::sparse, NodeFlags::unreadable}));
    EXPECT_EQ(t.kind(NodeID(3)), NodeKind::symlink);
    EXPECT_EQ(t.modifiedTime(NodeID(6)), 1006u);
    EXPECT_EQ(t.modifiedDate(NodeID(6))->unixTime(), 1006.0);

    NodeTable zero("/", NodeKind::directory, {}, 0, false);
    // A stored time of 0 means that no time is known, so it gives no date; 1 is the smallest value
    // that does.
    EXPECT_EQ(zero.modifiedDate(NodeID::root), std::nullopt);
    NodeTable one("/", NodeKind::directory, {}, 1, false);
    EXPECT_EQ(one.modifiedDate(NodeID::root), support::Date::fromUnix(1));

    EXPECT_EQ(t.depth(NodeID::root), 0u);
    EXPECT_EQ(t.depth(NodeID(1)), 1u);
    EXPECT_EQ(t.depth(NodeID(6)), 3u);
    EXPECT_TRUE(t.isInside(NodeID(6), NodeID(1)));
    // A node counts as inside itself.
    EXPECT_TRUE(t.isInside(NodeID(6), NodeID(6)));
    EXPECT_TRUE(t.isInside(NodeID(6), NodeID::root));
    EXPECT_FALSE(t.isInside(NodeID(6), NodeID(5)));
    EXPECT_FALSE(t.isInside(NodeID(1), NodeID(6)));
    EXPECT_FALSE(t.isInside(NodeID(2), NodeID(1)));
}

// Kind bytes can come from columns built elsewhere, so a value that names no kind must still read
// as something valid.
TEST(NodeTableTest, KindByteOutsideOneToFourReadsAsOther) {
    NodeTable::Columns c = buildTable(sampleRows()).columns();
    c.kinds[2] = 0;
    c.kinds[3] = 9;
    NodeTable t(std::move(c));
    EXPECT_EQ(t.kind(NodeID(2)), NodeKind::other);
    EXPECT_EQ(t.kind(NodeID(3)), NodeKind::other);
    // No setting is passed along with the columns, so whether freeable sizes are tracked has to
    // follow from the columns themselves.
    EXPECT_TRUE(t.tracksFreeable());
}

TEST(NodeTableTest, PathsJoinNamesUnderTheRoot) {
    NodeTable t = buildTable(sampleRows());
    EXPECT_EQ(t.path(NodeID(6)), "/data/a/x/z");
    EXPECT_EQ(t.path(NodeID(2)), "/data/b.txt");

    NodeTable slash = buildTable({{-1, "/Volumes/Data/", NodeKind::directory}, {0, "x"}});
    // A root path that already ends in a slash must not get a second one before the child's name.
    EXPECT_EQ(slash.path(NodeID(1)), "/Volumes/Data/x");
    NodeTable root = buildTable({{-1, "/", NodeKind::directory}, {0, "Users", NodeKind::directory}});
    EXPECT_EQ(root.path(NodeID(1)), "/Users");

    // Names are the file system's bytes: the path keeps them and finds the node again,
    // while the name as text is repaired.
    NodeTable raw = buildTable({{-1, "/r", NodeKind::directory},
                                {0,
                                 "bad\xFF"
                                 "name"}});
    EXPECT_EQ(raw.path(NodeID(1)),
              "/r/bad\xFF"
              "name");
    EXPECT_EQ(raw.nodeAtPath("/r/bad\xFF"
                             "name"),
              NodeID(1));
    // The invalid byte becomes the three-byte replacement character in the text, so this string
    // cannot be used to find the node again. The stored name keeps its 8 bytes.
    EXPECT_EQ(raw.name(NodeID(1)),
              "bad\xEF\xBF\xBD"
              "name");
    EXPECT_EQ(raw.withNameBytes(NodeID(1), [](std::string_view b) { return b.size(); }), 8u);
}

TEST(NodeTableTest, NodeAtPathCases) {
    NodeTable slashRoot = buildTable({{-1, "/", NodeKind::directory},
                                      {0, "Library", NodeKind::directory},
                                      {0, "Users", NodeKind::directory},
                                      {1, "Caches", NodeKind::directory}});
    NodeTable dataRoot = buildTable({{-1, "/Volumes/Data", NodeKind::directory}, {0, "x"}});
    // "Café" with a precomposed é as the root, and a child with a decomposed name.
    NodeTable cafe = buildTable({{-1, "/Caf\xC3\xA9", NodeKind::directory}, {0, "e\xCC\x81t\xC3\xA9"}});
    struct Case {
        const NodeTable* table;
        std::string path;
        std::optional<NodeID> expected;
    };
    // Repeated and trailing slashes are ignored, but case matters and a relative path finds
    // nothing. The root must match up to a whole component: "/Volumes/Data2/x" is not under
    // "/Volumes/Data".
    const Case cases[] = {
        {&slashRoot, "/", NodeID::root},
        {&slashRoot, "/Library/Caches", NodeID(3)},
        {&slashRoot, "/Library//Caches/", NodeID(3)},
        {&slashRoot, "/library/Caches", std::nullopt},
        {&slashRoot, "/Users", NodeID(2)},
        {&slashRoot, "/Users/nobody", std::nullopt},
        {&slashRoot, "Library", std::nullopt},
        {&dataRoot, "/Volumes/Data", NodeID::root},
        {&dataRoot, "/Volumes/Data/", NodeID::root},
        {&dataRoot, "/Volumes/Data/x", NodeID(1)},
        {&dataRoot, "/Volumes/Data2/x", std::nullopt},
        {&dataRoot, "/Volumes", std::nullopt},
        {&dataRoot, "/Volumes/Data/x/y", std::nullopt},
        // The root matches as Unicode text (decomposed spelling); names below it by exact bytes.
        {&cafe, "/Cafe\xCC\x81/e\xCC\x81t\xC3\xA9", NodeID(1)},
        {&cafe, "/Caf\xC3\xA9/e\xCC\x81t\xC3\xA9", NodeID(1)},
        {&cafe, "/Caf\xC3\xA9/\xC3\xA9t\xC3\xA9", std::nullopt},
        {&cafe,
         "/Cafe\xCC\x81"
         "x",
         std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(c.table->nodeAtPath(c.path), c.expected) << c.path;
}

TEST(NodeTableTest, SortedChildrenBySizeThenUnicodeName) {
    NodeTable t = buildTable({{-1, "/", NodeKind::directory},
                              {0, "b", NodeKind::file, sz(10, 1, 5)},
                              {0, "a", NodeKind::file, sz(10, 2, 5)},
                              {0, "c", NodeKind::file, sz(11, 3, 5)},
                              {0, "\xC3\xA9", NodeKind::file, sz(1, 0, 5)},   // é precomposed
                              {0, "e\xCC\x81", NodeKind::file, sz(1, 0, 5)},  // é decomposed: equal name
                              {0, "f", NodeKind::file, sz(1, 0, 5)}});
    auto ids = [](std::initializer_list<std::uint32_t> raw) {
        std::vector<NodeID> out;
        for (auto r : raw) out.emplace_back(r);
        return out;
    };
    // Larger sizes come first, then names in ascending order. "f" precedes both spellings of é,
    // though the decomposed one begins with the smaller byte "e", so raw byte order would not do.
    // The two equal names stay in child order, 4 before 5.
    EXPECT_EQ(t.sortedChildren(NodeID::root, SizeMode::allocated), ids({3, 2, 1, 6, 4, 5}));
    EXPECT_EQ(t.sortedChildren(NodeID::root, SizeMode::logical), ids({3, 2, 1, 6, 4, 5}));
    EXPECT_EQ(t.sortedChildren(NodeID::root, SizeMode::freeable), ids({2, 1, 3, 6, 4, 5}));

    NodeTable untracked = buildTable({{-1, "/", NodeKind::directory},
                                      {0, "b", NodeKind::file, sz(10, 1, 500)},
                                      {0, "a", NodeKind::file, sz(20, 2, 5)}},
                                     false);
    // The 500 given for "b" is not kept in an untracked table; if it were, "b" would come first.
    EXPECT_EQ(untracked.sortedChildren(NodeID::root, SizeMode::freeable), ids({2, 1}));
    EXPECT_TRUE(untracked.sortedChildren(NodeID(1), SizeMode::allocated).empty());
}

TEST(NodeTableTest, SubtreeCountsByKindAndFlags) {
    NodeTable t = buildTable({{-1, "/", NodeKind::directory},
                              {0, "d", NodeKind::directory},
                              {0, "l", NodeKind::symlink},
                              {1, "h", NodeKind::file, sz(0), NodeFlags::hardLinkDuplicate},
                              {1, "k", NodeKind::file, sz(0, 4097), NodeFlags::cloneDuplicate},
                              {1, "p", NodeKind::other, sz(0, 1), NodeFlags::cloneDuplicate}});
    ScanCounts below = t.subtreeCounts(NodeID::root, false);
    EXPECT_EQ(below.entries, 5);
    EXPECT_EQ(below.directories, 1);
    EXPECT_EQ(below.files, 2);
    EXPECT_EQ(below.symlinks, 1);
    EXPECT_EQ(below.others, 1);
    EXPECT_EQ(below.hardLinkDuplicates, 1);
    EXPECT_EQ(below.cloneDuplicates, 2);
    // Clone bytes come from the logical size rounded up to 4096-byte blocks: 4097 becomes 8192 and
    // 1 becomes 4096. The allocated sizes of both duplicates are 0 here and could not supply the
    // figure.
    EXPECT_EQ(below.cloneBytesCountedOnce, 8192u + 4096u);
    ScanCounts withRoot = t.subtreeCounts(NodeID::root, true);
    EXPECT_EQ(withRoot.entries, 6);
    EXPECT_EQ(withRoot.directories, 2);
    EXPECT_EQ(t.subtreeCounts(NodeID(1), false).entries, 3);
    // Node 2 is a symlink without children, so it counts just itself.
    EXPECT_EQ(t.subtreeCounts(NodeID(2), true).entries, 1);
}

}  // namespace
}  // namespace node_model
