/*
 * Builds a scrollable table once, in the constructor, from the shortcut groups, and derives the
 * window's sizes from that table. The constructor keeps the content widget and its scroll area,
 * and both size hints measure these two. The table isn't rebuilt afterwards, so a change in the
 * offered pages shows in a new window.
 */
#include "app/shell/ShortcutsWindow.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "app/shell/KeyboardShortcuts.h"

namespace app {

// The length goes along with the pointer because a string_view need not end in a null byte.
std::string nativeKeyText(std::string_view portable) {
    const QKeySequence sequence = QKeySequence::fromString(
        QString::fromUtf8(portable.data(), static_cast<qsizetype>(portable.size())), QKeySequence::PortableText);
    return sequence.toString(QKeySequence::NativeText).toStdString();
}

ShortcutsWindow::ShortcutsWindow(QWidget* parent, const PageFilter& offered, bool helpOffered) : QWidget(parent) {
    setWindowTitle(QCoreApplication::translate("Shell", "Keyboard Shortcuts"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);

    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    QFont keysFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    std::vector<QLabel*> actions;
    for (const auto& group : keyboardShortcutGroups(nativeKeyText, offered, helpOffered)) {
        auto* box = new QGroupBox(QString::fromStdString(group.title), content);
        box->setObjectName(QString::fromStdString(group.identifier()));
        auto* form = new QFormLayout(box);
        form->setLabelAlignment(Qt::AlignLeft);
        form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
        for (const auto& shortcut : group.shortcuts) {
            auto* keys = new QLabel(QString::fromStdString(shortcut.keys), box);
            keys->setObjectName(QString::fromStdString(shortcut.keys));
            keys->setFont(keysFont);
            keys->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            auto* action = new QLabel(QString::fromStdString(shortcut.action), box);
            actions.push_back(action);
            form->addRow(action, keys);
        }
        column->addWidget(box);
    }
    // One column of keys through all the groups.
    int widest = 0;
    // Each group has a form layout of its own, which aligns its own rows without regard to the
    // other groups. Where the widest actions need 120 and 180, each label gets 180, and the keys
    // start at the same place in both.
    for (auto* action : actions) widest = std::max(widest, action->sizeHint().width());
    for (auto* action : actions) action->setMinimumWidth(widest);
    column->addStretch(1);
    scroll->setWidget(content);
    content_ = content;
    scroll_ = scroll;
}

QSize ShortcutsWindow::sizeHint() const {
    // The whole table where the screen has room for it; taller tables scroll.
    QSize size = content_->sizeHint();
    // Room for the vertical bar is added even while it is hidden, so that its appearance doesn't
    // squeeze the rows.
    size.rwidth() += scroll_->verticalScrollBar()->sizeHint().width();
    if (const QScreen* shown = screen()) {
        // With 1000 usable pixels of height, a table of 1200 is cut to 900 and scrolls.
        const QSize room = shown->availableSize() * 0.9;
        size = size.boundedTo(room);
    }
    return size;
}

// The full width is kept, so narrowing the window can't cut off the keys; the height may shrink to
// 200.
QSize ShortcutsWindow::minimumSizeHint() const {
    return {content_->sizeHint().width() + scroll_->verticalScrollBar()->sizeHint().width(), 200};
}

}  // namespace app

#include "moc_ShortcutsWindow.cpp"
