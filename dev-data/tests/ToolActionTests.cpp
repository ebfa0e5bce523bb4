/*
 * Checks how a tool action is identified, compared, validated and turned into a cleanup step. The
 * small action builder fixes the rule, title and safety, so the tests vary arguments, path and
 * bytes and set other fields by hand. The step tests share a fixture holding a two-rule matcher, a
 * tree and the analysis of both, and hand these to cleanupStep. The last test leaves the fixture
 * aside and looks up the rule identifiers in the bundled catalog.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "dev-data/ToolAction.h"
#include "rules/tests/TestSupport.h"

namespace dev_data {
namespace {

using rules::testing::dir;
using rules::testing::file;

// The measure path starts as nullopt. The fixed rule identifier has to be one that StepFixture's
// catalog holds, or cleanupStep would return nothing.
ToolAction action(std::vector<std::string> argv, std::string path = "/Users/bob/x", std::uint64_t bytes = 0) {
    return ToolAction{std::move(argv), "developer.simulator.devices", "A title", std::move(path), std::nullopt,
                      bytes,           rules::Rule::Safety::caveat};
}

TEST(ToolAction, IdJoinsTheArgumentsWithSpacesAfterTheColon) {
    EXPECT_EQ(action({"xcrun", "simctl", "delete", "unavailable"}).id(), "tool:xcrun simctl delete unavailable");
}

TEST(ToolAction, IdentityKeyTellsApartArgumentVectorsThatShareTheirDisplayId) {
    // Two arguments against three, yet both join to "docker image prune", so the display id cannot
    // serve as a key.
    auto joined = action({"docker", "image prune"});
    auto split = action({"docker", "image", "prune"});
    EXPECT_EQ(joined.id(), split.id());
    EXPECT_NE(joined.identityKey(), split.identityKey());
    // The same vector is the same identity, whatever the other fields.
    EXPECT_EQ(action({"ollama", "rm", "m"}, "/a", 1).identityKey(),
              action({"ollama", "rm", "m"}, "/b", 2).identityKey());
    // Run together without separators, all three vectors read "dockerimageprune"; three distinct
    // keys show that the argument boundaries count.
    std::unordered_set<std::string> keys{joined.identityKey(), split.identityKey(),
                                         action({"docker", "image", "pr", "une"}).identityKey()};
    EXPECT_EQ(keys.size(), 3u);
}

TEST(ToolAction, EqualityAndHashCoverEveryField) {
    auto a = action({"ollama", "rm", "m"});
    auto b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<ToolAction>{}(a), std::hash<ToolAction>{}(b));
    // The copy goes from nullopt to an empty string, which must count as a change for both
    // equality and hash.
    b.measurePath = "";
    EXPECT_NE(a, b);
    EXPECT_NE(std::hash<ToolAction>{}(a), std::hash<ToolAction>{}(b));
}

TEST(ToolAction, SafeArguments) {
    struct Case {
        std::string text;
        bool safe;
    };
    // The refused texts fail on their first character, on a character inside, on "..", or on
    // length. A leading hyphen matters because a tool would read "-rf" as an option. The length
    // limit is met exactly: 300 characters pass, 301 do not.
    const Case cases[] = {
        {"tinymodel:7b", true},
        {"someone/tinymodel:q4_k_m", true},
        {"", false},
        {"-rf", false},
        {".hidden", false},
        {"_x", false},
        {":x", false},
        {"/etc", false},
        {"a..b", false},
        {"a b", false},
        {"a;b", false},
        {"a'b", false},
        {"\xC3\xA9", false},  // é: alphanumeric, but not one of the allowed characters
        {"x\xC3\xA9", false},
        {std::string(300, 'a'), true},
        {std::string(301, 'a'), false},
    };
    for (const auto& c : cases) EXPECT_EQ(ToolAction::isSafeArgument(c.text), c.safe) << c.text;
}

TEST(ToolAction, UUIDs) {
    struct Case {
        std::string text;
        bool uuid;
    };
    // Either letter case passes, but hyphens are required and braces refused. The case with groups
    // of 8-4-4-3-13 still has 36 characters, so checking length and hyphen count alone would let
    // it through.
    const Case cases[] = {
        {"0b3c1f4e-9a1d-4c5e-8f00-123456789abc", true},
        {"0B3C1F4E-9A1D-4C5E-8F00-123456789ABC", true},
        {"0b3c1f4e9a1d4c5e8f00123456789abc", false},
        {"{0b3c1f4e-9a1d-4c5e-8f00-123456789abc}", false},
        {"0b3c1f4e-9a1d-4c5e-8f00-123456789abg", false},
        {"0b3c1f4e-9a1d-4c5e-8f0-0123456789abc", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ToolAction::isUUID(c.text), c.uuid) << c.text;
}

// Members are initialised in the order they are declared, so the analysis must stay below the tree
// and matcher it is built from. The two rules nest: one matches the Devices folder, the other each
// of its children.
struct StepFixture {
    rules::RuleMatcher matcher = rules::testing::makeMatcher(
        {rules::testing::makeRule("developer.simulator.devices", {"~/Library/Developer/CoreSimulator/Devices"}),
         rules::testing::makeRule("developer.simulator.runtimes", {"~/Library/Developer/CoreSimulator/Devices/*"})});
    node_model::NodeTable tree = rules::testing::buildTree(
        "/", {dir("Users/bob/Library/Developer/CoreSimulator/Devices/D1/data", 0),
              file("Users/bob/Library/Developer/CoreSimulator/Devices/D1/data/f", 10), file("Users/bob/other", 1)});
    rules::RuleAnalysis analysis{tree, matcher};
};

TEST(ToolAction, CleanupStepOfAnActionInsideAMatchedItemTakesTheNearestItem) {
    StepFixture f;
    ASSERT_FALSE(f.analysis.items().empty());
    // The path lies one level below D1 and matches neither pattern itself, so the step has to look
    // upwards for its item.
    auto a = action({"xcrun", "simctl", "delete", "X"}, "/Users/bob/Library/Developer/CoreSimulator/Devices/D1/data",
                    5'000'000);
    a.ruleID = "developer.simulator.devices";
    a.measurePath = "/m";
    auto step = a.cleanupStep(f.matcher.catalog(), rules::testing::bob, &f.tree, &f.analysis);
    ASSERT_TRUE(step);
    EXPECT_EQ(step->id, a.id());
    ASSERT_TRUE(step->node);
    EXPECT_EQ(f.tree.path(*step->node), a.path);
    ASSERT_TRUE(step->itemIndex);
    const auto& item = f.analysis.items()[static_cast<std::size_t>(*step->itemIndex)];
    EXPECT_EQ(f.tree.path(item.node), "/Users/bob/Library/Developer/CoreSimulator/Devices/D1");
    // The rule comes from the action's ruleID, although D1 matches the pattern of the other rule.
    EXPECT_EQ(step->rule->id, "developer.simulator.devices");
    EXPECT_EQ(step->logicalPath, "~/Library/Developer/CoreSimulator/Devices/D1/data");
    // The size is the action's own byte count; the tree holds only 10 bytes there.
    EXPECT_EQ(step->sizes, (node_model::NodeSizes{5'000'000, 5'000'000, 0}));
    EXPECT_EQ(step->action, cleanup::CleanupStep::Action(cleanup::CleanupStep::Command{a.argv, false}));
    EXPECT_EQ(step->keptNestedItems, 0);
    EXPECT_EQ(step->title, "A title");
    EXPECT_EQ(step->measurePath, "/m");
}

TEST(ToolAction, CleanupStepWithoutTreeOrOutsideItOrWithAnUnknownRule) {
    StepFixture f;
    auto a = action({"xcrun", "simctl", "delete", "unavailable"}, "/Users/bob/Library/Developer/CoreSimulator/Devices");
    // Without a tree a step is still made; it only lacks the node and the item.
    auto noTree = a.cleanupStep(f.matcher.catalog(), rules::testing::bob, nullptr, nullptr);
    ASSERT_TRUE(noTree);
    EXPECT_FALSE(noTree->node);
    EXPECT_FALSE(noTree->itemIndex);

    auto outside = action({"x"}, "/nowhere/at/all");
    auto step = outside.cleanupStep(f.matcher.catalog(), rules::testing::bob, &f.tree, &f.analysis);
    ASSERT_TRUE(step);
    EXPECT_FALSE(step->node);
    EXPECT_FALSE(step->itemIndex);

    auto unknown = a;
    // The fixture's catalog lacks this rule, and then there is no step at all, even though the
    // path is in the tree.
    unknown.ruleID = "developer.docker.disk-image";
    EXPECT_FALSE(unknown.cleanupStep(f.matcher.catalog(), rules::testing::bob, &f.tree, &f.analysis));
}

TEST(ToolAction, EveryRuleIdentifierIsARuleOfTheBundledCatalog) {
    auto catalog = rules::RuleCatalog::loadBundled();
    ASSERT_TRUE(catalog) << "catalog";
    for (auto id : RuleIDs::all) EXPECT_TRUE(catalog->rule(std::string(id))) << id;
}

}  // namespace
}  // namespace dev_data
