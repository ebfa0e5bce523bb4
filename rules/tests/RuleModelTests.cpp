/*
 * Pins down how JSON text becomes a Rule and how the decoded options answer questions. The rule
 * decoding tests start from one small valid object, change some keys and pass the result through
 * text to the decoder. Failures come back as a Result whose message names the offending key. The
 * other tests build options and rules directly, or check the enumeration strings and the groups
 * file.
 */
#include <gtest/gtest.h>

#include <limits>

#include "rules/RuleModel.h"

namespace rules {
namespace {

using support::json::Json;

// Returned by value, so each test edits its own copy. The keys left out are optional ones, which
// lets the first test check their defaults. A key that becomes required has to be added here, or
// the tests that expect success fail.
Json minimalRule() {
    return Json::parse(R"({
        "id": "a.b", "slug": "a-b", "title": "A", "category": "system-data", "group": "g",
        "settingsCategory": "system-data", "safety": "SAFE", "regenerable": true,
        "explanation": {"short": "s", "long": "l"}, "removal": {"method": "trash"},
        "sideEffects": "", "sources": [], "lastVerified": "2026-01-01"})");
}

// decodeRule takes text, so a value such as 1e20 is written out and parsed again before its range
// is checked.
support::Result<Rule, support::json::Failure> decode(const Json& j) {
    return decodeRule(j.dump());
}

TEST(RuleModel, MinimalRuleTakesTheDefaults) {
    auto rule = decode(minimalRule());
    ASSERT_TRUE(rule) << rule.error().message;
    EXPECT_TRUE(rule->paths.empty());
    EXPECT_FALSE(rule->measure);
    EXPECT_EQ(rule->match, RuleMatchOptions{});
    EXPECT_EQ(rule->match.kind, RuleMatchOptions::Kind::any);
    EXPECT_FALSE(rule->owner);
    EXPECT_FALSE(rule->minOS);
    EXPECT_FALSE(rule->examples);
    EXPECT_FALSE(rule->removal.argv);  // absent, not empty
    EXPECT_FALSE(rule->removal.instructions);
    EXPECT_FALSE(rule->removal.quitApp || rule->removal.partial || rule->removal.contentsOnly);
}

// An empty object still counts as present: owner holds a value with neither field set. In examples
// "match" has to be there, even as an empty list, while "noMatch" may be left out. Unknown keys
// are ignored, both at the top and inside removal.
TEST(RuleModel, EmptyMatchOwnerAndExamplesObjects) {
    Json j = minimalRule();
    j["match"] = Json::object();
    j["owner"] = Json::object();
    j["examples"] = Json::parse(R"({"match": []})");
    j["unlisted"] = 3;
    j["removal"]["unlisted"] = "x";
    auto rule = decode(j);
    ASSERT_TRUE(rule) << rule.error().message;
    EXPECT_EQ(rule->match, RuleMatchOptions{});
    ASSERT_TRUE(rule->owner);
    EXPECT_FALSE(rule->owner->app);
    EXPECT_FALSE(rule->owner->bundleId);
    ASSERT_TRUE(rule->examples);
    EXPECT_TRUE(rule->examples->match.empty() && rule->examples->noMatch.empty());
}

TEST(RuleModel, FullRuleDecodes) {
    Json j = minimalRule();
    j["paths"] = {"~/x", "/y"};
    j["measure"] = "local-snapshots";
    // This minSize is 2^64 - 1, the largest value of the field, and would be lost on the way
    // through a signed or floating type. unchangedDays is signed and takes -3.
    j["match"] = Json::parse(R"({"kind": "directory", "siblings": ["a"], "contains": ["b"], "exclude": ["~/x/k"],
                                 "minSize": 18446744073709551615, "unchangedDays": -3})");
    j["owner"] = Json::parse(R"({"app": "App", "bundleId": "com.example"})");
    j["removal"] = Json::parse(R"({"method": "command", "argv": ["tool", "clean"], "instructions": "do",
                                   "quitApp": true, "partial": true, "contentsOnly": true})");
    j["minOS"] = "14.0";
    j["examples"] = Json::parse(R"({"match": ["~/x"], "noMatch": ["~/z"]})");
    j["settingsCategory"] = "tv";
    j["minOS"] = nullptr;  // null under an optional key reads as absent
    auto rule = decode(j);
    ASSERT_TRUE(rule) << rule.error().message;
    EXPECT_EQ(rule->paths, (std::vector<std::string>{"~/x", "/y"}));
    EXPECT_EQ(rule->measure, Rule::Measure::localSnapshots);
    EXPECT_EQ(rule->match.kind, RuleMatchOptions::Kind::directory);
    EXPECT_EQ(rule->match.minSize, std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(rule->match.unchangedDays, -3);
    EXPECT_EQ(rule->settingsCategory, Rule::SettingsCategory::appleTV);
    EXPECT_EQ(rule->removal.argv, (std::vector<std::string>{"tool", "clean"}));
    EXPECT_TRUE(rule->removal.quitApp && rule->removal.partial && rule->removal.contentsOnly);
    EXPECT_FALSE(rule->minOS);
    EXPECT_EQ(rule->examples->noMatch, std::vector<std::string>{"~/z"});
}

