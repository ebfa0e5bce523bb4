#pragma once
// The geometry of a flow layout: subviews placed left to right and wrapped into rows, each subview
// at its ideal size and centred vertically in its row. The layout keeps no cache; every answer is
// computed afresh from the subviews' sizes.

#include <cstddef>
#include <optional>
#include <vector>

namespace app {

struct FlowSize {
    double width = 0;
    double height = 0;
    friend bool operator==(const FlowSize&, const FlowSize&) = default;
};

struct FlowPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const FlowPoint&, const FlowPoint&) = default;
};

/// One row: the positions of its subviews in order, its width (the subviews' widths plus the
/// spacing between neighbours) and its height (the tallest subview's).
struct FlowRow {
    std::vector<std::size_t> indices;
    double width = 0;
    double height = 0;
    friend bool operator==(const FlowRow&, const FlowRow&) = default;
};

struct FlowGeometry {
    /// Between neighbouring subviews in a row.
    double spacing = 8;
    /// Between rows.
    double lineSpacing = 8;

    /// The rows for a maximum width; a subview wider than the maximum gets a row of its own.
    std::vector<FlowRow> rows(const std::vector<FlowSize>& sizes, double maxWidth) const;
    /// The size needed for a proposed width (none: as wide as the widest row). The width reported
    /// is the proposed one when there is one, also when it is 0.
    FlowSize sizeThatFits(const std::vector<FlowSize>& sizes, std::optional<double> proposedWidth) const;
    /// The top-left corner of each subview, in subview order, within bounds at (left, top) of the
    /// given width.
    std::vector<FlowPoint> placements(const std::vector<FlowSize>& sizes, double left, double top, double width) const;
};

}  // namespace app
