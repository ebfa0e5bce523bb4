// The local snapshots page with 500 snapshots: the rows from the report, the "Taken" column's date
// style with every date written in it, and the page's first paint (made, laid out and drawn).

#include <benchmark/benchmark.h>
#include <unicode/locid.h>

#include <QApplication>
#include <QPixmap>
#include <memory>

#include "app/scan/ScanFeature.h"
#include "app/shell/AppModel.h"
#include "app/snapshots/SnapshotsPresenter.h"
#include "app/snapshots/SnapshotsView.h"
#include "support/Executor.h"
#include "support/testing/TempFolder.h"

namespace {

using namespace app;

/// 500 snapshots: Time Machine's hourly ones (every tenth a second after the one before, so the
/// column shows seconds), with updates and other apps' among them.
space_accounting::SpaceReport report500() {
    // The report is the same on each call, so the benchmarks all work on equal input: 20 update
    // names, 16 of another app and 464 Time Machine ones.
    space_accounting::SpaceReport report;
    report.path = "/";
    report.volumeName = "Macintosh HD";
    for (int i = 0; i < 500; ++i) {
        std::string name;
        if (i % 25 == 0) {
            name = "com.apple.os.update-" + std::to_string(i);
        } else if (i % 31 == 0) {
            name = "com.example.backup." + std::to_string(i);
        } else {
            // The hour steps with each index and the day every 24. For i = 30 that gives day 2,
            // hour 6 and second 1, so the stamp reads 2026-01-02-061501. The month would step only
            // at i = 672, so every stamp here falls in January.
            const int day = 1 + (i / 24) % 28, hour = i % 24;
            const int second = i % 10 == 0 ? 1 : 0;
            char stamp[32];
            std::snprintf(stamp, sizeof stamp, "2026-%02d-%02d-%02d15%02d", 1 + (i / 672) % 12, day, hour, second);
            name = std::string("com.apple.TimeMachine.") + stamp + ".local";
        }
        // The last value takes all three states: unset when i divides by 3, otherwise true for an
        // even i and false for an odd one, as with 3, 4 and 5.
        report.snapshots.push_back(
            {name, std::nullopt, i % 3 == 0 ? std::optional<bool>() : std::optional(i % 2 == 0)});
    }
    return report;
}

// The report is built before the loop, so only its turning into rows is timed. DoNotOptimize keeps
// the compiler from dropping a result that nothing reads.
void rows(benchmark::State& state) {
    const std::optional<space_accounting::SpaceReport> report = report500();
    for (auto _ : state) benchmark::DoNotOptimize(SnapshotPage::rows(report));
}
BENCHMARK(rows)->Unit(benchmark::kMicrosecond);

void dateStyle(benchmark::State& state) {
    const auto listed = SnapshotPage::rows(report500());
    for (auto _ : state) benchmark::DoNotOptimize(SnapshotsPresenter::dateStyleShowsSeconds(listed));
}
BENCHMARK(dateStyle)->Unit(benchmark::kMicrosecond);

// Each pass picks the style once for the whole list, then writes every date in it; what it takes
// beyond dateStyle is the cost of the texts. Rows without a date are skipped.
void dateStyleWithTexts(benchmark::State& state) {
    const auto listed = SnapshotPage::rows(report500());
    for (auto _ : state) {
        const bool seconds = SnapshotsPresenter::dateStyleShowsSeconds(listed);
        for (const auto& row : listed)
            if (row.date) benchmark::DoNotOptimize(SnapshotsPresenter::takenText(*row.date, seconds));
    }
}
BENCHMARK(dateStyleWithTexts)->Unit(benchmark::kMicrosecond);

void firstPaint(benchmark::State& state) {
    // Declared before the model, so it is destroyed after it: the scans' store and the defaults
    // both have their paths in here.
    support::testing::TempFolder folder{"pardle-snapshots-bench"};
    auto main = std::make_shared<support::ManualExecutor>();
    AppModelEnvironment environment;
    environment.mainExecutor = main;
    environment.backgroundExecutor = main;
    environment.clock = std::make_shared<support::ManualClock>();
    leaveOutUnderTestHost(environment);
    environment.places = AppPlaces::make(std::string("org.example.Pardle"), processEnvironment, {});
    environment.bundleIdentifier = "org.example.Pardle";
    AppModel model(SnapshotStore{folder.path() + "/Scans"},
                   *platform::UserDefaults::suite("org.example.Pardle", folder.path()), std::nullopt,
                   std::move(environment));
    model.scan().setSpaceReport(report500());
    model.updateMeter();
    // The model is made once, outside the timing. The page is made and destroyed in each pass, so
    // no pass gains from a layout an earlier one left; grab() draws it without showing a window.
    for (auto _ : state) {
        SnapshotsView page(model.snapshots(), model.scan(), model.helper(), model);
        page.resize(900, 700);
        benchmark::DoNotOptimize(page.grab());
    }
}
BENCHMARK(firstPaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin when the application object is made, so this must come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // ICU functions return at once when handed a failed status, so it has to start as
    // U_ZERO_ERROR. The fixed locale keeps date texts alike between machines.
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale::getUS(), status);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
