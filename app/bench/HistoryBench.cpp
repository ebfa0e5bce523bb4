// The What Changed page's model and the growth baselines: rebuilding the page of a month of 60
// records (bar 1 ms) and of two scans with 60 changed folders (bar 1 ms), classifying 10,000,000
// nodes (bar 60 ms), the baseline of 100,000 nodes of 10 MB or more (bar 300 ms), its encoding
// and durable write (bar 200 ms), its decoding, and a store's load of the baseline of a scan
// recorded already (the current and the previous file read); and the baselines of a scan with a
// chain of 10,000 folders one inside the other: the sizes of both files (bar 1 MB each) and a
// relaunch's lookup and classification.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>

#include "app/bench/HistoryCatalog.h"
#include "app/history/GrowthStore.h"
#include "app/history/HistoryPage.h"
#include "node-model/NodeBatch.h"
#include "platform/WriteFile.h"
#include "support/testing/TempFolder.h"

namespace {

using namespace app;
using change_tracking::SizeRecord;
using node_model::NodeBatch;
using node_model::NodeID;
using node_model::NodeKind;
using node_model::NodeSizes;
using node_model::NodeTable;

constexpr std::uint64_t MB = 1'000'000;
// A fixed moment instead of the clock, so every run rebuilds the page from the same record dates.
// All the record dates below are counted back from it.
const support::Date now = support::Date::fromUnix(1797483600.0 + 12 * 3600);

// Makes one record whose figures follow from `step` alone, so records of neighbouring steps differ
// by a known amount. Rule r gets 1000 + (r % 7) * step * 3 MB: at step 10, r3 has 1090 MB, while
// r0, r7 and r14 stay at 1000 MB at every step. The page therefore has both changed and unchanged
// rules to sort out.
SizeRecord record(support::Date date, int step, SizeRecord::Source source) {
    SizeRecord made;
    made.date = date;
    made.source = source;
    made.root = "/";
    made.catalog = "sig";
    for (int r = 0; r < 20; ++r)
        made.rules["r" + std::to_string(r)] = {static_cast<std::uint64_t>(1000 + (r % 7) * step * 3) * MB, MB, 1};
    // Signed arithmetic, because the second figure shrinks by 50 MB a step: 500,000 MB at step 0
    // and 497,050 MB at step 59.
    made.space = SizeRecord::Space{1'000'000 * static_cast<std::int64_t>(MB),
                                   500'000 * static_cast<std::int64_t>(MB) - step * 50 * static_cast<std::int64_t>(MB)};
    return made;
}

void BM_RebuildMonthOf60Records(benchmark::State& state) {
    HistoryPage page;
    page.range = HistoryPage::Range::month;
    page.catalog = app_bench::historyCatalog();
    // Two records a day, oldest first: the first lies 30 days before `now` and the last, at i =
    // 59, half a day before it.
    for (int i = 0; i < 60; ++i)
        page.daily.push_back(record(now.adding(-30 * 86400 + i * 43200.0), i, SizeRecord::Source::locations));
    const auto calendar = HistoryCalendar("America/New_York", "en_US");
    for (auto _ : state) {
        // The same page is rebuilt over and over from unchanged records, so the records and the
        // calendar are made outside the loop and only the rebuild is timed.
        page.rebuild(now, calendar);
        benchmark::DoNotOptimize(page.rows.data());
    }
    // Guards against timing an empty rebuild: the 60 records must come out as 30 days with at
    // least one row, or the run is reported as an error.
    if (page.days.size() != 30 || page.rows.empty()) state.SkipWithError("no rows");
}
BENCHMARK(BM_RebuildMonthOf60Records)->Unit(benchmark::kMicrosecond);

void BM_RebuildSinceLastScanWith60Folders(benchmark::State& state) {
    HistoryPage page;
    page.range = HistoryPage::Range::sinceLastScan;
    page.catalog = app_bench::historyCatalog();
    page.context = rules::PathContext("/", "/home/bob");
    // Six scans a day apart, from six days before `now` to one day before it, oldest first.
    for (int scan = 0; scan < 6; ++scan) {
        auto made = record(now.adding(-86400.0 * (6 - scan)), scan, SizeRecord::Source::scan);
        made.folderThreshold = 500 * MB;
        // Folder f grows by (f + 1) * 40 MB from one scan to the next, so between the last two
        // scans f0 gains 40 MB and f59 gains 2,400 MB. Every size is at least 1000 MB, above the
        // threshold of 500 MB set on the record. The folders lie six to a parent, p0 to p9.
        for (int f = 0; f < 60; ++f)
            made.folders["/home/bob/Projects/p" + std::to_string(f / 6) + "/f" + std::to_string(f)] =
                static_cast<std::uint64_t>(1000 + scan * (f + 1) * 40) * MB;
        page.scans.push_back(std::move(made));
    }
    const auto calendar = HistoryCalendar("America/New_York", "en_US");
    for (auto _ : state) {
        page.rebuild(now, calendar);
        benchmark::DoNotOptimize(page.folderRows.data());
    }
    if (page.folderRows.empty()) state.SkipWithError("no folder rows");
}
BENCHMARK(BM_RebuildSinceLastScanWith60Folders)->Unit(benchmark::kMicrosecond);

/// folders × files: files of 1 MB, every `bigEvery`-th of `bigSize`.
NodeTable table(int folders, int files, int bigEvery, std::uint64_t bigSize) {
    NodeTable made("/data", NodeKind::directory, NodeSizes{}, 0, false);
    // One node for each file, one for each folder and one for the root: 10,000 folders of 999
    // files need 10,000 * 1,000 + 1 nodes.
    made.reserveCapacity(static_cast<std::size_t>(folders) * static_cast<std::size_t>(files + 1) + 1,
                         static_cast<std::size_t>(folders) * static_cast<std::size_t>(files) * 8);
    NodeBatch batch;
    for (int f = 0; f < folders; ++f) batch.append("d" + std::to_string(f), NodeKind::directory, {}, {}, 0);
    const auto made1 = made.appendChildren(batch, NodeID::root);
    // Counts files across all folders and is not reset for each one, so `bigEvery` applies to the
    // whole table. With 999 files a folder and every 1000th big, the big file moves on one place
    // from folder to folder: first in d0, second in d1.
    int n = 0;
    for (auto folder : made1) {
        // The batch is reused for each folder and must be emptied first, or the files of the
        // folders before would be appended again.
        batch.removeAll();
        for (int i = 0; i < files; ++i, ++n) {
            const std::uint64_t size = n % bigEvery == 0 ? bigSize : MB;
            batch.append("f" + std::to_string(i), NodeKind::file, {}, NodeSizes{size, size, 0}, 0);
        }
        made.appendChildren(batch, folder);
    }
    // Folders are appended with no size of their own and get their totals here, so this has to
    // follow the last append.
    made.rollUpSizes();
    return made;
}

void BM_ClassifyTenMillionNodes(benchmark::State& state) {
    // Static, because the library calls a benchmark function several times while it settles the
    // iteration count, and a table of 10,000,001 nodes should be built only once.
    static const NodeTable big = table(10'000, 999, 1000, 30 * MB);
    auto baseline = makeGrowthBaseline(big, support::Date{});
    // Halving the recorded sizes makes every node in the baseline look twice as big as before, so
    // the classification has growth to find.
    for (auto& [path, size] : baseline.allocated) size = size / 2;
    for (auto _ : state) benchmark::DoNotOptimize(classifyGrowth(big, node_model::SizeMode::allocated, baseline));
    state.counters["nodes"] = static_cast<double>(big.count());
}
BENCHMARK(BM_ClassifyTenMillionNodes)->Unit(benchmark::kMillisecond);

// Shared by the baseline benchmarks and built on first use. With `bigEvery` 1 every file has 12
// MB, so 100,000 files, their 1,000 folders and the root all reach the 10 MB mark.
const NodeTable& hundredThousandBig() {
    static const NodeTable made = table(1'000, 100, 1, 12 * MB);
    return made;
}

void BM_MakeBaselineOf100000Nodes(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(makeGrowthBaseline(hundredThousandBig(), support::Date{}));
}
BENCHMARK(BM_MakeBaselineOf100000Nodes)->Unit(benchmark::kMillisecond);

void BM_EncodeAndWriteBaselineOf100000Nodes(benchmark::State& state) {
    // The baseline is made before the loop; only the encoding and the replacement of the same file
    // are timed.
    const auto baseline = makeGrowthBaseline(hundredThousandBig(), support::Date{});
    support::testing::TempFolder folder("pardle-growth-bench");
    const auto path = folder.path() + "/growth-current.plist";
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto encoded = encodeGrowthBaseline(baseline);
        bytes = encoded->size();
        if (!platform::replaceFile(path, *encoded)) state.SkipWithError("write failed");
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_EncodeAndWriteBaselineOf100000Nodes)->Unit(benchmark::kMillisecond);

void BM_DecodeBaselineOf100000Nodes(benchmark::State& state) {
    const auto encoded = encodeGrowthBaseline(makeGrowthBaseline(hundredThousandBig(), support::Date{}));
    std::size_t count = 0;
    for (auto _ : state) {
        const auto decoded = decodeGrowthBaseline(*encoded);
        // A failed decode counts as 0 entries, so the check after the loop reports it instead of
        // timing a failure.
        count = decoded ? decoded->allocated.size() : 0;
    }
    if (count < 100'000) state.SkipWithError("wrong count");
}
BENCHMARK(BM_DecodeBaselineOf100000Nodes)->Unit(benchmark::kMillisecond);

void BM_LoadRecordedBaselineOf100000Nodes(benchmark::State& state) {
    support::testing::TempFolder folder("pardle-growth-bench");
    const GrowthStore store(folder.path());
    // The order of the two saves matters: the scan of date 200 must be the latest one recorded
    // when the loop asks for its baseline. Halving the older sizes comes after the entries were
    // picked, so it changes their values but not their number.
    auto older = makeGrowthBaseline(hundredThousandBig(), support::Date{100});
    for (auto& [path, size] : older.allocated) size /= 2;
    const auto newer = makeGrowthBaseline(hundredThousandBig(), support::Date{200});
    if (!store.save(older) || !store.save(newer)) state.SkipWithError("save failed");
    std::size_t count = 0;
    for (auto _ : state) {
        const auto loaded = store.loadBaseline(hundredThousandBig(), support::Date{200});
        count = loaded ? loaded->allocated.size() : 0;
    }
    if (count < 100'000) state.SkipWithError("wrong count");
}
BENCHMARK(BM_LoadRecordedBaselineOf100000Nodes)->Unit(benchmark::kMillisecond);

/// 1,000 folders of 20 files of 1 MB (every 7th of 12 MB) beside a chain of 10,000 folders one
/// inside the other with a file of `bottom` bytes at its bottom: the shape of a runaway build or a
/// backup tool's recursion.
NodeTable deepChain(std::uint64_t bottom) {
    NodeTable made("/data", NodeKind::directory, NodeSizes{}, 0, false);
    made.reserveCapacity(1'000 * 21 + 10'010, 1'000 * 21 * 8 + 20'000);
    NodeBatch batch;
    for (int f = 0; f < 1'000; ++f) batch.append("d" + std::to_string(f), NodeKind::directory, {}, {}, 0);
    // Appended last, so that its id is the last of the range; the loop below and the start of the
    // chain both rely on that.
    batch.append("deep", NodeKind::directory, {}, NodeSizes{4096, 0, 0}, 0);
    const auto top = made.appendChildren(batch, NodeID::root);
    int n = 0;
    for (auto folder : top) {
        // Stops before "deep", which gets the chain instead of 20 files.
        if (folder.value == top.endIndex - 1) break;
        batch.removeAll();
        for (int i = 0; i < 20; ++i, ++n) {
            const std::uint64_t size = n % 7 == 0 ? 12 * MB : MB;
            batch.append("f" + std::to_string(i), NodeKind::file, {}, NodeSizes{size, size, 0}, 0);
        }
        made.appendChildren(batch, folder);
    }
    NodeID at(static_cast<std::uint32_t>(top.endIndex - 1));
    for (int level = 0; level < 10'000; ++level) {
        batch.removeAll();
        batch.append("d", NodeKind::directory, {}, NodeSizes{4096, 0, 0}, 0);
        // Each level adds a single folder, so the first id of the returned range is the parent of
        // the next level. The loop avoids recursion, which a chain this deep would strain.
        at = *made.appendChildren(batch, at).begin();
    }
    batch.removeAll();
    batch.append("big", NodeKind::file, {}, NodeSizes{bottom, bottom, 0}, 0);
    made.appendChildren(batch, at);
    // Carries the bottom file's size up through all 10,000 levels, which makes every folder of the
    // chain big enough for the baseline.
    made.rollUpSizes();
    return made;
}

/// The chain's two scans saved and the second's baseline looked up, as a relaunch does: the files'
/// sizes, and the time of the lookup and of classifying the scan against what it returned.
void BM_DeepChainBaselineSaveLoadAndClassify(benchmark::State& state) {
    static const NodeTable first = deepChain(300 * MB), second = deepChain(1400 * MB);
    support::testing::TempFolder folder("pardle-growth-bench");
    const GrowthStore store(folder.path());
    // Nothing is saved explicitly here: looking up a baseline also records the scan asked about.
    // The first lookup must find nothing, and the second must find what the first one left.
    if (store.loadBaseline(first, support::Date{100})) state.SkipWithError("a baseline before the first scan");
    if (!store.loadBaseline(second, support::Date{200})) state.SkipWithError("no baseline for the second scan");
    std::size_t grew = 0;
    for (auto _ : state) {
        // Asks again for a scan already recorded. The answer must still be the first scan's sizes;
        // compared with its own, the second scan would show no growth.
        const auto loaded = store.loadBaseline(second, support::Date{200});
        const auto classes = classifyGrowth(second, node_model::SizeMode::allocated, *loaded);
        grew = static_cast<std::size_t>(
            std::count(classes.begin(), classes.end(), static_cast<std::uint8_t>(GrowthClass::grewALot)));
    }
    // The bottom file went from 300 MB to 1400 MB, and each folder above it grew by the same 1100
    // MB, so at least the 10,000 chain folders must be classed as grown a lot.
    if (grew < 10'000) state.SkipWithError("the chain's folders are not judged as grown");
    // The file sizes are read while `folder` is still alive, since the temporary folder goes away
    // at the end of the function.
    for (const auto name : {GrowthStore::currentName, GrowthStore::previousName})
        state.counters[std::string(name)] =
            static_cast<double>(std::filesystem::file_size(std::filesystem::path(folder.path()) / std::string(name)));
    state.counters["nodes"] = static_cast<double>(second.count());
}
BENCHMARK(BM_DeepChainBaselineSaveLoadAndClassify)->Unit(benchmark::kMillisecond);

}  // namespace

// Defines `main`, so this file has to be linked as a program of its own.
BENCHMARK_MAIN();
