// The Map page's widgets with their real Qt models, offscreen: expanding a folder of 100,000
// children (the child order by size and by name), the outline showing a selection 20 levels deep,
// and a refresh of the map pane whose input key has not changed (it must lay nothing out).
// Bars: by size 50 ms, by name 400 ms, selection 5 ms, unchanged refresh 1 ms and 0 layouts.
// Measured 2026-12-16 on the shared 8-core machine (load ~33), CPU time: by size 30 ms, by name
// 196 ms, selection 0.21 ms, unchanged refresh 1.3 µs with 0 layouts.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "app/map/FileOutline.h"
#include "app/map/MapPane.h"
#include "app/scan/ScanFeature.h"
#include "app/shell/AppModel.h"
#include "rules/tests/TestSupport.h"
#include "support/Executor.h"
#include "support/testing/TempFolder.h"

namespace {

using node_model::NodeBatch;
using node_model::NodeID;
using node_model::NodeKind;
using node_model::NodeSizes;
using node_model::NodeTable;

// Wraps a bare table as a full document with no rules and no matches, so the benchmarks exercise
// tree and widget work only. The steps depend on each other: the table moves into the scan first,
// the root path is read from its new home, and the analysis and the index are built from that
// scan.
std::shared_ptr<const app::ScanDocument> documentOf(NodeTable table, std::int64_t revision) {
    node_model::DiskScan scan{std::move(table), {}};
    scan.info.rootPath = scan.tree.rootPath();
    auto matcher = rules::testing::makeMatcher({});
    rules::RuleAnalysis analysis(scan.tree, {}, matcher);
    app::NodeIndex index(scan, analysis);
    // The moves come last because the analysis and the index above still read the scan and the
    // matcher. After this statement the locals are moved from.
    return std::make_shared<const app::ScanDocument>(app::ScanDocument{
        std::move(scan), std::move(analysis), std::move(matcher), std::move(index), {}, revision, {}});
}

/// "/bench" with 100,000 files of pseudo-random sizes and names with numbers in them.
std::shared_ptr<const app::ScanDocument> wideDocument() {
    // Built once, on the first call, and shared by the expansion and refresh benchmarks. It is
    // handed out as const, so a caller that needs another revision has to copy it.
    static auto document = [] {
        NodeTable table("/bench", NodeKind::directory, NodeSizes{}, 0, false);
        NodeBatch batch;
        std::uint64_t seed = 7;
        for (unsigned i = 0; i < 100'000; ++i) {
            // A fixed seed and unsigned arithmetic that wraps give the same files on each run.
            // Sizes come from 16 bits, 0 to 65,535, so 100,000 files are bound to share some, and
            // the size order has ties to deal with.
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            const std::uint64_t bytes = (seed >> 44) & 0xFFFF;
            // The number is not padded, so "photo 9.jpg" and "photo 10.jpg" order differently by
            // digits than by value. Numbers run from 0 to 99,999 and may repeat.
            batch.append("photo " + std::to_string((seed >> 20) % 100'000) + ".jpg", NodeKind::file, {},
                         NodeSizes{bytes, bytes, 0}, 0);
        }
        table.appendChildren(batch, NodeID::root);
        table.rollUpSizes();
        return documentOf(std::move(table), 1);
    }();
    return document;
}

/// A chain of 20 folders, each with a few files, and a file at the bottom.
std::shared_ptr<const app::ScanDocument> deepDocument(NodeID& leaf, std::int64_t revision) {
    // Each level adds one folder and 50 files, then goes down into that folder, which makes 1,022
    // nodes with the root and the leaf. The leaf's ID goes out through the reference.
    NodeTable table("/deep", NodeKind::directory, NodeSizes{}, 0, false);
    NodeID current = NodeID::root;
    for (int level = 0; level < 20; ++level) {
        NodeBatch batch;
        batch.append("level " + std::to_string(level), NodeKind::directory, {}, {}, 0);
        for (int k = 0; k < 50; ++k)
            batch.append("file " + std::to_string(k), NodeKind::file, {}, NodeSizes{100u + k, 100u + k, 0}, 0);
        auto ids = table.appendChildren(batch, current);
        // The folder was appended to the batch before the files, so the first new ID is the
        // folder's. Appending a file ahead of it would send the chain into a file.
        current = ids[ids.startIndex];
    }
    NodeBatch last;
    last.append("leaf.txt", NodeKind::file, {}, NodeSizes{10, 10, 0}, 0);
    const auto leaves = table.appendChildren(last, current);
    leaf = leaves[leaves.startIndex];
    table.rollUpSizes();
    return documentOf(std::move(table), revision);
}

void BM_ExpandWideFolder(benchmark::State& state) {
    const bool byName = state.range(0) == 1;
    app::FileOutline outline(std::nullopt);
    auto* model = outline.outlineModel();
    std::int64_t revision = 1;
    for (auto _ : state) {
        state.PauseTiming();
        // Each round gets its own copy under a new revision, 2 in the first round, so the model is
        // not handed the document it already ordered. The copying stays outside the measured time.
        auto copy = std::make_shared<app::ScanDocument>(*wideDocument());
        copy->revision = ++revision;
        model->update(copy, node_model::SizeMode::allocated);
        if (byName) model->sort(static_cast<int>(app::OutlineColumn::name), Qt::AscendingOrder);
        state.ResumeTiming();
        // The one call that is measured: the root's 100,000 children in the current order.
        benchmark::DoNotOptimize(model->childList(NodeID::root).data());
        state.PauseTiming();
        // Back to largest first, so each round's update meets the model in the same order. The
        // by-size run never calls sort and uses the order the model starts with.
        if (byName) model->sort(static_cast<int>(app::OutlineColumn::size), Qt::DescendingOrder);
        state.ResumeTiming();
    }
    state.SetLabel(byName ? "by name" : "by size");
}
BENCHMARK(BM_ExpandWideFolder)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ApplySelectionTwentyDeep(benchmark::State& state) {
    app::FileOutline outline(std::nullopt);
    outline.resize(700, 500);
    outline.show();
    NodeID leaf;
    std::int64_t revision = 1;
    for (auto _ : state) {
        state.PauseTiming();
        // Building the tree also writes the leaf's ID, so this has to run before the selection
        // below. A new document each round, updated without a selection, keeps the previous
        // round's work from making the next one cheaper.
        outline.update(deepDocument(leaf, ++revision), node_model::SizeMode::allocated, std::nullopt);
        state.ResumeTiming();
        outline.applySelection(leaf);
    }
}
BENCHMARK(BM_ApplySelectionTwentyDeep)->Unit(benchmark::kMillisecond);

struct PageFixture {
    // Declared before the model so that it is destroyed after it: the snapshots and the defaults
    // suite both live in this folder.
    support::testing::TempFolder folder{"pardle-bench"};
    std::unique_ptr<app::AppModel> model;
    PageFixture() {
        app::AppModelEnvironment environment;
        environment.mainExecutor = std::make_shared<support::ManualExecutor>();
        environment.backgroundExecutor = std::make_shared<support::ManualExecutor>();
        environment.clock = std::make_shared<support::ManualClock>();
        leaveOutUnderTestHost(environment);
        model = std::make_unique<app::AppModel>(app::SnapshotStore{folder.path() + "/Scans"},
                                                *platform::UserDefaults::suite("org.example.Pardle", folder.path()),
                                                std::nullopt, std::move(environment));
        model->scan().setDocument(wideDocument());
    }
};

void BM_UnchangedMapRefresh(benchmark::State& state) {
    PageFixture fixture;
    app::MapPane pane(fixture.model->scan(), fixture.model->mapTools(), fixture.model->settings(), *fixture.model);
    pane.resize(800, 600);
    pane.show();
    {
        QEventLoop loop;
        // Connected before the loop runs, so the first layout ends the wait. The timer ends it
        // after 30 seconds if no layout arrives; with the loop as its receiver, it does nothing
        // once the loop is gone.
        QObject::connect(pane.map(), &visualizer::DiskMapView::layoutInstalled, &loop, &QEventLoop::quit);
        QTimer::singleShot(30'000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Created after the first layout, so that one is not counted.
    QSignalSpy installed(pane.map(), &visualizer::DiskMapView::layoutInstalled);
    for (auto _ : state) pane.refresh();
    QCoreApplication::processEvents();
    // Events are processed first, so signals still queued are counted. A layout that started but
    // has not finished adds one, so 0 means that the refreshes neither installed nor left running
    // a layout.
    state.counters["layouts"] = static_cast<double>(installed.count() + (pane.map()->isLayoutRunning() ? 1 : 0));
}
BENCHMARK(BM_UnchangedMapRefresh)->Unit(benchmark::kMicrosecond);

}  // namespace
