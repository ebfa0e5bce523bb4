// The system monitor's benchmark: prints two samples of this machine as JSON (one second apart, so
// the second has processor and network rates), then measures one full sample with 500 extra
// processes running, one reading of the processes, and the pure steps of a reading of that size.
// (sampler_cost measures what sampling every 2 s costs over a minute, beside top.)
//
//     system_monitor_bench [--benchmark_filter=...]        two samples, then the benchmarks
//     system_monitor_bench --samples-only                  the two samples only

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/Json.h"
#include "system-monitor/SystemSampler.h"

extern char** environ;

namespace {

using namespace system_monitor;

// 500 sleeping children, killed and reaped at the end.
class Sleepers {
public:
    // A child that fails to start is skipped, so count() can be lower than asked. The strings are
    // local arrays because argv takes pointers to writable characters.
    explicit Sleepers(int count) {
        for (int i = 0; i < count; ++i) {
            char program[] = "/bin/sleep";
            char duration[] = "3600";
            char* argv[] = {program, duration, nullptr};
            pid_t pid = -1;
            if (::posix_spawn(&pid, program, nullptr, nullptr, argv, environ) == 0) children_.push_back(pid);
        }
    }
    // All children are signalled before the first wait, so they end side by side instead of one
    // after the other.
    ~Sleepers() {
        for (const pid_t pid : children_) ::kill(pid, SIGKILL);
        for (const pid_t pid : children_) {
            int status = 0;
            // Waits again when a signal interrupts the call. A child that isn't reaped stays in
            // /proc as a zombie and would be counted by the next benchmark.
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
    std::size_t count() const { return children_.size(); }

private:
    std::vector<pid_t> children_;
};

// The sample before the loop is not timed: it fills what the sampler keeps, such as the desktop's
// applications, so that the loop measures the steady state.
void FullSampleWith500Processes(benchmark::State& state) {
    Sleepers sleepers(500);
    SystemSampler sampler;
    (void)sampler.sample(SystemSampler::Parts::all()).get();
    std::size_t rows = 0;
    std::size_t processes = 0;
    for (auto _ : state) {
        const auto sample = sampler.sample(SystemSampler::Parts::all()).get();
        rows = sample.processes ? sample.processes->size() : 0;
        processes = 0;
        if (sample.processes) {
            // A row can stand for several processes, so the number of rows alone doesn't tell how
            // many were read.
            for (const auto& row : *sample.processes) processes += static_cast<std::size_t>(row.processCount);
        }
        benchmark::DoNotOptimize(sample);
    }
    state.counters["children"] = static_cast<double>(sleepers.count());
    state.counters["processes"] = static_cast<double>(processes);
    state.counters["rows"] = static_cast<double>(rows);
}
// Real time, because the work runs on the sampler's queue while this thread waits; this thread's
// processor time would miss it.
BENCHMARK(FullSampleWith500Processes)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// One reading of every process alone, with and without the own user's memory.
void ReadingWith500Processes(benchmark::State& state) {
    Sleepers sleepers(500);
    ProcessReader::Options options;
    // Arg(0) and Arg(1) at the registration below select the run without and with memory.
    options.readsMemory = state.range(0) != 0;
    ProcessReader reader(options);
    std::size_t count = 0;
    for (auto _ : state) {
        const auto readings = reader.read();
        count = readings ? readings->size() : 0;
        benchmark::DoNotOptimize(readings);
    }
    state.counters["processes"] = static_cast<double>(count);
}
BENCHMARK(ReadingWith500Processes)->ArgNames({"memory"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The time includes handing the request to the queue and waiting for its result.
void ProcessorAndMemoryOnly(benchmark::State& state) {
    SystemSampler sampler;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            sampler.sample(SystemSampler::Parts::of({SystemSampler::Parts::cpu(), SystemSampler::Parts::memory()}))
                .get());
}
BENCHMARK(ProcessorAndMemoryOnly)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Between rounds only utime changes, by one tick; pid and start time stay the same, so each
// reading continues the same processes. For process 1, round 1 writes a utime of 101 and round 2
// writes 102.
std::vector<ProcessReading> readingsOf(int count, int round) {
    std::vector<ProcessReading> readings;
    for (int i = 1; i <= count; ++i) {
        const std::string stat = std::to_string(i) + " (worker) S 1 1 1 0 -1 4194560 0 0 0 0 " +
                                 std::to_string(100 * i + round) + " 7 0 0 20 0 1 0 " + std::to_string(i) + " 1000 " +
                                 std::to_string(1000 + i) + "\n";
        // Dereferenced below without a check, so the line above must remain one that parseStat
        // accepts.
        const auto parsed = ProcessReader::parseStat(stat);
        ProcessReading reading;
        reading.pid = parsed->pid;
        reading.uid = i % 3 == 0 ? 0 : 1000;
        // Fixed 100 ticks per second and pages of 4096 bytes, so the input is the same on every
        // machine.
        reading.cpuTime = static_cast<double>(parsed->cpuTicks) / 100;
        reading.memory = parsed->residentPages * 4096;
        reading.startTime = parsed->startTime;
        // 40 different paths, so 500 processes come to 12 or 13 on each.
        reading.path = "/usr/lib/app" + std::to_string(i % 40) + "/worker";
        readings.push_back(std::move(reading));
    }
    return readings;
}

// The pure steps of a reading of 500 processes: their stat lines parsed, then grouped with shares.
void ParseAndGroup500Processes(benchmark::State& state) {
    // Lives across the rounds, as the shares need the reading before.
    ProcessTracker tracker;
    // A made-up clock, moved on by 2 s each round without sleeping: one more tick is 0.01 s in 2
    // s, or 0.5 % of one core.
    auto now = support::SteadyTime{};
    // Returns the path itself, which keeps the lookup of display names out of the figure.
    const DisplayNameFunction name = [](const std::string& path) { return path; };
    int round = 0;
    for (auto _ : state) {
        const auto readings = readingsOf(500, ++round);
        now += std::chrono::seconds(2);
        benchmark::DoNotOptimize(tracker.update(readings, now, 8, name, 1000));
    }
}
BENCHMARK(ParseAndGroup500Processes)->Unit(benchmark::kMicrosecond);

void printTwoSamples() {
    SystemSampler sampler;
    std::printf("info: %s\n", support::json::dump(support::json::toJson(sampler.info())).c_str());
    for (int i = 0; i < 2; ++i) {
        if (i == 1) std::this_thread::sleep_for(std::chrono::seconds(1));
        const auto sample = sampler.sample(SystemSampler::Parts::all()).get();
        const auto json = support::json::encode(sample, {false, 2});
        std::printf("sample %d: %s\n", i + 1, json ? json->c_str() : json.error().message.c_str());
    }
    // Pushes the samples out before the long benchmarks start, even when the output goes to a pipe
    // or a file.
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    bool samplesOnly = false;
    // The arguments for the benchmark library, without this program's own switch. The loop starts
    // at 0 because the library expects the program's name first.
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--samples-only") == 0) {
            samplesOnly = true;
        } else {
            rest.push_back(argv[i]);
        }
    }
    printTwoSamples();
    if (samplesOnly) return 0;
    int restCount = static_cast<int>(rest.size());
    // Takes the count by pointer because it removes the flags it recognises from the list.
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
