#pragma once
// Small trees for the disk map tests, built in code.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Visualizer/MapModel.h"
#include "node-model/NodeTable.h"

namespace Visualizer::testing {

/// One node in breadth-first order: its parent's index (-1 for the root), name, whether it is a
/// folder, and its own allocated size (folders are rolled up after building).
struct Row {
    int parent;
    std::string name;
    bool folder = false;
    std::uint64_t size = 0;
};

inline std::shared_ptr<const DiskCore::NodeTable> buildTree(const std::vector<Row>& rows) {
    using DiskCore::NodeKind;
    auto kind = [](const Row& r) { return r.folder ? NodeKind::directory : NodeKind::file; };
    auto table = std::make_shared<DiskCore::NodeTable>(rows[0].name, kind(rows[0]),
                                                       DiskCore::NodeSizes{rows[0].size, rows[0].size, 0}, 0, false);
    std::size_t i = 1;
    for (std::size_t parent = 0; parent < rows.size(); ++parent) {
        DiskCore::NodeBatch batch;
        while (i < rows.size() && rows[i].parent == static_cast<int>(parent)) {
            batch.append(rows[i].name, kind(rows[i]), {}, DiskCore::NodeSizes{rows[i].size, rows[i].size, 0}, 0);
            ++i;
        }
        if (!batch.isEmpty()) table->appendChildren(batch, DiskCore::NodeID(static_cast<std::uint32_t>(parent)));
    }
    table->rollUpSizes();
    return table;
}

/// A root folder with files of the given sizes.
inline std::shared_ptr<const DiskCore::NodeTable> flatTree(const std::vector<std::uint64_t>& sizes,
                                                           std::uint64_t rootOwn = 0) {
    std::vector<Row> rows{{-1, "/root", true, rootOwn}};
    for (std::size_t k = 0; k < sizes.size(); ++k) rows.push_back({0, "f" + std::to_string(k), false, sizes[k]});
    return buildTree(rows);
}

/// A chain of `depth` nested folders under the root, each holding a file, with a big last file.
inline std::shared_ptr<const DiskCore::NodeTable> chainTree(int depth) {
    std::vector<Row> rows{{-1, "/root", true, 0}};
    int parent = 0;
    for (int d = 1; d <= depth; ++d) {
        rows.push_back({parent, "d" + std::to_string(d), true, 0});
        parent = static_cast<int>(rows.size()) - 1;
    }
    rows.push_back({parent, "leaf", false, 1000000});
    return buildTree(rows);
}

inline MapInput makeInput(std::shared_ptr<const DiskCore::NodeTable> tree, MapStyle style = MapStyle::treemap,
                          std::int64_t revision = 1, DiskCore::NodeID root = DiskCore::NodeID::root) {
    MapInput input;
    input.tree = std::move(tree);
    input.key = MapInput::Key{revision, root, style, DiskCore::SizeMode::allocated, 0};
    return input;
}

}  // namespace Visualizer::testing
