/*
 * Lays a folder tree out as rings around a centre disc, finds the segment under a point and cuts a
 * large table down to a small one. layout() starts with the root as segment 0 and walks the
 * segments in order while expand() appends children at the end, so the rings fill from the inside
 * out. Angles are fixed during that walk, but radii depend on how deep it got, so finish() works
 * them out last and builds the index that indexOfNode() reads. summarize() goes through its source
 * breadth-first in the same way.
 */
#include "visualizer/Sunburst.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <utility>

#include "visualizer/Treemap.h"

namespace visualizer {

double SunburstLayout::innerRadius(const Segment& s) const {
    return s.depth <= 0 ? 0 : centerRadius + double(s.depth - 1) * ringWidth;
}

double SunburstLayout::outerRadius(const Segment& s) const {
    return centerRadius + double(s.depth) * ringWidth;
}

Point SunburstLayout::midPoint(const Segment& s) const {
    if (s.depth <= 0) return center;
    return pointAt(center, centerRadius + (double(s.depth) - 0.5) * ringWidth, (s.startAngle + s.endAngle) / 2);
}

MapOutline SunburstLayout::path(const Segment& s) const {
    MapOutline o;
    o.center = center;
    if (s.depth == 0) {
        o.shape = MapOutline::Shape::disc;
        o.outerRadius = centerRadius;
        o.endAngle = fullCircle;
        return o;
    }
    o.innerRadius = centerRadius + double(s.depth - 1) * ringWidth;
    o.outerRadius = centerRadius + double(s.depth) * ringWidth;
    o.startAngle = s.startAngle;
    o.endAngle = s.endAngle;
    o.shape = (s.endAngle - s.startAngle >= fullRingSweep) ? MapOutline::Shape::ring : MapOutline::Shape::sector;
    return o;
}

std::optional<std::int64_t> SunburstLayout::hit(Point p) const {
    if (segments.empty()) return std::nullopt;
    const double dx = p.x - center.x, dy = p.y - center.y;
    const double distance = std::sqrt(dx * dx + dy * dy);
    if (distance <= centerRadius) return 0;
    const double w = ringWidth < 0.001 ? 0.001 : ringWidth;
    const double ringValue = std::floor((distance - centerRadius) / w) + 1;
    // Compared as a double and negated, so that a point far outside or a NaN leaves before the
    // cast to an integer.
    if (!(ringValue <= double(rings))) return std::nullopt;
    const auto ring = static_cast<std::int64_t>(ringValue);
    // With the arguments this way round, 0 is at 12 o'clock and angles grow clockwise, as in
    // pointAt(). 9 o'clock comes out as minus a quarter turn, and adding fullCircle brings it into
    // the segments' range.
    double angle = std::atan2(dx, -dy);
    if (angle < 0) angle += fullCircle;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const auto& s = segments[i];
        // The end is left out, so a point on a shared edge belongs to the segment that starts
        // there.
        if (s.depth == ring && s.startAngle <= angle && angle < s.endAngle) return static_cast<std::int64_t>(i);
    }
    return std::nullopt;
}

std::optional<std::int64_t> SunburstLayout::indexOfNode(NodeID node) const {
    auto it = indexByNode.find(node);
    if (it == indexByNode.end()) return std::nullopt;
    return it->second;
}

std::set<std::uint8_t> SunburstLayout::colorKeys() const {
    std::set<std::uint8_t> keys;
    for (const auto& s : segments) keys.insert(s.colorKey);
    return keys;
}

namespace Sunburst {
namespace {

struct Builder {
    const NodeTable& tree;
    const NodeColorKeys& colors;
    SizeMode mode;
    const Options& options;
    std::vector<SunburstLayout::Segment> segments;
    std::int64_t deepest = 0;

