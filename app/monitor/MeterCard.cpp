/*
 * Paints one meter as a checkable card and supplies the icon and colour helpers that go with it;
 * the colour helpers also serve the detail view. Data enters through show(), which compares the
 * new value with the stored one, starts or skips the cross-fade, stores the card and hands the
 * history to the child sparkline. Painting then reads only that stored state, choosing between the
 * whole and the short value by the card's current width. Vertical positions are all summed from
 * the same constants and the unshrunk value font.
 */
#include "app/monitor/MeterCard.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QVariantAnimation>
#include <map>
#include <string>

#include "app/core/FormKit.h"
#include "app/core/Symbols.h"
#include "platform/qt/AppearanceSettings.h"

namespace app {

namespace {

constexpr int padding = 12;
constexpr int headerHeight = 18;
constexpr int sparklineHeight = 24;
constexpr int gap = 4;

}  // namespace

namespace {

QIcon makeMonitorSymbol(std::string_view symbol) {
    // The shared table comes first; the list below is consulted only when that table gives a null
    // icon.
    QIcon icon = symbolIcon(symbol);
    if (!icon.isNull()) return icon;
    // Symbols only this page shows: a freedesktop name, else one of the style's icons.
    static const std::map<std::string_view, std::pair<const char*, QStyle::StandardPixmap>> extra = {
        {"memorychip", {"media-flash", QStyle::SP_DriveHDIcon}},
        {"network", {"network-wired", QStyle::SP_DriveNetIcon}},
        {"bolt", {"battery", QStyle::SP_BrowserReload}},
        {"exclamationmark.triangle.fill", {"dialog-warning", QStyle::SP_MessageBoxWarning}},
    };
    if (const auto found = extra.find(symbol); found != extra.end()) {
        icon = QIcon::fromTheme(QString::fromLatin1(found->second.first));
        // Platforms without an icon theme return a null icon here, and the widget style's own
        // picture stands in.
        if (icon.isNull()) icon = QApplication::style()->standardIcon(found->second.second);
        return icon;
    }
    return symbolIcon("gearshape");
}

}  // namespace

QIcon monitorSymbol(std::string_view symbol) {
    // Made once a symbol: the cards and the table's rows paint theirs at every sample, and making
    // one reads its file and looks the theme through.
    // Kept for the process's life (never destroyed after the application).
    static auto* const made = new std::map<std::string, QIcon, std::less<>>();
    // The transparent comparator lets find() take the string_view as it is, so a std::string is
    // built only for a symbol not met before.
    if (const auto found = made->find(symbol); found != made->end()) return found->second;
    return made->emplace(std::string(symbol), makeMonitorSymbol(symbol)).first->second;
}

void markSecondary(QWidget* widget) {
    // This property is the mark refreshSecondary() looks for; a widget coloured without it would
    // keep its old colour after a palette change.
    widget->setProperty("secondaryText", true);
    makeSecondary(widget);
}

void refreshSecondary(QWidget* root) {
    const QColor secondary = root->palette().color(QPalette::PlaceholderText);
    // The search goes through all levels below the root but leaves out the root itself.
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->property("secondaryText").toBool()) continue;
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, secondary);
        palette.setColor(QPalette::Text, secondary);
        widget->setPalette(palette);
    }
}

QColor accentColor(const QPalette& palette) {
    return palette.color(QPalette::Highlight);
}

// ---- Sparkline ----

Sparkline::Sparkline(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QString());
    setFixedHeight(sparklineHeight);
    // Mouse input over the chart goes to the card underneath, so that the whole card acts as one
    // button.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Sparkline::setData(MonitorPresenter::Sparkline data) {
    data_ = std::move(data);
    update();
}

