// The history database: one sample written, 60 scan records of 4,000 folders read back, and the
// prune of 500,000 samples.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>

#include "history/HistoryStore.h"

namespace {

using namespace history;
using change_tracking::SizeRecord;

// A temporary folder that lives as long as the object. Declare it before the store that uses it,
// so that the store is closed before the folder is removed.
struct Folder {
    Folder() {
        // A writable array, since mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/pardle-history-bench-XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::string path;
};

// The base from which the first two benchmarks derive their dates by adding seconds.
constexpr support::Date start{788918400.0};

// Each pass writes a sample one hour after the last, so no two dates in a run are equal. The table
// grows while the benchmark runs, and every repetition starts again from an empty folder.
void AddSample(benchmark::State& state) {
    Folder folder;
    auto store = HistoryStore::open(folder.path).value();
    double t = 0;
    for (auto _ : state) {
        auto added = store->addSample(SpaceSample{start.adding(t), "VOLUME", 1'000'000'000'000, 400'000'000'000});
        benchmark::DoNotOptimize(added);
        t += 3600;
    }
}
BENCHMARK(AddSample)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Measures reading alone; the 60 records, one a day, are written before the timed loop. Each holds
// 300 rules and 4,000 folders, so one pass brings back 240,000 folder entries.
void SizeRecords60x4000(benchmark::State& state) {
    Folder folder;
    auto store = HistoryStore::open(folder.path).value();
    for (int i = 0; i < 60; ++i) {
        SizeRecord r;
        r.date = start.adding(i * 86400.0);
        r.source = SizeRecord::Source::scan;
        r.root = "/";
        r.catalog = "abc";
        for (int k = 0; k < 300; ++k) r.rules["rule." + std::to_string(k)] = {123456789ULL * k, 987654321ULL, k};
        // Sizes start at exactly the folderThreshold set below and rise from there, so no folder
        // lies under it.
        for (int k = 0; k < 4000; ++k)
            r.folders["/Users/bob/Library/Application Support/Some App/folder" + std::to_string(k)] =
                500'000'000ULL + static_cast<std::uint64_t>(k) * 1'234'567;
        r.folderThreshold = 500'000'000;
        r.unreadableFolders = std::vector<std::string>{"/private/var/db"};
        (void)store->addSizeRecord(r);
    }
    for (auto _ : state) {
        // The range of 100 days reaches well past the last record on day 59, so all 60 must come
        // back.
        auto records = store->sizeRecords(SizeRecord::Source::scan, "/", start, start.adding(100 * 86400.0));
        if (!records || records->size() != 60) state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(records);
    }
}
BENCHMARK(SizeRecords60x4000)->Unit(benchmark::kMillisecond);

// Pruning uses up its data, so each iteration builds a new database with the timer paused. The
// first open exists to create the tables that the raw connection then fills.
void Prune500000Samples(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Folder folder;
        {
            auto store = HistoryStore::open(folder.path).value();
            (void)store;
        }
        // 500,000 samples, one every 3 minutes over about three years, two volumes.
        {
            std::string file = folder.path + "/history.sqlite";
            sqlite3* db = nullptr;
            sqlite3_open(file.c_str(), &db);
            // A single INSERT keeps the fill in one transaction. The %f gives seconds with
            // milliseconds, matching the stored date form; row 1, for example, is 180 s after the
            // first, on volume A with 7919 % 1000 = 919 available.
            const char* fill =
                "WITH RECURSIVE c(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM c WHERE i < 499999) "
                "INSERT INTO spaceSample (date, volumeUUID, capacity, available) "
                "SELECT strftime('%Y-%m-%d %H:%M:%f', 1700000000 + i * 180, 'unixepoch'), "
                "CASE i % 2 WHEN 1 THEN 'A' ELSE 'B' END, 1000, (i * 7919) % 1000 FROM c";
            if (sqlite3_exec(db, fill, nullptr, nullptr, nullptr) != SQLITE_OK) state.SkipWithError("fill failed");
            sqlite3_close(db);
        }
        auto store = HistoryStore::open(folder.path).value();
        state.ResumeTiming();
        // The time passed in is one 180 s step after the last sample.
        auto pruned = store->prune(support::Date::fromUnix(1'700'000'000.0 + 500'000 * 180.0));
        if (!pruned) state.SkipWithError(pruned.error().description().c_str());
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
}
// The count is fixed because the untimed fill would make a search for a suitable number of
// iterations slow.
BENCHMARK(Prune500000Samples)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
