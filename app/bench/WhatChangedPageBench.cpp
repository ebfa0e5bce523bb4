// The What Changed page's first paint, offscreen: a month of 60 daily records with five groups of
// rules, from a new page view to its picture (bar 50 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPixmap>

#include "app/bench/HistoryCatalog.h"
#include "app/history/SpaceHistoryFeature.h"
#include "app/history/WhatChangedView.h"
#include "app/shell/AppModel.h"
#include "support/testing/TempFolder.h"

namespace {

using namespace app;
using change_tracking::SizeRecord;

constexpr std::uint64_t MB = 1'000'000;

void BM_WhatChangedFirstPaint(benchmark::State& state) {
    // The library may call this function several times to settle the iteration count, but a
    // process can have only one QApplication. It is static for that reason, and so are argc and
    // argv, which Qt goes on referring to for as long as the application lives.
    static int argc = 1;
    static char name[] = "what_changed_page_bench";
    static char* argv[] = {name, nullptr};
    // Qt chooses its platform while the application is constructed, so this must come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication application(argc, argv);
    support::testing::TempFolder folder("pardle-what-changed-bench");
    AppModelEnvironment environment;
    environment.mainExecutor = std::make_shared<support::ManualExecutor>();
    environment.backgroundExecutor = std::make_shared<support::ManualExecutor>();
    auto clock = std::make_shared<support::ManualClock>();
    const auto now = support::Date::fromUnix(1797483600.0 + 12 * 3600);
    clock->setNow(now);
    environment.clock = clock;
    leaveOutUnderTestHost(environment);  // the page shows what the model holds, no store is read
    environment.spaceHistory.calendar = [] { return HistoryCalendar("America/New_York", "en_US"); };
    AppModel model(SnapshotStore{folder.path() + "/Scans"},
                   *platform::UserDefaults::suite("org.example.Pardle", folder.path()), std::nullopt, environment);
    HistoryPage page;
    page.range = HistoryPage::Range::month;
    page.catalog = app_bench::historyCatalog();
    for (int i = 0; i < 60; ++i) {
        SizeRecord record;
        // Records are twelve hours apart, two a day: the first is 30 days before now, the last (i
        // = 59) half a day before it.
        record.date = now.adding(-30 * 86400 + i * 43200.0);
        record.root = "/";
        record.catalog = "sig";
        // Rules 0, 7 and 14 stay at 1000 MB while the others grow at six different rates. The
        // steepest, r = 6 and 13, reach 1000 + 6 * 59 * 3 = 2062 MB in the last record.
        for (int r = 0; r < 20; ++r)
            record.rules["r" + std::to_string(r)] = {static_cast<std::uint64_t>(1000 + (r % 7) * i * 3) * MB, MB, 1};
        // The free space runs through five values, from 500,000 MB down to 496,400 MB, then starts
        // over.
        record.space =
            SizeRecord::Space{1'000'000 * static_cast<std::int64_t>(MB),
                              500'000 * static_cast<std::int64_t>(MB) - (i % 5) * 900 * static_cast<std::int64_t>(MB)};
        page.daily.push_back(std::move(record));
    }
    // Takes the same instant and time zone as the model's environment, so both place the day
    // boundaries alike.
    page.rebuild(now, HistoryCalendar("America/New_York", "en_US"));
    page.isLoaded = true;
    model.spaceHistory().setHistoryPage(std::move(page));
    // The model and its page are shared by all passes. Building the view, laying it out, painting
    // it and destroying it are all timed.
    for (auto _ : state) {
        WhatChangedView view(model.spaceHistory(), model.scan(), model.mapTools(), model.cleanup(), model.panelAgent(),
                             model.settings(), model, model, [&model] { model.spaceHistory().load(); });
        view.resize(900, 700);
        // Grabbing renders the widget into a pixmap without showing it, so no window or event loop
        // is needed.
        benchmark::DoNotOptimize(view.grab());
    }
}
BENCHMARK(BM_WhatChangedFirstPaint)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
