// The System Monitor page's GUI-thread work per sample: a sample of 600 process rows applied to a
// shown page (four sparklines, the detail chart, the table), the same with the page painted, and
// the table model's reload alone. With "--live=SECONDS" instead: the page shown over this machine's
// own sampler for that long, and the share of one core the program used meanwhile.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unicode/locid.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPixmap>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "app/bench/MonitorScreenshots.h"
#include "app/monitor/SystemMonitorView.h"

namespace {

using namespace app;

/// The busy machine's samples, each with its process list grown to 600 rows.
std::vector<system_monitor::SystemSample> samples() {
    auto machine = app_bench::busyMachine(support::Date{800000000.0});
    for (auto& sample : machine.samples) {
        auto& rows = *sample.processes;
        const std::vector<system_monitor::ProcessUsage> base = rows;
        for (std::size_t i = 0; rows.size() < 600; ++i) {
            auto copy = base[i % base.size()];
            copy.id += "-" + std::to_string(i);
            copy.cpu = copy.cpu ? std::optional<double>(*copy.cpu * double(i % 7) / 7.0) : std::nullopt;
            rows.push_back(std::move(copy));
        }
    }
    return machine.samples;
}

struct Rig {
    std::shared_ptr<support::ManualClock> clock = std::make_shared<support::ManualClock>();
    std::vector<system_monitor::SystemSample> script = samples();
    std::unique_ptr<SystemMonitorModel> monitor;
    std::unique_ptr<SystemMonitorView> page;
    std::size_t next = 0;

    Rig() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale::getUS(), status);
        SystemMonitorEnvironment environment;
        environment.sampler = std::make_shared<ScriptedSampler>(system_monitor::CPUInfo{}, script, clock);
        monitor = std::make_unique<SystemMonitorModel>(std::move(environment));
        for (int i = 0; i < 90; ++i) apply();  // a full three-minute history
        page = std::make_unique<SystemMonitorView>(*monitor, ProcessTableActions{});
        page->resize(1100, 860);
        page->show();
        monitor->stop();
    }
    void apply() {
        auto sample = script[next % script.size()];
        sample.date = support::Date{800000000.0 + 2.0 * double(next++)};
        monitor->apply(std::move(sample));
    }
};

void samplePerPage(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) rig.apply();
}
BENCHMARK(samplePerPage)->Unit(benchmark::kMillisecond);

void samplePerPagePainted(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) {
        rig.apply();
        benchmark::DoNotOptimize(rig.page->grab());
    }
}
BENCHMARK(samplePerPagePainted)->Unit(benchmark::kMillisecond);

void tableReload(benchmark::State& state) {
    Rig rig;
    auto* model = rig.page->processTable()->model();
    for (auto _ : state) model->reload();
}
BENCHMARK(tableReload)->Unit(benchmark::kMillisecond);

/// Runs posted work on the GUI thread's event loop.
class EventLoopExecutor final : public support::Executor {
public:
    void post(support::Closure work) override {
        auto held = std::make_shared<support::Closure>(std::move(work));
        QMetaObject::invokeMethod(
            qApp, [held] { (*held)(); }, Qt::QueuedConnection);
    }
};

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int live(int seconds, bool withPage) {
    SystemMonitorModel monitor(
        SystemMonitorEnvironment::standard(std::make_shared<EventLoopExecutor>(), [](const std::string&) {}));
    SystemMonitorView page(monitor, ProcessTableActions{});
    page.resize(1100, 860);
    if (withPage)
        page.show();
    else
        monitor.run();
    QEventLoop settle;
    QTimer::singleShot(5000, &settle, &QEventLoop::quit);  // the first samples and the page's first layout
    settle.exec();
    const double before = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    const double used = cpuSeconds() - before;
    std::printf("%s: %.2f s of processor time over %.1f s, %.2f%% of one core (%zu rows)\n",
                withPage ? "live page" : "sampling alone", used, double(wall.elapsed()) / 1000.0,
                100.0 * used / (double(wall.elapsed()) / 1000.0), monitor.rows().size());
    monitor.stop();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--live=", 7) == 0)
            return live(std::atoi(argv[i] + 7), true);
        else if (std::strncmp(argv[i], "--sampling=", 11) == 0)
            return live(std::atoi(argv[i] + 11), false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
