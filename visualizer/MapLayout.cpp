/*
 * Answers the view's questions about a layout by passing each one to the treemap or the sunburst
 * that the variant holds. Elements are addressed by their index in that layout's cells or
 * segments; hit() and indexOf() lead from a point or a node to such an index. treemap() is asked
 * first, and when it gives null the payload is taken to be a sunburst without a further test.
 */
#include "visualizer/MapLayout.h"

#include "support/Precondition.h"

namespace visualizer {

std::int64_t MapLayout::count() const {
    if (auto t = treemap()) return static_cast<std::int64_t>(t->cells.size());
    return static_cast<std::int64_t>(sunburst()->segments.size());
}

Rect MapLayout::bounds() const {
    if (auto t = treemap()) return t->bounds;
    return sunburst()->bounds;
}

MapHit MapLayout::hitAt(std::int64_t index) const {
    // Checked while the index is still signed: a negative one would become huge in the cast below.
    PARDLE_PRECONDITION(index >= 0 && index < count());
    const auto i = static_cast<std::size_t>(index);
    if (auto t = treemap()) {
        const auto& c = t->cells[i];
        return MapHit{c.node, c.kind, c.size, c.hiddenCount, c.colorKey, c.depth};
    }
    const auto& s = sunburst()->segments[i];
    return MapHit{s.node, s.kind, s.size, s.hiddenCount, s.colorKey, s.depth};
}

MapOutline MapLayout::pathAt(std::int64_t index) const {
    PARDLE_PRECONDITION(index >= 0 && index < count());
    const auto i = static_cast<std::size_t>(index);
    if (auto t = treemap()) {
        const Rect r = t->cells[i].rect;
        MapOutline o;
        o.shape = MapOutline::Shape::roundedRect;
        o.rect = r;
        // Only cells at least 16 both wide and high get rounded corners: one of 40 by 15 keeps
        // square ones.
        o.cornerRadius = std::min(r.width, r.height) >= 16 ? 3 : 0;
        return o;
    }
    const auto* s = sunburst();
    // A segment holds its depth and angles but no radii, so the layout has to build the outline.
    return s->path(s->segments[i]);
}

Rect MapLayout::outlineRect(std::int64_t index) const {
    PARDLE_PRECONDITION(index >= 0 && index < count());
    if (auto t = treemap()) return t->cells[static_cast<std::size_t>(index)].rect;
    return pathAt(index).boundingBox();
}

std::optional<std::int64_t> MapLayout::indexOf(NodeID node) const {
    if (auto t = treemap()) return t->indexOfNode(node);
    return sunburst()->indexOfNode(node);
}

std::int64_t MapLayout::parentOf(std::int64_t index) const {
    PARDLE_PRECONDITION(index >= 0 && index < count());
    const auto i = static_cast<std::size_t>(index);
    if (auto t = treemap()) return t->cells[i].parent;
    return sunburst()->segments[i].parent;
}

std::int64_t MapLayout::depthOf(std::int64_t index) const {
    PARDLE_PRECONDITION(index >= 0 && index < count());
    const auto i = static_cast<std::size_t>(index);
    if (auto t = treemap()) return t->cells[i].depth;
    return sunburst()->segments[i].depth;
}

std::optional<std::int64_t> MapLayout::parentIndexOf(std::int64_t index) const {
    // A negative parent means there is none, as for the sunburst's root with -1.
    const std::int64_t p = parentOf(index);
    if (p < 0) return std::nullopt;
    return p;
}

std::optional<std::int64_t> MapLayout::hit(Point p) const {
    if (auto t = treemap()) return t->hit(p);
    return sunburst()->hit(p);
}

std::set<std::uint8_t> MapLayout::colorKeys() const {
    if (auto t = treemap()) return t->colorKeys();
    return sunburst()->colorKeys();
}

}  // namespace visualizer
