// The panel item's label (model and image) and one measurement child's launch and decode.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QLocale>

#include "agent/core/AgentMeasurement.h"
#include "agent/tray/LabelRenderer.h"
#include "support/testing/TempFolder.h"

namespace {

void LabelModelAndRender(benchmark::State& state) {
    history::SpaceSample space;
    space.available = 45'600'000'000;
    history::HistorySettings settings;
    settings.showsLoad = true;
    agent::AgentLoad load;
    load.cpu = system_monitor::CPULoad{0.42, 0.3, 0.12, {}};
    for (auto _ : state) {
        auto label = agent::MenuBarLabel::make(settings, space, load);
        auto image = agent::renderLabel(label, 2);
        benchmark::DoNotOptimize(image);
        space.available += 1'000'000;
    }
}
BENCHMARK(LabelModelAndRender)->Unit(benchmark::kMicrosecond);

void MeasurementLaunchAndDecode(benchmark::State& state) {
    support::testing::TempFolder temp;
    const auto child = temp.writeTool(
        "child",
        "printf '%s' "
        "'{\"measuredAt\":1,\"since\":0,\"lines\":[{\"id\":\"g\",\"title\":\"G\",\"change\":5}],\"notable\":[]}'");
    const auto places = agent::AgentPlaces::make("a.agent", {}, {});
    for (auto _ : state) {
        auto result = agent::AgentMeasurement::run(child, places, std::nullopt, support::SystemClock::shared());
        if (!result) state.SkipWithError("the child failed");
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(MeasurementLaunchAndDecode)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
