/*
 * Checks how a node table is rebuilt when nodes are removed, moved or collapsed.
 * applyingRelocations returns a new table, numbered breadth first, and a map from old identifiers
 * to new ones; on a DiskScan it also carries over the issues and tallies. Identifiers in a request
 * refer to the old table, so results have to be looked up through the map or by path. The sample
 * tree is /data (0) holding a (1), b.txt (2) and the symlink c (3); a holds x (4) and y (5), and x
 * holds z (6).
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "node-model/DiskScan.h"
#include "node-model/tests/Fixtures.h"

namespace node_model {
namespace {

using testing::buildTable;
using testing::childNames;
using testing::sampleRows;
using testing::sampleScan;
using testing::sz;

// Marks a removed node in the raw newIDs vector, where newID() would answer nullopt. The
// hand-built table below also uses it as the root's parent.
constexpr std::uint32_t gone = 0xFFFFFFFFu;

// The sample is already in breadth-first order, so an empty request gives equal columns and an
// identity map over its 7 nodes. Identifier 7 is one past the end and maps to nothing.
TEST(RelocationTest, NothingToDoKeepsABreadthFirstTable) {
    NodeTable t = buildTable(sampleRows());
    auto [table, map] = t.applyingRelocations({});
    EXPECT_EQ(table.columns(), t.columns());
    EXPECT_EQ(map, NodeIDMap::identity(7));
    EXPECT_EQ(map.newID(NodeID(7)), std::nullopt);
    EXPECT_EQ(map.newID(NodeID(3)), NodeID(3));
}

TEST(RelocationTest, NothingToDoRenumbersBreadthFirst) {
    // Parents come first and children are contiguous, but node 2's child comes before node 1's.
    NodeTable::Columns c;
    // Node 1 (a) has its child at 4 and node 2 (b) has its child at 3. Breadth-first order visits
    // a's child first, so p goes from 4 to 3 and q from 3 to 4.
    c.parents = {gone, 0, 0, 2, 1};
    c.nameOffsets = {0, 1, 2, 3, 4};
    c.nameLengths = {1, 1, 1, 1, 1};
    c.kinds = {1, 1, 1, 2, 2};
    c.flagBits = {0, 0, 0, 0, 0};
    c.firstChildren = {1, 4, 3, 0, 0};
    c.childCounts = {2, 1, 1, 0, 0};
    // Folder sizes include their subtrees: a is 1 + 10 = 11, b is 10 + 90 = 100, and the root is
    // 11 + 100 = 111. Renumbering must leave these totals alone.
    c.allocatedSizes = {111, 11, 100, 90, 10};
    c.logicalSizes = {0, 0, 0, 0, 0};
    c.modifiedTimes = {0, 0, 0, 0, 0};
    c.names = {'/', 'a', 'b', 'q', 'p'};
    NodeTable t(std::move(c));
    auto [table, map] = t.applyingRelocations({});
    EXPECT_EQ(map.newIDs, (std::vector<std::uint32_t>{0, 1, 2, 4, 3}));
    EXPECT_EQ(table.path(NodeID(3)), "/a/p");
    EXPECT_EQ(table.path(NodeID(4)), "/b/q");
    EXPECT_EQ(table.sizes(NodeID::root), sz(111, 0, 0));
    EXPECT_EQ(table.sizes(NodeID(2)), sz(100, 0, 0));
    // No freeable column was filled in, so the rebuilt table does not claim to track it and the
    // expected freeable sizes above are 0.
    EXPECT_FALSE(table.tracksFreeable());
}

TEST(RelocationTest, RemovingAFolderRemovesItsSubtreeItsIssuesAndItsTallies) {
    DiskScan scan = sampleScan();
    auto [moved, map] = scan.applyingRelocations({{NodeID(1), NodeRelocation::remove()}});
    EXPECT_EQ(moved.tree.count(), 3u);
    EXPECT_EQ(childNames(moved.tree, NodeID::root), (std::vector<std::string>{"b.txt", "c"}));
    // The survivors 0, 2 and 3 close the gap and become 0, 1 and 2.
    EXPECT_EQ(map.newIDs, (std::vector<std::uint32_t>{0, gone, 1, 2, gone, gone, gone}));
    // The removed subtree held 1110010 of the root's 1111111, which leaves 1101.
    EXPECT_EQ(moved.tree.sizes(NodeID::root), sz(1101, 1101, 1101));
    // a, x, y, z are gone: two folders and two files.
    EXPECT_EQ(moved.info.counts.entries, scan.info.counts.entries - 4);
    EXPECT_EQ(moved.info.counts.directories, scan.info.counts.directories - 2);
    EXPECT_EQ(moved.info.counts.files, scan.info.counts.files - 2);
    EXPECT_EQ(moved.info.counts.symlinks, scan.info.counts.symlinks);
    // Both sample issues sit on a (1) and x (4), inside the removed folder.
    EXPECT_TRUE(moved.info.issues.empty());
    EXPECT_EQ(moved.info.rootPath, scan.info.rootPath);
    EXPECT_EQ(moved.info.journal, scan.info.journal);
}

TEST(RelocationTest, TalliesNeverGoBelowZero) {
    DiskScan scan = sampleScan();
    // These tallies are smaller than what is taken away: 1 entry less 4, 0 directories less 2 and
    // 1 file less 2. Each one stops at 0 instead of turning negative.
    scan.info.counts = ScanCounts{};
    scan.info.counts.entries = 1;
    scan.info.counts.files = 1;
    auto [moved, map] = scan.applyingRelocations({{NodeID(1), NodeRelocation::remove()}});
    EXPECT_EQ(moved.info.counts.entries, 0);
    EXPECT_EQ(moved.info.counts.directories, 0);
    EXPECT_EQ(moved.info.counts.files, 0);
}

TEST(RelocationTest, TheRootStays) {
    NodeTable t = buildTable(sampleRows());
    // Removing or moving the root is ignored and the table comes back equal.
    for (const NodeRelocation& r : {NodeRelocation::remove(), NodeRelocation::move(NodeID(1), "root")}) {
        auto [table, map] = t.applyingRelocations({{NodeID::root, r}});
        EXPECT_EQ(table.columns(), t.columns());
    }
    // Collapsing the root does drop its descendants, but the sizes passed in are not used: the
    // root ends with its own 1, not 5.
    auto [collapsed, map] = t.applyingRelocations({{NodeID::root, NodeRelocation::collapse(sz(5, 5, 5))}});
    EXPECT_EQ(collapsed.count(), 1u);
    EXPECT_EQ(collapsed.sizes(NodeID::root), sz(1, 1, 1)) << "the root keeps its own sizes";
    EXPECT_EQ(map.newID(NodeID(1)), std::nullopt);
}

// A move whose target cannot take the node does not leave the node where it was; the node is
// dropped. Targets are refused when they are not directories, or when they are the node itself or
// lie below it, which would make a cycle.
TEST(RelocationTest, RefusedMovesRemoveTheNode) {
    NodeTable t = buildTable(sampleRows());
    struct Case {
        const char* what;
        NodeID node;
        NodeID into;
    };
    const Case cases[] = {
        {"into a file", NodeID(1), NodeID(2)},
        {"into itself", NodeID(1), NodeID(1)},
        {"into its child", NodeID(1), NodeID(4)},
        {"into a symlink", NodeID(2), NodeID(3)},
    };
    for (const Case& c : cases) {
        auto [table, map] = t.applyingRelocations({{c.node, NodeRelocation::move(c.into, "moved")}});
        EXPECT_EQ(map.newID(c.node), std::nullopt) << c.what;
        EXPECT_EQ(table.nodeAtPath("/data/moved"), std::nullopt) << c.what;
    }
}

TEST(RelocationTest, MovesArriveAfterTheRemainingChildrenInOldOrder) {
    NodeTable t = buildTable(sampleRows());
    // z (6) and b.txt (2) both move into x (4); b.txt has the lower old identifier.
    auto [table, map] = t.applyingRelocations(
        {{NodeID(6), NodeRelocation::move(NodeID(4), "zz")}, {NodeID(2), NodeRelocation::move(NodeID(4), "bb")}});
    NodeID x = *table.nodeAtPath("/data/a/x");
    EXPECT_EQ(childNames(table, x), (std::vector<std::string>{"bb", "zz"}));
    EXPECT_EQ(table.nodeAtPath("/data/a/x/bb"), map.newID(NodeID(2)));
    EXPECT_EQ(table.nodeAtPath("/data/a/x/zz"), map.newID(NodeID(6)));
    // x held 1010000 with z already inside, so only b.txt's 100 is new. The root's total stays the
    // same because nothing left the tree.
    EXPECT_EQ(table.sizes(x), sz(1010100, 1010100, 1010100));
    EXPECT_EQ(table.sizes(NodeID::root), t.sizes(NodeID::root));

    // A move into its own parent renames the node and puts it after its siblings.
    auto [renamed, map2] = t.applyingRelocations({{NodeID(1), NodeRelocation::move(NodeID::root, "A")}});
    EXPECT_EQ(childNames(renamed, NodeID::root), (std::vector<std::string>{"b.txt", "c", "A"}));
    EXPECT_EQ(renamed.path(*map2.newID(NodeID(6))), "/data/A/x/z");

    // A moved folder brings its subtree, less what is removed inside it.
    auto [subtree, map3] = t.applyingRelocations({{NodeID(1), NodeRelocation::move(NodeID(1), "bad")},
                                                  {NodeID(4), NodeRelocation::move(NodeID::root, "x2")},
                                                  {NodeID(6), NodeRelocation::remove()}});
    EXPECT_EQ(childNames(subtree, NodeID::root), (std::vector<std::string>{"b.txt", "c", "x2"}));
    EXPECT_TRUE(subtree.children(*map3.newID(NodeID(4))).empty());
    EXPECT_EQ(subtree.count(), 4u);
}

TEST(RelocationTest, MovesIntoRemovedOrCollapsedFoldersRemoveTheNode) {
    NodeTable t = buildTable(sampleRows());
    // The target x goes away with its parent a, so b.txt is lost as well, even though its move is
    // listed before the removal. Only the root and c are left.
    auto [removed, m1] = t.applyingRelocations(
        {{NodeID(2), NodeRelocation::move(NodeID(4), "b")}, {NodeID(1), NodeRelocation::remove()}});
    EXPECT_EQ(m1.newID(NodeID(2)), std::nullopt);
    EXPECT_EQ(removed.count(), 2u);
    // A collapsed folder survives but takes in nothing: the arriving b.txt is dropped just like
    // the old child z.
    auto [collapsed, m2] = t.applyingRelocations(
        {{NodeID(2), NodeRelocation::move(NodeID(4), "b")}, {NodeID(4), NodeRelocation::collapse(sz(7, 8, 9))}});
    EXPECT_EQ(m2.newID(NodeID(2)), std::nullopt);
    EXPECT_EQ(m2.newID(NodeID(6)), std::nullopt);
    EXPECT_TRUE(collapsed.children(*m2.newID(NodeID(4))).empty());
}

TEST(RelocationTest, CollapseKeepsTheNodeWithTheGivenSizes) {
    NodeTable t = buildTable(sampleRows());
    // Identifiers 98 and 99 lie outside the 7-node table. For collapse and remove they are
    // skipped, whereas a move with such an identifier stops the program.
    auto [table, map] = t.applyingRelocations({{NodeID(4), NodeRelocation::collapse(sz(7, 8, 9))},
                                               {NodeID(99), NodeRelocation::collapse(sz(1, 1, 1))},
                                               {NodeID(98), NodeRelocation::remove()}});
    NodeID x = *map.newID(NodeID(4));
    EXPECT_EQ(table.name(x), "x");
    EXPECT_EQ(table.kind(x), NodeKind::directory);
    EXPECT_EQ(table.modifiedTime(x), 1004u);
    EXPECT_TRUE(table.children(x).empty());
    EXPECT_EQ(table.sizes(x), sz(7, 8, 9));
    // The ancestors change by the difference: x held 1010000.
    EXPECT_EQ(table.sizes(NodeID::root), sz(1111111 - 1010000 + 7, 1111111 - 1010000 + 8, 1111111 - 1010000 + 9));
    // Only z, the one node below x, is gone.
    EXPECT_EQ(table.count(), 6u);
}

TEST(RelocationTest, IssuesFollowTheirNodesInOrder) {
    DiskScan scan = sampleScan();
    scan.info.issues = {ScanIssue{NodeID(2), ScanIssue::Reason::readError, 5},
                        ScanIssue{NodeID(4), ScanIssue::Reason::mountPoint, std::nullopt},
                        ScanIssue{NodeID(4), ScanIssue::Reason::readError, 7},
                        ScanIssue{NodeID(5), ScanIssue::Reason::hiddenOrRemoved, 2}};
    // b.txt (2) moves into x (4) and so comes after it; y (5) is removed.
    auto [moved, map] = scan.applyingRelocations(
        {{NodeID(2), NodeRelocation::move(NodeID(4), "b.txt")}, {NodeID(5), NodeRelocation::remove()}});
    // The new breadth-first order is root, a, c, x, z, b.txt. So b.txt goes from 2 to 5, and c, x
    // and z move up to 2, 3 and 4.
    EXPECT_EQ(map.newIDs, (std::vector<std::uint32_t>{0, 1, 5, 2, 3, gone, 4}));
    // The issue on y disappears with its node. The others are sorted by new identifier, so b.txt's
    // issue, once first, is now last, and the two on x keep their order.
    ASSERT_EQ(moved.info.issues.size(), 3u);
    EXPECT_EQ(moved.info.issues[0], (ScanIssue{NodeID(3), ScanIssue::Reason::mountPoint, std::nullopt}));
    EXPECT_EQ(moved.info.issues[1], (ScanIssue{NodeID(3), ScanIssue::Reason::readError, 7}));
    EXPECT_EQ(moved.info.issues[2], (ScanIssue{NodeID(5), ScanIssue::Reason::readError, 5}));
    EXPECT_EQ(moved.tree.path(NodeID(5)), "/data/a/x/b.txt");
    EXPECT_EQ(moved.info.counts.entries, scan.info.counts.entries - 1);
    EXPECT_EQ(moved.info.counts.files, scan.info.counts.files - 1);
}

TEST(RelocationTest, RelocationsAreHashableValues) {
    // The repeated move counts once, which leaves three values. The target is part of a move's
    // identity, as the last check shows.
    std::unordered_set<NodeRelocation> set{NodeRelocation::remove(), NodeRelocation::move(NodeID(1), "a"),
                                           NodeRelocation::move(NodeID(1), "a"), NodeRelocation::collapse(sz(1, 2, 3))};
    EXPECT_EQ(set.size(), 3u);
    EXPECT_NE(NodeRelocation::move(NodeID(1), "a"), NodeRelocation::move(NodeID(2), "a"));
}

TEST(RelocationTest, MovesOutsideTheTableStopTheProgram) {
    NodeTable t = buildTable(sampleRows());
    // Either end of a move can be out of range, the moved node or the target, and both stop the
    // program with the same message.
    EXPECT_DEATH((void)t.applyingRelocations({{NodeID(9), NodeRelocation::move(NodeID(1), "n")}}), "outside the table");
    EXPECT_DEATH((void)t.applyingRelocations({{NodeID(2), NodeRelocation::move(NodeID(9), "n")}}), "outside the table");
}

}  // namespace
}  // namespace node_model
