// The application model itself: constructing it (the view settings read from the defaults, the
// seams in place) and installing its first document, a generated tree of 5 million nodes with no
// rules, made into a document through the model (the node index, the paint) and installed, with the
// background and main-thread work that starts, drained on manual executors; and a search answered
// while a rescan holds its lane.
// Measured 2026-12-17 on the shared 8-core machine (load ~11), before the feature models and lanes:
// construction 0.007 ms, first document 267 ms; after: construction 0.009 ms, first document 275 ms
// (the same within the machine's noise), a search while rescanning 12.6 ms (bar 50 ms).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <atomic>
#include <memory>

#include "app/bench/GeneratedTree.h"
#include "app/core/ModelAsync.h"
#include "app/core/NameSearch.h"
#include "app/core/NodePaint.h"
#include "app/map/MapToolsFeature.h"
#include "app/scan/ScanAsync.h"
#include "app/shell/AppModel.h"
#include "rules/tests/TestSupport.h"
#include "support/testing/TempFolder.h"

namespace {

using namespace app;

struct Rig {
    support::testing::TempFolder folder{"pardle-model-bench"};
    std::shared_ptr<support::ManualExecutor> main = std::make_shared<support::ManualExecutor>();
    std::shared_ptr<support::ManualExecutor> background = std::make_shared<support::ManualExecutor>();

    AppModelEnvironment environment() const {
        AppModelEnvironment env;
        env.mainExecutor = main;
        env.backgroundExecutor = background;
        env.clock = std::make_shared<support::ManualClock>();
        env.places = AppPlaces::make(std::string("org.example.Pardle"), processEnvironment, {});
        env.bundleIdentifier = "org.example.Pardle";
        env.scan.paint = makeNodePaint;
        env.nameSearch = searchForModel;
        return env;
    }

    std::unique_ptr<AppModel> makeModel() const {
        return std::make_unique<AppModel>(SnapshotStore{folder.path() + "/Scans"},
                                          *platform::UserDefaults::suite("org.example.Pardle", folder.path()),
                                          std::nullopt, environment());
    }

    void drain() const {
        while (main->runAll() + background->runAll() > 0) {
        }
    }
};

const node_model::DiskScan& largeScan() {
    static const auto scan = [] {
        node_model::DiskScan made{app::bench::generatedTree(), {}};
        made.info.rootPath = "/";
        return made;
    }();
    return scan;
}

void BM_ModelConstruction(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) {
        auto model = rig.makeModel();
        benchmark::DoNotOptimize(model.get());
        state.PauseTiming();
        model.reset();
        rig.drain();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ModelConstruction)->Unit(benchmark::kMillisecond);

void BM_FirstDocument(benchmark::State& state) {
    Rig rig;
    const auto& scan = largeScan();
    for (auto _ : state) {
        state.PauseTiming();
        auto model = rig.makeModel();
        model->matcher = rules::testing::makeMatcher({});
        auto copy = scan;
        state.ResumeTiming();
        buildDocument(model->scan(), std::move(copy), [&model](std::shared_ptr<const ScanDocument> document) {
            model->installDocument(std::move(document), true);
        });
        rig.drain();
        if (!model->scan().document()) state.SkipWithError("no document was installed");
        state.PauseTiming();
        model.reset();
        rig.drain();
        state.ResumeTiming();
    }
    state.counters["nodes"] = static_cast<double>(scan.tree.count());
}
BENCHMARK(BM_FirstDocument)->Unit(benchmark::kMillisecond)->Iterations(5);

// A search while the rescans lane is busy: a rescan of 1,000,000 entries (it builds a table of that
// many entries, again and again until it is stopped) holds its lane; the time from the end of the
// search pause (a manual clock advanced) to the results on the main thread, over a document of
// 1,000,000 nodes. Bar: 50 ms.
void BM_SearchWhileRescanning(benchmark::State& state) {
    Rig rig;
    auto env = rig.environment();
    auto clock = std::make_shared<support::ManualClock>();
    env.clock = clock;
    env.lanes = ModelLanes::standard();
    std::atomic<bool> rescanning{false};
    env.scan.rescanScannedFolder = [&rescanning](const node_model::DiskScan&, NodeID, const scanner::ScanOptions&,
                                                 std::stop_token stop)
        -> support::Result<std::pair<node_model::DiskScan, node_model::NodeIDMap>, scanner::ScanError> {
        rescanning = true;
        while (!stop.stop_requested()) benchmark::DoNotOptimize(app::bench::generatedTree(1'000'000).count());
        return support::unexpected(scanner::ScanError::cancelled());
    };
    auto model = std::make_unique<AppModel>(SnapshotStore{rig.folder.path() + "/Scans"},
                                            *platform::UserDefaults::suite("org.example.Pardle", rig.folder.path()),
                                            std::nullopt, std::move(env));
    node_model::DiskScan scan{app::bench::generatedTree(1'000'000), {}};
    scan.info.rootPath = "/";
    model->installDocument(std::make_shared<const ScanDocument>(ScanDocument::make(
                               std::move(scan), rules::testing::makeMatcher({}), 1, support::Date{}, makeNodePaint)),
                           true);
    rig.drain();
    model->scan().rescanFolder(NodeID::root);
    while (!rescanning) rig.main->runAll();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        model->mapTools().setSearchText("file" + std::to_string(round++ % 99) + ".dat");
        state.ResumeTiming();
        clock->advance(MapToolsFeature::searchPause);
        while (model->mapTools().isSearching()) rig.main->runAll();
        benchmark::DoNotOptimize(model->mapTools().searchResults().size());
    }
    state.counters["stillRescanning"] = model->scan().isUpdatingScan() ? 1 : 0;
    model->scan().stopScan();
    model.reset();
}
BENCHMARK(BM_SearchWhileRescanning)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
