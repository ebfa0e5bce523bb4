// The Cleanup History window, offscreen, over runs of the bundled catalog's rules: opening over
// 1,000 runs, showing a run of 10,000 items, and redrawing that run after the history is reloaded
// (as a put back does). Each case reports the wall time of the step and, as "cpu_ms", the CPU time
// of the GUI thread for it (the machine may be loaded; the thread's own CPU time is steadier).

#include <benchmark/benchmark.h>
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>

#include "app/cleanup/CleanupFeature.h"
#include "app/cleanup/tests/CleanupViewsFixtures.h"
#include "app/history/CleanupHistoryView.h"
#include "app/shell/AppModel.h"
#include "support/Executor.h"
#include "support/testing/TempFolder.h"

namespace {

using namespace app::testing;

void startApplication() {
    static int argc = 1;
    static char name[] = "cleanup_history_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // The rules' titles come from the catalog of the build folder, as in the tests.
        qputenv("PARDLE_TEST_RUN", "1");
        return new QApplication(argc, argv);
    }();
    (void)instance;
}

double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

/// Times one step: wall time as the iteration's time, the thread's CPU time summed in `cpu`.
template <class Step>
void timed(benchmark::State& state, double& cpu, Step&& step) {
    QElapsedTimer timer;
    const double cpuBefore = threadSeconds();
    timer.start();
    step();
    state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    cpu += threadSeconds() - cpuBefore;
}

void reportCPU(benchmark::State& state, double cpu) {
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1000.0 / static_cast<double>(state.iterations()));
}

struct Window {
    support::testing::TempFolder folder{"pardle-history-bench"};
    std::unique_ptr<app::AppModel> model;

    Window() {
        startApplication();
        pinLocale();
        app::AppModelEnvironment environment;
        auto main = std::make_shared<support::ManualExecutor>();
        environment.mainExecutor = main;
        environment.backgroundExecutor = main;
        environment.clock = std::make_shared<support::ManualClock>();
        leaveOutUnderTestHost(environment);
        environment.places = app::AppPlaces::make(std::string("org.example.Pardle"), app::processEnvironment, {});
        model = std::make_unique<app::AppModel>(app::SnapshotStore{folder.path() + "/Scans"},
                                                *platform::UserDefaults::suite("org.example.Pardle", folder.path()),
                                                std::nullopt, std::move(environment));
    }
};

/// Rules of the bundled catalog, so that each title is a real look-up.
const std::vector<std::string> ruleIDs = {"ai-models.diffusionbee.models", "ai-models.draw-things.models",
                                          "ai-models.gpt4all.models"};

/// `count` runs, newest first, of 3 items each except the second, which has `itemsInSecond`; a
/// quarter of the big run's items already put back.
std::vector<app::HistoryRun> runs(int count, int itemsInSecond) {
    std::vector<app::HistoryRun> out;
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        app::HistoryRun run;
        run.record.id = "run" + std::to_string(i);
        run.record.startedAt = support::Date::fromUnix(1781870400 - i * 3600.0);
        run.record.finishedAt = run.record.startedAt;
        const int items = i == 1 ? itemsInSecond : 3;
        for (int n = 0; n < items; ++n) {
            auto item = trashedItem("run" + std::to_string(i) + "/Library/Caches/item" + std::to_string(n),
                                    4096 + static_cast<std::uint64_t>(n), ruleIDs[static_cast<std::size_t>(n) % 3]);
            if (n % 4 == 3)
                run.record.restores[item.trashPath] = cleanup::PutBackOutcome::restored;
            else
                run.stillInTrash.insert(item.trashPath);
            run.record.trashed.push_back(std::move(item));
        }
        out.push_back(std::move(run));
    }
    return out;
}

void BM_HistoryOpensWithAThousandRuns(benchmark::State& state) {
    Window w;
    w.model->cleanup().setHistory(runs(1000, 3));
    double cpu = 0;
    for (auto _ : state) {
        timed(state, cpu, [&] {
            app::CleanupHistoryView view(w.model->cleanup(), w.model->scan(), w.model->itemSheet(), *w.model);
            view.resize(820, 520);
            view.show();
            QPixmap painted = view.grab();
            benchmark::DoNotOptimize(painted.cacheKey());
        });
    }
    reportCPU(state, cpu);
}
BENCHMARK(BM_HistoryOpensWithAThousandRuns)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_HistoryShowsARunOfTenThousandItems(benchmark::State& state) {
    Window w;
    w.model->cleanup().setHistory(runs(1000, 10'000));
    app::CleanupHistoryView view(w.model->cleanup(), w.model->scan(), w.model->itemSheet(), *w.model);
    view.resize(820, 520);
    view.show();
    view.grab();
    double cpu = 0;
    for (auto _ : state) {
        view.selectRun("run0");
        view.grab();
        timed(state, cpu, [&] {
            view.selectRun("run1");
            QPixmap painted = view.grab();
            benchmark::DoNotOptimize(painted.cacheKey());
        });
    }
    reportCPU(state, cpu);
}
BENCHMARK(BM_HistoryShowsARunOfTenThousandItems)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_HistoryReloadedWhileShowingTenThousandItems(benchmark::State& state) {
    Window w;
    const auto history = runs(1000, 10'000);
    w.model->cleanup().setHistory(history);
    app::CleanupHistoryView view(w.model->cleanup(), w.model->scan(), w.model->itemSheet(), *w.model);
    view.resize(820, 520);
    view.show();
    view.selectRun("run1");
    view.grab();
    double cpu = 0;
    for (auto _ : state) {
        auto reloaded = history;
        timed(state, cpu, [&] {
            w.model->cleanup().setHistory(std::move(reloaded));
            QPixmap painted = view.grab();
            benchmark::DoNotOptimize(painted.cacheKey());
        });
    }
    reportCPU(state, cpu);
}
BENCHMARK(BM_HistoryReloadedWhileShowingTenThousandItems)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
