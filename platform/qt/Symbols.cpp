/*
 * Turns a symbol name into a QIcon, and builds the application's own icon in fixed sizes. A lookup
 * tries an SVG in the resources first, then the row of a static table: its theme names, its drawn
 * picture if it has one, and last a standard icon of the style. The SVGs and the drawn locks are
 * icon engines that ask for the application palette at paint time, so the icons they back need no
 * rebuilding when the colours change. Theme and style pictures are settled when the icon is
 * requested. Palette and style come from QApplication, so it must exist before icons are looked up
 * or painted.
 */
#include "platform/qt/Symbols.h"

#include <QApplication>
#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QSvgRenderer>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace platform {

namespace {

/// A padlock, alone or on a shield, outlined in the text colour of the palette it is painted with:
/// a neutral picture for what needs an administrator (the style's lock-like icons are warning
/// signs). Painted anew each time, so it follows a change between light and dark.
class DrawnLock final : public QIconEngine {
public:
    explicit DrawnLock(bool onShield) : onShield_(onShield) {}

    // The lock is laid out on a grid of 32 by 32 units, scaled to the largest square that fits and
    // centred in `rect`. For a rect of 48 by 32 the side is 32, the scale 1 and the left offset 8.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const QColor ink = QApplication::palette().color(
            mode == QIcon::Disabled ? QPalette::Disabled : QPalette::Active, QPalette::WindowText);
        const double side = std::min(rect.width(), rect.height());
        // The painter belongs to the caller, so its transform, pen, brush and hints are put back
        // by the restore at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->translate(rect.left() + (rect.width() - side) / 2, rect.top() + (rect.height() - side) / 2);
        painter->scale(side / 32.0, side / 32.0);
        // The pen width is in grid units and scales with the picture: at a side of 16 the line is
        // 1.1 wide.
        painter->setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        if (onShield_) {
            QPainterPath shield;
            shield.moveTo(16, 2.5);
            shield.lineTo(27.5, 6.5);
            shield.cubicTo(27.5, 17, 23, 25.5, 16, 29.5);
            shield.cubicTo(9, 25.5, 4.5, 17, 4.5, 6.5);
            shield.closeSubpath();
            painter->drawPath(shield);
            // A smaller lock inside.
            painter->translate(16 * 0.45, 15.5 - 16 * 0.55);
            // Scaling after the translation keeps the offset in full grid units. The grid's centre
            // (16, 16) lands on x = 7.2 + 8.8 = 16 and y = 6.7 + 8.8 = 15.5, slightly above the
            // middle, where the shield is wider. The pen shrinks by the same factor.
            painter->scale(0.55, 0.55);
        }
        // Qt counts arc angles in sixteenths of a degree from three o'clock, counterclockwise, so
        // this is the upper half of the ellipse. Its ends lie at y = 10, the middle of the 3 to 17
        // box, where the two straight legs begin; they run down to the body's top edge at 14.
        painter->drawArc(QRectF(9.5, 3, 13, 14), 0, 180 * 16);
        painter->drawLine(QPointF(9.5, 10), QPointF(9.5, 14));
        painter->drawLine(QPointF(22.5, 10), QPointF(22.5, 14));
        // The brush is set only now, so that the shield and the shackle stay outlines and just the
        // body is filled.
        painter->setBrush(ink);
        painter->drawRoundedRect(QRectF(6, 14, 20, 15), 2.5, 2.5);
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        // A new QPixmap has undefined contents, and the lock covers only part of it.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pixmap;
    }

    // The caller owns the copy; QIcon uses this when it has to detach from a shared engine.
    QIconEngine* clone() const override { return new DrawnLock(onShield_); }

private:
    bool onShield_;
};

/// One of the application's own symbols: an SVG in the resources, drawn in "currentColor", which is
/// the palette's text colour at the time of painting (the highlighted text colour for a selected
/// icon, the disabled text colour for a disabled one), so it reads on light and dark alike.
class SymbolicSvg final : public QIconEngine {
public:
    explicit SymbolicSvg(QByteArray svg) : svg_(std::move(svg)) {}

