// The helper program through its socket, as the application's client meets it: the greeting's
// round trip, and administrator moves of root's items into the calling user's Trash with the
// journal (each move judged against the catalog, staged, recorded and synced).
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

#include "helper/testing/RunningHelper.h"
#include "rules/RuleCatalog.h"
#include "rules/RuleMatcher.h"

namespace {

using namespace helper::testing;
using Clock = std::chrono::steady_clock;

/// Runs the body as the user in a child; the doubles it hands back through a pipe.
std::vector<double> measuredAs(const TestUser& user, const std::function<std::vector<double>()>& body) {
    // Carries the results from the child to the parent. An empty list stands for failure, which is
    // how the benchmarks below read it.
    int ends[2];
    if (::pipe(ends) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ends[0]);
        // The order matters: once the user ID is given up, the process may no longer change its
        // groups or group ID. Starting this needs root.
        if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0) ::_exit(100);
        // The child leaves with _exit, so it runs neither the destructors nor the exit handlers it
        // inherited from the parent, such as those of the running helper.
        const auto values = body();
        const auto bytes = values.size() * sizeof(double);
        ::_exit(::write(ends[1], values.data(), bytes) == static_cast<ssize_t>(bytes) ? 0 : 1);
    }
    ::close(ends[1]);
    // Reading ends when the last write end closes, which is why the parent closed its own first.
    // Reading before waitpid also lets a child with more data than the pipe holds finish its
    // write.
    std::vector<double> values;
    double value;
    while (::read(ends[0], &value, sizeof value) == sizeof value) values.push_back(value);
    ::close(ends[0]);
    ::waitpid(child, nullptr, 0);
    // The child's exit status is not looked at; a child that stopped before writing shows as an
    // empty list.
    return values;
}

// A catalog rule with a single path pattern. The pattern is pasted into the JSON as it is, so it
// must hold no quotes or backslashes. The ID has to match the one the moves name.
std::string ruleFile(const std::string& pattern) {
    return "{\"id\":\"bench.items\",\"slug\":\"bench-items\",\"title\":\"Bench\",\"category\":\"system-data\","
           "\"group\":\"system-caches\",\"settingsCategory\":\"system-data\",\"paths\":[\"" +
           pattern +
           "\"],"
           "\"safety\":\"SAFE\",\"regenerable\":true,\"explanation\":{\"short\":\"B.\",\"long\":\"B.\"},"
           "\"removal\":{\"method\":\"trash\"},\"sideEffects\":\"None.\",\"sources\":[],\"lastVerified\":\"2026-12-"
           "01\","
           "\"examples\":{\"match\":[]}}";
}

// Each iteration times 2000 greetings over one connection and reports their median as its time, so
// a few slow calls do not shift the result.
void BM_GreetingRoundTrip(benchmark::State& state) {
    auto user = testUser();
    if (!user) {
        state.SkipWithError("no test user");
        return;
    }
    FixtureBundle bundle;
    RunningHelper running(bundle, true);
    const std::string socketPath = running.socketPath();
    for (auto _ : state) {
        auto samples = measuredAs(*user, [&] {
            // The client is made inside the child, after the change of user, so the helper sees
            // the test user's credentials on the socket and not root's.
            auto client = clientFor(socketPath);
            (void)client.hello();  // connects
            // The connecting call above is left out of the samples.
            std::vector<double> times;
            for (int i = 0; i < 2000; ++i) {
                const auto start = Clock::now();
                benchmark::DoNotOptimize(client.hello());
                times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
            }
            return times;
        });
        if (samples.empty()) {
            state.SkipWithError("the client failed");
            return;
        }
        std::sort(samples.begin(), samples.end());
        // With 2000 sorted samples the median is the one at index 1000 and the 99th percentile the
        // one at index 1980.
        state.SetIterationTime(samples[samples.size() / 2]);
        state.counters["median_us"] = samples[samples.size() / 2] * 1e6;
        state.counters["p99_us"] = samples[samples.size() * 99 / 100] * 1e6;
    }
}
// Manual time makes the benchmark use the value given to SetIterationTime, which leaves out the
// fork and the pipe.
BENCHMARK(BM_GreetingRoundTrip)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

