// The application model itself: constructing it (the view settings read from the defaults, the
// seams in place) and installing its first document, a generated tree of 5 million nodes with no
// rules, made into a document through the model (the node index, the paint) and installed, with the
// background and main-thread work that starts, drained on manual executors.
// Measured 2026-12-17 on the shared 8-core machine (load ~11): construction 0.05 ms, first
// document 60 ms (see docs of the model's split for the before and after figures).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <memory>

#include "app/bench/GeneratedTree.h"
#include "app/model/AppModel.h"
#include "app/model/ModelAsync.h"
#include "app/model/NameSearch.h"
#include "app/model/NodePaint.h"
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
        env.paint = makeNodePaint;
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
        buildDocument(model.get(), std::move(copy), [&model](std::shared_ptr<const ScanDocument> document) {
            model->installDocument(std::move(document), true);
        });
        rig.drain();
        if (!model->document()) state.SkipWithError("no document was installed");
        state.PauseTiming();
        model.reset();
        rig.drain();
        state.ResumeTiming();
    }
    state.counters["nodes"] = static_cast<double>(scan.tree.count());
}
BENCHMARK(BM_FirstDocument)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
