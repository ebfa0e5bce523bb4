// Speed and memory of the node table: building, memory per node, snapshot save and load,
// relocation and splicing on tables of millions of nodes.
//
// Every operation that makes a new table needs fresh memory, and on some machines (virtual
// machines with shadow page tables) the first touch of a fresh page costs far more than the
// work done on it. So the loading, relocation and splice benchmarks run twice: "warmHeap:0"
// with fresh pages from the kernel on every iteration (what a program pays at launch), and
// "warmHeap:1" with the allocator keeping freed memory (the cost of the code itself).
// BM_FreshMemoryFloor measures the machine's price of first-touching memory for comparison.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "node-model/DiskScan.h"
#include "node-model/SnapshotFile.h"
#include "support/Precondition.h"

namespace {

using namespace node_model;

constexpr std::size_t buildNodes = 10'000'000;
constexpr std::size_t scanNodes = 5'000'000;

// ---- trees ----

// One folder's worth of children: 64 entries, the first 8 of them folders, names of 10 to 20
// bytes, sizes that vary.
NodeBatch folderBatch(std::uint32_t seed) {
    NodeBatch batch;
    std::mt19937 random(seed);
    for (int i = 0; i < 64; ++i) {
        const bool folder = i < 8;
        std::string name = (folder ? "folder-" : "file-") + std::to_string(i) + "-" + std::to_string(random() % 100000);
        if (!folder) name += ".dat";
        const std::uint64_t size = folder ? 4096 : (random() % (1u << 20));
        batch.append(name, folder ? NodeKind::directory : NodeKind::file, {}, NodeSizes{size, size, size},
                     1700000000 + i);
    }
    return batch;
}

const std::vector<NodeBatch>& sampleBatches() {
    static const std::vector<NodeBatch> batches = [] {
        std::vector<NodeBatch> out;
        for (std::uint32_t seed = 1; seed <= 16; ++seed) out.push_back(folderBatch(seed));
        return out;
    }();
    return batches;
}

// Name bytes per node of the sample batches, rounded up.
std::size_t nameBytesPerNode() {
    std::size_t bytes = 0, entries = 0;
    for (const NodeBatch& b : sampleBatches()) {
        bytes += b.nameBytes().size();
        entries += b.count();
    }
    return (bytes + entries - 1) / entries;
}

// Grows the subtree under `folder` breadth-first, one batch per folder, until the table holds
// `target` nodes (or up to 63 more).
void grow(NodeTable& table, NodeID folder, std::size_t target) {
    const auto& batches = sampleBatches();
    std::deque<NodeID> folders{folder};
    std::size_t next = 0;
    while (table.count() < target && !folders.empty()) {
        const NodeID parent = folders.front();
        folders.pop_front();
        const NodeIDs ids = table.appendChildren(batches[next++ % batches.size()], parent);
        for (NodeID id : ids)
            if (table.columns().kinds[id.value] == value(NodeKind::directory)) folders.push_back(id);
    }
}

ScanInfo infoFor(const NodeTable& table) {
    ScanInfo info;
    info.rootPath = table.rootPath();
    info.startedAt = support::Date{800000000};
    info.duration = 12.5;
    info.volume = VolumeIdentity{2049, "ext4", std::string("0f3c6a8e-1d2b-4c5d-9e8f-a1b2c3d4e5f6"), true};
    info.tracksFreeable = table.tracksFreeable();
    info.counts = table.subtreeCounts(NodeID::root, false);
    for (std::uint32_t i = 1; i < 200; ++i)
        info.issues.push_back(ScanIssue{NodeID(i * 97), ScanIssue::Reason::permissionDenied, 13});
    info.journal = JournalMarker{987654321, std::string("5F1C2B9E-0000-4000-8000-000000000001")};
    return info;
}

DiskScan makeScan(std::size_t nodes, bool tracksFreeable) {
    NodeTable table("/srv/data", NodeKind::directory, NodeSizes{4096, 4096, 4096}, 1700000000, tracksFreeable);
    table.reserveCapacity(nodes + 64, (nodes + 64) * nameBytesPerNode());
    grow(table, NodeID::root, nodes);
    table.rollUpSizes();
    ScanInfo info = infoFor(table);
    return DiskScan{std::move(table), std::move(info)};
}

// ---- memory ----

std::uint64_t statusKiB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t keyLength = std::strlen(key);
    while (std::getline(status, line))
        if (line.compare(0, keyLength, key) == 0) return std::stoull(line.substr(keyLength + 1));
    return 0;
}

