// Icons of running applications over a process folder laid out as /proc is (status, exe, environ):
// a bundle's icon file, a desktop file's icon as a file or a theme name, a Flatpak's theme icon,
// and what is never taken (another user's process, a bundle naming a path outside its resources).

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/apps/AppIcons.h"
#include "platform/apps/tests/FakeProcesses.h"

namespace {

namespace fs = std::filesystem;
using platform::ApplicationIcon;

using platform::testing::infoPlist;
using platform::testing::ProcessFolder;
using platform::testing::write;

TEST(AppIcons, TheIconOfThePlaceTheIdentifierCameFrom) {
    ProcessFolder f;
    const uid_t me = ::getuid();
    // A bundle naming its icon without an extension; the ".png" is there, the ".icns" is not.
    write(f.path("Editor.app/Contents/Info.plist"), infoPlist("com.example.Editor", "Editor"));
    write(f.path("Editor.app/Contents/Resources/Editor.png"), "png");
    f.add(101, me, f.path("Editor.app/Contents/MacOS/Editor"));
    // A bundle whose icon file is missing, and one naming a path outside its resources.
    write(f.path("Bare.app/Contents/Info.plist"), infoPlist("com.example.Bare", "Bare.icns"));
    f.add(102, me, f.path("Bare.app/Contents/MacOS/Bare"));
    write(f.path("Sly.app/Info.plist"), infoPlist("com.example.Sly", "../../secret.png"));
    write(f.path("secret.png"), "png");
    f.add(103, me, f.path("Sly.app/Sly"));
    // Desktop files naming an icon file and a theme icon; one naming none.
    write(f.path("apps/org.example.Notes.desktop"),
          "[Desktop Entry]\nType=Application\nName=Notes\nIcon=" + f.path("notes icon.png") + "\n");
    f.add(104, me, "/usr/bin/notes", "GIO_LAUNCHED_DESKTOP_FILE=" + f.path("apps/org.example.Notes.desktop"));
    write(f.path("apps/org.example.Mail.desktop"), "[Desktop Entry]\nType=Application\nName=Mail\nIcon=mail-client\n");
    f.add(105, me, "/usr/bin/mail", "LANG=C\nGIO_LAUNCHED_DESKTOP_FILE=" + f.path("apps/org.example.Mail.desktop"));
    write(f.path("apps/org.example.Plain.desktop"), "[Desktop Entry]\nType=Application\nName=Plain\n");
    f.add(106, me, "/usr/bin/plain", "GIO_LAUNCHED_DESKTOP_FILE=" + f.path("apps/org.example.Plain.desktop"));
    // A Flatpak, and another user's application.
    f.add(107, me, "/app/bin/paint", "FLATPAK_ID=org.example.Paint");
    write(f.path("apps/org.example.Theirs.desktop"), "[Desktop Entry]\nType=Application\nName=T\nIcon=/x.png\n");
    f.add(108, me + 1, "/usr/bin/theirs", "GIO_LAUNCHED_DESKTOP_FILE=" + f.path("apps/org.example.Theirs.desktop"));

    struct Case {
        const char* identifier;
        std::optional<ApplicationIcon> icon;
    };
    const Case cases[] = {
        {"com.example.Editor", ApplicationIcon::ofFile(f.path("Editor.app/Contents/Resources/Editor.png"))},
        {"com.example.Bare", std::nullopt},
        {"com.example.Sly", std::nullopt},
        {"org.example.Notes", ApplicationIcon::ofFile(f.path("notes icon.png"))},
        {"org.example.Mail", ApplicationIcon::ofTheme("mail-client")},
        {"org.example.Plain", std::nullopt},
        {"org.example.Paint", ApplicationIcon::ofTheme("org.example.Paint")},
        {"org.example.Theirs", std::nullopt},
        {"org.example.NotRunning", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identifier);
        EXPECT_EQ(platform::runningApplicationIcon(c.identifier, me, f.proc.string()), c.icon);
    }
    const auto origin = platform::runningApplicationOrigin("com.example.Editor", me, f.proc.string());
    ASSERT_TRUE(origin);
    EXPECT_EQ(origin->bundle, f.path("Editor.app"));
}

TEST(AppIcons, DesktopEntryIconsAreUnescapedAndReadFromTheEntryGroup) {
    EXPECT_EQ(platform::desktopEntryIcon("[Desktop Entry]\nIcon=/opt/My\\sApp/icon.png\n"),
              ApplicationIcon::ofFile("/opt/My App/icon.png"));
    // An action's icon is not the application's.
    EXPECT_EQ(platform::desktopEntryIcon("[Desktop Entry]\nName=A\n[Desktop Action New]\nIcon=new\n"), std::nullopt);
    EXPECT_EQ(platform::desktopEntryIcon("Icon=orphan\n"), std::nullopt);
}

}  // namespace
