#pragma once
// A finished layout of either style, and the operations the view uses on either.

#include <cstdint>
#include <optional>
#include <set>
#include <variant>

#include "visualizer/Sunburst.h"
#include "visualizer/Treemap.h"

namespace visualizer {

struct MapLayout {
    std::variant<TreemapLayout, SunburstLayout> payload;

    bool isTreemap() const { return std::holds_alternative<TreemapLayout>(payload); }
    const TreemapLayout* treemap() const { return std::get_if<TreemapLayout>(&payload); }
    const SunburstLayout* sunburst() const { return std::get_if<SunburstLayout>(&payload); }

    std::int64_t count() const;
    Rect bounds() const;
    /// Precondition: 0 <= index < count().
    MapHit hitAt(std::int64_t index) const;
    MapOutline pathAt(std::int64_t index) const;
    /// Treemap: the cell's rect; sunburst: the bounding box of the segment's outline.
    Rect outlineRect(std::int64_t index) const;
    std::optional<std::int64_t> indexOf(NodeID node) const;
    std::optional<std::int64_t> parentIndexOf(std::int64_t index) const;
    std::int64_t parentOf(std::int64_t index) const;
    std::int64_t depthOf(std::int64_t index) const;
    std::optional<std::int64_t> hit(Point p) const;
    std::set<std::uint8_t> colorKeys() const;
};

}  // namespace visualizer
