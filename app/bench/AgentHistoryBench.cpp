// The main thread's share of the agent and history services:
//   agent_history_bench [benchmark flags]
// - refreshAgentState with the autostart login item in a temporary folder and the agent's domain
//   (the call and the step it posts to the main thread; the reading runs on the agent's lane);
// - recordScanInHistory of a scan of 20,000 files (the call and every step it posts to the main
//   thread; building and writing the record run on a background queue and are not counted);
// - the history page's load over 40 daily records and 6 scans (the same way).
// Bars: refreshAgentState at most 2 ms; each of the other two at most 1 ms of main-thread work.
//   agent_history_bench --handoff PARDLE
// (under dbus-run-session): starts PARDLE, then times a second PARDLE with an address from its
// start until it ended, which is after the first one's handleOpenURL ran. Bar: 200 ms.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <chrono>
#include <cstdio>
#include <fstream>

#include "app/core/ModelAsync.h"
#include "app/history/HistoryServices.h"
#include "app/history/SpaceHistoryFeature.h"
#include "app/panel-agent/AgentServices.h"
#include "app/panel-agent/PanelAgentFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/scan/ScanLocations.h"
#include "app/testing/ScanTestHarness.h"
#include "platform/services/LoginItem.h"
#include "support/SerialQueue.h"

namespace {

using Clock = std::chrono::steady_clock;

/// The main thread: runs posted steps when pumped and adds up the time they take.
class TimedMain final : public support::Executor {
public:
    explicit TimedMain(std::shared_ptr<app::testing::PumpExecutor> inner) : inner_(std::move(inner)) {}
    void post(support::Closure work) override {
        auto shared = std::make_shared<support::Closure>(std::move(work));
        inner_->post([this, shared] {
            const auto start = Clock::now();
            (*shared)();
            spent += Clock::now() - start;
        });
    }
    Clock::duration spent{};

private:
    std::shared_ptr<app::testing::PumpExecutor> inner_;
};

struct Fixture {
    app::testing::ScanHarness harness;
    std::shared_ptr<TimedMain> main = std::make_shared<TimedMain>(harness.executor);
    std::unique_ptr<app::AppModel> model;
    std::string tree = harness.folder.path() + "/tree";

    Fixture() {
        for (int folder = 0; folder < 200; ++folder) {
            const auto path = tree + "/f" + std::to_string(folder);
            std::filesystem::create_directories(path);
            for (int file = 0; file < 100; ++file) std::ofstream(path + "/" + std::to_string(file)) << "x";
        }
        auto environment = harness.environment();
        environment.mainExecutor = main;
        environment.backgroundExecutor = std::make_shared<support::SerialQueue>("bench background");
        environment.places.scanRoot = tree;
        app::useAgentServices(environment, environment.panelAgent, nullptr);
        environment.panelAgent.loginItem =
            std::make_shared<platform::AutostartLoginItem>(platform::AutostartLoginItem::Options{
                "org.example.Pardle.agent", harness.folder.path() + "/autostart", "/opt/PardleAgent", "Pardle Agent",
                [] { return false; }, [] { return true; }, [] {}});
        (void)environment.panelAgent.loginItem->registerItem();
        const std::string agentDomain = harness.folder.path() + "/defaults";
        environment.panelAgent.isMenuBarItemHidden = [agentDomain] {
            const auto domain = platform::UserDefaults::suite("org.example.Pardle.agent", agentDomain);
            return domain && domain->boolValue("menuBarItemHidden").value_or(false);
        };
        model =
            std::make_unique<app::AppModel>(harness.store(), harness.defaults(), std::nullopt, std::move(environment));
        model->scan().scan(tree);
        harness.executor->runUntil([&] { return model->scan().activity() == app::Activity::idle; });
        harness.executor->runUntil([&] { return !model->panelAgent().historyStore().isOpening(); });
        harness.executor->runAll();
    }