// Resets the peak resident size to the current one.
void resetPeak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

template <class V>
std::uint64_t capacityBytes(const V& v) {
    return v.capacity() * sizeof(typename V::value_type);
}

std::uint64_t tableCapacityBytes(const NodeTable& t) {
    const auto& c = t.columns();
    return capacityBytes(c.parents) + capacityBytes(c.nameOffsets) + capacityBytes(c.nameLengths) +
           capacityBytes(c.kinds) + capacityBytes(c.flagBits) + capacityBytes(c.firstChildren) +
           capacityBytes(c.childCounts) + capacityBytes(c.allocatedSizes) + capacityBytes(c.logicalSizes) +
           capacityBytes(c.freeableSizes) + capacityBytes(c.modifiedTimes) + capacityBytes(c.names);
}

// From here on the allocator keeps freed memory in the process instead of giving it back, so
// that later allocations reuse pages that were already touched.
void keepFreedMemory() {
    static const bool once = [] {
        mallopt(M_MMAP_MAX, 0);
        mallopt(M_TRIM_THRESHOLD, INT_MAX);
        return true;
    }();
    (void)once;
}

bool warmHeap(const benchmark::State& state, int argument) {
    const bool warm = state.range(argument) != 0;
    if (warm) keepFreedMemory();
    return warm;
}

// ---- benchmarks ----

// The machine's price of first-touching fresh memory: the bytes of a 5-million-node snapshot.
void BM_FreshMemoryFloor(benchmark::State& state) {
    const std::size_t bytes = scanNodes * 48 + scanNodes * nameBytesPerNode();
    for (auto _ : state) {
        std::unique_ptr<std::uint8_t[]> memory(new std::uint8_t[bytes]);
        std::memset(memory.get(), 1, bytes);
        benchmark::DoNotOptimize(memory.get());
    }
    state.counters["bytes/s"] = benchmark::Counter(
        static_cast<double>(bytes), benchmark::Counter::kIsIterationInvariantRate, benchmark::Counter::kIs1024);
}

