#pragma once
// Small trees for the disk map tests, built in code.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "node-model/NodeTable.h"
#include "visualizer/MapModel.h"

namespace visualizer::testing {

/// One node in breadth-first order: its parent's index (-1 for the root), name, whether it is a
/// folder, and its own allocated size (folders are rolled up after building).
struct Row {
    int parent;
    std::string name;
    bool folder = false;
    std::uint64_t size = 0;
};

inline std::shared_ptr<const node_model::NodeTable> buildTree(const std::vector<Row>& rows) {
    using node_model::NodeKind;
    auto kind = [](const Row& r) { return r.folder ? NodeKind::directory : NodeKind::file; };
    auto table = std::make_shared<node_model::NodeTable>(
        rows[0].name, kind(rows[0]), node_model::NodeSizes{rows[0].size, rows[0].size, 0}, 0, false);
    std::size_t i = 1;
    for (std::size_t parent = 0; parent < rows.size(); ++parent) {
        node_model::NodeBatch batch;
        while (i < rows.size() && rows[i].parent == static_cast<int>(parent)) {
            batch.append(rows[i].name, kind(rows[i]), {}, node_model::NodeSizes{rows[i].size, rows[i].size, 0}, 0);
            ++i;
        }
        if (!batch.isEmpty()) table->appendChildren(batch, node_model::NodeID(static_cast<std::uint32_t>(parent)));
    }
    table->rollUpSizes();
    return table;
}

/// A root folder with files of the given sizes.
inline std::shared_ptr<const node_model::NodeTable> flatTree(const std::vector<std::uint64_t>& sizes,
                                                             std::uint64_t rootOwn = 0) {
    std::vector<Row> rows{{-1, "/root", true, rootOwn}};
    for (std::size_t k = 0; k < sizes.size(); ++k) rows.push_back({0, "f" + std::to_string(k), false, sizes[k]});
    return buildTree(rows);
}

/// A chain of `depth` nested folders under the root, each holding a file, with a big last file.
inline std::shared_ptr<const node_model::NodeTable> chainTree(int depth) {
    std::vector<Row> rows{{-1, "/root", true, 0}};
    int parent = 0;
    for (int d = 1; d <= depth; ++d) {
        rows.push_back({parent, "d" + std::to_string(d), true, 0});
        parent = static_cast<int>(rows.size()) - 1;
    }
    rows.push_back({parent, "leaf", false, 1000000});
    return buildTree(rows);
}

inline MapInput makeInput(std::shared_ptr<const node_model::NodeTable> tree, MapStyle style = MapStyle::treemap,
                          std::int64_t revision = 1, node_model::NodeID root = node_model::NodeID::root) {
    MapInput input;
    input.tree = std::move(tree);
    input.key = MapInput::Key{revision, root, style, node_model::SizeMode::allocated, 0};
    return input;
}

}  // namespace visualizer::testing
