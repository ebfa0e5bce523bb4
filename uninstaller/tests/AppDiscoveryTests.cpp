/*
 * Checks which applications discovery finds on disk, in what order, and when a bundle identifier
 * counts as installed. Most tests lay out real bundles, AppImage files and Flatpak folders below a
 * temporary folder and pass its root and home through UninstallPlaces, so the machine's own
 * applications play no part. FixtureApps mixes applications that must be found with near misses
 * that must not. The installed check is tested twice: with FakeIndex, whose answer each case sets,
 * and with HomeAppIndex over the fixture.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app-evidence/tests/Fixtures.h"
#include "support/testing/TempFolder.h"
#include "uninstaller/AppDiscovery.h"

namespace uninstaller {
namespace {

using app_evidence::fixtures::makeBundle;
using app_evidence::fixtures::writeFile;
using support::testing::TempFolder;

// Lays out one deployed application as Flatpak does: application, architecture, branch, commit.
// The links are relative, so current leads to x86_64/stable and active from there to abc. The
// folders have to exist before the links are made in them.
void makeFlatpak(const std::string& installation, const std::string& id, const std::string& name) {
    const std::string commit = installation + "/app/" + id + "/x86_64/stable/abc";
    writeFile(commit + "/metadata", "[Application]\nname=" + id + "\ncommand=run\n");
    writeFile(commit + "/export/share/applications/" + id + ".desktop", "[Desktop Entry]\nName=" + name + "\n");
    std::filesystem::create_directories(commit + "/files");
    std::filesystem::create_directory_symlink("abc", installation + "/app/" + id + "/x86_64/stable/active");
    std::filesystem::create_directory_symlink("x86_64/stable", installation + "/app/" + id + "/current");
}

// folder has to stay the first member, because root and home are initialised from it in order of
// declaration.
struct FixtureApps {
    TempFolder folder;
    std::string root = folder.file("root");
    std::string home = folder.file("home");
    FixtureApps() {
        makeBundle(root + "/Applications/App 10.app",
                   {{"CFBundleIdentifier", "com.example.ten"}, {"CFBundleName", "App 10"}});
        makeBundle(root + "/Applications/App 2.app",
                   {{"CFBundleIdentifier", "com.example.two"}, {"CFBundleName", "App 2"}});
        // Has no CFBundleName, so the expected name "Terminal" can only come from the file name.
        // It lies one folder below Applications, which is still searched; Deep.app lies two below
        // and is not expected.
        makeBundle(root + "/Applications/Utilities/Terminal.app", {{"CFBundleIdentifier", "com.example.terminal"}});
        makeBundle(root + "/Applications/Tools/Dev/Deep.app", {{"CFBundleIdentifier", "com.example.deep"}});
        makeBundle(root + "/Applications/.Hidden.app", {{"CFBundleIdentifier", "com.example.hidden"}});
        // A plain file with the ending of a bundle, which must not be listed.
        writeFile(root + "/Applications/Plain.app", "");
        makeBundle(home + "/Applications/beta.app", {{"CFBundleIdentifier", "com.example.beta"}});
        // The literal is split after \x7f because a hex escape takes every hex digit that follows,
        // and the E of "ELF" is one. The expected name is "Alpha", without the version and the
        // ending.
        writeFile(home + "/Applications/Alpha-1.0.AppImage",
                  "\x7f"
                  "ELF");
        std::filesystem::create_directories(root + "/elsewhere");
        makeBundle(root + "/elsewhere/Linked.app", {{"CFBundleIdentifier", "com.example.linked"}});
        // Linked.app can be reached from Applications only through this link, and its absence from
        // the expected names shows that the search does not follow it.
        std::filesystem::create_directory_symlink(root + "/elsewhere", root + "/Applications/Via Link");
        makeFlatpak(root + "/var/lib/flatpak", "org.example.Editor", "Editor");
        makeFlatpak(home + "/.local/share/flatpak", "org.example.Player", "Player");
    }
};

std::vector<std::string> names(const std::vector<app_evidence::AppIdentity>& apps) {
    std::vector<std::string> out;
    for (const auto& app : apps) out.push_back(app.name);
    return out;
}

TEST(AppDiscovery, FindsBundlesAppImagesAndFlatpakAppsInTheirPlaces) {
    FixtureApps fixture;
    const UninstallPlaces places(rules::PathContext(fixture.root, fixture.home), true);
    const auto apps = AppDiscovery::installedApps(places, true, {});
    // The order is part of the check. Numbers compare by value, so App 2 comes before App 10, and
    // case is ignored, so beta comes before Editor; a plain byte comparison would swap the first
    // pair and put beta last.
    EXPECT_EQ(names(apps),
              (std::vector<std::string>{"Alpha", "App 2", "App 10", "beta", "Editor", "Player", "Terminal"}));
    for (const auto& app : apps) {
        if (app.name == "Player") {
            // The path is the application's folder in the installation, not the commit folder
            // below it that holds the metadata.
            EXPECT_EQ(app.path, fixture.home + "/.local/share/flatpak/app/org.example.Player");
        }
    }
}

// The fixture bundle has no team identifier, so finding the marker in the result proves that the
// identity came from the map and not from disk.
TEST(AppDiscovery, KnownIdentitiesAreKeptWhenTheyDidNotChange) {
    FixtureApps fixture;
    const UninstallPlaces places(rules::PathContext(fixture.root, fixture.home), true);
    const std::string path = fixture.root + "/Applications/App 2.app";
    auto known = app_evidence::AppIdentity::read(path, true).value();
    known.teamID = "ABCDE12345";  // marks the kept value
    std::map<std::string, app_evidence::AppIdentity> byPath{{path, known}};
    auto apps = AppDiscovery::installedApps(places, false, byPath);
    auto found = std::find_if(apps.begin(), apps.end(), [&](const auto& app) { return app.path == path; });
    ASSERT_NE(found, apps.end());
    EXPECT_EQ(found->teamID, "ABCDE12345");
    // A changed version reads the bundle again.
    byPath[path].version = "9";
    // Assigning to apps invalidates found, which is why the search is repeated. The version in the
    // map no longer agrees with the bundle, so the entry is dropped and the marker goes with it.
    apps = AppDiscovery::installedApps(places, false, byPath);
    found = std::find_if(apps.begin(), apps.end(), [&](const auto& app) { return app.path == path; });
    ASSERT_NE(found, apps.end());
    EXPECT_FALSE(found->teamID);
}

// Two folders between home and the application are accepted, three are not. Library, hidden
// folders, node_modules, build, names ending in .noindex and the inside of another bundle are
// refused. Folder names compare as a whole, so Build2 passes where build does not.
TEST(AppDiscovery, SearchResultsBelowTheHomeFolder) {
    const struct {
        const char* path;
        bool taken;
    } cases[] = {
        {"/h/Downloads/X.app", true},
        {"/h/X.app", true},
        {"/h/A/B/X.app", true},
        {"/h/A/B/C/X.app", false},
        {"/h/Library/X.app", false},
        {"/h/.hidden/X.app", false},
        {"/h/Dev/node_modules/X.app", false},
        {"/h/Foo.app/Contents/X.app", false},
        {"/h/Old.noindex/X.app", false},
        {"/elsewhere/X.app", false},
        {"/h", false},
        {"/h/A/build/X.app", false},
        {"/h/A/Build2/X.app", true},
    };
    for (const auto& c : cases) EXPECT_EQ(AppDiscovery::isSearchResultTaken("/h", c.path), c.taken) << c.path;
}

// Runs the same limits through a real walk of the disk. Outer.app is reported, but the walk does
// not go down into it, so Inner.app stays out.
TEST(AppDiscovery, TheHomeSearchIsBounded) {
    TempFolder home;
    makeBundle(home.file("Downloads/X.app"), {{"CFBundleIdentifier", "com.example.x"}});
    makeBundle(home.file("A/B/Y.app"), {{"CFBundleIdentifier", "com.example.y"}});
    makeBundle(home.file("A/B/C/Z.app"), {{"CFBundleIdentifier", "com.example.z"}});
    makeBundle(home.file("Dev/node_modules/N.app"), {{"CFBundleIdentifier", "com.example.n"}});
    makeBundle(home.file("Library/L.app"), {{"CFBundleIdentifier", "com.example.l"}});
    makeBundle(home.file("Outer.app/Contents/Inner.app"), {{"CFBundleIdentifier", "com.example.inner"}});
    // Outer.app is expected although its property list is empty, and so is the empty
    // Tool.AppImage: the search goes by names and leaves reading the contents to others.
    writeFile(home.file("Outer.app/Contents/Info.plist"), "");
    writeFile(home.file("Apps/Tool.AppImage"), "");
    const HomeAppIndex index(UninstallPlaces(rules::PathContext("/", home.path()), true));
    auto found = index.searchApps(home.path());
    // The order of the walk is not part of the check, so the expected paths have to be written in
    // byte order.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{home.file("A/B/Y.app"), home.file("Apps/Tool.AppImage"),
                                               home.file("Downloads/X.app"), home.file("Outer.app")}));
}

// Separates two answers that must not be confused: no value means the index cannot tell, while an
// empty list means it knows of no such application.
struct FakeIndex final : AppIndex {
    std::optional<std::vector<std::string>> answer;
    std::vector<std::string> searchApps(const std::string&) const override { return {}; }
    std::optional<std::vector<std::string>> registeredApps(const std::string&) const override { return answer; }
};

// All three bundles carry the identifier asked for, so only their place can rule them out. An
// index that cannot tell gives true, so doubt never turns an application into a removed one. A
// single real path is enough, even beside one that is gone.
TEST(AppDiscovery, InstalledUnlessOnlyTrashedLinkedOrGoneAndInstalledWhenInDoubt) {
    TempFolder folder;
    makeBundle(folder.file("Apps/Real.app"), {{"CFBundleIdentifier", "com.example.real"}});
    makeBundle(folder.file(".Trash/Trashed.app"), {{"CFBundleIdentifier", "com.example.real"}});
    makeBundle(folder.file(".local/share/Trash/files/Trashed.app"), {{"CFBundleIdentifier", "com.example.real"}});
    ::symlink(folder.file("Apps/Real.app").c_str(), folder.file("Link.app").c_str());
    FakeIndex index;
    const struct {
        std::optional<std::vector<std::string>> registered;
        bool installed;
    } cases[] = {
        {std::nullopt, true},
        {std::vector<std::string>{}, false},
        {std::vector<std::string>{folder.file(".Trash/Trashed.app"),
                                  folder.file(".local/share/Trash/files/Trashed.app"), folder.file("Link.app"),
                                  folder.file("Gone.app")},
         false},
        {std::vector<std::string>{folder.file("Gone.app"), folder.file("Apps/Real.app")}, true},
    };
    for (const auto& c : cases) {
        index.answer = c.registered;
        EXPECT_EQ(AppDiscovery::isInstalled("com.example.real", index), c.installed);
    }
}

// The first query is in capitals and still finds the bundle, so identifiers compare without case.
// The AppImage is known by an identifier made from its file name, appimage.alpha. For the removed
// one the index has to return an empty list, since no value would count as installed.
TEST(AppDiscovery, TheHomeIndexKnowsAppsInEveryPlace) {
    FixtureApps fixture;
    const HomeAppIndex index(UninstallPlaces(rules::PathContext(fixture.root, fixture.home), true));
    EXPECT_EQ(index.registeredApps("COM.EXAMPLE.TERMINAL"),
              (std::vector<std::string>{fixture.root + "/Applications/Utilities/Terminal.app"}));
    EXPECT_EQ(index.registeredApps("org.example.Editor"),
              (std::vector<std::string>{fixture.root + "/var/lib/flatpak/app/org.example.Editor"}));
    EXPECT_TRUE(AppDiscovery::isInstalled("org.example.Player", index));
    EXPECT_TRUE(AppDiscovery::isInstalled("appimage.alpha", index));
    EXPECT_FALSE(AppDiscovery::isInstalled("com.example.removed", index));
}

}  // namespace
}  // namespace uninstaller
