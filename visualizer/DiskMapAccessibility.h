#pragma once
// Accessibility of the disk map: the view is a group whose children are lightweight elements,
// one per top-level cell and a bounded number of the next level, with a label, a frame, a
// selected state, press (select), show-menu and open or preview actions. Elements made for an
// older layout stay valid objects but do nothing and report failure.

#include <QAccessibleActionInterface>
#include <QAccessibleInterface>
#include <QAccessibleWidget>
#include <QPointer>

#include "visualizer/DiskMapView.h"

namespace visualizer {

class MapElement final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    MapElement(DiskMapView* map, std::int64_t index, std::int64_t layout, MapCellKind kind, NodeID node, QString label,
               QString customAction);

    std::int64_t index() const { return index_; }
    std::int64_t layoutVersion() const { return layout_; }
    /// The name of the element's open or preview action; empty when it has none.
    const QString& customActionName() const { return customAction_; }

    /// Selects the cell as a click would; false when the element is stale or nothing was reported.
    bool performPress();
    /// Selects the cell and pops up its menu; false when stale, not selectable or there is no menu.
    bool performShowMenu();
    /// Opens the folder or previews the file; false when stale or nothing ran.
    bool performCustomAction();

    // QAccessibleInterface
    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleActionInterface
    QStringList actionNames() const override;
    void doAction(const QString& name) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<DiskMapView> map_;
    std::int64_t index_;
    std::int64_t layout_;
    MapCellKind kind_;
    NodeID node_;
    QString label_;
    QString customAction_;
};

/// The view's own interface: a group labelled with the map label, with the elements as children.
class DiskMapAccessible final : public QAccessibleWidget {
public:
    explicit DiskMapAccessible(DiskMapView* view);
    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QString text(QAccessible::Text t) const override;

private:
    DiskMapView* view() const;
};

/// Registers the factory that gives DiskMapView its interface (once per process).
void installDiskMapAccessibility();

}  // namespace visualizer
