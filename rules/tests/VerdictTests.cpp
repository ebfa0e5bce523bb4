/*
 * Asks a matcher about single paths on a real, temporary folder tree and checks the verdicts. The
 * fixture makes the tree, and its context treats the temporary folder as the root, so patterns
 * with "~" lead into it. A test builds a matcher from a few rules, creates files with the size,
 * time or mode it needs, and then asks for a verdict or just the match. Tests of the conditions
 * depend on what is on disk at the moment of asking.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "rules/RuleMatcher.h"
#include "rules/tests/TestSupport.h"
#include "support/testing/AsNobody.h"

namespace rules {
namespace {

namespace fs = std::filesystem;
using namespace rules::testing;

/// A small live tree: the context's root is a temporary folder, the home folder is <root>/Users/bob.
class VerdictTree : public ::testing::Test {
protected:
    // mkdtemp writes the chosen name into its argument, so pattern has to be a writable array. It
    // makes the folder with mode 0700, and the chmod lets other users through, which the test that
    // runs as nobody needs.
    void SetUp() override {
        char pattern[] = "/tmp/pardle-verdict-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        ::chmod(root.c_str(), 0755);
        home = root + "/Users/bob";
        fs::create_directories(home);
    }
    // A test may leave a folder that can't be listed. The iterator enters a folder only on its
    // next step, so the owner's rights are back before the contents are read.
    void TearDown() override {
        std::error_code ignored;
        for (auto& entry : fs::recursive_directory_iterator(root, ignored))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root, ignored);
    }
    PathContext context() const { return PathContext(root, home); }
    // now is fixed, so ages depend on the times passed to file() and not on the day the test runs.
    RuleMatcher matcher(std::vector<Rule> rules, support::Date now = support::Date{800000000}) const {
        return RuleMatcher(makeCatalog(std::move(rules)), context(), Denylist::builtIn(), now);
    }
    std::string folder(const std::string& relative) {
        fs::create_directories(home + "/" + relative);
        return home + "/" + relative;
    }
    std::string file(const std::string& relative, std::size_t size = 0, double unixModified = 0) {
        std::string path = home + "/" + relative;
        fs::create_directories(fs::path(path).parent_path());
        // The stream is a temporary and is closed at the end of this statement. If it were still
        // open, a late write could replace the time set below.
        std::ofstream(path) << std::string(size, 'x');
        if (unixModified > 0) {
            timeval times[2] = {{static_cast<time_t>(unixModified), 0}, {static_cast<time_t>(unixModified), 0}};
            ::utimes(path.c_str(), times);
        }
        return path;
    }

    std::string root;
    std::string home;
};

// The rule matches com.example, and a path further down takes over that match. itemPath therefore
// names the matched folder and not the path asked about.
TEST_F(VerdictTree, AFileInsideAMatchedFolder) {
    auto m = matcher({makeRule("caches", {"~/Library/Caches/*"})});
    std::string path = file("Library/Caches/com.example/data/blob");
    auto verdict = m.verdict(path);
    EXPECT_EQ(verdict.path, path);
    EXPECT_EQ(verdict.logicalPath, "~/Library/Caches/com.example/data/blob");
    ASSERT_TRUE(verdict.match);
    EXPECT_EQ(verdict.match->rule.id, "caches");
    EXPECT_EQ(verdict.match->itemPath, home + "/Library/Caches/com.example");
    EXPECT_FALSE(verdict.neverRemoved);
    EXPECT_TRUE(verdict.isRemovable);
    EXPECT_TRUE(verdict.isPreselected);
}

// Documents itself is never removed but doesn't count as being in a user folder; for a file inside
// it both answers are reversed. Neither is removable, since no rule matches.
TEST_F(VerdictTree, PathsNoRuleMatches) {
    auto m = matcher({makeRule("caches", {"~/Library/Caches/*"})});
    auto documents = m.verdict(folder("Documents"));
    EXPECT_FALSE(documents.match);
    EXPECT_TRUE(documents.neverRemoved);
    EXPECT_FALSE(documents.isInUserFolder);
    EXPECT_FALSE(documents.isRemovable || documents.isPreselected);
    auto inside = m.verdict(file("Documents/letter.txt"));
    EXPECT_FALSE(inside.neverRemoved);
    EXPECT_TRUE(inside.isInUserFolder);
    EXPECT_FALSE(inside.isRemovable);
}

TEST_F(VerdictTree, RemovabilityAndPreselection) {
    using S = Rule::Safety;
    using M = RuleRemoval::Method;
    Rule sized = makeRule("r", {"~/Stuff/*"});
    // The 10-byte item meets a limit of 0, yet having a limit at all is enough to stop
    // preselection.
    sized.match.minSize = 0;
    struct Case {
        const char* name;
        Rule rule;
        bool removable;
        bool preselected;
    };
    // Removable follows the method: trash and command qualify, manual and none don't. Preselected
    // also asks for the safety safe and no size limit, and the Desktop case below shows that an
    // item in a user folder isn't preselected either.
    const std::vector<Case> cases{
        {"safe", makeRule("r", {"~/Stuff/*"}), true, true},
        {"caveat", makeRule("r", {"~/Stuff/*"}, S::caveat), true, false},
        {"with a size limit", sized, true, false},
        {"manual", makeRule("r", {"~/Stuff/*"}, S::safe, M::manual), false, false},
        {"none", makeRule("r", {"~/Stuff/*"}, S::safe, M::none), false, false},
        {"command", makeRule("r", {"~/Stuff/*"}, S::safe, M::command), true, true},
    };
    std::string path = file("Stuff/item", 10, 1000);
    for (const auto& c : cases) {
        auto verdict = matcher({c.rule}).verdict(path);
        ASSERT_TRUE(verdict.match) << c.name;
        EXPECT_EQ(verdict.isRemovable, c.removable) << c.name;
        EXPECT_EQ(verdict.isPreselected, c.preselected) << c.name;
    }
    auto desktop = matcher({makeRule("r", {"~/Desktop/*"})}).verdict(file("Desktop/shot.png"));
    EXPECT_TRUE(desktop.isRemovable);
    EXPECT_FALSE(desktop.isPreselected);
    EXPECT_TRUE(desktop.isInUserFolder);
}

// On the way to A/B/C/D both rules match, at A and at A/B/C, and the deeper one is reported. A/B/X
// never reaches C, so the match at A stands.
TEST_F(VerdictTree, TheDeepestMatchStands) {
    auto m = matcher({makeRule("shallow", {"~/A"}), makeRule("deep", {"~/A/B/C"})});
    auto atC = m.verdict(file("A/B/C/D"));
    ASSERT_TRUE(atC.match);
    EXPECT_EQ(atC.match->rule.id, "deep");
    auto atB = m.verdict(file("A/B/X"));
    ASSERT_TRUE(atB.match);
    EXPECT_EQ(atB.match->rule.id, "shallow");
    EXPECT_EQ(atB.match->itemPath, home + "/A");
    // After the states run out the rest of the path is not looked at.
    auto m2 = matcher({makeRule("only", {"~/A/B"}), makeRule("never", {"~/A/B/**/C"})});
    auto out = m2.verdict(home + "/A/B/x/C");
    ASSERT_TRUE(out.match);
    EXPECT_EQ(out.match->rule.id, "only");
}