    // The SVG is fitted into the largest centred square of `rect`, so an oblong rect never
    // stretches it.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const double side = std::min(rect.width(), rect.height());
        const QRectF target(rect.left() + (rect.width() - side) / 2, rect.top() + (rect.height() - side) / 2, side,
                            side);
        // Drawn from the picture made at the device's pixels for this colour and side: a list or a
        // card repainted every second reads and renders the SVG once, not at each paint.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        // Device pixels, not logical units: a side of 24 at a ratio of 1.5 gives a picture of 36
        // pixels.
        const int pixels = static_cast<int>(std::lround(side * ratio));
        // An empty rect ends here, before a picture without pixels could be made and take a place
        // among the kept ones.
        if (pixels <= 0) return;
        const QPixmap& picture = rendered(inkOf(mode), pixels);
        // The target is in logical units and the source in the picture's own pixels, so 36 pixels
        // fill 24 units and meet the screen one to one at a ratio of 1.5.
        painter->drawPixmap(target, picture, QRectF(picture.rect()));
    }

    // Goes through `paint`, so it shares the kept pictures. The new pixmap has a ratio of 1, which
    // makes `size` count in pixels here.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(&painter, QRect(QPoint(), size), mode, state);
        return pixmap;
    }

    // The copy shares the SVG bytes but starts with no rendered pictures.
    QIconEngine* clone() const override { return new SymbolicSvg(svg_); }

private:
    static QColor inkOf(QIcon::Mode mode) {
        const QPalette palette = QApplication::palette();
        return mode == QIcon::Disabled   ? palette.color(QPalette::Disabled, QPalette::WindowText)
               : mode == QIcon::Selected ? palette.color(QPalette::Active, QPalette::HighlightedText)
                                         : palette.color(QPalette::Active, QPalette::WindowText);
    }

    /// The symbol in `ink`, `pixels` square, made on first use (a few are kept: the inks of the
    /// modes, light and dark, at the sides the symbol is drawn at).
    const QPixmap& rendered(const QColor& ink, int pixels) {
        // The colour is part of the key, so after a palette change the old pictures simply stop
        // matching and nothing has to be cleared.
        const std::pair<QRgb, int> key{ink.rgba(), pixels};
        for (const auto& [made, picture] : pictures_)
            if (made == key) return picture;
        // The picture made first goes, however recently it was used. Removing before adding keeps
        // the list at eight or fewer, short enough for the linear search above.
        if (pictures_.size() >= 8) pictures_.erase(pictures_.begin());
        // Works on a copy, since `svg_` must keep its "currentColor" for the next ink.
        QByteArray inked = svg_;
        inked.replace("currentColor", ink.name(QColor::HexRgb).toLatin1());
        QSvgRenderer renderer(inked);
        QPixmap picture(pixels, pixels);
        picture.fill(Qt::transparent);
        {
            // The inner block ends this painter before the picture is moved into the list; a
            // pixmap should not change hands while it is being painted on.
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::Antialiasing);
            renderer.render(&painter, QRectF(0, 0, pixels, pixels));
        }
        pictures_.emplace_back(key, std::move(picture));
        // The reference holds only until the next call that adds a picture, as erasing or growing
        // the vector moves its elements. `paint` uses it at once.
        return pictures_.back().second;
    }

    QByteArray svg_;
    // Oldest first; each key is the ink and the side in device pixels.
    std::vector<std::pair<std::pair<QRgb, int>, QPixmap>> pictures_;
};

/// The SVG of the application's own symbol by that name, empty when it has none.
QByteArray symbolSvg(std::string_view symbol) {
    // The size is passed along because a string_view need not end in a null character.
    QFile file(QStringLiteral(":/symbols/") + QString::fromUtf8(symbol.data(), qsizetype(symbol.size())) +
               QStringLiteral(".svg"));
    // A missing file is an ordinary answer: it sends `symbolIcon` on to the table.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

QIcon drawnPadlock() {
    // QIcon takes ownership of the engine.
    return QIcon(new DrawnLock(false));
}

QIcon drawnShield() {
    return QIcon(new DrawnLock(true));
}

}  // namespace

