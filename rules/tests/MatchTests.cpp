/*
 * Checks how rules with path patterns are matched against a tree of nodes and against single
 * paths. A matcher is built from a list of rules, whose position serves as the rule index. It
 * walks down one name at a time, carrying a cursor of states, each a pattern and the component it
 * expects next. When a pattern completes, its rule's conditions are checked and the most specific
 * rule wins. matchTree does this over a whole NodeTable, while cursorForPath, step and matchPath
 * do it for one path, and ruleTakes asks about a single rule at a node.
 */
#include <gtest/gtest.h>

#include "rules/RuleMatcher.h"
#include "rules/tests/TestSupport.h"

namespace rules {
namespace {

using namespace rules::testing;
using node_model::NodeID;
using Matches = std::map<std::string, std::string>;

TEST(MatchTree, ChildrenOfAFolderAndExcludes) {
    // An exclude stops only the rule that carries it. "caches" takes neither com.example.keep nor
    // anything in it, yet "keep" still reaches Data below that folder. The .hidden folder shows
    // that a plain * does not match a name starting with a dot.
    Rule caches = makeRule("caches", {"~/Library/Caches/*"});
    caches.match.exclude = {"~/Library/Caches/com.example.keep"};
    Rule keep = makeRule("keep", {"~/Library/Caches/com.example.keep/Data"});
    auto matcher = makeMatcher({caches, keep});
    auto table = buildTree(
        "/Users/bob", {dir("Library/Caches/com.example.app"), dir("Library/Caches/.hidden"),
                       dir("Library/Caches/com.example.keep/Data"), file("Library/Caches/com.example.keep/other")});
    EXPECT_EQ(matchesByPath(matcher, table), (Matches{{"/Users/bob/Library/Caches/com.example.app", "caches"},
                                                      {"/Users/bob/Library/Caches/com.example.keep/Data", "keep"}}));
}

TEST(MatchTree, SpecificityDecidesBetweenRulesAtOneNode) {
    struct Case {
        const char* name;
        std::vector<std::string> first;   // rule "a"
        std::vector<std::string> second;  // rule "b"
        const char* winner;
    };
    // Literal components are compared first, then literal bytes, then the absence of **, and last
    // the rule index. In the third case both patterns have two literal components below home and
    // 17 literal bytes (Caches and com.example give 6+11, Library, Caches and "com." give 7+6+4),
    // so only the globstar separates them. The fourth swaps the two, showing that position plays
    // no part there. "com.*" and "*mple" tie at four bytes, which leaves the index. In the last
    // case 7+6+8=21 bytes beat 7+11=18.
    const std::vector<Case> cases{
        {"more literal components", {"~/Library/Caches/*"}, {"~/Library/Caches/com.example"}, "b"},
        {"more literal bytes", {"~/Library/Caches/*"}, {"~/Library/Caches/com.*"}, "b"},
        {"no globstar beats globstar", {"~/**/Caches/com.example"}, {"~/Library/Caches/com.*"}, "b"},
        {"globstar loses on equal counts", {"~/Library/Caches/com.*"}, {"~/**/Caches/com.example"}, "a"},
        {"equal specificity: lower index", {"~/Library/Caches/com.*"}, {"~/Library/Caches/com.*"}, "a"},
        {"equal specificity: other spelling", {"~/Library/Caches/com.*"}, {"~/Library/Caches/*mple"}, "a"},
        {"more bytes in a wildcard name", {"~/Library/*/com.example"}, {"~/Library/Caches/*.example"}, "b"},
    };
    auto table = buildTree("/Users/bob", {dir("Library/Caches/com.example")});
    for (const auto& c : cases) {
        auto matcher = makeMatcher({makeRule("a", c.first), makeRule("b", c.second)});
        EXPECT_EQ(matchesByPath(matcher, table), (Matches{{"/Users/bob/Library/Caches/com.example", c.winner}}))
            << c.name;
    }
}

TEST(MatchTree, NestingAfterAMatch) {
    // Once a folder is taken, patterns with ** stop below it, but patterns spelled out without **
    // go on. So node_modules and the inner app under Projects/app are not reported, build is, and
    // Other/node_modules is still found because nothing above it was taken.
    auto matcher = makeMatcher({makeRule("a.folder", {"~/Projects/app"}), makeRule("b.floating", {"~/**/node_modules"}),
                                makeRule("c.anchored", {"~/Projects/app/build"}), makeRule("d.again", {"~/**/app"})});
    auto table = buildTree("/Users/bob", {dir("Projects/app/node_modules"), dir("Projects/app/build"),
                                          dir("Projects/app/app"), dir("Other/node_modules")});
    EXPECT_EQ(matchesByPath(matcher, table), (Matches{{"/Users/bob/Projects/app", "a.folder"},
                                                      {"/Users/bob/Projects/app/build", "c.anchored"},
                                                      {"/Users/bob/Other/node_modules", "b.floating"}}));
}

TEST(MatchTree, ResultOrderIsDepthFirstLastFolderFirst) {
    auto matcher = makeMatcher({makeRule("r", {"/data/**/m"})});
    auto table = buildTree("/data", {dir("m"), dir("x/m"), dir("y/m"), dir("y/z/m")});
    // The vector is read directly because matchesByPath returns a map, which would lose the order.
    // A folder's own matching children come before anything deeper, then y is descended before x.
    auto matches = matcher.matchTree(table);
    std::vector<std::string> paths;
    for (const auto& match : matches) paths.push_back(table.path(match.node));
    EXPECT_EQ(paths, (std::vector<std::string>{"/data/m", "/data/y/m", "/data/y/z/m", "/data/x/m"}));
}

TEST(MatchTree, GlobstarNeverEntersHiddenFoldersOrPackages) {
    auto matcher =
        makeMatcher({makeRule("b", {"/a/**/b"}), makeRule("git", {"/a/**/.git"}), makeRule("tail", {"/a/**"})});
    // Here ** may stand for no folder at all, as in /a/b, or for several. It will not pass through
    // .x or X.app, yet a literal .git still matches at the end of a pattern. Y.app.old is entered,
    // since only the last extension makes a package.
    auto table = buildTree("/a", {dir("b"), dir("x/b"), dir("x/y/b"), dir(".x/b"), dir("X.app/b"), dir(".git"),
                                  dir("x/.git"), dir(".x/.git"), dir("Y.app.old/b")});
    EXPECT_EQ(matchesByPath(matcher, table), (Matches{{"/a/b", "b"},
                                                      {"/a/x/b", "b"},
                                                      {"/a/x/y/b", "b"},
                                                      {"/a/.git", "git"},
                                                      {"/a/x/.git", "git"},
                                                      {"/a/Y.app.old/b", "b"}}));
}

TEST(MatchTree, RepeatedGlobstarsMatchLikeOne) {
    auto matcher = makeMatcher({makeRule("b", {"/a/**/**/b"})});
    auto table = buildTree("/a", {dir("b"), dir("x/y/b")});
    EXPECT_EQ(matchesByPath(matcher, table), (Matches{{"/a/b", "b"}, {"/a/x/y/b", "b"}}));
}

TEST(MatchTree, KindOption) {
    Rule folders = makeRule("folders", {"/r/d*"});
    folders.match.kind = RuleMatchOptions::Kind::directory;
    Rule files = makeRule("files", {"/r/f*"});
    files.match.kind = RuleMatchOptions::Kind::file;
    auto matcher = makeMatcher({folders, files});
    // A symlink or a node of kind "other" satisfies neither option, so d3, f3 and f4 stay out
    // along with the entries of the opposite kind.
    auto table = buildTree("/r", {dir("d1"),
                                  file("d2"),
                                  {"d3", NodeKind::symlink},
                                  file("f1"),
                                  dir("f2"),
                                  {"f3", NodeKind::symlink},
                                  {"f4", NodeKind::other}});
    EXPECT_EQ(matchesByPath(matcher, table), (Matches{{"/r/d1", "folders"}, {"/r/f1", "files"}}));
}

TEST(MatchTree, SizeAndAgeOptionsOnNodes) {
    const support::Date now{800000000};
    const auto t = static_cast<std::uint32_t>(now.unixTime());
    Rule old = makeRule("old", {"/r/old/*"});
    old.match.unchangedDays = 30;
    Rule big = makeRule("big", {"/r/big/*"});
    big.match.minSize = 1000;
    Rule plain = makeRule("plain", {"/r/plain/*"});
    auto matcher = makeMatcher({old, big, plain}, PathContext("/", "/home/x"), now);
    // Both limits are inclusive: a file exactly 30 days old and one of exactly 1000 bytes match,
    // while one second younger or one byte smaller does not. A time of 0 means unknown and does
    // not count as old. big/folder passes with 600+600=1200 bytes.
    std::vector<Entry> entries{
        file("old/exact", 1, t - 30 * 86400),
        file("old/young", 1, t - 30 * 86400 + 1),
        file("old/unknown", 1, 0),
        file("big/equal", 1000, 1),
        file("big/small", 999, 1),
        file("big/folder/a", 600, 1),
        file("big/folder/b", 600, 1),
        file("plain/dataless", 0, 0),
    };
    // These two would pass on their values alone, with a time of 1 and a size of 5000. The
    // dataless flag makes the age and size options refuse them, while the rule without options
    // still takes such a file.
    entries.push_back({"old/dataless", NodeKind::file, 1, 1, node_model::NodeFlags::dataless});
    entries.push_back({"big/dataless", NodeKind::file, 5000, 1, node_model::NodeFlags::dataless});
    entries.back().flags = node_model::NodeFlags::dataless;
    // Index 7 is plain/dataless, so an entry inserted before it in the list has to move this index
    // too.
    entries[7].flags = node_model::NodeFlags::dataless;
    auto table = buildTree("/r", entries);
    // A folder is measured by its subtree's logical size.
    EXPECT_EQ(matchesByPath(matcher, table), (Matches{{"/r/old/exact", "old"},
                                                      {"/r/big/equal", "big"},
                                                      {"/r/big/folder", "big"},
                                                      {"/r/plain/dataless", "plain"}}));
}

TEST(MatchTree, SizeAndAgeOptionsRefuseItemsInsidePackages) {
    Rule big = makeRule("big", {"/r/**/*.bin"});
    big.match.minSize = 1;
    auto matcher = makeMatcher({big});
    // All three files are 5 bytes and meet the minimum of 1. The size option applies a wider idea
    // of a package than ** does: a name shaped like B.app.d is open to ** in
    // GlobstarNeverEntersHiddenFoldersOrPackages, yet here its contents are refused at any depth.
    auto table = buildTree("/r", {file("a/x.bin", 5), file("com.example.data/x.bin", 5), file("B.app.d/y/x.bin", 5)});
    EXPECT_EQ(matchesByPath(matcher, table), (Matches{{"/r/a/x.bin", "big"}}));
}

TEST(MatchTree, SiblingsAndContains) {
    Rule modules = makeRule("modules", {"/r/**/node_modules"});
    modules.match.siblings = {"package.json"};
    Rule venv = makeRule("venv", {"/r/**/{.venv,venv}"});
    venv.match.contains = {"pyvenv.{cfg,conf}"};
    auto matcher = makeMatcher({modules, venv});
    // One positive case per condition, then the ways to fail: lone has no package.json beside
    // node_modules, py2/venv is empty, and py3/venv is a file. Braces work in the paths and in the
    // contains names alike.
    auto table = buildTree("/r", {dir("web/node_modules"), file("web/package.json"), dir("lone/node_modules"),
                                  file("py/venv/pyvenv.cfg"), dir("py2/venv"), file("py3/venv")});
    EXPECT_EQ(matchesByPath(matcher, table), (Matches{{"/r/web/node_modules", "modules"}, {"/r/py/venv", "venv"}}));
    // The root has no parent, so it has no siblings; a file has no children.
    EXPECT_FALSE(matcher.optionsHold(matcher.patterns()[0], NodeID::root, table));
    auto venvFile = table.nodeAtPath("/r/py3/venv");
    ASSERT_TRUE(venvFile);
    // The "modules" rule has a single pattern at index 0, so index 1 belongs to "venv".
    EXPECT_FALSE(matcher.optionsHold(matcher.patterns()[1], *venvFile, table));
}

TEST(MatchTree, ScanRootedInsideAMatchedFolderReportsTheRoot) {
    auto matcher = makeMatcher({makeRule("caches", {"~/Library/Caches"}), makeRule("inner", {"~/Library/Caches/x"})});
    // The names of the root's own path are matched before its children, so a scan that starts on a
    // matched folder reports that folder first. The walk then goes on, and "inner" is still found.
    auto table = buildTree("/Users/bob/Library/Caches", {dir("x"), dir("y")});
    auto matches = matcher.matchTree(table);
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0], (RuleMatch{NodeID::root, 0}));
    EXPECT_EQ(table.path(matches[1].node), "/Users/bob/Library/Caches/x");
}

