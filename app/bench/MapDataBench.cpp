// The map data on a generated tree of about 2,000,000 nodes (16-byte names, depth 12, 20,000
// items), on one thread: node paint, highlight options and marks, the name search (plain and
// localized, and from a stop request to its return), the evidence of the root and the details of
// a deep file.
// Bars: paint 400 ms, options 100 ms, marks 60 ms, plain search 120 ms, localized search 1.5 s,
// evidence 150 ms, details 50 µs, cancel to return 10 ms. Measured 2026-12-16 on the shared 8-core machine (load ~9): paint
// 310 ms, options 7.1 ms, marks of 10,000 items 1.5 ms, plain search 23 ms, localized search 1.14 s,
// evidence of the root 12 ms, details 0.45 µs; cancel to return 3.5 ms (load ~19).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stop_token>
#include <thread>

#include "app/core/HighlightOptions.h"
#include "app/core/ModelTypes.h"
#include "app/core/NameSearch.h"
#include "app/core/NodeDetails.h"
#include "app/core/NodePaint.h"
#include "rules/tests/TestSupport.h"

namespace {

using node_model::NodeBatch;
using node_model::NodeID;
using node_model::NodeKind;
using node_model::NodeSizes;
using node_model::NodeTable;

std::string name16(const char* prefix, unsigned n, const char* suffix) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s%07u%s", prefix, n, suffix);
    return buffer;
}

// "/" → 10,000 folders, each the top of a chain of 10 folders whose deepest holds 189 files.
NodeTable generatedTree(std::vector<NodeID>& deepest) {
    NodeTable table("/Users/bench", NodeKind::directory, NodeSizes{}, 0, true);
    table.reserveCapacity(2'050'000, 34'000'000);
    NodeBatch batch;
    for (unsigned i = 0; i < 10'000; ++i)
        batch.append(name16("project_", i, ".d"), NodeKind::directory, {}, {}, 1000 + i);
    auto tops = table.appendChildren(batch, NodeID::root);
    std::uint64_t seed = 1;
    unsigned serial = 0;
    for (auto top : tops) {
        NodeID current = top;
        for (int level = 0; level < 10; ++level) {
            batch.removeAll();
            batch.append(level == 9 ? "node_modules" : name16("folder__", serial++, ".d"), NodeKind::directory, {}, {},
                         2000);
            const auto ids = table.appendChildren(batch, current);
            current = ids[ids.startIndex];
        }
        deepest.push_back(current);
        batch.removeAll();
        for (int k = 0; k < 189; ++k) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            const std::uint64_t bytes = (seed >> 40) & 0xFFFFF;
            const char* ext = k % 3 == 0 ? ".mov" : k % 3 == 1 ? ".txt" : ".dat";
            batch.append(name16("file_", serial++, ext), NodeKind::file, {}, NodeSizes{bytes, bytes, bytes / 2},
                         static_cast<std::uint32_t>(3000 + k));
        }
        table.appendChildren(batch, current);
    }
    table.rollUpSizes();
    return table;
}

app::ScanDocument& document() {
    static app::ScanDocument instance = [] {
        std::vector<NodeID> deepest;
        node_model::DiskScan scan{generatedTree(deepest), {}};
        scan.info.rootPath = scan.tree.rootPath();
        std::vector<rules::Rule> ruleList;
        for (int r = 0; r < 40; ++r) {
            auto rule = rules::testing::makeRule("rule" + std::to_string(r), {"/nowhere" + std::to_string(r)});
            rule.group = r == 0 ? "project-dependencies" : "group" + std::to_string(r % 8);
            rule.title = "Rule number " + std::to_string(r);
            ruleList.push_back(std::move(rule));
        }
        auto matcher = rules::testing::makeMatcher(ruleList);
        std::vector<rules::RuleMatch> matches;
        for (auto node : deepest) matches.push_back({node, 0});
        for (std::size_t i = 0; i < deepest.size(); ++i)
            matches.push_back({NodeID(deepest[i].value + 1), static_cast<std::int64_t>(1 + i % 39)});
        rules::RuleAnalysis analysis(scan.tree, matches, matcher);
        app::NodeIndex index(scan, analysis);
        return app::ScanDocument{std::move(scan), std::move(analysis), std::move(matcher), std::move(index), {}, 1, {}};
    }();
    return instance;
}

void BM_NodePaint(benchmark::State& state) {
    auto& d = document();
    for (auto _ : state) benchmark::DoNotOptimize(app::makeNodePaint(d.scan, d.analysis).kinds.keys.data());
    state.counters["nodes"] = static_cast<double>(d.scan.tree.count());
}
BENCHMARK(BM_NodePaint)->Unit(benchmark::kMillisecond);

void BM_MakeOptions(benchmark::State& state) {
    auto& d = document();
    for (auto _ : state) benchmark::DoNotOptimize(app::makeOptions(d, support::Date::fromUnix(1e9)).size());
    state.counters["items"] = static_cast<double>(d.analysis.items().size());
}
BENCHMARK(BM_MakeOptions)->Unit(benchmark::kMillisecond);

void BM_HighlightMarks(benchmark::State& state) {
    auto& d = document();
    std::vector<std::int64_t> items;
    for (std::int64_t i = 0; i < 10'000 && i < static_cast<std::int64_t>(d.analysis.items().size()); ++i)
        items.push_back(i * 2);
    for (auto _ : state) benchmark::DoNotOptimize(d.highlightMarks(items, 1).keys.data());
}
BENCHMARK(BM_HighlightMarks)->Unit(benchmark::kMillisecond);

void BM_SearchPlain(benchmark::State& state) {
    auto& d = document();
    for (auto _ : state)
        benchmark::DoNotOptimize(d.searchNames("FILE_00123", node_model::SizeMode::allocated, 500).size());
}
BENCHMARK(BM_SearchPlain)->Unit(benchmark::kMillisecond);

void BM_SearchLocalized(benchmark::State& state) {
    auto& d = document();
    for (auto _ : state)
        benchmark::DoNotOptimize(d.searchNames("fïle_00123", node_model::SizeMode::allocated, 500).size());
}
BENCHMARK(BM_SearchLocalized)->Unit(benchmark::kMillisecond)->Iterations(1);

// From the stop request to the return of a localized search that is well under way (the slow
// kind: it has the most work between two checks of the stop).
void BM_SearchCancelToReturn(benchmark::State& state) {
    auto& d = document();
    for (auto _ : state) {
        std::stop_source stop;
        std::atomic<bool> started = false;
        std::jthread search([&] {
            started = true;
            benchmark::DoNotOptimize(
                d.searchNames("fïle_00123", node_model::SizeMode::allocated, 500, stop.get_token()).size());
        });
        while (!started) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto asked = std::chrono::steady_clock::now();
        stop.request_stop();
        search.join();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count());
    }
}
BENCHMARK(BM_SearchCancelToReturn)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_EvidenceOfRoot(benchmark::State& state) {
    auto& d = document();
    for (auto _ : state) benchmark::DoNotOptimize(app::NodeEvidence::load(d, NodeID::root).explainedInsideCount);
}
BENCHMARK(BM_EvidenceOfRoot)->Unit(benchmark::kMillisecond);

void BM_NodeDetails(benchmark::State& state) {
    auto& d = document();
    const NodeID deep(static_cast<std::uint32_t>(d.scan.tree.count() - 1));
    for (auto _ : state) benchmark::DoNotOptimize(app::NodeDetails(d, deep).share);
}
BENCHMARK(BM_NodeDetails)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
