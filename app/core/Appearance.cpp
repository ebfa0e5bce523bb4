#include "app/core/Appearance.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <optional>

namespace app {
namespace {

struct Platform {
    QString styleName;
    QPalette palette;
};

std::optional<Platform>& platformLook() {
    static std::optional<Platform> look;
    return look;
}

/// Reapplies a widget's palette adjustment when the application's palette changes.
class PaletteFollower final : public QObject {
public:
    PaletteFollower(QWidget* widget, std::function<void(QPalette&)> adjust)
        : QObject(widget), widget_(widget), adjust_(std::move(adjust)) {
        setObjectName(QStringLiteral("paletteFollower"));
        widget->installEventFilter(this);
    }

    void setAdjust(std::function<void(QPalette&)> adjust) { adjust_ = std::move(adjust); }

    void apply() {
        if (applying_) return;
        applying_ = true;
        // Only the roles `adjust` changed are the widget's own; the rest keep following its parent,
        // whose palette (the application's, or one its window was given) it adjusts.
        const QWidget* parent = widget_->parentWidget();
        const QPalette natural = parent && !widget_->isWindow() ? parent->palette() : QApplication::palette(widget_);
        QPalette adjusted = natural;
        if (adjust_) adjust_(adjusted);
        QPalette palette;
        palette.setResolveMask(0);
        for (int group = 0; group < QPalette::NColorGroups; ++group)
            for (int role = 0; role < QPalette::NColorRoles; ++role) {
                const auto g = static_cast<QPalette::ColorGroup>(group);
                const auto r = static_cast<QPalette::ColorRole>(role);
                if (r == QPalette::NoRole || adjusted.brush(g, r) == natural.brush(g, r)) continue;
                palette.setBrush(g, r, adjusted.brush(g, r));
            }
        if (palette != widget_->palette() || palette.resolveMask() != widget_->palette().resolveMask())
            widget_->setPalette(palette);
        applying_ = false;
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // The application's palette reaches a widget as a palette change of its own (and, while
        // the event loop runs, as an application palette change).
        if (watched == widget_ &&
            (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::PaletteChange)) {
            apply();
            // Once more after every widget had the change, whatever order they had it in.
            QTimer::singleShot(0, this, [this] { apply(); });
        }
        return false;
    }

private:
    QWidget* widget_;
    std::function<void(QPalette&)> adjust_;
    bool applying_ = false;
};

AppAppearance& applied() {
    static AppAppearance value = AppAppearance::system;
    return value;
}

/// The settings `system` follows, and the connection to their changes.
struct Followed {
    QPointer<platform::AppearanceSettings> settings;
    QMetaObject::Connection connection;
    /// The scheme `system` last drew.
    std::optional<platform::AppearanceSettings::ColorScheme> drawn;
};
Followed& followed() {
    static Followed value;
    return value;
}

/// Fusion, with checkbox indicators whose outline stands out from the box and the window around
/// it (Fusion draws it a little darker than the window, which all but vanishes on a dark one).
class AppStyle final : public QProxyStyle {
public:
    AppStyle() : QProxyStyle(QStringLiteral("Fusion")) { setObjectName(QStringLiteral("fusion")); }

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (element != PE_IndicatorCheckBox || !option) return;
        // The keyboard's focus keeps Fusion's highlighted outline.
        if ((option->state & State_HasFocus) && (option->state & State_KeyboardFocusChange)) return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->translate(0.5, 0.5);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(checkOutline(option->palette, option->state & State_Enabled)));
        // Over Fusion's own outline, in the same place.
        painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
        painter->restore();
    }
};

void drawWith(const QString& style, const QPalette& palette) {
    if (style.compare(QStringLiteral("Fusion"), Qt::CaseInsensitive) == 0)
        QApplication::setStyle(new AppStyle());
    else
        QApplication::setStyle(style);
    QApplication::setPalette(palette);
}

}  // namespace

QColor checkOutline(const QPalette& palette, bool enabled) {
    // Half-way from the box's fill to the text stands out by about 4:1 from either, light or
    // dark; a disabled box's by less.
    const QColor fill = palette.color(QPalette::Active, QPalette::Base);
    const QColor text = palette.color(QPalette::Active, QPalette::Text);
    const double toward = enabled ? 0.5 : 0.25;
    const auto mix = [toward](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * toward)); };
    return QColor(mix(fill.red(), text.red()), mix(fill.green(), text.green()), mix(fill.blue(), text.blue()));
}