// Built once, on the first call, and alive until the program ends, so the reference may be kept.
// Each row holds the symbol, its theme names separated by spaces in order of preference, the
// style's fallback and, for some, a function that draws the picture. The search takes the first
// row that matches, so a second row for the same symbol would not be reached.
const std::vector<SymbolIcon>& symbolTable() {
    static const std::vector<SymbolIcon> table{
        // toolbar and menus
        {"chevron.backward", "go-previous", QStyle::SP_ArrowBack},
        {"stop.fill", "process-stop", QStyle::SP_BrowserStop},
        {"arrow.clockwise", "view-refresh", QStyle::SP_BrowserReload},
        {"rectangle.split.2x2", "view-grid", QStyle::SP_FileDialogContentsView},
        {"circle.circle", "view-statistics", QStyle::SP_DialogResetButton},
        {"list.bullet.indent", "view-list-tree", QStyle::SP_FileDialogDetailedView},
        {"paintpalette", "applications-graphics", QStyle::SP_DesktopIcon},
        {"wrench.and.screwdriver", "applications-utilities", QStyle::SP_FileDialogListView},
        {"waveform.path.ecg", "utilities-system-monitor", QStyle::SP_ComputerIcon},
        {"arrow.up.forward.app", "utilities-system-monitor", QStyle::SP_ComputerIcon},
        {"sun.max", "weather-clear", QStyle::SP_DialogYesButton},
        {"moon", "weather-clear-night", QStyle::SP_DialogNoButton},
        {"sidebar.trailing", "view-right-pane", QStyle::SP_FileDialogInfoView},
        {"xmark.circle.fill", "window-close", QStyle::SP_DialogCloseButton},
        // sidebar
        {"folder.badge.plus", "folder-new", QStyle::SP_FileDialogNewFolder},
        {"internaldrive", "drive-harddisk", QStyle::SP_DriveHDIcon},
        {"house", "user-home", QStyle::SP_DirHomeIcon},
        {"folder", "folder", QStyle::SP_DirIcon},
        {"externaldrive", "drive-removable-media", QStyle::SP_DriveFDIcon},
        {"externaldrive.connected.to.line.below", "drive-harddisk", QStyle::SP_DriveNetIcon},
        {"checkmark.circle", "emblem-ok", QStyle::SP_DialogApplyButton},
        {"trash", "user-trash", QStyle::SP_TrashIcon},
        {"trash.fill", "user-trash-full", QStyle::SP_TrashIcon},
        {"clock.arrow.circlepath", "document-open-recent", QStyle::SP_BrowserReload},
        // pages
        {"gearshape.2", "preferences-system", QStyle::SP_ComputerIcon},
        {"hammer", "applications-development", QStyle::SP_FileDialogDetailedView},
        {"rectangle.stack.person.crop", "folder-documents", QStyle::SP_DirIcon},
        {"chart.line.uptrend.xyaxis", "office-chart-line", QStyle::SP_FileDialogInfoView},
        {"square.grid.2x2", "applications-other", QStyle::SP_FileDialogContentsView},
        {"clock.arrow.trianglehead.counterclockwise.rotate.90", "document-revert", QStyle::SP_BrowserReload},
        {"iphone", "phone", QStyle::SP_DriveCDIcon},
        {"shippingbox", "package-x-generic", QStyle::SP_DriveCDIcon},
        {"rectangle.portrait", "phone", QStyle::SP_DriveCDIcon},
        {"archivebox", "folder-download", QStyle::SP_DirIcon},
        {"cpu", "cpu", QStyle::SP_ComputerIcon},
        {"ipad.and.iphone", "phone", QStyle::SP_DriveCDIcon},
        {"message", "internet-chat", QStyle::SP_MessageBoxInformation},
        {"envelope", "mail-message", QStyle::SP_MessageBoxInformation},
        {"arrow.down.app", "system-software-install", QStyle::SP_ArrowDown},
        {"doc.badge.clock", "document-open-recent", QStyle::SP_FileIcon},
        // cleanup review, result and history
        {"arrow.uturn.backward.circle", "edit-undo", QStyle::SP_ArrowBack},
        {"terminal", "utilities-terminal", QStyle::SP_ComputerIcon},
        {"lock", "changes-prevent system-lock-screen", QStyle::SP_FileDialogInfoView, drawnPadlock},
        {"exclamationmark.triangle", "dialog-warning", QStyle::SP_MessageBoxWarning},
        {"equal.circle", "format-justify-fill", QStyle::SP_FileDialogListView},
        {"app", "application-x-executable", QStyle::SP_DesktopIcon},
        {"app.dashed", "application-x-executable", QStyle::SP_DesktopIcon},
        {"clock", "appointment-soon", QStyle::SP_BrowserReload},
        // the Map page
        {"chevron.right", "go-next", QStyle::SP_ArrowRight},
        {"highlighter", "format-text-highlight", QStyle::SP_DialogApplyButton},
        {"tray.full", "mail-folder-inbox", QStyle::SP_DirOpenIcon},
        {"lock.shield", "security-high security-medium channel-secure system-lock-screen",
         QStyle::SP_FileDialogInfoView, drawnShield},
        {"magnifyingglass", "edit-find", QStyle::SP_FileDialogContentsView},
        // the access page, onboarding and settings
        {"doc.text.magnifyingglass", "system-search", QStyle::SP_FileDialogContentsView},
        {"lock.laptopcomputer", "computer", QStyle::SP_ComputerIcon},
        {"checkmark.circle.fill", "emblem-ok", QStyle::SP_DialogApplyButton},
        {"eye", "view-visible", QStyle::SP_FileDialogInfoView},
        {"bell", "preferences-desktop-notification", QStyle::SP_MessageBoxInformation},
        {"eye.slash", "view-hidden", QStyle::SP_FileDialogDetailedView},
        {"minus.circle", "list-remove", QStyle::SP_DialogNoButton},
        {"gearshape", "preferences-system", QStyle::SP_FileDialogDetailedView},
        {"menubar.rectangle", "preferences-desktop", QStyle::SP_DesktopIcon},
        // the panel agent
        {"memorychip", "media-flash", QStyle::SP_DriveFDIcon},
        {"exclamationmark.triangle.fill", "dialog-warning", QStyle::SP_MessageBoxWarning},
        {"arrow.down", "go-down", QStyle::SP_ArrowDown},
        {"arrow.up.right", "go-up", QStyle::SP_ArrowUp},
        {"arrow.down.right", "go-down", QStyle::SP_ArrowDown},
        // safety levels and notes of the breakdown and hub pages
        {"info.circle", "dialog-information", QStyle::SP_MessageBoxInformation},
        {"info.circle.fill", "dialog-information", QStyle::SP_MessageBoxInformation},
        {"hand.raised.fill", "dialog-warning", QStyle::SP_BrowserStop},
        {"gearshape.fill", "preferences-system", QStyle::SP_FileDialogDetailedView},
    };
    return table;
}

