/*
 * Checks how the desktop's process monitor is found: an Exec line is split into arguments, a
 * desktop entry is read into a name and a command, and a list of data folders is searched for a
 * known entry. The first tests pass text straight to the parsers; the last writes real entries
 * into temporary folders that stand for the user's and the system's data folders, and adds them
 * one at a time so that each step changes which entry wins.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/desktop-entry/testing/DisputedEntry.h"
#include "platform/qt/ProcessMonitorApp.h"
#include "support/testing/TempFolder.h"

namespace platform {
namespace {

using Arguments = std::vector<std::string>;

TEST(ProcessMonitorApp, ParsesExec) {
    struct Case {
        const char* exec;
        std::optional<Arguments> arguments;
    };
    // Field codes such as %U and %f are dropped, %% becomes one percent sign, and quotes may open
    // inside an argument: --tab="a b" gives --tab=a b. An unclosed quote gives no result at all,
    // while an empty line gives an empty list.
    const Case cases[] = {
        {"gnome-system-monitor", Arguments{"gnome-system-monitor"}},
        {"plasma-systemmonitor %U", Arguments{"plasma-systemmonitor"}},
        {"  env  A=1 \"my monitor\" --tab=\"a b\" %f", Arguments{"env", "A=1", "my monitor", "--tab=a b"}},
        {"tool \"quote\\\"d\" 100%%", Arguments{"tool", "quote\"d", "100%"}},
        {"tool \"open", std::nullopt},
        {"", Arguments{}},
    };
    for (const auto& c : cases) EXPECT_EQ(parseExec(c.exec), c.arguments) << c.exec;
}

TEST(ProcessMonitorApp, ReadsDesktopEntries) {
    // The plain Name is expected, not the German one, and the Exec of the action group must not
    // replace that of the entry.
    EXPECT_EQ(parseDesktopEntry("# a comment\n[Desktop Entry]\nName=System Monitor\nName[de]=Systemüberwachung\n"
                                "Exec=gnome-system-monitor\nType=Application\n[Desktop Action x]\nExec=other\n"),
              (DesktopApp{"System Monitor", {"gnome-system-monitor"}}));
    // Each of these four lacks one condition: the type is Link, the entry is hidden, there is no
    // Exec, or the group is not the desktop entry's.
    EXPECT_FALSE(parseDesktopEntry("[Desktop Entry]\nName=X\nExec=x\nType=Link\n"));
    EXPECT_FALSE(parseDesktopEntry("[Desktop Entry]\nName=X\nExec=x\nType=Application\nHidden=true\n"));
    EXPECT_FALSE(parseDesktopEntry("[Desktop Entry]\nName=X\nType=Application\n"));
    EXPECT_FALSE(parseDesktopEntry("[Other]\nName=X\nExec=x\nType=Application\n"));
}

// One reader for every desktop entry: escapes undone, the last of a repeated key counts, a group
// written again continues, a line that is no key is skipped.
TEST(ProcessMonitorApp, ReadsEntriesAsEveryDesktopEntryReaderDoes) {
    // The reader sees a backslash and an s here, which stand for a space. Hidden=false comes last
    // and so cancels the Hidden=true before it.
    EXPECT_EQ(parseDesktopEntry("[Desktop Entry]\nType=Application\nName=Old\nName=System\\sMonitor\n"
                                "Exec=\"/opt/a b/monitor\" --tab=1\nHidden=true\nHidden=false\n"
                                "[Desktop Action x]\nExec=action\n"),
              (DesktopApp{"System Monitor", {"/opt/a b/monitor", "--tab=1"}}));
    // The second Desktop Entry group overrides Old with Later, while the Name of the action group
    // between them counts for nothing.
    EXPECT_EQ(parseDesktopEntry("[Desktop Entry]\nType=Application\nName=Old\n[Desktop Action x]\nName=Action\n"
                                "[Desktop Entry]\nName=Later\nExec=later\n"),
              (DesktopApp{"Later", {"later"}}));
    using namespace platform::testing;
    EXPECT_EQ(parseDesktopEntry(disputedEntry),
              (DesktopApp{std::string(disputedName), {"/usr/bin/second", "--later"}}));
}

TEST(ProcessMonitorApp, FindsTheFirstInstalled) {
    support::testing::TempFolder home;
    support::testing::TempFolder system;
    const auto write = [](const std::string& folder, const std::string& file, const std::string& name) {
        std::filesystem::create_directories(folder + "/applications");
        std::ofstream(folder + "/applications/" + file)
            << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=" << name << "\n";
    };
    // Neither folder has an applications folder yet, which must read as nothing found.
    EXPECT_FALSE(findProcessMonitor({home.path(), system.path()}));
    write(system.path(), "org.kde.plasma-systemmonitor.desktop", "kde");
    EXPECT_EQ(findProcessMonitor({home.path(), system.path()})->name, "kde");
    // Both entries now stand in the same folder, so the choice of gnome comes from the preference
    // among the known names, not from the folder order.
    write(system.path(), "org.gnome.SystemMonitor.desktop", "gnome");
    EXPECT_EQ(findProcessMonitor({home.path(), system.path()})->name, "gnome");
    write(home.path(), "org.gnome.SystemMonitor.desktop", "mine");  // the user's own entry wins
    EXPECT_EQ(findProcessMonitor({home.path(), system.path()})->name, "mine");
}

}  // namespace
}  // namespace platform