    void expand(std::size_t i) {
        // A copy, because push_back below may move the segments.
        const SunburstLayout::Segment seg = segments[i];
        // A smaller-items segment carries its folder's node, so the segment's own kind is tested
        // too; otherwise the folder would be laid out again inside it.
        if (!isFolder(seg.kind) || seg.depth >= options.maxRings || seg.size == 0 ||
            tree.kind(seg.node) != node_model::NodeKind::directory) {
            return;
        }
        const double sweep = seg.endAngle - seg.startAngle;
        // A zero sweep makes the quotient unbounded: such a folder is not expandable.
        const auto minimum = ChildPicker::minimumBytes(options.minAngle / sweep * double(seg.size));
        if (!minimum) return;
        // One place is held back for the smaller-items segment: with 90 of 100 segments used, the
        // budget is 9 children.
        const std::int64_t budget = options.maxSegments - static_cast<std::int64_t>(segments.size()) - 1;
        if (budget <= 0) return;
        std::int64_t hidden = 0;
        const auto picks = ChildPicker::pick(tree, seg.node, mode, *minimum, budget, hidden);
        const double anglePerByte = sweep / double(seg.size);
        double a = seg.startAngle;
        std::uint64_t sum = 0;
        const std::int64_t depth = seg.depth + 1;
        for (const auto& p : picks) {
            // Cut at the folder's end, so that rounding, or children adding up to more than the
            // folder, cannot push a segment into its neighbour.
            const double end = std::min(seg.endAngle, a + double(p.size) * anglePerByte);
            const bool folder = tree.kind(p.node) == node_model::NodeKind::directory;
            segments.push_back(SunburstLayout::Segment{p.node, folder ? MapCellKind::closedFolder : MapCellKind::file,
                                                       depth, colors.key(p.node), p.size, a, end,
                                                       static_cast<std::int64_t>(i), 0});
            a = end;
            deepest = std::max(deepest, depth);
            sum = sum + p.size < sum ? UINT64_MAX : sum + p.size;
        }
        if (!picks.empty() && i != 0) segments[i].kind = MapCellKind::openFolder;
        // Hidden children get a common segment only when the angle left over reaches minAngle; a
        // thinner rest stays empty.
        if (hidden > 0 && seg.endAngle - a >= options.minAngle) {
            segments.push_back(SunburstLayout::Segment{seg.node, MapCellKind::smallerItems, depth, seg.colorKey,
                                                       sum < seg.size ? seg.size - sum : 0, a, seg.endAngle,
                                                       static_cast<std::int64_t>(i), hidden});
            deepest = std::max(deepest, depth);
        }
    }
};

}  // namespace

SunburstLayout layout(const MapInput& input, const Options& options, Rect bounds, std::stop_token stop) {
    SunburstLayout result;
    result.root = input.key.root;
    result.bounds = bounds;
    std::int64_t deepest = 0;
    if (input.tree && input.key.root.value < input.tree->count()) {
        const NodeTable& tree = *input.tree;
        const NodeID root = input.key.root;
        Builder b{tree, input.colors, input.key.sizeMode, options, {}, 0};
        b.segments.push_back(SunburstLayout::Segment{root, MapCellKind::root, 0, input.colors.key(root),
                                                     tree.size(root, input.key.sizeMode), 0, fullCircle, -1, 0});
        if (options.maxSegments > 1) {
            // The vector grows while it is walked, so its size is read again after each folder. A
            // stop request ends the walk with the segments found so far, and finish() still runs
            // on them.
            for (std::size_t i = 0;; ++i) {
                if (stop.stop_requested()) break;
                b.expand(i);
                if (i + 1 >= b.segments.size()) break;
                if (static_cast<std::int64_t>(b.segments.size()) >= options.maxSegments) break;
            }
        }
        result.segments = std::move(b.segments);
        deepest = b.deepest;
    }
    finish(result, deepest);
    return result;
}

void finish(SunburstLayout& result, std::int64_t deepest) {
    const Rect bounds = result.bounds;
    result.rings = deepest < 2 ? 1 : deepest;
    result.center = Point{bounds.midX(), bounds.midY()};
    const double R = std::max(1.0, std::min(bounds.width, bounds.height) * 0.5 - 6);
    const double F = double(result.rings);
    // The centre's radius is 1.6 ring widths but at least 26% of R, which takes over from 5 rings
    // on. With R = 260, 2 rings give a centre of about 115.6 and rings of 72.2; 8 rings give 67.6
    // and about 24.
    result.centerRadius = std::max(R / (F + 1.6) * 1.6, 0.26 * R);
    result.ringWidth = (R - result.centerRadius) / F;
    result.indexByNode.reserve(result.segments.size());
    for (std::size_t i = 0; i < result.segments.size(); ++i) {
        // Smaller-items segments would overwrite the entry of the folder whose node they share.
        if (result.segments[i].kind != MapCellKind::smallerItems) {
            result.indexByNode[result.segments[i].node] = static_cast<std::int64_t>(i);
        }
    }
}

// The task owns its input, and with it a share of the tree. It gets no stop token, so it runs to
// the end, and destroying the future waits for it.
std::future<SunburstLayout> layoutAsync(MapInput input, Options options, Rect bounds) {
    return std::async(std::launch::async,
                      [input = std::move(input), options, bounds] { return layout(input, options, bounds); });
}

}  // namespace Sunburst

