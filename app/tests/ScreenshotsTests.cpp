// The screenshot program draws the main window over a real scan: each picture has its window's
// size and shows more than one colour, and every text and checkbox on it is readable against its
// background. It runs with its fixed look (fixed fonts, no desktop theme), so that its verdicts are
// the same on every machine, and in the pseudo-locale, where it fails on a text not translated or
// cut short; the test waits for it to end, however long that takes.
#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <csignal>
#include <filesystem>
#include <set>

#include "support/testing/TempFolder.h"

namespace {

TEST(AppScreenshots, WritesEveryPictureAtItsWindowsSizeWithMoreThanOneColour) {
    support::testing::TempFolder out("pardle-screenshots-out");
    QProcess program;
    // It ends with the test, should the test be stopped.
    program.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // The program runs as a person runs it, not in the test runner's mode, which switches off the
    // model's launch task and history recording that its pages wait for.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("PARDLE_TEST_RUN"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(PARDLE_SCREENSHOTS_PROGRAM),
                  {QStringLiteral("--fixed-look"), QStringLiteral("--locale"), QStringLiteral("en_XA"),
                   QString::fromStdString(out.path())});
    ASSERT_TRUE(program.waitForStarted(-1)) << program.errorString().toStdString();
    ASSERT_TRUE(program.waitForFinished(-1)) << program.errorString().toStdString();
    ASSERT_EQ(program.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
    EXPECT_FALSE(std::filesystem::exists(out.path() + "/texts.txt")) << "texts not translated or cut short";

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
          // The keyboard shortcuts window has the size of its table.
          Picture{"keyboard-shortcuts.png", {}},
          // The inspector column's cards, light and dark.
          Picture{"inspector-node-item-light.png", inspector},
          Picture{"inspector-node-unexplained-dark.png", inspector}, Picture{"inspector-rule-light.png", inspector},
          Picture{"inspector-empty-dark.png", inspector}}) {
        QImage image(QString::fromStdString(out.path() + "/" + picture.name));
        ASSERT_FALSE(image.isNull()) << picture.name;
        if (picture.size.isValid()) {
            EXPECT_EQ(image.size(), picture.size) << picture.name;
        }
        std::set<QRgb> colours;
        for (int y = 0; y < image.height() && colours.size() < 2; y += 7)
            for (int x = 0; x < image.width() && colours.size() < 2; x += 7) colours.insert(image.pixel(x, y));
        EXPECT_GT(colours.size(), 1u) << picture.name;
    }

    // Every text of the pictures, light and dark, was measured against its background, and each
    // stands out by at least 4.5:1 (the program fails otherwise; here the report is read back).
    std::set<QString> light, dark;
    int texts = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out.path())) {
        if (entry.path().filename() != "contrast.txt") continue;
        QFile report(QString::fromStdString(entry.path().string()));
        ASSERT_TRUE(report.open(QIODevice::ReadOnly | QIODevice::Text));
        while (!report.atEnd()) {
            const QStringList fields = QString::fromUtf8(report.readLine()).trimmed().split(QChar('\t'));
            ASSERT_GE(fields.size(), 3);
            ++texts;
            EXPECT_GE(fields[1].toDouble(), 4.5) << fields.join(QChar(' ')).toStdString();
            if (fields[0].endsWith(QStringLiteral("-light.png"))) light.insert(fields[0]);
            if (fields[0].endsWith(QStringLiteral("-dark.png"))) dark.insert(fields[0]);
        }
    }
    EXPECT_GT(texts, 1000);
    EXPECT_GT(light.size(), 50u);
    EXPECT_GT(dark.size(), 50u);

    // Every checkbox indicator, checked or not, stands out from its fill by at least 3:1, light and dark.
    std::set<QString> boxes;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out.path())) {
        if (entry.path().filename() != "indicators.txt") continue;
        QFile report(QString::fromStdString(entry.path().string()));
        ASSERT_TRUE(report.open(QIODevice::ReadOnly | QIODevice::Text));
        while (!report.atEnd()) {
            const QStringList fields = QString::fromUtf8(report.readLine()).trimmed().split(QChar('\t'));
            ASSERT_GE(fields.size(), 3);
            EXPECT_GE(fields[1].toDouble(), 3.0) << fields.join(QChar(' ')).toStdString();
            boxes.insert(fields[0]);
        }
    }
    EXPECT_TRUE(boxes.count(QStringLiteral("uninstall-ready-dark.png")));
    EXPECT_TRUE(boxes.count(QStringLiteral("uninstall-ready-light.png")));
}

}  // namespace