TEST(MatchTree, ALastGlobstarNeverCompletes) {
    auto matcher = makeMatcher({makeRule("tail", {"/r/**"})});
    auto table = buildTree("/r", {dir("a/b"), file("c")});
    EXPECT_TRUE(matcher.matchTree(table).empty());
}

TEST(MatchTree, DeepTreesNeedNoRecursion) {
    auto matcher = makeMatcher({makeRule("deep", {"/r/**/leaf"})});
    // A chain of 20,000 folders built directly (the tree builder itself is recursive).
    node_model::NodeTable table("/r", NodeKind::directory, {}, 0, false);
    NodeID last = NodeID::root;
    // The loop appends 20,000 folders named d and then the leaf, each below the node added before
    // it. A walk using one stack frame per level could run out of stack here.
    for (int i = 0; i <= 20000; ++i) {
        node_model::NodeBatch batch;
        batch.append(i == 20000 ? "leaf" : "d", NodeKind::directory, {}, {}, 0);
        auto ids = table.appendChildren(batch, last);
        last = ids[ids.startIndex];
    }
    auto matches = matcher.matchTree(table);
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(table.nameBytes(matches[0].node), "leaf");
}

/// What one rule alone would take, whichever rule won the node: its paths, its excludes above the
/// node, a folder above it that it or another rule takes, and its conditions at the node.
TEST(MatchTree, RuleTakesANodeAsIfItWereTheOnlyRule) {
    Rule big = makeRule("big", {"~/**/*"});
    big.match.kind = RuleMatchOptions::Kind::file;
    big.match.minSize = 100;
    big.match.exclude = {"~/Library"};
    Rule archives = makeRule("archives", {"~/Downloads/*.zip"});
    Rule stuff = makeRule("stuff", {"~/Stuff"});
    Rule modules = makeRule("modules", {"~/**/node_modules"});
    auto matcher = makeMatcher({big, archives, stuff, modules});
    auto table = buildTree("/Users/bob", {file("Downloads/a.zip", 500), file("Downloads/small.zip", 10),
                                          file("Library/x.bin", 500), file("Movies/m.mov", 500), dir("Projects", 500),
                                          file("Stuff/inner.bin", 500), file("web/node_modules/pkg/blob.tgz", 500)});
    // The result is dereferenced unchecked, so a path passed here must exist in the table above.
    const auto node = [&](const std::string& relative) { return *table.nodeAtPath("/Users/bob/" + relative); };
    EXPECT_EQ(matchesByPath(matcher, table), (Matches{{"/Users/bob/Downloads/a.zip", "archives"},
                                                      {"/Users/bob/Downloads/small.zip", "archives"},
                                                      {"/Users/bob/Movies/m.mov", "big"},
                                                      {"/Users/bob/Stuff", "stuff"},
                                                      {"/Users/bob/web/node_modules", "modules"}}));
    // What matters is where another rule won. Winning at the node itself does not block the
    // question, so "big" would take a.zip although "archives" has it. Winning at a folder above
    // does, so blob.tgz is out of reach for "big" once "modules" has node_modules.
    const struct {
        const char* path;
        const char* rule;
        bool takes;
    } cases[] = {
        {"Downloads/a.zip", "big", true},       // the more specific rule won it; this one would take it too
        {"Downloads/small.zip", "big", false},  // too small for it
        {"Library/x.bin", "big", false},        // below an exclude
        {"Movies/m.mov", "big", true},
        {"Projects", "big", false},           // a folder, not a file
        {"Stuff/inner.bin", "stuff", false},  // inside the folder the rule takes
        {"Stuff", "stuff", true},
        {"Movies/m.mov", "archives", false},              // not on its paths
        {"web/node_modules/pkg/blob.tgz", "big", false},  // inside what another rule took
    };
    const auto index = [&](const char* id) { return matcher.catalog().rulesByID().at(id); };
    for (const auto& c : cases)
        EXPECT_EQ(matcher.ruleTakes(index(c.rule), node(c.path), table), c.takes) << c.path << " by " << c.rule;
    // Four rules have the indices 0 to 3, so 4 is just past the end and must give false rather
    // than read out of range.
    EXPECT_FALSE(matcher.ruleTakes(4, node("Movies/m.mov"), table)) << "no such rule";
    EXPECT_FALSE(matcher.ruleTakes(index("big"), NodeID::root, table));
}

