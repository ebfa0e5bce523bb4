/*
 * Checks the way from a desktop entry's text to a named row in the process list. Parsing and
 * control group names are tested on plain strings. Loading is tested on entries, programs and
 * links written below a temporary root, then looked up by application id and by executable path.
 * The last test skips the disk: it hands ready-made entries to DesktopApps and passes that object
 * with invented readings to ProcessUsage::group, where the control group's id or the program's
 * path ties a process to its entry.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/desktop-entry/testing/DisputedEntry.h"
#include "system-monitor/DesktopApps.h"
#include "system-monitor/ProcessUsage.h"
#include "system-monitor/tests/Fixture.h"

using namespace system_monitor;
using system_monitor_tests::FixtureRoot;

namespace {

// The whole parsed entry is compared, so id and file stay empty and the executable is still the
// word from Exec, such as gnome-text-editor, not yet a path. An expected nullopt means the text
// describes no application. An entry with a name but no executable is still an application; it
// just can't be found through a program.
TEST(DesktopApps, EntriesAndCommandLines) {
    using namespace platform::testing;
    // The Flatpak case expects no executable because its Exec starts the flatpak launcher, which
    // many applications would share; the id from X-Flatpak identifies it instead. In the first
    // case Name[de] must not replace Name, and the keys of the action group must not replace those
    // of the entry group.
    const struct {
        const char* label;
        std::string_view text;
        std::optional<DesktopEntry> entry;  // id, file and resolution are the loader's
    } cases[] = {
        {"an application",
         "# comment\n[Desktop Entry]\nType=Application\nName=Text Editor\nName[de]=Texteditor\n"
         "Icon=org.gnome.TextEditor\nExec=gnome-text-editor %U\n[Desktop Action new]\nName=New\nExec=other\n",
         DesktopEntry{"", "", "Text Editor", "org.gnome.TextEditor", "gnome-text-editor", std::nullopt}},
        {"a Flatpak export",
         "[Desktop Entry]\nName=Calculator\nType=Application\nExec=/usr/bin/flatpak run --branch=stable "
         "org.gnome.Calculator\nX-Flatpak=org.gnome.Calculator\n",
         DesktopEntry{"", "", "Calculator", std::nullopt, std::nullopt, "org.gnome.Calculator"}},
        {"a quoted program with an escaped space in the value",
         "[Desktop Entry]\nType=Application\nName=My\\sTool\nExec=\"/opt/My Tool/run\" %F\n",
         DesktopEntry{"", "", "My Tool", std::nullopt, "/opt/My Tool/run", std::nullopt}},
        {"an action of a program (its option) names none of its processes",
         "[Desktop Entry]\nType=Application\nName=Panel\nExec=xfce4-panel --preferences\n",
         DesktopEntry{"", "", "Panel", std::nullopt, std::nullopt, std::nullopt}},
        {"nor does a handler not listed in menus",
         "[Desktop Entry]\nType=Application\nName=Create Launcher on the panel\nExec=xfce4-panel %u\n"
         "NoDisplay=true\n",
         DesktopEntry{"", "", "Create Launcher on the panel", std::nullopt, std::nullopt, std::nullopt}},
        {"a link is no application", "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org\n", std::nullopt},
        {"a hidden entry", "[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\n", std::nullopt},
        {"no name", "[Desktop Entry]\nType=Application\nExec=x\n", std::nullopt},
        {"keys outside the entry group", "[Other]\nType=Application\nName=X\n", std::nullopt},
        {"empty", "", std::nullopt},
        {"a repeated key, a line that is no key and a broken header, as every reader reads them", disputedEntry,
         // Its command passes an option: the entry names the program's action, not its processes.
         DesktopEntry{"", "", std::string(disputedName), std::string(disputedIcon), std::nullopt, std::nullopt}},
    };
    // Picking the program out of a command is separate from the rule on options: execProgram still
    // finds the program here, although the entry parsed from the same disputed text has no
    // executable.
    EXPECT_EQ(execProgram(disputedExec), std::string(disputedProgram));
    for (const auto& c : cases) EXPECT_EQ(parseDesktopEntry(c.text), c.entry) << c.label;
    // A command of blanks has no program, and neither has one whose first word is an empty pair of
    // quotes: the result is none, not an empty string and not the next word, x.
    EXPECT_EQ(execProgram("  "), std::nullopt);
    EXPECT_EQ(execProgram("\"\" x"), std::nullopt);
    // Without the C++ escapes the command is "a \"b\"" c. The quotes keep the space inside the
    // first word and a backslash before a quote leaves a plain quote, so the program is a "b" and
    // c is an argument.
    EXPECT_EQ(execProgram("\"a \\\"b\\\"\" c"), "a \"b\"");
    // An option is an unquoted word after the program that starts with a dash. So -x alone is the
    // program itself, a quoted "--x" doesn't count, and dashes inside firefox-esr or /opt/a-b are
    // part of a name. Several blanks or a tab between words change nothing.
    for (const auto& [exec, option] : std::vector<std::pair<std::string, bool>>{{"xfce4-panel --add=launcher %u", true},
                                                                                {"code -n %F", true},
                                                                                {"firefox-esr %u", false},
                                                                                {"\"/opt/a-b/run\" %F", false},
                                                                                {"-x", false},
                                                                                {"run \"--x\"", false},
                                                                                {"run  \t -x", true}})
        EXPECT_EQ(execPassesOption(exec), option) << exec;
}

// The id is read from the last part of the path. For app-gnome-firefox\x2desr-2231.scope the app-
// prefix, the gnome- launcher and the -2231.scope ending go, and \x2d, systemd's escape for a dash
// inside a name, turns back into one: firefox-esr.
TEST(DesktopApps, ApplicationsAndServicesFromControlGroups) {
    const struct {
        const char* cgroup;
        std::optional<std::string> application;
        bool service;
    } cases[] = {
        {"/user.slice/user-1000.slice/user@1000.service/app.slice/app-flatpak-org.gnome.Calculator-4121.scope",
         "org.gnome.Calculator", false},
        {"/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-firefox\\x2desr-2231.scope", "firefox-esr",
         false},
        {"/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.gnome.Terminal.slice/"
         "vte-spawn-0c1e.scope",
         std::nullopt, false},  // a shell in the terminal is not the terminal
        {"/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-org.gnome.Nautilus@1234.service",
         "org.gnome.Nautilus", false},
        {"/user.slice/user-1000.slice/user@1000.service/app.slice/app-org.gnome.Evince@a1.service", "org.gnome.Evince",
         false},
        {"/user.slice/user-1000.slice/user@1000.service/session.slice/pipewire.service", std::nullopt, true},
        {"/system.slice/cups.service", std::nullopt, true},
        {"/user.slice/user-1000.slice/session-2.scope", std::nullopt, false},
        {"/user.slice/user-1000.slice/user@1000.service/init.scope", std::nullopt, false},
        {"/", std::nullopt, false},
        {"", std::nullopt, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(applicationIdOfControlGroup(c.cgroup), c.application) << c.cgroup;
        EXPECT_EQ(isServiceControlGroup(c.cgroup), c.service) << c.cgroup;
    }
}

// Every path is written below the fixture root, but the loader's results are expected without that
// prefix, as the paths a process on that machine would report.
TEST(DesktopApps, LoadsTheUsersTheSystemsAndFlatpakEntries) {
    FixtureRoot root;
    // The home folder is named as seen from inside the root, so the user's entries are written to
    // the root's own /home/ada.
    const std::string home = "/home/ada";
    root.write("/usr/bin/.keep", "");
    root.write("/usr/lib/firefox-esr/firefox-esr", "");
    // The target is relative, so following it from /usr/bin stays below the fixture root; the
    // system would follow an absolute target from the real machine's root.
    root.link("/usr/bin/firefox-esr", "../lib/firefox-esr/firefox-esr");
    root.write("/usr/bin/python3.11", "");
    root.link("/usr/bin/python3", "python3.11");
    root.write("/usr/share/applications/firefox-esr.desktop",
               "[Desktop Entry]\nType=Application\nName=Firefox ESR\nIcon=firefox-esr\nExec=firefox-esr %u\n");
    root.write("/usr/share/applications/tool.desktop",
               "[Desktop Entry]\nType=Application\nName=System Tool\nExec=python3 -m tool\n");
    // An entry in a subfolder gets an id with a dash for the slash: kde/dolphin.desktop becomes
    // kde-dolphin. No dolphin program is written, so its executable can't be resolved.
    root.write("/usr/share/applications/kde/dolphin.desktop",
               "[Desktop Entry]\nType=Application\nName=Dolphin\nExec=dolphin\n");
    // Same file name as the system's entry above, hence the same id, firefox-esr. Only one of the
    // two may remain.
    root.write(home + "/.local/share/applications/firefox-esr.desktop",
               "[Desktop Entry]\nType=Application\nName=My Firefox\nExec=firefox-esr %u\n");
    // The panel's entries are its actions: a handler out of the menus and its preferences.
    root.write("/usr/bin/xfce4-panel", "");
    root.write("/usr/share/applications/panel-desktop-handler.desktop",
               "[Desktop Entry]\nType=Application\nName=Create Launcher on the panel\n"
               "Exec=xfce4-panel --add=launcher %u\nNoDisplay=true\n");
    root.write("/usr/share/applications/panel-preferences.desktop",
               "[Desktop Entry]\nType=Application\nName=Panel\nExec=xfce4-panel --preferences\n");
    root.write("/var/lib/flatpak/exports/share/applications/org.gnome.Calculator.desktop",
               "[Desktop Entry]\nType=Application\nName=Calculator\nIcon=org.gnome.Calculator\n"
               "Exec=/usr/bin/flatpak run org.gnome.Calculator\nX-Flatpak=org.gnome.Calculator\n");

    const auto apps = DesktopApps::load(root.path(), home);
    const DesktopEntry* firefox = apps.forApplicationId("firefox-esr");
    // Stops the test on a null pointer, since the next lines read through it.
    ASSERT_TRUE(firefox);
    EXPECT_EQ(firefox->name, "My Firefox");  // the user's entry comes first
    EXPECT_EQ(firefox->file, home + "/.local/share/applications/firefox-esr.desktop");
    EXPECT_EQ(firefox->executable, "/usr/lib/firefox-esr/firefox-esr");  // through the link
    // Compares pointers: the lookup by program must give the very entry found by id, not an equal
    // copy.
    EXPECT_EQ(apps.forExecutable("/usr/lib/firefox-esr/firefox-esr"), firefox);
    ASSERT_TRUE(apps.forApplicationId("kde-dolphin"));
    EXPECT_EQ(apps.forApplicationId("kde-dolphin")->executable, std::nullopt);  // not installed
    ASSERT_TRUE(apps.forApplicationId("tool"));
    EXPECT_EQ(apps.forApplicationId("tool")->executable, std::nullopt);  // an interpreter names no app
    EXPECT_EQ(apps.forExecutable("/usr/bin/python3.11"), nullptr);
    const DesktopEntry* calculator = apps.forApplicationId("org.gnome.Calculator");
    ASSERT_TRUE(calculator);
    EXPECT_EQ(calculator->icon, "org.gnome.Calculator");
    // The entry's command runs flatpak, so this application can be found only by its id.
    EXPECT_EQ(calculator->executable, std::nullopt);
    EXPECT_EQ(apps.forExecutable("/usr/bin/xfce4-panel"), nullptr) << "the panel's processes are the panel's own";
    // Seven entry files were written, and the two for firefox-esr count once, which leaves six.
    // Entries without an executable, and the one with NoDisplay, stay in the list.
    EXPECT_EQ(apps.entries().size(), 6u);
    // A root without any of the folders gives an empty list, not an error.
    EXPECT_TRUE(DesktopApps::load(root.path() + "/nothing", home).entries().empty());
}

// Builds one reading. By default it has no control group and is no kernel thread; for kernel
// threads the path argument carries the thread's name.
ProcessReading reading(std::int32_t pid, std::uint32_t uid, std::uint64_t memory, std::string path,
                       std::optional<std::string> cgroup = std::nullopt, bool kernel = false) {
    ProcessReading r{pid, uid, 0, memory, std::move(path)};
    r.controlGroup = std::move(cgroup);
    r.isKernelThread = kernel;
    return r;
}

// The rows a Linux desktop user expects: one Kernel row, applications named and iconned by their
// entries, services and other users' programs the system's, the user's own programs the user's.
TEST(DesktopApps, RowsOfALinuxDesktop) {
    const std::string user = "/user.slice/user-1000.slice/user@1000.service/";
    // Executables are given already resolved here, because nothing is read from disk.
    const DesktopApps apps({
        DesktopEntry{"firefox-esr", "/usr/share/applications/firefox-esr.desktop", "Firefox ESR", "firefox-esr",
                     "/usr/lib/firefox-esr/firefox-esr", std::nullopt},
        DesktopEntry{"org.gnome.Calculator", "/var/lib/flatpak/exports/share/applications/org.gnome.Calculator.desktop",
                     "Calculator", "org.gnome.Calculator", std::nullopt, "org.gnome.Calculator"},
    });
    // The readings cover each way to a row. Processes 10 and 11 meet in one Firefox row, one by
    // its control group and one by its path alone. Processes 12 and 13 run different programs but
    // share the Calculator's scope. Process 14 carries an id that has no entry.
    const std::vector<ProcessReading> readings = {
        reading(2, 0, 0, "kthreadd", "/", true),
        reading(3, 0, 0, "kworker/0:1-events", "/", true),
        reading(4, 0, 0, "ksoftirqd/0", "/", true),
        reading(10, 1000, 500, "/usr/lib/firefox-esr/firefox-esr",
                user + "app.slice/app-gnome-firefox\\x2desr-22.scope"),
        reading(11, 1000, 400, "/usr/lib/firefox-esr/firefox-esr"),  // started from a terminal: still Firefox
        reading(12, 1000, 300, "/app/bin/gnome-calculator",
                user + "app.slice/app-flatpak-org.gnome.Calculator-9.scope"),
        reading(13, 1000, 200, "/usr/bin/bwrap", user + "app.slice/app-flatpak-org.gnome.Calculator-9.scope"),
        reading(14, 1000, 100, "/app/bin/helper", user + "app.slice/app-flatpak-org.example.Gone-7.scope"),
        reading(20, 0, 90, "/usr/sbin/cupsd", "/system.slice/cups.service"),
        reading(21, 1000, 80, "/usr/bin/pipewire", user + "session.slice/pipewire.service"),
        reading(22, 1000, 70, "/usr/bin/bash", "/user.slice/user-1000.slice/session-2.scope"),
        reading(23, 1000, 60, "/usr/bin/node", "/user.slice/user-1000.slice/session-2.scope"),
        reading(24, 1000, 50, "/home/ada/bin/tool"),
        reading(25, 104, 40, "/usr/libexec/colord"),
    };
    // The 1000 is the user whose programs count as the user's own: tool runs as 1000 and is other,
    // while colord runs as 104 and is the system's. Pipewire also runs as 1000, but its service
    // control group makes it the system's.
    const auto rows = ProcessUsage::group(readings, std::nullopt, nullptr, 1000, &apps);
    struct Expected {
        std::string id;
        ProcessUsage::Kind kind;
        std::string name;
        std::optional<std::string> icon;
        std::int64_t processCount;
    };
    using K = ProcessUsage::Kind;
    // Rows come by falling memory, summed over their processes: Firefox 500 + 400 = 900,
    // Calculator 300 + 200 = 500, Gone 100, and so on down to the kernel's 0. An application's id
    // is built from its entry's file, or from the bare application id when there is no entry,
    // which then also serves as the name.
    const std::vector<Expected> expected = {
        {"app:/usr/share/applications/firefox-esr.desktop", K::app, "Firefox ESR", "firefox-esr", 2},
        {"app:/var/lib/flatpak/exports/share/applications/org.gnome.Calculator.desktop", K::app, "Calculator",
         "org.gnome.Calculator", 2},
        {"app:org.example.Gone", K::app, "org.example.Gone", std::nullopt, 1},
        {"exe:/usr/sbin/cupsd", K::system, "cupsd", std::nullopt, 1},
        {"exe:/usr/bin/pipewire", K::system, "pipewire", std::nullopt, 1},
        {"exe:/usr/bin/bash", K::other, "bash", std::nullopt, 1},
        {"family:javaScript", K::other, "node", std::nullopt, 1},
        {"exe:/home/ada/bin/tool", K::other, "tool", std::nullopt, 1},
        {"exe:/usr/libexec/colord", K::system, "colord", std::nullopt, 1},
        {"system:kernel", K::system, "Kernel", std::nullopt, 3},
    };
    // A wrong count must end the test here, as the loop indexes both lists together.
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].id, expected[i].id) << i;
        EXPECT_EQ(rows[i].kind, expected[i].kind) << rows[i].id;
        EXPECT_EQ(rows[i].name, expected[i].name) << rows[i].id;
        EXPECT_EQ(rows[i].icon, expected[i].icon) << rows[i].id;
        EXPECT_EQ(rows[i].processCount, expected[i].processCount) << rows[i].id;
        EXPECT_EQ(rows[i].name.find("macOS"), std::string::npos);
    }
    EXPECT_EQ(rows.back().path, "");  // kernel threads have no program
    // Another user running Firefox's program is not this user's Firefox: a program of the system.
    const auto other = ProcessUsage::identify(reading(30, 2000, 1, "/usr/lib/firefox-esr/firefox-esr"), false, apps);
    EXPECT_EQ(other.id, "exe:/usr/lib/firefox-esr/firefox-esr");
    EXPECT_EQ(other.kind, K::system);
    // Without the desktop's applications the rules stay those of bundles and families alone.
    const auto plain = ProcessUsage::group(readings, std::nullopt, nullptr, 1000);
    // Of the 14 readings only the two of Firefox's program share a row, which leaves 13. The
    // Calculator's two programs stay apart and each kernel thread has a row of its own.
    EXPECT_EQ(plain.size(), 13u);
    for (const auto& row : plain) EXPECT_NE(row.id, "system:kernel");
}

}  // namespace
