/*
 * Checks that one node of a scanned tree can be replaced by a fresh scan of the same path, both on
 * bare tables (canSplice, SpliceBuilder, NodeTable::splicing) and on whole scans, where issues and
 * tallies have to follow the nodes. The old side is the sample tree of seven nodes, numbered level
 * by level: /data is 0, a 1, b.txt 2, c 3, x 4, y 5 and z 6. A splice renumbers nodes, so the
 * expected maps and issue nodes rest on that order.
 */
#include <gtest/gtest.h>

#include "node-model/DiskScan.h"
#include "node-model/Splice.h"
#include "node-model/tests/Fixtures.h"

namespace node_model {
namespace {

using testing::buildTable;
using testing::childNames;
using testing::Row;
using testing::sampleRows;
using testing::sampleScan;
using testing::sz;

// The raw entry in a map's newIDs for an old node that has no place in the new table.
constexpr std::uint32_t goneIndex = 0xFFFFFFFFu;

// A fresh scan of /data/a: y and x still there, z still in x, plus new and x/w.
DiskScan freshScanOfA(std::string rootPath = "/data/a") {
    // A row starts with its parent's row number, -1 for the root, so z and w go under x (row 2).
    // The sizes are each node's own; those below the root add up to 5 + 7 + 3 + 9 + 11 = 35, which
    // later size checks build on.
    NodeTable t = buildTable({{-1, rootPath, NodeKind::directory, sz(20, 20, 20), NodeFlags::sharesBlocks, 2000},
                              {0, "y", NodeKind::file, sz(5, 5, 5)},
                              {0, "x", NodeKind::directory, sz(7, 7, 7)},
                              {0, "new", NodeKind::file, sz(3, 3, 3)},
                              {2, "z", NodeKind::file, sz(9, 9, 9)},
                              {2, "w", NodeKind::file, sz(11, 11, 11)}});
    ScanInfo info;
    info.rootPath = rootPath;
    info.tracksFreeable = true;
    // Must be counted before the table is moved into the returned scan.
    info.counts = t.subtreeCounts(NodeID::root, false);
    // These nodes are numbers in the fresh table, the root and x, and need translating once
    // spliced into an old one.
    info.issues = {ScanIssue{NodeID(0), ScanIssue::Reason::readError, 5},
                   ScanIssue{NodeID(2), ScanIssue::Reason::mountPoint, std::nullopt}};
    return DiskScan{std::move(t), std::move(info)};
}

TEST(SpliceTest, CanSpliceComparesPathsKindAndRange) {
    NodeTable old = buildTable(sampleRows());
    NodeTable rootSlash = buildTable({{-1, "/", NodeKind::directory}});
    NodeTable cafe = buildTable({{-1, "/Caf\xC3\xA9", NodeKind::directory}, {0, "d", NodeKind::directory}});
    auto freshRoot = [](std::string path, NodeKind kind = NodeKind::directory) {
        return buildTable({{-1, path, kind}});
    };
    struct Case {
        const NodeTable* old;
        NodeTable fresh;
        NodeID folder;
        bool expected;
    };
    // One trailing slash is ignored but two are not, and /data/ab shows that a shared prefix is no
    // match. Node 7 is one past the last of the seven nodes. The last case spells the accented
    // letter as one code point in the old table and as a plain e with a combining accent in the
    // fresh path; the two must compare equal.
    const Case cases[] = {
        {&old, freshRoot("/data/a"), NodeID(1), true},
        {&old, freshRoot("/data/a/"), NodeID(1), true},
        {&old, freshRoot("/data/"), NodeID::root, true},
        {&old, freshRoot("/data/ab"), NodeID(1), false},
        {&old, freshRoot("/data/a//"), NodeID(1), false},
        {&old, freshRoot("/data/a", NodeKind::file), NodeID(1), false},
        {&old, freshRoot("/data/b.txt"), NodeID(2), true},  // the old node's kind is not checked
        {&old, freshRoot("/data/a"), NodeID(7), false},
        {&rootSlash, freshRoot("/"), NodeID::root, true},
        {&cafe, freshRoot("/Cafe\xCC\x81/d"), NodeID(1), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.old->canSplice(c.fresh, c.folder), c.expected) << c.fresh.rootPath() << " at " << c.folder.value;
}

TEST(SpliceTest, FolderTakesTheFreshContentsInItsPlace) {
    DiskScan old = sampleScan();
    DiskScan fresh = freshScanOfA("/data/a/");
    ASSERT_TRUE(old.tree.canSplice(fresh.tree, NodeID(1)));
    Splice splice = SpliceBuilder(old.tree, fresh.tree, NodeID(1)).build();
    const NodeTable& t = splice.table;

    EXPECT_EQ(childNames(t, NodeID::root), (std::vector<std::string>{"a", "b.txt", "c"}));
    EXPECT_EQ(childNames(t, NodeID(1)), (std::vector<std::string>{"y", "x", "new"}));
    EXPECT_EQ(t.path(NodeID(8)), "/data/a/x/w");
    // The folder keeps its name and place, takes the fresh root's flags and time.
    EXPECT_EQ(t.kind(NodeID(1)), NodeKind::directory);
    EXPECT_EQ(t.flags(NodeID(1)), NodeFlags::sharesBlocks);
    EXPECT_EQ(t.modifiedTime(NodeID(1)), 2000u);
    // Its own old sizes (10) plus the fresh children; the fresh root's own 20 is not used.
    EXPECT_EQ(t.sizes(NodeID(1)), sz(45, 45, 45));
    EXPECT_EQ(t.sizes(NodeID::root), sz(1 + 45 + 100 + 1000, 1146, 1146));

    // Old nodes inside follow fresh nodes by name path.
    EXPECT_EQ(splice.map.newIDs, (std::vector<std::uint32_t>{0, 1, 2, 3, 5, 4, 7}));
    // By level the new table is root, a, b.txt, c, y, x, new, z, w. Old x (4) therefore lands at
    // 5, old y (5) at 4 and old z (6) at 7, while fresh nodes 1 to 5 become 4 to 8, behind b.txt
    // and c.
    EXPECT_EQ(splice.freshMap.newIDs, (std::vector<std::uint32_t>{1, 4, 5, 6, 7, 8}));
}

TEST(SpliceTest, ScanSplicingMergesIssuesAndTallies) {
    DiskScan old = sampleScan();
    old.info.issues.push_back(ScanIssue{NodeID(3), ScanIssue::Reason::readError, 1});
    DiskScan fresh = freshScanOfA();
    auto [spliced, map] = old.splicing(fresh, NodeID(1));

    // Old issues inside a are dropped; c's issue stays; the fresh root's lands on a.
    ASSERT_EQ(spliced.info.issues.size(), 3u);
    // The merged list comes out in order of new node number: fresh node 0 became 1 and fresh x
    // went from 2 to 5, with c's issue at 3 between them.
    EXPECT_EQ(spliced.info.issues[0], (ScanIssue{NodeID(1), ScanIssue::Reason::readError, 5}));
    EXPECT_EQ(spliced.info.issues[1], (ScanIssue{NodeID(3), ScanIssue::Reason::readError, 1}));
    EXPECT_EQ(spliced.info.issues[2], (ScanIssue{NodeID(5), ScanIssue::Reason::mountPoint, std::nullopt}));

    EXPECT_EQ(spliced.info.counts, spliced.tree.subtreeCounts(NodeID::root, false));
    // The new table has nine nodes, but the root is not counted as an entry.
    EXPECT_EQ(spliced.info.counts.entries, 8);
    EXPECT_EQ(spliced.info.rootPath, old.info.rootPath);
    EXPECT_EQ(spliced.info.volume, old.info.volume);
    EXPECT_EQ(map.newID(NodeID(6)), NodeID(7));
}

TEST(SpliceTest, TalliesClampAtZeroBeforeAddingTheFreshOnes) {
    DiskScan old = sampleScan();
    old.info.counts = ScanCounts{};  // smaller than the subtree being replaced
    DiskScan fresh = freshScanOfA();
    auto [spliced, map] = old.splicing(fresh, NodeID(1));
    // Taking a's old subtree away from empty tallies must stop at 0. The five fresh entries are
    // then added, plus one for a itself, because a scan's counts leave out its own root: 6
    // entries, 2 of them directories (a and x).
    ScanCounts expected = fresh.info.counts;
    expected.entries += 1;
    expected.directories += 1;
    EXPECT_EQ(spliced.info.counts, expected);
}

TEST(SpliceTest, SplicingAtTheRootReplacesEverything) {
    DiskScan old = sampleScan();
    old.info.counts.entries += 10;  // tallies beyond the table's stay beyond
    DiskScan fresh = freshScanOfA("/data/");
    auto [spliced, map] = old.splicing(fresh, NodeID::root);
    const NodeTable& t = spliced.tree;
    EXPECT_EQ(t.rootPath(), "/data");
    EXPECT_EQ(childNames(t, NodeID::root), (std::vector<std::string>{"y", "x", "new"}));
    EXPECT_EQ(t.flags(NodeID::root), NodeFlags::sharesBlocks);
    EXPECT_EQ(t.sizes(NodeID::root), sz(1 + 35, 36, 36));
    // Nodes are matched by whole path, so old /data/a/x is not carried over to the new /data/x,
    // and the root alone survives.
    EXPECT_EQ(map.newIDs,
              (std::vector<std::uint32_t>{0, goneIndex, goneIndex, goneIndex, goneIndex, goneIndex, goneIndex}));
    ASSERT_EQ(spliced.info.issues.size(), 2u);
    EXPECT_EQ(spliced.info.issues[0].node, NodeID::root);
    EXPECT_EQ(spliced.info.issues[1].node, NodeID(2));
    // Unlike a splice at a, nothing is added for the replaced node, since the root is outside the
    // tallies on both sides.
    ScanCounts expected = fresh.info.counts;
    expected.entries += 10;
    EXPECT_EQ(spliced.info.counts, expected);
}

TEST(SpliceTest, AFileBecomesAFolderWithoutItsOldSizes) {
    DiskScan old = sampleScan();
    NodeTable freshTable = buildTable(
        {{-1, "/data/b.txt", NodeKind::directory, sz(4, 4, 4), {}, 0}, {0, "inner", NodeKind::file, sz(6, 6, 6)}});
    ScanInfo info;
    info.rootPath = "/data/b.txt";
    info.counts = freshTable.subtreeCounts(NodeID::root, false);
    DiskScan fresh{std::move(freshTable), info};
    auto [spliced, map] = old.splicing(fresh, NodeID(2));
    const NodeTable& t = spliced.tree;
    EXPECT_EQ(t.kind(NodeID(2)), NodeKind::directory);
    // Neither the file's old 100 nor the fresh root's own 4 counts, which leaves inner's 6.
    EXPECT_EQ(t.sizes(NodeID(2)), sz(6, 6, 6));
    EXPECT_EQ(t.modifiedTime(NodeID(2)), 1002u) << "the old time stays when the fresh one is unknown";
    EXPECT_EQ(t.path(*t.nodeAtPath("/data/b.txt/inner")), "/data/b.txt/inner");
    EXPECT_EQ(spliced.info.counts, t.subtreeCounts(NodeID::root, false));
    EXPECT_EQ(t.sizes(NodeID::root), sz(1111111 - 100 + 6, 1111111 - 100 + 6, 1111111 - 100 + 6));
}

TEST(SpliceTest, ImpossibleSpliceReturnsTheOldScanAndTheIdentity) {
    DiskScan old = sampleScan();
    DiskScan fresh = freshScanOfA("/elsewhere");
    auto [same, map] = old.splicing(fresh, NodeID(1));
    EXPECT_EQ(same.tree.columns(), old.tree.columns());
    EXPECT_EQ(same.info, old.info);
    // The identity over all seven old nodes lets a caller apply the map without first asking
    // whether the splice took place.
    EXPECT_EQ(map, NodeIDMap::identity(7));
    auto [table, tableMap] = old.tree.splicing(fresh.tree, NodeID(42));
    EXPECT_EQ(table.columns(), old.tree.columns());
    EXPECT_EQ(tableMap, NodeIDMap::identity(7));
}

TEST(SpliceTest, LaterTwinNamesWinTheCarryOver) {
    DiskScan old = sampleScan();
    NodeTable freshTable =
        buildTable({{-1, "/data/a", NodeKind::directory}, {0, "y", NodeKind::file}, {0, "y", NodeKind::file}});
    DiskScan fresh{std::move(freshTable), ScanInfo{}};
    auto [spliced, map] = old.splicing(fresh, NodeID(1));
    // The twins become nodes 4 and 5 of the new table, and old y goes to the second. Old x has no
    // fresh counterpart, so it has no new number.
    EXPECT_EQ(map.newID(NodeID(5)), NodeID(5));
    EXPECT_EQ(map.newID(NodeID(4)), std::nullopt);
}

}  // namespace
}  // namespace node_model
