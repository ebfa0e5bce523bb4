/*
 * Checks which build folders count as left over from an old project, how highlight options are
 * built and ordered, and which mark each tree node gets when items are lit. Small trees, written
 * as path, size and time, become a ScanDocument in documentAtNow together with rules from inGroup,
 * and go on to staleProjectItems, makeOptions or highlightMarks. Ages count back from one fixed
 * instant, so the results do not depend on the clock. Items travel as indexes into
 * analysis.items(), so an index has a meaning only for the document it came from.
 */
#include <gtest/gtest.h>

#include "app/core/HighlightOptions.h"
#include "app/testing/TestKit.h"
#include "rules/tests/TestSupport.h"

namespace app {
namespace {

using rules::Rule;
using rules::testing::buildTree;
using rules::testing::dir;
using rules::testing::Entry;
using rules::testing::file;
using rules::testing::makeRule;

constexpr std::uint32_t now = 200'000'000;
// Unsigned arithmetic: days may go up to 2314, beyond which the product exceeds now and the result
// wraps round. daysAgo(91) is 200,000,000 - 7,862,400 = 192,137,600.
constexpr std::uint32_t daysAgo(std::uint32_t days) {
    return now - days * 86400;
}

// Sets the group after makeRule, which is given only the identifier, the paths and the safety. The
// options are formed by this group, so rules that share it end up in one option.
Rule inGroup(std::string id, std::string group, std::vector<std::string> paths,
             Rule::Safety safety = Rule::Safety::safe) {
    auto rule = makeRule(std::move(id), std::move(paths), safety);
    rule.group = std::move(group);
    return rule;
}

// Analyses the tree at the same instant daysAgo counts from, so an entry's age in a case is its
// age for the analysis too.
ScanDocument documentAtNow(const std::string& root, const std::vector<Entry>& entries, std::vector<Rule> rules) {
    return testing::documentOf(root, entries, std::move(rules), {.now = support::Date::fromUnix(now)});
}

std::vector<std::string> stalePaths(const ScanDocument& document) {
    std::vector<std::string> paths;
    // Asks three quarters of a second after now, so the ages are also compared with an instant
    // that is not a whole second. The extra time is far too short to carry the 89-day case over
    // the limit.
    for (auto index : staleProjectItems(document, support::Date::fromUnix(now + 0.75)))
        paths.push_back(document.analysis.items()[static_cast<std::size_t>(index)].path);
    return paths;
}

TEST(HighlightOptions, StaleProjects) {
    const std::vector<Rule> rules = {inGroup("deps", "project-dependencies", {"~/proj/node_modules", "~/node_modules"}),
                                     inGroup("out", "build-output", {"~/proj/build"})};
    struct Case {
        std::string name;
        std::vector<Entry> entries;
        std::vector<std::string> stale;
    };
    // A build folder is judged by what lies beside it, not by its own contents: in the first case
    // a file one day old inside node_modules changes nothing. The 89 and 91 day cases hold the
    // limit between them. With two build folders each counts as a neighbour of the other: build
    // sees 120 and 100 days and is old, while node_modules sees the one-day-old build and is not.
    // With no neighbour the parent's own time decides, and a parent without a time is never old.
    const std::vector<Case> cases = {
        {"untouched for 91 days",
         {file("proj/src/a.c", 1, daysAgo(91)), file("proj/node_modules/x", 5, daysAgo(1))},
         {"/Users/bob/proj/node_modules"}},
        {"a change deep inside the project",
         {file("proj/src/a.c", 1, daysAgo(91)), file("proj/src/deep/er/b.c", 1, daysAgo(1)),
          file("proj/node_modules/x", 5, daysAgo(200))},
         {}},
        {"89 days is not old", {file("proj/src/a.c", 1, daysAgo(89)), file("proj/node_modules/x", 5)}, {}},
        {"an only child: the project folder's own time",
         {dir("proj", 0, daysAgo(100)), file("proj/node_modules/x", 5, daysAgo(1))},
         {"/Users/bob/proj/node_modules"}},
        {"an only child of a folder without a time", {file("proj/node_modules/x", 5, daysAgo(300))}, {}},
        {"two build folders side by side",
         {file("proj/src/a.c", 1, daysAgo(120)), file("proj/node_modules/x", 5, daysAgo(100)),
          file("proj/build/out.o", 5, daysAgo(1))},
         {"/Users/bob/proj/build"}},
    };
    for (const auto& c : cases) {
        const auto document = documentAtNow("/Users/bob", c.entries, rules);
        EXPECT_EQ(stalePaths(document), c.stale) << c.name;
    }
    // A build folder at the root of the scan is never old.
    const auto atRoot = documentAtNow("/Users/bob/node_modules", {file("x", 5, daysAgo(400))}, rules);
    // Stops the test here if the root matched no rule, since items()[0] is read next and an empty
    // stale list would then prove nothing.
    ASSERT_FALSE(atRoot.analysis.items().empty());
    EXPECT_EQ(atRoot.analysis.items()[0].node, NodeID::root);
    EXPECT_TRUE(stalePaths(atRoot).empty());
}

TEST(HighlightOptions, NewestModificationOfSubtrees) {
    // The folder a has time 5 of its own but holds a file of time 9 two levels down, so its newest
    // time is 9, and that reaches the root as well. A file keeps its own time, and a time of 0
    // stays 0.
    const auto table = buildTree("/r", {dir("a", 0, 5), file("a/b/c", 1, 9), file("a/d", 1, 3), file("e", 1, 0)});
    const auto newest = newestModification(table);
    EXPECT_EQ(newest[0], 9u);
    EXPECT_EQ(newest[table.nodeAtPath("/r/a")->value], 9u);
    EXPECT_EQ(newest[table.nodeAtPath("/r/a/d")->value], 3u);
    EXPECT_EQ(newest[table.nodeAtPath("/r/e")->value], 0u);
}

TEST(HighlightOptions, OptionsInDisplayOrder) {
    auto partial = inGroup("logs", "logs", {"~/Library/Logs/*"});
    // Partial removal takes the logs out of the safe figures although their rule is marked safe,
    // which the check of safeSizes further down relies on.
    partial.removal.partial = true;
    const std::vector<Rule> rules = {
        inGroup("deps", "project-dependencies", {"~/proj/node_modules"}),
        inGroup("zeta", "zeta", {"~/Z/*"}),
        inGroup("alpha", "alpha", {"~/A/*"}),
        inGroup("empty", "empty", {"~/E/*"}),
        partial,
    };
    // The group sizes are 1000 for logs, 30 each for alpha and zeta and 2 for
    // project-dependencies. That gives the expected order, with alpha before zeta on the tie. The
    // project is 100 days old, so its option comes ahead of the logs in spite of its 2 bytes.
    const auto document = documentAtNow(
        "/Users/bob",
        {file("proj/src/a.c", 1, daysAgo(100)), file("proj/node_modules/x", 2, daysAgo(100)), file("Z/one", 10),
         file("Z/two", 20), file("A/three", 30), file("E/empty", 0), file("Library/Logs/big", 1000)},
        rules);
    const auto options = makeOptions(document, support::Date::fromUnix(now));
    std::vector<std::string> titles;
    for (const auto& o : options) titles.push_back(o.title);
    // Safe and stale first whatever their size; equal groups by identifier; the empty group left out.
    const bool anyPreselected = std::any_of(document.analysis.items().begin(), document.analysis.items().end(),
                                            [](const auto& item) { return item.isPreselected; });
    std::vector<std::string> expected;
    // The safe option exists only if the analysis pre-selected something, so the expected list
    // follows the items instead of assuming it.
    if (anyPreselected) expected.push_back("Safe to Remove");
    expected.insert(expected.end(), {"Old Projects' Build Files", "Group logs", "Group alpha", "Group zeta",
                                     "Group project-dependencies"});
    EXPECT_EQ(titles, expected);

    const auto& zeta =
        *std::find_if(options.begin(), options.end(), [](const auto& o) { return o.id == HighlightID::group("zeta"); });
    // Items inside an option run from large to small: two, with 20, comes before one, with 10, and
    // together they make the option's 30.
    ASSERT_EQ(zeta.items.size(), 2u);
    EXPECT_EQ(document.analysis.items()[static_cast<std::size_t>(zeta.items[0])].sizes.allocated, 20u);
    EXPECT_EQ(zeta.sizes.allocated, 30u);
    const auto& logs =
        *std::find_if(options.begin(), options.end(), [](const auto& o) { return o.id == HighlightID::group("logs"); });
    EXPECT_EQ(logs.safeSizes.allocated, 0u);  // partial removal is never counted as safe
    if (anyPreselected) {
        EXPECT_EQ(options[0].id, HighlightID::safeToRemove());
        // Adding 1 turns "less than" into "at most": the safe part may equal the whole but not
        // exceed it.
        EXPECT_LT(options[0].safeSizes.allocated, options[0].sizes.allocated + 1);
    }
    EXPECT_NE(HighlightIDHash{}(HighlightID::group("a")), HighlightIDHash{}(HighlightID::group("b")));
}

// The rule's path is not in the tree, so the analysis has no items and no option is made, not even
// an empty one.
TEST(HighlightOptions, NoItemsNoOptions) {
    const auto document = documentAtNow("/Users/bob", {file("a", 1)}, {inGroup("x", "x", {"~/nothing"})});
    EXPECT_TRUE(makeOptions(document, support::Date::fromUnix(now)).empty());
}

TEST(HighlightOptions, MarksOfLitItems) {
    // The rules have four different safeties so that the marks can be told apart, and inner lies
    // within outer to show which of two nested items wins.
    const std::vector<Rule> rules = {inGroup("outer", "g", {"~/Library/Caches"}, Rule::Safety::caveat),
                                     inGroup("inner", "g", {"~/Library/Caches/Inner"}, Rule::Safety::review),
                                     inGroup("a", "g", {"~/Folder/a"}, Rule::Safety::safe),
                                     inGroup("b", "g", {"~/Folder/b"}, Rule::Safety::managed)};
    const auto document =
        documentAtNow("/Users/bob",
                      {file("Library/Caches/x", 1), file("Library/Caches/Inner/y", 1), file("Folder/a/z", 1),
                       file("Folder/b", 1), file("Folder/c", 1), file("Other/d", 1)},
                      rules);
    // Finds the first item made by a rule. A missing item fails the test by name and gives -1,
    // which highlightMarks passes over, so the remaining checks still run.
    auto indexOf = [&](const std::string& id) {
        const auto& items = document.analysis.items();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].rule->id == id) return static_cast<std::int64_t>(i);
        ADD_FAILURE() << id;
        return std::int64_t{-1};
    };
    // The indexes 999 and -1 name no item and must be ignored without disturbing the others. The
    // 42 is handed through as the revision.
    const auto emphasis =
        document.highlightMarks({indexOf("outer"), indexOf("inner"), indexOf("a"), indexOf("b"), 999, -1}, 42);
    EXPECT_EQ(emphasis.revision, 42);
    auto mark = [&](const std::string& path) { return int(emphasis.keys[document.scan.tree.nodeAtPath(path)->value]); };
    // 0 is unlit and 1 is a folder above a lit item; a lit item and what it holds get 3 for safe,
    // 4 for caveat, 5 for review and 6 for managed. The innermost item wins, so Inner is 5 within
    // a 4, and Caches keeps its own 4 although it is also above Inner.
    const std::vector<std::pair<std::string, int>> cases = {
        {"/Users/bob", 1},
        {"/Users/bob/Library", 1},
        {"/Users/bob/Library/Caches", 4},
        {"/Users/bob/Library/Caches/x", 4},
        {"/Users/bob/Library/Caches/Inner", 5},
        {"/Users/bob/Library/Caches/Inner/y", 5},
        {"/Users/bob/Folder", 1},
        {"/Users/bob/Folder/a", 3},
        {"/Users/bob/Folder/a/z", 3},
        {"/Users/bob/Folder/b", 6},
        {"/Users/bob/Folder/c", 0},
        {"/Users/bob/Other", 0},
    };
    for (const auto& [path, value] : cases) EXPECT_EQ(mark(path), value) << path;
    const auto none = document.highlightMarks({}, 7);
    EXPECT_TRUE(std::all_of(none.keys.begin(), none.keys.end(), [](auto k) { return k == 0; }));
    // Even with nothing lit there is one key per node, so keys can be indexed by any node of the
    // tree.
    EXPECT_EQ(none.keys.size(), document.scan.tree.count());
}

}  // namespace
}  // namespace app