// Opens and reads the resource on each call; an empty file counts as no symbol.
bool hasOwnSymbol(std::string_view symbol) {
    return !symbolSvg(symbol).isEmpty();
}

// Unlike the symbols, this picture is rendered up front and keeps the SVG's own colours. The icon
// is null when the resource is missing.
QIcon applicationIcon() {
    const QByteArray svg = symbolSvg(applicationIconName);
    if (svg.isEmpty()) return {};
    QSvgRenderer renderer(svg);
    QIcon icon;
    // Each size is rendered from the SVG itself, so small sizes are not shrunk from a large one.
    for (int side : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap picture(side, side);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        renderer.render(&painter);
        // Painting must be over before the icon takes its share of the picture.
        painter.end();
        icon.addPixmap(picture);
    }
    return icon;
}

QIcon symbolIcon(std::string_view symbol) {
    // An own SVG wins over the desktop theme, even when the table has a row for the same name.
    if (QByteArray svg = symbolSvg(symbol); !svg.isEmpty()) return QIcon(new SymbolicSvg(std::move(svg)));
    for (const auto& entry : symbolTable()) {
        if (entry.symbol != symbol) continue;
        // For "lock" this tries "changes-prevent", then "system-lock-screen"; if the theme has
        // neither, the drawn padlock is used.
        for (const QString& name : QString::fromLatin1(entry.themeName).split(QChar(' '), Qt::SkipEmptyParts))
            if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
        // A drawn picture goes before the style's icon, so a row that has one never gets as far as
        // its fallback.
        if (entry.drawn) return entry.drawn();
        return QApplication::style()->standardIcon(entry.fallback);
    }
    // A name with neither an SVG nor a row gives a null icon, which callers can test with isNull.
    return {};
}

}  // namespace platform
