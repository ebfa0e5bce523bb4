// The hub pages in the model at size: the selected, cleanup and chosen rows of a page of 10,000
// rows (bar 1 ms each; the page is flattened once per change of the pages, the sets placed on it
// once per change of the sets, also measured on its own), a review of 10,000
// removals (bar 5 ms), the GUI-thread part of a build outside the page builders (bar 1 ms), and
// reading one device backup folder (bar 1 ms).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "app/cleanup/CleanupFeature.h"
#include "app/hubs/AppleDataReaders.h"
#include "app/hubs/HubValues.h"
#include "app/hubs/HubsFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/shell/AppModel.h"
#include "platform/Logger.h"
#include "platform/plist/PropertyList.h"
#include "rules/tests/TestSupport.h"
#include "support/testing/TempFolder.h"

namespace {

using namespace app;
using node_model::NodeBatch;
using node_model::NodeID;
using node_model::NodeKind;
using node_model::NodeSizes;
using node_model::NodeTable;

// Has to stay a multiple of 100, because the page is made of `rowCount` / 100 groups of 100 rows.
// The document has as many files, so every row has an item to point at.
constexpr int rowCount = 10'000;

/// Drops every log line (the build's timing line would otherwise be measured with the journal).
struct Silent final : platform::LogSink {
    void write(const platform::LogRecord&) override {}
};

/// /home/bob/items with 10,000 files, each an item of one rule.
std::shared_ptr<const ScanDocument> itemsDocument() {
    NodeTable table("/home/bob", NodeKind::directory, NodeSizes{}, 0, true);
    NodeBatch batch;
    batch.append("items", NodeKind::directory, {}, {}, 0);
    const auto folders = table.appendChildren(batch, NodeID::root);
    batch.removeAll();
    for (int i = 0; i < rowCount; ++i)
        batch.append("f" + std::to_string(i), NodeKind::file, {}, NodeSizes{1000, 1000, 0}, 0);
    // The batch above held one folder, so the first id of the range is "items".
    table.appendChildren(batch, *folders.begin());
    table.rollUpSizes();
    node_model::DiskScan scan{std::move(table), {}};
    scan.info.rootPath = "/home/bob";
    // The matcher gets its own path context, so that "~" means /home/bob, the root of the table.
    auto matcher = rules::testing::makeMatcher({rules::testing::makeRule("bench.items", {"~/items/*"})},
                                               rules::PathContext("/", "/home/bob"));
    return std::make_shared<const ScanDocument>(ScanDocument::make(std::move(scan), matcher, 1, support::Date{}));
}

// One model with its page builders replaced. The members are destroyed in reverse order, so the
// model goes first, while the folder, the prepared pages and the executor it uses still exist.
struct Bench {
    support::testing::TempFolder folder{"pardle-hub-bench"};
    std::function<void(HubPages)> pendingBuild;
    // What the replaced builder hands out. It is moved from on each build, so a benchmark has to
    // fill it again before the next one.
    HubPages built;
    // Kept here as well as in the model, so that a benchmark can run the queued background work
    // when it chooses, outside the timing.
    std::shared_ptr<support::ManualExecutor> background = std::make_shared<support::ManualExecutor>();
    std::unique_ptr<AppModel> model;

    Bench() {
        AppModelEnvironment environment;
        environment.mainExecutor = std::make_shared<support::ManualExecutor>();
        environment.backgroundExecutor = background;
        // The system clock is a shared object that nobody here owns, so the pointer gets a deleter
        // that does nothing.
        environment.clock =
            std::shared_ptr<const support::Clock>(&support::SystemClock::shared(), [](const support::Clock*) {});
        environment.places =
            AppPlaces{rules::PathContext("/", "/home/bob"), "/home/bob", folder.file("Support"), std::nullopt};
        // Calls `done` at once with the prepared pages, which leaves only the model's own part of
        // a build to be measured. It captures `this`, so the object must stay where it was made.
        environment.hubs.buildHubPages = [this](FeatureServices&, HubBuildInputs, std::function<void(HubPages)> done) {
            done(std::move(built));
        };
        model = std::make_unique<AppModel>(SnapshotStore{folder.file("Scans")},
                                           *platform::UserDefaults::suite("org.example.Bench", folder.path()),
                                           std::nullopt, environment);
        model->scan().setDocument(itemsDocument());
    }

