/*
 * Translates map styles to and from text, checks raw cell kinds and computes the box around an
 * element's outline. Nothing here keeps state apart from one shared, empty set of colour keys.
 */
#include "visualizer/MapModel.h"

#include <cmath>
#include <numbers>

namespace visualizer {

std::string_view toString(MapStyle style) {
    switch (style) {
        case MapStyle::treemap:
            return "treemap";
        case MapStyle::sunburst:
            return "sunburst";
    }
    return "treemap";
}

std::optional<MapStyle> mapStyleFromString(std::string_view text) {
    if (text == "treemap") return MapStyle::treemap;
    if (text == "sunburst") return MapStyle::sunburst;
    return std::nullopt;
}

std::optional<MapCellKind> mapCellKindFromRaw(std::uint8_t raw) {
    // Checked before the cast, as 4 is the highest kind: 5 gives none.
    if (raw <= 4) return static_cast<MapCellKind>(raw);
    return std::nullopt;
}

const NodeColorKeys& NodeColorKeys::empty() {
    // Made on the first call and kept until the program ends, so the returned reference may be
    // held.
    static const NodeColorKeys shared;
    return shared;
}

Rect MapOutline::boundingBox() const {
    switch (shape) {
        case Shape::roundedRect:
            return rect;
        case Shape::disc:
            return Rect{center.x - outerRadius, center.y - outerRadius, 2 * outerRadius, 2 * outerRadius};
        case Shape::ring:
            return Rect{center.x - outerRadius, center.y - outerRadius, 2 * outerRadius, 2 * outerRadius};
        case Shape::sector: {
            double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
            auto add = [&](Point p) {
                minX = std::min(minX, p.x);
                maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y);
                maxY = std::max(maxY, p.y);
            };
            add(pointAt(center, outerRadius, startAngle));
            add(pointAt(center, outerRadius, endAngle));
            add(pointAt(center, innerRadius, startAngle));
            add(pointAt(center, innerRadius, endAngle));
            // The outer arc's extreme points at the quarter turns inside the range.
            const double quarter = std::numbers::pi / 2;
            // From 0.5 to 2 radians, k starts at 1 and adds the rightmost point at 1.57; k = 2
            // gives 3.14 and ends the loop. The inner arc needs no such points, since the outer
            // one reaches further at the same angle.
            for (double k = std::ceil(startAngle / quarter); k * quarter <= endAngle; k += 1) {
                add(pointAt(center, outerRadius, k * quarter));
            }
            return Rect{minX, minY, maxX - minX, maxY - minY};
        }
    }
    return rect;
}

}  // namespace visualizer
