// Desktop entry texts: which lines are the entry's keys, the escapes of their values, and the data
// folders the environment names.

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/desktop-entry/DesktopEntryText.h"
#include "platform/desktop-entry/testing/DisputedEntry.h"

namespace platform {
namespace {

using namespace std::literals;

// Runs each text through `readDesktopEntryKeys` with the same two languages and compares the raw
// views, so escapes such as "\s" are expected still in place.
TEST(DesktopEntryText, KeysOfTheEntryGroup) {
    // Most wanted first: index 0 is the Swiss locale, index 1 plain German. The language indexes
    // checked at the end refer to this order.
    const std::vector<std::string> german{"de_CH", "de"};
    struct Case {
        const char* label;
        std::string_view text;
        bool visible;
        std::string_view name, localizedName, icon, exec, flatpak;
    };
    // The expected columns follow the order of the fields in `Case`. The text with a NUL byte
    // needs the `sv` suffix: built from a plain literal, the view would end at the NUL and the
    // lines after it would go untested.
    const Case cases[] = {
        {"an application", "[Desktop Entry]\nType=Application\nName=Notes\nIcon=notes\nExec=notes %U\n", true, "Notes",
         "", "notes", "notes %U", ""},
        {"blanks, comments, CR LF and lines without a key",
         "# comment\n\n[Desktop Entry]\r\n  Type = Application \r\nName = Two\\sWords \r\nno key here\n", true,
         "Two\\sWords", "", "", "", ""},
        {"the more specific locale wins whatever the order",
         "[Desktop Entry]\nType=Application\nName[de]=Notizen\nName[de_CH]=Notizä\nName[fr]=Notes FR\nName=Notes\n",
         true, "Notes", "Notizä", "", "", ""},
        {"an action group after the entry is not the entry's",
         "[Desktop Entry]\nType=Application\nName=Main\n[Desktop Action new]\nName=New\nName[de]=Neu\nExec=new\n", true,
         "Main", "", "", "", ""},
        {"a group before the entry is skipped", "[Other]\nName=Other\n[Desktop Entry]\nType=Application\nName=Main\n",
         true, "Main", "", "", "", ""},
        {"the last line of a key counts, an empty one too",
         "[Desktop Entry]\nType=Application\nName=A\nName=B\nIcon=one\nIcon=\nExec=a\nExec=\nX-Flatpak=org.x.A\n", true,
         "B", "", "", "", "org.x.A"},
        {"a later line of the same locale counts",
         "[Desktop Entry]\nType=Application\nName=N\nName[de]=Eins\nName[de]=Zwei\n", true, "N", "Zwei", "", "", ""},
        {"the entry group written again continues",
         "[Desktop Entry]\nType=Application\nName=A\n[Desktop Action a]\nIcon=action\n[Desktop Entry]\nIcon=app\n",
         true, "A", "", "app", "", ""},
        {"keys under a broken header are no group's",
         "[Desktop Entry]\nType=Application\nName=A\n[Desktop Action a\nName=Action\nExec=action\n", true, "A", "", "",
         "", ""},
        {"lines with a NUL byte or bytes that are not UTF-8 are skipped",
         "[Desktop Entry]\nType=Application\nName=A\nName=B\0C\nIcon=\xff\nExec=e\n"sv, true, "A", "", "", "e", ""},
        {"a header that is not UTF-8 opens no group", "[Desktop Entry\xff]\nType=Application\nName=A\n", false, "", "",
         "", "", ""},
        {"keys before any group are skipped", "Name=Lost\n[Desktop Entry]\nType=Application\n", false, "", "", "", "",
         ""},
        {"a link", "[Desktop Entry]\nType=Link\nName=Site\n", false, "Site", "", "", "", ""},
        {"a hidden application", "[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\n", false, "Gone", "", "",
         "", ""},
        {"no name", "[Desktop Entry]\nType=Application\nName[de]=Nur Deutsch\n", false, "", "Nur Deutsch", "", "", ""},
        {"no entry group", "[Other]\nType=Application\nName=Other\n", false, "", "", "", "", ""},
        {"not text", "\xff\xfe not an entry", false, "", "", "", "", ""},
        {"empty", "", false, "", "", "", "", ""},
    };
    for (const auto& c : cases) {
        const auto keys = readDesktopEntryKeys(c.text, german);
        // Visibility combines three keys, so a false here can come from the type, from Hidden or
        // from an empty plain Name; "no name" shows that a localized name alone is not enough.
        EXPECT_EQ(keys.isVisibleApplication(), c.visible) << c.label;
        EXPECT_EQ(keys.name, c.name) << c.label;
        EXPECT_EQ(keys.localizedName, c.localizedName) << c.label;
        EXPECT_EQ(keys.icon, c.icon) << c.label;
        EXPECT_EQ(keys.exec, c.exec) << c.label;
        EXPECT_EQ(keys.flatpak, c.flatpak) << c.label;
    }
    // The locale found is told by its place in the languages; without languages no Name[…] counts.
    const char* swiss = "[Desktop Entry]\nName[de]=Notizen\nName[de_CH]=Notizä\n";
    // "Name[de]" comes first in the text and sets the index to 1, then "Name[de_CH]" lowers it to
    // 0.
    EXPECT_EQ(readDesktopEntryKeys(swiss, german).language, 0u);
    // Only the second language has a name, so its index is kept.
    EXPECT_EQ(readDesktopEntryKeys("[Desktop Entry]\nName[de]=Notizen\n", german).language, 1u);
    EXPECT_EQ(readDesktopEntryKeys(swiss).localizedName, "");
    // Here 0 means none found: it is the count of an empty language list, not the index of a
    // match.
    EXPECT_EQ(readDesktopEntryKeys(swiss).language, 0u);
}

TEST(DesktopEntryText, WholeFilesByGroupKeyAndLocale) {
    // The text mixes keys before any group, a repeated Name, a header without its bracket, a group
    // without keys and a group written twice; the checks below take these in turn.
    const auto file = DesktopEntryFile::read(
        "# comment\nKey=before any group\n[Desktop Entry]\nName = A\\\\B\\n\nName[de]=Ä\nName=second\nExec=a\\sb\n"
        "[Application]\nname=org.x.App\n[Broken\nname=lost\n[Empty]\n[Application]\ncommand=app\n");
    EXPECT_EQ(file.value("Desktop Entry", "Name"), "second");
    // The same key read both ways: `value` keeps the backslash and the "s", `string` turns them
    // into a space.
    EXPECT_EQ(file.value("Desktop Entry", "Exec"), "a\\sb");
    EXPECT_EQ(file.string("Desktop Entry", "Exec"), "a b");
    // There is no "Name[de_CH]", so the search moves on to "Name[de]".
    EXPECT_EQ(file.localeString("Desktop Entry", "Name", {"de_CH", "de"}), "Ä");
    // No French name exists, so the plain key answers, with its last line.
    EXPECT_EQ(file.localeString("Desktop Entry", "Name", {"fr"}), "second");
    // "name=lost" stands under the broken header; had it landed in the group above, it would have
    // replaced this value.
    EXPECT_EQ(file.string("Application", "name"), "org.x.App");
    // This key comes from the second "[Application]" header, while `name` above came from the
    // first: both fill one map.
    EXPECT_EQ(file.string("Application", "command"), "app");
    // A header alone creates the group, even with no key under it.
    EXPECT_TRUE(file.hasGroup("Empty"));
    EXPECT_FALSE(file.hasGroup("Broken"));
    EXPECT_FALSE(file.value("Missing", "Name"));
    // "Key" was written before the first header, so it must not turn up in the group that follows.
    EXPECT_FALSE(file.value("Desktop Entry", "Key"));
    EXPECT_FALSE(DesktopEntryFile::read("").hasGroup("Desktop Entry"));
}

// Holds both readers to the same answers, so a change to the rules of only one of them fails here.
TEST(DesktopEntryText, TheDisputedEntryReadsOneWay) {
    using namespace platform::testing;
    const auto keys = readDesktopEntryKeys(disputedEntry);
    EXPECT_TRUE(keys.isVisibleApplication());
    // `readDesktopEntryKeys` hands out raw values, so the escape is undone here; `string` below
    // has done it already.
    EXPECT_EQ(desktopEntryString(keys.name), disputedName);
    // The later Exec of the entry counts, and "Exec=broken" under the bad header does not reach
    // it.
    EXPECT_EQ(keys.exec, disputedExec);
    // This Icon stands after the entry group is opened again and replaces "first".
    EXPECT_EQ(keys.icon, disputedIcon);
    const auto file = DesktopEntryFile::read(disputedEntry);
    EXPECT_EQ(file.string("Desktop Entry", "Name"), disputedName);
    EXPECT_EQ(file.string("Desktop Entry", "Exec"), disputedExec);
    EXPECT_EQ(file.string("Desktop Entry", "Icon"), disputedIcon);
}

// The literals carry C++ escapes on top: "\\s" is the two characters backslash and "s", and
// "\\\\s" is three, which must come out as a backslash and an "s".
TEST(DesktopEntryText, StringEscapes) {
    const struct {
        std::string_view written, meant;
    } cases[] = {
        {"Two\\sWords", "Two Words"},
        {"a\\nb\\tc\\rd", "a\nb\tc\rd"},
        {"C:\\\\Tools", "C:\\Tools"},
        {"\\\\s", "\\s"},                      // an escaped backslash is not the start of another escape
        {"say \\\"hi\\\"", "say \\\"hi\\\""},  // other escapes stay as written (the command line has its own)
        {"end\\", "end\\"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(desktopEntryString(c.written), c.meant) << c.written;
}

// The steps share the environment of the process and build on each other: each check depends on
// the variables set just before it, so their order matters.
TEST(DesktopEntryText, DataFoldersFromTheEnvironment) {
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_DATA_DIRS");
    ::setenv("HOME", "/home/ann", 1);
    using V = std::vector<std::string>;
    EXPECT_EQ(xdgDataHome(), "/home/ann/.local/share");
    // A home that is passed in goes before $HOME, and its trailing slash is dropped before the
    // rest is appended.
    EXPECT_EQ(xdgDataHome("/home/bob/"), "/home/bob/.local/share");
    // $HOME is absolute at this point, yet it does not step in for a relative home that was
    // passed.
    EXPECT_EQ(xdgDataHome("relative"), std::nullopt);
    EXPECT_EQ(xdgDataDirs(), (V{"/usr/local/share", "/usr/share"}));
    ::setenv("HOME", "", 1);
    // An empty $HOME is treated like a missing one.
    EXPECT_EQ(xdgDataHome(), std::nullopt);

    ::setenv("XDG_DATA_HOME", "/data/ann/", 1);
    ::setenv("XDG_DATA_DIRS", "/opt/share:relative::/opt/other//:/usr/share", 1);
    // An absolute XDG_DATA_HOME wins even over a home that is passed in, and is used without
    // "/.local/share".
    EXPECT_EQ(xdgDataHome("/home/bob"), "/data/ann");
    // Five pieces between the colons: "relative" and the empty one are dropped, "/opt/other//"
    // loses its slashes, and the order is kept.
    EXPECT_EQ(xdgDataDirs(), (V{"/opt/share", "/opt/other", "/usr/share"}));
    ::setenv("XDG_DATA_HOME", "data", 1);  // a relative one counts as none
    EXPECT_EQ(xdgDataHome("/home/bob"), "/home/bob/.local/share");
    ::setenv("XDG_DATA_DIRS", "", 1);
    // A variable set to nothing gives the defaults, as an unset one does.
    EXPECT_EQ(xdgDataDirs(), (V{"/usr/local/share", "/usr/share"}));
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("XDG_DATA_DIRS");
}

}  // namespace
}  // namespace platform
