#pragma once
// A finished scan: the node table of the scanned tree with the facts about how it was made.
// A changed scan (after a cleanup or a rescan of one folder) is always a new value.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "node-model/NodeRelocation.h"
#include "node-model/NodeTable.h"
#include "node-model/ScanInfo.h"

namespace node_model {

struct DiskScan {
    NodeTable tree;
    ScanInfo info;

    /// The issues for which the predicate holds, in stored order, each with its node's path.
    std::vector<std::pair<ScanIssue, std::string>> issuesWithPaths(
        const std::function<bool(const ScanIssue&)>& predicate) const;

    /// A new scan with the relocations applied, and the old-to-new map. Issues follow their
    /// nodes; every node that left the tree leaves the tallies.
    std::pair<DiskScan, NodeIDMap> applyingRelocations(const NodeRelocations& relocations) const;

    /// A new scan with the fresh scan of one folder in the folder's place, and the old-to-new
    /// map; this scan and the identity map when the splice is not possible.
    std::pair<DiskScan, NodeIDMap> splicing(const DiskScan& fresh, NodeID folder) const;
};

}  // namespace node_model
