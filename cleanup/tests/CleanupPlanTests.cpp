/*
 * Checks the plain data side of a cleanup plan: counting and adding up steps, naming the apps to
 * quit, building ids, converting to and from JSON, and comparing and hashing. The two builders
 * make steps with just enough filled in, and tables of cases pass them to the functions under
 * test. No planner or scanned tree is involved, so a failure here points at the step types
 * themselves. The shared rule in a step matters because titles and apps to quit are read through
 * it.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "cleanup/CleanupPlan.h"
#include "cleanup/tests/TestTree.h"

namespace cleanup {
namespace {

using node_model::NodeID;
using node_model::NodeSizes;
using rules::RuleRemoval;
using testing::makeRule;

// The targets get node ids from 1 upwards and empty sizes, while the step gets the given sizes. A
// total that matches the step's sizes therefore cannot have come from adding up its targets.
CleanupStep trashStep(std::string id, int targets, NodeSizes sizes) {
    CleanupStep step;
    step.id = std::move(id);
    step.rule = testing::shared(makeRule("r"));
    step.sizes = sizes;
    CleanupStep::Trash trash;
    for (int i = 0; i < targets; ++i)
        trash.targets.push_back(TrashTarget{NodeID(i + 1), "/p", "/p", node_model::NodeKind::file, {}, std::nullopt});
    step.action = trash;
    return step;
}

// The partial flag is stored in the action, not in the step, and decides which of the two size
// totals the step joins.
CleanupStep commandStep(std::string id, bool partial, NodeSizes sizes) {
    CleanupStep step;
    step.id = std::move(id);
    step.rule = testing::shared(makeRule("c", RuleRemoval::Method::command));
    step.sizes = sizes;
    step.action = CleanupStep::Command{{"tool", "clean"}, partial};
    return step;
}

// In the mixed case the items are 2 + 1 + 1 + 0 = 4: a trash step counts its targets, a command
// counts one. The first planned figure is 1 + 10 + 7 = 18. The partial command's 100 is left out
// there and shows up only in the partial sizes, yet the step still counts as an item.
TEST(CleanupPlan, CountsAndSizesOfStepLists) {
    struct Case {
        const char* name;
        std::vector<CleanupStep> steps;
        std::int64_t items;
        NodeSizes planned;
        NodeSizes partial;
    } cases[] = {
        {"empty", {}, 0, {}, {}},
        {"trash of three", {trashStep("a", 3, {10, 20, 1})}, 3, {10, 20, 1}, {}},
        {"command counts one, no targets", {commandStep("c", false, {5, 6, 0})}, 1, {5, 6, 0}, {}},
        {"only partial commands",
         {commandStep("c", true, {5, 6, 0}), commandStep("d", true, {1, 1, 0})},
         2,
         {},
         {6, 7, 0}},
        {"mixed",
         {trashStep("a", 2, {1, 2, 3}), commandStep("c", true, {100, 100, 0}), commandStep("d", false, {10, 10, 0}),
          trashStep("b", 0, {7, 7, 7})},
         4,
         {18, 19, 10},
         {100, 100, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(itemCount(c.steps), c.items) << c.name;
        EXPECT_EQ(plannedSizes(c.steps), c.planned) << c.name;
        EXPECT_EQ(partialSizes(c.steps), c.partial) << c.name;
    }
    // Asking a command step for its targets must give an empty list rather than fail, so callers
    // need not check the action first.
    EXPECT_TRUE(commandStep("c", false, {}).targets().empty());
    EXPECT_TRUE(commandStep("c", true, {}).isPartial());
    EXPECT_FALSE(trashStep("a", 1, {}).isPartial());
}

// The rule's quit flag decides first, so an owner alone gives nothing. Name and bundle id are then
// settled separately: a missing app name falls back to the rule's title, while a known bundle id
// is still kept.
TEST(CleanupPlan, AppToQuitNamesTheOwnerOrTheRule) {
    struct Case {
        const char* name;
        bool quitApp;
        std::optional<rules::RuleOwner> owner;
        std::optional<AppReference> expected;
    } cases[] = {
        {"no quit", false, rules::RuleOwner{"Xcode", "com.apple.dt.Xcode"}, std::nullopt},
        {"owner with both", true, rules::RuleOwner{"Xcode", "com.apple.dt.Xcode"},
         AppReference{"Xcode", "com.apple.dt.Xcode"}},
        {"no owner", true, std::nullopt, AppReference{"Title of r", std::nullopt}},
        {"owner with bundle only", true, rules::RuleOwner{std::nullopt, "org.x"}, AppReference{"Title of r", "org.x"}},
        {"owner with app only", true, rules::RuleOwner{"X", std::nullopt}, AppReference{"X", std::nullopt}},
    };
    for (const auto& c : cases) {
        auto step = trashStep("a", 1, {});
        auto rule = makeRule("r");
        rule.removal.quitApp = c.quitApp;
        rule.owner = c.owner;
        step.rule = testing::shared(rule);
        EXPECT_EQ(step.appToQuit(), c.expected) << c.name;
    }
}

// Steps 1 and 3 give the same reference and merge, and step 2 asks for no quit. Step 4 has the
// same app name but no bundle id, which makes it a different reference, so two remain in order of
// first appearance.
TEST(CleanupPlan, AppsToQuitKeepsFirstOfEachDistinctReference) {
    auto make = [](std::string id, std::optional<std::string> bundle) {
        auto step = trashStep(std::move(id), 1, {});
        auto rule = makeRule("r");
        rule.removal.quitApp = true;
        rule.owner = rules::RuleOwner{"App", std::move(bundle)};
        step.rule = testing::shared(rule);
        return step;
    };
    std::vector<CleanupStep> steps{make("1", "b.id"), trashStep("2", 1, {}), make("3", "b.id"),
                                   make("4", std::nullopt)};
    EXPECT_EQ(appsToQuit(steps), (std::vector<AppReference>{{"App", "b.id"}, {"App", std::nullopt}}));
}

// A missing bundle id is left out when writing, and both an absent key and null read back as
// missing. The name is required, so decoding without it fails.
TEST(CleanupPlan, AppReferenceJson) {
    EXPECT_EQ(support::json::encode(AppReference{"Xcode", std::nullopt}).value(), R"({"name":"Xcode"})");
    EXPECT_EQ(support::json::encode(AppReference{"X", "a/b"}).value(), R"({"bundleID":"a/b","name":"X"})");
    EXPECT_EQ(support::json::decode<AppReference>(R"({"name":"Xcode"})").value(),
              (AppReference{"Xcode", std::nullopt}));
    EXPECT_EQ(support::json::decode<AppReference>(R"({"name":"X","bundleID":null})").value(),
              (AppReference{"X", std::nullopt}));
    EXPECT_FALSE(support::json::decode<AppReference>(R"({"bundleID":"x"})").has_value());
}

TEST(CleanupPlan, RefusalStrings) {
    using R = CleanupPlan::Refusal;
    // The enumerator ends in an underscore because protected is a C++ keyword; the text form has
    // none. Each value must survive the trip in both directions.
    for (auto [refusal, text] : {std::pair{R::notRemovable, "notRemovable"}, std::pair{R::protected_, "protected"},
                                 std::pair{R::scanRoot, "scanRoot"}, std::pair{R::notPartOfItem, "notPartOfItem"}}) {
        EXPECT_EQ(toString(refusal), text);
        EXPECT_EQ(support::json::decode<R>(std::string("\"") + text + "\"").value(), refusal);
        EXPECT_EQ(support::json::encode(refusal).value(), std::string("\"") + text + "\"");
    }
    for (const char* bad : {"\"NotRemovable\"", "\"protected_\"", "\"\"", "3"}) {
        EXPECT_FALSE(support::json::decode<R>(bad).has_value()) << bad;
    }
}

TEST(CleanupPlan, IdentifiersAndTitles) {
    EXPECT_EQ(itemStepID(12), "item:12");
    EXPECT_EQ(partStepID(12, NodeID(48213)), "part:12:48213");
    // This id is above the signed 32-bit range, so it must be printed as unsigned; as a signed
    // number it would come out as -2.
    EXPECT_EQ(partStepID(7, NodeID(4294967294u)), "part:7:4294967294");
    EXPECT_EQ(toolStepID({"docker", "system", "prune"}), "tool:docker system prune");

    auto item = CleanupStep::item(3, testing::shared(makeRule("r")), NodeID(9), "/a/b", "~/b", {1, 2, 3},
                                  CleanupStep::Trash{}, 2);
    EXPECT_EQ(item.id, "item:3");
    EXPECT_EQ(item.itemIndex, 3);
    EXPECT_EQ(item.node, NodeID(9));
    EXPECT_EQ(item.measurePath, "/a/b");
    // The item factory leaves the title unset, and the display title then falls back to the rule's
    // title until one is assigned.
    EXPECT_EQ(item.title, std::nullopt);
    EXPECT_EQ(item.displayTitle(), "Title of r");
    item.title = "Part";
    EXPECT_EQ(item.displayTitle(), "Part");
}

TEST(CleanupPlan, EqualityAndHashingCoverEveryField) {
    std::hash<CleanupStep> hashStep;
    // The base needs a trash action with one target, since two of the changes below reach into its
    // first target.
    auto base = CleanupStep::item(
        3, testing::shared(makeRule("r")), NodeID(9), "/a/b", "~/b", {1, 2, 3},
        CleanupStep::Trash{{TrashTarget{NodeID(9), "/a/b", "~/b", node_model::NodeKind::file, {}, std::nullopt}}}, 2);
    std::vector<std::function<void(CleanupStep&)>> changes = {
        [](auto& s) { s.id = "item:4"; },
        [](auto& s) { s.itemIndex.reset(); },
        [](auto& s) { s.rule = testing::shared(makeRule("other")); },
        [](auto& s) { s.node.reset(); },
        [](auto& s) { s.path = "/a/c"; },
        [](auto& s) { s.logicalPath = "~/c"; },
        [](auto& s) { s.sizes.freeable = 4; },
        [](auto& s) {
            s.action = CleanupStep::Command{{"a"}, false};
        },
        [](auto& s) { std::get<CleanupStep::Trash>(s.action).targets[0].conditions = rules::RuleMatchOptions{}; },
        [](auto& s) { std::get<CleanupStep::Trash>(s.action).targets[0].kind = node_model::NodeKind::directory; },
        [](auto& s) { s.keptNestedItems = 0; },
        [](auto& s) { s.title = ""; },
        [](auto& s) { s.measurePath.reset(); },
    };
    // Each change starts from a fresh copy, so exactly one edit is tested at a time and the
    // printed index tells which one went unnoticed.
    for (std::size_t i = 0; i < changes.size(); ++i) {
        auto changed = base;
        changes[i](changed);
        EXPECT_NE(changed, base) << i;
        EXPECT_NE(hashStep(changed), hashStep(base)) << i;
    }
    EXPECT_EQ(hashStep(base), hashStep(CleanupStep(base)));

    // Parts that differ only in title are different parts.
    std::unordered_set<CleanupPart> parts{{1, NodeID(2), "a"}, {1, NodeID(2), "b"}, {1, NodeID(2), "a"}};
    EXPECT_EQ(parts.size(), 2u);
    // The two commands differ only in the partial flag, so the action's hash has to take it in.
    EXPECT_NE(hashValue(CleanupStep::Action(CleanupStep::Command{{"a"}, false})),
              hashValue(CleanupStep::Action(CleanupStep::Command{{"a"}, true})));
}

}  // namespace
}  // namespace cleanup
