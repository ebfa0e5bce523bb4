// The running applications with real processes: a copy of a small program inside a fixture
// "Editor.app", one started with FLATPAK_ID, one from a desktop file, one of another user.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/apps/RunningApps.h"
#include "support/testing/SleepingChild.h"
#include "support/testing/TempFolder.h"

namespace {

namespace fs = std::filesystem;
using platform::runningApplications;
using Child = support::testing::SleepingChild;
using support::testing::sleepProgram;

// Identifiers of this test process's own: other tests run beside it and start applications of
// their own, which a request to quit by identifier must never reach.
const std::string editorID = "com.example.Editor." + std::to_string(::getpid());
const std::string stubbornID = "org.example.Stubborn." + std::to_string(::getpid());

// The text is cut around editorID, so the property list names this test process's own identifier.
// The fixture's bundle and "Flat.app" below both use it.
std::string infoPlist() {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>CFBundleIdentifier</key><string>)" +
           editorID + R"(</string>
<key>CFBundleName</key><string>Editor</string>
</dict></plist>
)";
}

/// Until the process has executed its program (its exe is no longer this test's).
/// Until the child runs its new program and waits in it. The program's link changes early in the
/// exec, before its environment is in place, so the child's own wait (state "S") is what tells.
bool waitUntilExecuted(pid_t pid) {
    // Between fork and exec the child's link still names this test's program, so a link that
    // differs means the exec has begun.
    const auto self = fs::read_symlink("/proc/self/exe");
    const std::string proc = "/proc/" + std::to_string(pid);
    // The bound makes a child that never gets to its wait fail the test instead of hanging it.
    for (int i = 0; i < 2'000'000; ++i) {
        std::error_code error;
        // The form with an error code does not throw when the link cannot be read; the loop then
        // tries again.
        auto exe = fs::read_symlink(proc + "/exe", error);
        if (!error && exe != self) {
            std::ifstream statFile(proc + "/stat");
            const std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
            // The line reads "pid (name) state ...", and the name may itself hold spaces or ")".
            // Searching from the end skips those: in "12 (a) b) S 1" the last ")" is followed by a
            // space and then the state, two characters on.
            const auto nameEnd = stat.rfind(')');
            if (nameEnd != std::string::npos && nameEnd + 2 < stat.size() && stat[nameEnd + 2] == 'S') return true;
        }
        ::sched_yield();
    }
    return false;
}

// Scans afresh at each call. A process that is missing and one listed under another identifier
// both give false, so a true result proves presence and name together.
bool listed(pid_t pid, const std::string& identifier) {
    for (const auto& app : runningApplications(::getuid()))
        if (app.pid == pid) return app.identifier == identifier;
    return false;
}

// Gives each test a new folder with "Applications/Editor.app", whose program is a copy of the
// sleeping program and whose Info.plist carries editorID.
struct RunningAppsTest : ::testing::Test {
    support::testing::TempFolder folder{"pardle-apps"};
    std::string editor;

