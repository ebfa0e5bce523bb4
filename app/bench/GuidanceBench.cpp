// The access issues rows of 50,000 issues (bar 50 ms), previewing a 24-megapixel JPEG from the
// request to the painted panel (bar 300 ms), and opening the settings window to its first paint
// (bar 100 ms), offscreen. Measured 2026-12-16 on the shared 8-core machine (load ~33): rows of
// 50,000 issues 16.6 ms (13.4 ms CPU), the JPEG previewed and painted 20.6 ms (decoded scaled to the
// screen), the settings window made and painted 5.9 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <memory>

#include "app/bench/OffscreenApplication.h"
#include "app/core/MapTools.h"
#include "app/map/MapToolsFeature.h"
#include "app/map/PreviewPanel.h"
#include "app/settings/AccessGuidance.h"
#include "app/shell/AppModel.h"
#include "app/shell/SettingsWindow.h"
#include "rules/tests/TestSupport.h"
#include "support/testing/TempFolder.h"

namespace {

using node_model::NodeBatch;
using node_model::NodeID;
using node_model::NodeKind;
using node_model::NodeSizes;
using node_model::NodeTable;

// Creates the offscreen application at the first need; anything that makes widgets has to call
// this first.
QApplication& application() {
    return app_bench::offscreenApplication("guidance_bench");
}

/// A home of 500 folders of 100 folders each, every one of them an issue (one in ten skipped).
const app::ScanDocument& issuesDocument() {
    // Made once, before the timed loop of its caller, and read from then on.
    static const app::ScanDocument document = [] {
        NodeTable table("/Users/bob", NodeKind::directory, NodeSizes{}, 0, false);
        NodeBatch batch;
        for (int i = 0; i < 500; ++i) batch.append("project" + std::to_string(i), NodeKind::directory, {}, {}, 0);
        std::vector<NodeID> folders;
        // The batch is reused for each of the 500 projects, so it is emptied first. 500 times 100
        // gives the 50,000 folders that become issues.
        for (auto top : table.appendChildren(batch, NodeID::root)) {
            batch.removeAll();
            for (int j = 0; j < 100; ++j) batch.append("cache" + std::to_string(j), NodeKind::directory, {}, {}, 0);
            for (auto child : table.appendChildren(batch, top)) folders.push_back(child);
        }
        node_model::DiskScan scan{std::move(table), {}};
        // Every tenth folder is a mount point: 5,000 issues for the skipped list and 45,000 for
        // the unreadable one.
        for (std::size_t i = 0; i < folders.size(); ++i)
            scan.info.issues.push_back({folders[i],
                                        i % 10 == 0 ? node_model::ScanIssue::Reason::mountPoint
                                                    : node_model::ScanIssue::Reason::permissionDenied,
                                        13});
        // An empty rule list keeps rule matching out of the document, which is here for its
        // issues.
        return app::ScanDocument::make(std::move(scan), rules::testing::makeMatcher({}), 1, support::Date{});
    }();
    return document;
}

void BM_AccessIssueRows(benchmark::State& state) {
    const auto& document = issuesDocument();
    std::size_t rows = 0;
    for (auto _ : state) {
        // One iteration makes both lists of the sheet, so the time covers all 50,000 issues, each
        // list picking its own kind.
        rows = app::AccessIssuesView::rows(&document, app::FullDiskAccessStatus::denied,
                                           app::AccessIssuesView::Kind::unreadable)
                   .size() +
               app::AccessIssuesView::rows(&document, app::FullDiskAccessStatus::denied,
                                           app::AccessIssuesView::Kind::skipped)
                   .size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["issues"] = static_cast<double>(document.scan.info.issues.size());
}
BENCHMARK(BM_AccessIssueRows)->Unit(benchmark::kMillisecond);

/// A model with manual executors and its settings in a temporary folder.
struct Model {
    // Declared before the model so that the folder with its settings and scans is removed after
    // the model is gone.
    support::testing::TempFolder folder{"pardle-bench"};
    std::unique_ptr<app::AppModel> model;
    Model() {
        // Comes before the model so that the Qt application exists for whatever the model or a
        // benchmark makes.
        application();
        app::AppModelEnvironment environment;
        // Nothing here runs these two queues, so work posted to them stays waiting and adds no
        // time to a measurement.
        environment.mainExecutor = std::make_shared<support::ManualExecutor>();
        environment.backgroundExecutor = std::make_shared<support::ManualExecutor>();
        environment.clock = std::make_shared<support::ManualClock>();
        leaveOutUnderTestHost(environment);
        environment.places = app::AppPlaces::make(std::string("org.example.Pardle"), app::processEnvironment, {});
        // Scans and settings both live in the temporary folder, so a run leaves the user's own
        // settings alone.
        model = std::make_unique<app::AppModel>(app::SnapshotStore{folder.path() + "/Scans"},
                                                *platform::UserDefaults::suite("org.example.Pardle", folder.path()),
                                                std::nullopt, std::move(environment));
    }
};

void BM_PreviewLargeJpeg(benchmark::State& state) {
    Model harness;
    const std::string path = harness.folder.path() + "/photo.jpg";
    {
        // The block ends before the timing starts and frees the picture, which takes 96 MB at 4
        // bytes a pixel.
        QImage image(6000, 4000, QImage::Format_RGB32);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 6000, 4000);
        gradient.setColorAt(0, Qt::darkBlue);
        gradient.setColorAt(1, QColor(250, 160, 80));
        painter.fillRect(image.rect(), gradient);
        // The large multipliers scatter 400 rectangles over the gradient, the same way each run:
        // number 1 lands at (1919, 729). They give the JPEG edges to decode, where a bare gradient
        // would be smooth.
        for (int i = 0; i < 400; ++i)
            painter.fillRect(QRect((i * 7919) % 6000, (i * 104729) % 4000, 120, 80),
                             QColor::fromHsv(i % 360, 200, 220));
        painter.end();
        image.save(QString::fromStdString(path), "JPEG", 90);
    }
    // Declared after the model, so the window and the host it is parent to are destroyed while the
    // model still exists.
    QWidget window;
    window.resize(800, 600);
    window.show();
    new app::PreviewHost(harness.model->mapTools(), &window);
    auto& panel = app::PreviewPanel::shared();
    int id = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // A new ID each time makes this a new request, though the file is the same.
        harness.model->mapTools().setQuickLookRequest(
            app::QuickLookRequest{app::fileURL(path, false), std::to_string(++id)});
        // `grab` paints the panel before it returns, so the time includes the painting without
        // waiting for the event loop.
        const QPixmap painted = panel.grab();
        // The library expects seconds. Closing the panel comes after this and isn't counted, but
        // it lets the next request open it anew.
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        benchmark::DoNotOptimize(painted.width());
        panel.close();
    }
    state.counters["megapixels"] = 24;
}
BENCHMARK(BM_PreviewLargeJpeg)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_OpenSettingsWindow(benchmark::State& state) {
    Model harness;
    auto& model = *harness.model;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // Made inside the timed part, since building the window is part of opening it. It is
        // destroyed at the end of the iteration, after the time has been taken.
        auto window = std::make_unique<app::SettingsWindow>(model, model.settings(), model.panelAgent(), model.helper(),
                                                            model.cleanup(), model.applications(), model.snapshots(),
                                                            model.itemSheet());
        window->show();
        // Painting is forced here; `show` alone would leave it to a later event.
        const QPixmap painted = window->grab();
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
        benchmark::DoNotOptimize(painted.width());
    }
}
// The time set by hand is the one reported, and the fixed count keeps the library from choosing
// its own number of windows to open.
BENCHMARK(BM_OpenSettingsWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace
BENCHMARK_MAIN();
