/*
 * Checks how chosen leftovers become an ordered removal plan, how plan IDs are made and read back,
 * and which leftovers count as the user's own background jobs. Planning runs on made-up paths with
 * a lookup function for nodes, while the job test writes real property lists because the labels
 * come from their contents. The remaining tests cover UninstallPlaces as a value: its default
 * folders, path conversion, equality and hashing.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "app-evidence/tests/Fixtures.h"
#include "support/testing/TempFolder.h"
#include "uninstaller/UninstallPlanner.h"

namespace uninstaller {
namespace {

using app_evidence::LeftoverKind;
using node_model::NodeKind;

// Fills in the fields these tests do not vary. Leaving out the sizes gives a leftover that has not
// been measured.
Leftover leftover(std::string path, std::string logical, LeftoverKind kind,
                  std::optional<node_model::NodeSizes> sizes = std::nullopt) {
    return Leftover{
        std::move(path), std::move(logical), kind, NodeKind::file, {Evidence::bundleID("a.b.c")}, sizes, false, false};
}

TEST(UninstallPlanner, OrdersHelpersThenJobsThenTheRestThenTheApp) {
    app_evidence::AppIdentity app;
    app.path = "/home/u/Applications/Foo.app";
    app.bundleID = "com.example.foo";
    app.name = "Foo";
    const auto subject = UninstallSubject::of(app, node_model::NodeSizes{10, 20, 0});
    // The input order differs from the planned one in two ways: kinds are mixed, and Caches/b
    // stands before Caches/a.
    const std::vector<Leftover> chosen{
        leftover("/h/Library/Caches/b", "~/Library/Caches/b", LeftoverKind::caches, node_model::NodeSizes{1, 2, 3}),
        leftover("/Library/LaunchDaemons/x.plist", "/Library/LaunchDaemons/x.plist", LeftoverKind::launchDaemon),
        leftover("/Library/PrivilegedHelperTools/t", "/Library/PrivilegedHelperTools/t", LeftoverKind::helperTool),
        leftover("/h/Library/Caches/a", "~/Library/Caches/a", LeftoverKind::caches),
        leftover("/h/Library/LaunchAgents/y.plist", "~/Library/LaunchAgents/y.plist", LeftoverKind::launchAgent),
    };
    const rules::PathContext context("/", "/home/u");
    // Only Caches/a is known to the lookup. For the other paths it returns no value, which the
    // plan must turn into NodeID::none.
    auto group = UninstallPlanner::plan(subject, chosen, context, [](const std::string& path) {
        return path == "/h/Library/Caches/a" ? std::optional<node_model::NodeID>(node_model::NodeID(7)) : std::nullopt;
    });
    EXPECT_EQ(group.id, "app:com.example.foo");
    EXPECT_EQ(group.title, "Foo");
    std::vector<std::string> order;
    for (const auto& target : group.targets) order.push_back(target.logicalPath);
    // Kinds are ranked first, so the helper tool leads and the app comes last. Items of the same
    // rank are sorted by path, which puts Caches/a ahead of Caches/b.
    EXPECT_EQ(order, (std::vector<std::string>{"/Library/PrivilegedHelperTools/t", "/Library/LaunchDaemons/x.plist",
                                               "~/Library/LaunchAgents/y.plist", "~/Library/Caches/a",
                                               "~/Library/Caches/b", "~/Applications/Foo.app"}));
    // Index 3 is Caches/a in the planned order, the one path the lookup knows.
    EXPECT_EQ(group.targets[3].node, node_model::NodeID(7));
    EXPECT_EQ(group.targets[0].node, node_model::NodeID::none);
    // Missing sizes become zero sizes in the target.
    EXPECT_EQ(group.targets[0].sizes, node_model::NodeSizes{});
    // Index 4 is Caches/b, first in the input, so this shows that sizes move along with their item
    // when the list is sorted.
    EXPECT_EQ(group.targets[4].sizes, (node_model::NodeSizes{1, 2, 3}));
    EXPECT_EQ(group.targets.back().kind, NodeKind::directory);
    EXPECT_EQ(group.targets.back().sizes, (node_model::NodeSizes{10, 20, 0}));
    EXPECT_FALSE(group.targets.back().conditions);
    // Ends the test if there is no value, since the next line dereferences it.
    ASSERT_TRUE(group.appToQuit);
    EXPECT_EQ(*group.appToQuit, (cleanup::AppReference{"Foo", "com.example.foo"}));

    // A subject whose app is already gone has neither an app nor sizes. The plan then holds just
    // the five leftovers instead of six targets, and there is nothing to quit.
    const UninstallSubject removed{"com.example.gone", "Gone", std::nullopt, std::nullopt};
    // A null lookup is accepted, so a caller without a node tree can still plan.
    auto without = UninstallPlanner::plan(removed, chosen, context, nullptr);
    EXPECT_EQ(without.id, "app:com.example.gone");
    EXPECT_EQ(without.targets.size(), chosen.size());
    EXPECT_FALSE(without.appToQuit);
}

TEST(UninstallPlanner, ItemIdentifiers) {
    EXPECT_EQ(UninstallPlanner::itemID("com.example.app"), "app:com.example.app");
    EXPECT_EQ(UninstallPlanner::bundleIDFromItemID("app:com.example.app"), "com.example.app");
    // The bare prefix gives an empty ID rather than no value, so callers have to tell the two
    // apart.
    EXPECT_EQ(UninstallPlanner::bundleIDFromItemID("app:"), "");
    // The prefix is matched by exact case, and an ID with another prefix gives no value either.
    EXPECT_FALSE(UninstallPlanner::bundleIDFromItemID("APP:x"));
    EXPECT_FALSE(UninstallPlanner::bundleIDFromItemID("item:0"));
}

TEST(UninstallPlanner, UserLaunchAgentsAndServices) {
    support::testing::TempFolder home;
    using app_evidence::fixtures::writePlist;
    writePlist(home.file("Library/LaunchAgents/ok.plist"), {{"Label", "com.example.agent"}});
    writePlist(home.file("Library/LaunchAgents/nolabel.plist"), {{"Program", "/bin/true"}});
    app_evidence::fixtures::writeFile(home.file(".config/systemd/user/example.service"),
                                      "[Service]\nExecStart=/bin/x\n");
    // Only two of the seven qualify. The others drop out for a missing label, a missing file, a
    // path outside the home folder, a kind other than launchAgent, and being an autostart entry.
    const std::vector<Leftover> leftovers{
        leftover(home.file("Library/LaunchAgents/ok.plist"), "~/Library/LaunchAgents/ok.plist",
                 LeftoverKind::launchAgent),
        leftover(home.file("Library/LaunchAgents/nolabel.plist"), "~/Library/LaunchAgents/nolabel.plist",
                 LeftoverKind::launchAgent),
        leftover(home.file("Library/LaunchAgents/missing.plist"), "~/Library/LaunchAgents/missing.plist",
                 LeftoverKind::launchAgent),
        leftover("/Library/LaunchAgents/sys.plist", "/Library/LaunchAgents/sys.plist", LeftoverKind::launchAgent),
        leftover(home.file("Library/Caches/ok.plist"), "~/Library/Caches/ok.plist", LeftoverKind::caches),
        leftover(home.file(".config/systemd/user/example.service"), "~/.config/systemd/user/example.service",
                 LeftoverKind::launchAgent),
        leftover(home.file(".config/autostart/example.desktop"), "~/.config/autostart/example.desktop",
                 LeftoverKind::launchAgent),
    };
    using Job = BackgroundItems::UserJob;
    // The service keeps its extension in the label, "example.service", unlike the label "example"
    // that LibraryIndex gives the same kind of file. The two labels cannot be compared directly.
    EXPECT_EQ(UninstallPlanner::userLaunchAgents(leftovers),
              (std::vector<Job>{
                  {"com.example.agent", home.file("Library/LaunchAgents/ok.plist"), Job::Kind::launchAgent},
                  {"example.service", home.file(".config/systemd/user/example.service"), Job::Kind::userService}}));
}

TEST(UninstallPlaces, ValuesAndDefaults) {
    const UninstallPlaces places(rules::PathContext("/", "/home/u"), true);
    EXPECT_EQ(places.appFolders, (std::vector<std::string>{"/Applications", "~/Applications"}));
    EXPECT_EQ(places.expand("~/Applications"), "/home/u/Applications");
    EXPECT_EQ(places.abbreviate("/home/u/x"), "~/x");
    EXPECT_FALSE(places.isFixture());
    // A root other than "/" marks the places as a fixture.
    const UninstallPlaces fixture(rules::PathContext("/tmp/root", "/tmp/home"), false);
    EXPECT_TRUE(fixture.isFixture());
    EXPECT_NE(places, fixture);
    // Unequal values may share a hash in general. This expects that these two, which differ in
    // root, home and access flag, do not.
    EXPECT_NE(std::hash<UninstallPlaces>{}(places), std::hash<UninstallPlaces>{}(fixture));
}

TEST(UninstallPlaces, CanonicallyEquivalentHomesAreOnePlaceInAHashedSet) {
    // "é" composed and decomposed: the contexts compare equal, so the places must hash alike.
    const UninstallPlaces composed(rules::PathContext("/", "/home/ren\xC3\xA9"), true);
    // C3 A9 is the accented letter as one code point; here a plain "e" is followed by CC 81, the
    // combining accent. The bytes differ although the text reads the same.
    const UninstallPlaces decomposed(rules::PathContext("/", "/home/rene\xCC\x81"), true);
    // Equality is settled first, because equal hashes are required only of equal values.
    ASSERT_EQ(composed, decomposed);
    EXPECT_EQ(std::hash<UninstallPlaces>{}(composed), std::hash<UninstallPlaces>{}(decomposed));
    // The set looks at hashes before it compares values, so differing hashes could leave both
    // spellings in it as two places.
    const std::unordered_set<UninstallPlaces> set{composed, decomposed};
    EXPECT_EQ(set.size(), 1u);
}

}  // namespace
}  // namespace uninstaller
