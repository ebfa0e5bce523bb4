#pragma once
// Small pieces the access page, the onboarding, the access issues sheet and the settings share:
// icons by symbol name, the page header, secondary text and a label with a symbol.

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QString>
#include <QStyle>
#include <QVBoxLayout>
#include <string>
#include <string_view>

#include "app/views/InspectorCards.h"
#include "app/views/Symbols.h"

namespace app::guidance {

inline QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

/// The icon of a symbol: the application's table first, then a theme icon, then the style's.
inline QIcon icon(std::string_view symbol, const QWidget* widget) {
    QIcon found = symbolIcon(symbol);
    if (!found.isNull()) return found;
    struct Entry {
        std::string_view symbol;
        const char* theme;
        QStyle::StandardPixmap fallback;
    };
    static constexpr Entry table[] = {
        {"lock.shield", "security-high", QStyle::SP_MessageBoxInformation},
        {"doc.text.magnifyingglass", "system-search", QStyle::SP_FileDialogContentsView},
        {"lock.laptopcomputer", "computer", QStyle::SP_ComputerIcon},
        {"checkmark.circle.fill", "emblem-ok", QStyle::SP_DialogApplyButton},
        {"eye", "view-visible", QStyle::SP_FileDialogInfoView},
        {"clock", "appointment-soon", QStyle::SP_BrowserReload},
        {"bell", "preferences-desktop-notification", QStyle::SP_MessageBoxInformation},
        {"exclamationmark.triangle", "dialog-warning", QStyle::SP_MessageBoxWarning},
        {"eye.slash", "view-hidden", QStyle::SP_FileDialogDetailedView},
        {"minus.circle", "list-remove", QStyle::SP_DialogNoButton},
        {"gearshape", "preferences-system", QStyle::SP_FileDialogDetailedView},
        {"menubar.rectangle", "preferences-desktop", QStyle::SP_DesktopIcon},
    };
    for (const auto& entry : table) {
        if (entry.symbol != symbol) continue;
        QIcon themed = QIcon::fromTheme(QString::fromLatin1(entry.theme));
        if (!themed.isNull()) return themed;
        return widget ? widget->style()->standardIcon(entry.fallback, nullptr, widget) : QIcon();
    }
    return {};
}

/// A decorative picture of a symbol: no text, nothing for accessibility to read.
inline QLabel* symbolLabel(std::string_view symbol, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(icon(symbol, parent).pixmap(size, size));
    label->setFixedSize(size, size);
    label->setAccessibleName(QString());
    label->setFocusPolicy(Qt::NoFocus);
    return label;
}

/// Text in the secondary style, wrapped.
inline QLabel* secondary(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    // The palette's own role, so the text follows a change between light and dark.
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

/// Plain wrapped text.
inline QLabel* paragraph(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

/// A symbol and a text in one row.
inline QWidget* labelRow(std::string_view symbol, const QString& text, bool isSecondary, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(symbolLabel(symbol, 16, row), 0, Qt::AlignTop);
    layout->addWidget(isSecondary ? secondary(text, row) : paragraph(text, row), 1);
    return row;
}

/// The header of a page: a large symbol, a title read as a heading and a subtitle.
inline QWidget* header(std::string_view symbol, const QString& title, const QString& subtitle, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(symbolLabel(symbol, 36, row), 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    auto* heading = new HeadingLabel(title, row);
    heading->setObjectName(QStringLiteral("pageTitle"));
    QFont font = heading->font();
    font.setPointSizeF(font.pointSizeF() * 1.45);
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    column->addWidget(heading);
    column->addWidget(secondary(subtitle, row));
    layout->addLayout(column, 1);
    return row;
}

}  // namespace app::guidance