TEST(RuleModel, DecodingFailuresNameTheKey) {
    struct Case {
        const char* name;
        // Edits a fresh minimal rule, so a row fails for its own change alone.
        std::function<void(Json&)> change;
        // Looked up as a substring of the message; nested keys are written with a dot.
        const char* keyInMessage;
    };
    // Enumerations go by their JSON spelling and not by the C++ name: "tv" and "system-data"
    // decode, "appleTV" and "systemData" don't. Optional keys such as "paths" and "measure" may be
    // absent, but a wrong value in them is still an error.
    const std::vector<Case> cases{
        {"missing id", [](Json& j) { j.erase("id"); }, "id"},
        {"null title", [](Json& j) { j["title"] = nullptr; }, "title"},
        {"safety in lower case", [](Json& j) { j["safety"] = "safe"; }, "safety"},
        {"tv written as its case name", [](Json& j) { j["settingsCategory"] = "appleTV"; }, "settingsCategory"},
        {"category case name", [](Json& j) { j["category"] = "systemData"; }, "category"},
        {"missing sources", [](Json& j) { j.erase("sources"); }, "sources"},
        {"regenerable as a string", [](Json& j) { j["regenerable"] = "yes"; }, "regenerable"},
        {"paths as a string", [](Json& j) { j["paths"] = "~/x"; }, "paths"},
        {"a path that is a number", [](Json& j) { j["paths"] = {1}; }, "paths"},
        {"negative minSize",
         [](Json& j) {
             // The doubled braces build an object with one key. minSize has to be a whole number
             // from 0 to 2^64 - 1, about 1.8e19, so this row, the 1.5 and the 1e20 below all fall
             // outside.
             j["match"] = {{"minSize", -1}};
         },
         "match.minSize"},
        {"fractional minSize",
         [](Json& j) {
             j["match"] = {{"minSize", 1.5}};
         },
         "match.minSize"},
        {"too large minSize",
         [](Json& j) {
             j["match"] = {{"minSize", 1e20}};
         },
         "match.minSize"},
        {"unknown kind",
         [](Json& j) {
             j["match"] = {{"kind", "folder"}};
         },
         "match.kind"},
        {"unknown method",
         [](Json& j) {
             j["removal"] = {{"method", "delete"}};
         },
         "removal.method"},
        {"removal without method", [](Json& j) { j["removal"] = Json::object(); }, "removal.method"},
        {"examples without match",
         [](Json& j) {
             j["examples"] = {{"noMatch", {"~/x"}}};
         },
         "examples.match"},
        {"explanation without long",
         [](Json& j) {
             j["explanation"] = {{"short", "s"}};
         },
         "explanation.long"},
        {"owner app as a number",
         [](Json& j) {
             j["owner"] = {{"app", 1}};
         },
         "owner.app"},
        {"unknown measure", [](Json& j) { j["measure"] = "snapshots"; }, "measure"},
    };
    for (const auto& c : cases) {
        Json j = minimalRule();
        c.change(j);
        auto rule = decode(j);
        ASSERT_FALSE(rule) << c.name;
        EXPECT_NE(rule.error().message.find(c.keyInMessage), std::string::npos)
            << c.name << ": " << rule.error().message;
    }
}

// Decoding checks the form and not the sense: a negative age, a command without argv and an empty
// title are let through. Limits of 0 and -5 don't read as having no condition.
TEST(RuleModel, AcceptedOddities) {
    Json j = minimalRule();
    j["match"] = {{"unchangedDays", -5}, {"minSize", 0}};
    j["removal"] = {{"method", "command"}};
    j["title"] = "";
    auto rule = decode(j);
    ASSERT_TRUE(rule) << rule.error().message;
    EXPECT_TRUE(rule->match.hasSizeOrAgeCondition());
}

// The loops cover a new enumerator as soon as it is in its list. The literal spellings after them
// are needed too, because a string that is wrong in both directions would still round-trip.
TEST(RuleModel, EnumerationStringsRoundTrip) {
    for (auto value : Rule::allCategories) EXPECT_EQ(fromString<Rule::Category>(toString(value)), value);
    for (auto value : Rule::allSettingsCategories)
        EXPECT_EQ(fromString<Rule::SettingsCategory>(toString(value)), value);
    for (auto value : Rule::allSafeties) EXPECT_EQ(fromString<Rule::Safety>(toString(value)), value);
    EXPECT_EQ(toString(Rule::SettingsCategory::appleTV), "tv");
    EXPECT_EQ(toString(Rule::SettingsCategory::iCloudDrive), "icloud-drive");
    EXPECT_EQ(toString(Rule::Category::aiModels), "ai-models");
    EXPECT_EQ(toString(RuleMatchOptions::Kind::directory), "directory");
    EXPECT_EQ(toString(RuleRemoval::Method::none), "none");
    EXPECT_FALSE(fromString<Rule::Safety>("Safe"));
    EXPECT_TRUE(Rule::Safety::safe < Rule::Safety::caveat);
    EXPECT_TRUE(Rule::Safety::review < Rule::Safety::managed);
    EXPECT_FALSE(Rule::Safety::managed < Rule::Safety::review);
}

