#pragma once
// The squarified treemap: best-first opening of the largest pending folder until a cell budget
// is spent, with padding, header strips and one smaller-items cell per folder for children too
// small to be seen. The child picking is shared with the sunburst.

#include <cstdint>
#include <future>
#include <optional>
#include <set>
#include <stop_token>
#include <unordered_map>
#include <utility>
#include <vector>

#include "visualizer/MapModel.h"

namespace visualizer {

namespace ChildPicker {
struct Pick {
    NodeID node;
    std::uint64_t size = 0;
    friend bool operator==(const Pick&, const Pick&) = default;
};
/// Children of `node` whose size in `mode` is at least `minimum`, largest first, equal sizes by
/// ascending id, cut to `budget`. `hidden` receives the number of children left out.
std::vector<Pick> pick(const NodeTable& tree, NodeID node, SizeMode mode, std::uint64_t minimum, std::int64_t budget,
                       std::int64_t& hidden);
/// ceil(value) as an unsigned 64-bit minimum size (0 becomes 1), or none when the value is not a
/// number or does not fit (then no child qualifies).
std::optional<std::uint64_t> minimumBytes(double value);
}  // namespace ChildPicker

/// A binary max-heap of (area, cell index) with fixed sift rules: ties never swap.
class MaxHeap {
public:
    struct Entry {
        double key = 0;
        std::int64_t index = 0;
    };
    void push(std::int64_t index, double key);
    std::optional<std::int64_t> pop();
    bool empty() const { return entries.empty(); }
    std::vector<Entry> entries;
};

struct TreemapLayout {
    struct Cell {
        NodeID node;
        MapCellKind kind = MapCellKind::root;
        std::int64_t depth = 0;
        std::uint8_t colorKey = 0;
        std::uint64_t size = 0;
        Rect rect;
        Rect headerRect;
        std::int64_t parent = -1;
        std::int64_t hiddenCount = 0;
        friend bool operator==(const Cell&, const Cell&) = default;
    };

    NodeID root;
    Rect bounds;
    std::vector<Cell> cells;
    std::unordered_map<NodeID, std::int64_t> indexByNode;
    /// Live layouts only, per cell: the part of a folder's content not yet given to finished
    /// children, and whether the cell is a finished child kept in place.
    std::vector<Rect> openRects;
    std::vector<std::uint8_t> settled;

    /// The deepest cell containing the point, or none.
    std::optional<std::int64_t> hit(Point p) const;
    std::optional<std::int64_t> indexOfNode(NodeID node) const;
    std::set<std::uint8_t> colorKeys() const;
};

namespace Treemap {
struct Options {
    std::int64_t maxCells = 5000;
    double minCellArea = 16;
    double minOpenSide = 14;
    double headerHeight = 16;
    double minHeaderWidth = 56;
    double padding = 2;
    std::int64_t maxDepth = 48;
    friend bool operator==(const Options&, const Options&) = default;
};

/// Lays out the input's root in the bounds. Stops between expansions when `stop` is requested
/// (the partial result is then meant to be dropped). A root outside the tree gives no cells.
TreemapLayout layout(const MapInput& input, const Options& options, Rect bounds, std::stop_token stop = {});
/// The same layout computed on a worker thread.
std::future<TreemapLayout> layoutAsync(MapInput input, Options options, Rect bounds);

/// The part of a cell's rectangle its children fill, and its header strip (empty when the cell
/// has none); the root's content is the whole bounds. None when the content is too small to open.
std::optional<Rect> contentRect(const TreemapLayout::Cell& cell, bool isRoot, Rect bounds, const Options& options,
                                Rect& header);

/// One rectangle per weight, in the weights' order (weights largest first).
std::vector<Rect> squarify(const std::vector<double>& weights, double total, Rect rect);
}  // namespace Treemap

}  // namespace visualizer
