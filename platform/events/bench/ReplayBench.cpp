// How long a replay of the event history takes on this system: a walk of every folder under a
// root with one statx each, for trees of a few sizes (folders only matter; files are skipped by
// their directory entry type).

#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/events/LinuxEventHistory.h"
#include "support/Future.h"

namespace {

// A tree of `folders` folders, ten per folder, each holding four small files.
std::string makeTree(int folders) {
    char pattern[] = "/tmp/pardle-replay-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    const std::string root = pattern;
    std::vector<std::string> made{root};
    for (int i = 1; i < folders; ++i) {
        const std::string path = made[(i - 1) / 10] + "/f" + std::to_string(i);
        if (::mkdir(path.c_str(), 0755) != 0) std::abort();
        for (int f = 0; f < 4; ++f) std::ofstream(path + "/file" + std::to_string(f)) << "x";
        made.push_back(path);
    }
    return root;
}

void BM_LinuxReplay(benchmark::State& state) {
    const std::string root = makeTree(static_cast<int>(state.range(0)));
    platform::LinuxEventHistory history;
    const std::uint64_t since = history.currentEventID();
    std::size_t events = 0;
    for (auto _ : state) {
        support::Promise<void> done;
        auto stream = history.createStream(root, since, support::InlineExecutor::shared(),
                                           [&](const std::vector<platform::HistoryEvent>& batch) {
                                               events += batch.size();
                                               for (const auto& event : batch) {
                                                   if (event.flags & platform::EventFlag::historyDone) done.resolve();
                                               }
                                           });
        stream->start();
        done.future().wait();
        stream->stop();
    }
    state.counters["folders"] = static_cast<double>(state.range(0));
    state.counters["foldersPerSecond"] =
        benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
    benchmark::DoNotOptimize(events);
    const std::string command = "rm -rf '" + root + "'";
    [[maybe_unused]] int ignored = std::system(command.c_str());
}
BENCHMARK(BM_LinuxReplay)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
