/*
 * Measures and paints the row of symbols and texts of a MenuBarLabel as a black image on
 * transparent ground. The size comes first: renderLabel asks labelSize for the points, allocates
 * the pixels and then walks the items itself. The two walk the row separately and share only the
 * font and the constants below, so a change to spacing or padding in one has to be made in the
 * other, or the row no longer fits its image. No state is kept between calls.
 */
#include "agent/tray/LabelRenderer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainterPath>
#include <QScreen>

namespace agent {
namespace {

constexpr qreal spacing = 3;
constexpr qreal symbolWidth = 16;
constexpr qreal minimumHeight = 16;

// Both measuring and drawing take their font here, so the widths agree. The 13 pixels are in the
// painter's units, which the image's pixel ratio then scales: at ratio 2 they cover 26 real
// pixels.
QFont labelFont() {
    QFont font;
    font.setPixelSize(13);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

/// The widths of the row's children in order: symbol, text (when any) plus its padding, ...
std::vector<qreal> childWidths(const MenuBarLabel& label, const QFontMetricsF& metrics) {
    std::vector<qreal> widths;
    for (const auto& item : label.items) {
        widths.push_back(symbolWidth);
        if (item.text) {
            widths.push_back(metrics.horizontalAdvance(QString::fromStdString(*item.text)) + item.trailingPadding);
        }
    }
    return widths;
}

}  // namespace

// Adds the child widths and one spacing between neighbours, none at the ends. A text 30 wide with
// padding 4 gives the children 16 and 34, so 50 + 3 = 53 points. An empty label has width 0 but
// still a height of at least 16.
QSizeF labelSize(const MenuBarLabel& label) {
    QFontMetricsF metrics(labelFont());
    const auto widths = childWidths(label, metrics);
    qreal width = 0;
    for (auto w : widths) width += w;
    if (widths.size() > 1) width += spacing * static_cast<qreal>(widths.size() - 1);
    return QSizeF(std::ceil(width), std::ceil(std::max(metrics.height(), minimumHeight)));
}

qreal screenPixelRatio() {
    if (qGuiApp != nullptr) {
        if (auto* screen = QGuiApplication::primaryScreen()) return screen->devicePixelRatio();
    }
    return 2;
}

// Only the centre of the box counts: the shapes have fixed sizes in points and neither grow with
// the box nor get clipped to it. The painter's pen and brush are put back at the end, so the
// caller's text drawing isn't affected.
void drawSymbol(QPainter& painter, const std::string& symbol, const QRectF& box) {
    painter.save();
    QPen pen(Qt::black, 1.2);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QPointF c = box.center();
    if (symbol == "cpu") {
        QRectF chip(c.x() - 4.5, c.y() - 4.5, 9, 9);
        painter.drawRoundedRect(chip, 1.5, 1.5);
        painter.fillRect(QRectF(c.x() - 2, c.y() - 2, 4, 4), Qt::black);
        // Three pins on each side, at -3, 0 and 3 from the centre and 2 long, bring the 9 point
        // chip to 13 points across.
        for (int i = -1; i <= 1; ++i) {
            const qreal o = i * 3.0;
            painter.drawLine(QPointF(c.x() + o, chip.top()), QPointF(c.x() + o, chip.top() - 2));
            painter.drawLine(QPointF(c.x() + o, chip.bottom()), QPointF(c.x() + o, chip.bottom() + 2));
            painter.drawLine(QPointF(chip.left(), c.y() + o), QPointF(chip.left() - 2, c.y() + o));
            painter.drawLine(QPointF(chip.right(), c.y() + o), QPointF(chip.right() + 2, c.y() + o));
        }
    } else if (symbol == "memorychip") {
        QRectF body(c.x() - 6.5, c.y() - 4, 13, 6.5);
        painter.drawRoundedRect(body, 1, 1);
        // Five legs 2.25 apart start 2 in from the left edge; the last is at 2 + 4 * 2.25 = 11,
        // which leaves 2 on the right of the 13 wide body as well.
        for (int i = 0; i < 5; ++i) {
            const qreal x = body.left() + 2 + i * 2.25;
            painter.drawLine(QPointF(x, body.bottom()), QPointF(x, body.bottom() + 2.5));
        }
    } else {  // internaldrive
        QRectF body(c.x() - 7, c.y() - 4, 14, 8);
        painter.drawRoundedRect(body, 2, 2);
        painter.setBrush(Qt::black);
        painter.drawEllipse(QPointF(body.right() - 3, c.y()), 1, 1);
        painter.drawLine(QPointF(body.left() + 2.5, c.y()), QPointF(body.left() + 6.5, c.y()));
    }
    painter.restore();
}

// Walks the items with `x` as the left edge of the next child, in the order childWidths measured
// them. A ratio of zero or less is taken as 2.
QImage renderLabel(const MenuBarLabel& label, qreal ratio) {
    if (ratio <= 0) ratio = 2;
    const QSizeF points = labelSize(label);
    QImage image(QSize(static_cast<int>(std::ceil(points.width() * ratio)),
                       static_cast<int>(std::ceil(points.height() * ratio))),
                 QImage::Format_ARGB32_Premultiplied);
    // A label without items has width 0, which makes a null image; painting on it would fail, so
    // an empty one is returned.
    if (image.isNull()) return QImage();
    // Set before the painter begins, so that all drawing below is in points. The pixels of a new
    // QImage are uninitialised, hence the fill.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = labelFont();
    painter.setFont(font);
    painter.setPen(Qt::black);
    QFontMetricsF metrics(font);
    qreal x = 0;
    const qreal height = points.height();
    bool first = true;
    for (const auto& item : label.items) {
        if (!first) x += spacing;
        first = false;
        drawSymbol(painter, item.symbol, QRectF(x, 0, symbolWidth, height));
        x += symbolWidth;
        if (item.text) {
            x += spacing;
            const auto text = QString::fromStdString(*item.text);
            const qreal width = metrics.horizontalAdvance(text);
            painter.setPen(Qt::black);
            // The rectangle is one point wider than the measured text, so that rounding doesn't
            // cut its last glyph; `x` moves on by the measured width alone, as labelSize counted
            // it.
            painter.drawText(QRectF(x, 0, width + 1, height), Qt::AlignVCenter | Qt::AlignLeft, text);
            x += width + item.trailingPadding;
        }
    }
    painter.end();
    return image;
}

}  // namespace agent
