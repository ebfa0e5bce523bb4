#pragma once
// Putting the fresh scan of one folder in the place of the folder's old subtree. The new table
// is built breadth-first from two sources, the old table and the fresh one; old nodes inside
// the folder are carried into the map when a fresh node of the same name path exists.

#include <cstdint>
#include <vector>

#include "node-model/NodeRelocation.h"
#include "node-model/NodeTable.h"

namespace node_model {

/// Where a row of the new table comes from.
struct SpliceSource {
    enum class Origin : std::uint8_t { old, fresh };
    Origin origin = Origin::old;
    NodeID node;

    static constexpr SpliceSource fromOld(NodeID id) { return SpliceSource{Origin::old, id}; }
    static constexpr SpliceSource fromFresh(NodeID id) { return SpliceSource{Origin::fresh, id}; }

    friend constexpr bool operator==(const SpliceSource&, const SpliceSource&) = default;
};

/// The result of a splice.
struct Splice {
    NodeTable table;
    NodeIDMap map;       ///< old table to new table
    NodeIDMap freshMap;  ///< fresh table to new table
};

/// The working state of one splice. The caller has checked NodeTable::canSplice.
struct SpliceBuilder {
    const NodeTable& old;
    const NodeTable& fresh;
    NodeID folder;
    NodeSizes folderSizes;             ///< the folder's own old sizes, or zero when it was no directory
    std::uint32_t folderModified = 0;  ///< the fresh root's time, or the old folder's when that is 0
    NodeTable table;
    std::vector<std::uint32_t> newIDs;
    std::vector<std::uint32_t> freshIDs;
    std::vector<SpliceSource> order;

    SpliceBuilder(const NodeTable& old, const NodeTable& fresh, NodeID folder);

    /// Builds the new table and both maps; the builder is spent afterwards.
    Splice build() &&;
};

}  // namespace node_model
