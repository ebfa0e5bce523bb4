/*
 * Draws the item's square pictures, a disk or two gauges, at each size from trayPictureSizes.
 * trayColours picks the two colours, trayPictures goes over the sizes, and drawTrayPicture chooses
 * the shape by the label's style. The shapes are computed from the picture's size each time
 * instead of being scaled from one image, with a floor of one pixel for thin parts. Nothing is
 * kept between calls.
 */
#include "agent/tray/TrayPictures.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace agent {

namespace {

// Relative luminance, 0 for black to 1 for white: each sRGB channel is made linear before it is
// weighted, as the stored values aren't proportional to light.
double luminance(const QColor& colour) {
    const auto channel = [](double value) {
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

// The order of the colours doesn't matter. The result runs from 1 for equal luminance to 1.05 /
// 0.05 = 21 for black on white; the added 0.05 also keeps the divisor above zero.
double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

/// A ring between two radii around the centre.
QPainterPath annulus(QPointF centre, double outer, double inner) {
    // With the odd-even rule the inner circle, lying within both ellipses, is left out of the
    // fill.
    QPainterPath path;
    path.addEllipse(centre, outer, outer);
    path.addEllipse(centre, inner, inner);
    path.setFillRule(Qt::OddEvenFill);
    return path;
}

/// The part of a ring from 12 o'clock clockwise over `fraction` of the turn.
QPainterPath arcOf(QPointF centre, double outer, double inner, double fraction) {
    QPainterPath path;
    if (fraction <= 0) return path;
    if (fraction >= 1) return annulus(centre, outer, inner);
    // Qt counts angles counterclockwise from 3 o'clock, so 90 is the top and a negative sweep runs
    // clockwise. For 0.25 the outer arc goes from 90 to 0, the inner one back from 0 to 90, and
    // closing the path joins the ends.
    const double sweep = -360.0 * fraction;
    path.arcMoveTo(QRectF(centre.x() - outer, centre.y() - outer, 2 * outer, 2 * outer), 90);
    path.arcTo(QRectF(centre.x() - outer, centre.y() - outer, 2 * outer, 2 * outer), 90, sweep);
    path.arcTo(QRectF(centre.x() - inner, centre.y() - inner, 2 * inner, 2 * inner), 90 + sweep, -sweep);
    path.closeSubpath();
    return path;
}

// At 16 pixels the halo and edge are 1 each, the outer radius is 7, and the free share fills the
// band between radius 6 and 2.94. The ground must be painted first, as it covers the whole circle.
void drawDisk(QPainter& painter, double size, std::optional<double> free, const QColor& ink, const QColor& outline) {
    const double halo = std::max(1.0, size / 16);  // the outline around the whole disk
    const double line = std::max(1.0, size / 16);  // its edge
    const QPointF centre(size / 2, size / 2);
    const double outer = size / 2 - halo;
    const double inner = outer * 0.42;
    const double hub = std::max(1.0, size / 12);
    // A disk in the outline's colour, its edge and hub in the ink, and the free share of the ring
    // between them filled in the ink from 12 o'clock clockwise.
    painter.setPen(Qt::NoPen);
    painter.setBrush(outline);
    painter.drawEllipse(centre, outer + halo, outer + halo);
    painter.setBrush(ink);
    painter.drawPath(annulus(centre, outer, outer - line));
    // Without a value the band keeps the outline's colour, the same look as a free share of 0.
    if (free) painter.drawPath(arcOf(centre, outer - line, inner, *free));
    painter.drawEllipse(centre, hub, hub);
}

void drawGauges(QPainter& painter, double size, std::optional<double> cpu, std::optional<double> memory,
                const QColor& ink, const QColor& outline) {
    const double halo = std::max(1.0, size / 16);
    const double line = std::max(1.0, size / 16);
    const double gap = std::max(1.0, size / 8);
    // Two bars, a gap and a halo at each end fill the size: at 16 pixels the width is (16 - 2 - 2)
    // / 2 = 6, so the bars span 1 to 7 and 9 to 15. Their halos meet at 8, and the second doesn't
    // cover the first bar.
    const double width = (size - 2 * halo - gap) / 2;
    const double height = size - 2 * halo;
    const double radius = width / 4;
    for (int i = 0; i < 2; ++i) {
        const QRectF bar(halo + i * (width + gap), halo, width, height);
        painter.setPen(Qt::NoPen);
        painter.setBrush(outline);
        painter.drawRoundedRect(bar.adjusted(-halo, -halo, halo, halo), radius + halo, radius + halo);
        QPainterPath edge;
        edge.addRoundedRect(bar, radius, radius);
        // The inner radius shrinks with the edge's thickness and stops at 0, since a narrow bar
        // would make it negative.
        edge.addRoundedRect(bar.adjusted(line, line, -line, -line), std::max(0.0, radius - line),
                            std::max(0.0, radius - line));
        edge.setFillRule(Qt::OddEvenFill);
        painter.setBrush(ink);
        painter.drawPath(edge);
        // A missing value draws an empty gauge, and values outside 0 to 1 are held to that range.
        const double fraction = std::clamp((i == 0 ? cpu : memory).value_or(0.0), 0.0, 1.0);
        if (fraction > 0) {
            const QRectF inside = bar.adjusted(line, line, -line, -line);
            QRectF filled = inside;
            // Filled from the bottom up: at 16 pixels the inside is 12 high, so a fraction of 0.5
            // fills the lower 6.
            filled.setTop(inside.bottom() - inside.height() * fraction);
            painter.drawRect(filled);
        }
    }
}

}  // namespace

QList<int> trayPictureSizes(qreal scale) {
    QList<int> sizes{16, 22, 24, 32, 48};
    if (scale > 1) {
        // Loops over a fixed copy, as `sizes` grows meanwhile. At scale 1.5 the products are 24,
        // 33, 36, 48 and 72; 24 and 48 are there already, so 33, 36 and 72 are added.
        for (const int size : QList<int>{16, 22, 24, 32, 48}) {
            const int scaled = static_cast<int>(std::lround(size * scale));
            if (!sizes.contains(scaled)) sizes.append(scaled);
        }
    }
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

QImage drawTrayPicture(const MenuBarLabel& label, int pixels, const QColor& ink, const QColor& outline) {
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (label.style == MenuBarLabel::Style::load) {
        drawGauges(painter, pixels, label.cpuFraction, label.memoryFraction, ink, outline);
    } else {
        drawDisk(painter, pixels, label.freeFraction, ink, outline);
    }
    painter.end();
    // Painting uses premultiplied pixels; the result is given out with plain alpha. The painter is
    // ended first so that the image is finished.
    return image.convertToFormat(QImage::Format_ARGB32);
}

QList<QImage> trayPictures(const MenuBarLabel& label, qreal scale, const QColor& ink, const QColor& outline) {
    QList<QImage> pictures;
    for (const int size : trayPictureSizes(scale)) pictures.append(drawTrayPicture(label, size, ink, outline));
    return pictures;
}

std::pair<QColor, QColor> trayColours(const QPalette& palette) {
    const QColor ink = palette.color(QPalette::WindowText);
    QColor outline = palette.color(QPalette::Window);
    // The window colour is kept from a contrast of 4.5 up. Near a luminance of 0.18 black and
    // white contrast equally with the ink: black gives 0.23 / 0.05 = 4.6 and white 1.05 / 0.23,
    // about 4.57. Choosing by that threshold therefore reaches 4.5 for any opaque ink.
    if (contrast(ink, outline) < 4.5) outline = luminance(ink) > 0.18 ? QColor(Qt::black) : QColor(Qt::white);
    return {ink, outline};
}

qreal screenPixelRatio() {
    if (qGuiApp != nullptr) {
        if (auto* screen = QGuiApplication::primaryScreen()) return screen->devicePixelRatio();
    }
    return 1;
}

}  // namespace agent
