/*
 * Exposes the disk map to assistive technology through Qt's accessibility interfaces. A factory
 * gives the view a DiskMapAccessible, which gets its children from the view's element cache; the
 * cache makes one MapElement per reported cell and rebuilds them when the controller's layout
 * version changes. Elements hold no geometry or selection of their own: they pass their cell index
 * and the version they were made for to the controller, which refuses a version that is no longer
 * current.
 */
#include "visualizer/DiskMapAccessibility.h"

#include <QAccessible>
#include <QWidget>
#include <QWindow>
#include <mutex>

namespace visualizer {

MapElement::MapElement(DiskMapView* map, std::int64_t index, std::int64_t layout, MapCellKind kind, NodeID node,
                       QString label, QString customAction)
    : map_(map),
      index_(index),
      layout_(layout),
      kind_(kind),
      node_(node),
      label_(std::move(label)),
      customAction_(std::move(customAction)) {}

// The QPointer becomes null when the view is destroyed, so an element that outlives its view
// reports failure here. Staleness is left to the controller, which compares layout_ with its own
// version.
bool MapElement::performPress() {
    if (!map_) return false;
    return map_->controller().performPress(index_, layout_);
}

bool MapElement::performShowMenu() {
    if (!map_) return false;
    return map_->controller().showMenu(index_, layout_);
}

// Passes the kind and node stored at creation, not the index, so the controller need not look the
// cell up again.
bool MapElement::performCustomAction() {
    if (!map_ || customAction_.isEmpty()) return false;
    return map_->controller().performElementAction(kind_, node_, layout_);
}

// Depends on the view alone. An element of an older layout stays valid and shows its state through
// state() and an empty rect().
bool MapElement::isValid() const {
    return !map_.isNull();
}

QWindow* MapElement::window() const {
    if (!map_) return nullptr;
    QWidget* top = map_->window();
    return top ? top->windowHandle() : nullptr;
}

QAccessibleInterface* MapElement::parent() const {
    return map_ ? QAccessible::queryAccessibleInterface(map_.data()) : nullptr;
}

QString MapElement::text(QAccessible::Text t) const {
    return t == QAccessible::Name ? label_ : QString();
}

// The controller gives the frame in view coordinates, and an empty one for a stale element.
// Clients expect screen pixels, so the corner is mapped to global and the result rounded outwards:
// a span from 10.4 to 15.6 becomes 10 to 16, and no part of the cell is cut off.
QRect MapElement::rect() const {
    if (!map_) return QRect();
    const Rect r = map_->controller().elementFrame(index_, layout_);
    if (r.isEmpty()) return QRect();
    const QPointF topLeft = map_->mapToGlobal(QPointF(r.x, r.y));
    return QRectF(topLeft, QSizeF(r.width, r.height)).toAlignedRect();
}

QAccessible::State MapElement::state() const {
    QAccessible::State s;
    s.selectable = true;
    if (!map_) {
        s.invalid = true;
        return s;
    }
    s.selected = map_->controller().isElementSelected(index_, layout_);
    // A stale element is marked invisible, not invalid, because the object itself can still be
    // queried.
    s.invisible = map_->controller().layoutVersion() != layout_;
    return s;
}

// The cast matters because the class has two bases: the caller reads the returned pointer as a
// QAccessibleActionInterface, whose part of the object has a different address from the
// QAccessibleInterface part.
void* MapElement::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::ActionInterface) return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
}

QStringList MapElement::actionNames() const {
    QStringList names{pressAction(), showMenuAction()};
    if (!customAction_.isEmpty()) names << customAction_;
    return names;
}

// Qt's call has no result, so the success value of the perform methods is dropped. Unknown names
// do nothing.
void MapElement::doAction(const QString& name) {
    if (name == pressAction()) {
        performPress();
    } else if (name == showMenuAction()) {
        performShowMenu();
    } else if (!customAction_.isEmpty() && name == customAction_) {
        performCustomAction();
    }
}

// ---- the view's interface ----

DiskMapAccessible::DiskMapAccessible(DiskMapView* view) : QAccessibleWidget(view, QAccessible::Grouping) {}

// The cast holds because the constructor accepts nothing but a DiskMapView.
DiskMapView* DiskMapAccessible::view() const {
    return static_cast<DiskMapView*>(widget());
}

int DiskMapAccessible::childCount() const {
    return int(view()->accessibleElements().size());
}

