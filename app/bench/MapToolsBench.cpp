// The model's map tools on a home with 50,000 lit cache folders: lighting them, which computes the
// lit items and their two sums (bar 2 ms), the same when cached (bar 10 µs), the map's input
// (bar 5 µs), a node's menu (bar 50 µs) and the status line (bar 20 µs).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <memory>
#include <string>

#include "app/core/NodePaint.h"
#include "app/map/MapToolsFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/shell/AppModel.h"
#include "rules/tests/TestSupport.h"
#include "support/testing/TempFolder.h"

namespace {

using namespace app;
using node_model::NodeBatch;
using node_model::NodeID;
using node_model::NodeKind;
using node_model::NodeSizes;
using node_model::NodeTable;

constexpr int litFolders = 50'000;

/// /Users/bob/Library/Caches with 50,000 folders of one file each (sizes vary), and a document
/// folder beside it.
NodeTable cachesTree() {
    NodeTable table("/Users/bob", NodeKind::directory, NodeSizes{}, 0, true);
    NodeBatch batch;
    batch.append("Library", NodeKind::directory, {}, {}, 0);
    batch.append("Documents", NodeKind::directory, {}, {}, 0);
    // appendChildren gives back the range of the new nodes in batch order: startIndex is Library
    // and startIndex + 1 is Documents, which the lines below rely on. The batch is emptied before
    // each reuse, or the earlier names would be added again under the next parent.
    const auto top = table.appendChildren(batch, NodeID::root);
    batch.removeAll();
    batch.append("Caches", NodeKind::directory, {}, {}, 0);
    const auto caches = table.appendChildren(batch, top[top.startIndex]);
    batch.removeAll();
    for (int i = 0; i < litFolders; ++i)
        batch.append("com.example.App" + std::to_string(i), NodeKind::directory, {}, {}, 0);
    const auto apps = table.appendChildren(batch, caches[caches.startIndex]);
    // A fixed seed makes the sizes vary but stay the same from run to run. The multiplication
    // wraps in 64 bits, and the shift by 44 keeps the top 20 bits, so a file has from 1 to
    // 1,048,576 bytes and never 0.
    std::uint64_t seed = 7;
    for (auto app : apps) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        const std::uint64_t bytes = (seed >> 44) + 1;
        batch.removeAll();
        batch.append("cache.db", NodeKind::file, {}, NodeSizes{bytes, bytes, 0}, 0);
        table.appendChildren(batch, app);
    }
    batch.removeAll();
    batch.append("report.pdf", NodeKind::file, {}, NodeSizes{5'000, 5'000, 0}, 0);
    table.appendChildren(batch, top[top.startIndex + 1]);
    // Comes after the last append: until here only the files carry sizes, and the folders, added
    // with none, get theirs from what they hold.
    table.rollUpSizes();
    return table;
}

std::shared_ptr<const ScanDocument> cachesDocument() {
    node_model::DiskScan scan{cachesTree(), {}};
    scan.info.rootPath = "/Users/bob";
    // The pattern takes the direct children of Caches, so the 50,000 folders match and Documents
    // stays out.
    auto matcher = rules::testing::makeMatcher({rules::testing::makeRule("caches", {"~/Library/Caches/*"})});
    return std::make_shared<const ScanDocument>(
        ScanDocument::make(std::move(scan), matcher, 1, support::Date{}, makeNodePaint));
}

/// A model showing the document with the group of every cache folder lit.
struct LitModel {
    // Members are destroyed in reverse order, so the model goes first, while its executors and the
    // folder holding its snapshots and defaults still exist.
    support::testing::TempFolder folder;
    std::shared_ptr<support::ManualExecutor> main = std::make_shared<support::ManualExecutor>();
    std::shared_ptr<support::ManualExecutor> background = std::make_shared<support::ManualExecutor>();
    std::unique_ptr<AppModel> model;

