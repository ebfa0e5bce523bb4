/*
 * Runs the planner over a small made-up scan and checks which steps and refusals come out for
 * chosen items, chosen parts and extra steps. The fixture holds a node table, a denylist and a
 * hand-written list of items with their nested items, and its plan method bundles them into the
 * view the planner reads. Tests refer to items by their index and to nodes by their row number, so
 * both numberings are shared by nearly all the expected values. One test calls the tree-splitting
 * helper directly, and the last one replaces the hand-written items with a real rule analysis.
 */
#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

#include "cleanup/CleanupPlanner.h"
#include "cleanup/tests/TestTree.h"

namespace cleanup {
namespace {

using node_model::NodeID;
using node_model::NodeKind;
using Refusal = CleanupPlan::Refusal;
using rules::RuleAnalysis;
using rules::RuleRemoval;
using testing::makeRule;
using testing::Row;

constexpr auto D = NodeKind::directory;
constexpr auto F = NodeKind::file;

// The scanned tree, home /Users/bob:
//  0 /Users/bob            1 Library   2 Projects   3 Library/Caches   4 Projects/tool
//  5 Caches/A   6 Caches/B (file)   7 Caches/Keep   8 Caches/E (empty)   9 Caches/N
// 10 A/x   11 A/f1   12 Keep/lib.photoslibrary   13 Keep/k2   14 N/only   15 A/x/y   16 A/x/g   17 A/x/y/z
std::vector<Row> rows() {
    // Each row starts with the index of its parent row, which must come earlier; -1 marks the
    // root, whose name is its full path. A row's position is its node id, so inserting a row in
    // the middle shifts the ids used throughout the tests.
    return {
        {-1, "/Users/bob", D, 1},
        {0, "Library", D, 1},
        {0, "Projects", D, 1},
        {1, "Caches", D, 1},
        {2, "tool", D, 1},
        {3, "A", D, 2},
        {3, "B", F, 3},
        {3, "Keep", D, 4},
        {3, "E", D, 5},
        {3, "N", D, 6},
        {5, "x", D, 10},
        {5, "f1", F, 20},
        {7, "lib.photoslibrary", F, 30},
        {7, "k2", F, 40},
        {9, "only", D, 50},
        {10, "y", D, 60},
        {10, "g", F, 70},
        {15, "z", F, 80},
    };
}

rules::Rule trashRule(std::string id, bool contentsOnly = false) {
    auto rule = makeRule(std::move(id));
    rule.removal.contentsOnly = contentsOnly;
    return rule;
}

/// Stores a rule in an analysis item, whichever way the item holds it.
template <class Held>
void assignRule(Held& held, rules::Rule rule) {
    // The test must be made at compile time: the branch not taken is dropped for that type, while
    // an ordinary if would need both assignments to compile.
    if constexpr (std::is_same_v<Held, rules::Rule>) {
        held = std::move(rule);
    } else {
        held = Held(std::make_shared<const rules::Rule>(std::move(rule)));
    }
}

// The items and nested lists run in parallel: entry i of nested holds the indexes of the items
// lying inside item i. A test that clears or extends one has to do the same to the other.
struct Fixture {
    node_model::NodeTable tree = testing::buildTable(rows());
    rules::PathContext context{"/", "/Users/bob"};
    // The plain paths protect just those folders and not what lies below them, which is why Caches
    // itself is refused while Caches/A can go. The photoslibrary entry is what protects node 12.
    rules::Denylist denylist{
        {"~", "~/Library", "~/Library/Caches"}, {"~/Library/Caches/Secret*"}, {"photoslibrary"}, {}};
    std::vector<RuleAnalysis::Item> items;
    std::vector<std::vector<std::int64_t>> nested;