TEST(RuleModel, RemovalIsAutomaticForTrashAndCommand) {
    RuleRemoval removal;
    const std::vector<std::pair<RuleRemoval::Method, bool>> cases{{RuleRemoval::Method::trash, true},
                                                                  {RuleRemoval::Method::command, true},
                                                                  {RuleRemoval::Method::manual, false},
                                                                  {RuleRemoval::Method::none, false}};
    for (auto [method, automatic] : cases) {
        removal.method = method;
        EXPECT_EQ(removal.isAutomatic(), automatic) << toString(method);
    }
}

// Both limits are inclusive: 100 bytes meet a limit of 100, and 30 days are 2,592,000 seconds, so
// one second less fails. Once a condition is set, a dataless item fails whatever its size or age.
// A modification time of 0 fails instead of counting as very old. With -1 days the limit lies
// 86,400 seconds after now, so an item dated 3,600 seconds ahead passes.
TEST(RuleModel, SizeAndAgeConditions) {
    const support::Date now{800000000};
    const double nowUnix = now.unixTime();
    struct Case {
        const char* name;
        std::optional<std::uint64_t> minSize;
        std::optional<std::int64_t> days;
        std::uint64_t size;
        bool dataless;
        double modified;
        bool holds;
    };
    const std::vector<Case> cases{
        {"no conditions", {}, {}, 0, false, 0, true},
        {"no conditions, dataless", {}, {}, 0, true, 0, true},
        {"size equal to the limit", 100, {}, 100, false, 0, true},
        {"size below the limit", 100, {}, 99, false, 0, false},
        {"zero limit, dataless", 0, {}, 5, true, nowUnix - 1e9, false},
        {"age exactly the limit", {}, 30, 0, false, nowUnix - 30 * 86400.0, true},
        {"a second too young", {}, 30, 0, false, nowUnix - 30 * 86400.0 + 1, false},
        {"no modification time", {}, 30, 0, false, 0, false},
        {"dataless and very old", {}, 30, 0, true, 1, false},
        {"negative days move the limit ahead", {}, -1, 0, false, nowUnix + 3600, true},
    };
    for (const auto& c : cases) {
        RuleMatchOptions options;
        options.minSize = c.minSize;
        options.unchangedDays = c.days;
        EXPECT_EQ(options.sizeAndAgeHold(c.size, c.dataless, now, c.modified), c.holds) << c.name;
    }
    // Without a size the size test is left out, the others stay.
    RuleMatchOptions options;
    options.minSize = 100;
    // With the size test left out there is nothing else to fail here. The dataless test still
    // applies, because a limit is set.
    EXPECT_TRUE(options.conditionsHold(std::nullopt, false, now, 0));
    EXPECT_FALSE(options.conditionsHold(std::nullopt, true, now, 0));
}

// Every path has to be free of a "**" component, and an empty list gives false instead of passing
// by default. "a**b" doesn't count, as its stars are part of a longer name.
TEST(RuleModel, GlobstarFreePaths) {
    Rule rule;
    EXPECT_FALSE(rule.hasGlobstarFreePaths());
    rule.paths = {"~/Projects/**/node_modules"};
    EXPECT_FALSE(rule.hasGlobstarFreePaths());
    rule.paths = {"~/a**b/c", "~/x/*"};
    EXPECT_TRUE(rule.hasGlobstarFreePaths());
    rule.paths = {"~/x", "**"};
    EXPECT_FALSE(rule.hasGlobstarFreePaths());
}

// A file without the "groups" key is an error and not an empty list, and one unknown category
// rejects the whole file.
TEST(RuleModel, GroupsFile) {
    auto file = decodeGroupsFile(R"({"groups": [{"id": "a", "title": "A", "category": "browsers"}]})");
    ASSERT_TRUE(file) << file.error().message;
    EXPECT_EQ(file->groups, (std::vector<RuleGroup>{{"a", "A", Rule::Category::browsers}}));
    EXPECT_FALSE(decodeGroupsFile(R"({"group": []})"));
    EXPECT_FALSE(decodeGroupsFile(R"({"groups": [{"id": "a", "title": "A", "category": "Browsers"}]})"));
}

}  // namespace
}  // namespace rules