    LitModel() {
        AppModelEnvironment env;
        env.mainExecutor = main;
        env.backgroundExecutor = background;
        env.clock = std::make_shared<support::ManualClock>();
        env.places = AppPlaces::make(std::string("org.example.Pardle"), processEnvironment, {});
        env.bundleIdentifier = "org.example.Pardle";
        env.scan.paint = makeNodePaint;
        env.revealInFileManager = [](const std::string&) {};
        env.copyToClipboard = [](const std::string&) {};
        model = std::make_unique<AppModel>(SnapshotStore{folder.path() + "/Scans"},
                                           *platform::UserDefaults::suite("org.example.Pardle", folder.path()),
                                           std::nullopt, std::move(env));
        model->scan().setDocument(cachesDocument());
        model->mapTools().setMapFocus(NodeID::root);
        model->mapTools().setSelection(std::nullopt);
        model->mapTools().rebuildMapTools();
        drain();
        model->mapTools().toggleHighlight(HighlightID::group("g"));
        drain();
        // Stops the program when the rule did not light every cache folder, as the times would
        // then be for a different job. Unlike an assertion, this also holds in release builds.
        if (model->mapTools().highlightedItems().size() != static_cast<std::size_t>(litFolders)) std::abort();
    }

    void drain() {
        // Work on one executor can post to the other, so both are run until a pass finds nothing
        // in either.
        while (main->runAll() + background->runAll() > 0) {
        }
    }
};

// Built on the first call and shared by the benchmarks, so the tree is made once and each
// benchmark has to leave the group lit for the next.
LitModel& litModel() {
    static LitModel lit;
    return lit;
}

void BM_LitItemsFirstAsked(benchmark::State& state) {
    auto& lit = litModel();
    const auto group = HighlightID::group("g");
    for (auto _ : state) {
        state.PauseTiming();
        // The group is lit when an iteration starts, so this toggle puts it out and the timed one
        // below lights it again. An iteration ends in the state it began with.
        lit.model->mapTools().toggleHighlight(group);
        lit.drain();
        state.ResumeTiming();
        // Lighting the group computes the 50,000 lit items and their sums once (and hands them to
        // the emphasis task); the questions after it are served from that.
        lit.model->mapTools().toggleHighlight(group);
        benchmark::DoNotOptimize(lit.model->mapTools().highlightedItems().data());
        benchmark::DoNotOptimize(lit.model->mapTools().highlightedSizes());
        state.PauseTiming();
        // Finishes the emphasis work outside the timing, so it neither counts here nor piles up
        // for the next iteration.
        lit.drain();
        state.ResumeTiming();
    }
    state.counters["lit"] = static_cast<double>(lit.model->mapTools().highlightedItems().size());
}
BENCHMARK(BM_LitItemsFirstAsked)->Unit(benchmark::kMillisecond);

void BM_LitItemsCached(benchmark::State& state) {
    auto& lit = litModel();
    for (auto _ : state) {
        benchmark::DoNotOptimize(lit.model->mapTools().highlightedItems().data());
        benchmark::DoNotOptimize(lit.model->mapTools().highlightedSizes());
    }
}
BENCHMARK(BM_LitItemsCached)->Unit(benchmark::kMicrosecond);

void BM_MapModel(benchmark::State& state) {
    auto& lit = litModel();
    for (auto _ : state) benchmark::DoNotOptimize(lit.model->mapTools().mapModel());
}
BENCHMARK(BM_MapModel)->Unit(benchmark::kMicrosecond);

void BM_ContextMenu(benchmark::State& state) {
    auto& lit = litModel();
    // Looked up before the loop, so the path search is not timed. The dereference relies on App7
    // being in the tree, which holds while litFolders is at least 8.
    const auto node = *lit.model->scan().document()->scan.tree.nodeAtPath("/Users/bob/Library/Caches/com.example.App7");
    for (auto _ : state) benchmark::DoNotOptimize(lit.model->contextMenu(node));
    state.counters["rows"] = static_cast<double>(lit.model->contextMenu(node).rows.size());
}
BENCHMARK(BM_ContextMenu)->Unit(benchmark::kMicrosecond);

void BM_StatusText(benchmark::State& state) {
    auto& lit = litModel();
    for (auto _ : state) benchmark::DoNotOptimize(lit.model->statusText());
}
BENCHMARK(BM_StatusText)->Unit(benchmark::kMicrosecond);

}  // namespace
