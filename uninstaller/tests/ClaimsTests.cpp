/*
 * Checks how an entry of the library index is matched to installed apps and how competing claims
 * on it are settled. The helpers build an entry by hand, run a ClaimCollector over a list of apps
 * and turn the claims into text. The resolution test feeds such claims, or handmade ones, to
 * Claims and looks at who wins and what stays shared. Claims name an app by its position in the
 * list passed in, so the order of that list decides the numbers expected here.
 */
#include <gtest/gtest.h>

#include "app-evidence/tests/Fixtures.h"
#include "uninstaller/Claims.h"

namespace uninstaller {
namespace {

using app_evidence::AppIdentity;
using app_evidence::LeftoverFolder;
using app_evidence::LeftoverKind;
using app_evidence::fixtures::app;

// The real path comes from dropping the "~": "~/Library/Caches/x" becomes
// "/home/u/Library/Caches/x". The folder must therefore start with "~". The item is marked as a
// directory even when its name ends in ".plist".
LibraryIndex::Entry entry(const std::string& folder, LeftoverKind kind, const std::string& name) {
    LibraryIndex::Entry e;
    e.folder = LeftoverFolder{folder, kind};
    e.name = name;
    e.logicalPath = folder + "/" + name;
    e.path = "/home/u" + e.logicalPath.substr(1);
    e.itemKind = node_model::NodeKind::directory;
    return e;
}

// The evidence here is a placeholder. A claim from the collector carries the evidence of the
// matcher that made it, so appBundle appears in none of the expected texts.
Leftover templateOf(const LibraryIndex::Entry& e) {
    return Leftover{e.path,       e.logicalPath, e.folder.kind, e.itemKind, {Evidence::appBundle()},
                    std::nullopt, false,         false};
}

// matchAll has to run before takeClaims, which hands over what the matchers gathered.
std::vector<Claim> collect(const LibraryIndex::Entry& e, const std::vector<AppIdentity>& apps,
                           std::vector<app_evidence::LaunchdJob> startedBy = {}) {
    const AppLookup lookup(apps);
    ClaimCollector collector(e, apps, lookup, templateOf(e), std::move(startedBy));
    collector.matchAll();
    return collector.takeClaims();
}

// Writes each claim as "app:evidence(value)/strength " with a trailing space. Claims are not
// sorted first, so their order is part of what the tests check. Only the first piece of evidence
// is shown, and at(0) throws if a claim has none.
std::string describe(const std::vector<Claim>& claims) {
    std::string out;
    for (const auto& claim : claims)
        out += std::to_string(claim.app) + ":" + std::string(toString(claim.leftover.evidence.at(0).kind)) + "(" +
               claim.leftover.evidence.at(0).value + ")/" + std::to_string(claim.strength) + " ";
    return out;
}

TEST(ClaimCollector, MatchersOnOneEntry) {
    // In the expected texts 0 is foo, 1 is example and 2 is bar.
    AppIdentity foo = app("/Applications/Foo.app", "com.example.foo", "Foo", "foo");
    foo.helperBundleIDs = {"com.example.foo.helper", "com.example.login"};
    foo.groupIDs = {"group.com.example"};
    AppIdentity example = app("/Applications/Example.app", "com.example", "Example");
    AppIdentity bar = app("/Applications/Bar Tool.app", "org.other.bar", "Bar Tool", "bt");
    const std::vector<AppIdentity> apps{foo, example, bar};

    // For identifiers and groups the strength is the length of the matched text: "com.example"
    // gives 11, "com.example.foo" 15 and "com.example.login" 17, so the more specific owner
    // outranks the broader one. Crash reports score 3, the length of "foo", and matches by name
    // score 0. Case is ignored, but the evidence shows the identifier as the app spells it.
    // "bartool" is merely similar to "Bar Tool" because the space is gone.
    const struct {
        LibraryIndex::Entry entry;
        std::string expected;
    } cases[] = {
        {entry("~/Library/Preferences", LeftoverKind::preferences, "com.example.foo.plist"),
         "1:bundleID(com.example)/11 0:bundleID(com.example.foo)/15 "},
        {entry("~/Library/Caches", LeftoverKind::caches, "COM.EXAMPLE.LOGIN"),
         "1:bundleID(com.example)/11 0:helperID(com.example.login)/17 "},
        {entry("~/Library/Group Containers", LeftoverKind::groupContainer, "group.com.example"),
         "0:appGroup(group.com.example)/17 "},
        {entry("~/Library/Caches", LeftoverKind::caches, "bartool"), "2:similarName(bartool)/0 "},
        {entry("~/Library/Caches", LeftoverKind::caches, "bar tool"), "2:appName(bar tool)/0 "},
        {entry("~/Library/Preferences", LeftoverKind::preferences, "bar tool"),
         ""},  // names only in caches, logs, data
        {entry("~/Library/Logs/DiagnosticReports", LeftoverKind::crashReports, "foo-2024-01-01-120000.ips"),
         "0:crashReport()/3 "},
        {entry("~/Library/Logs/DiagnosticReports", LeftoverKind::crashReports, "foo_2024-01-01.crash"),
         "0:crashReport()/3 "},
        {entry("~/Library/Logs/DiagnosticReports", LeftoverKind::crashReports, "-2024_2024.crash"), ""},
        {entry("~/Library/Caches", LeftoverKind::caches, "com.apple.foo"), ""},
        {entry("~/Library/Caches", LeftoverKind::caches, "foo"), "0:appName(foo)/0 "},
        {entry("~/Library/Caches", LeftoverKind::caches, "bt"), ""},
        {entry("~/Library/Caches", LeftoverKind::caches, "example"), "1:appName(example)/0 "},
    };
    for (const auto& c : cases) EXPECT_EQ(describe(collect(c.entry, apps)), c.expected) << c.entry.logicalPath;
}

TEST(ClaimCollector, DeveloperFoldersBelongToNoneOfTheDevelopersApps) {
    const auto cache = entry("~/Library/Caches", LeftoverKind::caches, "example");
    const AppIdentity editor = app("/Applications/Example.app", "com.example.editor", "Example");
    const AppIdentity viewer = app("/Applications/Viewer.app", "com.example.viewer", "Viewer");
    // "example" is also the developer part of both identifiers. With two different apps under
    // com.example nobody gets the folder, although the editor is itself called Example; without
    // the viewer, the match by name counts again.
    EXPECT_EQ(describe(collect(cache, {editor, viewer})), "");
    EXPECT_EQ(describe(collect(cache, {editor})), "0:appName(example)/0 ");
    // Two copies of one app do not make a shared developer.
    AppIdentity copy = editor;
    copy.path = "/Users/u/Applications/Example.app";
    EXPECT_EQ(describe(collect(cache, {editor, copy})), "0:appName(example)/0 1:appName(example)/0 ");
}

TEST(ClaimCollector, JobsBelongingToAnApp) {
    auto agent = entry("~/Library/LaunchAgents", LeftoverKind::launchAgent, "com.other.agent.plist");
    agent.job =
        app_evidence::LaunchdJob{"com.foo.agent", "/Applications/Foo.app/Contents/MacOS/agent", std::nullopt, {}};
    const AppIdentity foo = app("/Applications/Foo.app", "com.example.foo", "Foo");
    const AppIdentity other = app("/Applications/Other.app", "com.other", "Other");
    // The file name ties the entry to com.other with strength 9, while the program inside Foo.app
    // ties the job to foo with 1000, far above the length of any identifier used here.
    EXPECT_EQ(describe(collect(agent, {foo, other})), "1:bundleID(com.other)/9 0:launchdJob(com.foo.agent)/1000 ");
    // A label nested under an app's identifier ties the job to that app too.
    agent.job->label = "com.other.agent";
    // Foo still owns the job through its program and other now owns it through the label, so both
    // hold a claim of 1000. The claim other has from the file name stays as a separate one.
    EXPECT_EQ(describe(collect(agent, {foo, other})),
              "1:bundleID(com.other)/9 0:launchdJob(com.other.agent)/1000 1:launchdJob(com.other.agent)/1000 ");
}

TEST(Claims, Resolution) {
    const auto prefs = entry("~/Library/Preferences", LeftoverKind::preferences, "com.example.foo.plist");
    const AppIdentity foo = app("/Applications/Foo.app", "com.example.foo", "Foo");
    AppIdentity copy = foo;
    copy.path = "/home/u/Applications/Foo.app";
    {  // two copies of one app: shared
        Claims claims;
        claims.add(collect(prefs, {foo, copy}));
        const auto resolution = claims.resolve();
        // Both copies claim with the same confidence and strength, so neither wins. The entry's
        // full path goes to the shared set and no app gets an item.
        EXPECT_TRUE(resolution.byApp.empty());
        EXPECT_EQ(resolution.shared, (std::set<std::string>{prefs.path}));
    }
    {  // a launchd claim beats an identifier claim of another app; the winner keeps both pieces
        auto agent = entry("~/Library/LaunchAgents", LeftoverKind::launchAgent, "com.other.agent.plist");
        agent.job =
            app_evidence::LaunchdJob{"com.foo.agent", "/Applications/Foo.app/Contents/MacOS/a", std::nullopt, {}};
        AppIdentity fooWithOther = foo;
        // The helper identifier equals the file name without its suffix, which gives foo a second
        // claim on the same entry beside the one from the job.
        fooWithOther.helperBundleIDs = {"com.other.agent"};
        const AppIdentity other = app("/Applications/Other.app", "com.other", "Other");
        Claims claims;
        claims.add(collect(agent, {fooWithOther, other}));
        const auto resolution = claims.resolve();
        ASSERT_EQ(resolution.byApp.count(0), 1u);
        // The winner's claims are merged into one leftover that keeps the evidence of both, while
        // nothing of the losing app's claim remains.
        EXPECT_EQ(resolution.byApp.at(0)[0].evidence, (std::vector<Evidence>{Evidence::helperID("com.other.agent"),
                                                                             Evidence::launchdJob("com.foo.agent")}));
        EXPECT_TRUE(resolution.shared.empty());
    }
    {  // strong beats medium whatever the strengths; a lone weak claim wins; the order of paths
        const auto a = entry("~/Library/Caches", LeftoverKind::caches, "Item 10");
        const auto b = entry("~/Library/Caches", LeftoverKind::caches, "item 2");
        Leftover strong = templateOf(a), medium = templateOf(a), weak = templateOf(b);
        strong.evidence = {Evidence::bundleID("x")};
        medium.evidence = {Evidence::appName("Item 10")};
        weak.evidence = {Evidence::similarName("item 2")};
        Claims claims;
        // The two medium claims tie at 500, yet the strong claim wins with a strength of 1:
        // confidence is compared first, and strength matters only between claims of equal
        // confidence.
        claims.add(Claim{1, medium, 500});
        claims.add(Claim{2, medium, 500});
        claims.add(Claim{0, strong, 1});
        claims.add(Claim{0, weak, 0});
        const auto resolution = claims.resolve();
        ASSERT_EQ(resolution.byApp.size(), 1u);
        const auto& won = resolution.byApp.at(0);
        ASSERT_EQ(won.size(), 2u);
        // Paths are ordered without regard to case and with numbers compared by value, so 2 comes
        // before 10. Plain byte order would put "Item 10" first, both for its capital letter and
        // for the digit 1.
        EXPECT_EQ(won[0].logicalPath, "~/Library/Caches/item 2");
        EXPECT_EQ(won[1].logicalPath, "~/Library/Caches/Item 10");
    }
    {  // equal confidence, different strength: the stronger wins, in either order of claims
        const auto a = entry("~/Library/Caches", LeftoverKind::caches, "x");
        Leftover l = templateOf(a);
        l.evidence = {Evidence::bundleID("x")};
        for (bool reversed : {false, true}) {
            Claims claims;
            // Confidence is the same on both sides, so 7 beats 5. Swapping the claims shows that
            // the result does not depend on which was added first.
            std::vector<Claim> both{Claim{0, l, 5}, Claim{1, l, 7}};
            if (reversed) std::swap(both[0], both[1]);
            claims.add(both);
            const auto resolution = claims.resolve();
            EXPECT_EQ(resolution.byApp.count(1), 1u);
            EXPECT_EQ(resolution.byApp.count(0), 0u);
        }
    }
}

// Holds AppLookup::jobOwners to the answers of LaunchdJob::belongsTo, asked app by app. No owner
// is written out here: whoever changes the rule in one of the two must change the other. The
// expected positions rise, so jobOwners must return them in list order and without repeats.
TEST(AppLookup, JobOwnersAreTheAppsTheJobBelongsTo) {
    AppIdentity foo = app("/Applications/Foo.app", "com.example.foo", "Foo");
    foo.helperBundleIDs = {"com.example.foo.helper", "org.shared.login"};
    AppIdentity fooCopy = app("/Applications/Old/Foo.app", "COM.EXAMPLE.FOO", "Foo");
    AppIdentity image = app("/home/u/Applications/Tool-1.AppImage", "appimage.tool", "Tool");
    AppIdentity flatpak = app("/var/lib/flatpak/app/org.example.Paint", "org.example.Paint", "Paint");
    // A path ending in a slash, an identifier ending in a dot and an empty identifier are the edge
    // cases for joining prefixes.
    AppIdentity trailing = app("/Applications/Trail.app/", "com.trail.", "Trail");
    AppIdentity empty = app("/Applications/Empty.app", "", "Empty");
    const std::vector<AppIdentity> apps{foo, fooCopy, image, flatpak, trailing, empty};
    using Job = app_evidence::LaunchdJob;
    // Many jobs are near misses of one another: "com.example.foobar" continues the identifier
    // without a dot, the path of a bundle comes with and without a slash or something inside it,
    // and the AppImage appears both as a file and as if it were a folder. Letter case varies, and
    // empty labels and arguments meet the app with the empty identifier.
    const std::vector<Job> jobs{
        {"com.example.foo", std::nullopt, std::nullopt, {}},
        {"Com.Example.Foo.Agent.X", std::nullopt, std::nullopt, {}},
        {"com.example.foobar", std::nullopt, std::nullopt, {}},
        {"org.shared.login.x", "/usr/bin/true", std::nullopt, {}},
        {"x", "/Applications/Foo.app/Contents/MacOS/x", std::nullopt, {}},
        {"x", "/Applications/Foo.app/", std::nullopt, {}},
        {"x", "/Applications/Foo.app", std::nullopt, {}},
        {"x", "/Applications/Old/Foo.app/x", std::nullopt, {}},
        {"x", "/home/u/Applications/Tool-1.AppImage", std::nullopt, {}},
        {"x", "/home/u/Applications/Tool-1.AppImage/inner", std::nullopt, {}},
        {"x", "/usr/bin/flatpak", std::nullopt, {"ORG.EXAMPLE.PAINT", "com.example.foo.helper"}},
        {"x", "/Applications/Trail.app//bin", std::nullopt, {}},
        {"com.trail..x", std::nullopt, std::nullopt, {}},
        {".x", "relative", std::nullopt, {""}},
        {"", std::nullopt, std::nullopt, {}},
    };
    const AppLookup lookup(apps);
    for (const auto& job : jobs) {
        std::vector<std::size_t> expected;
        for (std::size_t i = 0; i < apps.size(); ++i)
            if (job.belongsTo(apps[i])) expected.push_back(i);
        EXPECT_EQ(lookup.jobOwners(job, apps), expected) << job.label << " " << job.program.value_or("-");
    }
}

}  // namespace
}  // namespace uninstaller
