// The inspector: a node card's model on a home-like scan (bar 2 ms), the contents rows of a folder
// of 1,000,000 children (bar 300 ms), the 2,000 rows alone (a folder of
// 2,000 children, bar 20 ms), and the index of 2,000 desktop entries (bar 50 ms) with one look-up
// (bar 10 µs).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "app/inspector/InspectorCardModels.h"
#include "app/item-sheet/ItemSheetModel.h"
#include "platform/desktop/DesktopApplications.h"
#include "rules/tests/TestSupport.h"
#include "support/testing/TempFolder.h"
#include "system-monitor/DesktopApps.h"

namespace {

using namespace app;
using node_model::NodeBatch;
using node_model::NodeKind;
using node_model::NodeSizes;
using node_model::NodeTable;
using rules::testing::makeMatcher;
using rules::testing::makeRule;

// The root path is read from scan.tree because `table` has been moved from by then. The revision
// is fixed at 1 and the date is a default one, so documents don't differ from run to run.
ScanDocument documentOf(NodeTable table, std::vector<rules::Rule> rules) {
    node_model::DiskScan scan{std::move(table), {}};
    scan.info.rootPath = scan.tree.rootPath();
    return ScanDocument::make(std::move(scan), makeMatcher(std::move(rules)), 1, support::Date{});
}

/// /Users/bob with Library/Caches holding 200 application folders of 500 files each, and a
/// folder "Wide" of `wide` files.
NodeTable homeTree(int wide) {
    NodeTable table("/Users/bob", NodeKind::directory, NodeSizes{}, 0, true);
    NodeBatch batch;
    batch.append("Library", NodeKind::directory, {}, {}, 0);
    batch.append("Wide", NodeKind::directory, {}, {}, 0);
    // The returned range follows the order of the batch: the first node is Library and the one
    // after it is Wide, which is how both are found again below.
    const auto top = table.appendChildren(batch, NodeID::root);
    // The batch is reused for each level and has to be emptied first, or the earlier children
    // would be appended again under the next parent.
    batch.removeAll();
    batch.append("Caches", NodeKind::directory, {}, {}, 0);
    const auto caches = table.appendChildren(batch, top[top.startIndex]);
    batch.removeAll();
    for (int i = 0; i < 200; ++i) batch.append("com.example.App" + std::to_string(i), NodeKind::directory, {}, {}, 0);
    const auto apps = table.appendChildren(batch, caches[caches.startIndex]);
    // A fixed seed gives the same file sizes on every run, which keeps timings comparable.
    std::uint64_t seed = 1;
    auto next = [&seed] {
        // Unsigned overflow wraps, which the generator relies on. Twenty of the upper bits are
        // kept, so sizes run from 0 to 1,048,575 bytes; the first one is 808,815.
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return (seed >> 40) & 0xFFFFF;
    };
    for (auto app : apps) {
        batch.removeAll();
        for (int k = 0; k < 500; ++k) {
            const auto bytes = next();
            batch.append("blob" + std::to_string(k) + ".db", NodeKind::file, {}, NodeSizes{bytes, bytes, 0}, 0);
        }
        table.appendChildren(batch, app);
    }
    batch.removeAll();
    for (int k = 0; k < wide; ++k) {
        const auto bytes = next();
        batch.append("file" + std::to_string(k) + ".txt", NodeKind::file, {}, NodeSizes{bytes, bytes, 0}, 0);
    }
    // With `wide` at 0, as the card benchmark has it, the folder stays in the tree but is empty.
    if (wide > 0) table.appendChildren(batch, top[top.startIndex + 1]);
    // Has to come after the last appendChildren: the folders were added with empty sizes and get
    // their totals from the files here.
    table.rollUpSizes();
    return table;
}

// Covers every second application folder, App0 to App198, so 100 of the 200 match a rule and the
// rest don't. App4, which the card benchmark looks up, has to remain among the covered ones.
std::vector<rules::Rule> homeRules() {
    std::vector<rules::Rule> rules;
    for (int i = 0; i < 200; i += 2)
        rules.push_back(
            makeRule("cache" + std::to_string(i), {"~/Library/Caches/com.example.App" + std::to_string(i)}));
    return rules;
}

// Argument 0 measures the root and 1 the folder App4. The document is static because the library
// may call the function several times while it settles on an iteration count. The evidence is
// loaded before the loop, so only nodeCard is timed.
void BM_NodeCardModel(benchmark::State& state) {
    static const ScanDocument document = documentOf(homeTree(0), homeRules());
    InspectorContext context;
    const bool root = state.range(0) == 0;
    const auto node =
        root ? NodeID::root : *document.scan.tree.nodeAtPath("/Users/bob/Library/Caches/com.example.App4");
    const auto evidence = NodeEvidence::load(document, node);
    for (auto _ : state) benchmark::DoNotOptimize(nodeCard(context, document, node, evidence));
    state.SetLabel(root ? "root with its evidence" : "an item with its evidence");
}
BENCHMARK(BM_NodeCardModel)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Asks for 2,000 rows out of a million children. Set against BM_ItemRowsOf2000Children, which
// returns as many rows from a folder of just that size, it shows what the extra children cost.
void BM_ItemRowsOfAMillionChildren(benchmark::State& state) {
    static const ScanDocument document = documentOf(homeTree(1'000'000), homeRules());
    const auto wide = *document.scan.tree.nodeAtPath("/Users/bob/Wide");
    for (auto _ : state) {
        auto list = ItemRow::rows(wide, SizeMode::allocated, state.range(0), document);
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(BM_ItemRowsOfAMillionChildren)->Arg(2000)->Unit(benchmark::kMillisecond);

/// The 2,000 rows alone: a folder of exactly 2,000 children.
void BM_ItemRowsOf2000Children(benchmark::State& state) {
    static const ScanDocument document = documentOf(homeTree(2000), homeRules());
    const auto wide = *document.scan.tree.nodeAtPath("/Users/bob/Wide");
    for (auto _ : state) benchmark::DoNotOptimize(ItemRow::rows(wide, SizeMode::allocated, 2000, document));
}
BENCHMARK(BM_ItemRowsOf2000Children)->Unit(benchmark::kMillisecond);

// The names run from org.example.App0 to org.example.App1999, and BM_DesktopLookup builds its ids
// by the same pattern. A change to one has to be made in the other.
struct DesktopFolder {
    support::testing::TempFolder folder{"pardle-desktop-bench"};
    DesktopFolder() {
        const auto applications = std::filesystem::path(folder.path()) / "usr/share/applications";
        std::filesystem::create_directories(applications);
        for (int i = 0; i < 2000; ++i) {
            std::ofstream out(applications / ("org.example.App" + std::to_string(i) + ".desktop"));
            // The German name gives the "de" passed by the benchmarks something to choose over the
            // plain Name.
            out << "[Desktop Entry]\nType=Application\nName=Example " << i << "\nName[de]=Beispiel " << i
                << "\nIcon=example\nExec=/usr/bin/example" << i << " %U\nCategories=Utility;\n";
        }
    }
};

/// The inspector's owner rows: the index of 2,000 desktop entries, then one look-up.
void BM_DesktopIndex(benchmark::State& state) {
    static DesktopFolder fixture;
    const std::vector<std::string> folders{fixture.folder.path() + "/usr/share/applications"};
    for (auto _ : state) {
        // Built anew in each iteration, since reading the folder into the index is the work being
        // measured. The count is used so that the result isn't discarded.
        platform::DesktopApplications applications(folders, {"de"});
        benchmark::DoNotOptimize(applications.count());
    }
}
// Counts the processor time of the whole process, so work done on other threads is included as
// well.
BENCHMARK(BM_DesktopIndex)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_DesktopLookup(benchmark::State& state) {
    static DesktopFolder fixture;
    platform::DesktopApplications applications({fixture.folder.path() + "/usr/share/applications"}, {"de"});
    std::vector<std::string> ids;
    for (int i = 0; i < 2000; ++i) ids.push_back("org.example.App" + std::to_string(i));
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(applications.displayName(ids[i]));
        // 7 and 2,000 have no common factor, so the steps reach all 2,000 ids before one repeats:
        // 0, 7 and so on to 1995, then 2, 9 and onward. Neighbouring look-ups therefore don't ask
        // for neighbouring ids.
        i = (i + 7) % ids.size();
    }
}
BENCHMARK(BM_DesktopLookup)->Unit(benchmark::kMicrosecond);

/// The process monitor's index of the same entries (it also resolves each entry's program).
void BM_ProcessMonitorDesktopIndex(benchmark::State& state) {
    // The two variables are overwritten before the loop, so the settings of the machine it runs on
    // don't decide which folders are read. They stay changed for the rest of the process.
    static DesktopFolder fixture;
    ::setenv("XDG_DATA_DIRS", "/usr/share", 1);
    ::setenv("XDG_DATA_HOME", "/nowhere", 1);
    for (auto _ : state) benchmark::DoNotOptimize(system_monitor::DesktopApps::load(fixture.folder.path(), "/nowhere"));
}
BENCHMARK(BM_ProcessMonitorDesktopIndex)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
BENCHMARK_MAIN();
