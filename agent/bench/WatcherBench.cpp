// Removed applications: a check's scan over 500 bundles (unchanged ones known), watching 2,000
// folders, and one leftover child on a fixture home of 20,000 entries.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "agent/core/AgentLeftovers.h"
#include "agent/core/tests/AppFixtures.h"
#include "history/HistoryStore.h"
#include "platform/watch/FolderWatch.h"
#include "support/testing/TempFolder.h"
#include "uninstaller/AppDiscovery.h"

namespace {

namespace fs = std::filesystem;

// The first scan knows nothing and reads the identities; the timed ones are given its result, so
// they measure a check on which no bundle has changed.
void ScanOf500KnownBundles(benchmark::State& state) {
    support::testing::TempFolder temp;
    const std::string root = temp.path();
    for (int i = 0; i < 500; ++i) {
        agent::testing::makeBundle(root + "/Applications", "App" + std::to_string(i),
                                   "com.example.App" + std::to_string(i));
    }
    // Both the root and the home lie in the temporary folder, so the machine's own applications
    // are not part of the count.
    const uninstaller::UninstallPlaces places(rules::PathContext(root, root + "/Users/tester"), true);
    // Keyed by the bundle's path.
    std::map<std::string, app_evidence::AppIdentity> known;
    for (auto& identity : uninstaller::AppDiscovery::installedApps(places, false, {}))
        known.emplace(identity.path, identity);
    for (auto _ : state) benchmark::DoNotOptimize(uninstaller::AppDiscovery::installedApps(places, false, known));
}
BENCHMARK(ScanOf500KnownBundles)->Unit(benchmark::kMillisecond);

// The folders are created before the timing starts. One FolderWatch gets the same list in each
// pass, so passes after the first hand over folders it has already been given.
void Watch2000Folders(benchmark::State& state) {
    support::testing::TempFolder temp;
    std::vector<std::string> folders;
    for (int i = 0; i < 2000; ++i) {
        folders.push_back(temp.path() + "/f" + std::to_string(i));
        fs::create_directories(folders.back());
    }
    platform::FolderWatch watch;
    for (auto _ : state) {
        auto outcome = watch.watch(folders);
        // Watching fewer folders than asked would look faster than it is, so it is reported as an
        // error and not as a time.
        if (outcome.watched != folders.size()) state.SkipWithError("the system's watch limit");
    }
}
BENCHMARK(Watch2000Folders)->Unit(benchmark::kMillisecond);

// 100 folders of 200 files make the 20,000 entries that do not belong to the application; 100 more
// files under its identifier are what the child should find.
void LeftoverChildOn20000Entries(benchmark::State& state) {
    support::testing::TempFolder temp;
    const std::string root = temp.path() + "/root";
    const std::string home = root + "/Users/tester";
    ::setenv("XDG_DATA_HOME", (temp.path() + "/data").c_str(), 1);
    for (int i = 0; i < 100; ++i) {
        for (int j = 0; j < 200; ++j) {
            agent::testing::writeFile(home + "/.cache/other" + std::to_string(i) + "/f" + std::to_string(j), "x");
        }
    }
    for (int j = 0; j < 100; ++j)
        agent::testing::writeFile(home + "/Library/Caches/com.example.Gone/f" + std::to_string(j), "x");
    // The extra arguments name the fixture's root, so that the search is made there.
    const auto places = agent::AgentPlaces::make("org.pardle.Pardle.agent", {}, {"-FixtureRoot", root});
    uninstaller::RemovedAppRecord record;
    record.identity.path = root + "/Applications/Gone.app";
    record.identity.bundleID = "com.example.Gone";
    record.identity.name = "Gone";
    // find is given just the identifier and the places, so the record of the removed application
    // is stored before the first child starts.
    auto store = history::HistoryStore::open(places.historyFolder);
    (void)(*store)->recordRemovedApp("com.example.Gone", root, record.removedAt, *record.encode());
    for (auto _ : state) {
        auto summary = agent::AgentLeftovers::find(PARDLE_AGENT_EXECUTABLE, "com.example.Gone", places,
                                                   support::SystemClock::shared());
        // Finding nothing counts as a failure too: a child that looked in the wrong place would
        // end quickly and give a good time.
        if (!summary || summary->count == 0) state.SkipWithError("no summary");
    }
}
BENCHMARK(LeftoverChildOn20000Entries)->Unit(benchmark::kMillisecond);

}  // namespace

// The macro supplies main; these benchmarks need no application object.
BENCHMARK_MAIN();
