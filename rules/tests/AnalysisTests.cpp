/*
 * Checks how RuleAnalysis turns rule matches into items with their own sizes, and sums those into
 * tiers, groups and unexplained system data. Most tests make a matcher from rules written in
 * place, build a small tree from a list of paths, construct the analysis and compare it with
 * totals worked out by hand. Two of them pass the match list themselves instead of letting the
 * analysis find it. Each test builds its own tree, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "rules/RuleAnalysis.h"
#include "rules/tests/TestSupport.h"

namespace rules {
namespace {

using namespace rules::testing;
using node_model::NodeSizes;

NodeSizes bytes(std::uint64_t n) {
    return NodeSizes{n, n, 0};
}

// Returns the first item with this full path. A missing path records a failure but lets the test
// go on with an empty item, which is static because a reference is returned.
const RuleAnalysis::Item& itemAt(const RuleAnalysis& analysis, const std::string& path) {
    for (const auto& item : analysis.items()) {
        if (item.path == path) return item;
    }
    ADD_FAILURE() << "no item at " << path;
    static RuleAnalysis::Item none;
    return none;
}

// Compared with matchedSizes() to show that each matched byte falls into one tier and no more. A
// tier added to RuleAnalysis must be added here too, or its bytes are missing from the sum.
NodeSizes sumOfTiers(const RuleAnalysis::Tiers& t) {
    return t.preselected + t.safeInUserFolders + t.caveat + t.review + t.explainOnly + t.upTo + t.needsAdministrator;
}

TEST(Analysis, EmptyMatches) {
    auto matcher = makeMatcher({makeRule("unused", {"/nowhere"})});
    auto table = buildTree("/", {file("Users/bob/Library/a", 7), file("Library/b", 11), file("private/var/c", 13),
                                 file("private/other", 17)});
    RuleAnalysis analysis(table, std::vector<RuleMatch>{}, matcher);
    EXPECT_TRUE(analysis.items().empty());
    EXPECT_TRUE(analysis.nestedByItem().empty());
    EXPECT_EQ(analysis.matchedSizes(), NodeSizes{});
    EXPECT_EQ(analysis.tiers(), RuleAnalysis::Tiers{});
    EXPECT_EQ(analysis.scannedSizes(), bytes(48));
    // With nothing explained, this is the whole of ~/Library, /Library and /private/var: 7 + 11 +
    // 13 = 31. The 17 bytes in /private/other count as scanned but not as system data.
    EXPECT_EQ(analysis.unexplainedSystemData(), bytes(31));
}

TEST(Analysis, NestedItemsAreCountedOnce) {
    auto matcher = makeMatcher({makeRule("outer", {"~/Projects/app"}), makeRule("inner", {"~/Projects/app/build"}),
                                makeRule("deepest", {"~/Projects/app/build/cache"})});
    auto table = buildTree("/Users/bob", {file("Projects/app/src.c", 10), file("Projects/app/build/obj.o", 100),
                                          file("Projects/app/build/cache/c", 1000)});
    RuleAnalysis analysis(table, matcher);
    ASSERT_EQ(analysis.items().size(), 3u);
    const auto& outer = analysis.items()[0];
    EXPECT_EQ(outer.path, "/Users/bob/Projects/app");
    EXPECT_EQ(outer.logicalPath, "~/Projects/app");
    EXPECT_EQ(outer.totalSizes, bytes(1110));
    // An item's own size is its total less what nested items hold: 1110 - 1100 = 10 here, and 1100
    // - 1000 = 100 for the build folder.
    EXPECT_EQ(outer.sizes, bytes(10));
    EXPECT_FALSE(outer.enclosingItem);
    const auto& inner = itemAt(analysis, "/Users/bob/Projects/app/build");
    EXPECT_EQ(inner.sizes, bytes(100));
    EXPECT_EQ(inner.enclosingItem, 0);
    const auto& deepest = itemAt(analysis, "/Users/bob/Projects/app/build/cache");
    EXPECT_EQ(deepest.sizes, bytes(1000));
    // Lists direct children: cache belongs to build, item 1, and is not repeated under the outer
    // item.
    EXPECT_EQ(analysis.nestedItems(0), std::vector<std::int64_t>{1});
    EXPECT_EQ(analysis.nestedItems(1), std::vector<std::int64_t>{2});
    // Summing own sizes gives 10 + 100 + 1000 = 1110; summing totals would give 3210.
    EXPECT_EQ(analysis.matchedSizes(), bytes(1110));
}

TEST(Analysis, OwnSizesNeverWrap) {
    // A nested item larger than its encloser's own sizes in one count (freeable here).
    auto matcher = makeMatcher({makeRule("outer", {"/r/a"}), makeRule("inner", {"/r/a/b"})});
    auto table = buildTree("/r", {file("a/b", 5)});
    // The inner folder is matched twice. Taking its 5 bytes off the outer folder's 5 for each
    // match would give -5, which an unsigned count turns into a huge number.
    std::vector<RuleMatch> matches{
        {*table.nodeAtPath("/r/a"), 1}, {*table.nodeAtPath("/r/a/b"), 0}, {*table.nodeAtPath("/r/a/b"), 0}};
    RuleAnalysis analysis(table, matches, matcher);
    EXPECT_EQ(analysis.items()[0].sizes, NodeSizes{});
    EXPECT_EQ(subtractingFloored(bytes(3), bytes(5)), NodeSizes{});
    // Each count is floored by itself: 5 - 3 = 2, 1 - 4 stops at 0, and 9 - 9 = 0.
    EXPECT_EQ(subtractingFloored(NodeSizes{5, 1, 9}, NodeSizes{3, 4, 9}), (NodeSizes{2, 0, 0}));
}

TEST(Analysis, RemovabilityPreselectionAndTiers) {
    using S = Rule::Safety;
    using M = RuleRemoval::Method;
    struct Case {
        const char* name;
        Rule rule;
        const char* path;  // relative to the home folder
        bool removable;
        bool preselected;
        NodeSizes RuleAnalysis::Tiers::*tier;
    };
    Rule conditional = makeRule("conditional", {"~/Library/Caches/*"});
    // A set age condition bars preselection. The negative number of days still has to hold for the
    // test folder, or there would be no item to check.
    conditional.match.unchangedDays = -100000;
    Rule partialSafe = makeRule("partial", {"~/Library/Caches/*"});
    partialSafe.removal.partial = true;
    // The tier does not simply follow the two flags. ~/Library/Caches itself is explain-only
    // although its rule is safe and uses the trash. A managed item is removable yet explain-only.
    // A partial one is preselected, but its bytes go to upTo. A safe, removable item that is not
    // preselected goes to safeInUserFolders, even when a condition rather than its folder is the
    // cause.
    const std::vector<Case> cases{
        {"safe in caches", makeRule("r", {"~/Library/Caches/*"}), "Library/Caches/x", true, true,
         &RuleAnalysis::Tiers::preselected},
        {"safe on the desktop", makeRule("r", {"~/Desktop/*"}), "Desktop/x", true, false,
         &RuleAnalysis::Tiers::safeInUserFolders},
        {"safe in documents", makeRule("r", {"~/Documents/*"}), "Documents/x", true, false,
         &RuleAnalysis::Tiers::safeInUserFolders},
        {"safe with a condition", conditional, "Library/Caches/x", true, false,
         &RuleAnalysis::Tiers::safeInUserFolders},
        {"never removed", makeRule("r", {"~/Library/Caches"}), "Library/Caches", false, false,
         &RuleAnalysis::Tiers::explainOnly},
        {"manual", makeRule("r", {"~/Library/Caches/*"}, S::safe, M::manual), "Library/Caches/x", false, false,
         &RuleAnalysis::Tiers::explainOnly},
        {"none", makeRule("r", {"~/Library/Caches/*"}, S::review, M::none), "Library/Caches/x", false, false,
         &RuleAnalysis::Tiers::explainOnly},
        {"managed by trash", makeRule("r", {"~/Library/Caches/*"}, S::managed), "Library/Caches/x", true, false,
         &RuleAnalysis::Tiers::explainOnly},
        {"caveat", makeRule("r", {"~/Library/Caches/*"}, S::caveat, M::command), "Library/Caches/x", true, false,
         &RuleAnalysis::Tiers::caveat},
        {"review", makeRule("r", {"~/Library/Caches/*"}, S::review), "Library/Caches/x", true, false,
         &RuleAnalysis::Tiers::review},
        {"partial", partialSafe, "Library/Caches/x", true, true, &RuleAnalysis::Tiers::upTo},
    };
    for (const auto& c : cases) {
        auto matcher = makeMatcher({c.rule});
        // The pattern matches the folder, not the file inside, so there is one item whose 42 bytes
        // come from its content.
        auto table = buildTree("/Users/bob", {dir(c.path, 0, 1), file(std::string(c.path) + "/f", 42)});
        RuleAnalysis analysis(table, matcher);
        ASSERT_EQ(analysis.items().size(), 1u) << c.name;
        const auto& item = analysis.items()[0];
        EXPECT_EQ(item.isRemovable, c.removable) << c.name;
        EXPECT_EQ(item.isPreselected, c.preselected) << c.name;
        EXPECT_EQ(analysis.tiers().*(c.tier), bytes(42)) << c.name;
        // With 42 bytes already found in the expected tier, an equal sum leaves the others at
        // zero.
        EXPECT_EQ(sumOfTiers(analysis.tiers()), analysis.matchedSizes()) << c.name;
    }
}

TEST(Analysis, ACommandThisUserCannotRunIsNotSafeToRemove) {
    using S = Rule::Safety;
    using M = RuleRemoval::Method;
    // Packages a package tool cleans in a folder of the system's, a cache a tool of the user's
    // purges (a folder item), and logs moved to the Trash from the system's folder.
    Rule packages = makeRule("packages", {"/var/cache/pkg/*.deb"}, S::safe, M::command);
    packages.removal.argv = std::vector<std::string>{"pkg", "clean"};
    Rule partly = makeRule("partly", {"/var/cache/pkg/*.idx"}, S::safe, M::command);
    partly.removal.argv = std::vector<std::string>{"pkg", "autoclean"};
    partly.removal.partial = true;
    Rule own = makeRule("own", {"~/.cache/tool"}, S::safe, M::command);
    own.removal.argv = std::vector<std::string>{"tool", "purge"};
    Rule logs = makeRule("logs", {"/var/cache/pkg/*.log"});
    auto matcher = makeMatcher({packages, partly, own, logs});
    auto table = buildTree(
        "/", {file("var/cache/pkg/a.deb", 100), file("var/cache/pkg/b.deb", 200), file("var/cache/pkg/c.idx", 5),
              file("var/cache/pkg/x.log", 7), dir("Users/bob/.cache/tool", 0, 1), file("Users/bob/.cache/tool/f", 40)});

    const std::string system = "/var/cache/pkg";
    struct Case {
        const char* name;
        std::function<bool(const std::string& folder)> mayWrite;  // none: no answer given
        NodeSizes preselected;
        NodeSizes needsAdministrator;
    };
    // When every command may run, the packages (100 + 200), the user's tool cache (40) and the
    // logs (7) give 347. Refusing the package folder moves 300 to needsAdministrator and leaves
    // 47. Refusing all leaves the 7 bytes of logs, which need no command. The partial rule's 5
    // bytes are in neither column.
    const std::vector<Case> cases{
        {"no answer given", {}, bytes(347), bytes(0)},
        {"the user may run every command", [](const std::string&) { return true; }, bytes(347), bytes(0)},
        {"the package folder is the system's", [&](const std::string& folder) { return folder != system; }, bytes(47),
         bytes(300)},
        {"no command runs", [](const std::string&) { return false; }, bytes(7), bytes(340)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> asked;
        // Left empty when the case gives no answer, which the analysis treats as permission for
        // every command.
        CommandAccess access;
        if (c.mayWrite) {
            // Notes each question for the check at the end of the loop. The tool is the first word
            // of the rule's argv, not the whole command.
            access = [&](std::string_view tool, const std::string& folder) {
                asked.push_back(std::string(tool) + " " + folder);
                return c.mayWrite(folder);
            };
        }
        RuleAnalysis analysis(table, matcher, access);
        EXPECT_EQ(analysis.tiers().preselected, c.preselected);
        EXPECT_EQ(analysis.tiers().needsAdministrator, c.needsAdministrator);
        // Partial items stay in upTo whether or not their command may run, so the figure is the
        // same in all four cases.
        EXPECT_EQ(analysis.tiers().upTo, bytes(5));
        EXPECT_EQ(sumOfTiers(analysis.tiers()), analysis.matchedSizes());
        const bool packagesRun = !c.mayWrite || c.mayWrite(system);
        for (const char* path : {"/var/cache/pkg/a.deb", "/var/cache/pkg/b.deb", "/var/cache/pkg/c.idx"}) {
            EXPECT_EQ(itemAt(analysis, path).isPreselected, packagesRun) << path;
            EXPECT_EQ(itemAt(analysis, path).needsAdministrator, !packagesRun) << path;
            // Lack of access takes away preselection, not removability, so this holds in every
            // case.
            EXPECT_TRUE(itemAt(analysis, path).isRemovable) << path;
        }
        // Trashing is not put to the callback, so the logs stay preselected even where commands in
        // their folder are refused.
        EXPECT_TRUE(itemAt(analysis, "/var/cache/pkg/x.log").isPreselected);
        EXPECT_FALSE(itemAt(analysis, "/var/cache/pkg/x.log").needsAdministrator);
        // Once per tool and folder; a folder item is asked about itself.
        std::sort(asked.begin(), asked.end());
        if (c.mayWrite)
            EXPECT_EQ(asked, (std::vector<std::string>{"pkg /var/cache/pkg", "tool /Users/bob/.cache/tool"}));
        else
            EXPECT_TRUE(asked.empty());
    }
}

TEST(Analysis, UnexplainedSystemData) {
    // ~/Library of 25 with explained items of own sizes 10 inside; /Library explained whole by an item at
    // "/Library"; /private/var explained by an item at "/private".
    auto matcher = makeMatcher({makeRule("caches", {"~/Library/Caches/*"}), makeRule("library", {"/Library"}),
                                makeRule("private", {"/private"})});
    auto table =
        buildTree("/", {file("Users/bob/Library/Caches/a/x", 4), file("Users/bob/Library/Caches/b", 6),
                        file("Users/bob/Library/Other", 15), file("Library/big", 1000), file("private/var/x", 500)});
    RuleAnalysis analysis(table, matcher);
    // ~/Library holds 4 + 6 + 15 = 25, of which the caches explain 10. The other two places add
    // nothing: /Library is an item itself, and /private/var lies inside one.
    EXPECT_EQ(analysis.unexplainedSystemData(), bytes(15));
    EXPECT_EQ(analysis.scannedSizes(), bytes(1525));
}

TEST(Analysis, UnexplainedSystemDataOnLinux) {
    const PathContext alice("/", "/home/alice");
    struct Case {
        const char* name;
        PathContext context;
        std::vector<Rule> rules;
        std::uint64_t unexplained;
    };
    const std::vector<Case> cases{
        // ~/.cache 10 + 20, ~/.local/share 40, ~/.config 8, /var 300 + 50, /opt 200; documents 1000 are not
        // system data
        {"nothing explained", alice, {makeRule("unused", {"/nowhere"})}, 628},
        {"items inside are subtracted",
         alice,
         {makeRule("pip", {"~/.cache/pip"}), makeRule("apt", {"/var/cache/apt/archives"})},
         628 - 20 - 50},
        {"an item at a location explains it whole", alice, {makeRule("cache", {"~/.cache"})}, 628 - 30},
    };
    for (const auto& c : cases) {
        auto matcher = makeMatcher(c.rules, c.context);
        auto table = buildTree("/", {file("home/alice/.cache/thumbnails/a", 10), file("home/alice/.cache/pip/b", 20),
                                     file("home/alice/.local/share/app/c", 40), file("home/alice/.config/d", 8),
                                     file("home/alice/Documents/e", 1000), file("var/lib/f", 300),
                                     file("var/cache/apt/archives/g.deb", 50), file("opt/tool/h", 200)});
        RuleAnalysis analysis(table, matcher);
        // In the second case pip and archives take off just their own bytes: 628 - 70 = 558. In
        // the third, the item at ~/.cache also covers thumbnails, giving 598.
        EXPECT_EQ(analysis.unexplainedSystemData(), bytes(c.unexplained)) << c.name;
    }

    // A home folder inside /var: its folders are counted once, with /var.
    auto matcher = makeMatcher({makeRule("unused", {"/nowhere"})}, PathContext("/", "/var/home/alice"));
    // The 10 bytes in ~/.cache also lie under /var. Adding the two places separately would give
    // 320.
    auto table = buildTree("/", {file("var/home/alice/.cache/a", 10), file("var/lib/f", 300)});
    EXPECT_EQ(RuleAnalysis(table, matcher).unexplainedSystemData(), bytes(310));
}

TEST(Analysis, GroupTotals) {
    Rule a = makeRule("a", {"/r/a/*"});
    a.group = "one";
    a.settingsCategory = Rule::SettingsCategory::systemData;
    Rule b = makeRule("b", {"/r/b/*"});
    b.group = "one";
    b.category = Rule::Category::developer;
    Rule c = makeRule("c", {"/r/c/*"});
    c.group = "two";
    c.category = Rule::Category::aiModels;
    Rule empty = makeRule("empty", {"/r/e/*"});
    empty.group = "two";
    Rule stray = makeRule("stray", {"/r/s/*"});
    stray.group = "missing";
    stray.category = Rule::Category::appleApps;
    // A group's category need not be that of its rules: b is a developer rule in a system data
    // group. The filtered totals below go by the rule's category.
    auto catalog = RuleCatalog::assemble({a, b, c, empty, stray}, {{"one", "One", Rule::Category::systemData},
                                                                   {"two", "Two", Rule::Category::developer},
                                                                   {"missing", "placeholder", Rule::Category::other}});
    // The next line dereferences the catalog, so a failed assembly has to end the test here.
    ASSERT_TRUE(catalog);
    RuleMatcher matcher(*catalog, bob, Denylist::builtIn(), {});
    auto table = buildTree("/r", {file("a/1", 30),
                                  file("a/2", 20),
                                  file("b/1", 50),
                                  file("c/1", 100),
                                  {"e/1", NodeKind::file, 0, 0, {}},
                                  file("s/1", 7)});
    RuleAnalysis analysis(table, matcher);

    auto all = analysis.groupTotals([](const Rule&) { return true; });
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].group.id, "one");  // 100 ties with "two": identifier order
    EXPECT_EQ(all[0].sizes, bytes(100));
    ASSERT_EQ(all[0].rules.size(), 2u);
    EXPECT_EQ(all[0].rules[0].rule.id, "a");  // 50 ties with b: identifier order
    EXPECT_EQ(all[0].rules[0].itemCount, 2);
    EXPECT_EQ(all[1].group.id, "two");
    ASSERT_EQ(all[1].rules.size(), 1u);  // "empty" sums to zero and is left out
    EXPECT_EQ(all[2].group.title, "placeholder");

    EXPECT_EQ(analysis.systemDataGroups().size(), 3u);  // every test rule is system data
    // Developer and AI model rules pass this filter, that is b and c. Group totals are made from
    // the accepted rules alone, so "two" leads with 100 while "one" falls from 100 to 50.
    auto developer = analysis.developerDataGroups();
    ASSERT_EQ(developer.size(), 2u);
    EXPECT_EQ(developer[0].group.id, "two");
    EXPECT_EQ(developer[1].rules[0].rule.id, "b");
    auto apple = analysis.appleDataGroups();
    ASSERT_EQ(apple.size(), 1u);
    EXPECT_EQ(apple[0].rules[0].rule.id, "stray");
}

TEST(Analysis, FreeableBytesAloneDoNotKeepARule) {
    auto matcher = makeMatcher({makeRule("r", {"/r/*"})});
    auto table = buildTree("/r", {{"x", NodeKind::file, 0, 0, {}, 9}});
    RuleAnalysis analysis(table, matcher);
    ASSERT_EQ(analysis.items().size(), 1u);
    EXPECT_EQ(analysis.items()[0].sizes, (NodeSizes{0, 0, 9}));
    // The item exists, but a rule enters the totals on its other two counts, and those are zero.
    EXPECT_TRUE(analysis.groupTotals([](const Rule&) { return true; }).empty());
}

TEST(Analysis, NestedNeedsMoreCare) {
    using S = Rule::Safety;
    using M = RuleRemoval::Method;
    struct Case {
        const char* name;
        Rule outer;
        Rule inner;
        Rule deepest;
        bool answer;
    };
    auto rule = [](const char* path, S safety, M method = M::trash) {
        return makeRule(std::string("r") + path, {path}, safety, method);
    };
    // The answer depends on what is nested, at any depth. Safety is compared in declaration order,
    // so safe holding caveat is true and the reverse false. Removability counts as well: in the
    // third case the inner rules are safer than the outer one, but they are manual, so the answer
    // is true.
    const std::vector<Case> cases{
        {"safe holding caveat", rule("/r/a", S::safe), rule("/r/a/b", S::caveat), rule("/r/a/b/c", S::caveat), true},
        {"caveat holding safe", rule("/r/a", S::caveat), rule("/r/a/b", S::safe), rule("/r/a/b/c", S::safe), false},
        {"removable holding manual", rule("/r/a", S::review), rule("/r/a/b", S::safe, M::manual),
         rule("/r/a/b/c", S::safe, M::manual), true},
        {"stricter two levels down", rule("/r/a", S::caveat), rule("/r/a/b", S::caveat), rule("/r/a/b/c", S::managed),
         true},
    };
    for (const auto& c : cases) {
        auto matcher = makeMatcher({c.outer, c.inner, c.deepest});
        auto table = buildTree("/r", {file("a/b/c/f", 1)});
        RuleAnalysis analysis(table, matcher);
        ASSERT_EQ(analysis.items().size(), 3u) << c.name;
        std::int64_t outer = 0;
        // Finds the index by path, so the test does not rest on the order of the items.
        for (std::size_t i = 0; i < analysis.items().size(); ++i) {
            if (analysis.items()[i].path == "/r/a") outer = static_cast<std::int64_t>(i);
        }
        EXPECT_EQ(analysis.nestedNeedsMoreCare(outer), c.answer) << c.name;
        std::int64_t leaf = 0;
        for (std::size_t i = 0; i < analysis.items().size(); ++i) {
            if (analysis.items()[i].path == "/r/a/b/c") leaf = static_cast<std::int64_t>(i);
        }
        // The deepest item holds no others, so the answer is false whatever its own safety,
        // managed included.
        EXPECT_FALSE(analysis.nestedNeedsMoreCare(leaf)) << c.name;
    }
}

// An index out of range ends the process rather than returning an empty answer. The suite name
// ends in DeathTest so that GoogleTest runs it before other suites.
TEST(AnalysisDeathTest, ItemIndexOutsideTheItemsStops) {
    auto matcher = makeMatcher({makeRule("r", {"/r/*"})});
    auto table = buildTree("/r", {file("x", 1)});
    RuleAnalysis analysis(table, matcher);
    // One item exists, so 0 is the valid index; 5 lies past the end and -1 before it. EXPECT_DEATH
    // runs each call in a child process, so the test itself survives.
    EXPECT_DEATH((void)analysis.nestedItems(5), "");
    EXPECT_DEATH((void)analysis.nestedNeedsMoreCare(-1), "");
}

}  // namespace
}  // namespace rules
