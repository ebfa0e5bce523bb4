// The large-folder pass of a scan record over a big table, and the worst case of folder changes.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "change-tracking/Comparison.h"
#include "change-tracking/LocationMeasurer.h"
#include "change-tracking/SizeRecord.h"
#include "node-model/NodeBatch.h"
#include "node-model/NodeTable.h"
#include "rules/Denylist.h"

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
    // For 10,000,000 the table ends up with 10,001,001 nodes: the root, 1,000 top folders and
    // 10,000 children in each, which count + 2000 covers.
    table.reserveCapacity(count + 2000, count * 8);
    NodeBatch top;
    for (int i = 0; i < 1000; ++i) top.append("d" + std::to_string(i), NodeKind::directory, {}, {}, 0);
    auto parents = table.appendChildren(top, NodeID::root);
    std::uint64_t seed = 12345;
    const std::size_t perFolder = count / 1000;
    for (auto parent : parents) {
        NodeBatch batch;
        for (std::size_t k = 0; k < perFolder; ++k) {
            // A linear congruential step with a fixed seed: the unsigned product wraps modulo 2^64
            // by design, and each run gets the same table. The size is taken from the high bits
            // because the low bits of such a generator repeat quickly.
            seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
            bool folder = k % 10 == 0;
            // Every tenth child is a folder, 1,000,000 in all, with sizes below 2,000,000,000.
            // About 70% of them reach the default threshold of 500,000,000, far more than
            // folderLimit, so the selection and the raised threshold are part of what is timed.
            std::uint64_t size = (seed >> 33) % (folder ? 2'000'000'000ULL : 1'000'000ULL);
            batch.append("n" + std::to_string(k), folder ? NodeKind::directory : NodeKind::file, {},
                         NodeSizes{size, size, 0}, 0);
        }
        (void)table.appendChildren(batch, parent);
    }
    return table;
}

void LargeFolders10M(benchmark::State& state) {
    // Static because the library may call this function several times while it settles on an
    // iteration count; the table is then built once, and outside the timed loop.
    static const NodeTable table = bigTable(10'000'000);
    for (auto _ : state) {
        auto result = SizeRecord::largeFolders(table, SizeRecord::defaultFolderThreshold, SizeRecord::folderLimit);
        benchmark::DoNotOptimize(result);
    }
    state.counters["nodes"] = static_cast<double>(table.count());
}
BENCHMARK(LargeFolders10M)->Unit(benchmark::kMillisecond);

// Two records with different salts have the same paths and differ in sizes alone. From salt 1 to 2
// a chain grows by 31,676, 23,757, 15,838 and 7,919 from the outside in. Each inner change is at
// most three quarters of its parent's, below the nine tenths at which a parent is pruned, so the
// whole chain stays in the result.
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
    // Made once before the loop, so the timing covers folderChanges and not the construction.
    auto comparison = Comparison::make(scanRecord(1), scanRecord(2));
    for (auto _ : state) {
        auto changes = comparison->folderChanges(static_cast<std::uint64_t>(state.range(0)));
        benchmark::DoNotOptimize(changes);
    }
}
// The argument is the smallest change to report. With 0 all 4,000 folders are candidates;
// 100,000,000 is above the largest change of 31,676, so that run times the rejection of
// everything.
BENCHMARK(FolderChangesWorstCase)->Arg(0)->Arg(100'000'000)->Unit(benchmark::kMillisecond);

/// A home of 20,000 files under the measured locations and 20,000 elsewhere, measured with a catalog
/// of three fixed rules; reports the entries read per second and how many folders were read.
void MeasureLocations(benchmark::State& state) {
    // mkdtemp overwrites the trailing X characters in place, so this has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/pardle-measure-bench-XXXXXX";
    const std::string root = ::mkdtemp(pattern);
    const std::string home = root + "/Users/bob";
    for (const char* top : {"Library/Caches", "Library/Logs", "Documents"}) {
        for (int d = 0; d < 100; ++d) {
            auto folder = home + "/" + top + "/app" + std::to_string(d);
            std::filesystem::create_directories(folder);
            // Caches and Logs get 100 folders of 100 files each, 20,000 together; Documents gets
            // 100 folders of 200, which no rule's path covers.
            for (int f = 0; f < (std::string(top) == "Documents" ? 200 : 100); ++f)
                std::ofstream(folder + "/f" + std::to_string(f)) << "x";
        }
    }
    auto rule = [](std::string id, std::string path) {
        rules::Rule r;
        r.id = id;
        r.slug = id;
        r.title = id;
        r.group = "g";
        r.paths = {std::move(path)};
        r.removal.method = rules::RuleRemoval::Method::trash;
        return r;
    };
    // The path of app7 is a single file below the path of caches, so the measurement also has to
    // deal with nested rules.
    auto catalog = rules::RuleCatalog::assemble({rule("caches", "~/Library/Caches"), rule("logs", "~/Library/Logs"),
                                                 rule("app7", "~/Library/Caches/app7/f1")},
                                                {{"g", "G", rules::Rule::Category::other}})
                       .value();
    LocationMeasurer measurer(
        rules::RuleMatcher(catalog, rules::PathContext(root, home), rules::Denylist::builtIn(), support::Date{}));
    LocationMeasurer::Statistics statistics;
    std::int64_t entries = 0;
    for (auto _ : state) {
        auto record = measurer.measureBlocking(
            LocationMeasurer::walkOptions(true, home, false), true, std::nullopt, [] { return false; }, &statistics);
        benchmark::DoNotOptimize(record);
        entries += statistics.entriesRead;
    }
    // kIsRate divides the sum over all iterations by the elapsed time.
    state.counters["entries/s"] = benchmark::Counter(static_cast<double>(entries), benchmark::Counter::kIsRate);
    state.counters["folders read"] = static_cast<double>(statistics.directoriesRead);
    // Each call of the function builds its own tree, so each call also removes it, after the timed
    // loop has ended.
    std::filesystem::remove_all(root);
}
BENCHMARK(MeasureLocations)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
