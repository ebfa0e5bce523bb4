// The application icon of the quit rows over a fake running application (a process folder laid
// out as /proc is): the icon file its desktop file names is shown; an application that is not
// running, an icon that is no image and a theme name the theme lacks give the "app" symbol.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>

#include "app/core/AppIcon.h"
#include "app/testing/ViewsHarness.h"
#include "platform/apps/tests/FakeProcesses.h"

namespace app {
namespace {

using platform::testing::ProcessFolder;
using platform::testing::write;

TEST(AppIcon, ShowsTheIconOfTheRunningApplicationElseTheAppSymbol) {
    testing::application();
    ProcessFolder f;
    const uid_t me = ::getuid();
    QImage red(64, 64, QImage::Format_ARGB32);
    red.fill(QColor(220, 20, 30));
    ASSERT_TRUE(red.save(QString::fromStdString(f.path("notes.png")), "PNG"));
    write(f.path("apps/org.example.Notes.desktop"),
          "[Desktop Entry]\nType=Application\nName=Notes\nIcon=" + f.path("notes.png") + "\n");
    f.add(201, me, "/usr/bin/notes", "GIO_LAUNCHED_DESKTOP_FILE=" + f.path("apps/org.example.Notes.desktop"));
    write(f.path("broken.png"), "not an image");
    write(f.path("apps/org.example.Broken.desktop"),
          "[Desktop Entry]\nType=Application\nName=Broken\nIcon=" + f.path("broken.png") + "\n");
    f.add(202, me, "/usr/bin/broken", "GIO_LAUNCHED_DESKTOP_FILE=" + f.path("apps/org.example.Broken.desktop"));
    f.add(203, me, "/app/bin/paint", "FLATPAK_ID=org.example.PaintWithoutThemeIcon");
    const AppIconSource source = [&](const std::string& id) {
        return platform::runningApplicationIcon(id, me, f.proc.string());
    };

    AppIcon notes(std::string("org.example.Notes"), source);
    EXPECT_FALSE(notes.usesAppSymbol());
    const QImage shown = notes.pixmap().toImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(220, 20, 30));
    EXPECT_EQ(notes.size(), QSize(AppIcon::side, AppIcon::side));
    EXPECT_TRUE(notes.accessibleName().isEmpty());

    for (const std::optional<std::string>& id :
         {std::optional<std::string>("org.example.Broken"),
          std::optional<std::string>("org.example.PaintWithoutThemeIcon"),
          std::optional<std::string>("org.example.NotRunning"), std::optional<std::string>()}) {
        SCOPED_TRACE(id.value_or("(no identifier)"));
        AppIcon icon(id, source);
        EXPECT_TRUE(icon.usesAppSymbol());
        EXPECT_FALSE(icon.pixmap().isNull());
    }
}

}  // namespace
}  // namespace app