// The folder exists and its plain absolute path fits the rule, so the rows fail for their
// spelling: relative, "..", ".", a doubled slash, a trailing slash and empty. The answer is still
// a verdict, with neverRemoved set and the path repeated as given.
TEST_F(VerdictTree, UnsafePathsAreRefused) {
    auto m = matcher({makeRule("caches", {"~/Library/Caches/*"})});
    folder("Library/Caches/x");
    for (std::string path :
         {std::string("Library/Caches/x"), home + "/Library/Caches/x/../../Keychains", home + "/Library/Caches/x/./y",
          home + "/Library/Caches//x", home + "/Library/Caches/x/", std::string("")}) {
        auto verdict = m.verdict(path);
        EXPECT_EQ(verdict.path, path);
        EXPECT_FALSE(verdict.match) << path;
        EXPECT_TRUE(verdict.neverRemoved) << path;
        EXPECT_FALSE(verdict.isRemovable || verdict.isPreselected) << path;
    }
}

// The match on Stuff stays in the verdict, but neverRemoved overrules it. A caller that looks at
// match alone would take the photo library for removable.
TEST_F(VerdictTree, AProtectedPlaceInsideARemovableItemIsNeverRemoved) {
    auto m = matcher({makeRule("stuff", {"~/Stuff"})});
    auto verdict = m.verdict(file("Stuff/Holiday.photoslibrary/database/photos.db"));
    ASSERT_TRUE(verdict.match);
    EXPECT_EQ(verdict.match->itemPath, home + "/Stuff");
    EXPECT_TRUE(verdict.neverRemoved);
    EXPECT_FALSE(verdict.isRemovable);
    EXPECT_FALSE(verdict.isPreselected);
}

