#pragma once
// The map of a running scan as the model shows it: the reduced tree of the growing table, which of
// its nodes are read to the end, and the colour keys of the colourings a scan can show (file kinds,
// categories, safety). A folder still being read has key 0, the neutral grey of every colouring,
// and takes its colour once everything below it is read.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/core/ModelTypes.h"
#include "app/core/NodePaint.h"
#include "app/core/ScanDocument.h"
#include "rules/RuleMatcher.h"
#include "visualizer/LiveMap.h"

namespace app {

struct LiveScanMap {
    std::shared_ptr<const node_model::NodeTable> tree;
    std::shared_ptr<const visualizer::LiveMapFacts> facts;
    visualizer::NodeColorKeys kinds;
    visualizer::NodeColorKeys categories;
    visualizer::NodeColorKeys safety;

    /// The keys of the colouring; growth shows the kinds, as it does without growth classes.
    const visualizer::NodeColorKeys& colors(MapColoring coloring) const;
};

/// Makes the live map of one scan, pass after pass, remembering which folders were complete.
class LiveMapBuilder {
public:
    /// Without a matcher no node belongs to an item. `expectedRootSize` is 0 when unknown.
    LiveMapBuilder(std::optional<rules::RuleMatcher> matcher, std::uint64_t expectedRootSize);

    /// What the map needs of the growing table, taken under the scanner's lock: the reduced tree
    /// (at most 20000 nodes, allocated sizes, children of at least 0.002 % of the root), and the
    /// rule matches of the whole table on its nodes, sorted by node.
    struct Taken {
        visualizer::LiveTree live;
        std::vector<NodeCategory> categories;
        std::vector<NodeKey> safety;
    };
    Taken take(const node_model::NodeTable& table);
    /// The map of what was taken, off the lock.
    static LiveScanMap finish(Taken taken);

private:
    std::optional<rules::RuleMatcher> matcher_;
    std::uint64_t expectedRootSize_;
    visualizer::ScanCompletion completion_;
};

}  // namespace app
