#pragma once
// Small building blocks the pages share: a layout that wraps its widgets into rows, the round close
// button at the end of a header row, and a button that opens and closes a popover.

#include <QLayout>
#include <QToolButton>
#include <functional>
#include <memory>
#include <vector>

#include "app/core/FlowRows.h"
#include "app/core/PopoverToggle.h"

class QMenu;

namespace app {

/// Takes a replaced widget out of its layout and out of view at once (focus moves on while the
/// window's tree is whole) and deletes it after the event being handled, which may be its own.
void retireWidget(QWidget* widget);
/// Empties a menu at once; its actions are deleted after the event being handled (one of them may
/// be the action being triggered).
void clearMenuLater(QMenu* menu);

/// Places its items left to right at their size hints, wrapping into rows, each item centred
/// vertically in its row.
class FlowLayout final : public QLayout {
    Q_OBJECT
public:
    explicit FlowLayout(QWidget* parent = nullptr, double spacing = 8, double lineSpacing = 8);
    ~FlowLayout() override;

    const FlowGeometry& flowGeometry() const { return flow_; }
    void setFlowSpacing(double spacing, double lineSpacing);

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    Qt::Orientations expandingDirections() const override { return {}; }
    void setGeometry(const QRect& rect) override;

private:
    std::vector<FlowSize> sizes() const;

    FlowGeometry flow_;
    QList<QLayoutItem*> items_;
};

/// The round close button: an icon-only borderless button with "Close" as its accessible name and
/// the help as its tooltip.
class CloseButton : public QToolButton {
    Q_OBJECT
public:
    CloseButton(const QString& help, std::function<void()> action, QWidget* parent = nullptr);
};

/// A close button inside a popover that closes the popover it sits in.
class PopoverCloseButton final : public CloseButton {
    Q_OBJECT
public:
    explicit PopoverCloseButton(QWidget* parent = nullptr);
};

/// A button that opens its content as a popover below it and closes it on a second click. A click
/// on the button while the popover is shown first closes the popover (as any click outside it
/// does); the toggle's guard keeps that same click from opening it again.
class PopoverButton final : public QToolButton {
    Q_OBJECT
public:
    PopoverButton(std::shared_ptr<const support::Clock> clock, QWidget* parent = nullptr);
    /// The popover's content (owned by the popover).
    void setContent(QWidget* content);
    QWidget* popover() const { return popover_; }
    const PopoverToggle& toggleState() const { return toggle_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();

    PopoverToggle toggle_;
    QWidget* popover_;
};

}  // namespace app
