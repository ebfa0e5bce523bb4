#pragma once
// The map of a running scan: which folders of the growing table have been read to the end
// (ScanCompletion), the reduced tree with what the map needs to know of it (LiveTree), and the
// layouts that keep the cells of finished folders where an earlier layout put them, so that only
// the parts still growing move.

#include <cstdint>
#include <stop_token>
#include <vector>

#include "visualizer/Sunburst.h"
#include "visualizer/Treemap.h"

namespace visualizer {

/// The folders of a growing table whose whole subtree has been read. A folder is read once its
/// children were appended (even none); a folder that is never entered (flagged not entered or
/// unreadable) counts as read. Rows being written belong to no folder yet and are never visited.
class ScanCompletion {
public:
    /// Marks what is now complete. Call it with the table the scan is growing, under the
    /// scanner's lock; folders found complete before are not visited again.
    void update(const NodeTable& table);
    /// Files are always complete; a folder once its subtree is read.
    bool isComplete(const NodeTable& table, NodeID node) const;

private:
    bool marked(std::uint32_t node) const {
        return node / 64 < done_.size() && (done_[node / 64] >> (node % 64) & 1) != 0;
    }
    void mark(std::uint32_t node) { done_[node / 64] |= std::uint64_t(1) << (node % 64); }

    std::vector<std::uint64_t> done_;
};

struct LiveTree {
    NodeTable tree;
    LiveMapFacts facts;
};

/// The reduced tree of a growing table (TreeSummary::summarize with these arguments) with the
/// source node and the completeness of each of its nodes.
LiveTree summarizeLive(const NodeTable& table, const ScanCompletion& completion, std::int64_t budget, SizeMode mode,
                       double share, std::uint64_t expectedRootSize);

namespace Treemap {
/// The treemap of a running scan. Finished children of a folder take strips of its content, once,
/// and keep them in the following layouts as long as the folder's own cell stays where it was (the
/// root always does); the children still being read share what is left. A root expected to grow
/// leaves the part not yet found empty. Without a previous layout it starts afresh.
TreemapLayout layoutLive(const MapInput& input, const Options& options, Rect bounds, const TreemapLayout* previous,
                         const LiveMapFacts* previousFacts, std::stop_token stop = {});
}  // namespace Treemap

namespace Sunburst {
/// The sunburst of a running scan, kept in the same way: finished children take arcs of their
/// folder's sweep, clockwise from its start, and keep them; all the rings are there from the start
/// so that their radii never change.
SunburstLayout layoutLive(const MapInput& input, const Options& options, Rect bounds, const SunburstLayout* previous,
                          const LiveMapFacts* previousFacts, std::stop_token stop = {});
}  // namespace Sunburst

}  // namespace visualizer