    // The order of the add calls sets the item indexes, and nested lists may point ahead: item 5
    // names item 6 before it is added. New items belong at the end, or the expected indexes
    // change.
    Fixture() {
        auto aged = trashRule("aged");
        aged.match.unchangedDays = 30;
        auto tool = makeRule("tool", RuleRemoval::Method::command);
        tool.removal.argv = std::vector<std::string>{"tool", "clean"};
        tool.removal.partial = true;
        auto emptyCommand = makeRule("empty-command", RuleRemoval::Method::command);
        emptyCommand.removal.argv = std::vector<std::string>{};
        add(5, aged, {1});                                             // 0: A, holds item 1 at A/x/y
        add(15, trashRule("y"), {});                                   // 1: A/x/y
        add(6, trashRule("emptier", true), {});                        // 2: B, a file under a folder-emptying rule
        add(7, trashRule("emptier", true), {});                        // 3: Keep emptied: one child never removed
        add(8, trashRule("emptier", true), {});                        // 4: E, empty
        add(9, trashRule("n"), {6});                                   // 5: N, whose only child is item 6
        add(14, trashRule("only"), {});                                // 6: N/only
        add(4, tool, {});                                              // 7: a command item
        add(0, trashRule("root"), {});                                 // 8: the scan's root (never removed: "~")
        add(13, trashRule("k2"), {}, false);                           // 9: not removable
        add(16, makeRule("manual", RuleRemoval::Method::manual), {});  // 10
        add(4, emptyCommand, {});                                      // 11: command with an empty argument vector
        add(7, trashRule("keep-whole"), {});                           // 12: Keep moved as one object
        add(3, trashRule("caches"), {});                               // 13: ~/Library/Caches, never removed
        add(4, makeRule("none", RuleRemoval::Method::none), {});       // 14
    }
    // Path and sizes are read from the tree, so the tree must be in place before items are added.
    // The removable flag is stored as given and does not follow from the rule: items 10, 11 and 14
    // have it set, yet the planner must refuse them for their removal method or empty command.
    void add(std::uint32_t node, rules::Rule rule, std::vector<std::int64_t> nestedItems, bool removable = true) {
        RuleAnalysis::Item item;
        item.node = NodeID(node);
        assignRule(item.rule, std::move(rule));
        item.path = tree.path(item.node);
        item.logicalPath = context.abbreviate(item.path);
        item.sizes = tree.sizes(item.node);
        item.isRemovable = removable;
        items.push_back(std::move(item));
        nested.push_back(std::move(nestedItems));
    }
    // The view is built anew on each call, so a test can change the items, nested lists, tree or
    // denylist between two plans and see the effect.
    CleanupPlan plan(std::vector<std::int64_t> chosen, std::vector<CleanupPart> parts = {},
                     std::vector<CleanupStep> extra = {}) const {
        CleanupPlanner::ScanView view{items, nested, tree, context, denylist};
        return CleanupPlanner::plan(chosen, parts, extra, view);
    }
};

// Keeps the order of the targets, so comparing the result checks their order as well as their
// identity.
std::vector<std::uint32_t> targetNodes(const CleanupStep& step) {
    std::vector<std::uint32_t> nodes;
    for (const auto& target : step.targets()) nodes.push_back(target.node.value);
    return nodes;
}

// For item 0 the planner opens A because item 1 sits at A/x/y. It takes f1 (11) whole, opens x as
// well, leaves y (15) and takes g (16), giving 11 and 16. Items 3 and 12 are the same folder:
// emptying it looks at the children and meets the protected library, while moving it whole does
// not.
TEST(CleanupPlanner, ItemOutcomesInTheirOrderOfTests) {
    Fixture f;
    struct Case {
        std::int64_t item;
        std::optional<Refusal> refusal;  // none: a step or nothing
        bool step;
        std::vector<std::uint32_t> targets;
    } cases[] = {
        {0, std::nullopt, true, {11, 16}},  // A less x/y and the folders leading to it
        {1, std::nullopt, true, {15}},
        {2, std::nullopt, true, {6}},         // an emptying rule on a file moves the file
        {3, Refusal::protected_, false, {}},  // a never-removed child refuses the whole item
        {4, std::nullopt, false, {}},         // empty folder: nothing at all
        {5, std::nullopt, false, {}},         // only child is an item of its own: nothing at all
        {7, std::nullopt, true, {}},          // command: no targets
        {8, Refusal::protected_, false, {}},  // the root, protected before anything else
        {9, Refusal::notRemovable, false, {}},
        {10, Refusal::notRemovable, false, {}},
        {11, Refusal::notRemovable, false, {}},
        {12, std::nullopt, true, {7}},  // moved whole: judged by its own path only
        {13, Refusal::protected_, false, {}},
        {14, Refusal::notRemovable, false, {}},
    };
    for (const auto& c : cases) {
        auto plan = f.plan({c.item});
        SCOPED_TRACE(c.item);
        // Items 4 and 5 expect neither a refusal nor a step, so both lists are checked in each
        // case; having nothing to remove is not reported as a refusal.
        if (c.refusal) {
            ASSERT_EQ(plan.refused, (std::vector<CleanupPlan::Refused>{{c.item, *c.refusal}}));
        } else {
            EXPECT_TRUE(plan.refused.empty());
        }
        ASSERT_EQ(plan.steps.size(), c.step ? 1u : 0u);
        if (c.step) {
            EXPECT_EQ(targetNodes(plan.steps[0]), c.targets);
        }
    }
}

// Several reasons can apply to the root at once, and only the first is reported: protection, then
// not being removable, then being the scan root.
TEST(CleanupPlanner, RootItemRefusalOrder) {
    struct Case {
        bool protectedRoot;
        bool removable;
        Refusal expected;
    } cases[] = {
        {true, true, Refusal::protected_},
        {true, false, Refusal::protected_},
        {false, false, Refusal::notRemovable},
        {false, true, Refusal::scanRoot},
    };
    for (const auto& c : cases) {
        Fixture f;
        // The replacement denylist names a path outside the tree, which lifts the protection so
        // that the later reasons can show.
        if (!c.protectedRoot) f.denylist = rules::Denylist({"/elsewhere"}, {}, {}, {});
        f.items[8].isRemovable = c.removable;
        EXPECT_EQ(f.plan({8}).refused, (std::vector<CleanupPlan::Refused>{{8, c.expected}}))
            << c.protectedRoot << c.removable;
    }
}

// Item 0 is planned twice, first split around its nested item and then whole, because the rule's
// match options are attached only in the second form.
TEST(CleanupPlanner, ItemStepFieldsAndConditions) {
    Fixture f;
    auto plan = f.plan({0});
    ASSERT_EQ(plan.steps.size(), 1u);
    const auto& step = plan.steps[0];
    EXPECT_EQ(step.id, "item:0");
    EXPECT_EQ(step.itemIndex, 0);
    EXPECT_EQ(step.node, NodeID(5));
    EXPECT_EQ(step.path, "/Users/bob/Library/Caches/A");
    EXPECT_EQ(step.logicalPath, "~/Library/Caches/A");
    EXPECT_EQ(step.measurePath, step.path);
    EXPECT_EQ(step.keptNestedItems, 1);
    // The step takes over the item's own sizes and does not add up its targets, unlike a step made
    // from a part.
    EXPECT_EQ(step.sizes, f.items[0].sizes);
    for (const auto& target : step.targets()) EXPECT_FALSE(target.conditions) << target.path;
    EXPECT_EQ(step.targets()[0].path, "/Users/bob/Library/Caches/A/f1");
    EXPECT_EQ(step.targets()[1].logicalPath, "~/Library/Caches/A/x/g");
    EXPECT_EQ(step.targets()[1].kind, NodeKind::file);
    EXPECT_EQ(step.targets()[1].sizes, f.tree.sizes(NodeID(16)));

    // Without the nested item the single target is A itself and carries the rule's match options.
    f.nested[0].clear();
    auto whole = f.plan({0});
    ASSERT_EQ(targetNodes(whole.steps[0]), (std::vector<std::uint32_t>{5}));
    ASSERT_TRUE(whole.steps[0].targets()[0].conditions);
    EXPECT_EQ(whole.steps[0].targets()[0].conditions->unchangedDays, 30);
    EXPECT_EQ(whole.steps[0].keptNestedItems, 0);

    // A command item keeps its nested items in the count and subtracts nothing.
    f.nested[7] = {1};
    auto command = f.plan({7});
    ASSERT_EQ(command.steps.size(), 1u);
    EXPECT_EQ(command.steps[0].action, (CleanupStep::Action{CleanupStep::Command{{"tool", "clean"}, true}}));
    EXPECT_EQ(command.steps[0].keptNestedItems, 1);
}

// Items 0 to 2 and item 4 share the archives folder, and item 3 lies alone in the other one.
// Choosing 0, 1 and 3 must give two steps, not three, since one run of the command serves the
// whole first folder.
TEST(CleanupPlanner, ACommandRunsOnceForTheItemsOfItsFolderAndFreesThemAll) {
    // Four downloaded packages under one rule whose command empties their folder, and one elsewhere.
    Fixture f;
    // The tree is replaced before the items are added again, because their paths and sizes are
    // looked up in it. The old items would otherwise point at node numbers with a new meaning.
    f.tree = testing::buildTable({
        {-1, "/var", D, 1},
        {0, "archives", D, 1},
        {0, "other", D, 1},
        {1, "a.deb", F, 100},
        {1, "b.deb", F, 200},
        {1, "c.deb", F, 300},
        {1, "d.deb", F, 400},
        {2, "e.deb", F, 500},
    });
    f.items.clear();
    f.nested.clear();
    auto apt = makeRule("apt", RuleRemoval::Method::command);
    apt.removal.argv = std::vector<std::string>{"apt-get", "clean"};
    for (std::uint32_t node : {3u, 4u, 5u, 7u}) f.add(node, apt, {});
    f.add(6, apt, {}, false);  // not removable on its own, still emptied by the command

    auto plan = f.plan({0, 1, 3});
    ASSERT_EQ(plan.steps.size(), 2u);
    const auto& merged = plan.steps[0];
    // The merged step takes its id and path from the first chosen item, but it is measured at the
    // folder. Its sizes cover all four packages, including c.deb, which was not chosen, and d.deb,
    // which is not removable.
    EXPECT_EQ(merged.id, itemStepID(0));
    EXPECT_EQ(merged.path, "/var/archives/a.deb");
    EXPECT_EQ(merged.measurePath, std::optional<std::string>("/var/archives"));
    EXPECT_EQ(merged.sizes,
              f.tree.sizes(NodeID(3)) + f.tree.sizes(NodeID(4)) + f.tree.sizes(NodeID(5)) + f.tree.sizes(NodeID(6)));
    // Alone in its folder, a command step stays as it was.
    const auto& alone = plan.steps[1];
    EXPECT_EQ(alone.path, "/var/other/e.deb");
    EXPECT_EQ(alone.sizes, f.tree.sizes(NodeID(7)));
    EXPECT_EQ(alone.measurePath, std::optional<std::string>("/var/other/e.deb"));

    // One package chosen alone (the item sheet's "Clean Up"): its command still empties the whole
    // folder, and the step says so.
    auto one = f.plan({2});
    ASSERT_EQ(one.steps.size(), 1u);
    EXPECT_EQ(one.steps[0].path, "/var/archives/c.deb");
    EXPECT_EQ(one.steps[0].measurePath, std::optional<std::string>("/var/archives"));
    EXPECT_EQ(one.steps[0].sizes,
              f.tree.sizes(NodeID(3)) + f.tree.sizes(NodeID(4)) + f.tree.sizes(NodeID(5)) + f.tree.sizes(NodeID(6)));
}

// The fixture has 15 items, so its size is the first index past the end. Duplicates collapse, the
// steps come out in index order rather than the order chosen, and bad indexes vanish without a
// refusal.
TEST(CleanupPlanner, ItemIndexesAreASetAndOutOfRangeIsIgnored) {
    Fixture f;
    auto plan = f.plan({12, 1, 12, -1, static_cast<std::int64_t>(f.items.size()), 1});
    ASSERT_EQ(plan.steps.size(), 2u);
    EXPECT_EQ(plan.steps[0].id, "item:1");
    EXPECT_EQ(plan.steps[1].id, "item:12");
    EXPECT_TRUE(plan.refused.empty());
    auto nothing = f.plan({});
    EXPECT_TRUE(nothing.steps.empty() && nothing.refused.empty());
}

// Parts are planned with no item chosen whole. The item is judged before the node: in the cases
// for items 7 and 9 the node is the item's own, yet the answer is notRemovable and not
// notPartOfItem. The table has 18 rows, so node 18 is the first one outside it. Item 12 can be
// moved whole, but the protected library inside it is refused when picked as a part.
TEST(CleanupPlanner, PartOutcomes) {
    Fixture f;
    struct Case {
        const char* name;
        CleanupPart part;
        std::optional<Refusal> refusal;
        std::vector<std::uint32_t> targets;
        std::int64_t kept;
    } cases[] = {
        {"folder inside the item, around the nested item", {0, NodeID(10), "x"}, std::nullopt, {16}, 1},
        {"a file of the item", {0, NodeID(11), "f1"}, std::nullopt, {11}, 0},
        {"the item's own node", {0, NodeID(5), "A"}, Refusal::notPartOfItem, {}, 0},
        {"outside the item", {0, NodeID(6), "B"}, Refusal::notPartOfItem, {}, 0},
        {"the nested item itself", {0, NodeID(15), "y"}, Refusal::notPartOfItem, {}, 0},
        {"inside the nested item", {0, NodeID(17), "z"}, Refusal::notPartOfItem, {}, 0},
        {"an ancestor of the item", {0, NodeID(3), "Caches"}, Refusal::notPartOfItem, {}, 0},
        {"a node outside the table", {0, NodeID(18), "?"}, Refusal::notPartOfItem, {}, 0},
        {"the root", {0, NodeID(0), "?"}, Refusal::notPartOfItem, {}, 0},
        {"item removed by command", {7, NodeID(4), "?"}, Refusal::notRemovable, {}, 0},
        {"item emptied by its rule", {3, NodeID(13), "k2"}, Refusal::notRemovable, {}, 0},
        {"item not removable", {9, NodeID(13), "?"}, Refusal::notRemovable, {}, 0},
        {"a never-removed file", {12, NodeID(12), "lib"}, Refusal::protected_, {}, 0},
        {"a part whose only child is kept", {5, NodeID(14), "?"}, Refusal::notPartOfItem, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto plan = f.plan({}, {c.part});
        if (c.refusal) {
            EXPECT_TRUE(plan.steps.empty());
            EXPECT_EQ(plan.refused, (std::vector<CleanupPlan::Refused>{{c.part.itemIndex, *c.refusal}}));
            continue;
        }
        EXPECT_TRUE(plan.refused.empty());
        ASSERT_EQ(plan.steps.size(), 1u);
        const auto& step = plan.steps[0];
        EXPECT_EQ(targetNodes(step), c.targets);
        EXPECT_EQ(step.keptNestedItems, c.kept);
        EXPECT_EQ(step.id, partStepID(c.part.itemIndex, c.part.node));
        EXPECT_EQ(step.title, c.part.title);
        EXPECT_EQ(step.displayTitle(), c.part.title);
        EXPECT_EQ(step.path, f.tree.path(c.part.node));
        EXPECT_EQ(step.measurePath, step.path);
        // A part's sizes are the sum over its targets, so what stays behind is not counted: for
        // folder x only g is added, not the nested y.
        node_model::NodeSizes sum;
        for (const auto& target : step.targets()) {
            sum += target.sizes;
            // Parts of item 0 carry no match options even though its rule has an age limit, and
            // this holds even where the part is a single whole file.
            EXPECT_FALSE(target.conditions);
        }
        EXPECT_EQ(step.sizes, sum);
    }
}

// Indexes -1 and 99 leave neither a step nor a refusal. The two refused parts of item 3 name
// different nodes, 13 and 12, and each adds an entry of its own, after the refusal of item 9.
TEST(CleanupPlanner, PartsOfChosenItemsRepeatsAndOrderOfRefusals) {
    Fixture f;
    // Part of an item that is also chosen whole: ignored. The same part twice: one step. A part that
    // differs only by title is another part, but its step id repeats and is dropped.
    auto plan = f.plan({0, 9}, {{0, NodeID(11), "f1"},
                                {12, NodeID(13), "k2"},
                                {12, NodeID(13), "k2"},
                                {12, NodeID(13), "other"},
                                {3, NodeID(13), "refused"},
                                {-1, NodeID(1), "?"},
                                {99, NodeID(1), "?"},
                                {3, NodeID(12), "refused again"}});
    std::vector<std::string> ids;
    for (const auto& step : plan.steps) ids.push_back(step.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"item:0", "part:12:13"}));
    EXPECT_EQ(plan.steps[1].title, "k2");
    // Item refusals first, then each part refusal, not merged.
    EXPECT_EQ(plan.refused, (std::vector<CleanupPlan::Refused>{
                                {9, Refusal::notRemovable}, {3, Refusal::notRemovable}, {3, Refusal::notRemovable}}));
}

// Ids must be unique within a plan. The step for item 1 is placed first, so the extra step using
// the same id is dropped, and the second tool step loses to the first in the same way.
TEST(CleanupPlanner, ExtraStepsComeLastAndRepeatedIdsKeepTheFirst) {
    Fixture f;
    CleanupStep toolA;
    toolA.id = toolStepID({"docker", "prune"});
    toolA.rule = testing::shared(makeRule("docker", RuleRemoval::Method::command));
    toolA.action = CleanupStep::Command{{"docker", "prune"}, false};
    auto toolB = toolA;
    toolB.title = "second";
    CleanupStep clash = toolA;
    clash.id = "item:1";
    auto plan = f.plan({1}, {}, {toolA, clash, toolB});
    ASSERT_EQ(plan.steps.size(), 2u);
    EXPECT_EQ(plan.steps[0].id, "item:1");
    // A single target shows that the trash step survived; the clashing extra step is a command and
    // has none.
    EXPECT_TRUE(plan.steps[0].targets().size() == 1);
    // Comparing whole steps also proves that the extra step passes through unchanged, without the
    // title of its dropped twin.
    EXPECT_EQ(plan.steps[1], toolA);
}

// A file is returned as it is, whatever is kept or asked for, since it has no contents to open. A
// folder is opened only if it leads to a kept node or is to be emptied. In the last case folders
// 5, 10 and 7 are opened, which gives 11, 16 and 13, while 6, 8 and 9 go whole; the result is in
// ascending node order.
TEST(CleanupPlanner, NodesToTrash) {
    auto tree = testing::buildTable(rows());
    struct Case {
        const char* name;
        std::uint32_t node;
        std::vector<std::uint32_t> keep;
        bool contentsOnly;
        std::vector<std::uint32_t> expected;
    } cases[] = {
        {"folder, nothing kept", 5, {}, false, {5}},
        {"file with contents only", 6, {}, true, {6}},
        {"file with something kept", 6, {1}, false, {6}},
        {"contents only", 5, {}, true, {10, 11}},
        {"kept two levels down", 5, {15}, false, {11, 16}},
        {"kept two levels down, contents only", 5, {15}, true, {11, 16}},
        {"kept directly inside", 5, {10}, false, {11}},
        {"everything kept", 9, {14}, false, {}},
        {"empty folder emptied", 8, {}, true, {}},
        {"two kept in different branches", 3, {15, 12}, false, {6, 8, 9, 11, 13, 16}},
    };
    for (const auto& c : cases) {
        std::vector<NodeID> keep;
        for (auto k : c.keep) keep.push_back(NodeID(k));
        std::vector<std::uint32_t> got;
        for (NodeID n : CleanupPlanner::nodesToTrash(tree, NodeID(c.node), keep, c.contentsOnly))
            got.push_back(n.value);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

}  // namespace
}  // namespace cleanup

#include "rules/tests/TestSupport.h"

namespace cleanup {
namespace {

// Uses the planner's other entry point, where items and nesting come from the analysis and not
// from hand-written lists. The inner rule's folder lies inside the outer one's, so the outer step
// must take only src.c and leave build to the second step; otherwise the same folder would be
// planned twice.
TEST(CleanupPlanner, PlansFromARealAnalysisAndMatcher) {
    namespace rk = rules::testing;
    auto matcher =
        rk::makeMatcher({rk::makeRule("outer", {"~/Projects/app"}), rk::makeRule("inner", {"~/Projects/app/build"})});
    auto table =
        rk::buildTree("/Users/bob", {rk::file("Projects/app/src.c", 10), rk::file("Projects/app/build/obj.o", 100)});
    rules::RuleAnalysis analysis(table, matcher);
    // The counts are asserted before anything is indexed, here and below, so a wrong analysis ends
    // the test instead of reading past the end of a list.
    ASSERT_EQ(analysis.items().size(), 2u);
    std::vector<std::int64_t> both{0, 1};
    auto plan = CleanupPlanner::plan(both, {}, {}, analysis, table, matcher);
    ASSERT_EQ(plan.steps.size(), 2u);
    ASSERT_EQ(plan.steps[0].targets().size(), 1u);
    EXPECT_EQ(plan.steps[0].targets()[0].logicalPath, "~/Projects/app/src.c");
    EXPECT_EQ(plan.steps[0].keptNestedItems, 1);
    EXPECT_EQ(plan.steps[0].rule->id, "outer");
    ASSERT_EQ(plan.steps[1].targets().size(), 1u);
    EXPECT_EQ(plan.steps[1].targets()[0].path, "/Users/bob/Projects/app/build");
    EXPECT_TRUE(plan.refused.empty());
}

}  // namespace
}  // namespace cleanup
