/*
 * Wraps sizes into rows and derives the total size and the positions from those rows. Both
 * sizeThatFits and placements go through rows(), so they agree on the wrapping when given the same
 * width. Nothing is stored between calls.
 */
#include "app/core/FlowRows.h"

#include <algorithm>
#include <limits>

namespace app {

std::vector<FlowRow> FlowGeometry::rows(const std::vector<FlowSize>& sizes, double maxWidth) const {
    std::vector<FlowRow> result;
    FlowRow current;
    for (std::size_t index = 0; index < sizes.size(); ++index) {
        const FlowSize size = sizes[index];
        // With spacing 8 and a maximum of 100, widths 50 and 40 make 98 and share a row; a further
        // 30 would make 136 and starts the next.
        const double candidate = current.indices.empty() ? size.width : current.width + spacing + size.width;
        if (candidate <= maxWidth) {
            current.indices.push_back(index);
            current.width = candidate;
        } else if (!current.indices.empty()) {
            result.push_back(std::move(current));
            // The height starts at 0 because the line after the branches raises it to this
            // subview's.
            current = FlowRow{{index}, size.width, 0};
        } else {
            // An empty row takes a subview that is too wide, so none is dropped.
            current.indices.push_back(index);
            current.width = size.width;
        }
        current.height = std::max(current.height, size.height);
    }
    if (!current.indices.empty()) result.push_back(std::move(current));
    return result;
}

FlowSize FlowGeometry::sizeThatFits(const std::vector<FlowSize>& sizes, std::optional<double> proposedWidth) const {
    // No width, zero or a negative one means no limit, hence a single row.
    const double maxWidth =
        proposedWidth && *proposedWidth > 0 ? *proposedWidth : std::numeric_limits<double>::infinity();
    const auto laidOut = rows(sizes, maxWidth);
    FlowSize result;
    if (proposedWidth) {
        result.width = *proposedWidth;
    } else {
        for (const auto& row : laidOut) result.width = std::max(result.width, row.width);
    }
    for (const auto& row : laidOut) result.height += row.height;
    if (!laidOut.empty()) result.height += lineSpacing * static_cast<double>(laidOut.size() - 1);
    return result;
}

std::vector<FlowPoint> FlowGeometry::placements(const std::vector<FlowSize>& sizes, double left, double top,
                                                double width) const {
    std::vector<FlowPoint> result(sizes.size());
    double y = top;
    for (const auto& row : rows(sizes, width)) {
        double x = left;
        for (const std::size_t index : row.indices) {
            // Half of the spare height goes above: a subview 10 high in a row of 30 sits 10 lower.
            result[index] = FlowPoint{x, y + (row.height - sizes[index].height) * 0.5};
            x += sizes[index].width + spacing;
        }
        y += row.height + lineSpacing;
    }
    return result;
}

}  // namespace app
