#include <gtest/gtest.h>

#include "dev-data/ProjectInventory.h"
#include "rules/tests/TestSupport.h"

namespace dev_data {
namespace {

using rules::testing::dir;
using rules::testing::file;

rules::Rule groupRule(std::string id, std::string group, std::vector<std::string> paths) {
    auto rule = rules::testing::makeRule(std::move(id), std::move(paths));
    rule.group = std::move(group);
    return rule;
}

struct Scan {
    node_model::NodeTable tree;
    rules::RuleMatcher matcher = rules::testing::makeMatcher({
        groupRule("developer.node.node-modules", "project-dependencies", {"~/**/node_modules"}),
        groupRule("developer.rust.target", "build-output", {"~/**/target"}),
        groupRule("fixed.build", "build-output", {"~/fixed/build"}),
        groupRule("other.caches", "caches", {"~/**/.cache"}),
    });
    rules::RuleAnalysis analysis{tree, matcher};

    explicit Scan(const std::vector<rules::testing::Entry>& entries) : tree(rules::testing::buildTree("/", entries)) {}

    std::vector<DevProject> projects() const { return ProjectInventory::projects(analysis, tree, rules::testing::bob); }
    std::string itemPath(std::int64_t index) const {
        return tree.path(analysis.items()[static_cast<std::size_t>(index)].node);
    }
};

const std::string home = "Users/bob/";

TEST(ProjectInventory, ItemsGroupByTheNearestGitFolder) {
    Scan scan({
        dir(home + "code/app", 0, 100),
        dir(home + "code/app/.git", 0, 150),
        file(home + "code/app/.git/HEAD", 1, 400),
        file(home + "code/app/.git/objects/ab/cd", 1, 9000),  // deeper inside .git: not counted
        file(home + "code/app/src/main.js", 1, 300),
        dir(home + "code/app/node_modules", 0, 200),
        file(home + "code/app/node_modules/x/changed.js", 50, 99999),  // inside an item: not counted
        dir(home + "code/app/packages/web/node_modules", 0, 250),
        file(home + "code/app/packages/web/node_modules/y", 80),
        // A repository inside another: its items belong to the inner one, marked by a .git file.
        file(home + "code/app/vendor/lib/.git", 1, 350),
        dir(home + "code/app/vendor/lib/target", 0, 50),
        file(home + "code/app/vendor/lib/target/t", 10),
        // No .git above: the parent folder is the project.
        dir(home + "scratch/thing/node_modules"),
        file(home + "scratch/thing/node_modules/z", 80, 10),
        file(home + "scratch/thing/index.js", 1, 60),
        // Directly in the home folder: the home folder's project, without last activity.
        dir(home + "node_modules"),
        file(home + "node_modules/q", 5),
        file(home + ".git/config", 1),  // the home folder never is a project folder
        // Rules without "/**/" or of other groups give no items.
        dir(home + "fixed/build"),
        file(home + "fixed/build/b", 1000),
        dir(home + "code/app/.cache"),
        file(home + "code/app/.cache/c", 1000),
    });
    auto projects = scan.projects();
    ASSERT_EQ(projects.size(), 4u);

    const auto& app = projects[0];
    EXPECT_EQ(app.path, "/Users/bob/code/app");
    EXPECT_EQ(app.name, "app");
    ASSERT_EQ(app.items.size(), 2u);
    EXPECT_EQ(scan.itemPath(app.items[0]), "/Users/bob/code/app/packages/web/node_modules") << "largest first";
    EXPECT_EQ(scan.itemPath(app.items[1]), "/Users/bob/code/app/node_modules");
    EXPECT_EQ(app.sizes.allocated, 130u);
    // The newest time outside the items, .git counted one level deep: HEAD at 400 (the vendored
    // repository's .git file at 350 is an ordinary entry of app's tree).
    EXPECT_EQ(app.lastActivity, support::Date::fromUnix(400));

    EXPECT_EQ(projects[1].path, "/Users/bob/scratch/thing");
    EXPECT_EQ(projects[1].lastActivity, support::Date::fromUnix(60));
    EXPECT_EQ(projects[2].path, "/Users/bob/code/app/vendor/lib");
    EXPECT_EQ(projects[2].sizes.allocated, 10u);
    EXPECT_EQ(projects[3].path, "/Users/bob");
    EXPECT_EQ(projects[3].lastActivity, std::nullopt);
}

TEST(ProjectInventory, EqualSizesByPathAndNoItems) {
    Scan scan({dir(home + "b/node_modules"), file(home + "b/node_modules/x", 10), dir(home + "a/node_modules"),
               file(home + "a/node_modules/x", 10)});
    auto projects = scan.projects();
    ASSERT_EQ(projects.size(), 2u);
    EXPECT_EQ(projects[0].path, "/Users/bob/a");
    EXPECT_EQ(projects[1].path, "/Users/bob/b");
    EXPECT_EQ(projects[0].lastActivity, std::nullopt) << "times of 0 everywhere";

    Scan empty({file(home + "notes.txt", 1)});
    EXPECT_TRUE(empty.projects().empty());
}

TEST(DevProject, StaleAfterMoreThanNinetyDays) {
    DevProject project;
    const auto now = support::Date{800'000'000};
    EXPECT_FALSE(project.isStale(now)) << "without last activity";
    project.lastActivity = now.adding(-7'776'000);
    EXPECT_FALSE(project.isStale(now));
    project.lastActivity = now.adding(-7'776'001);
    EXPECT_TRUE(project.isStale(now));
}

}  // namespace
}  // namespace dev_data
