// The load wording's cost per call: each status of the four meters and the number forms, in the
// current locale (the monitor words every sample several times).

#include <benchmark/benchmark.h>
#include <unicode/locid.h>

#include "system-monitor/LoadCopy.h"

namespace {

using namespace system_monitor;

// ICU's default locale belongs to the whole process, so each benchmark sets it before its timed
// loop. The figures then don't depend on the language of the machine or on which benchmarks the
// filter picks.
void setEnglish() {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale::getUS(), status);
}

void processorStatus(benchmark::State& state) {
    setEnglish();
    ProcessUsage busiest;
    busiest.name = "cc1plus";
    busiest.family = ProcessFamily::compiler;
    busiest.cpu = 0.4;
    // Built once outside the loop, so that only the wording is timed and not the making of its
    // input.
    const std::optional<CPULoad> load = CPULoad{0.62, 0.5, 0.12, {}};
    for (auto _ : state) benchmark::DoNotOptimize(LoadCopy::cpu(load, &busiest));
}
BENCHMARK(processorStatus);

void memoryStatus(benchmark::State& state) {
    setEnglish();
    MemoryUsage usage;
    usage.pressure = MemoryPressure::warning;
    const std::optional<MemoryUsage> reading = usage;
    // DoNotOptimize keeps the result alive; without it the compiler could drop a call whose text
    // nobody reads.
    for (auto _ : state) benchmark::DoNotOptimize(LoadCopy::memory(reading));
}
BENCHMARK(memoryStatus);

void networkStatus(benchmark::State& state) {
    setEnglish();
    const std::optional<NetworkRate> rate = NetworkRate{1534000, 20400};
    const std::optional<NetworkInterface> interface = NetworkInterface{"wlp2s0", "Home", NetworkInterface::Kind::wifi};
    for (auto _ : state) benchmark::DoNotOptimize(LoadCopy::network(rate, interface));
}
BENCHMARK(networkStatus);

void powerStatus(benchmark::State& state) {
    setEnglish();
    PowerState power;
    power.source = PowerState::Source::battery;
    power.battery = PowerState::Battery{0.57, false, false, 135, std::nullopt, 400, 0.9};
    const std::optional<PowerState> reading = power;
    for (auto _ : state) benchmark::DoNotOptimize(LoadCopy::power(reading));
}
BENCHMARK(powerStatus);

void bytesForm(benchmark::State& state) {
    setEnglish();
    // Starts at 1.5 × 2^30 and grows by one each round, so the argument is never a constant that
    // the compiler could fold, while the size stays practically the same.
    std::uint64_t count = 1610612736;
    for (auto _ : state) benchmark::DoNotOptimize(LoadCopy::bytes(count++));
}
BENCHMARK(bytesForm);

void wattsForm(benchmark::State& state) {
    setEnglish();
    for (auto _ : state) benchmark::DoNotOptimize(LoadCopy::watts(7.34, true));
}
BENCHMARK(wattsForm);

}  // namespace

BENCHMARK_MAIN();