TEST(MatchCursor, AdvanceAndAddState) {
    auto matcher = makeMatcher({makeRule("r", {"/a/**/**/b"})});
    std::vector<MatchState> states;
    // A globstar can match zero folders, so adding it also adds what follows: component 1 brings
    // in 2, the second globstar, and 3, the b. Component 4 is past the end of the pattern and adds
    // nothing.
    matcher.addState(0, 1, states);
    EXPECT_EQ(states, (std::vector<MatchState>{{0, 1}, {0, 2}, {0, 3}}));
    states.clear();
    matcher.addState(0, 4, states);
    EXPECT_TRUE(states.empty());
    auto [afterA, completedA] = matcher.advance(matcher.initialStates(), "a");
    EXPECT_EQ(afterA, (std::vector<MatchState>{{0, 1}, {0, 2}, {0, 3}}));
    // State 1 stays and brings 1, 2 and 3 again, state 2 stays and brings 2 and 3, and state 3
    // matches b and completes pattern 0. That makes five states, with 2 and 3 present twice.
    auto [afterB, completedB] = matcher.advance(afterA, "b");
    EXPECT_EQ(completedB, std::vector<std::int32_t>{0});
    // Both globstars stay on, with their followers: duplicates are kept.
    EXPECT_EQ(afterB, (std::vector<MatchState>{{0, 1}, {0, 2}, {0, 3}, {0, 2}, {0, 3}}));
}

