/*
 * Carries a selection or focus from the old tree to the edited one. Selections are dropped when
 * their node moved, while a focus climbs to a surviving ancestor. The struct holds references, so
 * both trees' data must outlive it.
 */
#include "app/core/EditedTree.h"

#include <variant>

namespace app {

namespace {

/// Whether the node is a moved node or lies below one.
bool isMovedOrInside(const node_model::NodeTable& tree, NodeID node, const std::set<NodeID>& moved) {
    if (moved.empty() || node.value >= tree.count()) return false;
    for (std::optional<NodeID> at = node; at; at = tree.parent(*at))
        if (moved.count(*at)) return true;
    return false;
}

}  // namespace

std::optional<NodeID> EditedTree::carried(std::optional<NodeID> node) const {
    if (!node || isMovedOrInside(oldTree, *node, moved)) return std::nullopt;
    return map.newID(*node);
}

std::optional<BreakdownRowKey> EditedTree::carried(const std::optional<BreakdownRowKey>& key) const {
    if (!key) return key;
    const auto* item = std::get_if<BreakdownRowKey::Item>(&key->value);
    // Keys of other kinds hold no node, so they pass unchanged.
    if (!item) return key;
    auto node = carried(std::optional<NodeID>(item->node));
    if (!node) return std::nullopt;
    return BreakdownRowKey{BreakdownRowKey::Item{*node}};
}

NodeID EditedTree::carriedFocus(NodeID focus) const {
    if (focus.value >= oldTree.count()) return NodeID::root;
    NodeID start = focus;
    // The climb goes on to the root, so the outermost moved node decides: with a and a/b both
    // moved, a focus on a/b/c starts from a's parent.
    for (std::optional<NodeID> at = focus; at; at = oldTree.parent(*at))
        if (moved.count(*at)) start = oldTree.parent(*at).value_or(NodeID::root);
    for (std::optional<NodeID> at = start; at; at = oldTree.parent(*at))
        if (auto mapped = map.newID(*at)) return *mapped;
    return NodeID::root;
}

}  // namespace app
