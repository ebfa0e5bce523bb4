// The installed applications by desktop-file id, over fixture folders that stand for the user's and
// the system's applications folders.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/desktop/DesktopApplications.h"
#include "support/testing/TempFolder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Creates missing parent folders and replaces a file already there. Binary mode keeps the bytes as
// given, and the temporary stream closes at the end of the statement, so the text is in the file
// before the next look-up.
void write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(DesktopApplications, DisplayNamesOfEntryTexts) {
    // Most specific first, the order localeKeys gives. French is absent, so the entry with only
    // Name[fr] must fall back to its plain Name.
    const std::vector<std::string> german{"de_CH", "de"};
    struct Case {
        const char* text;
        std::optional<std::string> expected;
    };
    // In the "Two\\sWords" row the file text holds a backslash and an s, which must come out as a
    // space, while the blanks around "=" and the trailing blank and carriage return are dropped.
    const Case cases[] = {
        {"[Desktop Entry]\nType=Application\nName=Notes\n", "Notes"},
        {"[Desktop Entry]\nName=Notes\nName[de]=Notizen\nType=Application\n", "Notizen"},
        // The more specific locale wins whatever the order of the lines.
        {"[Desktop Entry]\nType=Application\nName[de_CH]=Notizä\nName[de]=Notizen\nName=Notes\n", "Notizä"},
        {"[Desktop Entry]\nType=Application\nName[fr]=Notes FR\nName=Notes\n", "Notes"},
        {"# comment\n[Desktop Entry]\r\nType = Application\r\nName = Two\\sWords \r\n", "Two Words"},
        // Keys of an action group are not the entry's.
        {"[Desktop Entry]\nType=Application\nName=Main\n[Desktop Action new]\nName[de]=Neu\n", "Main"},
        {"[Desktop Entry]\nType=Link\nName=Site\n", std::nullopt},
        {"[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\n", std::nullopt},
        {"[Desktop Entry]\nType=Application\n", std::nullopt},
        {"[Other]\nType=Application\nName=Other\n", std::nullopt},
        {"\xff\xfe not an entry", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(desktopEntryDisplayName(c.text, german), c.expected) << c.text;
}

TEST(DesktopApplications, LocaleKeys) {
    using V = std::vector<std::string>;
    // The encoding is dropped and the modifier kept. The country with no modifier ("de_CH") comes
    // before the modifier with no country ("de@euro").
    EXPECT_EQ(localeKeys("de_CH.UTF-8@euro"), (V{"de_CH@euro", "de_CH", "de@euro", "de"}));
    EXPECT_EQ(localeKeys("pt_BR.UTF-8"), (V{"pt_BR", "pt"}));
    EXPECT_EQ(localeKeys("fr"), (V{"fr"}));
    EXPECT_EQ(localeKeys("C.UTF-8"), V{});
    EXPECT_EQ(localeKeys("POSIX"), V{});
    EXPECT_EQ(localeKeys(""), V{});
}

TEST(DesktopApplications, FirstFolderWinsAndChangesAreSeen) {
    support::testing::TempFolder root("pardle-desktop-apps");
    const fs::path user = root.path() + "/user/applications";
    const fs::path system = root.path() + "/system/applications";
    const std::string app = "[Desktop Entry]\nType=Application\nName=";
    // The same id has a different name in each folder, so the result tells which folder won.
    write(user / "org.example.Notes.desktop", app + "My Notes\n");
    write(system / "org.example.Notes.desktop", app + "Notes\n");
    write(system / "org.example.Tool.desktop", app + "Tool\nName[de]=Werkzeug\n");
    // A hidden entry of the user's hides the system's; a link, a folder and an unreadable name are skipped.
    write(user / "org.example.Gone.desktop", app + "Gone\nHidden=true\n");
    // This entry would be found on its own, so a look-up returning none proves that the user's
    // hidden entry claims the id instead of being passed over.
    write(system / "org.example.Gone.desktop", app + "Gone\n");
    write(system / "org.example.Site.desktop", "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org\n");
    write(system / "broken.desktop", "\x01\x02");
    // The name ends like an entry's, so only being a folder can rule it out; notes.txt below is
    // the reverse, a valid entry text under the wrong extension.
    fs::create_directories(system / "folder.desktop");
    write(system / "notes.txt", app + "Text\n");

    // The missing folder stands in the middle to show that the folders after it are still read.
    DesktopApplications applications({user.string(), root.path() + "/missing/applications", system.string()}, {"de"});
    EXPECT_EQ(applications.displayName("org.example.Notes"), "My Notes");
    EXPECT_EQ(applications.displayName("org.example.Tool"), "Werkzeug");
    EXPECT_EQ(applications.displayName("org.example.Gone"), std::nullopt);
    EXPECT_EQ(applications.displayName("org.example.Site"), std::nullopt);
    EXPECT_EQ(applications.displayName("broken"), std::nullopt);
    EXPECT_EQ(applications.displayName("notes"), std::nullopt);
    // Notes counts once though two folders hold it, and Tool is the other.
    EXPECT_EQ(applications.count(), 2u);

    // An application installed, one removed, one renamed: the next look-up sees them.
    write(system / "org.example.New.desktop", app + "New\n");
    // Removing the user's entry must uncover the system's one, so dropping the id from the index
    // would not be enough.
    fs::remove(user / "org.example.Notes.desktop");
    // The new text has no Name[de], so "Werkzeug" must give way to the plain name.
    write(system / "org.example.Tool.desktop", app + "Tool 2\n");
    EXPECT_EQ(applications.displayName("org.example.New"), "New");
    EXPECT_EQ(applications.displayName("org.example.Notes"), "Notes");
    EXPECT_EQ(applications.displayName("org.example.Tool"), "Tool 2");
}

TEST(DesktopApplications, FoldersFromTheEnvironment) {
    ::setenv("HOME", "/home/ann", 1);
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_DATA_DIRS");
    using V = std::vector<std::string>;
    EXPECT_EQ(DesktopApplications::folders(),
              (V{"/home/ann/.local/share/applications", "/usr/local/share/applications", "/usr/share/applications"}));
    ::setenv("XDG_DATA_HOME", "/data/ann", 1);
    ::setenv("XDG_DATA_DIRS", "/opt/share:relative:/opt/share/:/usr/share", 1);
    // "relative" is left out because it is no absolute path, and "/opt/share/" is the same folder
    // as "/opt/share", so it is listed once. Setting XDG_DATA_DIRS also replaces the default
    // "/usr/local/share".
    EXPECT_EQ(DesktopApplications::folders(),
              (V{"/data/ann/applications", "/opt/share/applications", "/usr/share/applications"}));
    ::setenv("LC_ALL", "", 1);
    ::setenv("LC_MESSAGES", "sv_SE.UTF-8", 1);
    // An empty LC_ALL counts as unset, so LC_MESSAGES decides.
    EXPECT_EQ(DesktopApplications::languages(), (V{"sv_SE", "sv"}));
}

}  // namespace
}  // namespace platform
