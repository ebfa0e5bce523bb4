// The main window, offscreen: switching sections, and the first paint of the window with a
// reloaded document of 1 million nodes (saved by the snapshot store and read back), from making
// the window to a painted map. Bars: a section switch 50 ms, the first paint 300 ms. Measured
// 2026-12-16 on the shared 8-core machine (load ~39): section switch 2.8 ms, first paint 92 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <memory>

#include "app/bench/OffscreenApplication.h"
#include "app/map/OverviewView.h"
#include "app/scan/ScanFeature.h"
#include "app/shell/AppModel.h"
#include "app/shell/MainWindow.h"
#include "app/shell/RootView.h"
#include "rules/tests/TestSupport.h"
#include "support/testing/TempFolder.h"

namespace {

using node_model::NodeBatch;
using node_model::NodeID;
using node_model::NodeKind;
using node_model::NodeSizes;
using node_model::NodeTable;

// "/" → 100 folders → 100 folders each → 99 files each: 1,000,101 nodes.
NodeTable generatedTree() {
    NodeTable table("/", NodeKind::directory, NodeSizes{}, 0, false);
    // The first figure sits just above the 1,000,101 nodes built below, so the table has room for
    // them before the first append.
    table.reserveCapacity(1'000'200, 12'000'000);
    NodeBatch batch;
    for (int i = 0; i < 100; ++i) batch.append("folder" + std::to_string(i), NodeKind::directory, {}, {}, 0);
    auto top = table.appendChildren(batch, NodeID::root);
    // Collects the 100 × 100 = 10,000 second-level folders, so that the files are added in a
    // second pass, after the whole folder level exists.
    std::vector<NodeID> middle;
    for (auto id : top) {
        batch.removeAll();
        for (int j = 0; j < 100; ++j) batch.append("sub" + std::to_string(j), NodeKind::directory, {}, {}, 0);
        for (auto child : table.appendChildren(batch, id)) middle.push_back(child);
    }
    // A fixed seed gives the same file sizes in each run, which keeps measurements of different
    // runs comparable.
    std::uint64_t seed = 1;
    for (auto id : middle) {
        batch.removeAll();
        for (int k = 0; k < 99; ++k) {
            // The product wraps modulo 2^64, which unsigned arithmetic defines; the generator
            // relies on that.
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            // Takes 20 bits of the state, from bit 40 upwards, so a file has between 0 and
            // 1,048,575 bytes.
            const std::uint64_t bytes = (seed >> 40) & 0xFFFFF;
            batch.append("file" + std::to_string(k) + ".dat", NodeKind::file, {}, NodeSizes{bytes, bytes, 0}, 0);
        }
        table.appendChildren(batch, id);
    }
    // The folders were appended without sizes; they get their totals from the files here, after
    // the last append.
    table.rollUpSizes();
    return table;
}

QApplication& application() {
    return app_bench::offscreenApplication("window_bench");
}

struct Fixture {
    // Declared before the model, so it is destroyed after it: the model's store and defaults live
    // inside this folder.
    support::testing::TempFolder folder{"pardle-window-bench"};
    std::unique_ptr<app::AppModel> model;

    Fixture() {
        // Qt needs the application object before a widget is made, so it comes before everything
        // else here.
        application();
        app::AppModelEnvironment environment = app::AppModelEnvironment::standard();
        leaveOutUnderTestHost(environment);
        const app::SnapshotStore store{folder.path() + "/Scans"};
        model = std::make_unique<app::AppModel>(
            store, *platform::UserDefaults::suite("org.example.Pardle", folder.path()), std::nullopt, environment);
        // The document as a launch reloads it: saved, read back and analysed.
        node_model::DiskScan scan{generatedTree(), {}};
        scan.info.rootPath = "/";
        // A failed setup ends the process, so no timing is reported for a missing document.
        if (!store.save(scan)) std::abort();
        auto loaded = store.load();
        if (!loaded || !*loaded) std::abort();
        const auto matcher = rules::testing::makeMatcher({});
        model->scan().setDocument(std::make_shared<const app::ScanDocument>(
            app::ScanDocument::make(std::move(**loaded), matcher, model->nextRevision(), {})));
    }
};

Fixture& fixture() {
    // Built on the first call and shared by both benchmarks; since they call it before their
    // loops, building the tree is not timed.
    static Fixture instance;
    return instance;
}

/// Runs the event loop until the map installed a layout.
void awaitLayout(visualizer::DiskMapView& map) {
    QEventLoop loop;
    QObject::connect(&map, &visualizer::DiskMapView::layoutInstalled, &loop, &QEventLoop::quit);
    // Ends the wait after 30 seconds at the latest, so a map that installs no layout cannot hang
    // the benchmark.
    QTimer::singleShot(30'000, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_FirstPaintWithReloadedDocument(benchmark::State& state) {
    auto& f = fixture();
    f.model->setSection(app::SidebarItem::overview);
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        app::MainWindow window(*f.model, {});
        window.resize(1280, 820);
        window.show();
        awaitLayout(*window.rootView()->mapPage()->map());
        // grab() renders the window into a pixmap at once, so the paint is finished before the
        // clock is read.
        QPixmap painted = window.grab();
        benchmark::DoNotOptimize(painted.cacheKey());
        // Read before the window goes out of scope: tearing it down is left out of the time.
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
    state.counters["nodes"] = static_cast<double>(f.model->scan().document()->scan.tree.count());
}
BENCHMARK(BM_FirstPaintWithReloadedDocument)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SectionSwitch(benchmark::State& state) {
    auto& f = fixture();
    app::MainWindow window(*f.model, {});
    window.resize(1280, 820);
    window.show();
    f.model->setSection(app::SidebarItem::overview);
    // Waits for the first layout here, so that the first timed switch does not pay for it.
    awaitLayout(*window.rootView()->mapPage()->map());
    std::size_t next = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const auto section = app::allSidebarItems[next++ % app::allSidebarItems.size()];
        f.model->setSection(section);
        // Delivers the events the switch queued; repaint() then paints immediately instead of
        // scheduling a paint, so both fall inside the measured time.
        QCoreApplication::processEvents();
        window.repaint();
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_SectionSwitch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(190);

}  // namespace

BENCHMARK_MAIN();
