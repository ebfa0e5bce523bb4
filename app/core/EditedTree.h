#pragma once
// A scan tree that was edited without scanning again (items moved out of it, a folder rescanned):
// the old tree, the map of its nodes to the edited tree's, and the nodes that moved, so that where
// the user stood is carried over to the edited tree.

#include <optional>
#include <set>

#include "app/core/BreakdownValues.h"
#include "app/core/ModelTypes.h"
#include "node-model/NodeRelocation.h"
#include "node-model/NodeTable.h"

namespace app {

struct EditedTree {
    const node_model::NodeTable& oldTree;
    const node_model::NodeIDMap& map;
    const std::set<NodeID>& moved;

    /// The node in the edited tree; none when it moved, lies below a moved node or is gone.
    std::optional<NodeID> carried(std::optional<NodeID> node) const;
    /// A breakdown row's key with its item's node carried (none when the node is not).
    std::optional<BreakdownRowKey> carried(const std::optional<BreakdownRowKey>& key) const;
    /// The focus in the edited tree: the nearest folder above it that is still there (the root at worst).
    NodeID carriedFocus(NodeID focus) const;
};

}  // namespace app
