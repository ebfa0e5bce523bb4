// The Applications page and the uninstall review sheet, offscreen: the page's first paint with 300
// applications and a sort by name, the sheet's first paint with 2,000 leftovers and its redraw
// after a checkbox. "cpu_ms" is the process's CPU time in the timed part of an iteration.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QPixmap>
#include <QTableView>
#include <QTest>
#include <ctime>

#include "app/applications/ApplicationsFeature.h"
#include "app/applications/ApplicationsView.h"
#include "app/applications/UninstallReviewSheet.h"
#include "app/shell/AppModel.h"
#include "support/Executor.h"
#include "support/testing/TempFolder.h"

namespace {

// The QApplication is made on the first call and is not deleted. It refers to argc and argv for as
// long as it lives, so both are static rather than locals. BENCHMARK_MAIN makes no application, so
// the Fixture constructor calls this before it builds a model.
QApplication& application() {
    static int argc = 1;
    static char name[] = "applications_views_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        // This has to come before the constructor, which is where Qt picks its platform plugin.
        // Set afterwards it would have no effect, and the run would need a display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *instance;
}

// Members are destroyed in reverse order, so the model goes first, then the executor, and the
// scratch folder that holds the model's scans and settings goes last. Keep the model declared
// after the other two.
struct Fixture {
    support::testing::TempFolder folder{"pardle-bench"};
    std::shared_ptr<support::ManualExecutor> main = std::make_shared<support::ManualExecutor>();
    std::unique_ptr<app::AppModel> model;
    Fixture() {
        application();
        app::AppModelEnvironment environment;
        environment.mainExecutor = main;
        // Main and background work share one executor. The benchmarks hand finished pages and
        // reviews to the model, so they don't wait for a search of the disk.
        environment.backgroundExecutor = main;
        environment.clock = std::make_shared<support::ManualClock>();
        leaveOutUnderTestHost(environment);
        environment.places = app::AppPlaces{rules::PathContext("/", "/home/u"), "/", folder.path(), std::nullopt};
        model = std::make_unique<app::AppModel>(app::SnapshotStore{folder.path() + "/Scans"},
                                                *platform::UserDefaults::suite("org.example.Pardle", folder.path()),
                                                std::nullopt, std::move(environment));
    }
};

// Runs `work` once and reports its wall time as the iteration's time, so a benchmark that calls
// this must be registered with UseManualTime. Whatever the loop does outside `work` stays out of
// the result. CPU time is added up over the iterations in `cpuSeconds`, and the caller turns it
// into an average.
template <class Work>
void timed(benchmark::State& state, double& cpuSeconds, Work&& work) {
    QElapsedTimer timer;
    const std::clock_t cpu = std::clock();
    timer.start();
    work();
    state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    cpuSeconds += static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;
}

// The number makes each path distinct and sets the kind: 0, 3 and 6 are caches, while 1, 2 and 4
// are preferences. The first size grows with it too, so leftover 5 has 1005.
uninstaller::Leftover leftover(int i) {
    uninstaller::Leftover item;
    item.logicalPath = "~/.cache/org.example.App/part-" + std::to_string(i);
    item.path = "/home/u/.cache/org.example.App/part-" + std::to_string(i);
    item.kind = i % 3 == 0 ? app_evidence::LeftoverKind::caches : app_evidence::LeftoverKind::preferences;
    item.evidence = {uninstaller::Evidence::bundleID("org.example.App")};
    item.sizes = node_model::NodeSizes{1000u + static_cast<std::uint64_t>(i), 900, 800};
    return item;
}

app::ApplicationsPage page300() {
    app::ApplicationsPage page;
    page.phase = app::ApplicationsPage::Phase::loaded;
    for (int i = 0; i < 300; ++i) {
        app::AppRow row;
        row.app.path = "/opt/Applications/App " + std::to_string(i) + ".app";
        row.app.bundleID = "org.example.app" + std::to_string(i);
        // 7919 shares no factor with 300, so the remainders run through 0 to 299 once each in a
        // mixed order: rows 0, 1, 2 and 3 are named App 0, App 119, App 238 and App 57. A sort by
        // name therefore gets unique names that aren't in order yet.
        row.app.name = "App " + std::to_string((i * 7919) % 300);
        row.app.version = "1." + std::to_string(i % 10);
        // Sizes repeat every 37 rows, from 0 to 36,000,000, so the page has equal sizes and zero
        // sizes among its rows.
        row.appSizes = node_model::NodeSizes{static_cast<std::uint64_t>(i % 37) * 1'000'000, 0, 0};
        row.leftovers = {leftover(i), leftover(i + 1)};
        page.rows.push_back(std::move(row));
    }
    return page;
}

void BM_PageFirstPaint300Apps(benchmark::State& state) {
    Fixture f;
    f.model->applications().setApplicationsPage(page300());
    double cpu = 0;
    for (auto _ : state) {
        timed(state, cpu, [&] {
            // The view is built inside the timed part and destroyed at the end of the lambda, so
            // construction, layout, painting and teardown all count. Nothing is carried over from
            // one iteration's view to the next.
            app::ApplicationsView view(f.model->applications(), f.model->mapTools(), f.model->cleanup(),
                                       f.model->scan(), *f.model, app::applicationsCommands(f.model->applications()));
            view.resize(900, 600);
            benchmark::DoNotOptimize(view.grab());
        });
    }
    // The sum is in seconds; times 1000 gives milliseconds, and kAvgIterations divides by the
    // iteration count. A total of 0.5 s over 10 iterations shows as 50.
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PageFirstPaint300Apps)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_PageSortByName300Apps(benchmark::State& state) {
    Fixture f;
    f.model->applications().setApplicationsPage(page300());
    app::ApplicationsView view(f.model->applications(), f.model->mapTools(), f.model->cleanup(), f.model->scan(),
                               *f.model, app::applicationsCommands(f.model->applications()));
    view.resize(900, 600);
    // Paints once before the loop, so that the first layout and paint don't fall into the first
    // timed sort.
    view.grab();
    double cpu = 0;
    for (auto _ : state) {
        timed(state, cpu, [&] {
            // Emits the header's signal directly, which runs whatever is connected to a click on
            // column 0 without any mouse events. The grab after it takes in the viewport alone, so
            // the header isn't painted again.
            Q_EMIT view.installedTable()->horizontalHeader()->sectionClicked(0);
            benchmark::DoNotOptimize(view.installedTable()->viewport()->grab());
        });
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PageSortByName300Apps)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

app::UninstallReview review2000() {
    app::UninstallReview review;
    review.id = "bench";
    app_evidence::AppIdentity app;
    app.path = "/opt/Applications/App.app";
    app.bundleID = "org.example.App";
    app.name = "App";
    review.subject = uninstaller::UninstallSubject::of(app, node_model::NodeSizes{1000, 1000, 1000});
    review.identity = app;
    for (int i = 0; i < 2000; ++i) review.leftovers.push_back(leftover(i));
    review.phase = app::UninstallReview::Phase::ready();
    // Comes last, once the leftovers, the identity and the phase are filled in, so that the
    // preselection has the whole review to work from.
    review.preselect();
    return review;
}

void BM_SheetFirstPaint2000Leftovers(benchmark::State& state) {
    Fixture f;
    double cpu = 0;
    for (auto _ : state) {
        // A new review is set for each iteration, outside the timed part, so building 2,000
        // leftovers isn't counted and no sheet starts from a review that an earlier one has used.
        f.model->applications().setUninstallReview(review2000());
        timed(state, cpu, [&] {
            app::UninstallReviewSheet sheet(f.model->applications(), f.model->cleanup(), f.model->helper(),
                                            f.model->mapTools(), *f.model,
                                            app::applicationsCommands(f.model->applications()));
            sheet.resize(680, 640);
            benchmark::DoNotOptimize(sheet.grab());
        });
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SheetFirstPaint2000Leftovers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_SheetCheckbox2000Leftovers(benchmark::State& state) {
    Fixture f;
    f.model->applications().setUninstallReview(review2000());
    app::UninstallReviewSheet sheet(f.model->applications(), f.model->cleanup(), f.model->helper(), f.model->mapTools(),
                                    *f.model, app::applicationsCommands(f.model->applications()));
    sheet.resize(680, 640);
    sheet.grab();
    // The first leftover's checkbox, clicked as a user does.
    const auto place = sheet.row(sheet.rowLists().back()->rowsModel()->text(0).id);
    double cpu = 0;
    for (auto _ : state) {
        timed(state, cpu, [&] {
            // The rectangle is asked for again before each click, while the row itself was looked
            // up once before the loop. The click goes to the viewport, since that is the widget of
            // an item view that receives mouse events, and the rectangle is in its coordinates.
            const QPoint at = place.view->checkRect(place.row).center();
            QTest::mouseClick(place.view->viewport(), Qt::LeftButton, {}, at);
            benchmark::DoNotOptimize(sheet.grab());
        });
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SheetCheckbox2000Leftovers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
