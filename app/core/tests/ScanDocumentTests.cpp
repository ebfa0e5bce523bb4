/*
 * Checks what a ScanDocument works out from a scan tree and a set of rules. Small trees are built
 * from path lists and matched against rules, and the finished document is then asked for the
 * colour category of a node, the items of a rule, the item around a node or the issue at a node.
 * Nodes are named by path or by number, and items by their index into analysis.items(), so the two
 * kinds of number must not be mixed. The last tests cover the reduced tree for a live map and the
 * raw category values.
 */
#include <gtest/gtest.h>

#include "app/core/ScanDocument.h"
#include "app/testing/TestKit.h"
#include "rules/tests/TestSupport.h"
#include "scanner/Walker.h"

namespace app {
namespace {

using node_model::NodeKind;
using node_model::ScanIssue;
using rules::Rule;
using rules::testing::buildTree;
using rules::testing::dir;
using rules::testing::Entry;
using rules::testing::file;
using rules::testing::makeMatcher;
using rules::testing::makeRule;
using testing::documentOf;

// Lets a link carry a name such as Link.app, to show that the name alone does not make an
// application.
Entry symlink(std::string path) {
    return {std::move(path), NodeKind::symlink, 0, 0, {}};
}

// makeRule takes only an id and paths, so the category that later decides the colour is set
// afterwards.
Rule ruleOf(std::string id, std::vector<std::string> paths, Rule::Category category) {
    auto rule = makeRule(std::move(id), std::move(paths));
    rule.category = category;
    return rule;
}

// The index keeps one small number per node, which is the raw value of its MapCategory, so a plain
// cast turns it back.
MapCategory categoryAt(const ScanDocument& document, const std::string& path) {
    return static_cast<MapCategory>(document.index.colors.key(testing::nodeAt(document, path)));
}

// The root is "/", so system folders are recognised here. The tree also holds near misses: a bare
// ".app", an upper-case ".APP", a plain file and a link with the .app ending, and a System folder
// below a user's home.
TEST(ScanDocument, CategoriesOfAWholeDiskScan) {
    auto table = buildTree("/", {
                                    file("System/Library/Fonts/a.ttf", 10),
                                    dir("System/Applications/Safari.app"),
                                    file("System/Applications/Safari.app/Contents/x", 1),
                                    file("System/Volumes/Data/Applications/Notes.app/Contents/y", 1),
                                    file("usr/local/bin/tool", 1),
                                    file("usr/lib/libc.so", 1),
                                    file("bin/ls", 1),
                                    file("sbin/init", 1),
                                    file("Applications/Safari.app/Contents/z", 1),
                                    file("Applications/.app/q", 1),
                                    file("Applications/Tool.APP/q", 1),
                                    file("Applications/Tool.app", 1),
                                    symlink("Applications/Link.app"),
                                    file("Users/bob/Library/Caches/com.example/blob", 5),
                                    file("Users/bob/Downloads/old.zip", 5),
                                    file("Users/bob/System/Library/x", 1),
                                });
    const auto document = documentOf(std::move(table),
                                     {ruleOf("caches", {"~/Library/Caches/*"}, Rule::Category::developer),
                                      ruleOf("old", {"~/Downloads/*"}, Rule::Category::other)},
                                     {.revision = 7});
    // A category passes down until a deeper folder changes it. /System is macOS, but
    // /System/Volumes/Data goes back to everythingElse, and Notes.app below it becomes
    // applications. In the same way /usr is macOS and /usr/local is not. Inside /System an app
    // bundle stays macOS.
    const std::vector<std::pair<std::string, MapCategory>> cases = {
        {"/", MapCategory::everythingElse},
        {"/System", MapCategory::macOS},
        {"/System/Library", MapCategory::macOS},
        {"/System/Library/Fonts/a.ttf", MapCategory::macOS},
        {"/System/Applications/Safari.app", MapCategory::macOS},
        {"/System/Applications/Safari.app/Contents/x", MapCategory::macOS},
        {"/System/Volumes", MapCategory::macOS},
        {"/System/Volumes/Data", MapCategory::everythingElse},
        {"/System/Volumes/Data/Applications", MapCategory::everythingElse},
        {"/System/Volumes/Data/Applications/Notes.app", MapCategory::applications},
        {"/System/Volumes/Data/Applications/Notes.app/Contents/y", MapCategory::applications},
        {"/usr", MapCategory::macOS},
        {"/usr/lib/libc.so", MapCategory::macOS},
        {"/usr/local", MapCategory::everythingElse},
        {"/usr/local/bin", MapCategory::everythingElse},
        {"/usr/local/bin/tool", MapCategory::everythingElse},
        {"/bin/ls", MapCategory::macOS},
        {"/sbin", MapCategory::macOS},
        {"/Applications", MapCategory::everythingElse},
        {"/Applications/Safari.app", MapCategory::applications},
        {"/Applications/Safari.app/Contents/z", MapCategory::applications},
        {"/Applications/.app", MapCategory::everythingElse},
        {"/Applications/Tool.APP", MapCategory::everythingElse},
        {"/Applications/Tool.app", MapCategory::everythingElse},
        {"/Applications/Link.app", MapCategory::everythingElse},
        {"/Users/bob/Library/Caches", MapCategory::everythingElse},
        {"/Users/bob/Library/Caches/com.example", MapCategory::developer},
        {"/Users/bob/Library/Caches/com.example/blob", MapCategory::developer},
        {"/Users/bob/Downloads/old.zip", MapCategory::downloadsAndTrash},
        {"/Users/bob/System/Library", MapCategory::everythingElse},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(categoryAt(document, path), expected) << path;
    // One key for each node, so a node number can index the keys directly.
    EXPECT_EQ(document.index.colors.keys.size(), document.scan.tree.count());
    // Comparing whole vectors fixes the order as well as the content. Each category is listed once
    // however many nodes have it, and one without nodes, such as browsers, is left out.
    EXPECT_EQ(
        document.index.presentCategories,
        (std::vector<MapCategory>{MapCategory::everythingElse, MapCategory::developer, MapCategory::downloadsAndTrash,
                                  MapCategory::applications, MapCategory::macOS}));
    EXPECT_EQ(document.revision, 7);
}

// Folders called System or usr mean macOS only when the scan starts at "/". App bundles are
// recognised under other roots too. The rule matches nothing here, so no item affects the colours.
TEST(ScanDocument, OtherRootsHaveNoSystemFolders) {
    const auto document = documentOf(
        buildTree("/data", {file("System/Library/x", 1), file("usr/lib/y", 1), file("Apps/Tool.app/Contents/z", 1)}),
        {makeRule("unused", {"/nowhere"})});
    EXPECT_EQ(categoryAt(document, "/data/System/Library"), MapCategory::everythingElse);
    EXPECT_EQ(categoryAt(document, "/data/usr"), MapCategory::everythingElse);
    EXPECT_EQ(categoryAt(document, "/data/Apps/Tool.app/Contents/z"), MapCategory::applications);
    // Goes through the whole index, since the paths above name only some of the nodes.
    for (auto key : document.index.colors.keys) EXPECT_NE(key, static_cast<std::uint8_t>(MapCategory::macOS));
}

// The rule's item wins over the bundle check: Tool.app lies inside the browsers item and is
// coloured browsers, not applications. As the item starts at the root, no node is left for
// everythingElse.
TEST(ScanDocument, AnItemDecidesItsWholeSubtreeAndTheRoot) {
    // An item covering the root itself.
    const auto document = documentOf(buildTree("/Users/bob/Library/Caches", {file("a/Tool.app/x", 1)}),
                                     {ruleOf("all", {"~/Library/Caches"}, Rule::Category::browsers)});
    // Stops the test unless the root became the one item, because the colour checks below rely on
    // that.
    ASSERT_EQ(document.analysis.items().size(), 1u);
    EXPECT_EQ(categoryAt(document, "/Users/bob/Library/Caches"), MapCategory::browsers);
    EXPECT_EQ(categoryAt(document, "/Users/bob/Library/Caches/a/Tool.app"), MapCategory::browsers);
    EXPECT_EQ(document.index.presentCategories, std::vector<MapCategory>{MapCategory::browsers});
}

// Each size mode has its own order. By allocated and logical size b leads with 300, and a and c
// tie at 100 and keep their order, giving "bac". By freeable size the last number of each entry
// counts, so 9, 5 and 0 give "cab".
TEST(ScanDocument, ItemsByRuleAreLargestFirstAndStable) {
    auto table = buildTree("/Users/bob", {
                                             {"Library/Caches/a", NodeKind::file, 100, 0, {}, 5},
                                             {"Library/Caches/b", NodeKind::file, 300, 0, {}, 0},
                                             {"Library/Caches/c", NodeKind::file, 100, 0, {}, 9},
                                             {"Downloads/d", NodeKind::file, 50, 0, {}, 0},
                                         });
    const auto document = documentOf(
        std::move(table), {makeRule("caches", {"~/Library/Caches/*"}), makeRule("downloads", {"~/Downloads/*"})});
    const auto& items = document.analysis.items();
    ASSERT_EQ(items.size(), 4u);
    // The lists hold indexes into the items, not node numbers, so the name is reached through the
    // item's node. With one-letter names the joined string shows the order at a glance.
    auto namesOf = [&](const std::vector<std::int64_t>& list) {
        std::string names;
        for (auto i : list) names += document.scan.tree.name(items[static_cast<std::size_t>(i)].node);
        return names;
    };
    EXPECT_EQ(namesOf(document.itemsForRule("caches", SizeMode::allocated)), "bac");
    EXPECT_EQ(namesOf(document.itemsForRule("caches", SizeMode::logical)), "bac");
    EXPECT_EQ(namesOf(document.itemsForRule("caches", SizeMode::freeable)), "cab");
    EXPECT_EQ(namesOf(document.itemsForRule("downloads", SizeMode::freeable)), "d");
    // An unknown rule id gives an empty list, not an error.
    EXPECT_TRUE(document.itemsForRule("missing", SizeMode::allocated).empty());
    // Every mode holds every item exactly once.
    for (const auto& mode : document.itemsByRule) {
        // In each mode the lists must add up to 4, three items for caches and one for downloads,
        // and each index must sit under the id of its own rule.
        std::size_t total = 0;
        for (const auto& [rule, list] : mode) {
            total += list.size();
            for (auto i : list) EXPECT_EQ(items[static_cast<std::size_t>(i)].rule->id, rule);
        }
        EXPECT_EQ(total, items.size());
    }
}

// The inner item lies within the outer one, so build/cache/x is inside both and must give "inner",
// while src/y is only inside "outer". An item contains its own node, but a folder above an item,
// such as Projects, is in none.
TEST(ScanDocument, ItemContainingFindsTheInnermostItem) {
    const auto document = documentOf(
        buildTree("/Users/bob",
                  {file("Projects/app/build/cache/x", 1), file("Projects/app/src/y", 1), file("Other/z", 1)}),
        {makeRule("outer", {"~/Projects/app"}), makeRule("inner", {"~/Projects/app/build"})});
    // Translates the item index into its rule id, which reads better in a failure. The path must
    // exist in the tree, because the node lookup is dereferenced unchecked.
    auto itemAt = [&](const std::string& path) -> std::optional<std::string> {
        auto item = document.itemContaining(*document.scan.tree.nodeAtPath(path));
        if (!item) return std::nullopt;
        return document.analysis.items()[static_cast<std::size_t>(*item)].rule->id;
    };
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"/Users/bob/Projects/app/build/cache/x", "inner"},
        {"/Users/bob/Projects/app/build", "inner"},
        {"/Users/bob/Projects/app/src/y", "outer"},
        {"/Users/bob/Projects/app", "outer"},
        {"/Users/bob/Projects", std::nullopt},
        {"/Users/bob/Other/z", std::nullopt},
        {"/Users/bob", std::nullopt},
    };
    for (const auto& [path, expected] : cases) EXPECT_EQ(itemAt(path), expected) << path;
    // A node number far beyond the tree is answered with nothing instead of being used as an
    // index.
    EXPECT_EQ(document.itemContaining(NodeID(100000)), std::nullopt);
}

TEST(ScanDocument, IssuesAreSortedAndCheckedWhenTheDocumentIsMade) {
    using R = ScanIssue::Reason;
    // The root and five files make six nodes, numbered 0 to 5. Issues for 99 and 0xFFFFFFFF
    // therefore point at no node.
    auto table = buildTree("/data", {file("a", 1), file("b", 1), file("c", 1), file("d", 1), file("e", 1)});
    const std::vector<ScanIssue> issues = {{NodeID(5), R::readError, 5},
                                           {NodeID(2), R::permissionDenied, 13},
                                           {NodeID(99), R::mountPoint, std::nullopt},
                                           {NodeID(5), R::mountPoint, std::nullopt},
                                           {NodeID(0xFFFFFFFF), R::readError, std::nullopt}};
    // Making the document drops those two issues and sorts the rest by node, giving 2, 5, 5. The
    // two issues of node 5 keep the order they were given in.
    const auto document = documentOf(std::move(table), {makeRule("unused", {"/nowhere"})}, {.issues = issues});
    // Node 5 has two issues and the lookup returns the first one given, the read error. Node 99
    // has none, as its issue was dropped.
    const std::vector<std::pair<std::uint32_t, std::optional<ScanIssue>>> cases = {
        {2, issues[1]}, {5, issues[0]}, {0, std::nullopt}, {3, std::nullopt}, {99, std::nullopt}, {4, std::nullopt}};
    for (const auto& [node, expected] : cases) EXPECT_EQ(document.issueForNode(NodeID(node)), expected) << node;
    ASSERT_EQ(document.scan.info.issues.size(), 3u);
    EXPECT_EQ(document.scan.info.issues[2], issues[3]);

    const auto empty = documentOf(buildTree("/data", {file("a", 1)}), {makeRule("unused", {"/nowhere"})});
    EXPECT_EQ(empty.issueForNode(NodeID(1)), std::nullopt);
}

// With no items the node index is left empty instead of holding a blank for each node, so
// itemContaining must cope with an index shorter than the tree. A rule without matches gets no
// entry in the lists either.
TEST(ScanDocument, EmptyAnalysis) {
    const auto document = documentOf(buildTree("/data", {file("a/b", 1)}), {makeRule("unused", {"/nowhere"})});
    EXPECT_TRUE(document.index.itemByNode.empty());
    for (const auto& mode : document.itemsByRule) EXPECT_TRUE(mode.empty());
    EXPECT_TRUE(document.itemsForRule("unused", SizeMode::allocated).empty());
    for (std::uint32_t n = 0; n < document.scan.tree.count(); ++n)
        EXPECT_EQ(document.itemContaining(NodeID(n)), std::nullopt);
    EXPECT_EQ(document.index.presentCategories, std::vector<MapCategory>{MapCategory::everythingElse});
    // The stored matcher is stamped with the moment of the analysis, and no paint builder is set.
    EXPECT_EQ(document.matcher.now(), support::Date{});
    EXPECT_TRUE(document.paint.kinds.keys.empty());
}

TEST(ScanDocument, MatcherIsStampedAndPaintComesFromTheBuilder) {
    node_model::DiskScan scan{buildTree("/data", {file("a", 1)}), {}};
    const support::Date now = support::Date{1000};
    // The builder must run exactly once per document, which the counter shows.
    int calls = 0;
    const auto document = ScanDocument::make(scan, makeMatcher({makeRule("unused", {"/nowhere"})}), 1, now,
                                             [&](const node_model::DiskScan& s, const rules::RuleAnalysis&) {
                                                 ++calls;
                                                 NodePaint paint;
                                                 // Paint needs one key per node. The tree has two,
                                                 // the root and a, so {3, 3} shows that the builder
                                                 // saw this scan and that its result was stored.
                                                 paint.kinds.keys.assign(s.tree.count(), 3);
                                                 return paint;
                                             });
    EXPECT_EQ(document.matcher.now(), now);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(document.paint.kinds.keys, (std::vector<std::uint8_t>{3, 3}));
}

// With the root there are 30001 nodes, above the limit of 20000, so the live tree has to leave
// some out. It must still hold more than the bare root and keep the root path.
TEST(ScanDocument, LiveMapTreeIsBounded) {
    std::vector<Entry> entries;
    for (int i = 0; i < 30000; ++i) entries.push_back(file("f" + std::to_string(i), 4096));
    scanner::TreeState state{buildTree("/data", entries), {}, {}};
    const auto live = liveMapTree(state);
    EXPECT_LE(live.count(), 20000u);
    EXPECT_GT(live.count(), 1u);
    EXPECT_EQ(live.rootPath(), "/data");
}

// Raw values 0 to 10 are the valid ones and come back unchanged. 11, the first past the end, and
// 255, the largest byte, give nothing.
TEST(MapCategoryRaw, RawValues) {
    for (std::uint8_t raw = 0; raw <= 10; ++raw) EXPECT_EQ(static_cast<std::uint8_t>(*mapCategoryFromRaw(raw)), raw);
    EXPECT_EQ(mapCategoryFromRaw(11), std::nullopt);
    EXPECT_EQ(mapCategoryFromRaw(255), std::nullopt);
}

}  // namespace
}  // namespace app