    /// 100 groups of 100 item rows; every row selected and chosen.
    void installPage() {
        // The set of ids gets the group rows too: 10,000 items and 100 groups make 10,100 ids, all
        // selected and all chosen, the largest case for this page.
        HubPage page;
        page.revision = 1;
        std::set<std::string> all;
        for (int g = 0; g < rowCount / 100; ++g) {
            HubRow group;
            group.id = "group:" + std::to_string(g);
            group.children.emplace();
            for (int i = 0; i < 100; ++i) {
                HubRow row;
                // The row's number is also the index of its item: row 5 of group 2 is item 205. It
                // stays below `rowCount`, so each removal names an item of the document.
                const std::int64_t index = g * 100 + i;
                row.id = "item:" + std::to_string(index);
                row.removal = HubRemoval{HubRemoval::Items{{index}}};
                row.note = "note";
                group.children->push_back(row);
                all.insert(row.id);
            }
            all.insert(group.id);
            page.rows.push_back(std::move(group));
        }
        // The page goes in first, then the two sets, whose ids refer to its rows.
        model->hubs().setHubPages({{SidebarItem::caches, page}});
        model->hubs().setHubSelection({{SidebarItem::caches, all}});
        model->hubs().setHubChosen({{SidebarItem::caches, all}});
    }
};

Bench& bench() {
    // One model serves all the benchmarks, so state carries over between them. That is why those
    // that read rows install the page again before they start.
    static Bench made;
    return made;
}

void BM_SelectedHubRows(benchmark::State& state) {
    auto& b = bench();
    b.installPage();
    // Pages and sets stay unchanged during the loop, so the cost of flattening and placing falls
    // on the first call and the average shows repeated lookups.
    for (auto _ : state) benchmark::DoNotOptimize(b.model->hubs().selectedHubRows(SidebarItem::caches));
}

void BM_HubRowsForCleanup(benchmark::State& state) {
    auto& b = bench();
    b.installPage();
    for (auto _ : state) benchmark::DoNotOptimize(b.model->hubs().hubRowsForCleanup(SidebarItem::caches));
}

void BM_ChosenHubRows(benchmark::State& state) {
    auto& b = bench();
    b.installPage();
    for (auto _ : state) benchmark::DoNotOptimize(b.model->hubs().chosenHubRows(SidebarItem::caches));
}

/// The first look after the selection changed: the selected ids are placed on the page again.
void BM_HubRowsForCleanupAfterASelectionChange(benchmark::State& state) {
    auto& b = bench();
    b.installPage();
    auto selection = b.model->hubs().hubSelection();
    for (auto _ : state) {
        state.PauseTiming();
        // Passing through the empty set makes the restored selection a real change, even though it
        // equals the one before. Both assignments are untimed; the lookup that follows bears the
        // cost.
        b.model->hubs().setHubSelection({});
        b.model->hubs().setHubSelection(selection);
        state.ResumeTiming();
        benchmark::DoNotOptimize(b.model->hubs().hubRowsForCleanup(SidebarItem::caches));
    }
}

void BM_ReviewHubRemovals(benchmark::State& state) {
    auto& b = bench();
    std::vector<HubRemoval> removals;
    HubRemovalNotes notes;
    for (std::int64_t i = 0; i < rowCount; ++i) {
        removals.push_back(HubRemoval{HubRemoval::Items{{i}}});
        // Notes are keyed by removal. Each removal names a different item, so there are 10,000
        // notes, though only seven different texts, "note 0" to "note 6".
        notes.emplace(removals.back(), "note " + std::to_string(i % 7));
    }
    for (auto _ : state) {
        b.model->hubs().reviewHubRemovals(removals, notes);
        state.PauseTiming();
        // Checked while the timer is stopped: the review must exist and hold one note for each
        // removal.
        if (!b.model->cleanup().review() || b.model->cleanup().review()->notes.size() != rowCount)
            state.SkipWithError("no review with its notes");
        // Closed again, so that each pass opens a new review.
        b.model->cleanup().closeCleanupReview();
        state.ResumeTiming();
    }
}

void BM_BuildHubPagesOnTheGUIThread(benchmark::State& state) {
    // Has to live until the end of the function, so that the log lines of every build in the loop
    // are dropped.
    platform::ScopedLogSink silent(std::make_shared<Silent>());
    auto& b = bench();
    b.installPage();
    const HubPages pages = b.model->hubs().hubPages();
    HubPages eleven;
    // Walks the sidebar items by number, which relies on xcode to largeFiles being consecutive
    // values. Each gets a copy of the same page, so every one of them carries the full 10,000 item
    // rows.
    for (int item = static_cast<int>(SidebarItem::xcode); item <= static_cast<int>(SidebarItem::largeFiles); ++item)
        eleven[static_cast<SidebarItem>(item)] = pages.at(SidebarItem::caches);
    for (auto _ : state) {
        state.PauseTiming();
        b.background->runAll();  // frees the pages the last build replaced
        // The last build moved the pages out, so they are copied in again, outside the timing.
        b.built = eleven;
        state.ResumeTiming();
        b.model->hubs().buildHubPages();
    }
    // Frees what the last pass left queued, so that it does not weigh on the next benchmark using
    // this model.
    b.background->runAll();
}

void BM_DeviceBackupLoad(benchmark::State& state) {
    support::testing::TempFolder folder{"pardle-backup-bench"};
    using platform::PlistValue;
    platform::PlistDictionary info{{"Device Name", PlistValue{std::string("Bob's iPhone")}},
                                   {"Product Type", PlistValue{std::string("iPhone15,2")}},
                                   {"Product Version", PlistValue{std::string("17.5")}},
                                   {"Last Backup Date", PlistValue{platform::PlistDate{7e8}}}};
    platform::PlistDictionary manifest{
        {"IsEncrypted", PlistValue{true}},
        {"Lockdown", PlistValue{platform::PlistDictionary{{"DeviceName", PlistValue{std::string("Bob's iPhone")}}}}}};
    // The stream is a temporary and closes at the end of the statement, so both files are complete
    // before the first load. They are written once, and each pass reads them again.
    std::ofstream(folder.file("Info.plist")) << platform::xmlPropertyList(PlistValue{info});
    std::ofstream(folder.file("Manifest.plist")) << platform::xmlPropertyList(PlistValue{manifest});
    for (auto _ : state) benchmark::DoNotOptimize(DeviceBackup::load(folder.path()));
}

BENCHMARK(BM_SelectedHubRows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HubRowsForCleanup)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChosenHubRows)->Unit(benchmark::kMicrosecond);
// The iteration count is fixed because only timed work counts when the library picks one; with
// most of each pass untimed, it would choose far too many.
BENCHMARK(BM_HubRowsForCleanupAfterASelectionChange)->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReviewHubRemovals)->Unit(benchmark::kMicrosecond);
// Fixed for the same reason: copying and freeing the pages between passes takes much longer than
// the build that is timed.
BENCHMARK(BM_BuildHubPagesOnTheGUIThread)->Iterations(30)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DeviceBackupLoad)->Unit(benchmark::kMicrosecond);

}  // namespace
