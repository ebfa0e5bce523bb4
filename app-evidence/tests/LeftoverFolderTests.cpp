/*
 * Fixes the table of folders in which an app's leftovers are looked up, and the kind each path is
 * given. Kinds round-trip through their names and JSON, and they decide what may be preselected
 * for the user. The folder table then turns a path into a kind or into its direct parent folder,
 * and separate checks mark paths as personal or system data. Counts and positions are asserted
 * exactly, so adding a folder means updating the numbers here too.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "app-evidence/LeftoverFolder.h"

namespace app_evidence {
namespace {

// The spellings are also the JSON form, so renaming a kind changes what decode accepts. The list
// pins their order as well, because the strings built further down follow the order of
// allLeftoverKinds.
TEST(LeftoverKind, StringsAndGroups) {
    std::vector<std::string> names;
    for (auto kind : allLeftoverKinds) {
        names.emplace_back(toString(kind));
        EXPECT_EQ(leftoverKindFromString(toString(kind)), kind);
        // The name is wrapped in quotes because decode takes JSON text, in which a string carries
        // its quotes.
        EXPECT_EQ(support::json::decode<LeftoverKind>("\"" + std::string(toString(kind)) + "\"").value(), kind);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"app", "caches", "logs", "crashReports", "preferences", "savedState",
                                               "webData", "scripts", "launchAgent", "launchDaemon", "helperTool",
                                               "plugIn", "appData", "container", "groupContainer", "other"}));
    // Names are compared with case: groupContainer is a kind, GroupContainer is not. A JSON number
    // is refused too, so a kind cannot be given by its position.
    EXPECT_FALSE(leftoverKindFromString("GroupContainer"));
    EXPECT_FALSE(support::json::decode<LeftoverKind>("\"GroupContainer\""));
    EXPECT_FALSE(support::json::decode<LeftoverKind>("3"));

    // Each string collects the names for which one predicate holds, with a space after each, so a
    // single comparison checks membership and order. The final space belongs to the expected text.
    std::string work, preselectable, background;
    for (auto kind : allLeftoverKinds) {
        if (mayHoldUserWork(kind)) work += std::string(toString(kind)) + " ";
        if (isPreselectable(kind)) preselectable += std::string(toString(kind)) + " ";
        if (isBackgroundItem(kind)) background += std::string(toString(kind)) + " ";
        // The rule to keep when adding a kind: whatever may hold a user's own work must not be
        // preselected. A kind may be in neither group, as plugIn is.
        EXPECT_FALSE(mayHoldUserWork(kind) && isPreselectable(kind)) << toString(kind);
    }
    EXPECT_EQ(work, "scripts appData container groupContainer other ");
    EXPECT_EQ(preselectable,
              "app caches logs crashReports preferences savedState webData launchAgent launchDaemon helperTool ");
    EXPECT_EQ(background, "launchAgent launchDaemon helperTool ");
}

// The table is one sequence of blocks: indexes 0 to 17 are user folders, 18 to 25 start with
// ~/.var/app, and 26 to 36 are system-wide. Inserting a folder shifts every later index used
// below.
TEST(LeftoverFolder, Tables) {
    EXPECT_EQ(LeftoverFolder::userFolders().size(), 18u);
    EXPECT_EQ(LeftoverFolder::systemFolders().size(), 11u);
    ASSERT_EQ(LeftoverFolder::all().size(), 18u + 8u + 11u);
    EXPECT_EQ(LeftoverFolder::all().front().logicalPath, "~/Library/Application Scripts");
    EXPECT_EQ(LeftoverFolder::all()[18].logicalPath, "~/.var/app");
    EXPECT_EQ(LeftoverFolder::all()[26].logicalPath, "/Library/Application Support");
    for (std::size_t i = 0; i < LeftoverFolder::all().size(); ++i)
        EXPECT_EQ(LeftoverFolder::all()[i].isSystemWide(), i >= 26) << i;
    // 18 + 8 + 11 makes 37, so a set of the same size proves that no entry is repeated.
    std::unordered_set<LeftoverFolder> unique(LeftoverFolder::all().begin(), LeftoverFolder::all().end());
    EXPECT_EQ(unique.size(), 37u);

    const auto& shared = LeftoverFolder::sharedFolderPaths();
    EXPECT_TRUE(shared.contains("~/Library/Caches"));
    EXPECT_TRUE(shared.contains("/opt/homebrew"));
    EXPECT_TRUE(shared.contains("~/.local/share"));
    EXPECT_FALSE(shared.contains("~/Library/Caches/com.example.app"));
    EXPECT_TRUE(shared.contains("~/.config/systemd"));
    EXPECT_TRUE(shared.contains("~/.var/app"));
    // 15 shared places, 9 more in the home data folders, every known folder ("~/.cache", "~/.config",
    // "~/.local/share" and "~/.local/state" are both).
    EXPECT_EQ(shared.size(), 15u + 9u + 36u - 4u);
}

// The deepest matching folder decides. A file in ~/.config/systemd/user is a launch agent, but
// ~/.config/systemd/other matches only ~/.config and falls back to preferences.
TEST(LeftoverFolder, HomeDataFoldersMapOntoTheKinds) {
    const struct {
        const char* path;
        LeftoverKind kind;
    } cases[] = {
        {"~/.var/app/org.example.Editor", LeftoverKind::container},
        {"~/.config/example", LeftoverKind::preferences},
        {"~/.config/autostart/example.desktop", LeftoverKind::launchAgent},
        {"~/.config/systemd/user/example.service", LeftoverKind::launchAgent},
        {"~/.config/systemd/other", LeftoverKind::preferences},
        {"~/.cache/example", LeftoverKind::caches},
        {"~/.local/share/example", LeftoverKind::appData},
        {"~/.local/share/applications/example.desktop", LeftoverKind::preferences},
        {"~/.local/state/example", LeftoverKind::appData},
        {"~/.local/bin/example", LeftoverKind::other},
    };
    for (const auto& c : cases) EXPECT_EQ(LeftoverFolder::kindOfPath(c.path), c.kind) << c.path;
    EXPECT_EQ(LeftoverFolder::parentFolder("~/.config/autostart/x.desktop")->kind, LeftoverKind::launchAgent);
    for (const auto& folder : LeftoverFolder::homeDataFolders()) EXPECT_FALSE(folder.isSystemWide());
}

// Kinds apply at any depth below a known folder, and the folder itself is other unless a slash
// follows it. Names match as whole parts, so CachesOld does not count as Caches.
TEST(LeftoverFolder, KindAndParentOfPaths) {
    const struct {
        const char* path;
        LeftoverKind kind;
    } kinds[] = {
        {"~/Library/Logs/DiagnosticReports/Foo.crash", LeftoverKind::crashReports},
        {"~/Library/Logs/Foo/bar.log", LeftoverKind::logs},
        {"~/Library/Preferences/ByHost/x.plist", LeftoverKind::preferences},
        {"~/Library/Caches", LeftoverKind::other},
        {"~/Library/Caches/", LeftoverKind::caches},
        {"/Library/Audio/Plug-Ins/HAL/x.driver", LeftoverKind::plugIn},
        {"/Library/Audio/Plug-Ins/Components/x", LeftoverKind::other},
        {"~/Documents/x", LeftoverKind::other},
        {"~/Library/Application Support/CrashReporter/x", LeftoverKind::crashReports},
        {"~/Library/Application Support/Foo", LeftoverKind::appData},
        {"~/Library/CachesOld/x", LeftoverKind::other},
    };
    for (const auto& c : kinds) EXPECT_EQ(LeftoverFolder::kindOfPath(c.path), c.kind) << c.path;

    EXPECT_EQ(LeftoverFolder::parentFolder("~/Library/Caches/com.example.app"),
              (LeftoverFolder{"~/Library/Caches", LeftoverKind::caches}));
    // Unlike kindOfPath, parentFolder accepts only a direct child: data lies two levels below
    // ~/Library/Caches and gets no folder.
    EXPECT_FALSE(LeftoverFolder::parentFolder("~/Library/Caches/com.example.app/data"));
    EXPECT_FALSE(LeftoverFolder::parentFolder("/Library"));
    EXPECT_FALSE(LeftoverFolder::parentFolder("Library"));
    EXPECT_EQ(LeftoverFolder::parentFolder("/Library/LaunchDaemons/x.plist")->kind, LeftoverKind::launchDaemon);
}

// The folder itself counts as personal, as does everything under it, but only with the leading
// tilde and a whole-part match.
TEST(LeftoverFolder, PersonalAndSystemData) {
    EXPECT_TRUE(LeftoverFolder::isPersonal("~/Documents"));
    EXPECT_TRUE(LeftoverFolder::isPersonal("~/Documents/x"));
    EXPECT_FALSE(LeftoverFolder::isPersonal("~/DocumentsOld"));
    EXPECT_FALSE(LeftoverFolder::isPersonal("/Documents"));

    EXPECT_TRUE(LeftoverFolder::isSystemData("~/Library/Application Support/AddressBook/x"));
    EXPECT_TRUE(LeftoverFolder::isSystemData("~/Library/Containers/FileProvider"));
    // A doubled slash does not hide the name: the path is judged as ~/Library/Caches/CloudDocs.
    EXPECT_TRUE(LeftoverFolder::isSystemData("~/Library/Caches//CloudDocs"));
    EXPECT_FALSE(LeftoverFolder::isSystemData("~/Library/Application Support/Example"));
    // The container folder alone is not system data; a listed name has to follow, and in a
    // suitable place, as the ~/Documents row shows.
    EXPECT_FALSE(LeftoverFolder::isSystemData("~/Library/Containers"));
    EXPECT_FALSE(LeftoverFolder::isSystemData("~/Documents/AddressBook"));
}

}  // namespace
}  // namespace app_evidence
