#pragma once
// The sunburst: the root as a centre disc and one ring per depth, filled breadth-first until a
// segment budget or the ring limit; and the tree summary, which copies the nodes that matter of
// a large tree into a small one within a node budget.

#include <cstdint>
#include <future>
#include <optional>
#include <set>
#include <stop_token>
#include <unordered_map>
#include <vector>

#include "visualizer/MapModel.h"

namespace visualizer {

inline constexpr double fullCircle = 6.283185307179586;
/// A sweep at least this wide is drawn as a full ring.
inline constexpr double fullRingSweep = 6.2830853071795865;

struct SunburstLayout {
    struct Segment {
        NodeID node;
        MapCellKind kind = MapCellKind::root;
        std::int64_t depth = 0;
        std::uint8_t colorKey = 0;
        std::uint64_t size = 0;
        double startAngle = 0;
        double endAngle = 0;
        std::int64_t parent = -1;
        std::int64_t hiddenCount = 0;
        friend bool operator==(const Segment&, const Segment&) = default;
    };

    NodeID root;
    Rect bounds;
    Point center;
    double centerRadius = 0;
    double ringWidth = 0;
    std::int64_t rings = 1;
    std::vector<Segment> segments;
    std::unordered_map<NodeID, std::int64_t> indexByNode;
    /// Live layouts only, per segment: where the part not yet given to finished children starts,
    /// and whether the segment is a finished child kept in place.
    std::vector<double> openStarts;
    std::vector<std::uint8_t> settled;

    std::optional<std::int64_t> hit(Point p) const;
    MapOutline path(const Segment& s) const;
    double innerRadius(const Segment& s) const;
    double outerRadius(const Segment& s) const;
    Point midPoint(const Segment& s) const;
    std::optional<std::int64_t> indexOfNode(NodeID node) const;
    std::set<std::uint8_t> colorKeys() const;
};

namespace Sunburst {
struct Options {
    std::int64_t maxSegments = 5000;
    std::int64_t maxRings = 7;
    double minAngle = 0.010471975511965976;
    friend bool operator==(const Options&, const Options&) = default;
};

/// Lays out the input's root in the bounds; stops between segment visits when `stop` is
/// requested. A root outside the tree gives no segments.
SunburstLayout layout(const MapInput& input, const Options& options, Rect bounds, std::stop_token stop = {});
/// The same layout computed on a worker thread.
std::future<SunburstLayout> layoutAsync(MapInput input, Options options, Rect bounds);
/// Sets the rings (the deepest ring, at least one), their geometry in the layout's bounds and the
/// index by node of the laid-out segments.
void finish(SunburstLayout& layout, std::int64_t deepest);
}  // namespace Sunburst

namespace TreeSummary {
/// A new table of at most `budget` nodes: breadth-first, children of at least `share` of the
/// root's size, largest first, with their sizes as in the tree. `sourceIds`, when given, receives
/// the node of `tree` each node of the summary stands for.
NodeTable summarize(const NodeTable& tree, std::int64_t budget, SizeMode mode, double share,
                    std::vector<std::uint32_t>* sourceIds = nullptr);
}  // namespace TreeSummary

}  // namespace visualizer
