/*
 * Builds a centred placeholder page: a dimmed icon, a bold title, a description and an optional
 * row of buttons. The constructor lays everything out once; afterwards only the two texts can
 * change, through the labels it keeps.
 */
#include "app/core/EmptyState.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/core/Symbols.h"

namespace app {

EmptyState::EmptyState(std::string_view symbol, const QString& title, const QString& description,
                       std::vector<Button> buttons, QWidget* parent)
    : QWidget(parent), title_(new QLabel(title, this)), description_(new QLabel(description, this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(10);
    // Pairs with the equal stretch at the end, which keeps the content vertically centred.
    layout->addStretch(1);
    auto* icon = new QLabel(this);
    icon->setPixmap(symbolIcon(symbol).pixmap(48, 48));
    icon->setAlignment(Qt::AlignCenter);
    icon->setEnabled(false);
    layout->addWidget(icon);
    QFont titleFont = title_->font();
    titleFont.setBold(true);
    // Scales the inherited size, so a 10 point font gives a 13.5 point title.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.35);
    title_->setFont(titleFont);
    title_->setAlignment(Qt::AlignCenter);
    // Plain text keeps any markup characters in the title visible instead of being interpreted.
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    layout->addWidget(title_);
    description_->setAlignment(Qt::AlignCenter);
    description_->setTextFormat(Qt::PlainText);
    description_->setWordWrap(true);
    // Naming a role rather than a fixed colour lets the text follow palette changes.
    description_->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(description_);
    if (!buttons.empty()) {
        auto* row = new QHBoxLayout();
        row->setSpacing(8);
        row->addStretch(1);
        for (auto& button : buttons) {
            auto* push = new QPushButton(QString::fromStdString(button.title), this);
            push->setDefault(button.prominent);
            // In a dialog, keyboard focus would otherwise make an auto-default button the default
            // in place of the prominent one.
            push->setAutoDefault(false);
            // Moved into a local that the lambda copies, since the click comes after the `buttons`
            // parameter is gone. An empty action makes the click do nothing.
            auto action = std::move(button.action);
            connect(push, &QPushButton::clicked, this, [action] {
                if (action) action();
            });
            row->addWidget(push);
            buttons_.push_back(push);
        }
        row->addStretch(1);
        layout->addLayout(row);
    }
    layout->addStretch(1);
    setAccessibleName(title);
}

void EmptyState::setTitle(const QString& title) {
    title_->setText(title);
    // The accessible name is a separate copy of the title, so both must be set together.
    setAccessibleName(title);
}

void EmptyState::setDescription(const QString& description) {
    description_->setText(description);
}

}  // namespace app

#include "moc_EmptyState.cpp"
