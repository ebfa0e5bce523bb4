// The panel item's label (model and pictures at every size), one measurement child's launch and
// decode, the panel's wording of its sections, its update after a model change and its showing, and
// one reading of the load while the panel is open.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLocale>
#include <ctime>

#include "agent/core/AgentMeasurement.h"
#include "agent/core/AgentModel.h"
#include "agent/core/PanelCopy.h"
#include "agent/tray/AgentPanel.h"
#include "agent/tray/TrayPictures.h"
#include "support/testing/TempFolder.h"

namespace {

// The label's model and its pictures are timed together, on a reading that changes a little with
// each pass.
void LabelModelAndRender(benchmark::State& state) {
    history::SpaceSample space;
    space.available = 45'600'000'000;
    history::HistorySettings settings;
    settings.showsLoad = true;
    agent::AgentLoad load;
    // The first number is the sum of the next two: 0.3 + 0.12 = 0.42.
    load.cpu = system_monitor::CPULoad{0.42, 0.3, 0.12, {}};
    for (auto _ : state) {
        auto label = agent::MenuBarLabel::make(settings, space, load);
        auto pictures = agent::trayPictures(label, 2, Qt::black, Qt::white);
        benchmark::DoNotOptimize(pictures);
        // Moves the reading on by 1 MB, from 45.6 GB to 45.601 GB after the first pass, so that no
        // two passes hand make the same sample.
        space.available += 1'000'000;
    }
}
BENCHMARK(LabelModelAndRender)->Unit(benchmark::kMicrosecond);

// The child is a small shell script that prints a fixed result, so the time is that of starting a
// process, reading its output and decoding it, with no real measuring in it.
void MeasurementLaunchAndDecode(benchmark::State& state) {
    support::testing::TempFolder temp;
    // The JSON is passed to printf as an argument of '%s', not as the format, so a percent sign or
    // backslash added to it later would be printed as it stands.
    const auto child = temp.writeTool(
        "child",
        "printf '%s' "
        "'{\"measuredAt\":1,\"since\":0,\"lines\":[{\"id\":\"g\",\"title\":\"G\",\"change\":5}],\"notable\":[]}'");
    const auto places = agent::AgentPlaces::make("a.agent", {}, {});
    for (auto _ : state) {
        auto result = agent::AgentMeasurement::run(child, places, std::nullopt, support::SystemClock::shared());
        // A launch that fails early would look fast, so it is reported as an error and not as a
        // time.
        if (!result) state.SkipWithError("the child failed");
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(MeasurementLaunchAndDecode)->Unit(benchmark::kMillisecond);

// Times the wording alone: the texts are built from fixed values and no widget is involved.
void PanelSectionsWording(benchmark::State& state) {
    const history::SpaceSample space{support::Date{0}, "UUID", 500'000'000'000, 212'000'000'000};
    // Six days before the other sample, with 198 GB available against 212 GB: 14 GB more is free
    // now.
    const history::SpaceSample weekAgo{support::Date{-6 * 86'400}, "UUID", 500'000'000'000, 198'000'000'000};
    history::DailySummary daily{support::Date{-3600}, support::Date{-86'400}, {}, {}};
    // Eight lines, from 900 MB down to 900 - 7 * 100 = 200 MB.
    for (int i = 0; i < 8; ++i) daily.lines.push_back({"g", "Group", 900'000'000 - i * 100'000'000});
    agent::AgentLoad load;
    load.cpu = system_monitor::CPULoad{0.42, 0.3, 0.12, {}};
    // An empty reading is enough, but it has to be present for the memory row to have something to
    // word.
    load.memory = system_monitor::MemoryUsage{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(agent::PanelCopy::freeSpace(space, weekAgo, 260'000'000'000));
        benchmark::DoNotOptimize(agent::PanelCopy::whatChanged(daily, false, std::nullopt, "Pardle", support::Date{0}));
        benchmark::DoNotOptimize(agent::PanelCopy::processorRow(load));
        benchmark::DoNotOptimize(agent::PanelCopy::memoryRow(load));
    }
}
BENCHMARK(PanelSectionsWording)->Unit(benchmark::kMicrosecond);

// A model on fixed inputs for the two panel benchmarks. Members are destroyed in reverse order, so
// the model goes before the clock, whose address its environment was given, and before the
// temporary folder. Keep the model last.
struct PanelFixture {
    support::testing::TempFolder temp;
    support::ManualClock clock;
    std::unique_ptr<agent::AgentModel> model;
    PanelFixture() {
        ::setenv("XDG_DATA_HOME", (temp.path() + "/data").c_str(), 1);
        agent::AgentEnvironment environment;
        environment.clock = &clock;
        // One executor serves as both main and background, so both kinds of work are posted to the
        // same object.
        environment.main = std::make_shared<support::ManualExecutor>();
        environment.background = environment.main;
        // A fixed answer in place of a look at the disk: 212 GB available of 500 GB, with 263 GB
        // as the reading's second value, stamped with the time asked for.
        environment.readSpace = [](support::Date now) -> std::optional<agent::VolumeReading> {
            return agent::VolumeReading{{now, "UUID", 500'000'000'000, 212'000'000'000}, 263'000'000'000};
        };
        auto places = agent::AgentPlaces::make("a.agent", {}, {});
        places.appURL = temp.path() + "/Pardle.app";
        model = std::make_unique<agent::AgentModel>(places, environment);
    }
};

// One panel lives through the whole loop, so its construction is not in the time, and neither is
// showing it.
void PanelUpdateAfterAReading(benchmark::State& state) {
    PanelFixture fixture;
    agent::AgentPanel panel(*fixture.model);
    system_monitor::SystemSample sample;
    sample.cpu = system_monitor::CPULoad{0.1, 0.1, 0, {}};
    for (auto _ : state) {
        // Gives the panel a new value to show at each pass: 0.11, 0.12 and so on until the total
        // is above 0.5, then 0.1 again. The sample would otherwise repeat itself.
        sample.cpu->total = sample.cpu->total > 0.5 ? 0.1 : sample.cpu->total + 0.01;
        fixture.model->applySample(sample);  // the panel updates on the change
    }
}
BENCHMARK(PanelUpdateAfterAReading)->Unit(benchmark::kMicrosecond);

// The panel is built anew in each pass, so the time covers its construction as well as popUp and
// the events that follow.
void PanelShownFromActivation(benchmark::State& state) {
    PanelFixture fixture;
    for (auto _ : state) {
        agent::AgentPanel panel(*fixture.model);
        panel.popUp({});
        // Handles what popUp left in the event queue, so that this work counts as part of the
        // showing.
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(panel.isVisible());
        // Hiding is kept out of the time. The panel is destroyed at the end of the pass, after the
        // timer has resumed, so its destruction is counted.
        state.PauseTiming();
        panel.hide();
        state.ResumeTiming();
    }
}
BENCHMARK(PanelShownFromActivation)->Unit(benchmark::kMillisecond);

// One reading of the open panel (processor, memory and processes) by the agent's sampler (with the
// processes' own memory, as the System Monitor page reads them, or without, as the agent does), in
// processor time of this process, the sampler's thread included. At one reading every 2 s,
// "coreShare" is the percentage of one core that costs.
void OpenPanelReading(benchmark::State& state) {
    using Parts = system_monitor::SystemSampler::Parts;
    system_monitor::SystemSampler::Environment environment;
    // The benchmark's argument: 0 reads without the processes' own memory, 1 with it.
    environment.processReader.readsMemory = state.range(0) != 0;
    system_monitor::SystemSampler sampler(environment);
    const auto parts = Parts::of({Parts::cpu(), Parts::memory(), Parts::processes()});
    (void)sampler.sample(parts).get();
    double processorSeconds = 0;
    for (auto _ : state) {
        // std::clock adds up the processor time of the process's threads, so the work behind get()
        // is counted on whichever thread it runs.
        const std::clock_t before = std::clock();
        benchmark::DoNotOptimize(sampler.sample(parts).get());
        processorSeconds += static_cast<double>(std::clock() - before) / CLOCKS_PER_SEC;
    }
    // The mean processor time of one reading over the interval between readings, as a percentage.
    // At 40 ms a reading and 2 s between them: 100 * 0.04 / 2 = 2.
    state.counters["coreShare"] =
        100 * processorSeconds / static_cast<double>(state.iterations()) / agent::AgentModel::loadWindowInterval;
}
// The number of passes is decided by elapsed time, because this thread's own processor time would
// miss work done on the sampler's thread.
BENCHMARK(OpenPanelReading)->ArgName("memory")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Has to be set before the application object is made, as Qt picks its platform plugin then.
    // No display is needed with this one.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Fixes the default locale, so that numbers formatted through it do not vary with the
    // machine's settings.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
