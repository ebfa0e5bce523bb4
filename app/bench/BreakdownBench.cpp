// The breakdown and hub values at size: the three tables of a document of 1,000,000 items matched
// by 500 rules (bar 150 ms, off the GUI thread), a reset of the breakdown page's table model with
// 100,000 rows (bar 50 ms), flattening and collecting the removals of 10,000 hub rows (bar 1 ms
// each), and the selection bar's content over 10,000 chosen rows (bar 1 ms).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <memory>
#include <set>
#include <string>

#include "app/hubs/Breakdown.h"
#include "app/hubs/BreakdownView.h"
#include "app/hubs/HubControlsPresenter.h"
#include "rules/tests/TestSupport.h"

namespace {

using namespace app;
using node_model::NodeBatch;
using node_model::NodeID;
using node_model::NodeKind;
using node_model::NodeSizes;
using node_model::NodeTable;

// The two multiply to 1,000,000 items. BM_MakeTables checks the analysis against the same product,
// so changing either keeps the check right.
constexpr int ruleCount = 500;
constexpr int itemsPerRule = 2'000;

/// /Users/bob with 500 folders of 2,000 files each; rule N matches the files of folder N.
std::shared_ptr<const ScanDocument> largeDocument() {
    NodeTable table("/Users/bob", NodeKind::directory, NodeSizes{}, 0, true);
    NodeBatch batch;
    for (int r = 0; r < ruleCount; ++r) batch.append("r" + std::to_string(r), NodeKind::directory, {}, {}, 0);
    // The returned ids are the new folders in the order they were appended, and the loop below
    // gives each one its files.
    const auto folders = table.appendChildren(batch, NodeID::root);
    std::uint64_t seed = 11;
    for (auto folder : folders) {
        // The batch is used again for each folder. Without emptying it, a folder would also get
        // the entries appended before, starting with the 500 folders themselves.
        batch.removeAll();
        for (int i = 0; i < itemsPerRule; ++i) {
            // A fixed seed and unsigned arithmetic that wraps give the same sizes on each run, so
            // timings can be compared.
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            // The shift leaves the top 24 bits, and adding 1 keeps a file from being empty, so
            // sizes run from 1 to 16,777,216.
            const std::uint64_t bytes = (seed >> 40) + 1;
            batch.append("f" + std::to_string(i), NodeKind::file, {}, NodeSizes{bytes, bytes / 2, 0}, 0);
        }
        table.appendChildren(batch, folder);
    }
    // Must follow the last append: the folders were added with empty sizes and get their totals
    // from their files here.
    table.rollUpSizes();
    std::vector<rules::Rule> rules;
    for (int r = 0; r < ruleCount; ++r) {
        auto rule = rules::testing::makeRule("rule." + std::to_string(r), {"~/r" + std::to_string(r) + "/*"});
        // Integer division puts ten rules in a group, so rules 30 to 39 are in group.3 and the 500
        // rules make 50 groups.
        rule.group = "group." + std::to_string(r / 10);
        rules.push_back(std::move(rule));
    }
    node_model::DiskScan scan{std::move(table), {}};
    scan.info.rootPath = "/Users/bob";
    return std::make_shared<const ScanDocument>(
        ScanDocument::make(std::move(scan), rules::testing::makeMatcher(std::move(rules)), 1, support::Date{}));
}

// The static is built on the first call and shared by the benchmarks that use it. They call this
// before their loop, so the building isn't timed.
const ScanDocument& document() {
    static const auto made = largeDocument();
    return *made;
}

void BM_MakeTables(benchmark::State& state) {
    const auto& doc = document();
    // Stops the run if the rules didn't match each file exactly as planned, since the time would
    // then be for a different amount of work.
    if (doc.analysis.items().size() != std::size_t(ruleCount) * itemsPerRule) std::abort();
    for (auto _ : state) benchmark::DoNotOptimize(Breakdown::makeTables(doc, SizeMode::allocated, 2));
}
BENCHMARK(BM_MakeTables)->Unit(benchmark::kMillisecond);

// The analysis's grouping alone (three passes over the items, one per table).
void BM_GroupTotals(benchmark::State& state) {
    const auto& doc = document();
    for (auto _ : state) {
        benchmark::DoNotOptimize(doc.analysis.systemDataGroups());
        benchmark::DoNotOptimize(doc.analysis.developerDataGroups());
        benchmark::DoNotOptimize(doc.analysis.appleDataGroups());
    }
}
BENCHMARK(BM_GroupTotals)->Unit(benchmark::kMillisecond);

void BM_BreakdownModelReset(benchmark::State& state) {
    // 100,000 rows: 100 groups of 10 rules of 99 items.
    std::vector<BreakdownRow> rows;
    // Item ids can't collide, because i stays below 1,000 and r * 1,000 + i below 100,000: group
    // 2, rule 3, item 4 gets 203,004. The sizes add up as well, with 98 items of 1,000 making a
    // rule's 98,000 and ten rules a group's 980,000.
    for (int g = 0; g < 100; ++g) {
        std::vector<BreakdownRow> rules;
        for (int r = 0; r < 10; ++r) {
            std::vector<BreakdownRow> items;
            for (int i = 0; i < 98; ++i)
                items.push_back(BreakdownRow{
                    BreakdownRowKey{BreakdownRowKey::Item{NodeID(std::uint32_t(g * 100'000 + r * 1'000 + i))}},
                    "~/Library/Caches/com.example.app" + std::to_string(i), "Rule", 1000, 0.01,
                    rules::Rule::Safety::safe, std::nullopt});
            rules.push_back(BreakdownRow{BreakdownRowKey{BreakdownRowKey::Rule{std::to_string(g * 10 + r)}}, "Rule",
                                         "98 items", 98'000, 0.1, rules::Rule::Safety::safe, std::move(items)});
        }
        rows.push_back(BreakdownRow{BreakdownRowKey{BreakdownRowKey::Group{std::to_string(g)}}, "Group", std::nullopt,
                                    980'000, 0.01, std::nullopt, std::move(rules)});
    }
    BreakdownModel model(QStringLiteral("% of Total"));
    for (auto _ : state) {
        // The model takes the rows by move, so each iteration needs its own copy. The clock is
        // stopped meanwhile, because copying this many strings would swamp the reset.
        state.PauseTiming();
        auto copy = rows;
        state.ResumeTiming();
        model.setRows(std::move(copy));
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_BreakdownModelReset)->Unit(benchmark::kMillisecond);

/// 10,000 hub rows: 100 groups of 100 removable items.
std::vector<HubRow> hubRows() {
    std::vector<HubRow> rows;
    for (int g = 0; g < 100; ++g) {
        HubRow group;
        group.id = "group:" + std::to_string(g);
        group.children = std::vector<HubRow>();
        // 99 items and their group row make 100 rows, hence 10,000 over 100 groups. The ids skip
        // one number per group (98, then 100) and stay unique.
        for (int i = 0; i < 99; ++i) {
            HubRow item;
            item.id = "item:" + std::to_string(g * 100 + i);
            item.title = "Item";
            item.bytes = 1000 + std::uint64_t(i);
            // True for 15 of a group's 99 items (0, 7, up to 98), so both kinds of row are mixed
            // in the bar's content.
            item.usesCommand = i % 7 == 0;
            item.removal = HubRemoval{HubRemoval::Items{{g * 100 + i}}};
            group.children->push_back(std::move(item));
        }
        rows.push_back(std::move(group));
    }
    return rows;
}

void BM_HubFlattenAll(benchmark::State& state) {
    const auto rows = hubRows();
    for (auto _ : state) benchmark::DoNotOptimize(HubRow::flattenAll(rows));
}
BENCHMARK(BM_HubFlattenAll)->Unit(benchmark::kMicrosecond);

void BM_HubRemovals(benchmark::State& state) {
    // One more group on top lets a single call collect the removals from two levels down, 9,900 in
    // all.
    HubRow top;
    top.id = "group:top";
    top.children = hubRows();
    for (auto _ : state) benchmark::DoNotOptimize(HubRow::removals(top));
}
BENCHMARK(BM_HubRemovals)->Unit(benchmark::kMicrosecond);

void BM_HubBarOfTenThousandChosenRows(benchmark::State& state) {
    const auto rows = hubRows();
    // Group rows are given no removal, so the set ends up with the 9,900 item ids. Finding the
    // chosen rows again from these ids is part of the timed work below, together with making the
    // bar.
    std::set<std::string> chosen;
    for (const HubRow* row : HubRow::flattenAll(rows))
        if (row->removal) chosen.insert(row->id);
    for (auto _ : state)
        benchmark::DoNotOptimize(HubControlsPresenter::bar(HubControlsPresenter::chosenRows(rows, chosen), false));
}
BENCHMARK(BM_HubBarOfTenThousandChosenRows)->Unit(benchmark::kMicrosecond);

}  // namespace
