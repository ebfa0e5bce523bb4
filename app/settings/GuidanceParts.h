#pragma once
// Small pieces the access page, the onboarding, the access issues sheet and the settings share:
// the page header, secondary text and a label with a symbol (icons by symbol name are the
// application's one table, Symbols.h).

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QString>
#include <QStyle>
#include <QVBoxLayout>
#include <string>
#include <string_view>

#include "app/core/HeadingLabel.h"
#include "app/core/Symbols.h"

namespace app::guidance {

inline QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

/// A decorative picture of a symbol: no text, nothing for accessibility to read.
inline QLabel* symbolLabel(std::string_view symbol, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(symbolIcon(symbol).pixmap(size, size));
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
