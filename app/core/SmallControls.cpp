/*
 * Holds the mechanics of the shared controls: deferred deletion, the wrapping layout, and the
 * close and popover buttons. FlowLayout measures its items in sizes() and leaves the row
 * arithmetic to flow_, for the hint, the height and the placing alike. PopoverButton keeps the
 * wanted state in toggle_: a click goes through it and sync() makes the popover follow, while a
 * popover closed by other means reports back through the event filter.
 */
#include "app/core/SmallControls.h"

#include <QActionGroup>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "app/core/PopoverPlacement.h"
#include "app/core/Symbols.h"

namespace app {

void retireWidget(QWidget* widget) {
    if (!widget) return;
    // Leaves the layout first, so that the layout no longer counts the widget while its deletion
    // is pending.
    if (QWidget* parent = widget->parentWidget(); parent && parent->layout()) parent->layout()->removeWidget(widget);
    widget->hide();
    widget->deleteLater();
}

void clearMenuLater(QMenu* menu) {
    for (QAction* action : menu->actions()) {
        menu->removeAction(action);
        // An action with another parent is only taken out of the menu; its owner may still use it.
        if (action->parent() == menu) action->deleteLater();
    }
    // Groups made for the old actions go with them.
    for (QObject* child : menu->children())
        if (auto* group = qobject_cast<QActionGroup*>(child)) group->deleteLater();
}

FlowLayout::FlowLayout(QWidget* parent, double spacing, double lineSpacing)
    : QLayout(parent), flow_{spacing, lineSpacing} {
    setContentsMargins(0, 0, 0, 0);
}

// Deletes the layout items, which the layout owns; the widgets in them belong to their parent
// widget.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::setFlowSpacing(double spacing, double lineSpacing) {
    flow_ = {spacing, lineSpacing};
    invalidate();
}

void FlowLayout::addItem(QLayoutItem* item) {
    items_.append(item);
}

int FlowLayout::count() const {
    return static_cast<int>(items_.size());
}

// Qt walks a layout until this returns null, so an index past the end has to give null.
QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

std::vector<FlowSize> FlowLayout::sizes() const {
    std::vector<FlowSize> result;
    for (const QLayoutItem* item : items_) {
        // The item of a hidden widget counts as empty and measures 0 by 0, but it keeps its entry,
        // so that the indexes still match items_ in setGeometry.
        const QSize hint = item->isEmpty() ? QSize(0, 0) : item->sizeHint();
        result.push_back({static_cast<double>(hint.width()), static_cast<double>(hint.height())});
    }
    return result;
}

QSize FlowLayout::sizeHint() const {
    const FlowSize size = flow_.sizeThatFits(sizes(), std::nullopt);
    const QMargins margins = contentsMargins();
    return QSize(static_cast<int>(std::ceil(size.width)), static_cast<int>(std::ceil(size.height))) +
           QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::minimumSize() const {
    // As narrow as the widest item, wrapping everything else.
    QSize widest;
    for (const QLayoutItem* item : items_) widest = widest.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return widest + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

int FlowLayout::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    // A width smaller than the margins counts as 0. With margins of 10 on each side, 200 leaves
    // 180, the same inner width setGeometry places with, so the rows fit the height given here.
    const double inner = std::max(0, width - margins.left() - margins.right());
    return static_cast<int>(std::ceil(flow_.sizeThatFits(sizes(), inner).height)) + margins.top() + margins.bottom();
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const auto measured = sizes();
    const auto points = flow_.placements(measured, inner.x(), inner.y(), inner.width());
    for (qsizetype index = 0; index < items_.size(); ++index) {
        const auto at = static_cast<std::size_t>(index);
        items_[index]->setGeometry(QRect(static_cast<int>(std::lround(points[at].x)),
                                         static_cast<int>(std::lround(points[at].y)),
                                         static_cast<int>(measured[at].width), static_cast<int>(measured[at].height)));
    }
}

CloseButton::CloseButton(const QString& help, std::function<void()> action, QWidget* parent) : QToolButton(parent) {
    setIcon(symbolIcon("xmark.circle.fill"));
    setText(tr("Close"));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setAutoRaise(true);
    setIconSize(QSize(20, 20));
    setToolTip(help);
    setAccessibleName(tr("Close"));
    // An empty function is allowed and makes the click do nothing; calling it unchecked would
    // throw.
    connect(this, &QToolButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
}

PopoverCloseButton::PopoverCloseButton(QWidget* parent)
    : CloseButton(
          tr("Close"),
          [this] {
              // The window is looked up at the click, so the button may be moved into its popover
              // after it is made.
              if (QWidget* popover = window()) popover->close();
          },
          parent) {}

PopoverButton::PopoverButton(std::shared_ptr<const support::Clock> clock, QWidget* parent)
    : QToolButton(parent), toggle_(std::move(clock)), popover_(new QWidget(this, Qt::Popup)) {
    new QVBoxLayout(popover_);
    popover_->installEventFilter(this);
    connect(this, &QToolButton::clicked, this, [this] {
        toggle_.toggle();
        sync();
    });
}

void PopoverButton::setContent(QWidget* content) {
    popover_->layout()->addWidget(content);
}

bool PopoverButton::eventFilter(QObject* watched, QEvent* event) {
    // Hide arrives however the popover closes, by a click outside, its close button or sync(), so
    // the toggle doesn't stay on for a hidden popover.
    if (watched == popover_ && event->type() == QEvent::Hide) toggle_.setShown(false);
    return QToolButton::eventFilter(watched, event);
}

void PopoverButton::sync() {
    if (toggle_.isShown() && !popover_->isVisible()) {
        // The size has to be settled first, because the origin is computed from it.
        popover_->adjustSize();
        const QScreen* shown = screen() ? screen() : QGuiApplication::primaryScreen();
        const QRect button(mapToGlobal(QPoint(0, 0)), size());
        // QRect's bottom is its last row of pixels, hence the extra 1 without a screen: a button
        // at y 100 with height 24 ends at 123, and the popover starts at 124.
        popover_->move(shown ? popoverOrigin(button, popover_->size(), shown->availableGeometry())
                             : button.bottomLeft() + QPoint(0, 1));
        popover_->show();
    } else if (!toggle_.isShown() && popover_->isVisible()) {
        popover_->hide();
    }
}

}  // namespace app

#include "moc_SmallControls.cpp"
