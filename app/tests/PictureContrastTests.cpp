// The pictures' contrast measure, on drawings whose contrast is known: blocks of colour painted on
// an image, and texts drawn by real widgets in colours of a known ratio to their background, with the
// fixed fonts of the screenshot program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <string>
#include <vector>

#include "app/bench/PictureContrast.h"
#include "app/bench/PictureSupport.h"
#include "support/testing/TempFolder.h"

namespace {

using app_bench::contrastRatio;
using app_bench::inkContrast;

/// The application, drawing with the screenshot program's fixed fonts.
QApplication& application() {
    static support::testing::TempFolder fonts("pardle-contrast-fonts");
    static int argc = 1;
    static char name[] = "app_picture_contrast_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        app_bench::useFixedLook(fonts.path());
        return new QApplication(argc, argv);
    }();
    return *instance;
}

QImage canvas(int width, int height, const QColor& background) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(background);
    return image;
}

TEST(PictureContrast, RatiosOfKnownColourPairs) {
    struct Pair {
        QColor a, b;
        double ratio;
    };
    for (const auto& pair :
         {Pair{Qt::black, Qt::white, 21.0}, Pair{Qt::white, Qt::black, 21.0},
          Pair{QColor(0x76, 0x76, 0x76), Qt::white, 4.54}, Pair{QColor(0x77, 0x77, 0x77), Qt::white, 4.48},
          Pair{QColor(0x59, 0x59, 0x59), QColor(0xef, 0xef, 0xef), 6.09},
          Pair{QColor(0xea, 0xea, 0xec), QColor(0x2b, 0x2b, 0x2e), 11.75},
          Pair{QColor(0x12, 0x34, 0x56), QColor(0x12, 0x34, 0x56), 1.0}})
        EXPECT_NEAR(contrastRatio(pair.a, pair.b), pair.ratio, 0.005)
            << pair.a.name().toStdString() << " on " << pair.b.name().toStdString();
}

TEST(PictureContrast, InkIsTheStrongestColourBeyondAFewStrayPixels) {
    const QColor window(0xef, 0xef, 0xef), grey(0x76, 0x76, 0x76), cap(0xff, 0xff, 0xff);

    // A block of ink on the window, and a ring of smoothed edges around one: both read at the ink.
    QImage block = canvas(40, 20, window);
    QPainter(&block).fillRect(10, 5, 8, 8, grey);
    EXPECT_NEAR(inkContrast(block, block.rect()), contrastRatio(grey, window), 1e-9);
    QImage ring = canvas(40, 40, window);
    {
        QPainter painter(&ring);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(grey, 3.4));
        painter.drawEllipse(QRectF(5.3, 5.7, 27.1, 26.6));
    }
    EXPECT_NEAR(inkContrast(ring, ring.rect()), contrastRatio(grey, window), 1e-9);

    // Up to `strayPixels` stronger pixels are passed over; one more counts.
    QImage stray = block;
    stray.setPixelColor(1, 1, Qt::black);
    stray.setPixelColor(30, 15, Qt::black);
    EXPECT_NEAR(inkContrast(stray, stray.rect()), contrastRatio(grey, window), 1e-9);
    stray.setPixelColor(2, 1, Qt::black);
    EXPECT_NEAR(inkContrast(stray, stray.rect()), contrastRatio(Qt::black, window), 1e-9);
    EXPECT_NEAR(inkContrast(stray, stray.rect(), 3), contrastRatio(grey, window), 1e-9);

    // A text on a key cap lighter than the window around it: measured on the cap it is drawn on.
    QImage key = canvas(60, 30, window);
    {
        QPainter painter(&key);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(cap);
        painter.drawRoundedRect(QRectF(10, 4, 24, 22), 4, 4);
        painter.fillRect(18, 9, 6, 12, grey);
    }
    EXPECT_NEAR(inkContrast(key, QRect(10, 4, 24, 22)), contrastRatio(grey, cap), 1e-9);

    // Nothing but the background: no contrast; outside the image: nothing to measure.
    EXPECT_DOUBLE_EQ(inkContrast(canvas(10, 10, window), QRect(0, 0, 10, 10)), 1.0);
    EXPECT_DOUBLE_EQ(inkContrast(block, QRect(100, 100, 10, 10)), 21.0);
    EXPECT_NEAR(inkContrast(block, QRect(-20, -20, 40, 35)), contrastRatio(grey, window), 1e-9);
}

TEST(PictureContrast, TheSamePixelsInAnotherOrderGiveTheSameRatio) {
    // Two colours of equal count, either of which could be the background, and ink: however they
    // are laid out, the measure settles on the same background and the same ink.
    const QColor a(0xf0, 0xf0, 0xf0), b(0xd0, 0xe0, 0xf0), ink(0x50, 0x50, 0x50);
    std::vector<QRgb> pixels;
    for (int i = 0; i < 40; ++i) pixels.push_back(a.rgb());
    for (int i = 0; i < 40; ++i) pixels.push_back(b.rgb());
    for (int i = 0; i < 20; ++i) pixels.push_back(ink.rgb());
    std::vector<double> ratios;
    for (int order = 0; order < 6; ++order) {
        std::rotate(pixels.begin(), pixels.begin() + 37, pixels.end());
        if (order % 2) std::reverse(pixels.begin(), pixels.end());
        QImage image(10, 10, QImage::Format_ARGB32);
        for (int i = 0; i < 100; ++i) image.setPixel(i % 10, i / 10, pixels[static_cast<std::size_t>(i)]);
        ratios.push_back(inkContrast(image, image.rect()));
    }
    for (const double ratio : ratios) EXPECT_DOUBLE_EQ(ratio, ratios.front());
    EXPECT_TRUE(ratios.front() == contrastRatio(ink, a) || ratios.front() == contrastRatio(ink, b)) << ratios.front();
}