TEST(MatchCursor, CursorForPathAndStep) {
    auto matcher = makeMatcher({makeRule("caches", {"/r/Caches/*"}), makeRule("deep", {"/r/Caches/x/y"})});
    auto atRoot = matcher.cursorForPath("/");
    EXPECT_EQ(atRoot.cursor.states, matcher.initialStates());
    EXPECT_FALSE(atRoot.ruleIndex);

    // The rule index outlives the states: "caches" took x on the way down, and "deep" then died at
    // z, where it needed y.
    auto below = matcher.cursorForPath("/r/Caches/x/z/w");
    EXPECT_EQ(below.ruleIndex, 0);
    EXPECT_FALSE(below.cursor.isActive());

    auto atX = matcher.cursorForPath("/r/Caches/x");
    EXPECT_EQ(atX.ruleIndex, 0);
    ASSERT_TRUE(atX.cursor.isActive());
    // At x the "caches" pattern is used up, so only "deep", still waiting for y, is live.
    EXPECT_EQ(matcher.liveRuleIndices(atX.cursor), (std::set<std::int64_t>{1}));
    EXPECT_TRUE(matcher.hasIncludeWithoutGlobstar(atX.cursor));

    int calls = 0;
    // The path is passed as a function so that step builds it only when a pattern completes. The
    // counter shows this: no call for "q", one for "y", and none for a cursor without states.
    auto path = [&] {
        ++calls;
        return std::string("/nonexistent/r/Caches/x/y");
    };
    auto none = matcher.step(atX.cursor, "q", path);
    EXPECT_FALSE(none.ruleIndex);
    EXPECT_EQ(calls, 0);
    auto hit = matcher.step(atX.cursor, "y", path);
    EXPECT_EQ(hit.ruleIndex, 1);
    EXPECT_EQ(calls, 1);
    auto inactive = matcher.step(hit.cursor, "y", path);
    EXPECT_FALSE(inactive.cursor.isActive());
    EXPECT_FALSE(inactive.ruleIndex);
    EXPECT_EQ(calls, 1);
}

