/*
 * Tests how a rules catalog is loaded from a bundle folder, checked, indexed and located, then
 * checks the data of the shipped catalog. The loader tests write small JSON files into a fresh
 * temporary bundle and compare the loaded result, or the error's kind and text, with what those
 * files should give. The data tests share one loaded copy of the real catalog and run its own
 * example paths through the matcher, first against one rule at a time and then with the rules
 * competing. The last two tests match a project tree laid out on disk and hold the JSON schema
 * against the rule decoder.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "rules-catalog/RulesCatalog.h"
#include "rules/RuleCatalog.h"
#include "rules/RuleMatcher.h"
#include "rules/tests/TestSupport.h"
#include "support/testing/AsNobody.h"
#include "support/testing/TempFolder.h"

namespace rules {
namespace {

namespace fs = std::filesystem;
using testing::makeRule;

// Gives the text of a complete rule in which just the id and group vary, so a test can break one
// thing at a time. Both are pasted in unescaped: a quote or backslash in them would make the JSON
// invalid.
std::string ruleJSON(const std::string& id, const std::string& group = "g") {
    return R"({"id": ")" + id + R"(", "slug": "s", "title": "T", "category": "other", "group": ")" + group +
           R"(", "settingsCategory": "trash", "safety": "SAFE", "regenerable": true,
             "explanation": {"short": "s", "long": "l"}, "removal": {"method": "trash"},
             "sideEffects": "", "sources": [], "lastVerified": "2026-01-01"})";
}

// Gives each test its own bundle folder, empty at the start. A test fills it through write and
// writeGroups and then calls load, which reads the folder afresh, so one test can change files and
// load again.
class CatalogBundle : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/pardle-catalog-XXXXXX";
        // A fatal failure in SetUp keeps the test body from running with an empty root.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // mkdtemp creates the folder with mode 0700. Widening it to 0755 lets the other user in
        // AnUnlistableRulesFolderFailsWithItsError get as far as the rules folder, whose refusal
        // that test is about.
        root = pattern;
        ::chmod(root.c_str(), 0755);
        bundle = root / "Rules_RulesCatalog.bundle";
        fs::create_directories(bundle);
    }
    // One test takes all permissions from the rules folder. They are given back before the
    // removal, because a user other than root could not list the folder to empty it. Errors are
    // ignored since many tests have no rules folder to change.
    void TearDown() override {
        std::error_code ignored;
        fs::permissions(bundle / "rules", fs::perms::owner_all, ignored);
        fs::remove_all(root, ignored);
    }
    // Creates the parent folders as needed and replaces a file that is already there. The
    // temporary stream is closed at the end of its statement, so the text is on disk before a
    // following load reads it.
    void write(const fs::path& relative, const std::string& text) {
        fs::create_directories((bundle / relative).parent_path());
        std::ofstream(bundle / relative) << text;
    }
    // Takes the text of a JSON array. The default declares the group "g", which is also the
    // default group of ruleJSON, so the two defaults together make a valid catalog.
    void writeGroups(const std::string& groups = R"([{"id": "g", "title": "G", "category": "other"}])") {
        write("groups.json", R"({"groups": )" + groups + "}");
    }
    support::Result<RuleCatalog, RuleCatalog::LoadError> load() { return RuleCatalog::loadBundle(bundle); }
    // Returns the error text of a load that should fail. The check is an EXPECT because an ASSERT
    // cannot be used in a function that returns a value. If the load succeeds, the empty string
    // returned makes the caller's comparison fail too.
    std::string failure() {
        auto catalog = load();
        EXPECT_FALSE(catalog);
        return catalog ? std::string() : catalog.error().description();
    }

    fs::path root;
    fs::path bundle;
};

// The rule file is valid, which leaves the absent groups.json as the one reason to fail.
TEST_F(CatalogBundle, MissingGroupsFile) {
    write("rules/a.json", ruleJSON("a"));
    auto catalog = load();
    ASSERT_FALSE(catalog);
    ASSERT_TRUE(catalog.error().catalogError());
    EXPECT_EQ(*catalog.error().catalogError(), RuleCatalog::Error::missingResource("groups.json"));
    EXPECT_EQ(catalog.error().description(), "The rules catalog is missing groups.json.");
}

// A bundle without a rules folder is an empty catalog and not an error, unlike one without
// groups.json.
TEST_F(CatalogBundle, NoRulesFolderLoadsNoRules) {
    writeGroups();
    auto catalog = load();
    ASSERT_TRUE(catalog) << catalog.error().description();
    EXPECT_TRUE(catalog->rules().empty());
    EXPECT_EQ(catalog->groups().size(), 1u);
}

// File names and ids run in opposite orders, 1.json holding "z.last" and 2.json holding "a.first",
// so the result shows a sort by id and not the order of reading.
TEST_F(CatalogBundle, RulesAreSortedByIdAndIndexed) {
    writeGroups();
    write("rules/1.json", ruleJSON("z.last"));
    write("rules/2.json", ruleJSON("a.first"));
    // None of these three holds valid JSON, so reading any of them would fail the load. The
    // extension has to be lower case, and a file called just ".json" has no extension in
    // std::filesystem terms.
    write("rules/3.JSON", "not read");
    write("rules/noextension", "not read");
    write("rules/.json", "not read");
    auto catalog = load();
    ASSERT_TRUE(catalog) << catalog.error().description();
    ASSERT_EQ(catalog->rules().size(), 2u);
    EXPECT_EQ(catalog->rules()[0].id, "a.first");
    // The index holds positions after sorting: "a.first" is at 0 and "z.last" at 1.
    EXPECT_EQ(catalog->rulesByID().at("z.last"), 1);
    EXPECT_EQ(catalog->rule("a.first")->id, "a.first");
    EXPECT_FALSE(catalog->rule("missing"));
    EXPECT_EQ(catalog->group("g")->title, "G");
    EXPECT_FALSE(catalog->group("h"));
}

// The files are empty and still listed, because listing goes by name and leaves the contents to
// the loader. They are written b before a so that the sorted order does not follow from the order
// of creation.
TEST_F(CatalogBundle, RuleFilesAreListedSortedByName) {
    write("rules/b.json", "");
    write("rules/a.json", "");
    write("rules/c.txt", "");
    auto files = rules_catalog::ruleFilePaths(bundle);
    ASSERT_TRUE(files);
    ASSERT_EQ(files->size(), 2u);
    EXPECT_EQ((*files)[0].filename(), "a.json");
    EXPECT_EQ((*files)[1].filename(), "b.json");
    // The lookups of single files give nullopt until the file exists, which is why the same call
    // is made before and after writing groups.json.
    EXPECT_EQ(rules_catalog::groupsPath(bundle), std::nullopt);
    write("groups.json", "{}");
    write("casks/casks.json", "{}");
    write("schema/rule.schema.json", "{}");
    EXPECT_EQ(rules_catalog::groupsPath(bundle), bundle / "groups.json");
    EXPECT_EQ(rules_catalog::casksPath(bundle), bundle / "casks" / "casks.json");
    EXPECT_EQ(rules_catalog::schemaPath(bundle), bundle / "schema" / "rule.schema.json");
    EXPECT_EQ(rules_catalog::denylistPath(bundle), std::nullopt);
}

// The folder passes the name filter and fails when it is read. That failure keeps the system's own
// message and has no catalogError, so callers can tell it from a fault in the catalog's contents.
TEST_F(CatalogBundle, AFolderNamedLikeARuleFileFailsWithTheFileSystemError) {
    writeGroups();
    fs::create_directories(bundle / "rules" / "folder.json");
    auto catalog = load();
    ASSERT_FALSE(catalog);
    EXPECT_FALSE(catalog.error().catalogError());
    EXPECT_NE(catalog.error().description().find("Is a directory"), std::string::npos) << catalog.error().description();
}

TEST_F(CatalogBundle, InvalidRuleFiles) {
    struct Case {
        const char* contents;
    };
    // Four stages of being wrong: no text, text that isn't JSON, JSON of the wrong type, and an
    // object with keys left out. They share one error kind and one opening with the file name;
    // what follows the colon is left open here.
    for (const char* contents : {"", "not json", "[]", R"({"id": "x"})"}) {
        writeGroups();
        fs::remove_all(bundle / "rules");
        write("rules/bad.json", contents);
        auto catalog = load();
        ASSERT_FALSE(catalog) << contents;
        ASSERT_TRUE(catalog.error().catalogError()) << contents;
        EXPECT_EQ(catalog.error().catalogError()->kind, RuleCatalog::Error::Case::invalidRule);
        EXPECT_TRUE(catalog.error().description().starts_with("bad.json isn't a valid rule: "))
            << catalog.error().description();
    }
}

TEST_F(CatalogBundle, TheFirstInvalidFileByNameIsReported) {
    writeGroups();
    write("rules/m.json", "{}");
    write("rules/b.json", "{}");
    write("rules/a.json", ruleJSON("fine"));
    auto catalog = load();
    ASSERT_FALSE(catalog);
    EXPECT_EQ(catalog.error().catalogError()->first, "b.json");
}

TEST_F(CatalogBundle, DuplicateIdsAndUnknownGroupsReportTheSmallestId) {
    writeGroups();
    write("rules/1.json", ruleJSON("y"));
    write("rules/2.json", ruleJSON("x"));
    write("rules/3.json", ruleJSON("y"));
    write("rules/4.json", ruleJSON("x"));
    // Going through the files by name, the second "y" turns up in 3.json before the second "x" in
    // 4.json. Reporting x shows that the smallest duplicated id is chosen, not the first one met.
    EXPECT_EQ(failure(), "Two rules have the id x.");

    // The four files have to go first, or 3.json and 4.json would stay behind and mix with the new
    // rules.
    fs::remove_all(bundle / "rules");
    writeGroups("[]");
    write("rules/1.json", ruleJSON("b.rule", "h"));
    write("rules/2.json", ruleJSON("a.rule", "k"));
    EXPECT_EQ(failure(), "Rule a.rule names the unknown group k.");

    // Duplicates are found before missing groups.
    write("rules/3.json", ruleJSON("b.rule", "h"));
    // "a.rule" still names an unknown group and sorts before "b.rule", yet the duplicate is
    // reported, so the whole catalog is checked for duplicates before any group is looked up.
    EXPECT_EQ(failure(), "Two rules have the id b.rule.");
}

// The file exists but lacks the "groups" key. The decoder's error comes through as it is, without
// a catalogError, and its text names the key.
TEST_F(CatalogBundle, GroupsFileFailuresPassThrough) {
    write("groups.json", R"({"list": []})");
    auto catalog = load();
    ASSERT_FALSE(catalog);
    EXPECT_FALSE(catalog.error().catalogError());
    EXPECT_NE(catalog.error().description().find("groups"), std::string::npos);
}

// Unlike a repeated rule id, a repeated group id does not fail the load. Both entries stay in
// groups(), and lookup by id gives the earlier one.
TEST_F(CatalogBundle, RepeatedGroupIdsKeepTheFirst) {
    writeGroups(R"([{"id": "g", "title": "First", "category": "other"},
                   {"id": "g", "title": "Second", "category": "cloud"}])");
    auto catalog = load();
    ASSERT_TRUE(catalog);
    EXPECT_EQ(catalog->groups().size(), 2u);
    EXPECT_EQ(catalog->group("g")->title, "First");
}

TEST_F(CatalogBundle, AnUnlistableRulesFolderFailsWithItsError) {
    writeGroups();
    write("rules/a.json", ruleJSON("a"));
    ::chmod((bundle / "rules").c_str(), 0);
    // Root lists anything: the refusal is seen by another user.
    EXPECT_EQ(support::testing::exitCodeAsNobody([&]() -> int {
                  // The lambda answers with a number, so each outcome has its own: 0 for the
                  // expected refusal, 1 if the load succeeded, 2 if the refusal was reported as a
                  // catalog error, 4 for some other message.
                  auto catalog = RuleCatalog::loadBundle(bundle);
                  if (catalog) return 1;
                  if (catalog.error().catalogError()) return 2;
                  return catalog.error().description().find("Permission denied") != std::string::npos ? 0 : 4;
              }),
              0);
}

TEST(CatalogErrors, MessagesAreExact) {
    using E = RuleCatalog::Error;
    // One case for each of the four error kinds. The texts are compared whole, so a change of
    // wording has to be made here as well.
    const std::vector<std::pair<E, std::string>> cases{
        {E::missingResource("groups.json"), "The rules catalog is missing groups.json."},
        {E::invalidRule("x.json", "id: missing key"), "x.json isn't a valid rule: id: missing key"},
        {E::duplicateRule("a.b"), "Two rules have the id a.b."},
        {E::unknownGroup("a.b", "nope"), "Rule a.b names the unknown group nope."},
    };
    for (const auto& [error, message] : cases) EXPECT_EQ(error.description(), message);
    EXPECT_EQ(E::duplicateRule("a"), E::duplicateRule("a"));
    // Equality looks at the kind too: the same text "a" in two kinds is not equal.
    EXPECT_NE(E::duplicateRule("a"), E::missingResource("a"));
}

TEST(CatalogAssemble, GroupOfRuleFallsBackToTheRulesGroupText) {
    Rule rule = makeRule("a", {});
    rule.category = Rule::Category::cloud;
    auto catalog = RuleCatalog::assemble({rule}, {{"g", "G", Rule::Category::other}});
    ASSERT_TRUE(catalog);
    EXPECT_EQ(catalog->groupOfRule(rule).title, "G");
    // groupOfRule goes by the rule it is handed, so changing this local rule after assembling is
    // enough to make the lookup miss.
    rule.group = "elsewhere";
    EXPECT_EQ(catalog->groupOfRule(rule), (RuleGroup{"elsewhere", "elsewhere", Rule::Category::cloud}));
}

TEST(CatalogLocator, FirstExistingCandidateHoldingTheBundleWins) {
    char pattern[] = "/tmp/pardle-locator-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fs::path root = pattern;
    fs::create_directories(root / "empty");
    fs::create_directories(root / "first" / "Rules_RulesCatalog.bundle");
    fs::create_directories(root / "second" / "Rules_RulesCatalog.bundle");
    // The four candidates cover the cases in order: a folder that does not exist, one without the
    // bundle, and two that hold it, of which the earlier wins. The result is the bundle's path,
    // not the candidate's.
    EXPECT_EQ(rules_catalog::findBundle({root / "missing", root / "empty", root / "first", root / "second"}),
              root / "first" / "Rules_RulesCatalog.bundle");
    EXPECT_EQ(rules_catalog::findBundle({root / "empty"}), std::nullopt);
    fs::remove_all(root);
}

// These calls name no bundle, so the program's own search has to succeed. The denylist, which the
// temporary bundle of the earlier test lacked, has to be found here with the other files.
TEST(CatalogLocator, TestRunsFindTheBuildTreeBundle) {
    const fs::path& bundle = rules_catalog::resourceBundle();
    EXPECT_EQ(bundle.filename(), "Rules_RulesCatalog.bundle");
    EXPECT_TRUE(rules_catalog::groupsPath().has_value());
    EXPECT_TRUE(rules_catalog::casksPath().has_value());
    EXPECT_TRUE(rules_catalog::schemaPath().has_value());
    EXPECT_TRUE(rules_catalog::denylistPath().has_value());
}

TEST(CatalogLocatorDeathTest, NoBundleStopsTheProgram) {
    // In this style the test binary is started again for the statement, so the lookup does not run
    // on top of what earlier tests have set up in this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in a child process, so clearing the two variables there leaves the
    // environment of the other tests as it was.
    EXPECT_DEATH(
        {
            ::unsetenv("PARDLE_TEST_RUN");
            ::unsetenv("PARDLE_RESOURCES");
            (void)rules_catalog::resourceBundle();
        },
        "unable to find bundle named Rules_RulesCatalog");
}

// ---- the real catalog ----

const RuleCatalog& realCatalog() {
    // Loaded on first use and then shared by the tests below. If loading fails, the failure is
    // recorded against the test that asked first, and an empty catalog is returned so that callers
    // still get a valid reference.
    static const RuleCatalog catalog = [] {
        auto loaded = RuleCatalog::loadBundled();
        if (!loaded) ADD_FAILURE() << loaded.error().description();
        return loaded ? std::move(loaded).value() : RuleCatalog();
    }();
    return catalog;
}

TEST(CatalogData, LoadsWithEveryNamedRuleAndGroup) {
    const RuleCatalog& catalog = realCatalog();
    // A lower bound, so adding rules does not break the test while losing many of them does.
    EXPECT_GE(catalog.rules().size(), 120u);
    // The checks in these loops are EXPECTs, so one run names each id or group that is absent
    // instead of stopping at the first.
    for (const char* id : {"developer.xcode.derived-data",
                           "developer.xcode.archives",
                           "developer.xcode.device-support",
                           "developer.simulator.devices",
                           "developer.simulator.runtimes",
                           "developer.docker.disk-image",
                           "developer.orbstack.data",
                           "developer.colima.virtual-machines",
                           "developer.android.virtual-devices",
                           "developer.android.system-images",
                           "ai-models.ollama.models",
                           "ai-models.lm-studio.models",
                           "ai-models.huggingface.hub-cache",
                           "other.files.large-and-old",
                           "downloads.folder.installers",
                           "system-data.macos.installers",
                           "system-data.macos.software-update-downloads",
                           "apple-apps.iphone.backups",
                           "apple-apps.iphone.software-updates",
                           "apple-apps.configurator.firmware-cache",
                           "apple-apps.mail.mailboxes",
                           "apple-apps.mail.downloads",
                           "apple-apps.messages.attachments"})
        EXPECT_TRUE(catalog.rule(id)) << id;
    for (const char* group : {"xcode",
                              "simulators",
                              "containers-vms",
                              "android",
                              "package-caches",
                              "homebrew",
                              "toolchains",
                              "editors",
                              "ai-coding-tools",
                              "browser-automation",
                              "project-dependencies",
                              "build-output",
                              "local-models",
                              "app-ai-models",
                              "iphone-ipad",
                              "messages",
                              "mail",
                              "macos-installers",
                              "large-files",
                              "snapshots"})
        EXPECT_TRUE(catalog.group(group)) << group;
    // Gradle rules of the toolchains group are anchored, so the Android page can list them.
    for (const auto& rule : catalog.rules()) {
        if (rule.id.starts_with("developer.gradle.") && rule.group == "toolchains") {
            EXPECT_TRUE(rule.hasGlobstarFreePaths()) << rule.id;
        }
    }
    int snapshotRules = 0;
    for (const auto& rule : catalog.rules()) {
        if (rule.measure == Rule::Measure::localSnapshots) ++snapshotRules;
        // The example tests below skip a rule without examples, so this check is what stops such a
        // rule from going untested unnoticed.
        EXPECT_TRUE(rule.examples) << rule.id;
        // argv and instructions are optional in a decoded rule, so their pairing with the removal
        // method is checked here.
        if (rule.removal.method == RuleRemoval::Method::command) {
            EXPECT_TRUE(rule.removal.argv) << rule.id;
        }
        if (rule.removal.method == RuleRemoval::Method::manual) {
            EXPECT_TRUE(rule.removal.instructions) << rule.id;
        }
        // Its safety's sentence says its owner recreates it.
        if (rule.safety == Rule::Safety::safe) {
            EXPECT_TRUE(rule.regenerable) << rule.id;
        }
    }
    EXPECT_EQ(snapshotRules, 1);
}

/// Whether two rules are told apart on disk by the entries each needs beside or inside the item
/// ("target" beside "Cargo.toml" or beside "pom.xml"; "build" beside "build.gradle" or holding
/// "CMakeCache.txt"): an example of `a`, which needs such an entry, has only its own, so `b` cannot
/// hold there when it needs one `a` does not.
bool toldApartByMarkers(const Rule& a, const Rule& b) {
    // When `a` needs no marker, its example says nothing about which entries lie around it, so `b`
    // cannot be ruled out.
    if (a.match.siblings.empty() && a.match.contains.empty()) return false;
    // True when something is needed and none of it is owned. The needed names count as
    // alternatives, so one shared name is enough for false: owning "Cargo.toml" lacks {"pom.xml"},
    // but does not lack {"Cargo.toml", "pom.xml"}.
    const auto lacks = [](const std::vector<std::string>& own, const std::vector<std::string>& needed) {
        if (needed.empty()) return false;
        for (const auto& name : needed)
            if (std::find(own.begin(), own.end(), name) != own.end()) return false;
        return true;
    };
    // Siblings are compared with siblings and contents with contents, and one difference is
    // enough. With `a` beside "build.gradle" and `b` holding "CMakeCache.txt", the siblings decide
    // nothing because `b` needs none, but the contents tell them apart.
    return lacks(a.match.siblings, b.match.siblings) || lacks(a.match.contains, b.match.contains);
}

/// Walks a catalog-form example through the matcher's patterns (options not tested: examples do
/// not exist on disk, except that an example of `exampleRule` has that rule's siblings and
/// contents and no other's). Gives the rule resolved at the last component, and whether it was won against an
/// equally specific pattern of another rule.
struct ExampleWalk {
    // Index into the catalog's rules; empty when no rule holds at the last component.
    std::optional<std::int64_t> lastRule;
    bool tie = false;
};

// Feeds the path to the matcher one component at a time, carrying the pattern states from each
// folder to the next. With `onlyRule` set, a single rule's patterns take part; without it they all
// compete, and `exampleRule` then lets rules with other markers be left out.
ExampleWalk walkExample(const RuleMatcher& matcher, const std::string& path, std::optional<std::int64_t> onlyRule,
                        const Rule* exampleRule = nullptr) {
    std::vector<MatchState> states;
    // The choice of rule is made once, here, since the later states come from advancing these.
    for (const auto& state : matcher.initialStates()) {
        if (!onlyRule || matcher.patterns()[static_cast<std::size_t>(state.pattern)].rule == *onlyRule)
            states.push_back(state);
    }
    // Kept in a named string because `rest` and `component` are views into it and are used until
    // the walk ends.
    std::string expanded = matcher.context().expand(path);
    ExampleWalk walk;
    std::string_view rest = expanded;
    while (!rest.empty()) {
        auto slash = rest.find('/');
        std::string_view component = rest.substr(0, slash);
        // Trailing slashes do not count as a further component: in "a/b//", b is the last one,
        // while in "a/b/c" it is not.
        bool last =
            slash == std::string_view::npos || rest.substr(slash + 1).find_first_not_of('/') == std::string_view::npos;
        // A leading or doubled slash gives an empty component, which must not advance the
        // patterns.
        if (!component.empty()) {
            auto [next, completed] = matcher.advance(states, component);
            // A component before the last is a folder, so a rule for files cannot win there.
            auto check = [&](const CompiledPattern& pattern) {
                const Rule& rule = matcher.catalog().rules()[static_cast<std::size_t>(pattern.rule)];
                // Markers describe the item itself, so they are weighed at the last component and
                // not at the folders above it. A rule left out here can neither win nor count
                // towards a tie.
                if (last && exampleRule && toldApartByMarkers(*exampleRule, rule)) return false;
                return last || rule.match.kind != RuleMatchOptions::Kind::file;
            };
            auto rule = matcher.resolve(next, completed, check);
            if (last) {
                // A rule that wins at a folder on the way is not recorded: the example has to be
                // the item itself, not something inside one.
                walk.lastRule = rule;
                if (rule) {
                    // Several patterns of the winning rule may complete at once, so its most
                    // specific one is found first. A tie is then a pattern of another rule with
                    // equal specificity that also passes the check. Exclude patterns take no part
                    // in either loop.
                    CompiledPattern::Specificity best;
                    for (auto p : completed) {
                        const auto& pattern = matcher.patterns()[static_cast<std::size_t>(p)];
                        if (!pattern.isExclude && pattern.rule == *rule) best = std::max(best, pattern.specificity);
                    }
                    for (auto p : completed) {
                        const auto& pattern = matcher.patterns()[static_cast<std::size_t>(p)];
                        if (!pattern.isExclude && pattern.rule != *rule && pattern.specificity == best &&
                            check(pattern))
                            walk.tie = true;
                    }
                }
            }
            // Moved only now, because resolve has to read `next` first.
            states = std::move(next);
        }
        // Without this the loop would not end: npos + 1 wraps to 0, so remove_prefix would take
        // nothing away.
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return walk;
}

TEST(CatalogData, EveryExampleMatchesItsRuleAlone) {
    // The examples are tried under two home folders, so a pattern that fits just one of the
    // layouts is caught.
    for (const PathContext& context : {PathContext("/", "/Users/alice"), PathContext("/", "/home/alice")}) {
        RuleMatcher matcher(realCatalog(), context, Denylist::builtIn(), support::Date{});
        const auto& rules = matcher.catalog().rules();
        for (std::size_t r = 0; r < rules.size(); ++r) {
            if (!rules[r].examples) continue;
            auto index = static_cast<std::int64_t>(r);
            for (const auto& example : rules[r].examples->match)
                EXPECT_EQ(walkExample(matcher, example, index).lastRule, index) << rules[r].id << ": " << example;
            // An empty result counts as no match, since an empty optional is unequal to any index.
            // As the rule walks alone here, a failure is due to its own patterns and not to a
            // competitor.
            for (const auto& example : rules[r].examples->noMatch)
                EXPECT_NE(walkExample(matcher, example, index).lastRule, index) << rules[r].id << ": " << example;
        }
    }
}

TEST(CatalogData, EveryExampleResolvesToItsRuleWithoutATie) {
    RuleMatcher matcher(realCatalog(), PathContext("/", "/Users/alice"), Denylist::builtIn(), support::Date{});
    const auto& rules = matcher.catalog().rules();
    for (std::size_t r = 0; r < rules.size(); ++r) {
        if (!rules[r].examples) continue;
        for (const auto& example : rules[r].examples->match) {
            // All rules compete now. Passing the example's own rule lets those with different
            // markers be left out, so two rules for folders of the same name are not reported as a
            // tie when their markers differ.
            auto walk = walkExample(matcher, example, std::nullopt, &rules[r]);
            // Has to be an ASSERT, because the next line dereferences the result.
            ASSERT_TRUE(walk.lastRule) << rules[r].id << ": " << example;
            EXPECT_EQ(rules[static_cast<std::size_t>(*walk.lastRule)].id, rules[r].id) << example;
            EXPECT_FALSE(walk.tie) << rules[r].id << ": " << example;
        }
    }
}

/// Projects laid out on disk and in a node table, matched with the shipped catalog: each build
/// folder is found by what its project or its own contents say it is (a CMake build by the
/// "CMakeCache.txt" inside it, whatever its name, a JavaScript build beside the project's
/// "package.json"), and a folder of the same name without them is left alone.
TEST(CatalogData, BuildFoldersAreFoundByTheirProjectsMarkers) {
    support::testing::TempFolder folder("pardle-build-folders");
    const std::string home = folder.path() + "/home";
    // Just files are listed, and their folders follow from the paths. The one list fills both the
    // disk and the node table, so matchTree and verdict are asked about the same tree.
    const std::vector<std::string> files{
        "code/engine/CMakeLists.txt",
        "code/engine/build/CMakeCache.txt",
        "code/engine/build/bin/engine",
        "code/engine/cmake-build-debug/CMakeCache.txt",
        "code/tool/CMakeLists.txt",
        "code/tool/build/Debug/CMakeCache.txt",
        "code/tool/build/Release/CMakeCache.txt",
        "code/app/out/build/x64-debug/CMakeCache.txt",
        "code/web/package.json",
        "code/web/build/index.html",
        "code/web/node_modules/react/package.json",
        "code/web/node_modules/react/dist/react.js",
        "code/lib/package.json",
        "code/lib/dist/index.js",
        "code/docs/build/notes.txt",
        "code/py/setup.py",
        "code/py/dist/pkg.whl",
        "code/android/build.gradle",
        "code/android/build/app.apk",
    };
    std::vector<testing::Entry> entries;
    for (const auto& relative : files) {
        fs::create_directories(fs::path(home + "/" + relative).parent_path());
        std::ofstream(home + "/" + relative) << "x";
        entries.push_back(testing::file(relative, 1));
    }
    // In code/tool the cache files lie one level down, so Debug and Release are items and build is
    // not. The dist folder of react does sit beside a package.json, but it lies inside
    // node_modules, which is already an item. code/py/dist has setup.py beside it and no
    // package.json, so it is left alone.
    const struct {
        const char* folder;
        const char* rule;  ///< empty: no item there
    } cases[] = {
        {"code/engine/build", "developer.cmake.build"},
        {"code/engine/cmake-build-debug", "developer.cmake.build"},
        {"code/tool/build", ""},
        {"code/tool/build/Debug", "developer.cmake.build"},
        {"code/tool/build/Release", "developer.cmake.build"},
        {"code/app/out/build/x64-debug", "developer.cmake.build"},
        {"code/web/build", "developer.node.build"},
        {"code/lib/dist", "developer.node.build"},
        {"code/web/node_modules", "developer.node.node-modules"},
        {"code/web/node_modules/react/dist", ""},
        {"code/docs/build", ""},
        {"code/py/dist", ""},
        {"code/android/build", "developer.gradle.project-build"},
    };
    RuleMatcher matcher(realCatalog(), PathContext("/", home), Denylist::builtIn(), support::Date{});
    const auto table = testing::buildTree(home, entries);
    // Keyed by full path, so the cases can be looked up by folder and a folder that is absent from
    // the map is one without an item.
    std::map<std::string, std::string> items;
    for (const auto& match : matcher.matchTree(table))
        items[table.path(match.node)] = matcher.catalog().rules()[static_cast<std::size_t>(match.ruleIndex)].id;
    for (const auto& c : cases) {
        const std::string path = home + "/" + c.folder;
        const auto found = items.find(path);
        EXPECT_EQ(found == items.end() ? "" : found->second, c.rule) << c.folder;
        // Asked about the folder on disk, the matcher names the same item, or the one it lies in.
        const auto verdict = matcher.verdict(path);
        // Tests the first character, so this is false for the empty rule name. In that case a
        // verdict may still name an enclosing item, as node_modules for react's dist, so the other
        // branch compares the item's path and not whether there is a match.
        if (*c.rule) {
            EXPECT_EQ(verdict.match ? verdict.match->rule.id : "", c.rule) << c.folder;
            EXPECT_EQ(verdict.match ? verdict.match->itemPath : "", path) << c.folder;
        } else {
            EXPECT_TRUE(!verdict.match || verdict.match->itemPath != path) << c.folder;
        }
    }
    // The build folders are the Build Output of their projects; nothing inside one is a further item.
    for (const auto& [path, rule] : items) {
        if (rule == "developer.cmake.build" || rule == "developer.node.build") {
            EXPECT_EQ(matcher.catalog().rule(rule)->group, "build-output") << path;
        }
    }
    EXPECT_FALSE(items.contains(home + "/code/engine/build/bin"));
}

// With exceptions turned off, text that does not parse, or a file that cannot be opened, gives a
// discarded value. That value is not an object, so callers check is_object() before using the
// result.
support::json::Json readJsonFile(const fs::path& path) {
    std::ifstream in(path);
    return support::json::Json::parse(in, nullptr, false);
}

/// The schema beside the rules, which a contributor reads to write a rule, says what the decoder
/// reads: every key of every rule file is one of its properties (the decoder ignores a key it does
/// not know, so a misspelt "minsize" would silently drop the condition), a key it lists as
/// required fails the rule when left out and any other does not, its enumerations hold exactly the
/// strings the decoder accepts, and every property says what it is for.
TEST(CatalogData, TheSchemaDescribesWhatTheDecoderReads) {
    using support::json::Json;
    const auto schemaFile = rules_catalog::schemaPath();
    ASSERT_TRUE(schemaFile);
    const Json schema = readJsonFile(*schemaFile);
    ASSERT_TRUE(schema.is_object());

    // Held in a std::function so that it can call itself. `where` grows with the depth, as in
    // "rule.removal.method", with "[]" added for the items of an array, which need a description
    // of their own.
    std::function<void(const Json&, const std::string&)> describes = [&](const Json& node, const std::string& where) {
        const auto description = node.find("description");
        EXPECT_TRUE(description != node.end() && description->is_string() && !description->get<std::string>().empty())
            << where << " has no description";
        if (const auto items = node.find("items"); items != node.end()) describes(*items, where + "[]");
        if (const auto properties = node.find("properties"); properties != node.end())
            for (const auto& [key, property] : properties->items()) describes(property, where + "." + key);
    };
    describes(schema, "rule");

    // Follows the keys down through nested "properties": {"match", "kind"} reads properties,
    // match, properties, kind and then its enum. Sets are compared, so the order in the schema is
    // free, but an extra or absent string fails.
    auto enumStrings = [&](std::initializer_list<const char*> path) {
        const Json* node = &schema;
        for (const char* key : path) node = &node->at("properties").at(key);
        return node->at("enum").get<std::set<std::string>>();
    };
    auto strings = [](const auto& cases) {
        std::set<std::string> out;
        for (auto value : cases) out.emplace(toString(value));
        return out;
    };
    using Kind = RuleMatchOptions::Kind;
    using Method = RuleRemoval::Method;
    // The first three lists come from Rule itself. Those for measure, kind and method are written
    // out here, so a new value of one of these has to be added by hand.
    EXPECT_EQ(enumStrings({"category"}), strings(Rule::allCategories));
    EXPECT_EQ(enumStrings({"settingsCategory"}), strings(Rule::allSettingsCategories));
    EXPECT_EQ(enumStrings({"safety"}), strings(Rule::allSafeties));
    EXPECT_EQ(enumStrings({"measure"}), strings(std::array{Rule::Measure::localSnapshots}));
    EXPECT_EQ(enumStrings({"match", "kind"}), strings(std::array{Kind::directory, Kind::file, Kind::any}));
    EXPECT_EQ(enumStrings({"removal", "method"}),
              strings(std::array{Method::trash, Method::command, Method::manual, Method::none}));

    // Walks one object of a rule file with the schema's node for it: each key is a property, and
    // the rule without it decodes exactly when the schema does not require it.
    std::function<void(const Json&, Json::json_pointer, const Json&, const std::string&)> agrees =
        [&](const Json& rule, Json::json_pointer at, const Json& node, const std::string& file) {
            const auto& properties = node.at("properties");
            // A node without "required" is read as requiring nothing.
            const auto required = node.value("required", Json::array()).get<std::set<std::string>>();
            for (const auto& [key, value] : rule.at(at).items()) {
                const std::string where = file + ": " + at.to_string() + "/" + key;
                // An unknown key is reported and passed over, so the remaining keys are still
                // checked and the end iterator is not dereferenced.
                const auto property = properties.find(key);
                if (property == properties.end()) {
                    ADD_FAILURE() << where << " is not in the schema";
                    continue;
                }
                // The decoder takes a whole rule, so the key is erased from a full copy at the
                // place `at` points to. For "/removal/method" the rest of the removal and of the
                // rule stays, and the outcome depends on that one key.
                Json without = rule;
                without.at(at).erase(key);
                EXPECT_EQ(decodeRule(without.dump()).has_value(), !required.contains(key)) << where;
                // Goes down into nested objects that the schema spells out. The whole rule is
                // passed on with a longer pointer, because the decoder needs all of it at each
                // depth.
                if (value.is_object() && property->contains("properties")) agrees(rule, at / key, *property, file);
            }
        };
    const auto files = rules_catalog::ruleFilePaths();
    ASSERT_TRUE(files);
    // With no files the loop would compare nothing and the test would pass.
    ASSERT_FALSE(files.value().empty());
    for (const auto& file : files.value()) {
        const Json rule = readJsonFile(file);
        ASSERT_TRUE(rule.is_object()) << file;
        // The complete rule has to decode first. Otherwise each copy with a key erased would fail
        // as well, and required keys would seem confirmed for the wrong reason.
        ASSERT_TRUE(decodeRule(rule.dump())) << file;
        agrees(rule, Json::json_pointer(), schema, file.filename().string());
    }
}

}  // namespace
}  // namespace rules
