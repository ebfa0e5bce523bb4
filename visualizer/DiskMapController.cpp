/*
 * Holds the state behind the disk map and turns input, size, mouse, key and accessibility events
 * into callbacks and requests to the host view. A change of input or bounds goes through relayout,
 * which hands a numbered request to the host; the result comes back through finishLayout and
 * replaces the shown layout in applyLayout. Until then the old layout stays on screen, but
 * isCurrent is false if the input key has changed, and selection and opening are refused.
 * Selecting a cell only calls onSelect: the selection itself changes when setSelectedNode is
 * called. Cell indices belong to one layout, so layoutVersion_ rises whenever the layout is
 * replaced or cleared.
 */
#include "visualizer/DiskMapController.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "support/ByteCount.h"
#include "visualizer/LiveMap.h"

namespace visualizer {

// Reads nothing but the request and the stop token, and touches no controller state. For live
// input it passes raw pointers to the previous layout and facts held by the request, so the
// request has to outlive the call; without a previous layout they are null.
MapLayout computeLayout(const LayoutRequest& request, std::stop_token stop) {
    if (request.input.live) {
        const auto* facts = request.previousFacts.get();
        const auto* previous = request.previous ? &*request.previous : nullptr;
        if (request.input.key.style == MapStyle::treemap)
            return MapLayout{Treemap::layoutLive(request.input, Treemap::Options{}, request.bounds,
                                                 previous ? previous->treemap() : nullptr, facts, stop)};
        return MapLayout{Sunburst::layoutLive(request.input, Sunburst::Options{}, request.bounds,
                                              previous ? previous->sunburst() : nullptr, facts, stop)};
    }
    if (request.input.key.style == MapStyle::treemap) {
        return MapLayout{Treemap::layout(request.input, Treemap::Options{}, request.bounds, stop)};
    }
    return MapLayout{Sunburst::layout(request.input, Sunburst::Options{}, request.bounds, stop)};
}

std::string defaultFormatSize(std::uint64_t bytes) {
    return support::formatFileByteCount(bytes);
}

DiskMapController::DiskMapController(DiskMapHost& host) : host_(host) {
    formatSize = defaultFormatSize;
}

// ---- setters ----

void DiskMapController::setPalette(MapPalette palette) {
    palette_ = std::move(palette);
    colors_.clearCache();
    host_.redrawAll();
}

// The lit resolver is the only one that reads the emphasis palette, so the other caches can stay.
void DiskMapController::setEmphasisPalette(MapPalette palette) {
    emphasisPalette_ = std::move(palette);
    litColors_.clearCache();
    host_.redrawAll();
}

// The flag is copied into all three resolvers, and their cached colors were worked out with the
// old value, so each cache has to be emptied too.
void DiskMapController::setVivid(bool vivid) {
    if (vivid == isVivid_) return;
    isVivid_ = vivid;
    for (auto* r : {&colors_, &litColors_, &dimColors_}) {
        r->isVivid = vivid;
        r->clearCache();
    }
    host_.redrawAll();
}

// Compares revisions, not the marks themselves. New marks under an unchanged revision are stored
// but trigger no redraw, so the caller has to change the revision along with the keys.
void DiskMapController::setEmphasis(std::optional<MapEmphasis> emphasis) {
    const bool changed = emphasis_.has_value() != emphasis.has_value() ||
                         (emphasis_ && emphasis && emphasis_->revision != emphasis->revision);
    emphasis_ = std::move(emphasis);
    if (changed) host_.redrawAll();
}

void DiskMapController::setRootTitle(std::optional<std::string> title) {
    const bool changed = title != rootTitle_;
    rootTitle_ = std::move(title);
    if (changed) host_.redrawAll();
}

// Turning selection off also drops a click that is still waiting to be reported; otherwise it
// could arrive after the map stopped being selectable.
void DiskMapController::setSelectable(bool selectable) {
    isSelectable_ = selectable;
    if (!selectable) {
        host_.cancelClickReport();
        clickedNode_.reset();
    }
}

void DiskMapController::setSelectedNode(std::optional<NodeID> node) {
    const auto old = selectedNode_;
    // Stored before selectionIndex() is called below, because that method reads it. oldSelection_
    // still holds the cell outlined until now, so the old and the new outline are both redrawn
    // without repainting the whole map.
    selectedNode_ = node;
    if (old == node) return;
    if (oldSelection_ && layoutResult_) invalidateOutline(*oldSelection_);
    oldSelection_ = selectionIndex();
    if (oldSelection_ && layoutResult_) invalidateOutline(*oldSelection_);
    host_.postSelectedChildrenChanged();
}

// Input is identified by its key alone: a new input with an equal key is ignored, whatever else
// differs. The change is animated for the first input and when the root or the style changes.
// Another key change lays out again without animation, and an empty input clears the map.
void DiskMapController::setInput(std::optional<MapInput> input) {
    std::optional<MapInput::Key> key;
    if (input) key = input->key;
    if (key == inputKey_) return;
    const bool animated = key && (!inputKey_ || inputKey_->root != key->root || inputKey_->style != key->style);
    input_ = std::move(input);
    inputKey_ = key;
    relayout(animated);
}

// Lays out again for the new size. Until that result arrives the old layout is still in use, and
// layoutPoint converts mouse positions to its size.
void DiskMapController::setBounds(Rect bounds) {
    bounds_ = bounds;
    relayout(false);
}

void DiskMapController::setAppearance(MapAppearance appearance) {
    appearance_ = appearance;
    colors_.clearCache();
    litColors_.clearCache();
    dimColors_.clearCache();
    host_.redrawAll();
}

// ---- layout ----

bool DiskMapController::isCurrent() const {
    // False between a change of input and the arrival of its layout. The old cells are still drawn
    // then, but they describe other data, so actions on them are refused.
    return layoutInput_ && inputKey_ && layoutInput_->key == *inputKey_;
}

// Cancels the running task and raises the generation, so a result already on its way is recognized
// as outdated. If requests 5 and 6 follow each other, finishLayout drops 5 even when it was
// completed before the cancellation took effect.
void DiskMapController::relayout(bool animated) {
    host_.cancelLayoutTask();
    ++generation_;
    if (input_ && bounds_.width >= 1 && bounds_.height >= 1) {
        LayoutRequest request{*input_, bounds_, generation_, animated, std::nullopt, nullptr};
        // The previous layout is passed on only when both the old and the new input are live,
        // together with the facts it was made from, so the two always match.
        if (input_->live && layoutResult_ && layoutInput_ && layoutInput_->live) {
            request.previous = layoutResult_;
            request.previousFacts = layoutInput_->live;
        }
        host_.startLayoutTask(std::move(request));
        return;
    }
    // Reached without input or when a side is shorter than 1. Everything tied to the old cells is
    // cleared, and the higher version makes accessibility elements of that layout stale.
    layoutResult_.reset();
    layoutInput_.reset();
    ++layoutVersion_;
    hoverIndex_.reset();
    oldSelection_.reset();
    host_.setToolTip(std::nullopt);
    host_.redrawAll();
}

void DiskMapController::finishLayout(std::int64_t generation, bool cancelled, MapLayout layout, MapInput input,
                                     bool animated) {
    if (cancelled || generation != generation_) return;
    applyLayout(std::move(layout), std::move(input), animated);
}

// Puts a finished layout in place. The version rises even when the key is unchanged, as after a
// resize, because cell indices may now mean other cells.
void DiskMapController::applyLayout(MapLayout layout, MapInput input, bool animated) {
    if (animated && !host_.reduceMotion()) host_.fadeTransition();
    // A click waiting to be reported names a node of the old input, so it is dropped when the key
    // differs. After a mere resize it is kept.
    if (!layoutInput_ || layoutInput_->key != input.key) {
        host_.cancelClickReport();
        clickedNode_.reset();
    }
    layoutResult_ = std::move(layout);
    layoutInput_ = std::move(input);
    ++layoutVersion_;
    hoverIndex_.reset();
    host_.setToolTip(std::nullopt);
    // Has to come after the new layout and input are stored, since selectionIndex() searches them.
    // The next selection change uses this value to know which outline to redraw.
    oldSelection_ = selectionIndex();
    host_.redrawAll();
    if (onColorKeysChange) onColorKeysChange(layoutResult_->colorKeys());
    if (animated) host_.postLayoutChanged();
}

const NodeTable* DiskMapController::layoutTree() const {
    return layoutInput_ && layoutInput_->tree ? layoutInput_->tree.get() : nullptr;
}

// Finds the cell that stands for the selected node. If the node has no cell of its own, the search
// climbs to the nearest ancestor that has one: a file without a cell inside a folder shown as cell
// 7 gives 7. It stops at the map's root, so a node outside the shown tree gives nothing, as does a
// node value beyond the table.
std::optional<std::int64_t> DiskMapController::selectionIndex() const {
    if (!selectedNode_ || !layoutInput_ || !isCurrent() || !layoutResult_) return std::nullopt;
    const NodeTable* tree = layoutTree();
    if (!tree || selectedNode_->value >= tree->count()) return std::nullopt;
    NodeID n = *selectedNode_;
    while (true) {
        if (auto index = layoutResult_->indexOf(n)) return index;
        if (n == layoutInput_->key.root) return std::nullopt;
        auto parent = tree->parent(n);
        if (!parent) return std::nullopt;
        n = *parent;
    }
}

void DiskMapController::invalidateOutline(std::int64_t index) {
    if (!layoutResult_ || index < 0 || index >= layoutResult_->count()) return;
    // The negative inset widens the redrawn area beyond the outline on all sides.
    host_.redrawRect(layoutResult_->outlineRect(index).insetBy(-4, -4));
}

// ---- drawing ----

const MapColorResolver::Resolved& DiskMapController::baseColors(std::uint8_t key, MapColorResolver::Variant variant,
                                                                std::int64_t depth) {
    return colors_.resolved(appearance_, palette_, key, variant, depth);
}

// Chooses between three looks while an emphasis is set. Mark 1 keeps the normal color, mark 2 or
// higher is looked up in the emphasis palette with the mark in place of the color key, and mark 0
// or a node beyond the list is dimmed.
const MapColorResolver::Resolved& DiskMapController::cellColors(std::uint8_t key, MapColorResolver::Variant variant,
                                                                std::int64_t depth, NodeID node) {
    if (!emphasis_) return baseColors(key, variant, depth);
    if (node.value < emphasis_->keys.size()) {
        const std::uint8_t mark = emphasis_->keys[node.value];
        if (mark == 1) return baseColors(key, variant, depth);
        if (mark >= 2) return litColors_.resolved(appearance_, emphasisPalette_, mark, variant, depth);
    }
    return dimColors_.resolved(appearance_, palette_, key, variant, depth);
}

// Has to agree with cellColors: dimmed means that an emphasis is set and the node has mark 0 or no
// mark.
bool DiskMapController::isDimmed(NodeID node) const {
    return emphasis_ && !(node.value < emphasis_->keys.size() && emphasis_->keys[node.value] >= 1);
}

std::string DiskMapController::nodeName(NodeID node) const {
    const NodeTable* tree = layoutTree();
    if (!tree || node.value >= tree->count()) return {};
    return tree->name(node);
}

std::string DiskMapController::formattedSize(std::uint64_t bytes) const {
    return formatSize ? formatSize(bytes) : defaultFormatSize(bytes);
}

// ---- interaction ----

Point DiskMapController::layoutPoint(Point p) const {
    // After a resize the view can have a size the layout was not made for. The point is then
    // scaled to the layout: with a layout of 400 by 300 in a view of 800 by 600, the point (200,
    // 300) becomes (100, 150). A view without width or height is left alone, which avoids a
    // division by zero.
    if (layoutResult_) {
        const Rect lb = layoutResult_->bounds();
        if ((lb.width != bounds_.width || lb.height != bounds_.height) && bounds_.width > 0 && bounds_.height > 0) {
            return Point{p.x * lb.width / bounds_.width, p.y * lb.height / bounds_.height};
        }
    }
    return p;
}

std::optional<std::int64_t> DiskMapController::hitTest(Point viewPoint) const {
    if (!layoutResult_) return std::nullopt;
    return layoutResult_->hit(layoutPoint(viewPoint));
}

void DiskMapController::mouseMoved(Point viewPoint) {
    setHover(hitTest(viewPoint));
}

void DiskMapController::mouseExited() {
    setHover(std::nullopt);
}

// Drops an index that is out of range or belongs to an outdated layout, then stops if nothing
// changed, so moving within one cell causes no redraw. Otherwise the old and the new outline are
// redrawn and the tooltip follows.
void DiskMapController::setHover(std::optional<std::int64_t> n) {
    if (!layoutInput_ || !isCurrent() || !layoutResult_) n.reset();
    if (n && (*n < 0 || *n >= layoutResult_->count())) n.reset();
    if (n == hoverIndex_) return;
    if (hoverIndex_ && layoutResult_) invalidateOutline(*hoverIndex_);
    hoverIndex_ = n;
    if (n) {
        invalidateOutline(*n);
        host_.setToolTip(hoverText(layoutResult_->hitAt(*n)));
    } else {
        host_.setToolTip(std::nullopt);
    }
}

std::string DiskMapController::hoverText(const MapHit& hit) const {
    if (describe) return describe(hit);
    return support::trFormat("Visualizer", "{0}, {1}")(nodeName(hit.node), formattedSize(hit.size));
}

// The first click selects at once but is reported later through the host, which leaves time for a
// second one. The second click cancels that report and opens the cell, so a double click never
// also calls onClick. Third and later clicks only cancel.
void DiskMapController::mouseDown(Point viewPoint, int clickCount) {
    if (!canAct()) return;
    const auto i = hitTest(viewPoint);
    host_.cancelClickReport();
    if (clickCount >= 2) clickedNode_.reset();  // the pending single click is never reported
    if (clickCount == 2) {
        openCell(i);
        return;
    }
    if (clickCount > 2) return;
    selectCell(i);
    // Cell 0 can be selected, but a click on it is not reported.
    if (i && *i != 0 && layoutResult_) {
        clickedNode_ = layoutResult_->hitAt(*i).node;
        host_.scheduleClickReport();
    }
}

// Called when the delay set by scheduleClickReport has passed. The node is cleared before the
// callback runs, so one click is reported at most once, even if the callback leads back here.
void DiskMapController::clickedOnce() {
    if (!clickedNode_ || !canAct()) return;
    const NodeID node = *clickedNode_;
    clickedNode_.reset();
    if (onClick) onClick(node);
}

// A click that hits no cell counts as cell 0. Nothing is stored here: the callback's receiver
// decides and answers through setSelectedNode.
void DiskMapController::selectCell(std::optional<std::int64_t> i) {
    if (!isSelectable_ || !isCurrent() || !layoutResult_ || !onSelect) return;
    const std::int64_t index = i.value_or(0);
    if (index < 0 || index >= layoutResult_->count()) return;
    onSelect(layoutResult_->hitAt(index).node);
}

// Opening empty space or cell 0 zooms out. Files are previewed, while folders and the cell for
// smaller items are opened.
void DiskMapController::openCell(std::optional<std::int64_t> i) {
    if (!isSelectable_ || !isCurrent() || !layoutResult_) return;
    if (!i || *i == 0) {
        if (onZoomOut) onZoomOut();
        return;
    }
    if (*i < 0 || *i >= layoutResult_->count()) return;
    const MapHit hit = layoutResult_->hitAt(*i);
    switch (hit.kind) {
        case MapCellKind::root:
            if (onZoomOut) onZoomOut();
            break;
        case MapCellKind::file:
            if (onQuickLook) onQuickLook(hit.node);
            break;
        case MapCellKind::openFolder:
        case MapCellKind::closedFolder:
        case MapCellKind::smallerItems:
            if (onOpen) onOpen(hit.node);
            break;
    }
}

// Selects the cell under the pointer first, so that the menu and the selection refer to the same
// node. A point outside the cells gives no menu and leaves the selection as it is.
std::optional<NodeID> DiskMapController::menuRequest(Point viewPoint) {
    if (!canAct() || !layoutResult_) return std::nullopt;
    const auto i = hitTest(viewPoint);
    if (!i) return std::nullopt;
    selectCell(i);
    return layoutResult_->hitAt(*i).node;
}

// The counterpart of menuRequest for a caller that has no pointer position: the menu opens at the
// middle of the cell's outline. An index from an older layout is refused, because it could now
// mean another cell.
bool DiskMapController::showMenu(std::int64_t index, std::int64_t version) {
    if (version != layoutVersion_ || !isSelectable_ || !isCurrent() || !layoutResult_ || index < 0 ||
        index >= layoutResult_->count()) {
        return false;
    }
    selectCell(index);
    const Rect r = layoutResult_->outlineRect(index);
    return host_.popUpMenu(layoutResult_->hitAt(index).node, Point{r.midX(), r.midY()});
}

// Returns whether the key was consumed. Return, space and escape are consumed even when there is
// nothing to act on; an arrow with the command modifier is not, so it can be handled elsewhere.
bool DiskMapController::keyDown(MapKey key, bool commandModifier) {
    if (!canAct()) return false;
    switch (key) {
        case MapKey::returnKey:
        case MapKey::enter:
            if (selectedNode_ && layoutResult_) {
                // Looks for the node's own cell, unlike selectionIndex(), so Return never opens an
                // ancestor in place of a node that has no cell.
                if (auto index = layoutResult_->indexOf(*selectedNode_)) openCell(index);
            }
            return true;
        case MapKey::space:
            if (selectedNode_ && onQuickLook) onQuickLook(*selectedNode_);
            return true;
        case MapKey::escape:
            if (onZoomOut) onZoomOut();
            return true;
        case MapKey::left:
        case MapKey::right:
        case MapKey::down:
        case MapKey::up:
            if (commandModifier) return false;
            moveSelection(key);
            return true;
        case MapKey::other:
            return false;
    }
    return false;
}

// Collects children in index order. Without a parent it returns the cells that have none, which
// lets moveSelection treat the top level like any other. The comparison with the parent's own
// index keeps a cell from being listed as its own child.
std::vector<std::int64_t> DiskMapController::childIndices(std::optional<std::int64_t> p) const {
    std::vector<std::int64_t> out;
    if (!layoutResult_) return out;
    const std::int64_t n = layoutResult_->count();
    for (std::int64_t i = 0; i < n; ++i) {
        const std::int64_t parent = layoutResult_->parentOf(i);
        if (p ? (parent == *p && i != *p) : parent < 0) out.push_back(i);
    }
    return out;
}

// Moves through the cell tree, not by position on screen: down goes to the first child, up to the
// parent, left and right to the neighboring siblings. There is no wrapping, so the ends beep. With
// siblings 5, 6 and 9 and cell 6 selected, right goes to 9, and another right beeps.
void DiskMapController::moveSelection(MapKey key) {
    if (!isSelectable_ || !isCurrent() || !layoutResult_ || layoutResult_->count() < 1) return;
    const MapLayout& layout = *layoutResult_;
    const std::int64_t n = layout.count();
    const auto c = selectionIndex();
    if (!c) {
        // With no selection, any arrow key starts at the first child of cell 0, or at cell 0
        // itself if it has no children.
        std::int64_t target = 0;
        for (std::int64_t i = 0; i < n; ++i) {
            if (layout.parentOf(i) == 0) {
                target = i;
                break;
            }
        }
        selectCell(target);
        return;
    }
    if (key == MapKey::down) {
        for (std::int64_t i = 0; i < n; ++i) {
            if (layout.parentOf(i) == *c && i != *c) {
                selectCell(i);
                return;
            }
        }
        host_.beep();
        return;
    }
    if (key == MapKey::up) {
        if (auto p = layout.parentIndexOf(*c)) {
            selectCell(*p);
        } else {
            host_.beep();
        }
        return;
    }
    const auto siblings = childIndices(layout.parentIndexOf(*c));
    const auto it = std::find(siblings.begin(), siblings.end(), *c);
    if (it == siblings.end()) {
        host_.beep();
        return;
    }
    if (key == MapKey::left) {
        if (it == siblings.begin()) {
            host_.beep();
        } else {
            selectCell(*(it - 1));
        }
    } else {
        if (it + 1 == siblings.end()) {
            host_.beep();
        } else {
            selectCell(*(it + 1));
        }
    }
}

// ---- accessibility ----

std::vector<std::int64_t> DiskMapController::accessibilityIndices() const {
    // Lists all cells of depth 1, then up to 120 of depth 2 in index order, so a large map does
    // not produce an unbounded number of elements. With 10 cells at depth 1 and 300 at depth 2 the
    // result has 130 entries. It stays empty while the layout does not match the current input.
    std::vector<std::int64_t> out;
    if (!layoutInput_ || !inputKey_ || layoutInput_->key != *inputKey_ || !layoutResult_) return out;
    const std::int64_t n = layoutResult_->count();
    for (std::int64_t i = 0; i < n; ++i) {
        if (layoutResult_->depthOf(i) == 1) out.push_back(i);
    }
    int grandchildren = 0;
    for (std::int64_t i = 0; i < n && grandchildren < 120; ++i) {
        if (layoutResult_->depthOf(i) == 2) {
            out.push_back(i);
            ++grandchildren;
        }
    }
    return out;
}

std::string DiskMapController::elementLabel(std::int64_t index) const {
    if (!layoutResult_ || index < 0 || index >= layoutResult_->count()) return {};
    const MapHit hit = layoutResult_->hitAt(index);
    if (describe) return describe(hit);
    return support::trFormat("Visualizer", "{0}, {1}")(nodeName(hit.node), formattedSize(hit.size));
}

// An empty rectangle is the answer for a stale version or a bad index, and MapElement::rect()
// passes it on as an empty one.
Rect DiskMapController::elementFrame(std::int64_t index, std::int64_t version) const {
    if (version != layoutVersion_ || !layoutResult_ || index < 0 || index >= layoutResult_->count()) return Rect{};
    return layoutResult_->outlineRect(index);
}

bool DiskMapController::isElementSelected(std::int64_t index, std::int64_t version) const {
    // When nothing is selected the optional is empty and equals no index, so no separate test is
    // needed. An element also counts as selected when it stands for a selected node deeper inside
    // it.
    return version == layoutVersion_ && selectionIndex() == index;
}

// Repeats the conditions of selectCell because that method returns nothing. Only after these
// checks does true mean that onSelect was really called; a condition added there belongs here too.
bool DiskMapController::performPress(std::int64_t index, std::int64_t version) {
    if (version != layoutVersion_ || !isSelectable_ || !isCurrent() || !layoutResult_ || !onSelect || index < 0 ||
        index >= layoutResult_->count()) {
        return false;
    }
    selectCell(index);
    return true;
}

// Reports true only when a callback was set and called. The root and the smaller-items cell have
// no action here, which matches the empty action name their elements are given.
bool DiskMapController::performElementAction(MapCellKind kind, NodeID node, std::int64_t version) {
    if (!isLayoutCurrent(version)) return false;
    switch (kind) {
        case MapCellKind::openFolder:
        case MapCellKind::closedFolder:
            if (!onOpen) return false;
            onOpen(node);
            return true;
        case MapCellKind::file:
            if (!onQuickLook) return false;
            onQuickLook(node);
            return true;
        case MapCellKind::root:
        case MapCellKind::smallerItems:
            return false;
    }
    return false;
}

// The version alone is not enough: after a change of input the old layout keeps its version until
// the new one arrives, so the keys are compared as well.
bool DiskMapController::isLayoutCurrent(std::int64_t version) const {
    if (version != layoutVersion_ || !isSelectable_ || !layoutInput_) return false;
    return inputKey_ && layoutInput_->key == *inputKey_;
}

}  // namespace visualizer
