// The System Monitor page's model: applying a sample of 600 process rows and reading the table's
// rows with a search and two comparators, reading the cached rows, and the facts of each meter.

#include <benchmark/benchmark.h>
#include <unicode/locid.h>

#include "app/monitor/MeterFacts.h"
#include "app/monitor/SystemMonitorModel.h"

namespace {

using namespace app;
using system_monitor::ProcessFamily;
using system_monitor::ProcessUsage;
using system_monitor::SystemSample;

// ICU keeps one default locale for the whole process, so each benchmark sets it before building
// its model and code that falls back to the default doesn't follow the machine's settings.
void setEnglish() {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale::getUS(), status);
}

/// A sample like a busy desktop's: 600 rows, a tenth of them families, with every reading.
SystemSample busySample(int round) {
    SystemSample s;
    // Rounds are two seconds apart, so samples applied in round order carry rising dates.
    s.date = support::Date{800000000.0 + 2.0 * round};
    s.cpu = system_monitor::CPULoad{0.4, 0.3, 0.1, std::vector<double>(16, 0.4)};
    s.memory = system_monitor::MemoryUsage{};
    s.memory->physical = 34359738368ull;
    s.memory->app = 12884901888ull;
    s.memory->wired = 2147483648ull;
    s.memory->cached = 8589934592ull;
    s.network = system_monitor::NetworkRate{120000, 8000};
    s.interface =
        system_monitor::NetworkInterface{"enp3s0", std::nullopt, system_monitor::NetworkInterface::Kind::ethernet};
    s.power = system_monitor::PowerState{};
    s.power->systemWatts = 31.5;
    std::vector<ProcessUsage> rows;
    for (int i = 0; i < 600; ++i) {
        ProcessUsage p;
        p.id = "exe:/usr/lib/program-" + std::to_string(i);
        p.name = "program-" + std::to_string(i);
        p.path = "/usr/lib/" + p.name;
        // Rows 0, 10, 20 and so on up to 590 get a family, 60 in all. The cast covers the values 0
        // to 44 and then starts again: row 440 has 44, row 450 has 0.
        if (i % 10 == 0) p.family = static_cast<ProcessFamily>((i / 10) % 45);
        p.processNames = {p.name, p.name + "-helper"};
        p.processCount = 2;
        // Spreads the load over 0 to 0.0999 without random numbers, so runs are comparable. Row 1
        // has 7919 % 1000 = 919, so 0.0919 in round 0 and 0.0920 in round 1: each round changes
        // the readings. No two rows of a sample share a value, here or in the memory below.
        p.cpu = ((i * 7919 + round) % 1000) / 10000.0;
        p.memory = static_cast<std::uint64_t>((i * 104729 + round) % 100000) * 4096;
        rows.push_back(std::move(p));
    }
    s.processes = std::move(rows);
    return s;
}

void applyAndRows(benchmark::State& state) {
    setEnglish();
    SystemMonitorModel model(SystemMonitorEnvironment{});
    // Of the 600 names, 111 begin with this text: program-1, 10 to 19 and 100 to 199.
    model.setSearch("program-1");
    model.setSortOrder({{ProcessSort::Key::memory, true}, {ProcessSort::Key::cpu, true}});
    std::vector<SystemSample> samples;
    // The samples are built before the timed loop, which then goes round the eight of them, so
    // building strings and rows isn't measured.
    for (int i = 0; i < 8; ++i) samples.push_back(busySample(i));
    std::size_t i = 0;
    for (auto _ : state) {
        model.apply(samples[i++ % samples.size()]);
        benchmark::DoNotOptimize(model.rows().size());
    }
}
BENCHMARK(applyAndRows)->Unit(benchmark::kMicrosecond);

// Sets neither a search nor a sort order, so its distance from applyAndRows shows what those two
// settings cost on the same samples.
void applyAndRowsUnfiltered(benchmark::State& state) {
    setEnglish();
    SystemMonitorModel model(SystemMonitorEnvironment{});
    std::vector<SystemSample> samples;
    for (int i = 0; i < 8; ++i) samples.push_back(busySample(i));
    std::size_t i = 0;
    for (auto _ : state) {
        model.apply(samples[i++ % samples.size()]);
        benchmark::DoNotOptimize(model.rows().size());
    }
}
BENCHMARK(applyAndRowsUnfiltered)->Unit(benchmark::kMicrosecond);

void cachedRows(benchmark::State& state) {
    setEnglish();
    SystemMonitorModel model(SystemMonitorEnvironment{});
    model.setSearch("program");
    model.apply(busySample(0));
    (void)model.rows();
    // The rows were already read once after the only sample was applied, so the loop measures
    // repeated reads with no change to the model between them.
    for (auto _ : state) benchmark::DoNotOptimize(model.rows().data());
}
BENCHMARK(cachedRows);

void meterFacts(benchmark::State& state) {
    setEnglish();
    SystemMonitorEnvironment environment;
    // Fixed load averages stand in for the machine's own, so its current load doesn't enter the
    // facts.
    environment.loadAverages = [] { return std::optional<std::vector<double>>(std::vector<double>{1.5, 1.2, 0.9}); };
    SystemMonitorModel model(std::move(environment));
    model.apply(busySample(0));
    model.apply(busySample(1));
    const auto meter = static_cast<SystemMonitorModel::Meter>(state.range(0));
    // The facts object is built anew in each pass, so its construction is part of the time.
    for (auto _ : state) benchmark::DoNotOptimize(MeterFacts(model, meter).facts());
}
// Both ends are included: four runs, with meters 0, 1, 2 and 3.
BENCHMARK(meterFacts)->DenseRange(0, 3);

}  // namespace

BENCHMARK_MAIN();