QPalette lightPalette() {
    QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"));
    QPalette palette = fusion ? fusion->standardPalette() : QPalette();
    delete fusion;
    // Secondary text and selected rows readable at 4.5:1 against the window, the base and the
    // selection, with room for the lighter edges of small antialiased letters (Fusion's own are
    // lighter).
    palette.setColor(QPalette::PlaceholderText, QColor(0x59, 0x59, 0x59));
    palette.setColor(QPalette::Highlight, QColor(0x1d, 0x62, 0xa6));
    return palette;
}

QPalette darkPalette() {
    QPalette p;
    const QColor window(0x2b, 0x2b, 0x2e), base(0x1e, 0x1e, 0x20), text(0xea, 0xea, 0xec);
    const QColor secondaryText(0xab, 0xab, 0xaf), disabledText(0x80, 0x80, 0x84), highlight(0x26, 0x58, 0xad);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x29));
    p.setColor(QPalette::ToolTipBase, QColor(0x3a, 0x3a, 0x3e));
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, secondaryText);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3e));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Light, QColor(0x4a, 0x4a, 0x4e));
    p.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x44));
    p.setColor(QPalette::Mid, QColor(0x30, 0x30, 0x33));
    p.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x1a));
    p.setColor(QPalette::Shadow, Qt::black);
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(0x5a, 0x9c, 0xf8));
    p.setColor(QPalette::LinkVisited, QColor(0xa8, 0x7c, 0xf0));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    return p;
}

void followPalette(QWidget* widget, std::function<void(QPalette&)> adjust) {
    auto* follower = widget->findChild<PaletteFollower*>(QStringLiteral("paletteFollower"), Qt::FindDirectChildrenOnly);
    if (follower)
        follower->setAdjust(std::move(adjust));
    else
        follower = new PaletteFollower(widget, std::move(adjust));
    follower->apply();
}

void showAsSecondaryText(QWidget* widget) {
    followPalette(widget, [](QPalette& palette) {
        const QColor secondary = palette.color(QPalette::PlaceholderText);
        palette.setColor(QPalette::WindowText, secondary);
        palette.setColor(QPalette::Text, secondary);
    });
}

bool isDark(const QPalette& palette) {
    const QColor c = palette.color(QPalette::Window);
    const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const double luminance = 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    // 0.18 is the luminance of the perceptual middle grey (lightness 50).
    return luminance < 0.18;
}

void applyAppearance(AppAppearance appearance, platform::AppearanceSettings* settings) {
    auto& look = platformLook();
    if (!look) look = Platform{appliedStyleName(), QApplication::palette()};
    applied() = appearance;
    if (!settings) settings = &platform::AppearanceSettings::shared();
    auto& follow = followed();
    if (follow.settings != settings) {
        QObject::disconnect(follow.connection);
        follow.settings = settings;
        // Redraws when the desktop's scheme changes while the setting follows it.
        follow.connection = QObject::connect(settings, &platform::AppearanceSettings::changed, settings, [settings] {
            if (applied() == AppAppearance::system && followed().drawn != settings->colorScheme())
                applyAppearance(AppAppearance::system, settings);
        });
    }
    using Scheme = platform::AppearanceSettings::ColorScheme;
    follow.drawn.reset();
    if (appearance == AppAppearance::system) follow.drawn = settings->colorScheme();
    switch (appearance) {
        case AppAppearance::system:
            switch (settings->colorScheme()) {
                case Scheme::dark:
                    drawWith(QStringLiteral("Fusion"), darkPalette());
                    return;
                case Scheme::light:
                    drawWith(QStringLiteral("Fusion"), lightPalette());
                    return;
                case Scheme::noPreference:
                    drawWith(look->styleName, look->palette);
                    return;
            }
            return;
        case AppAppearance::light:
            drawWith(QStringLiteral("Fusion"), lightPalette());
            return;
        case AppAppearance::dark:
            drawWith(QStringLiteral("Fusion"), darkPalette());
            return;
    }
}

AppAppearance appliedAppearance() {
    return applied();
}

QString appliedStyleName() {
    const QStyle* style = QApplication::style();
    if (const auto* own = dynamic_cast<const QProxyStyle*>(style)) style = own->baseStyle();
    return style ? style->name() : QString();
}

}  // namespace app