void Sparkline::paintEvent(QPaintEvent*) {
    if (data_.points.empty()) return;
    const double span = data_.end.sinceReferenceDate - data_.start.sinceReferenceDate;
    // Both numbers are divisors in place() below, so an empty time window or a scale without
    // height draws nothing.
    if (span <= 0 || data_.yUpperBound <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(rect());
    // One pixel is left free above and below so that the 1.5 wide line is not cut in half at zero
    // or at full scale.
    const QRectF box = QRectF(rect()).adjusted(0, 1, 0, -1);
    // Time maps to x unclamped, the value to y clamped to the scale. In a 200 by 24 widget with a
    // 60 second window, a point 15 seconds in lies at x = 50, and a value of 30 on a scale of 120
    // at y = 23 - 0.25 * 22 = 17.5.
    const auto place = [&](const MonitorPresenter::ChartPoint& p) {
        const double x = box.left() + (p.time - data_.start.sinceReferenceDate) / span * box.width();
        const double y = box.bottom() - std::clamp(p.value / data_.yUpperBound, 0.0, 1.0) * box.height();
        return QPointF(x, y);
    };
    QPainterPath line;
    for (std::size_t i = 0; i < data_.points.size(); ++i) {
        const QPointF at = place(data_.points[i]);
        if (i == 0)
            line.moveTo(at);
        else
            line.lineTo(at);
    }
    // The area is a copy of the line closed along the baseline under its last and first points.
    // The line itself stays open, so the stroke doesn't run down the sides.
    QPainterPath area = line;
    area.lineTo(place({data_.points.back().time, 0}));
    area.lineTo(place({data_.points.front().time, 0}));
    area.closeSubpath();
    QColor accent = accentColor(palette());
    QColor fill = accent;
    fill.setAlphaF(0.18f);
    painter.fillPath(area, fill);
    painter.setPen(QPen(accent, 1.5));
    painter.drawPath(line);
}

// ---- MeterCard ----

MeterCard::MeterCard(SystemMonitorModel::Meter meter, QWidget* parent) : QAbstractButton(parent), meter_(meter) {
    setObjectName(QStringLiteral("meterCard-") + QString::fromLatin1(SystemMonitorModel::rawValue(meter).data()));
    setCheckable(true);
    // Checking one card leaves its siblings checked; keeping a single selection is up to the owner
    // of the cards.
    setAutoExclusive(false);
    setFocusPolicy(Qt::StrongFocus);
    // The layout may give the card any width, while the height stays at the hint's.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    sparkline_ = new Sparkline(this);
    sparkline_->setObjectName(QStringLiteral("sparkline"));
    animation_ = new QVariantAnimation(this);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(180);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        fade_ = value.toDouble();
        update();
    });
}

QFont MeterCard::shownValueFont(const QString& text) const {
    QFont value = valueFont();
    const int inner = width() - 2 * padding;
    const double wide = QFontMetricsF(value).horizontalAdvance(text);
    if (wide > inner && wide > 0) {
        // As small as 0.6 of its size, no smaller than the caption's size.
        const double scale = std::max(0.6, double(inner) / wide);
        value.setPointSizeF(value.pointSizeF() * scale);
        // Text width doesn't follow the point size exactly, so up to eight cuts of 3% make up the
        // difference. Text twice as wide as the room asks for 0.5, gets 0.6, and is elided when
        // painted.
        for (int step = 0; step < 8 && QFontMetricsF(value).horizontalAdvance(text) > inner &&
                           value.pointSizeF() > valueFont().pointSizeF() * 0.6;
             ++step)
            value.setPointSizeF(value.pointSizeF() * 0.97);
    }
    return value;
}

QFont MeterCard::valueFont() const {
    QFont font = this->font();
    font.setPointSizeF(font.pointSizeF() * 1.55);
    font.setWeight(QFont::DemiBold);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

QString MeterCard::shownValue() const {
    const QString whole = qtext(card_.value);
    const int inner = width() - 2 * padding;
    // The whole value stays as long as shrinking it to 0.8 makes it fit. On a card 200 wide the
    // room is 176: a value 220 wide still fits (220 * 0.8 = 176), one 230 wide gives way to the
    // short form if there is one.
    if (card_.shortValue.empty() || QFontMetrics(valueFont()).horizontalAdvance(whole) * 0.8 <= inner) return whole;
    return qtext(card_.shortValue);
}

QSize MeterCard::sizeHint() const {
    const int value = QFontMetrics(valueFont()).height();
    const int caption = fontMetrics().height();
    // The caption is measured in the full font although it is painted at 0.9 of it, which leaves a
    // little room below.
    return {200, padding * 2 + headerHeight + gap + value + gap + sparklineHeight + gap + caption};
}

QSize MeterCard::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void MeterCard::show(const MonitorPresenter::Card& card, MonitorPresenter::Sparkline sparkline) {
    // Compared before card_ is replaced, since the old value is also the text that fades out. The
    // first value has nothing to fade from, and an unchanged value leaves a running fade alone.
    const bool valueChanged = card.value != card_.value;
    if (valueChanged && !card_.value.empty() && !platform::AppearanceSettings::shared().reduceMotion()) {
        previousValue_ = qtext(card_.value);
        animation_->stop();
        fade_ = 0;
        animation_->start();
    } else if (valueChanged) {
        previousValue_.clear();
        fade_ = 1;
    }
    card_ = card;
    // The card paints its texts itself, so assistive tools get them only from these properties.
    setAccessibleName(qtext(card.title));
    setAccessibleDescription(qtext(card.accessibleValue));
    setToolTip(qtext(card.tooltip));
    sparkline_->setData(std::move(sparkline));
    update();
}

void MeterCard::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    placeSparkline();
}

