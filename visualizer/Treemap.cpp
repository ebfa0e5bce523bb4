/*
 * Computes a treemap: nested rectangles whose areas follow the sizes of a folder's items. layout()
 * stores the root as cell 0, expands it if it is a folder, then keeps popping the pending folder
 * with the largest area and expanding it, until the cell limit is reached, the heap is empty or a
 * stop is requested. An expansion takes the children worth showing from ChildPicker, places them
 * with squarify() and appends them, queueing the folders large enough to open. Cells refer to
 * their parents by index, so the list only grows and a child always comes after its parent.
 */
#include "visualizer/Treemap.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace visualizer {

namespace ChildPicker {

std::optional<std::uint64_t> minimumBytes(double value) {
    const double m = std::ceil(value);
    // 2^64 is exactly representable; anything at or above it (or not a number) does not fit.
    if (!(m < 18446744073709551616.0)) return std::nullopt;
    // Zero and negative values become 1, so children of size zero never qualify: 0.2 gives 1, 2.1
    // gives 3.
    if (!(m >= 1)) return 1;
    return static_cast<std::uint64_t>(m);
}

std::vector<Pick> pick(const NodeTable& tree, NodeID node, SizeMode mode, std::uint64_t minimum, std::int64_t budget,
                       std::int64_t& hidden) {
    std::vector<Pick> picks;
    const auto children = tree.children(node);
    for (NodeID child : children) {
        const std::uint64_t size = tree.size(child, mode);
        if (size >= minimum) picks.push_back(Pick{child, size});
    }
    // The tie-break on the id makes the order total, so the unstable std::sort still gives the
    // same picks every time.
    std::sort(picks.begin(), picks.end(), [](const Pick& a, const Pick& b) {
        if (a.size != b.size) return a.size > b.size;
        return a.node.value < b.node.value;
    });
    if (budget < 0) budget = 0;
    if (static_cast<std::uint64_t>(picks.size()) > static_cast<std::uint64_t>(budget)) {
        picks.resize(static_cast<std::size_t>(budget));
    }
    // Counts the children below the minimum and those cut by the budget. With 10 children, 6 of
    // them large enough and a budget of 4, hidden is 6.
    hidden = children.size() - static_cast<std::int64_t>(picks.size());
    return picks;
}

}  // namespace ChildPicker

// Appends at the end and moves the entry up while its key is strictly larger than its parent's.
void MaxHeap::push(std::int64_t index, double key) {
    entries.push_back(Entry{key, index});
    std::size_t p = entries.size() - 1;
    while (p > 0) {
        const std::size_t parent = (p - 1) / 2;
        if (!(entries[p].key > entries[parent].key)) break;
        std::swap(entries[p], entries[parent]);
        p = parent;
    }
}

std::optional<std::int64_t> MaxHeap::pop() {
    if (entries.empty()) return std::nullopt;
    const std::int64_t result = entries[0].index;
    // The last entry takes the root's place and sinks towards its larger child. With a single
    // entry this is a self-assignment, and the loop ends at once on the empty heap.
    entries[0] = entries.back();
    entries.pop_back();
    std::size_t p = 0;
    const std::size_t n = entries.size();
    while (true) {
        const std::size_t left = 2 * p + 1, right = 2 * p + 2;
        std::size_t choice = p;
        if (left < n && entries[left].key > entries[choice].key) choice = left;
        if (right < n && entries[right].key > entries[choice].key) choice = right;
        if (choice == p) break;
        std::swap(entries[p], entries[choice]);
        p = choice;
    }
    return result;
}

std::optional<std::int64_t> TreemapLayout::hit(Point p) const {
    // Children lie inside their parent and have higher indices, so the first match from the back
    // is the deepest. A point on padding or a header falls through to the folder itself.
    for (std::size_t i = cells.size(); i-- > 0;) {
        if (cells[i].rect.contains(p)) return static_cast<std::int64_t>(i);
    }
    return std::nullopt;
}

std::optional<std::int64_t> TreemapLayout::indexOfNode(NodeID node) const {
    auto it = indexByNode.find(node);
    if (it == indexByNode.end()) return std::nullopt;
    return it->second;
}

std::set<std::uint8_t> TreemapLayout::colorKeys() const {
    std::set<std::uint8_t> keys;
    for (const auto& c : cells) keys.insert(c.colorKey);
    return keys;
}

