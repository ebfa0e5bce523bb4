/*
 * Draws a safety label as a tinted symbol followed by its title. The painter function does the
 * work for item delegates and for the widget alike: it takes the symbol from the icon builder,
 * which asks for the level's colour under the given palette. Measuring and painting share the font
 * height and the gap, so the two must change together.
 */
#include "app/core/SafetyLabelView.h"

#include <QPainter>
#include <QPixmap>
#include <QStyle>

#include "app/core/Labels.h"
#include "app/core/Symbols.h"

namespace app {

namespace {

QString safetyText(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

constexpr int labelGap = 4;

}  // namespace

// The system colours come in a light and a dark variant, chosen by a window lightness below 0.5;
// the secondary tint skips them and uses the palette's placeholder colour.
QColor safetyColor(SafetyTint tint, const QPalette& palette) {
    const Appearance appearance =
        palette.color(QPalette::Window).lightnessF() < 0.5 ? Appearance::dark : Appearance::light;
    auto color = [&](SystemColor named) {
        const RgbColor rgb = systemColor(named, appearance);
        return QColor::fromRgbF(float(rgb.red), float(rgb.green), float(rgb.blue), float(rgb.alpha));
    };
    switch (tint) {
        case SafetyTint::green:
            return color(SystemColor::green);
        case SafetyTint::blue:
            return color(SystemColor::blue);
        case SafetyTint::orange:
            return color(SystemColor::orange);
        case SafetyTint::secondary:
            break;
    }
    return palette.color(QPalette::PlaceholderText);
}

QIcon safetyIcon(const SafetyLabel& label, const QPalette& palette, int size) {
    // The symbol's shape filled with the level's colour.
    QPixmap shape = symbolIcon(label.symbol()).pixmap(size, size);
    if (shape.isNull()) return {};
    QPixmap tinted(shape.size());
    // The size above is in device pixels, so the ratio must be carried over: at ratio 2 a 32-pixel
    // pixmap then draws as 16 units, like the shape.
    tinted.setDevicePixelRatio(shape.devicePixelRatio());
    // A new pixmap's content is undefined, and the tinting below relies on zero alpha outside the
    // shape.
    tinted.fill(Qt::transparent);
    QPainter painter(&tinted);
    painter.drawPixmap(0, 0, shape);
    // SourceIn keeps the alpha already drawn and replaces the colour, so the fill shows just where
    // the shape is, soft edges included.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(tinted.rect(), safetyColor(label.tint(), palette));
    // Painting must end before the pixmap is handed to the icon.
    painter.end();
    return QIcon(tinted);
}

void paintSafetyLabel(QPainter& painter, const QRect& rect, const SafetyLabel& label, const QPalette& palette,
                      const QColor& textColor) {
    // The symbol is a square as high as the font. With a font height of 16 in a rectangle of
    // height 20 at the origin, the centre is 9, the symbol starts at y 1 and the text at x 20.
    const int size = QFontMetrics(painter.font()).height();
    const QRect iconRect(rect.left(), rect.center().y() - size / 2, size, size);
    safetyIcon(label, palette, size).paint(&painter, iconRect);
    const QRect textRect = rect.adjusted(size + labelGap, 0, 0, 0);
    const QString title =
        QFontMetrics(painter.font()).elidedText(safetyText(label.title()), Qt::ElideRight, textRect.width());
    // The pen is restored because the painter belongs to the caller, who may go on drawing with
    // it.
    painter.save();
    painter.setPen(textColor);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
    painter.restore();
}

QSize safetyLabelSize(const SafetyLabel& label, const QFont& font) {
    const QFontMetrics metrics(font);
    return {metrics.height() + labelGap + metrics.horizontalAdvance(safetyText(label.title())), metrics.height()};
}

// The label has no setter, so the accessible name is set once here; the fixed policy holds the
// widget at its size hint in a layout.
SafetyLabelWidget::SafetyLabelWidget(SafetyLabel label, QWidget* parent) : QWidget(parent), label_(label) {
    setAccessibleName(safetyText(label_.title()));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SafetyLabelWidget::sizeHint() const {
    return safetyLabelSize(label_, font());
}

void SafetyLabelWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintSafetyLabel(painter, rect(), label_, palette(), palette().color(QPalette::WindowText));
}

}  // namespace app

#include "moc_SafetyLabelView.cpp"