TEST_F(VerdictTree, LiveOptions) {
    const support::Date now{800000000};
    const double nowUnix = now.unixTime();
    Rule bigFiles = makeRule("big", {"~/Big/*"});
    bigFiles.match.minSize = 100;
    Rule oldOnes = makeRule("old", {"~/Old/*"});
    oldOnes.match.unchangedDays = 30;
    Rule folders = makeRule("folders", {"~/Kinds/*"});
    folders.match.kind = RuleMatchOptions::Kind::directory;
    Rule withSibling = makeRule("sibling", {"~/Sib/*/node_modules"});
    withSibling.match.siblings = {"package.json"};
    Rule withChild = makeRule("child", {"~/Env/*"});
    withChild.match.contains = {"pyvenv.cfg"};
    auto m = matcher({bigFiles, oldOnes, folders, withSibling, withChild}, now);

    // Gives an empty string for no match. The paths are made just before each question, after the
    // matcher, because matchPath looks at the disk when it is called.
    auto ruleAt = [&](const std::string& path) -> std::string {
        auto match = m.matchPath(path);
        return match ? match->rule.id : "";
    };
    EXPECT_EQ(ruleAt(file("Big/large", 100, 1)), "big");
    EXPECT_EQ(ruleAt(file("Big/small", 99, 1)), "");
    // A folder's entry size says nothing of its contents: the size test is left out for folders.
    folder("Big/folder");
    EXPECT_EQ(ruleAt(home + "/Big/folder"), "big");
    // Unlike the kind test further down, a size limit isn't skipped when the path doesn't exist.
    EXPECT_EQ(ruleAt(home + "/Big/missing"), "");
    // Items inside a folder whose name has an extension never pass a size or age condition.
    folder("Big/pkg.bundle");
    EXPECT_EQ(ruleAt(file("Big/pkg.bundle/inner", 500, 1)), "big");  // matched at pkg.bundle itself
    EXPECT_FALSE(m.isPlainLocalItem(home + "/Big/pkg.bundle/inner"));
    // A leading dot alone doesn't make an extension.
    EXPECT_TRUE(m.isPlainLocalItem(home + "/Big/.hidden/inner"));
    EXPECT_FALSE(m.isPlainLocalItem(root + ".d/x"));  // outside the root, taken whole: "pardle-verdict-….d" counts

    EXPECT_EQ(ruleAt(file("Old/exact", 1, nowUnix - 30 * 86400)), "old");
    EXPECT_EQ(ruleAt(file("Old/young", 1, nowUnix - 29 * 86400)), "");

    EXPECT_EQ(ruleAt(folder("Kinds/dir")), "folders");
    EXPECT_EQ(ruleAt(file("Kinds/file")), "");
    EXPECT_EQ(ruleAt(home + "/Kinds/absent"), "folders");  // no lstat, no kind test

    // siblings are looked for beside the matched item: package.json in web counts for
    // web/node_modules, and lone has none. contains, tested below, looks inside the item itself.
    file("Sib/web/package.json");
    EXPECT_EQ(ruleAt(folder("Sib/web/node_modules")), "sibling");
    EXPECT_EQ(ruleAt(folder("Sib/lone/node_modules")), "");

    file("Env/venv/pyvenv.cfg");
    EXPECT_EQ(ruleAt(home + "/Env/venv"), "child");
    EXPECT_EQ(ruleAt(folder("Env/empty")), "");
}

// Mode 0311 lets another user pass through web by name but not list it, so the sibling isn't found
// and the rule doesn't match. The folders above get 0755 so that web alone is the obstacle.
TEST_F(VerdictTree, AnUnreadableParentHasNoSiblings) {
    Rule withSibling = makeRule("sibling", {"~/Sib/*/node_modules"});
    withSibling.match.siblings = {"package.json"};
    auto m = matcher({withSibling});
    file("Sib/web/package.json");
    std::string target = folder("Sib/web/node_modules");
    ::chmod(home.c_str(), 0755);
    ::chmod((root + "/Users").c_str(), 0755);
    ::chmod((home + "/Sib").c_str(), 0755);
    ::chmod((home + "/Sib/web").c_str(), 0311);  // searchable, not listable
    // The function returns 1 on a match, so exit code 0 means no match. The owner's bits lack read
    // as well, so the next expectation needs a process that is exempt from permission checks.
    EXPECT_EQ(support::testing::exitCodeAsNobody([&]() -> int { return m.matchPath(target) ? 1 : 0; }), 0);
    EXPECT_TRUE(m.matchPath(target));  // root can list it
}

}  // namespace
}  // namespace rules