namespace Treemap {
namespace {

// Places one row of areas against the shorter side of r, with thickness t, and cuts that strip off
// r. Areas of 50 and 50 in a 30 x 10 rectangle with t = 10 become two 10 x 5 cells stacked on the
// left, leaving 20 x 10.
void layoutRow(const std::vector<double>& areas, Rect& r, double t, std::vector<Rect>& out) {
    if (r.width >= r.height) {
        double y = r.y;
        for (double area : areas) {
            const double h = t > 0 ? area / t : 0;
            out.push_back(Rect{r.x, y, t, h});
            y += h;
        }
        r.x += t;
        // Rounding can make t slightly larger than what is left; the width must not turn negative.
        r.width = r.width - t > 0 ? r.width - t : 0;
    } else {
        double x = r.x;
        for (double area : areas) {
            const double w = t > 0 ? area / t : 0;
            out.push_back(Rect{x, r.y, w, t});
            x += w;
        }
        r.y += t;
        r.height = r.height - t > 0 ? r.height - t : 0;
    }
}

// Holds references to the tree, colours and options, so it must not outlive the layout() call that
// fills them in.
struct Builder {
    const NodeTable& tree;
    const NodeColorKeys& colors;
    SizeMode mode;
    Rect bounds;
    const Options& options;
    std::vector<TreemapLayout::Cell> cells;
    MaxHeap queue;