namespace TreeSummary {

NodeTable summarize(const NodeTable& tree, std::int64_t budget, SizeMode mode, double share,
                    std::vector<std::uint32_t>* sourceIds) {
    const NodeID root = NodeID::root;
    NodeTable summary(tree.rootPath(), tree.kind(root), tree.sizes(root), tree.modifiedTime(root),
                      tree.tracksFreeable());
    if (sourceIds) sourceIds->assign(1, root.value);
    const double product = share * double(tree.size(root, mode));
    // At least 1, so children of size 0 are dropped; a share of 0.25 of 4000 bytes raises it to
    // 1000.
    std::uint64_t minimum = 1;
    if (!(product < 18446744073709551616.0)) return summary;  // no child can reach it
    if (product >= 1) minimum = static_cast<std::uint64_t>(product);

    std::deque<std::pair<NodeID, NodeID>> queue{{root, root}};
    node_model::NodeBatch batch;
    std::vector<ChildPicker::Pick> kept;
    while (!queue.empty()) {
        if (static_cast<std::int64_t>(summary.count()) >= budget) break;
        const auto [s, d] = queue.front();
        queue.pop_front();
        kept.clear();
        for (NodeID child : tree.children(s)) {
            const std::uint64_t size = tree.size(child, mode);
            if (size >= minimum) kept.push_back(ChildPicker::Pick{child, size});
        }
        if (kept.empty()) continue;
        // Sorted before the cut, so the largest children stay when room runs out; equal sizes keep
        // their order in the table.
        std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.size > b.size; });
        const auto room = static_cast<std::size_t>(budget - static_cast<std::int64_t>(summary.count()));
        if (kept.size() > room) kept.resize(room);
        batch.removeAll();
        for (const auto& p : kept) {
            batch.append(tree.nameBytes(p.node), tree.kind(p.node), tree.flags(p.node), tree.sizes(p.node),
                         tree.modifiedTime(p.node));
        }
        // The new ids follow the batch order, so adding the sources in that order keeps
        // sourceIds[n] the source of summary node n.
        const auto ids = summary.appendChildren(batch, d);
        if (sourceIds)
            for (const auto& p : kept) sourceIds->push_back(p.node.value);
        for (std::size_t k = 0; k < kept.size(); ++k) {
            if (tree.kind(kept[k].node) == node_model::NodeKind::directory) {
                queue.emplace_back(kept[k].node, ids[ids.startIndex + static_cast<std::int64_t>(k)]);
            }
        }
    }
    return summary;
}

}  // namespace TreeSummary
}  // namespace visualizer