// A client may ask with an index it got before a relayout changed the number of elements, so the
// range is checked against the current list.
QAccessibleInterface* DiskMapAccessible::child(int index) const {
    const auto elements = view()->accessibleElements();
    if (index < 0 || std::size_t(index) >= elements.size()) return nullptr;
    return elements[std::size_t(index)];
}

int DiskMapAccessible::indexOfChild(const QAccessibleInterface* child) const {
    const auto elements = view()->accessibleElements();
    for (std::size_t i = 0; i < elements.size(); ++i) {
        if (elements[i] == child) return int(i);
    }
    return -1;
}

// Works in screen coordinates, like rect(). An empty rectangle contains no point, so a cell
// without a frame is never returned.
QAccessibleInterface* DiskMapAccessible::childAt(int x, int y) const {
    for (QAccessibleInterface* e : view()->accessibleElements()) {
        if (e->rect().contains(x, y)) return e;
    }
    return nullptr;
}

QString DiskMapAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Name) return QString::fromStdString(view()->controller().accessibilityMapLabel);
    return QAccessibleWidget::text(t);
}

void installDiskMapAccessibility() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Qt asks installed factories by class name, so the name must match the namespaced class
        // exactly. Returning null leaves other objects to other factories.
        QAccessible::installFactory([](const QString& className, QObject* object) -> QAccessibleInterface* {
            if (className == QLatin1String("visualizer::DiskMapView") && object && object->isWidgetType()) {
                return new DiskMapAccessible(static_cast<DiskMapView*>(object));
            }
            return nullptr;
        });
    });
}

// ---- the element cache of the view ----

std::vector<QAccessibleInterface*> DiskMapView::accessibleElements() {
    // Elements are reused while the layout version stays the same, so clients keep seeing the same
    // objects. An empty cache always counts as outdated.
    if (elementsVersion_ != controller_.layoutVersion() || elementIds_.empty()) {
        if (!elementIds_.empty()) {
            // Kept a while for clients that still hold them; they answer as stale.
            retiredElementIds_.push_back(std::move(elementIds_));
            elementIds_.clear();
            // At most four old generations are kept. Retiring a fifth deletes the interfaces of
            // the oldest one, after which pointers to them must no longer be used.
            while (retiredElementIds_.size() > 4) {
                for (unsigned id : retiredElementIds_.front()) QAccessible::deleteAccessibleInterface(id);
                retiredElementIds_.erase(retiredElementIds_.begin());
            }
        }
        const auto indices = controller_.accessibilityIndices();
        if (indices.empty()) return {};  // nothing cached: the next request tries again
        // Indices are returned only when there is a layout, so the non-empty list checked above
        // makes this dereference valid.
        const auto& layout = *controller_.layoutResult();
        for (std::int64_t index : indices) {
            const MapHit hit = layout.hitAt(index);
            QString action;
            if (hit.kind == MapCellKind::openFolder || hit.kind == MapCellKind::closedFolder) {
                action = QString::fromStdString(controller_.accessibilityOpenActionName);
            } else if (hit.kind == MapCellKind::file) {
                action = QString::fromStdString(controller_.accessibilityQuickLookActionName);
            }
            auto* element = new MapElement(this, index, controller_.layoutVersion(), hit.kind, hit.node,
                                           QString::fromStdString(controller_.elementLabel(index)), action);
            // Registration hands the element to Qt's accessibility cache. The view keeps just the
            // id, and deletes the element through that id later.
            elementIds_.push_back(QAccessible::registerAccessibleInterface(element));
        }
        elementsVersion_ = controller_.layoutVersion();
    }
    std::vector<QAccessibleInterface*> out;
    out.reserve(elementIds_.size());
    for (unsigned id : elementIds_) out.push_back(QAccessible::accessibleInterface(id));
    return out;
}

// Gives at most the one element whose index matches the selection. The list stays empty when the
// selected cell is too deep, or beyond the element limit, to have an element.
std::vector<QAccessibleInterface*> DiskMapView::selectedAccessibleElements() {
    std::vector<QAccessibleInterface*> out;
    const auto selection = controller_.selectionIndex();
    if (!selection) return out;
    for (QAccessibleInterface* e : accessibleElements()) {
        if (static_cast<MapElement*>(e)->index() == *selection) out.push_back(e);
    }
    return out;
}

}  // namespace visualizer