    /// The main thread's time of one call and of the steps it posts, until `done`.
    template <class Call>
    Clock::duration mainThreadTime(Call&& call) {
        bool done = false;
        main->spent = {};
        const auto start = Clock::now();
        call([&] { done = true; });
        const auto direct = Clock::now() - start;
        harness.executor->runUntil([&] { return done; });
        return direct + main->spent;
    }
};

Fixture& fixture() {
    static Fixture shared;
    return shared;
}

void BM_RefreshAgentState_MainThread(benchmark::State& state) {
    auto& f = fixture();
    for (auto _ : state) {
        const auto spent = f.mainThreadTime([&](std::function<void()> done) {
            f.model->panelAgent().readAgentState();
            // The reading runs on the agent's lane; done once its answer has been kept.
            app::inLane(
                f.model.get(), app::Lane::agent, [] { return true; }, [done](bool) { done(); });
        });
        state.SetIterationTime(std::chrono::duration<double>(spent).count());
    }
}
BENCHMARK(BM_RefreshAgentState_MainThread)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_RecordScanInHistory_MainThread(benchmark::State& state) {
    auto& f = fixture();
    const auto document = f.model->scan().document();
    for (auto _ : state) {
        const auto spent = f.mainThreadTime([&](std::function<void()> done) {
            f.model->spaceHistory().recordScanInHistory(document, std::nullopt, done);
        });
        state.SetIterationTime(std::chrono::duration<double>(spent).count());
    }
}
BENCHMARK(BM_RecordScanInHistory_MainThread)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(50);

void BM_LoadHistoryPage_MainThread(benchmark::State& state) {
    auto& f = fixture();
    static const bool seeded = [&] {
        auto store = *history::HistoryStore::open(f.harness.folder.path() + "/support/History");
        for (int day = 0; day < 40; ++day) {
            change_tracking::SizeRecord record;
            record.date = f.harness.clock->now().adding(-86'400.0 * day);
            record.root = "/";
            for (int rule = 0; rule < 100; ++rule) record.rules["rule" + std::to_string(rule)] = {1000, 1000, 1};
            (void)store->addSizeRecord(record);
        }
        return true;
    }();
    (void)seeded;
    f.model->matcher = rules::testing::makeMatcher({});
    for (auto _ : state) {
        const auto spent =
            f.mainThreadTime([&](std::function<void()> done) { f.model->spaceHistory().load(std::move(done)); });
        state.SetIterationTime(std::chrono::duration<double>(spent).count());
    }
    state.counters["daily"] = static_cast<double>(f.model->spaceHistory().historyPage().daily.size());
    state.counters["scans"] = static_cast<double>(f.model->spaceHistory().historyPage().scans.size());
}
BENCHMARK(BM_LoadHistoryPage_MainThread)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(50);

int handoff(const QString& program) {
    const QString name = QStringLiteral("org.pardle.Pardle");
    QProcess first;
    first.setProgram(program);
    first.start();
    if (!first.waitForStarted()) return 1;
    const auto limit = Clock::now() + std::chrono::seconds(30);
    while (!QDBusConnection::sessionBus().interface()->isServiceRegistered(name).value()) {
        if (Clock::now() > limit) return 1;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    std::vector<double> times;
    for (int run = 0; run < 10; ++run) {
        QProcess second;
        second.setProgram(program);
        second.setArguments({name + QStringLiteral("://what-changed")});
        const auto start = Clock::now();
        second.start();
        second.waitForFinished(30'000);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (second.exitCode() != 0) std::fprintf(stderr, "the second copy ended with %d\n", second.exitCode());
    }
    first.kill();
    first.waitForFinished(30'000);
    std::sort(times.begin(), times.end());
    std::printf("handoff: median %.1f ms, slowest %.1f ms over %zu runs (bar 200 ms)\n", times[times.size() / 2],
                times.back(), times.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QCoreApplication application(argc, argv);
    if (argc == 3 && std::string(argv[1]) == "--handoff") return handoff(QString::fromLocal8Bit(argv[2]));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
