// The item sheet, offscreen: opening it on a folder of a million children up to its first paint,
// redrawing the 2,000 rows of the contents table after the scan changed, and the path list's steps.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTableView>

#include "app/bench/OffscreenApplication.h"
#include "app/item-sheet/ItemPathSteps.h"
#include "app/item-sheet/ItemSheetFeature.h"
#include "app/item-sheet/ItemSheetParts.h"
#include "app/item-sheet/ItemSheetView.h"
#include "app/scan/ScanFeature.h"
#include "app/shell/AppModel.h"
#include "rules/tests/TestSupport.h"
#include "support/Executor.h"
#include "support/testing/TempFolder.h"

namespace {

// The Fixture constructor calls this first: Qt needs the application object before a widget or
// pixmap is made.
QApplication& application() {
    return app_bench::offscreenApplication("item_sheet_bench");
}

constexpr int hugeChildren = 1'000'000;

/// "/home/bench": "huge" with a million files, "mid" with 5,000, and a file 12 levels down.
node_model::NodeTable benchTree() {
    using node_model::NodeKind;
    node_model::NodeTable table("/home/bench", NodeKind::directory, {}, 0, true);
    // Room for the whole tree at once: the root, three folders, 1,000,000 and 5,000 files and the
    // 12 entries of the chain come to 1,005,016 nodes, below the 1,006,000 reserved.
    table.reserveCapacity(hugeChildren + 6000, 20'000'000);
    node_model::NodeBatch batch;
    for (const char* name : {"huge", "mid", "deep"}) batch.append(name, NodeKind::directory, {}, {}, 1);
    table.appendChildren(batch, node_model::NodeID::root);
    auto folder = [&](const std::string& path) { return *table.nodeAtPath("/home/bench/" + path); };
    auto fill = [&](node_model::NodeID folder, int count) {
        // The batch is shared by all the steps; without this, the entries of the step before would
        // be appended again under this folder.
        batch.removeAll();
        for (int i = 0; i < count; ++i) {
            const std::uint64_t size = 4096 + static_cast<std::uint64_t>((i * 7919) % 100'000);
            batch.append("file-" + std::to_string(i) + ".dat", NodeKind::file, {}, {size, size, 0}, 1'700'000'000);
        }
        table.appendChildren(batch, folder);
    };
    fill(folder("huge"), hugeChildren);
    fill(folder("mid"), 5000);
    std::string path = "deep";
    // Level 0 puts d0 into deep, level 10 puts d10 into d9, and level 11 puts item.txt into d10.
    // The path is extended only after the append, since folder(path) must find a parent that is
    // already in the table.
    for (int level = 0; level < 12; ++level) {
        batch.removeAll();
        const bool last = level == 11;
        batch.append(last ? std::string("item.txt") : "d" + std::to_string(level),
                     last ? NodeKind::file : NodeKind::directory, {}, {1000, 1000, 0}, 1);
        table.appendChildren(batch, folder(path));
        path += last ? std::string("/item.txt") : "/d" + std::to_string(level);
    }
    // Last, so that the sums take in every child appended above.
    table.rollUpSizes();
    return table;
}

// What the benches share. The temporary folder is declared first, so it is destroyed last, after
// the model whose snapshots and settings lie in it.
struct Fixture {
    support::testing::TempFolder folder{"pardle-bench"};
    std::shared_ptr<support::ManualExecutor> main = std::make_shared<support::ManualExecutor>();
    std::unique_ptr<app::AppModel> model;
    std::optional<node_model::DiskScan> scan;
    rules::RuleMatcher matcher = rules::testing::makeMatcher({rules::testing::makeRule("unused", {"/nowhere"})});

    Fixture() {
        application();
        app::AppModelEnvironment environment;
        // One manual executor stands for both the main and the background one, and nothing in
        // these benches runs its queue, so the timings leave out work handed to it.
        environment.mainExecutor = main;
        environment.backgroundExecutor = main;
        environment.clock = std::make_shared<support::ManualClock>();
        model = std::make_unique<app::AppModel>(app::SnapshotStore{folder.path() + "/Scans"},
                                                *platform::UserDefaults::suite("org.example.Pardle", folder.path()),
                                                std::nullopt, std::move(environment));
        scan.emplace(node_model::DiskScan{benchTree(), {}});
        scan->info.rootPath = "/home/bench";
        install();
    }
    void install() {
        model->scan().setDocument(std::make_shared<const app::ScanDocument>(
            app::ScanDocument::make(*scan, matcher, model->nextRevision(), {})));
    }
    // The path must be in the current document, since the result is dereferenced unchecked.
    app::NodeID at(const std::string& relative) const {
        return *model->scan().document()->scan.tree.nodeAtPath("/home/bench/" + relative);
    }
};

// Built at the first call and then kept, so the million files are made once, outside the timed
// loops. A sheet left open by one bench is still open in the next, so those that open one close it
// first.
Fixture& fixture() {
    static Fixture instance;
    return instance;
}

const app::VolumeLookup volumes{[](const std::string&) { return std::optional<std::string>("/"); },
                                [](const std::string&) { return std::string(); }};

void BM_OpenSheetOnAMillionChildren(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        // Closing the last sheet comes before the timer starts, so each iteration times a fresh
        // opening alone.
        f.model->itemSheet().setSheet(std::nullopt);
        QElapsedTimer timer;
        timer.start();
        f.model->itemSheet().openItemSheet(f.at("huge"));
        app::ItemSheetView view(f.model->itemSheet(), f.model->scan(), f.model->mapTools(), f.model->cleanup(),
                                f.model->applications(), *f.model, *f.model, volumes);
        view.resize(1040, 760);
        view.show();
        // grab paints the widget at once, so the first paint falls inside the timed span without
        // an event loop. The view is destroyed only after the time is taken.
        QPixmap painted = view.grab();
        benchmark::DoNotOptimize(painted.cacheKey());
        // Manual time is given in seconds: 250,000,000 ns become 0.25.
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
    state.counters["children"] = hugeChildren;
}
BENCHMARK(BM_OpenSheetOnAMillionChildren)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RedrawTwoThousandRowsAfterARevision(benchmark::State& state) {
    auto& f = fixture();
    f.model->itemSheet().setSheet(std::nullopt);
    f.model->itemSheet().openItemSheet(f.at("mid"));
    app::ItemSheetView view(f.model->itemSheet(), f.model->scan(), f.model->mapTools(), f.model->cleanup(),
                            f.model->applications(), *f.model, *f.model, volumes);
    view.resize(1040, 760);
    view.show();
    // The first paint is done here so that the loop times only redraws.
    view.grab();
    for (auto _ : state) {
        state.PauseTiming();
        // The published document is const and shared, so the new revision is a changed copy, made
        // before the timer starts.
        auto copy = std::make_shared<app::ScanDocument>(*f.model->scan().document());
        copy->revision = f.model->nextRevision();
        std::shared_ptr<const app::ScanDocument> document = std::move(copy);
        state.ResumeTiming();
        QElapsedTimer timer;
        timer.start();
        // A new revision of the same tree, as a scan update gives it.
        f.model->scan().setDocument(std::move(document));
        QPixmap painted = view.grab();
        benchmark::DoNotOptimize(painted.cacheKey());
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
    // The folder holds 5,000 files; this reports how many rows the table really has.
    state.counters["rows"] = view.contents() ? view.contents()->rows()->rowCount() : 0;
}
BENCHMARK(BM_RedrawTwoThousandRowsAfterARevision)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_PathSteps(benchmark::State& state) {
    auto& f = fixture();
    // Resolved before the loop, as is the system's volume lookup, so only the making of the steps
    // is timed.
    const auto item = f.at("deep/d0/d1/d2/d3/d4/d5/d6/d7/d8/d9/d10/item.txt");  // 15 steps
    const auto system = app::VolumeLookup::system();
    for (auto _ : state) {
        auto steps = app::itemPathSteps(item, *f.model->scan().document(), node_model::SizeMode::allocated, system);
        benchmark::DoNotOptimize(steps.data());
    }
}
BENCHMARK(BM_PathSteps)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
