// The cleanup views, offscreen: the first paint of a ready review sheet with 1,000 rule groups and
// 50,000 targets, its redraw after a change of the helper's state (with and without the
// administrator section), a group of its moves opening, and the administrator section's 5,000 paths
// opening (the Cleanup History window has its own benchmark). "cpu_ms" is the process's CPU time
// in the timed part of an iteration (wall time swells on a loaded machine).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <ctime>

#include "app/cleanup/CleanupFeature.h"
#include "app/cleanup/CleanupReviewSheet.h"
#include "app/cleanup/ReviewList.h"
#include "app/cleanup/ReviewRows.h"
#include "app/cleanup/tests/CleanupViewsFixtures.h"
#include "app/core/FormKit.h"
#include "app/helper/HelperFeature.h"
#include "app/shell/AppModel.h"
#include "support/Executor.h"
#include "support/testing/TempFolder.h"

namespace {

using namespace app::testing;

QApplication& application() {
    static int argc = 1;
    static char name[] = "cleanup_views_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *instance;
}

struct Fixture {
    support::testing::TempFolder folder{"pardle-bench"};
    std::shared_ptr<support::ManualExecutor> main = std::make_shared<support::ManualExecutor>();
    std::unique_ptr<app::AppModel> model;

    Fixture() {
        application();
        pinLocale();
        app::AppModelEnvironment environment;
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

/// Times `work` in wall time (the iteration's time) and CPU time (the "cpu_ms" counter).
template <class Work>
void timed(benchmark::State& state, double& cpuSeconds, Work&& work) {
    QElapsedTimer timer;
    const std::clock_t cpu = std::clock();
    timer.start();
    work();
    state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    cpuSeconds += static_cast<double>(std::clock() - cpu) / CLOCKS_PER_SEC;
}

void reportCPU(benchmark::State& state, double cpuSeconds) {
    state.counters["cpu_ms"] = benchmark::Counter(cpuSeconds * 1000, benchmark::Counter::kAvgIterations);
}

/// 1,000 rules of 10 steps with 5 targets each: 50,000 targets.
app::CleanupReview largeReview() {
    std::vector<cleanup::CleanupStep> steps;
    steps.reserve(10'000);
    for (int rule = 0; rule < 1000; ++rule) {
        auto shared = makeSharedRule("rule" + std::to_string(rule), rules::Rule::Safety::safe, "Side effects.");
        for (int step = 0; step < 10; ++step) {
            std::vector<cleanup::TrashTarget> targets;
            for (int t = 0; t < 5; ++t) {
                const std::string path =
                    "/cache/r" + std::to_string(rule) + "/s" + std::to_string(step) + "/t" + std::to_string(t);
                targets.push_back(makeTarget(path, 1000 + static_cast<std::uint64_t>(rule * 50 + step * 5 + t)));
            }
            steps.push_back(moveStep("item:" + std::to_string(rule * 10 + step), shared, std::move(targets)));
        }
    }
    return readyReview(std::move(steps));
}

void BM_ReadySheetFirstPaint(benchmark::State& state) {
    Fixture f;
    f.model->cleanup().setReview(largeReview());
    double cpu = 0;
    for (auto _ : state) {
        std::optional<app::CleanupReviewSheet> sheet;
        timed(state, cpu, [&] {
            sheet.emplace(f.model->cleanup(), f.model->helper(), f.model->mapTools(), f.model->scan());
            sheet->resize(640, 600);
            sheet->show();
            QPixmap painted = sheet->grab();
            benchmark::DoNotOptimize(painted.cacheKey());
        });
    }
    reportCPU(state, cpu);
    state.counters["targets"] = 50'000;
}
BENCHMARK(BM_ReadySheetFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

/// Times the redraw of the shown sheet over the large review after `change` alters the helper's
/// state; `setUp` readies the model's review and helper first.
template <class SetUp, class Change>
void redrawAfterHelperChange(benchmark::State& state, SetUp&& setUp, Change&& change) {
    Fixture f;
    setUp(*f.model);
    app::CleanupReviewSheet sheet(f.model->cleanup(), f.model->helper(), f.model->mapTools(), f.model->scan());
    sheet.resize(640, 600);
    sheet.show();
    sheet.grab();
    double cpu = 0;
    for (auto _ : state) {
        timed(state, cpu, [&] {
            auto helper = f.model->helper().helperState();
            change(helper);
            f.model->helper().setHelperState(helper);
            QPixmap painted = sheet.grab();
            benchmark::DoNotOptimize(painted.cacheKey());
        });
    }
    reportCPU(state, cpu);
}

void BM_ReadySheetRedrawAfterModelChange(benchmark::State& state) {
    redrawAfterHelperChange(
        state, [](app::AppModel& model) { model.cleanup().setReview(largeReview()); },
        // An administrator prompt comes up or goes: the header and the bar follow.
        [](app::HelperState& helper) { helper.isAuthorizing = !helper.isAuthorizing; });
}
BENCHMARK(BM_ReadySheetRedrawAfterModelChange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

/// The large review, its last 100 rules (5,000 targets) on system paths while the helper is not set up.
void readyWithSystemPaths(app::AppModel& model) {
    auto review = largeReview();
    for (const auto& step : review.plan.steps)
        if (step.rule->id >= "rule900" && step.rule->id.size() == 7)
            for (const auto& target : step.targets())
                review.problems[target.path] = cleanup::CleanupProblem::needsAdministrator;
    auto helper = model.helper().helperState();
    helper.status = helper_client::HelperDaemon::Status::notRegistered;
    model.helper().setHelperState(helper);
    model.cleanup().setReview(std::move(review));
}

void BM_ReadySheetRedrawAfterHelperSetUpStarts(benchmark::State& state) {
    redrawAfterHelperChange(state, readyWithSystemPaths,
                            // "Set Up Helper…" starts or ends: the administrator section and the bar follow.
                            [](app::HelperState& helper) { helper.isSettingUp = !helper.isSettingUp; });
}
BENCHMARK(BM_ReadySheetRedrawAfterHelperSetUpStarts)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_ReadySheetOpensTheAdministratorPaths(benchmark::State& state) {
    Fixture f;
    readyWithSystemPaths(*f.model);
    double cpu = 0;
    for (auto _ : state) {
        app::CleanupReviewSheet sheet(f.model->cleanup(), f.model->helper(), f.model->mapTools(), f.model->scan());
        sheet.resize(640, 600);
        sheet.show();
        sheet.grab();
        auto* paths = sheet.list()->section("needsAdministrator")->findChild<app::DisclosureRow*>();
        timed(state, cpu, [&] {
            // The section's 5,000 paths open under their label.
            paths->setExpanded(true);
            QCoreApplication::processEvents();
            QPixmap painted = sheet.grab();
            benchmark::DoNotOptimize(painted.cacheKey());
        });
    }
    reportCPU(state, cpu);
    state.counters["paths"] = 5'000;
}
BENCHMARK(BM_ReadySheetOpensTheAdministratorPaths)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReadySheetOpensAGroup(benchmark::State& state) {
    Fixture f;
    f.model->cleanup().setReview(largeReview());
    app::CleanupReviewSheet sheet(f.model->cleanup(), f.model->helper(), f.model->mapTools(), f.model->scan());
    sheet.resize(640, 600);
    sheet.show();
    sheet.grab();
    app::ReviewRowsView& moves = *sheet.list()->moves();
    int group = 0;
    double cpu = 0;
    for (auto _ : state) {
        timed(state, cpu, [&] {
            // A group of 10 steps opens: its rows are made and the list grows.
            moves.setGroupExpanded(group++, true);
            QCoreApplication::processEvents();
            QPixmap painted = sheet.grab();
            benchmark::DoNotOptimize(painted.cacheKey());
        });
    }
    reportCPU(state, cpu);
}
BENCHMARK(BM_ReadySheetOpensAGroup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