// Times one batch of moves through a single client; the files are created before the clock starts,
// and the Trash is emptied after it stops.
void BM_PrivilegedMoves(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    auto user = testUser();
    if (!user) {
        state.SkipWithError("no test user");
        return;
    }
    // The folder is opened to mode 0755 so that the test user, who does not own it, can pass
    // through.
    TempFolder items("pardle-helper-bench");
    ::chmod(items.path().c_str(), 0755);
    const std::string cache = items.file("cache");
    fs::create_directories(cache);
    // The added rule covers everything directly inside the cache folder, which is where the files
    // to move are created.
    FixtureBundle bundle(true, appID, {{"zz-bench.items.json", ruleFile(cache + "/*")}});
    TempFolder record("pardle-helper-bench-record");
    RunningHelper running(bundle, true, record.file("journal"));
    const std::string socketPath = running.socketPath();
    // The process ID, the round and the index together make each file name unique, so items from
    // different rounds or runs do not collide in the Trash.
    const std::string prefix = "bench-" + std::to_string(::getpid()) + "-";
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> paths;
        // Sets both the access and the modification time one hour (3600 seconds) back.
        const timespec old[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
        for (int i = 0; i < count; ++i) {
            paths.push_back(cache + "/" + prefix + std::to_string(round) + "-" + std::to_string(i));
            writeFile(paths.back(), "cached");
            ::utimensat(AT_FDCWD, paths.back().c_str(), old, 0);
        }
        ++round;
        state.ResumeTiming();
        auto seconds = measuredAs(*user, [&] {
            auto client = clientFor(socketPath);
            // The clock runs inside the child, around the moves alone, so forking and changing the
            // user do not count.
            const auto start = Clock::now();
            for (const auto& path : paths) {
                cleanup::TrashTarget target{node_model::NodeID::root,   path, path,
                                            node_model::NodeKind::file, {},   std::nullopt};
                // One refused move makes the whole round return nothing, which the size check
                // below reports as an error; a partly finished batch is never timed.
                if (!client.moveToTrash(target, "bench.items")) return std::vector<double>{};
            }
            return std::vector<double>{std::chrono::duration<double>(Clock::now() - start).count()};
        });
        if (seconds.size() != 1) {
            state.SkipWithError("a move failed");
            return;
        }
        state.SetIterationTime(seconds[0]);
        // With 1000 items, a round of 2 seconds gives 500 items per second.
        state.counters["items_per_s"] = count / seconds[0];
        // What was moved leaves the user's Trash again.
        state.PauseTiming();
        (void)measuredAs(*user, [&] {
            auto client = clientFor(socketPath);
            (void)client.eraseItemsInTrash();
            return std::vector<double>{};
        });
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PrivilegedMoves)->Arg(1000)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

/// What every connection pays before its first request: the matcher of the real catalog compiled
/// for the caller's home folder.
void BM_MatcherCompileForTheRealCatalog(benchmark::State& state) {
    // The catalog is loaded once, outside the loop, so only building the matcher is measured.
    auto catalog = rules::RuleCatalog::loadBundle(PARDLE_CATALOG_SOURCE);
    if (!catalog) {
        state.SkipWithError("the catalog did not load");
        return;
    }
    const auto& denylist = rules::Denylist::builtIn();
    for (auto _ : state) {
        // The matcher lives for one pass of the loop, so the time includes destroying it as well
        // as compiling it.
        rules::RuleMatcher matcher(*catalog, rules::PathContext("/", "/home/someone"), denylist, support::Date{});
        benchmark::DoNotOptimize(matcher);
    }
    state.counters["rules"] = static_cast<double>(catalog->rules().size());
}
BENCHMARK(BM_MatcherCompileForTheRealCatalog)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
