// The application's own symbols: every symbol of the table has its SVG, each is drawn in the text
// colour of the palette it is painted with (so it follows a change between light and dark), and
// the application's icon is in the same set.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>

#include "platform/qt/Symbols.h"

namespace {

QApplication& application() {
    static int argc = 1;
    static char name[] = "platform_qt_symbols_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *instance;
}

/// The colour of the most opaque pixel of the picture (the symbol's ink), and how many pixels it has.
std::pair<QColor, int> ink(const QImage& picture) {
    QColor strongest(Qt::transparent);
    int inked = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            if (pixel.alpha() > 0) ++inked;
            if (pixel.alpha() > strongest.alpha()) strongest = pixel;
        }
    return {strongest, inked};
}

TEST(Symbols, EverySymbolOfTheTableIsTheApplicationsOwn) {
    application();
    for (const auto& entry : platform::symbolTable()) {
        SCOPED_TRACE(std::string(entry.symbol));
        EXPECT_TRUE(platform::hasOwnSymbol(entry.symbol));
        const auto [colour, inked] = ink(platform::symbolIcon(entry.symbol).pixmap(32, 32).toImage());
        EXPECT_GT(inked, 20) << "blank";
    }
    EXPECT_FALSE(platform::hasOwnSymbol("no.such.symbol"));
    EXPECT_TRUE(platform::symbolIcon("no.such.symbol").isNull());
}

TEST(Symbols, AreDrawnInThePalettesTextColourOfTheMomentOfPainting) {
    application();
    const QPalette before = QApplication::palette();
    const QIcon icon = platform::symbolIcon("trash.fill");
    // Back to the first colour too: a picture the symbol made for one colour is not shown in another.
    for (const QColor text : {QColor(0xea, 0xea, 0xec), QColor(0x10, 0x20, 0x30), QColor(0xea, 0xea, 0xec)}) {
        QPalette palette = before;
        palette.setColor(QPalette::Active, QPalette::WindowText, text);
        palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x84));
        QApplication::setPalette(palette);
        EXPECT_EQ(ink(icon.pixmap(32, 32).toImage()).first.rgb(), text.rgb()) << text.name().toStdString();
        EXPECT_EQ(ink(icon.pixmap(QSize(32, 32), QIcon::Disabled).toImage()).first.rgb(),
                  QColor(0x80, 0x80, 0x84).rgb());
        // Painted into a larger picture, as a list's row paints it, at two sides.
        for (const int side : {16, 24}) {
            QImage row(64, 32, QImage::Format_ARGB32_Premultiplied);
            row.fill(Qt::transparent);
            {
                QPainter painter(&row);
                icon.paint(&painter, QRect(8, 4, side, side));
            }
            const auto [colour, inked] = ink(row);
            EXPECT_EQ(colour.rgb(), text.rgb()) << side;
            EXPECT_GT(inked, side * side / 8) << side;
        }
    }
    QApplication::setPalette(before);
}

TEST(Symbols, TheApplicationIconIsInColourAtEverySize) {
    application();
    const QIcon icon = platform::applicationIcon();
    ASSERT_FALSE(icon.isNull());
    for (int side : {16, 48, 128}) {
        const QImage picture = icon.pixmap(side, side).toImage();
        EXPECT_EQ(picture.width(), side);
        EXPECT_GT(ink(picture).second, side * side / 2);
    }
}

}  // namespace