void BM_BuildTableThroughAppendChildren(benchmark::State& state) {
    const bool reserve = state.range(0) != 0;
    const bool warm = warmHeap(state, 1);
    std::size_t nodes = 0;
    double peakRatio = 0, capacityRatio = 0, estimated = 0, peakBytes = 0;
    std::optional<NodeTable> table;
    if (warm) {
        table.emplace("/srv/data", NodeKind::directory, NodeSizes{}, 0, true);
        if (reserve) table->reserveCapacity(buildNodes + 64, (buildNodes + 64) * nameBytesPerNode());
        grow(*table, NodeID::root, buildNodes);
    }
    for (auto _ : state) {
        state.PauseTiming();
        table.reset();
        resetPeak();
        const std::uint64_t before = statusKiB("VmRSS:");
        state.ResumeTiming();

        table.emplace("/srv/data", NodeKind::directory, NodeSizes{}, 0, true);
        if (reserve) table->reserveCapacity(buildNodes + 64, (buildNodes + 64) * nameBytesPerNode());
        grow(*table, NodeID::root, buildNodes);
        benchmark::DoNotOptimize(table->count());

        state.PauseTiming();
        nodes = table->count();
        const std::uint64_t peak = statusKiB("VmHWM:");
        estimated = static_cast<double>(table->estimatedByteCount());
        peakBytes = static_cast<double>(peak - before) * 1024.0;
        peakRatio = peakBytes / estimated;
        capacityRatio = static_cast<double>(tableCapacityBytes(*table)) / estimated;
        state.ResumeTiming();
    }
    state.counters["rows/s"] =
        benchmark::Counter(static_cast<double>(nodes), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["nodes"] = static_cast<double>(nodes);
    if (warm) return;  // memory kept by the allocator is resident already: no peak to measure
    state.counters["estimatedBytes"] = estimated;
    state.counters["estimatedBytes/node"] = estimated / static_cast<double>(nodes);
    state.counters["peakBytes/node"] = peakBytes / static_cast<double>(nodes);
    state.counters["peak/estimated"] = peakRatio;
    state.counters["capacity/estimated"] = capacityRatio;
}

std::string snapshotPath() {
    return "/dev/shm/pardle-bench-" + std::to_string(::getpid()) + ".scan";
}

std::uint64_t fileSize(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return static_cast<std::uint64_t>(st.st_size);
}

void BM_SnapshotWrite(benchmark::State& state) {
    const DiskScan scan = makeScan(scanNodes, state.range(0) != 0);
    const std::string path = snapshotPath();
    for (auto _ : state) {
        auto result = SnapshotFile::write(scan, path);
        PARDLE_PRECONDITION(result.has_value());
    }
    const double bytes = static_cast<double>(fileSize(path));
    ::unlink(path.c_str());
    state.counters["bytes/s"] =
        benchmark::Counter(bytes, benchmark::Counter::kIsIterationInvariantRate, benchmark::Counter::kIs1024);
    state.counters["fileBytes"] = bytes;
    state.counters["nodes"] = static_cast<double>(scan.tree.count());
}

void BM_SnapshotReadAndValidate(benchmark::State& state) {
    const bool warm = warmHeap(state, 1);
    const std::string path = snapshotPath();
    std::size_t nodes = 0;
    {
        const DiskScan scan = makeScan(scanNodes, state.range(0) != 0);
        nodes = scan.tree.count();
        PARDLE_PRECONDITION(SnapshotFile::write(scan, path).has_value());
    }
    if (warm) PARDLE_PRECONDITION(SnapshotFile::read(path).has_value());
    for (auto _ : state) {
        auto loaded = SnapshotFile::read(path);
        PARDLE_PRECONDITION(loaded.has_value());
        PARDLE_PRECONDITION(loaded->tree.count() == nodes);
        benchmark::DoNotOptimize(loaded->tree.columns().names.data());
    }
    const double bytes = static_cast<double>(fileSize(path));
    ::unlink(path.c_str());
    state.counters["bytes/s"] =
        benchmark::Counter(bytes, benchmark::Counter::kIsIterationInvariantRate, benchmark::Counter::kIs1024);
    state.counters["fileBytes"] = bytes;
    state.counters["nodes"] = static_cast<double>(nodes);
}

void BM_Relocation10kNodes(benchmark::State& state) {
    const bool warm = warmHeap(state, 0);
    const DiskScan scan = makeScan(scanNodes, true);
    const NodeTable& t = scan.tree;
    // 10,000 relocations spread over the table: files removed, files moved into a folder near
    // the root, folders collapsed.
    NodeRelocations relocations;
    std::mt19937 random(7);
    while (relocations.size() < 10'000) {
        const NodeID node(static_cast<std::uint32_t>(1 + random() % (t.count() - 1)));
        if (relocations.count(node)) continue;
        const bool folder = t.kind(node) == NodeKind::directory;
        switch (random() % 3) {
            case 0:
                relocations.emplace(node, NodeRelocation::remove());
                break;
            case 1:
                if (!folder)
                    relocations.emplace(node, NodeRelocation::move(NodeID(1), "moved-" + std::to_string(node.value)));
                break;
            default:
                relocations.emplace(node,
                                    folder ? NodeRelocation::collapse(NodeSizes{1, 1, 1}) : NodeRelocation::remove());
                break;
        }
    }
    if (warm) (void)scan.applyingRelocations(relocations);
    std::size_t newCount = 0;
    for (auto _ : state) {
        auto [moved, map] = scan.applyingRelocations(relocations);
        newCount = moved.tree.count();
        benchmark::DoNotOptimize(map.newIDs.data());
    }
    state.counters["tableNodes"] = static_cast<double>(t.count());
    state.counters["relocations"] = static_cast<double>(relocations.size());
    state.counters["nodesAfter"] = static_cast<double>(newCount);
    state.counters["rows/s"] =
        benchmark::Counter(static_cast<double>(newCount), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Splice1MNodeSubtree(benchmark::State& state) {
    const bool warm = warmHeap(state, 0);
    // The old table: /srv/data with "big" (1M nodes below it) and "rest" (the other 4M).
    NodeTable old("/srv/data", NodeKind::directory, NodeSizes{}, 0, true);
    old.reserveCapacity(scanNodes + 128, (scanNodes + 128) * nameBytesPerNode());
    NodeBatch top;
    top.append("big", NodeKind::directory, {}, NodeSizes{}, 0);
    top.append("rest", NodeKind::directory, {}, NodeSizes{}, 0);
    old.appendChildren(top, NodeID::root);
    grow(old, NodeID(1), 1'000'000 + 3);
    const std::size_t subtree = old.count() - 3;
    grow(old, NodeID(2), scanNodes);
    old.rollUpSizes();
    const DiskScan oldScan{std::move(old), ScanInfo{}};

    // The fresh scan of /srv/data/big: the same shape and names.
    NodeTable fresh("/srv/data/big", NodeKind::directory, NodeSizes{}, 0, true);
    fresh.reserveCapacity(subtree + 64, (subtree + 64) * nameBytesPerNode());
    grow(fresh, NodeID::root, subtree + 1);
    fresh.rollUpSizes();
    const DiskScan freshScan{std::move(fresh), ScanInfo{}};
    PARDLE_PRECONDITION(oldScan.tree.canSplice(freshScan.tree, NodeID(1)));

    if (warm) (void)oldScan.splicing(freshScan, NodeID(1));
    std::size_t carried = 0;
    for (auto _ : state) {
        auto [spliced, map] = oldScan.splicing(freshScan, NodeID(1));
        benchmark::DoNotOptimize(spliced.tree.count());
        state.PauseTiming();
        carried = 0;
        for (std::uint32_t id : map.newIDs) carried += id != NodeID::none.value;
        state.ResumeTiming();
    }
    state.counters["tableNodes"] = static_cast<double>(oldScan.tree.count());
    state.counters["freshNodes"] = static_cast<double>(freshScan.tree.count());
    state.counters["oldNodesMapped"] = static_cast<double>(carried);
}

// Fresh pages on every iteration first; the warm-heap runs last, since they change how the
// allocator treats freed memory for the rest of the process.
BENCHMARK(BM_FreshMemoryFloor)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BuildTableThroughAppendChildren)
    ->ArgNames({"reserved", "warmHeap"})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();
BENCHMARK(BM_SnapshotWrite)
    ->ArgName("freeable")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK(BM_SnapshotReadAndValidate)
    ->ArgNames({"freeable", "warmHeap"})
    ->Args({1, 0})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK(BM_Relocation10kNodes)
    ->ArgName("warmHeap")
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(BM_Splice1MNodeSubtree)
    ->ArgName("warmHeap")
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(BM_BuildTableThroughAppendChildren)
    ->ArgNames({"reserved", "warmHeap"})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();
BENCHMARK(BM_SnapshotReadAndValidate)
    ->ArgNames({"freeable", "warmHeap"})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
BENCHMARK(BM_Relocation10kNodes)
    ->ArgName("warmHeap")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();
BENCHMARK(BM_Splice1MNodeSubtree)
    ->ArgName("warmHeap")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
