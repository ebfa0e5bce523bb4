/*
 * Checks how a finished disk scan is turned into a SizeRecord. The first test feeds flat tables to
 * largeFolders() to pin down its threshold and its limit. The others build a tree in memory, wrap
 * it with scan details and issues, run a RuleAnalysis over it and pass scan, analysis and matcher
 * together to initFromScan(). The analysis has to come from the same tree and matcher as the
 * record, since its results refer to both. Expected sizes are the byte counts given to the tree.
 */
#include <gtest/gtest.h>

#include "change-tracking/SizeRecord.h"
#include "node-model/DiskScan.h"
#include "rules/RuleAnalysis.h"
#include "rules/tests/TestSupport.h"

namespace change_tracking {
namespace {

using node_model::NodeBatch;
using node_model::NodeID;
using node_model::NodeKind;
using node_model::NodeSizes;
using node_model::NodeTable;
using node_model::ScanIssue;
using rules::testing::dir;
using rules::testing::file;
using rules::testing::makeRule;
using Reason = ScanIssue::Reason;

/// A root with one folder per size, in the order given.
NodeTable foldersOfSizes(const std::vector<std::uint64_t>& sizes) {
    NodeTable table("/", NodeKind::directory, NodeSizes{}, 0, false);
    NodeBatch batch;
    for (std::size_t i = 0; i < sizes.size(); ++i)
        batch.append("f" + std::to_string(i), NodeKind::directory, {}, NodeSizes{sizes[i], sizes[i], 0}, 0);
    // The file's first size is 2^40, far above the folders' sizes used here, so it would show up
    // in the results at once if files were counted.
    batch.append("file", NodeKind::file, {}, NodeSizes{1ULL << 40, 1, 0}, 0);
    (void)table.appendChildren(batch, NodeID::root);
    return table;
}

TEST(LargeFolders, ThresholdAndLimit) {
    // Only the root: nothing listed, the threshold as given.
    auto [none, t0] = SizeRecord::largeFolders(foldersOfSizes({}), 500, 4000);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(t0, 500u);

    // Files never count; folders below the threshold neither.
    auto [some, t1] = SizeRecord::largeFolders(foldersOfSizes({499, 500, 501}), 500, 4000);
    EXPECT_EQ(some, (std::map<std::string, std::uint64_t>{{"/f1", 500}, {"/f2", 501}}));
    EXPECT_EQ(t1, 500u);

    // 4,001 distinct sizes: the 4,000 largest stay, the threshold is the 4,001st size plus 1.
    std::vector<std::uint64_t> sizes;
    // Since 7 and 4001 share no factor, i * 7 % 4001 takes each value from 0 to 4000 once. The
    // sizes are therefore distinct, run from 1000 to 13000 in steps of 3 and arrive unsorted, so
    // the result cannot lean on input order.
    for (std::uint64_t i = 0; i < 4001; ++i) sizes.push_back(1000 + i * 7 % 4001 * 3);
    auto [many, t2] = SizeRecord::largeFolders(foldersOfSizes(sizes), 500, SizeRecord::folderLimit);
    EXPECT_EQ(many.size(), 4000u);
    // The smallest size is 1000, at i = 0, and becomes the 4,001st; 1000 + 1 = 1001 shuts it out
    // and still admits the next one, 1003.
    EXPECT_EQ(t2, 1001u);
    EXPECT_FALSE(many.count("/f0"));

    // The 4,000th and 4,001st tie: both go, 3,999 remain.
    sizes.assign(4001, 0);
    for (std::uint64_t i = 0; i < 4001; ++i) sizes[i] = 10'000 + i;
    // Now f0 and f1 both have 10001. The 4,001st size is 10001, the threshold becomes 10002, and
    // just the sizes 10002 to 14000 pass, which is 3,999 folders. Keeping one of the two would
    // make the list depend on an arbitrary choice between equals.
    sizes[0] = sizes[1];
    auto [tied, t3] = SizeRecord::largeFolders(foldersOfSizes(sizes), 500, SizeRecord::folderLimit);
    EXPECT_EQ(tied.size(), 3999u);
    EXPECT_EQ(t3, 10'002u);
}

class RecordFromScan : public ::testing::Test {
protected:
    // The deep pattern lies inside the caches location, which tests how bytes are split between
    // overlapping rules. The logs rule matches nothing in the tree.
    RecordFromScan()
        : matcher(rules::testing::makeMatcher({
              makeRule("caches", {"~/Library/Caches"}),
              makeRule("deep", {"~/Library/Caches/*/Data"}),
              aged(),
              makeRule("nopaths", {}),
              makeRule("logs", {"~/Library/Logs"}),
          })) {}

    static rules::Rule aged() {
        auto r = makeRule("aged", {"~/Old"});
        r.match.unchangedDays = 30;
        return r;
    }

    node_model::DiskScan scan(std::vector<ScanIssue> issues) {
        auto table = rules::testing::buildTree("/", {
                                                        file("Users/bob/Library/Caches/app/f", 100),
                                                        file("Users/bob/Library/Caches/app/Data/x", 50),
                                                        dir("Users/bob/Library/Caches/locked"),
                                                        file("Users/bob/Old/o", 7),
                                                        dir("Users/bob/gone"),
                                                        dir("tmp"),
                                                        dir("mnt"),
                                                    });
        node_model::ScanInfo info;
        info.rootPath = "/";
        info.startedAt = support::Date{800000000.5};
        info.duration = 12.25;
        info.volume = node_model::VolumeIdentity{1, "ext4", "VOL", true};
        info.issues = std::move(issues);
        return node_model::DiskScan{std::move(table), std::move(info)};
    }

    // The path must exist in the table, because the lookup result is dereferenced unchecked. The
    // issue stores the node found there, not the path.
    ScanIssue issueAt(const NodeTable& table, const std::string& path, Reason reason) {
        return ScanIssue{*table.nodeAtPath(path), reason, 13};
    }

    rules::RuleMatcher matcher;
};

TEST_F(RecordFromScan, RulesUnreadableFoldersAndConditions) {
    // A first scan is needed just to look up nodes, because the issues must be known before the
    // real scan is put together. This works as both trees are built from the same list, so a node
    // found in one denotes the same path in the other.
    auto probe = scan({});
    const auto& t = probe.tree;
    auto s = scan({
        issueAt(t, "/Users/bob/Library/Caches/locked", Reason::permissionDenied),
        issueAt(t, "/Users/bob/gone", Reason::hiddenOrRemoved),  // not on this disk: dropped
        issueAt(t, "/tmp", Reason::hiddenOrRemoved),             // still there: kept
        issueAt(t, "/mnt", Reason::mountPoint),                  // not an unreadable folder
    });
    rules::RuleAnalysis analysis(s.tree, matcher);
    SizeRecord::Space space{1000, 400};
    // Whether a hiddenOrRemoved folder is kept is decided by the disk of the machine running the
    // test, not by the tree: it needs a real /tmp and no /Users/bob/gone. The last argument sets
    // the folder threshold to 60 bytes.
    auto r = SizeRecord::initFromScan(s, analysis, matcher, true, space, 60);

    EXPECT_EQ(r.source, SizeRecord::Source::scan);
    EXPECT_EQ(r.date, support::Date{800000000.5});
    EXPECT_EQ(r.root, "/");
    EXPECT_EQ(r.volumeUUID, "VOL");
    EXPECT_TRUE(r.fullDiskAccess);
    EXPECT_EQ(r.duration, 12.25);
    EXPECT_EQ(r.space, space);
    EXPECT_EQ(r.catalog, SizeRecord::catalogSignature(matcher.catalog().rules()));

    // Nested items keep their own bytes; the unchanged-days rule and the rule without paths have
    // no entry; a rule without items has zeros.
    EXPECT_EQ(r.rules.size(), 3u);
    // The app folder holds 100 + 50 bytes. The 50 in Data belong to the deep rule, so caches is
    // left with 100 and no byte is counted twice.
    EXPECT_EQ(r.rules.at("caches"), (SizeRecord::Size{100, 100, 1}));
    EXPECT_EQ(r.rules.at("deep"), (SizeRecord::Size{50, 50, 1}));
    EXPECT_EQ(r.rules.at("logs"), (SizeRecord::Size{0, 0, 0}));

    // The locked folder lies in caches' location and deep's pattern is live there.
    EXPECT_EQ(r.unreadableFolders, (std::vector<std::string>{"/Users/bob/Library/Caches/locked", "/tmp"}));
    auto locked = SizeRecord::Unreadable::fingerprintOf(std::vector<std::string>{"/Users/bob/Library/Caches/locked"});
    // The /tmp folder is in the list of unreadable folders but touches no rule's location, so it
    // adds no entry here.
    EXPECT_EQ(r.unreadable, (std::map<std::string, SizeRecord::Unreadable>{{"caches", locked}, {"deep", locked}}));

    // Folders of at least 60 bytes.
    EXPECT_EQ(r.folderThreshold, 60u);
    EXPECT_EQ(r.folders.count("/Users/bob/Library/Caches/app"), 1u);
    EXPECT_EQ(r.folders.count("/Users/bob/Old"), 0u);
    // The root is left out although the tree's 157 bytes all lie below it, well over the
    // threshold.
    EXPECT_EQ(r.folders.count("/"), 0u);
}

TEST_F(RecordFromScan, NoIssuesStillListsTheEmptyUnreadableFolders) {
    auto s = scan({});
    rules::RuleAnalysis analysis(s.tree, matcher);
    // The tree's few bytes stay below the default threshold, which is why the folder list is
    // expected to be empty.
    auto r = SizeRecord::initFromScan(s, analysis, matcher, false, std::nullopt, SizeRecord::defaultFolderThreshold);
    EXPECT_TRUE(r.unreadable.empty());
    // A record from a scan has this list even when it is empty, which says that nothing was
    // unreadable; an absent list would say that it was not recorded. The JSON has to keep that
    // difference, hence the check for an empty array below.
    ASSERT_TRUE(r.unreadableFolders);
    EXPECT_TRUE(r.unreadableFolders->empty());
    EXPECT_TRUE(r.folders.empty());
    EXPECT_FALSE(r.space);
    auto json = encodeSizeRecord(r);
    ASSERT_TRUE(json);
    EXPECT_NE(json->find("\"unreadableFolders\":[]"), std::string::npos);
}

}  // namespace
}  // namespace change_tracking
