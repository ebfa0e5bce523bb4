#pragma once
// What a cleanup did to one node of a scanned tree (removed it, moved it into another folder
// under a new name, or collapsed it to given sizes without its contents), and the map from old
// to new node identifiers that comes back with every rebuilt table.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

#include "node-model/NodeValues.h"

namespace node_model {

struct NodeRelocation {
    /// The node and everything below it leave the tree.
    struct Remove {
        friend bool operator==(const Remove&, const Remove&) = default;
    };
    /// The node reappears, with its subtree, as a child of `to` under `name`.
    struct Move {
        NodeID to;
        std::string name;
        friend bool operator==(const Move&, const Move&) = default;
    };
    /// The node stays in place with these sizes and loses all its children.
    struct Collapse {
        NodeSizes to;
        friend bool operator==(const Collapse&, const Collapse&) = default;
    };

    std::variant<Remove, Move, Collapse> value;

    static NodeRelocation remove() { return {Remove{}}; }
    static NodeRelocation move(NodeID to, std::string name) { return {Move{to, std::move(name)}}; }
    static NodeRelocation collapse(NodeSizes to) { return {Collapse{to}}; }

    friend bool operator==(const NodeRelocation&, const NodeRelocation&) = default;
};

/// At most one relocation per node of the old table.
using NodeRelocations = std::unordered_map<NodeID, NodeRelocation>;

/// Old-to-new node identifiers after a relocation or a splice.
struct NodeIDMap {
    /// One entry per node of the old table: its new identifier, or 0xFFFFFFFF when it is gone.
    std::vector<std::uint32_t> newIDs;

    /// The new identifier, or none for an identifier beyond the old table or a node that is gone.
    std::optional<NodeID> newID(NodeID old) const {
        if (old.value >= newIDs.size()) return std::nullopt;
        std::uint32_t raw = newIDs[old.value];
        if (raw == NodeID::none.value) return std::nullopt;
        return NodeID(raw);
    }

    /// The map of a table that did not change.
    static NodeIDMap identity(std::size_t count);

    friend bool operator==(const NodeIDMap&, const NodeIDMap&) = default;
};

}  // namespace node_model

template <>
struct std::hash<node_model::NodeRelocation> {
    std::size_t operator()(const node_model::NodeRelocation& r) const noexcept;
};
