// The cleanup flow through the model with a real event loop: checking many chosen items (time to
// `ready`), and a run of 10,000 small items into the desktop's Trash (items per second, progress
// deliveries to the GUI thread per second). A 5 ms timer on the GUI thread measures the longest
// stall of the event loop while each goes on.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <memory>

#include "app/cleanup/CleanupFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/shell/AppModel.h"
#include "rules/tests/TestSupport.h"
#include "scanner/DiskScanner.h"
#include "support/SerialQueue.h"

namespace {

namespace fs = std::filesystem;

// Hands work to the thread of the application object through its event queue. Work never runs
// inside `post`, even when posted from that same thread, so it needs a QCoreApplication and a
// running event loop.
class QueuedMainExecutor final : public support::Executor {
public:
    void post(support::Closure work) override {
        // The closure is moved into a shared pointer so that the lambda can be copied, whether or
        // not the closure itself can.
        auto shared = std::make_shared<support::Closure>(std::move(work));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [shared] { (*shared)(); }, Qt::QueuedConnection);
    }
};

/// A home with `count` small files in "items", each an item of its own rule, scanned and analysed.
struct BenchHome {
    std::string root;
    std::shared_ptr<const app::ScanDocument> document;

    explicit BenchHome(int count) {
        // mkdtemp writes the chosen name over the X's, so it needs a buffer of its own that can be
        // changed.
        std::string pattern = (fs::temp_directory_path() / "pardle-bench-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        fs::create_directories(root + "/home/items");
        fs::create_directories(root + "/home/.local/share/Trash/files");
        fs::create_directories(root + "/home/.local/share/Trash/info");
        for (int i = 0; i < count; ++i) {
            const std::string path = root + "/home/items/item-" + std::to_string(i) + ".tmp";
            int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            (void)!::write(fd, "0123456789abcdef", 16);
            // Sets access and modification time to the same moment in 1995, so the files look long
            // unused and don't depend on when the benchmark runs.
            const timespec old[2] = {{800'000'000, 0}, {800'000'000, 0}};
            ::futimens(fd, old);
            ::close(fd);
        }
        // The folder's own times are set after the loop, because creating a file in it would move
        // them to the present again.
        const timespec old[2] = {{800'000'000, 0}, {800'000'000, 0}};
        ::utimensat(AT_FDCWD, (root + "/home/items").c_str(), old, 0);
        ::setenv("HOME", (root + "/home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root + "/home/.local/share").c_str(), 1);
        // HOME and XDG_DATA_HOME now point into the scratch folder, for the whole process. The
        // desktop's Trash is found through them, so moved files stay under `root` and the user's
        // own Trash isn't touched.
        auto scan = scanner::DiskScanner::scan(root + "/home", {});
        // The path context makes `~` mean the scratch home, so the rule takes in each file in
        // items as an item of its own.
        auto matcher = rules::testing::makeMatcher({rules::testing::makeRule("bench.items", {"~/items/*"})},
                                                   rules::PathContext("/", root + "/home"));
        document = std::make_shared<const app::ScanDocument>(
            app::ScanDocument::make(std::move(scan).value(), matcher, 1, support::SystemClock::shared().now()));
    }
    ~BenchHome() {
        // The error code form doesn't throw for a file that can't be removed, which matters
        // because an exception leaving a destructor would end the program.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // Builds a fresh model over the shared document, so no new scan is needed. The model keeps its
    // scans and settings under `root`, so it must be destroyed before this home.
    std::unique_ptr<app::AppModel> model() const {
        app::AppModelEnvironment environment;
        environment.mainExecutor = std::make_shared<QueuedMainExecutor>();
        // Background work gets a queue separate from the main executor, so checking and moving can
        // go on while the GUI thread handles events and the stall can be measured.
        environment.backgroundExecutor = std::make_shared<support::SerialQueue>("bench background");
        // The system clock is a shared object that nobody here owns, so the pointer's deleter does
        // nothing.
        environment.clock =
            std::shared_ptr<const support::Clock>(&support::SystemClock::shared(), [](const support::Clock*) {});
        environment.places =
            app::AppPlaces{rules::PathContext("/", root + "/home"), root + "/home", root + "/Support", std::nullopt};
        environment.journalSource = "Pardle bench";
        auto model = std::make_unique<app::AppModel>(app::SnapshotStore{root + "/Support/Scans"},
                                                     *platform::UserDefaults::suite("org.example.Bench", root),
                                                     std::nullopt, environment);
        model->scan().setDocument(document);
        return model;
    }

    // Items are chosen by their index in the analysis, so this is 0, 1, 2 and so on up to the last
    // one.
    std::vector<std::int64_t> allItems() const {
        std::vector<std::int64_t> items(document->analysis.items().size());
        for (std::size_t i = 0; i < items.size(); ++i) items[i] = static_cast<std::int64_t>(i);
        return items;
    }
};

/// Runs the event loop until `done`, measuring the longest gap between 5 ms ticks.
double loopUntil(const std::function<bool()>& done) {
    QElapsedTimer since;
    since.start();
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    tick.setInterval(5);
    // Records the longest time between two ticks: ticks at 5, 10 and 48 ms give 38. An idle loop
    // already shows about 5, so that is the floor, not 0. The ticks also keep events coming, so
    // the loop below wakes up and asks `done` again. There is no time limit; a condition that
    // never comes true runs forever.
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const auto now = since.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start();
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return static_cast<double>(longest);
}

void BM_CheckChosenItems(benchmark::State& state) {
    BenchHome home(static_cast<int>(state.range(0)));
    double stall = 0;
    for (auto _ : state) {
        // Each pass gets its own model, so the review starts from nothing while the files and the
        // scan are reused. Checking doesn't move anything, so the home can stay outside the loop.
        auto model = home.model();
        model->cleanup().beginCleanupReview(home.allItems());
        stall = std::max(stall, loopUntil([&] {
                             // The review can still be missing at first, so it is tested before
                             // its phase is read.
                             return model->cleanup().review() &&
                                    model->cleanup().review()->phase.kind == app::CleanupReview::Phase::Kind::ready;
                         }));
    }
    state.counters["longest_gui_stall_ms"] = stall;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_RunThroughTheModel(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    double stall = 0;
    double deliveriesPerSecond = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A run empties the items folder, so each pass needs a new home. Making 10,000 files and
        // checking them isn't part of the run, so the clock is stopped. The model is declared
        // after the home and so goes before it.
        BenchHome home(count);
        auto model = home.model();
        model->cleanup().beginCleanupReview(home.allItems());
        // The check has to reach ready before the run is confirmed below.
        loopUntil([&] {
            return model->cleanup().review() &&
                   model->cleanup().review()->phase.kind == app::CleanupReview::Phase::Kind::ready;
        });
        int deliveries = 0;
        auto connection =
            QObject::connect(&model->cleanup(), &app::CleanupFeature::cleanupProgressChanged, [&] { ++deliveries; });
        QElapsedTimer elapsed;
        elapsed.start();
        state.ResumeTiming();

        model->cleanup().confirmCleanup();
        stall = std::max(stall, loopUntil([&] {
                             return model->cleanup().review()->phase.kind == app::CleanupReview::Phase::Kind::finished;
                         }));

        state.PauseTiming();
        // Taken from a separate timer that covers the run alone, in milliseconds, hence the
        // division.
        const double seconds = static_cast<double>(elapsed.elapsed()) / 1000.0;
        // The counter is a local that the connected lambda refers to. Disconnecting here also
        // keeps progress from the finishing work out of the count.
        QObject::disconnect(connection);
        // The start and the end set the progress too; the rest came from the run.
        deliveriesPerSecond = std::max(0, deliveries - 2) / std::max(seconds, 1e-3);
        // A run that left items behind would look faster than it is, so the count in the report
        // must match.
        if (model->cleanup().review()->phase.report->trashed.size() != static_cast<std::size_t>(count))
            state.SkipWithError("not every item was moved");
        // Let the finish (the tree's update, the history) end before the home goes.
        loopUntil([&] { return !model->scan().isUpdatingScan(); });
        state.ResumeTiming();
    }
    state.counters["longest_gui_stall_ms"] = stall;
    state.counters["progress_deliveries_per_s"] = deliveriesPerSecond;
    state.SetItemsProcessed(state.iterations() * count);
}

// Wall time is used because much of the work happens off the thread that the benchmark runs on,
// and that thread's CPU time would miss it. One iteration is enough, as the count of items gives
// the rate.
BENCHMARK(BM_CheckChosenItems)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RunThroughTheModel)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