void MeterCard::placeSparkline() {
    const int top = padding + headerHeight + gap + QFontMetrics(valueFont()).height() + gap;
    sparkline_->setGeometry(padding, top, std::max(0, width() - 2 * padding), sparklineHeight);
}

void MeterCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const QColor accent = accentColor(pal);
    const bool selected = isChecked();
    const double border = selected ? 2 : 1;
    // A pen is centred on its path, so the frame moves in by half the border to keep the whole
    // stroke inside the widget.
    const QRectF frame = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    QColor fill = selected ? accent : pal.color(QPalette::Text);
    fill.setAlphaF(selected ? 0.08f : 0.04f);
    QColor stroke = selected ? accent : pal.color(QPalette::Mid);
    painter.setPen(QPen(stroke, border));
    painter.setBrush(fill);
    painter.drawRoundedRect(frame, 10, 10);
    if (hasFocus()) {
        QColor ring = accent;
        ring.setAlphaF(0.5f);
        painter.setPen(QPen(ring, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame.adjusted(3, 3, -3, -3), 8, 8);
    }

    const int inner = width() - 2 * padding;
    // Header: symbol, title, and the warning at the trailing edge.
    QFont header = font();
    header.setWeight(QFont::Medium);
    painter.setFont(header);
    const QRect headerBox(padding, padding, inner, headerHeight);
    const int iconSide = 16;
    // QRect's centre rounds down, hence the + 1: the header spans y 12 to 29 with its centre at
    // 20, and the icon takes 13 to 28, one pixel from either edge.
    monitorSymbol(card_.symbol)
        .paint(&painter, QRect(headerBox.left(), headerBox.center().y() - iconSide / 2 + 1, iconSide, iconSide));
    int titleRight = headerBox.right();
    if (card_.needsAttention) {
        const QRect warning(headerBox.right() - iconSide + 1, headerBox.center().y() - iconSide / 2 + 1, iconSide,
                            iconSide);
        monitorSymbol("exclamationmark.triangle.fill").paint(&painter, warning);
        titleRight = warning.left() - 4;
    }
    const QRect titleBox(headerBox.left() + iconSide + 6, headerBox.top(), titleRight - headerBox.left() - iconSide - 6,
                         headerHeight);
    painter.setPen(pal.color(QPalette::PlaceholderText));
    painter.drawText(titleBox, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(header).elidedText(qtext(card_.title), Qt::ElideRight, titleBox.width()));

    // Value: its short form where the whole one can't be read, then a smaller size before it would
    // be cut.
    const QString text = shownValue();
    const QFont value = shownValueFont(text);
    painter.setFont(value);
    // The box keeps the height of the unshrunk font, so a smaller value stays centred on the same
    // line.
    const QRect valueBox(padding, padding + headerHeight + gap, inner, QFontMetrics(valueFont()).height());
    const auto drawValue = [&](const QString& t, double opacity) {
        painter.setOpacity(opacity);
        painter.setPen(pal.color(QPalette::WindowText));
        painter.drawText(valueBox, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetrics(value).elidedText(t, Qt::ElideRight, inner));
    };
    // The two opacities add up to one: at a fade of 0.25 the old text is drawn at 0.75 and the new
    // one at 0.25, both in the font chosen for the new text.
    if (fade_ < 1 && !previousValue_.isEmpty()) drawValue(previousValue_, 1 - fade_);
    drawValue(text, fade_);
    // Without this the caption would fade along with the value.
    painter.setOpacity(1);

    // Caption.
    QFont captionFont = font();
    captionFont.setPointSizeF(captionFont.pointSizeF() * 0.9);
    painter.setFont(captionFont);
    painter.setPen(pal.color(QPalette::PlaceholderText));
    const QRect captionBox(padding, sparkline_->geometry().bottom() + 1 + gap, inner,
                           QFontMetrics(captionFont).height());
    painter.drawText(captionBox, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(captionFont).elidedText(qtext(card_.caption), Qt::ElideRight, inner));
}

}  // namespace app

#include "moc_MeterCard.cpp"