TEST(PictureContrast, DrawsTheWidgetAtTheMeasuresScale) {
    application();
    QWidget widget;
    widget.resize(120, 50);
    const QImage drawing = app_bench::drawnAt(widget);
    EXPECT_EQ(drawing.size(), QSize(120, 50) * app_bench::measureScale);
    EXPECT_EQ(drawing.devicePixelRatio(), app_bench::measureScale);
    EXPECT_EQ(app_bench::drawnAt(widget, 1).size(), QSize(120, 50));
}

/// A label showing `text` in `ink` on `background`, in a window of that background.
struct LabelOnWindow {
    QWidget window;
    QLabel* label;

    LabelOnWindow(const QString& text, const QColor& ink, const QColor& background, double points, int x) {
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, background);
        palette.setColor(QPalette::WindowText, ink);
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        window.resize(200, 60);
        label = new QLabel(text, &window);
        QFont font = label->font();
        font.setPointSizeF(points);
        label->setFont(font);
        label->adjustSize();
        label->move(x, 10);
    }
};

TEST(PictureContrast, ThinLettersMeasureAtTheirColourWhateverTheirSizeAndPlace) {
    application();
    // Letters with thin strokes that a smoothed drawing at the picture's size never covers fully
    // ("~", "↓"), and ordinary ones, at several sizes and places, in colours just above and below
    // 4.5:1 on a light and a dark window.
    struct Colours {
        QColor ink, background;
        bool readable;
    };
    const std::vector<Colours> colours = {
        {QColor(0x76, 0x76, 0x76), Qt::white, true},
        {QColor(0x7f, 0x7f, 0x7f), Qt::white, false},
        {QColor(0x59, 0x59, 0x59), QColor(0xef, 0xef, 0xef), true},
        {QColor(0xab, 0xab, 0xaf), QColor(0x2b, 0x2b, 0x2e), true},
        {QColor(0x80, 0x80, 0x84), QColor(0x2b, 0x2b, 0x2e), false},
    };
    for (const auto& colour : colours) {
        const double truth = contrastRatio(colour.ink, colour.background);
        ASSERT_EQ(truth >= app_bench::leastTextContrast, colour.readable) << truth;
        for (const QString& text :
             {QStringLiteral("~"), QStringLiteral("↓"), QStringLiteral("il."), QStringLiteral("Documents")})
            for (const double points : {7.5, 9.0, 10.0, 13.0})
                for (const int x : {3, 4, 5}) {
                    LabelOnWindow shown(text, colour.ink, colour.background, points, x);
                    const auto found = app_bench::textContrasts(shown.window, app_bench::drawnAt(shown.window));
                    ASSERT_EQ(found.size(), 1u);
                    EXPECT_EQ(found.front().text, text);
                    EXPECT_EQ(found.front().area, shown.label->geometry());
                    EXPECT_NEAR(found.front().ratio, truth, 0.02)
                        << text.toStdString() << " at " << points << " pt, x " << x << ", "
                        << colour.ink.name().toStdString() << " on " << colour.background.name().toStdString();
                }
    }
}

TEST(PictureContrast, ButtonsAndCellsAreMeasuredOnTheBackgroundTheyAreDrawnOn) {
    application();
    QWidget window;
    window.resize(300, 200);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, QColor(0x22, 0x22, 0x22));
    palette.setColor(QPalette::Highlight, QColor(0x1d, 0x62, 0xa6));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    window.setPalette(palette);
    auto* list = new QListWidget(&window);
    list->setGeometry(0, 0, 300, 150);
    list->addItems({QStringLiteral("Plain row"), QStringLiteral("Selected row"), QStringLiteral("Faint row")});
    list->item(2)->setForeground(QColor(0xaa, 0xaa, 0xaa));
    list->setCurrentRow(1);
    auto* button = new QPushButton(QStringLiteral("Remove"), &window);
    button->setGeometry(0, 155, 120, 40);
    window.show();
    // The list draws its selection as active only in the active window.
    window.activateWindow();

    const auto found = app_bench::textContrasts(window, app_bench::drawnAt(window));
    const auto ratioOf = [&](const QString& text) {
        for (const auto& measured : found)
            if (measured.text == text) return measured.ratio;
        ADD_FAILURE() << "not measured: " << text.toStdString();
        return 0.0;
    };
    EXPECT_NEAR(ratioOf(QStringLiteral("Plain row")), contrastRatio(QColor(0x22, 0x22, 0x22), Qt::white), 0.02);
    const QPalette& shown = list->palette();
    const QPalette::ColorGroup group = list->isActiveWindow() ? QPalette::Active : QPalette::Inactive;
    EXPECT_NEAR(ratioOf(QStringLiteral("Selected row")),
                contrastRatio(shown.color(group, QPalette::HighlightedText), shown.color(group, QPalette::Highlight)),
                0.02);
    EXPECT_NEAR(ratioOf(QStringLiteral("Faint row")), contrastRatio(QColor(0xaa, 0xaa, 0xaa), Qt::white), 0.02);
    EXPECT_LT(ratioOf(QStringLiteral("Faint row")), app_bench::leastTextContrast);
    EXPECT_GE(ratioOf(QStringLiteral("Remove")), app_bench::leastTextContrast);
}

}  // namespace
