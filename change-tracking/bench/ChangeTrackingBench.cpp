// The large-folder pass of a scan record over a big table, and the worst case of folder changes.

#include <benchmark/benchmark.h>

#include "change-tracking/Comparison.h"
#include "change-tracking/SizeRecord.h"
#include "node-model/NodeBatch.h"
#include "node-model/NodeTable.h"

namespace {

using namespace change_tracking;
using node_model::NodeBatch;
using node_model::NodeID;
using node_model::NodeKind;
using node_model::NodeSizes;
using node_model::NodeTable;

/// About `count` nodes: a root with 1,000 folders, each holding files and a few folders; a
/// pseudo-random size on every node so that a few thousand folders pass the threshold.
NodeTable bigTable(std::size_t count) {
    NodeTable table("/", NodeKind::directory, NodeSizes{}, 0, false);
    table.reserveCapacity(count + 2000, count * 8);
    NodeBatch top;
    for (int i = 0; i < 1000; ++i) top.append("d" + std::to_string(i), NodeKind::directory, {}, {}, 0);
    auto parents = table.appendChildren(top, NodeID::root);
    std::uint64_t seed = 12345;
    const std::size_t perFolder = count / 1000;
    for (auto parent : parents) {
        NodeBatch batch;
        for (std::size_t k = 0; k < perFolder; ++k) {
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            bool folder = k % 10 == 0;
            std::uint64_t size = (seed >> 33) % (folder ? 2'000'000'000ULL : 1'000'000ULL);
            batch.append("n" + std::to_string(k), folder ? NodeKind::directory : NodeKind::file, {},
                         NodeSizes{size, size, 0}, 0);
        }
        (void)table.appendChildren(batch, parent);
    }
    return table;
}

void LargeFolders10M(benchmark::State& state) {
    static const NodeTable table = bigTable(10'000'000);
    for (auto _ : state) {
        auto result = SizeRecord::largeFolders(table, SizeRecord::defaultFolderThreshold, SizeRecord::folderLimit);
        benchmark::DoNotOptimize(result);
    }
    state.counters["nodes"] = static_cast<double>(table.count());
}
BENCHMARK(LargeFolders10M)->Unit(benchmark::kMillisecond);

SizeRecord scanRecord(std::uint64_t salt) {
    SizeRecord r;
    r.source = SizeRecord::Source::scan;
    r.root = "/";
    // 4,000 folders in nested chains of four, so that the nested pruning has work to do.
    for (int i = 0; i < 1000; ++i) {
        std::string path = "/Users/bob/folder" + std::to_string(i);
        for (int depth = 0; depth < 4; ++depth) {
            r.folders[path] = 1'000'000'000ULL + static_cast<std::uint64_t>(i) * 1000 + salt * (4 - depth) * 7919;
            path += "/inner";
        }
    }
    r.folderThreshold = 500'000'000;
    r.unreadableFolders = std::vector<std::string>{};
    return r;
}

void FolderChangesWorstCase(benchmark::State& state) {
    auto comparison = Comparison::make(scanRecord(1), scanRecord(2));
    for (auto _ : state) {
        auto changes = comparison->folderChanges(static_cast<std::uint64_t>(state.range(0)));
        benchmark::DoNotOptimize(changes);
    }
}
BENCHMARK(FolderChangesWorstCase)->Arg(0)->Arg(100'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
