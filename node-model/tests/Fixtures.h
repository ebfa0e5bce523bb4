#pragma once
// Small trees built in code for the node-model tests.

#include <initializer_list>
#include <string>
#include <vector>

#include "node-model/DiskScan.h"
#include "node-model/NodeTable.h"

namespace node_model::testing {

/// One row of a tree written in breadth-first order: its parent's index in the list, name,
/// kind and own sizes (sizes are rolled up after building).
struct Row {
    int parent;  ///< -1 for the root
    std::string name;
    NodeKind kind = NodeKind::file;
    NodeSizes sizes{};
    NodeFlags flags{};
    std::uint32_t modified = 0;
};

/// Builds a table from rows in breadth-first order (a row's parent comes earlier, and the rows
/// of one parent are consecutive), rolling up own sizes into sums.
inline NodeTable buildTable(const std::vector<Row>& rows, bool tracksFreeable = true) {
    NodeTable table(rows[0].name, rows[0].kind, rows[0].sizes, rows[0].modified, tracksFreeable);
    table.addFlags(rows[0].flags, NodeID::root);
    std::size_t i = 1;
    for (std::size_t parent = 0; parent < rows.size(); ++parent) {
        NodeBatch batch;
        while (i < rows.size() && rows[i].parent == static_cast<int>(parent)) {
            batch.append(rows[i].name, rows[i].kind, rows[i].flags, rows[i].sizes, rows[i].modified);
            ++i;
        }
        if (!batch.isEmpty()) table.appendChildren(batch, NodeID(static_cast<std::uint32_t>(parent)));
    }
    table.rollUpSizes();
    return table;
}

inline NodeSizes sz(std::uint64_t a, std::uint64_t l = 0, std::uint64_t f = 0) {
    return NodeSizes{a, l, f};
}

/// The sample tree:
///   0 /data            directory  own 1
///   1   a              directory  own 10
///   2   b.txt          file       100
///   3   c              symlink    1000
///   4     a/x          directory  10000
///   5     a/y          file       100000
///   6       a/x/z      file       1000000
inline std::vector<Row> sampleRows() {
    return {
        {-1, "/data", NodeKind::directory, sz(1, 1, 1), {}, 1000},
        {0, "a", NodeKind::directory, sz(10, 10, 10), {}, 1001},
        {0, "b.txt", NodeKind::file, sz(100, 100, 100), {}, 1002},
        {0, "c", NodeKind::symlink, sz(1000, 1000, 1000), {}, 1003},
        {1, "x", NodeKind::directory, sz(10000, 10000, 10000), {}, 1004},
        {1, "y", NodeKind::file, sz(100000, 100000, 100000), NodeFlags::sparse, 1005},
        {4, "z", NodeKind::file, sz(1000000, 1000000, 1000000), {}, 1006},
    };
}

inline ScanInfo sampleInfo(const NodeTable& table) {
    ScanInfo info;
    info.rootPath = table.rootPath();
    info.startedAt = support::Date{800000000.25};
    info.duration = 2.5;
    info.volume = VolumeIdentity{66307, "ext4", std::string("1234-ABCD"), true};
    info.tracksFreeable = table.tracksFreeable();
    info.cloneAccounting = CloneAccounting::countedPerPath;
    info.counts = table.subtreeCounts(NodeID::root, false);
    info.issues = {ScanIssue{NodeID(1), ScanIssue::Reason::permissionDenied, 13},
                   ScanIssue{NodeID(4), ScanIssue::Reason::mountPoint, std::nullopt}};
    info.journal = JournalMarker{123456789, std::string("5F1C2B9E-0000-4000-8000-000000000001")};
    return info;
}

inline DiskScan sampleScan(bool tracksFreeable = true) {
    NodeTable table = buildTable(sampleRows(), tracksFreeable);
    ScanInfo info = sampleInfo(table);
    return DiskScan{std::move(table), std::move(info)};
}

/// The names of the children of a node, in child order.
inline std::vector<std::string> childNames(const NodeTable& table, NodeID node) {
    std::vector<std::string> out;
    for (NodeID child : table.children(node)) out.push_back(table.name(child));
    return out;
}

}  // namespace node_model::testing
