// The scan document on a generated tree of 5 million nodes with 200,000 items: the node index,
// the grouping of items by rule (matching excluded), and the live map tree of the whole table.
// Bars: 150 ms, 40 ms and 20 ms (and the reload below). Measured 2026-12-16 on the shared 8-core machine (load ~28):
// node index 36 ms, items by rule 22 ms, live map tree 2.4 ms. The live map with its colours
// (2026-12-17, load ~10): 20 ms when all 5 million nodes are new to it, 5.0 ms for a later look.
#include <benchmark/benchmark.h>

#include <memory>

#include "app/bench/GeneratedTree.h"
#include "app/core/LiveScanMap.h"
#include "app/core/ScanDocument.h"
#include "app/core/SnapshotStore.h"
#include "rules/tests/TestSupport.h"
#include "scanner/Walker.h"
#include "support/testing/TempFolder.h"

namespace {

using node_model::NodeID;

struct Fixture {
    node_model::DiskScan scan;
    std::unique_ptr<rules::RuleMatcher> matcher;
    std::unique_ptr<rules::RuleAnalysis> analysis;

    Fixture() : scan{app::bench::generatedTree(), {}} {
        scan.info.rootPath = "/";
        std::vector<rules::Rule> ruleList;
        const rules::Rule::Category categories[] = {rules::Rule::Category::developer, rules::Rule::Category::apps,
                                                    rules::Rule::Category::browsers, rules::Rule::Category::other};
        for (int r = 0; r < 40; ++r) {
            auto rule = rules::testing::makeRule("rule" + std::to_string(r), {"/nowhere" + std::to_string(r)});
            rule.category = categories[r % 4];
            ruleList.push_back(std::move(rule));
        }
        matcher = std::make_unique<rules::RuleMatcher>(rules::testing::makeMatcher(ruleList));
        // 200,000 items: every 25th node, spread over the rules.
        std::vector<rules::RuleMatch> matches;
        const auto count = static_cast<std::uint32_t>(scan.tree.count());
        for (std::uint32_t n = 1100; n < count && matches.size() < 200'000; n += 24)
            matches.push_back({NodeID(n), static_cast<std::int64_t>(n % 40)});
        analysis = std::make_unique<rules::RuleAnalysis>(scan.tree, matches, *matcher);
    }
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

void BM_NodeIndexInit(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        app::NodeIndex index(f.scan, *f.analysis);
        benchmark::DoNotOptimize(index.colors.keys.data());
    }
    state.counters["nodes"] = static_cast<double>(f.scan.tree.count());
    state.counters["items"] = static_cast<double>(f.analysis->items().size());
}
BENCHMARK(BM_NodeIndexInit)->Unit(benchmark::kMillisecond);

void BM_ItemsByRule(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        auto grouped = app::ScanDocument::groupItemsByRule(*f.analysis);
        benchmark::DoNotOptimize(grouped.data());
    }
}
BENCHMARK(BM_ItemsByRule)->Unit(benchmark::kMillisecond);

void BM_LiveMapTree(benchmark::State& state) {
    auto& f = fixture();
    scanner::TreeState live{f.scan.tree, {}, {}};
    for (auto _ : state) {
        auto tree = app::liveMapTree(live);
        benchmark::DoNotOptimize(tree.count());
    }
}
BENCHMARK(BM_LiveMapTree)->Unit(benchmark::kMillisecond);

// The live map as a scan's progress task makes it: what is complete, the reduced tree and the rule
// matches under the scanner's lock, then the colours. A new builder each time, so every folder is
// visited (later looks skip what was complete before): the most one look can cost.
void BM_LiveMapWithColours(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        app::LiveMapBuilder builder(*f.matcher, 0);
        auto map = app::LiveMapBuilder::finish(builder.take(f.scan.tree));
        benchmark::DoNotOptimize(map.tree.get());
    }
}
BENCHMARK(BM_LiveMapWithColours)->Unit(benchmark::kMillisecond);

// A later look at a table whose folders were found complete before: what each pass costs once
// the walk has moved on.
void BM_LiveMapLookAgain(benchmark::State& state) {
    auto& f = fixture();
    app::LiveMapBuilder builder(*f.matcher, 0);
    builder.take(f.scan.tree);
    for (auto _ : state) {
        auto map = app::LiveMapBuilder::finish(builder.take(f.scan.tree));
        benchmark::DoNotOptimize(map.tree.get());
    }
}
BENCHMARK(BM_LiveMapLookAgain)->Unit(benchmark::kMillisecond);

// A launch's reload: the saved scan read back and made a document (with no rules, so matching is
// left out). Bar 2 s on 2 cores: run with `taskset -c 0,1`.
void BM_ReloadToDocument(benchmark::State& state) {
    auto& f = fixture();
    support::testing::TempFolder folder("pardle-document-bench");
    const app::SnapshotStore store{folder.path() + "/Scans"};
    if (!store.save(f.scan)) {
        state.SkipWithError("the scan was not saved");
        return;
    }
    const auto matcher = rules::testing::makeMatcher({});
    for (auto _ : state) {
        auto loaded = store.load();
        if (!loaded || !*loaded) {
            state.SkipWithError("the scan was not read back");
            return;
        }
        auto document = std::make_shared<const app::ScanDocument>(
            app::ScanDocument::make(std::move(**loaded), matcher, 1, support::Date{}));
        benchmark::DoNotOptimize(document.get());
    }
    state.counters["nodes"] = static_cast<double>(f.scan.tree.count());
}
BENCHMARK(BM_ReloadToDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
