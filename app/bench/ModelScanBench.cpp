// A scan through the model with the main window up, offscreen, against the scanner's own program on
// the same tree in the same run:
//   model_scan_bench [TREE] [--runs N] [--no-window]
// TREE defaults to a generated tree of about a million entries (made with the scanner's tree
// generator beside this program, and removed at the end). For each run, the model scan's time from
// `scan` to the end of the walk (the model turns to analysing) and to the installed document, and
// `pardle-scan --quiet TREE`'s time, one after the other (the window stays up; --no-window
// measures the model alone); then the work of each call the model
// posted to the main thread during the scans (a progress tick is one), and the longest round trip
// of a probe posted to the main thread every 50 ms, as the watchdog measures it (a stall is a round
// trip over 100 ms). Bars: the model scan within 5 % of pardle-scan; a tick's work at most 1 ms; no
// stall.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/core/MainThreadWatchdog.h"
#include "app/scan/ScanFeature.h"
#include "app/shell/AppModel.h"
#include "app/shell/MainWindow.h"
#include "support/testing/TempFolder.h"

namespace fs = std::filesystem;

namespace {

/// Runs the model's main-thread calls and measures each one's work.
class TimedMainExecutor final : public support::Executor {
public:
    explicit TimedMainExecutor(std::shared_ptr<support::Executor> inner) : inner_(std::move(inner)) {}

    void post(support::Closure work) override {
        auto shared = std::make_shared<support::Closure>(std::move(work));
        inner_->post([this, shared] {
            const auto start = std::chrono::steady_clock::now();
            (*shared)();
            const auto spent = std::chrono::steady_clock::now() - start;
            if (recording) durations.push_back(std::chrono::duration<double, std::milli>(spent).count());
        });
    }

    bool recording = false;
    std::vector<double> durations;  // main thread only

private:
    std::shared_ptr<support::Executor> inner_;
};

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double percentile(std::vector<double> values, double share) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(share * static_cast<double>(values.size())))];
}

/// Seconds that `pardle-scan --quiet tree` takes; the main thread keeps running its events.
double scannerProgramSeconds(const QString& program, const QString& tree) {
    QElapsedTimer timer;
    QProcess process;
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    timer.start();
    process.start(program, {QStringLiteral("--quiet"), tree});
    loop.exec();
    if (process.state() != QProcess::NotRunning || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        std::fprintf(stderr, "model_scan_bench: %s failed\n", qPrintable(program));
        std::exit(1);
    }
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("PARDLE_TEST_RUN", "1");
    QApplication application(argc, argv);
    const fs::path here = fs::path(QCoreApplication::applicationDirPath().toStdString());
    const fs::path scannerBench = here / "../../scanner/bench";
    std::string tree;
    int runs = 3;
    bool withWindow = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--no-window")
            withWindow = false;
        else
            tree = arg;
    }
    support::testing::TempFolder folder("pardle-model-scan-bench");
    if (tree.empty()) {
        tree = folder.path() + "/tree";
        QProcess generator;
        generator.start(QString::fromStdString((scannerBench / "scanner_tree_generator").string()),
                        {QString::fromStdString(tree)});
        if (!generator.waitForFinished(600'000) || generator.exitCode() != 0) {
            std::fprintf(stderr, "model_scan_bench: the tree generator failed\n");
            return 1;
        }
    }
    const QString scanProgram = QString::fromStdString((here / "../../scanner/cli/pardle-scan").string());

    app::AppModelEnvironment environment = app::AppModelEnvironment::standard();
    leaveOutUnderTestHost(environment);
    auto timed = std::make_shared<TimedMainExecutor>(environment.mainExecutor);
    environment.mainExecutor = timed;
    app::AppModel model(app::SnapshotStore{folder.path() + "/Scans"},
                        *platform::UserDefaults::suite("org.example.Pardle", folder.path()), std::nullopt, environment);
    std::unique_ptr<app::MainWindow> window;
    if (withWindow) {
        window = std::make_unique<app::MainWindow>(model, app::WindowActions{});
        window->resize(1280, 820);
        window->show();
    }

    // The watchdog's probe, every 50 ms on its own thread.
    std::atomic<bool> probing{false};
    std::mutex roundTripsMutex;
    std::vector<double> roundTrips;
    app::MainThreadWatchdog watchdog(
        [](std::function<void()> call) { QMetaObject::invokeMethod(qApp, std::move(call), Qt::QueuedConnection); },
        std::shared_ptr<support::Clock>(&support::SystemClock::shared(), [](support::Clock*) {}),
        platform::Logger("org.example.Pardle", "bench"));
    std::jthread prober([&](std::stop_token stop) {
        while (!stop.stop_requested()) {
            const bool startedWhileProbing = probing;
            auto roundTrip = watchdog.probe(stop);
            if (roundTrip && startedWhileProbing && probing) {
                std::lock_guard lock(roundTripsMutex);
                roundTrips.push_back(std::chrono::duration<double, std::milli>(*roundTrip).count());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });

    std::vector<double> walks, wholes, programs;
    for (int run = 0; run <= runs; ++run) {  // run 0 warms the caches and is not counted
        QElapsedTimer timer;
        double walk = 0;
        QEventLoop loop;
        auto watching = QObject::connect(&model.scan(), &app::ScanFeature::activityChanged, &loop, [&] {
            if (model.scan().activity() == app::Activity::analyzing && walk == 0)
                walk = static_cast<double>(timer.nsecsElapsed()) / 1e9;
            if (model.scan().activity() == app::Activity::idle) loop.quit();
        });
        timed->recording = run > 0;
        probing = run > 0;
        timer.start();
        model.scan().scan(tree);
        loop.exec();
        QObject::disconnect(watching);
        const double whole = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        probing = false;
        timed->recording = false;
        if (!model.scan().document() || model.scan().document()->scan.tree.count() < 2) {
            std::fprintf(stderr, "model_scan_bench: the model's scan did not install a document\n");
            return 1;
        }
        const double program = scannerProgramSeconds(scanProgram, QString::fromStdString(tree));
        if (run == 0) continue;
        walks.push_back(walk);
        wholes.push_back(whole);
        programs.push_back(program);
        std::printf("run %d: model walk %.3f s, to the installed document %.3f s; pardle-scan %.3f s\n", run, walk,
                    whole, program);
    }
    prober.request_stop();
    prober.join();

    std::printf("nodes %lld\n", static_cast<long long>(model.scan().document()->scan.tree.count()));
    std::printf("median: model walk %.3f s, installed %.3f s, pardle-scan %.3f s, walk / pardle-scan %.3f\n",
                median(walks), median(wholes), median(programs), median(walks) / median(programs));
    std::printf("main-thread calls during the scans: %zu, median %.3f ms, 99th %.3f ms, longest %.3f ms\n",
                timed->durations.size(), median(timed->durations), percentile(timed->durations, 0.99),
                timed->durations.empty() ? 0.0 : *std::max_element(timed->durations.begin(), timed->durations.end()));
    std::lock_guard lock(roundTripsMutex);
    const auto stalls = std::count_if(roundTrips.begin(), roundTrips.end(), [](double ms) { return ms > 100; });
    std::printf("watchdog probes: %zu, longest round trip %.1f ms, stalls over 100 ms: %zd\n", roundTrips.size(),
                roundTrips.empty() ? 0.0 : *std::max_element(roundTrips.begin(), roundTrips.end()), stalls);
    return 0;
}