    void expand(std::int64_t i) {
        // This is a copy because the push_back calls below may reallocate the list while its
        // fields are still being read.
        const TreemapLayout::Cell cell = cells[static_cast<std::size_t>(i)];
        Rect header;
        const auto opened = contentRect(cell, i == 0, bounds, options, header);
        if (!opened) return;
        const Rect content = *opened;
        if (cell.size == 0 || cell.depth >= options.maxDepth) return;
        // One place is held back for the smaller-items cell. With 4990 of 5000 cells in use, at
        // most 9 children are picked.
        const std::int64_t budget = options.maxCells - static_cast<std::int64_t>(cells.size()) - 1;
        if (budget <= 0) return;

        // Converts the smallest visible area into a size. A 100 x 100 content showing 1,000,000
        // bytes has 0.01 area units per byte, so an area of 16 needs at least 1600 bytes.
        const auto minimum =
            ChildPicker::minimumBytes(options.minCellArea / (content.width * content.height / double(cell.size)));
        if (!minimum) return;  // no child can be large enough
        std::int64_t hidden = 0;
        const auto picks = ChildPicker::pick(tree, cell.node, mode, *minimum, budget, hidden);
        if (picks.empty()) return;

        std::uint64_t sum = 0;
        for (const auto& p : picks) {
            // A sum smaller than before means the addition wrapped around; it then stays at the
            // maximum.
            sum = sum + p.size < sum ? std::numeric_limits<std::uint64_t>::max() : sum + p.size;
        }
        // The picks may add up to more than the folder's own size; taking the larger value keeps
        // the remainder from going below zero.
        const std::uint64_t total = std::max(cell.size, sum);
        const std::uint64_t remainder = total - sum;
        std::vector<double> weights;
        weights.reserve(picks.size() + 1);
        for (const auto& p : picks) weights.push_back(double(p.size));
        std::size_t r = weights.size();
        if (remainder > 0) {
            const double rw = double(remainder);
            // squarify() expects the largest weights first, so the remainder goes before the first
            // smaller weight. For a folder of 100 with picks 50, 25 and 5 the remainder is 20 and
            // goes to position 2.
            r = 0;
            while (r < weights.size() && !(weights[r] < rw)) ++r;
            weights.insert(weights.begin() + static_cast<std::ptrdiff_t>(r), rw);
        }
        const auto rects = squarify(weights, double(total), content);

        auto& stored = cells[static_cast<std::size_t>(i)];
        if (stored.kind != MapCellKind::root) stored.kind = MapCellKind::openFolder;
        stored.headerRect = header;

        std::size_t next = 0;
        for (std::size_t k = 0; k < rects.size(); ++k) {
            const Rect& rect = rects[k];
            if (remainder > 0 && k == r) {
                // The remainder can also come from size that belongs to no child. With nothing
                // hidden, its area is left blank and shows the folder.
                if (hidden > 0 && rect.width * rect.height >= options.minCellArea) {
                    cells.push_back(TreemapLayout::Cell{cell.node, MapCellKind::smallerItems, cell.depth + 1,
                                                        cell.colorKey, remainder, rect, Rect{}, i, hidden});
                }
                continue;
            }
            const auto& p = picks[next++];
            // Enough area does not mean a usable shape: 0.4 x 40 covers 16 units but is too thin
            // to show.
            if (!(rect.width >= 0.5 && rect.height >= 0.5)) continue;
            const bool folder = tree.kind(p.node) == node_model::NodeKind::directory;
            cells.push_back(TreemapLayout::Cell{p.node, folder ? MapCellKind::closedFolder : MapCellKind::file,
                                                cell.depth + 1, colors.key(p.node), p.size, rect, Rect{}, i, 0});
            // With the default options a folder needs 18 units each way, which leaves 14 after
            // padding on both sides. Smaller ones would be refused by contentRect() anyway, so
            // they are not queued.
            const double side = options.minOpenSide + 2 * options.padding;
            if (folder && !tree.children(p.node).empty() && rect.width >= side && rect.height >= side) {
                queue.push(static_cast<std::int64_t>(cells.size()) - 1, rect.width * rect.height);
            }
        }
    }
};

}  // namespace

std::optional<Rect> contentRect(const TreemapLayout::Cell& cell, bool isRoot, Rect bounds, const Options& options,
                                Rect& header) {
    header = Rect{};
    if (isRoot) return bounds;
    const Rect inner = cell.rect.insetBy(options.padding, options.padding);
    Rect content = inner;
    // With the default options a header needs a cell of at least 56 x 40. A 100 x 50 cell gets a
    // 96 x 16 header and 96 x 30 of content.
    if (cell.rect.height >= 2.5 * options.headerHeight && cell.rect.width >= options.minHeaderWidth) {
        header = Rect{inner.x, inner.y, inner.width, options.headerHeight};
        content = Rect{inner.x, inner.y + options.headerHeight, inner.width, inner.height - options.headerHeight};
    }
    if (content.width < options.minOpenSide || content.height < options.minOpenSide) return std::nullopt;
    return content;
}

// Fills the rectangle row by row. A row takes further weights as long as its worst aspect ratio
// does not grow, then layoutRow() fixes it and the rest continues in the remaining rectangle. Six
// equal weights in 30 x 10 give areas of 50: a second item keeps the ratio at 2, a third would
// make it 4.5, so each row holds two.
std::vector<Rect> squarify(const std::vector<double>& weights, double total, Rect rect) {
    std::vector<Rect> out;
    out.reserve(weights.size());
    const std::size_t n = weights.size();
    std::size_t i = 0;
    double a = total;
    std::vector<double> areas;
    while (i < n) {
        // Rounding can use up the area or the weight early. The remaining weights get empty
        // rectangles so that the result still has one entry per weight.
        if (!(rect.width * rect.height > 0) || !(a > 0)) {
            for (; i < n; ++i) out.push_back(Rect{rect.x, rect.y, 0, 0});
            break;
        }
        const double scale = rect.width * rect.height / a;
        const double side = std::min(rect.width, rect.height);
        const double side2 = side * side;
        const double f1 = weights[i] * scale;
        double s = f1;
        double worst = (f1 > 0 && side > 0) ? std::max(f1 / side2, side2 / f1) : INFINITY;
        std::size_t end = i + 1;
        for (; end < n; ++end) {
            const double l = weights[end] * scale;
            const double s2 = s + l;
            if (l > 0 && s2 > 0 && side > 0) {
                // Only the row's first and newest items are checked: as weights come largest
                // first, these are its largest and smallest, and one of them has the worst ratio.
                const double candidate = std::max(side2 * f1 / (s2 * s2), (s2 * s2) / (side2 * l));
                if (candidate > worst) break;
                s = s2;
                worst = candidate;
            } else {
                // A zero weight ends a row that already has a finite ratio; after a zero first
                // weight, further zeros gather in the same row.
                if (std::isfinite(worst)) break;
                s = s2;
            }
        }
        const double t = side > 0 ? s / side : 0;
        areas.clear();
        for (std::size_t k = i; k < end; ++k) {
            areas.push_back(weights[k] * scale);
            // The weight left and the area left shrink together, so the next row's scale is
            // computed from what really remains.
            a -= weights[k];
        }
        layoutRow(areas, rect, t, out);
        i = end;
    }
    return out;
}

TreemapLayout layout(const MapInput& input, const Options& options, Rect bounds, std::stop_token stop) {
    TreemapLayout result;
    result.root = input.key.root;
    result.bounds = bounds;
    if (!input.tree || input.key.root.value >= input.tree->count()) return result;
    const NodeTable& tree = *input.tree;
    const NodeID root = input.key.root;
    Builder builder{tree, input.colors, input.key.sizeMode, bounds, options, {}, {}};
    // The root must be cell 0, because expand() recognises it by that index and gives it the full
    // bounds.
    builder.cells.push_back(TreemapLayout::Cell{root, MapCellKind::root, 0, input.colors.key(root),
                                                tree.size(root, input.key.sizeMode), bounds, Rect{}, -1, 0});
    if (bounds.width >= 1 && bounds.height >= 1) {
        if (tree.kind(root) == node_model::NodeKind::directory) builder.expand(0);
        while (static_cast<std::int64_t>(builder.cells.size()) < options.maxCells) {
            const auto next = builder.queue.pop();
            if (!next) break;
            if (stop.stop_requested()) break;
            builder.expand(*next);
        }
    }
    result.cells = std::move(builder.cells);
    result.indexByNode.reserve(result.cells.size());
    for (std::size_t i = 0; i < result.cells.size(); ++i) {
        // A smaller-items cell carries its folder's id and comes later in the list, so indexing it
        // would replace the folder's own entry.
        if (result.cells[i].kind != MapCellKind::smallerItems) {
            result.indexByNode[result.cells[i].node] = static_cast<std::int64_t>(i);
        }
    }
    return result;
}

std::future<TreemapLayout> layoutAsync(MapInput input, Options options, Rect bounds) {
    // The lambda owns copies of its arguments, so the caller's may go away. No stop token is
    // passed, and destroying the returned future waits for the layout to end.
    return std::async(std::launch::async,
                      [input = std::move(input), options, bounds] { return layout(input, options, bounds); });
}

}  // namespace Treemap
}  // namespace visualizer
