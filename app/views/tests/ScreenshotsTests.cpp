// The screenshot program draws the main window over a real scan: each picture has its window's
// size and shows more than one colour.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <set>

#include "support/testing/TempFolder.h"

namespace {

TEST(AppScreenshots, WritesEveryPictureAtItsWindowsSizeWithMoreThanOneColour) {
    // Declared before the process, so it is destroyed after it, and the program's output folder
    // outlives the program.
    support::testing::TempFolder out("pardle-screenshots-out");
    QProcess program;
    program.start(QStringLiteral(PARDLE_SCREENSHOTS_PROGRAM), {QString::fromStdString(out.path())});
    // The limit is two minutes for the whole set of pictures. A program that cannot be started
    // also makes this false, so the test stops here.
    ASSERT_TRUE(program.waitForFinished(120'000));
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    ASSERT_EQ(program.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();

    struct Picture {
        const char* name;
        QSize size;
    };
    const QSize mainWindow(1280, 820);
    const QSize inspector(340, 860);
    for (const auto& picture :
         {Picture{"map-treemap-light.png", mainWindow}, Picture{"map-sunburst-light.png", mainWindow},
          Picture{"map-treemap-dark.png", mainWindow}, Picture{"map-sunburst-dark.png", mainWindow},
          Picture{"scan-in-progress.png", mainWindow}, Picture{"alert.png", mainWindow},
          Picture{"keyboard-shortcuts.png", {500, 640}},
          // The inspector column's cards, light and dark.
          Picture{"inspector-node-item-light.png", inspector},
          Picture{"inspector-node-unexplained-dark.png", inspector}, Picture{"inspector-rule-light.png", inspector},
          Picture{"inspector-empty-dark.png", inspector}}) {
        QImage image(QString::fromStdString(out.path() + "/" + picture.name));
        // A missing or undecodable file loads as a null image, which has no size or pixels to
        // check.
        ASSERT_FALSE(image.isNull()) << picture.name;
        EXPECT_EQ(image.size(), picture.size) << picture.name;
        std::set<QRgb> colours;
        // Samples every seventh pixel both ways and stops at the second colour: 1280 by 820 needs
        // at most 183 × 118 reads.
        for (int y = 0; y < image.height() && colours.size() < 2; y += 7)
            for (int x = 0; x < image.width() && colours.size() < 2; x += 7) colours.insert(image.pixel(x, y));
        EXPECT_GT(colours.size(), 1u) << picture.name;
    }
}

}  // namespace