// A live path is walked once, one way: the cursor at a path and the path's match name the same
// rule, at the deepest item a rule took on the way down.
TEST(MatchCursor, ThePathsCursorAndItsMatchAgree) {
    Rule floating = makeRule("floating", {"/r/**/q"});
    floating.match.exclude = {"/r/a/keep"};
    auto matcher = makeMatcher({makeRule("caches", {"/r/Caches/*"}), makeRule("deep", {"/r/Caches/x/y"}), floating});
    struct Case {
        const char* path;
        const char* rule;  // "" for none
        const char* item;
    };
    // Repeated and trailing slashes vanish, so "//r//b/q/" gives the item /r/b/q. For x/y/z the
    // deeper "deep" replaces "caches", but for x/z/w nothing deeper matches and "caches" keeps x.
    // Patterns start at the root, so /elsewhere/r/b/q has no match.
    for (const Case& c :
         {Case{"/", "", ""}, Case{"/r/Caches", "", ""}, Case{"/r/Caches/x", "caches", "/r/Caches/x"},
          Case{"/r/Caches/x/y", "deep", "/r/Caches/x/y"}, Case{"/r/Caches/x/y/z", "deep", "/r/Caches/x/y"},
          Case{"/r/Caches/x/z/w", "caches", "/r/Caches/x"}, Case{"//r//b/q/", "floating", "/r/b/q"},
          Case{"/r/a/keep/q", "", ""}, Case{"/elsewhere/r/b/q", "", ""}}) {
        SCOPED_TRACE(c.path);
        const auto match = matcher.matchPath(c.path);
        const auto cursor = matcher.cursorForPath(c.path);
        EXPECT_EQ(match ? match->rule.id : "", c.rule);
        EXPECT_EQ(match ? match->itemPath : "", c.item);
        EXPECT_EQ(cursor.ruleIndex.has_value(), match.has_value());
        // EXPECT_EQ does not end the test, so both optionals are checked again before the cursor's
        // is dereferenced.
        if (match && cursor.ruleIndex) {
            EXPECT_EQ(matcher.catalog().rules()[static_cast<std::size_t>(*cursor.ruleIndex)].id, c.rule);
        }
    }
}

TEST(MatchCursor, LiveRulesLeaveOutExcludesAndGlobstarsAreSeen) {
    Rule floating = makeRule("floating", {"/r/**/x"});
    floating.match.exclude = {"/r/a/keep"};
    auto matcher = makeMatcher({floating});
    // At /r/a the exclude still waits for "keep". It has no globstar, but it is not an include, so
    // it must not make hasIncludeWithoutGlobstar true. One name further the exclude completes and
    // removes its rule's states, which leaves this cursor inactive.
    auto cursor = matcher.cursorForPath("/r/a").cursor;
    EXPECT_EQ(matcher.liveRuleIndices(cursor), (std::set<std::int64_t>{0}));
    EXPECT_FALSE(matcher.hasIncludeWithoutGlobstar(cursor));
    EXPECT_FALSE(matcher.hasIncludeWithoutGlobstar(MatchCursor{}));
    EXPECT_FALSE(matcher.cursorForPath("/r/a/keep").cursor.isActive());
}

}  // namespace
}  // namespace rules
