// Speed of the rules engine on a synthetic home folder and the real catalog:
//   BM_MatchTree: one tree match of a 5-million-node home folder (one core).
//   BM_Analysis:  building the analysis of 200,000 matches.
// Run from the build tree with PARDLE_RESOURCES=<build>/Pardle.app/Contents/Resources, or with
// PARDLE_TEST_RUN=1 so that the build tree's catalog is found.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

#include "node-model/NodeBatch.h"
#include "node-model/NodeTable.h"
#include "rules/RuleAnalysis.h"
#include "rules/RuleMatcher.h"

namespace {

using node_model::NodeBatch;
using node_model::NodeID;
using node_model::NodeKind;
using node_model::NodeSizes;
using node_model::NodeTable;
using namespace rules;

// Both synthetic trees are rooted here, and matcher() uses the same path as the home folder. The
// two have to agree for home-relative rules to match.
const char* const home = "/home/user";

enum class Shape { home, generic, caches, projects, project, dotCache, library };

// A folder already in the table whose children are still to be made. Depth is 0 at the root;
// generic folders read it to stop nesting.
struct Pending {
    NodeID node;
    Shape shape;
    int depth;
};

/// A home folder of about `target` nodes: caches, app data, projects with dependencies and build
/// folders, tool caches and plenty of ordinary documents, filled breadth-first.
NodeTable syntheticHome(std::size_t target) {
    NodeTable table(home, NodeKind::directory, NodeSizes{}, 1000, false);
    table.reserveCapacity(target + 64, target * 12);
    std::deque<Pending> queue{{NodeID::root, Shape::home, 0}};
    // A fixed start value gives the same tree on each run, so timings can be compared.
    std::uint64_t seed = 42;
    auto random = [&seed](std::uint64_t n) {
        // The unsigned arithmetic wraps modulo 2^64, as this kind of generator needs. The shift
        // keeps the upper 31 bits, because the low bits repeat after short cycles. The result lies
        // in 0 to n - 1, so n must not be 0.
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return (seed >> 33) % n;
    };
    NodeBatch batch;
    char name[64];
    // The target is tested between folders, not inside one. A generic folder adds at most 15 files
    // and 4 folders, so a run ending on one passes the target by at most 18 nodes.
    while (!queue.empty() && table.count() < target) {
        Pending p = queue.front();
        queue.pop_front();
        batch.removeAll();
        // Holds one shape for each folder in the batch, in append order, and nothing for files.
        // The queueing loop below relies on that, so folders must go in through addFolder.
        std::vector<Shape> folderShapes;
        auto addFolder = [&](const char* text, Shape shape) {
            batch.append(text, NodeKind::directory, {}, NodeSizes{4096, 4096, 0}, 1700000000);
            folderShapes.push_back(shape);
        };
        auto addFile = [&](const char* text) {
            // Drawing the size in its own statement puts it before the draw for the time, which
            // keeps the random sequence fixed.
            std::uint64_t size = 1 + random(1 << 20);
            batch.append(text, NodeKind::file, {}, NodeSizes{size, size, 0},
                         static_cast<std::uint32_t>(1600000000 + random(100000000)));
        };
        switch (p.shape) {
            case Shape::home:
                addFolder("Library", Shape::library);
                addFolder(".cache", Shape::dotCache);
                addFolder("code", Shape::projects);
                for (const char* folder : {"Documents", "Pictures", "Downloads", "Music", "Movies", "Desktop", ".local",
                                           ".npm", ".gradle", ".cargo", "go", ".config"})
                    addFolder(folder, Shape::generic);
                break;
            case Shape::library:
                addFolder("Caches", Shape::caches);
                for (const char* folder :
                     {"Application Support", "Containers", "Group Containers", "Logs", "Preferences", "Developer"})
                    addFolder(folder, Shape::generic);
                break;
            case Shape::caches:
            case Shape::dotCache:
                for (int i = 0; i < 400; ++i) {
                    std::snprintf(name, sizeof name, "com.example.app%d", i);
                    addFolder(name, Shape::generic);
                }
                addFolder("pip", Shape::generic);
                addFolder("huggingface", Shape::generic);
                break;
            case Shape::projects:
                for (int i = 0; i < 2000; ++i) {
                    std::snprintf(name, sizeof name, "project-%d", i);
                    addFolder(name, Shape::project);
                }
                break;
            case Shape::project:
                addFile("package.json");
                addFile("README.md");
                addFolder("src", Shape::generic);
                addFolder("node_modules", Shape::generic);
                addFolder("target", Shape::generic);
                addFolder("docs", Shape::generic);
                break;
            case Shape::generic: {
                int files = 6 + static_cast<int>(random(10));
                // One to four subfolders down to depth 13, then none from depth 14 on. That bound
                // lets the queue run empty, which ends the loop even if the target has not been
                // reached.
                int folders = p.depth < 14 ? 1 + static_cast<int>(random(4)) : 0;
                for (int i = 0; i < files; ++i) {
                    std::snprintf(name, sizeof name, "file-%d-%llu.dat", i,
                                  static_cast<unsigned long long>(random(1000)));
                    addFile(name);
                }
                for (int i = 0; i < folders; ++i) {
                    std::snprintf(name, sizeof name, "folder-%d", i);
                    addFolder(name, Shape::generic);
                }
                break;
            }
        }
        if (batch.isEmpty()) continue;
        auto ids = table.appendChildren(batch, p.node);
        std::size_t folder = 0;
        // Files have no entry in folderShapes, so the counter advances on directories alone. In a
        // project, package.json and README.md are passed over and src gets entry 0.
        for (std::int64_t i = ids.startIndex; i < ids.endIndex; ++i) {
            NodeID id = ids[i];
            if (table.kind(id) == NodeKind::directory) queue.push_back({id, folderShapes[folder++], p.depth + 1});
        }
    }
    table.rollUpSizes();
    return table;
}

// Loads the catalog on the first call and hands out the same object afterwards. A failed load
// prints its description and aborts, as neither benchmark can run without rules.
const RuleCatalog& catalog() {
    static const RuleCatalog loaded = [] {
        auto result = RuleCatalog::loadBundled();
        if (!result) {
            std::fprintf(stderr, "%s\n", result.error().description().c_str());
            std::abort();
        }
        return std::move(result).value();
    }();
    return loaded;
}

// A constant date instead of the clock keeps age conditions from changing the matches between
// runs.
RuleMatcher matcher() {
    return RuleMatcher(catalog(), PathContext("/", home), Denylist::builtIn(), support::Date{800000000});
}

void BM_MatchTree(benchmark::State& state) {
    // Google Benchmark may call this function several times while it settles the iteration count.
    // The static table is built once and, like the matcher, before the timed loop starts.
    static const NodeTable table = syntheticHome(5'000'000);
    RuleMatcher m = matcher();
    std::size_t matches = 0;
    for (auto _ : state) {
        auto result = m.matchTree(table);
        matches = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["nodes"] = static_cast<double>(table.count());
    state.counters["matches"] = static_cast<double>(matches);
    state.counters["patterns"] = static_cast<double>(m.patterns().size());
}
BENCHMARK(BM_MatchTree)->Unit(benchmark::kMillisecond)->MinTime(3.0);

/// 200,000 cache folders, each holding a file, some with a nested cache inside.
NodeTable manyMatches() {
    NodeTable table(home, NodeKind::directory, NodeSizes{}, 1000, false);
    NodeBatch batch;
    batch.append("Library", NodeKind::directory, {}, NodeSizes{}, 1);
    // The returned range is indexed by position in the table, not from 0. The root comes first, so
    // Library is 1 and, below, Caches is 2.
    NodeID library = table.appendChildren(batch, NodeID::root)[1];
    batch.removeAll();
    batch.append("Caches", NodeKind::directory, {}, NodeSizes{}, 1);
    NodeID caches = table.appendChildren(batch, library)[2];
    batch.removeAll();
    char name[64];
    for (int i = 0; i < 200'000; ++i) {
        std::snprintf(name, sizeof name, "com.example.app%d", i);
        batch.append(name, NodeKind::directory, {}, NodeSizes{4096, 4096, 0}, 1);
    }
    auto apps = table.appendChildren(batch, caches);
    // The range was fixed when the folders were added, so the files appended here are not visited
    // although the table grows.
    for (std::int64_t i = apps.startIndex; i < apps.endIndex; ++i) {
        batch.removeAll();
        batch.append("blob", NodeKind::file, {}, NodeSizes{100000, 100000, 0}, 1);
        table.appendChildren(batch, apps[i]);
    }
    table.rollUpSizes();
    return table;
}

void BM_Analysis(benchmark::State& state) {
    static const NodeTable table = manyMatches();
    RuleMatcher m = matcher();
    // Made once with the first call's matcher and reused with later ones, which fits because
    // matcher() builds each from the same catalog, paths and date.
    static const std::vector<RuleMatch> matches = m.matchTree(table);
    for (auto _ : state) {
        RuleAnalysis analysis(table, matches, m);
        benchmark::DoNotOptimize(analysis.items().data());
    }
    state.counters["matches"] = static_cast<double>(matches.size());
}
BENCHMARK(BM_Analysis)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