    void SetUp() override {
        const fs::path bundle = fs::path(folder.path()) / "Applications/Editor.app";
        fs::create_directories(bundle / "Contents/MacOS");
        // The unnamed stream is closed at the end of this statement, so the whole file is written
        // before a child starts.
        std::ofstream(bundle / "Contents/Info.plist") << infoPlist();
        editor = (bundle / "Contents/MacOS/Editor").string();
        // It has to be a copy: /proc/<pid>/exe shows the resolved file, so a symbolic link would
        // lead to a path outside the bundle.
        fs::copy_file(sleepProgram(), editor);
        fs::permissions(editor, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    }
};

// Each child differs in what could name it: the bundle around its program, FLATPAK_ID, a desktop
// file, nothing, or an identifier that belongs to another user's process.
TEST_F(RunningAppsTest, NamesTheUsersProcessesByBundleFlatpakOrDesktopFile) {
    Child bundled(editor, {"PATH=/usr/bin:/bin", "FLATPAK_ID=org.example.NotThisOne"});
    Child flatpak(sleepProgram(), {"FLATPAK_ID=org.example.Viewer"});
    Child desktop(sleepProgram(), {"GIO_LAUNCHED_DESKTOP_FILE=/usr/share/applications/org.example.Notes.desktop"});
    Child plain(sleepProgram(), {"HOME=/tmp"});
    Child other(sleepProgram(), {"FLATPAK_ID=org.example.Others"}, false, true);
    // The scan may only follow these waits, since until its exec a child still shows this test's
    // program and environment.
    for (pid_t pid : {bundled.pid, flatpak.pid, desktop.pid, plain.pid, other.pid}) ASSERT_TRUE(waitUntilExecuted(pid));

    EXPECT_TRUE(listed(bundled.pid, editorID));  // the bundle wins over FLATPAK_ID
    EXPECT_TRUE(listed(flatpak.pid, "org.example.Viewer"));
    EXPECT_TRUE(listed(desktop.pid, "org.example.Notes"));
    auto apps = runningApplications(::getuid());
    // Absence is checked by process number, because listed() also gives false for a process that
    // is present under another name.
    for (const auto& app : apps) {
        EXPECT_NE(app.pid, plain.pid) << "a process without an identifier is left out";
        EXPECT_NE(app.pid, other.pid) << "another user's process is left out";
    }
    auto ids = platform::runningApplicationIDs(::getuid());
    EXPECT_TRUE(ids.count(editorID) && ids.count("org.example.Viewer"));
    EXPECT_FALSE(ids.count("org.example.Others"));
}

// Two children share the bundle's identifier, and another user's child claims the same one through
// FLATPAK_ID. A count of 2 therefore shows that the user is checked as well as the identifier.
TEST_F(RunningAppsTest, TerminateAsksOnlyTheUsersProcessesWithTheIdentifier) {
    Child first(editor, {});
    Child second(editor, {});
    Child stubborn(sleepProgram(), {"FLATPAK_ID=" + stubbornID}, true);
    Child others(sleepProgram(), {"FLATPAK_ID=" + editorID}, false, true);
    for (pid_t pid : {first.pid, second.pid, stubborn.pid, others.pid}) ASSERT_TRUE(waitUntilExecuted(pid));

    // The result counts the processes asked, not those that ended: the stubborn child below is
    // counted as 1 and goes on running.
    EXPECT_EQ(platform::terminateApplications(editorID, ::getuid()), 2);
    EXPECT_EQ(first.waitForEnd(), SIGTERM);
    EXPECT_EQ(second.waitForEnd(), SIGTERM);

    // One that ignores the request keeps running; the other user's copy is never asked.
    EXPECT_EQ(platform::terminateApplications(stubbornID, ::getuid()), 1);
    EXPECT_TRUE(listed(stubborn.pid, stubbornID));
    // Signal 0 delivers nothing; a result of 0 only says that the process exists and could be
    // signalled.
    EXPECT_EQ(::kill(others.pid, 0), 0);
    EXPECT_EQ(platform::terminateApplications("org.example.Missing", ::getuid()), 0);
}

// The identifier is the last part of APPIMAGE with its extension, so
// "/home/u/Applications/Tool-42-x86_64.AppImage" gives "Tool-42-x86_64.AppImage". The test creates
// no file at that path.
TEST_F(RunningAppsTest, AnAppImageIsNamedByItsFileAndForceQuitEndsOneThatIgnoresQuit) {
    const std::string name = "Tool-" + std::to_string(::getpid()) + "-x86_64.AppImage";
    Child image(sleepProgram(), {"APPIMAGE=/home/u/Applications/" + name}, true);
    Child relative(sleepProgram(), {"APPIMAGE=Tool.AppImage"});
    for (pid_t pid : {image.pid, relative.pid}) ASSERT_TRUE(waitUntilExecuted(pid));
    auto origin = platform::applicationOrigin(image.pid);
    ASSERT_TRUE(origin);
    EXPECT_EQ(origin->identifier, name);
    EXPECT_EQ(origin->appImage, "/home/u/Applications/" + name);
    EXPECT_FALSE(platform::applicationOrigin(relative.pid)) << "only an absolute path names an AppImage";
    bool found = false;
    // Compares whole origins, so the scan over all processes and the lookup of a single one must
    // agree in each part.
    for (const auto& [pid, listedOrigin] : platform::runningApplicationOrigins(::getuid()))
        found = found || (pid == image.pid && listedOrigin == *origin);
    EXPECT_TRUE(found);

    // It ignores SIGTERM; the force twin ends it.
    EXPECT_TRUE(platform::signalApplication(image.pid, origin->identifier, ::getuid(), false));
    EXPECT_TRUE(listed(image.pid, origin->identifier));
    // The process must still carry the identifier asked for, or it is not signalled. Force is set
    // here, so a wrong match would kill the child and the count of 1 below would fail.
    EXPECT_FALSE(platform::signalApplication(image.pid, "another.id", ::getuid(), true));
    EXPECT_EQ(platform::forceTerminateApplications(origin->identifier, ::getuid()), 1);
    EXPECT_EQ(image.waitForEnd(), SIGKILL);
}

TEST_F(RunningAppsTest, AnAppImageRunAsItselfIsNamedByItsFile) {
    // The AppImage's runtime runs as the file itself, without APPIMAGE in its starting environment.
    const std::string name = "Runner-" + std::to_string(::getpid()) + "-x86_64.appimage";
    // SetUp has already made the "Applications" folder, so the copies can be placed there
    // directly.
    const std::string image = folder.path() + "/Applications/" + name;
    fs::copy_file(sleepProgram(), image);
    fs::permissions(image, fs::perms::owner_all);
    // This name has no ".AppImage" extension and must not count, while the lower-case ".appimage"
    // above must.
    const std::string notAnImage = folder.path() + "/Applications/AppImage";
    fs::copy_file(sleepProgram(), notAnImage);
    fs::permissions(notAnImage, fs::perms::owner_all);
    Child runtime(image, {"HOME=/tmp"});
    Child plain(notAnImage, {"HOME=/tmp"});
    for (pid_t pid : {runtime.pid, plain.pid}) ASSERT_TRUE(waitUntilExecuted(pid));

    auto origin = platform::applicationOrigin(runtime.pid);
    ASSERT_TRUE(origin);
    EXPECT_EQ(origin->identifier, name);
    // The kernel reports the resolved path of the program, so the expected path is resolved too,
    // in case the temporary folder is reached through a link.
    EXPECT_EQ(origin->appImage, fs::canonical(image).string());
    EXPECT_TRUE(origin->bundle.empty());
    EXPECT_FALSE(platform::applicationOrigin(plain.pid)) << "a name that only holds the word is no AppImage";
    EXPECT_TRUE(platform::signalApplication(runtime.pid, name, ::getuid(), false));
    EXPECT_EQ(runtime.waitForEnd(), SIGTERM);
}

TEST(RunningAppsParts, EnvironmentValuesAndDesktopFileIDs) {
    // The length is given because the text holds NUL characters and would otherwise end after
    // "A=1". It adds up as 3 + 1 + 18 + 1 + 6 + 1 + 1 = 31.
    const std::string block("A=1\0FLATPAK_ID=org.x.Y\0EMPTY=\0B", 31);
    struct Case {
        const char* name;
        std::optional<std::string> value;
    };
    // A variable set to nothing gives an empty value, while an entry without "=" gives none.
    // "FLATPAK" and "ID" are the start and the end of a real name and must not match it.
    for (const auto& c : std::vector<Case>{{"A", "1"},
                                           {"FLATPAK_ID", "org.x.Y"},
                                           {"EMPTY", ""},
                                           {"B", std::nullopt},
                                           {"FLATPAK", std::nullopt},
                                           {"ID", std::nullopt}})
        EXPECT_EQ(platform::environmentValue(block, c.name), c.value) << c.name;

    // The folder and one final ".desktop" are dropped. Nothing before the ending, or anything
    // after it, gives no identifier.
    EXPECT_EQ(platform::desktopFileID("/usr/share/applications/org.gnome.TextEditor.desktop"), "org.gnome.TextEditor");
    EXPECT_EQ(platform::desktopFileID("gimp.desktop"), "gimp");
    EXPECT_EQ(platform::desktopFileID("/x/.desktop"), std::nullopt);
    EXPECT_EQ(platform::desktopFileID("/x/gimp.desktop.bak"), std::nullopt);
}

TEST_F(RunningAppsTest, BundleIdentifierOfTheInnermostAppFolder) {
    const fs::path root = folder.path();
    // A helper inside the bundle belongs to it; a bundle without a readable plist gives none.
    fs::create_directories(root / "Applications/Editor.app/Contents/Helpers/Tool");
    fs::create_directories(root / "Broken.app/bin");
    // The list lies directly in the app folder, where the one of "Flat.app" is found, so only its
    // content makes this bundle nameless.
    std::ofstream(root / "Broken.app/Info.plist") << "not a property list";
    fs::create_directories(root / "Flat.app");
    std::ofstream(root / "Flat.app/Info.plist") << infoPlist();

    EXPECT_EQ(platform::bundleIdentifierOf(editor), editorID);
    // No file "run" is ever created: the answer comes from the folders named in the path.
    EXPECT_EQ(platform::bundleIdentifierOf((root / "Applications/Editor.app/Contents/Helpers/Tool/run").string()),
              editorID);
    EXPECT_EQ(platform::bundleIdentifierOf((root / "Broken.app/bin/run").string()), std::nullopt);
    EXPECT_EQ(platform::bundleIdentifierOf((root / "Flat.app/run").string()), editorID);
    EXPECT_EQ(platform::bundleIdentifierOf("/usr/bin/sleep"), std::nullopt);
}

}  // namespace
