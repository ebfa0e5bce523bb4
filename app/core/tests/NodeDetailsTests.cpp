/*
 * Covers the facts shown for one selected node, in two stages. NodeDetails reads what the document
 * already holds: name, path, share of the scan, the item covering the node and the resulting
 * status. NodeEvidence::load then walks the subtree for the newest modification and the items
 * inside, and asks a lookup passed in by the caller when the node was last opened. The load takes
 * a stop token, and what it returns depends on how far it got before noticing the stop.
 */
#include <gtest/gtest.h>

#include "app/core/NodeDetails.h"
#include "app/testing/TestKit.h"
#include "rules/tests/TestSupport.h"

namespace app {
namespace {

using rules::Rule;
using rules::testing::dir;
using rules::testing::Entry;
using rules::testing::file;
using rules::testing::makeRule;
using testing::documentOf;
using testing::nodeAt;

TEST(NodeDetails, FactsAndStatus) {
    auto explain = makeRule("explain", {"~/Library/Explained"});
    // A rule with removal method none describes a place without offering to remove it, which is
    // what leads to the explainOnly status.
    explain.removal.method = rules::RuleRemoval::Method::none;
    auto docs = makeRule("docs", {"~/Documents/Old"}, Rule::Safety::review);
    // The sizes add up to 100, so a share can be read directly as a percentage: the 30 of
    // Library/Caches/a gives 0.3.
    const auto document = documentOf("/Users/bob",
                                     {file("Library/Caches/a", 30), file("Library/Explained/b", 10),
                                      file("Documents/Old/c", 60), file("Other/d", 0)},
                                     {makeRule("caches", {"~/Library/Caches"}), explain, docs});
    const auto root = NodeDetails(document, NodeID::root);
    // The root's name is its full path, whereas other nodes are named by their last component.
    EXPECT_EQ(root.name, "/Users/bob");
    EXPECT_EQ(root.displayPath, "~");
    EXPECT_DOUBLE_EQ(root.share, 1.0);
    EXPECT_FALSE(root.itemIndex);
    EXPECT_FALSE(root.isItem);

    const auto inner = NodeDetails(document, nodeAt(document, "/Users/bob/Library/Caches/a"));
    EXPECT_EQ(inner.name, "a");
    EXPECT_EQ(inner.displayPath, "~/Library/Caches/a");
    EXPECT_DOUBLE_EQ(inner.share, 0.3);
    ASSERT_TRUE(inner.item);
    // A node inside an item is covered by it without being the item. The item is set, but its path
    // is that of the folder above.
    EXPECT_FALSE(inner.isItem);
    EXPECT_EQ(inner.item->path, "/Users/bob/Library/Caches");
    // The folder and the file inside share one covering item, so status and stricter-items flag
    // must agree whichever of them is selected.
    const auto own = NodeDetails(document, nodeAt(document, "/Users/bob/Library/Caches"));
    EXPECT_TRUE(own.isItem);
    EXPECT_EQ(own.status, inner.status);
    EXPECT_EQ(own.containsStricterItems, inner.containsStricterItems);

    // Each covered path's status, as it must read.
    const std::pair<const char*, NodeStatus> statuses[] = {
        {"/Users/bob/Library/Caches", NodeStatus::neverRemoved},  // a protected folder itself
        {"/Users/bob/Library/Caches/a", NodeStatus::neverRemoved},
        {"/Users/bob/Library/Explained/b", NodeStatus::explainOnly},
        {"/Users/bob/Documents/Old/c", NodeStatus::insideUserFolder},
    };
    for (const auto& [path, status] : statuses)
        EXPECT_EQ(NodeDetails(document, nodeAt(document, path)).status, status) << path;
    EXPECT_EQ(NodeDetails(document, nodeAt(document, "/Users/bob/Library/Explained")).status, NodeStatus::explainOnly);
    // Neither covered by an item nor a protected place, so the status stays empty instead of
    // taking some default.
    EXPECT_FALSE(NodeDetails(document, nodeAt(document, "/Users/bob/Other/d")).status);

    // A 0-byte root has a share of 0.
    const auto empty = documentOf("/Users/bob", {file("x", 0)});
    EXPECT_EQ(NodeDetails(empty, NodeID::root).share, 0.0);
    EXPECT_EQ(NodeDetails(empty, nodeAt(empty, "/Users/bob/x")).share, 0.0);
}

TEST(NodeDetails, StatusOfEachKindOfItem) {
    auto explainOnly = [](std::string id, std::string path) {
        auto rule = makeRule(std::move(id), {std::move(path)});
        rule.removal.method = rules::RuleRemoval::Method::none;
        return rule;
    };
    auto sized = makeRule("sized", {"~/Sized"});
    // A size condition alone turns an otherwise safe item into one the user has to choose. The
    // 5-byte file satisfies the minimum of 1, so the rule still produces an item.
    sized.match.minSize = 1;
    const auto document = documentOf(
        "/Users/bob",
        {file("Cache/a", 1), file(".ssh/known", 1), file("Notes/a", 1), file("Documents/Kept/a", 1),
         file("Documents/Safe/a", 1), file("Documents/Review/a", 1), file("Builds/a", 1), file("Sized/a", 5)},
        {makeRule("cache", {"~/Cache"}),
         // never removed wins over explain-only (a protected place has no removal)
         explainOnly("ssh", "~/.ssh"), explainOnly("notes", "~/Notes"),
         // explain-only wins over the user's folders
         explainOnly("kept", "~/Documents/Kept"),
         // safe, but inside a user folder: not preselected
         makeRule("safe", {"~/Documents/Safe"}), makeRule("review", {"~/Documents/Review"}, Rule::Safety::review),
         makeRule("builds", {"~/Builds"}, Rule::Safety::review),
         // safe with a size condition: a choice, not preselected
         sized});
    // The table fixes which reason wins when several apply. Builds and Documents/Review have the
    // same safety level, but the second lies in a user folder and reports that instead of
    // needsChoice.
    const std::pair<const char*, NodeStatus> cases[] = {
        {"/Users/bob/Cache", NodeStatus::preselected},
        {"/Users/bob/Cache/a", NodeStatus::preselected},
        {"/Users/bob/.ssh", NodeStatus::neverRemoved},
        {"/Users/bob/Notes", NodeStatus::explainOnly},
        {"/Users/bob/Documents/Kept", NodeStatus::explainOnly},
        {"/Users/bob/Documents/Safe", NodeStatus::insideUserFolder},
        {"/Users/bob/Documents/Review", NodeStatus::insideUserFolder},
        {"/Users/bob/Builds", NodeStatus::needsChoice},
        {"/Users/bob/Sized", NodeStatus::needsChoice},
    };
    for (const auto& [path, status] : cases) {
        const NodeDetails details(document, nodeAt(document, path));
        // Confirms that the status was reached with a covering item, since a protected place has a
        // status without one.
        EXPECT_TRUE(details.item) << path;
        EXPECT_EQ(details.status, status) << path;
    }
    // No item: a protected place is never removed; anything else has no status.
    EXPECT_EQ(NodeDetails(document, nodeAt(document, "/Users/bob/Documents")).status, NodeStatus::neverRemoved);
    EXPECT_EQ(NodeDetails(document, NodeID::root).status, NodeStatus::neverRemoved);
}

TEST(NodeDetails, AnItemAtTheScanRootCoversTheRoot) {
    const auto document =
        documentOf("/Users/bob/Library/Caches", {file("a/b", 3)}, {makeRule("caches", {"~/Library/Caches"})});
    ASSERT_FALSE(document.analysis.items().empty());
    const NodeDetails root(document, NodeID::root);
    ASSERT_TRUE(root.itemIndex);
    EXPECT_TRUE(root.isItem);
    // The item sits on the root itself, so it covers the node instead of lying inside it and is
    // not counted.
    const auto evidence = NodeEvidence::load(document, NodeID::root);
    EXPECT_EQ(evidence.explainedInsideCount, 0);
    EXPECT_TRUE(evidence.explainedInside.empty());
}

TEST(NodeEvidence, ItemsInsideLargestFirstPerMode) {
    std::vector<Entry> entries;
    std::vector<Rule> rules;
    // The two nines make C1 and C2 tie by allocated size. Freeable sizes are set to i below, which
    // ranks the folders in a different order.
    const std::uint64_t sizes[] = {5, 9, 9, 1, 7, 3};
    for (int i = 0; i < 6; ++i) {
        Entry e = file("Library/C" + std::to_string(i) + "/x", sizes[i], 100 + i);
        e.freeable = static_cast<std::uint64_t>(i);
        entries.push_back(e);
        rules.push_back(makeRule("r" + std::to_string(i), {"~/Library/C" + std::to_string(i)}));
    }
    // Belongs to no rule but has the latest time, 500 against 100 to 105 for the others. The
    // newest modification must therefore come from all files in the subtree, not just from
    // explained ones.
    entries.push_back(file("Library/plain", 1, 500));
    const auto document = documentOf("/Users/bob", entries, rules);
    ASSERT_EQ(document.analysis.items().size(), 6u);
    // The lists hold positions in the analysis items, not node numbers, so each is looked up there
    // first and its node then gives the folder name.
    auto pathsOf = [&](const std::vector<std::int64_t>& list) {
        std::vector<std::string> names;
        for (auto i : list)
            names.push_back(document.scan.tree.name(document.analysis.items()[static_cast<std::size_t>(i)].node));
        return names;
    };
    // Everything lies under Library, so the root and Library must report the same evidence.
    for (NodeID node : {NodeID::root, nodeAt(document, "/Users/bob/Library")}) {
        const auto evidence = NodeEvidence::load(document, node, {}, [](const std::string&) { return std::nullopt; });
        // The count and the sums include all six items although each list stops at five.
        // Allocated: 5 + 9 + 9 + 1 + 7 + 3 = 34, with C3 dropped from the list; freeable: 0 to 5
        // add up to 15, with C0 dropped.
        EXPECT_EQ(evidence.explainedInsideCount, 6);
        EXPECT_EQ(evidence.explainedInsideSizes.allocated, 34u);
        EXPECT_EQ(evidence.explainedInsideSizes.freeable, 15u);
        EXPECT_EQ(pathsOf(evidence.explainedInside.at(SizeMode::allocated)),
                  (std::vector<std::string>{"C1", "C2", "C4", "C0", "C5"}));
        EXPECT_EQ(pathsOf(evidence.explainedInside.at(SizeMode::freeable)),
                  (std::vector<std::string>{"C5", "C4", "C3", "C2", "C1"}));
        EXPECT_EQ(evidence.newestModification, support::Date::fromUnix(500));
    }
    // A covered node lists nothing inside; a file with time 0 has no newest modification.
    const auto covered = NodeEvidence::load(document, nodeAt(document, "/Users/bob/Library/C1"));
    EXPECT_EQ(covered.explainedInsideCount, 0);
    EXPECT_TRUE(covered.explainedInside.empty());
    EXPECT_EQ(covered.newestModification, support::Date::fromUnix(101));
    const auto zero = documentOf("/d", {file("f", 1, 0)});
    // A time of 0 is taken as unknown, not as a date in 1970.
    EXPECT_FALSE(NodeEvidence::load(zero, nodeAt(zero, "/d/f")).newestModification);
}

TEST(NodeEvidence, LastOpenedAsksForTheFullPath) {
    const auto document = documentOf("/Users/bob", {file("Documents/a.txt", 1)});
    std::string asked;
    const auto evidence =
        NodeEvidence::load(document, nodeAt(document, "/Users/bob/Documents/a.txt"), {}, [&](const std::string& path) {
            asked = path;
            return std::optional<support::Date>(support::Date::fromUnix(77));
        });
    // The lookup needs a path it can use on disk, so it must receive the full one and not the form
    // shortened with a tilde.
    EXPECT_EQ(asked, "/Users/bob/Documents/a.txt");
    EXPECT_EQ(evidence.lastOpened, support::Date::fromUnix(77));
}

TEST(NodeEvidence, CancellationDuringAndAfterTheWalk) {
    // 70,000 folders: a stop requested before the load ends the walk at the 65,536th folder.
    std::vector<Entry> entries;
    // Times rise with i, so the newest belongs to the very last folder, beyond the point where the
    // stop is noticed.
    for (int i = 0; i < 70000; ++i)
        entries.push_back(dir("d" + std::to_string(i), 0, static_cast<std::uint32_t>(10 + i)));
    entries.push_back(file("d5/x", 1));
    const auto document = documentOf("/r", entries, {makeRule("r", {"~/d5"})});
    std::stop_source stop;
    stop.request_stop();
    bool asked = false;
    const auto during = NodeEvidence::load(document, NodeID::root, stop.get_token(), [&](const std::string&) {
        asked = true;
        return std::nullopt;
    });
    // Once stopped, the load must not go on to the last-opened lookup.
    EXPECT_FALSE(asked);
    // The result is 70,009, the time of the last child. The root's children are all read when the
    // root is visited, before the walk has gone through 65,536 folders.
    EXPECT_EQ(during.newestModification, support::Date::fromUnix(10 + 69999));  // children read before the stop
    EXPECT_EQ(during.explainedInsideCount, 0);
    // A small tree finishes the walk, then the stop returns only the newest modification.
    const auto small = documentOf("/r", {file("a/b", 1, 42)}, {makeRule("r", {"/r/a"})});
    const auto after = NodeEvidence::load(small, NodeID::root, stop.get_token());
    EXPECT_EQ(after.newestModification, support::Date::fromUnix(42));
    EXPECT_TRUE(after.explainedInside.empty());
    const auto full = NodeEvidence::load(small, NodeID::root);
    // The map is keyed by size mode, so 3 counts modes and not items; the single rule here
    // explains one folder. This run without a stop shows what the stopped one left out.
    EXPECT_EQ(full.explainedInside.size(), 3u);
}

}  // namespace
}  // namespace app
