/*
 * Builds the same large tree on each run, level by level: the IDs returned for one level are the
 * parents of the next. Folders start without sizes, files get repeatable pseudo-random ones, and
 * the totals are rolled up at the end.
 */
#pragma once
// The generated tree of the model's benchmarks: 5 million nodes under "/" (or fewer, when asked).

#include <cstdint>
#include <string>
#include <vector>

#include "node-model/NodeTable.h"

namespace app::bench {

// "/" → 1,000 folders → 50 folders each → 99 files each (plus "System" and "usr" at the top), until
// the table holds `limit` nodes.
inline node_model::NodeTable generatedTree(std::size_t limit = 5'000'000) {
    using node_model::NodeBatch;
    using node_model::NodeID;
    using node_model::NodeKind;
    using node_model::NodeSizes;
    using node_model::NodeTable;
    NodeTable table("/", NodeKind::directory, NodeSizes{}, 0, true);
    // Room for the default limit and the last batch's overrun.
    table.reserveCapacity(5'100'000, 40'000'000);
    NodeBatch top;
    top.append("System", NodeKind::directory, {}, {}, 0);
    top.append("usr", NodeKind::directory, {}, {}, 0);
    for (int i = 0; i < 1000; ++i) top.append("folder" + std::to_string(i), NodeKind::directory, {}, {}, 0);
    auto topIDs = table.appendChildren(top, NodeID::root);
    std::vector<NodeID> middle;
    NodeBatch batch;
    for (auto id : topIDs) {
        batch.removeAll();
        for (int j = 0; j < 50; ++j)
            batch.append(j % 7 == 0 ? "Tool" + std::to_string(j) + ".app" : "sub" + std::to_string(j),
                         NodeKind::directory, {}, {}, 0);
        for (auto child : table.appendChildren(batch, id)) middle.push_back(child);
    }
    std::uint64_t size = 1;
    for (auto id : middle) {
        batch.removeAll();
        for (int k = 0; k < 99; ++k) {
            // A fixed start and unsigned wrap-around give the same sequence each time. Bits 40 to
            // 59 become the size, from 0 to 1,048,575 bytes.
            size = size * 6364136223846793005ull + 1442695040888963407ull;
            const std::uint64_t bytes = (size >> 40) & 0xFFFFF;
            batch.append("file" + std::to_string(k) + ".dat", NodeKind::file, {}, NodeSizes{bytes, bytes, bytes / 2},
                         0);
        }
        table.appendChildren(batch, id);
        // Tested after a whole batch of files, so the default ends at 5,000,014 nodes. The 51,103
        // folders, root included, are made whatever the limit.
        if (table.count() >= limit) break;
    }
    // Must follow the last append, or later files would be missing from the totals.
    table.rollUpSizes();
    return table;
}

}  // namespace app::bench
