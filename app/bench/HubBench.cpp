// The hub pages at size: building all eleven pages of a document of 1,000,000 nodes and 20,000
// Xcode items (bar 50 ms, off the GUI thread), the GUI thread's part once they are built (storing
// them and showing the 20,000-row page: bar 30 ms), selecting items among 100,000 (bar 5 ms), a
// reset and first paint of a 10,000-row table (bar 100 ms) and a re-sort of it (bar 20 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QPixmap>
#include <memory>
#include <string>

#include "app/hubs/HubBuilder.h"
#include "app/hubs/HubTable.h"
#include "app/hubs/HubView.h"
#include "app/hubs/HubsFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/shell/AppModel.h"
#include "app/shell/HubPageActions.h"
#include "rules/tests/TestSupport.h"
#include "support/testing/TempFolder.h"

namespace {

using namespace app;
using node_model::NodeBatch;
using node_model::NodeID;
using node_model::NodeKind;
using node_model::NodeSizes;
using node_model::NodeTable;

/// /Users/bob with `rules` folders of `items` folders (or files, without `filesEach`) each; rule
/// N, of group "xcode", matches the entries of folder N.
std::shared_ptr<const ScanDocument> makeDocument(int rules, int items, int filesEach) {
    NodeTable table("/Users/bob", NodeKind::directory, NodeSizes{}, 0, true);
    // Room for the larger of the two documents made here: 20 rules of 1,000 folders with 49 files
    // come to 1,000,021 nodes with the root.
    table.reserveCapacity(1'100'000, 12'000'000);
    NodeBatch batch;
    for (int r = 0; r < rules; ++r) batch.append("r" + std::to_string(r), NodeKind::directory, {}, {}, 0);
    const auto folders = table.appendChildren(batch, NodeID::root);
    // A fixed seed gives the same sizes in every run. The shift by 44 keeps the top 20 bits of the
    // 64-bit state and the added 1 rules out empty files, so sizes run from 1 to 1,048,576 bytes.
    std::uint64_t seed = 7;
    auto nextBytes = [&] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return (seed >> 44) + 1;
    };
    for (auto folder : folders) {
        batch.removeAll();
        for (int i = 0; i < items; ++i) {
            // Without `filesEach` the entries are files and carry their size themselves; otherwise
            // they are folders whose size comes from the files added below.
            if (filesEach == 0) {
                const auto bytes = nextBytes();
                batch.append("f" + std::to_string(i), NodeKind::file, {}, NodeSizes{bytes, bytes, bytes / 2}, 0);
            } else {
                batch.append("i" + std::to_string(i), NodeKind::directory, {}, {}, 0);
            }
        }
        const auto children = table.appendChildren(batch, folder);
        if (filesEach == 0) continue;
        for (auto child : children) {
            // Emptied for each item folder, since the same batch still holds the entries appended
            // before.
            batch.removeAll();
            for (int f = 0; f < filesEach; ++f) {
                const auto bytes = nextBytes();
                batch.append("x" + std::to_string(f), NodeKind::file, {}, NodeSizes{bytes, bytes, 0}, 0);
            }
            table.appendChildren(batch, child);
        }
    }
    // Must follow the last append: until then the item folders have no size.
    table.rollUpSizes();
    std::vector<rules::Rule> list;
    for (int r = 0; r < rules; ++r) {
        // The pattern matches the entries of the folder and not the folder itself, so r3 with
        // 1,000 entries gives 1,000 items.
        auto rule =
            rules::testing::makeRule("developer.xcode.bench" + std::to_string(r), {"~/r" + std::to_string(r) + "/*"});
        rule.group = "xcode";
        list.push_back(std::move(rule));
    }
    node_model::DiskScan scan{std::move(table), {}};
    // The table has been moved into the scan by now, and the scan's root path has to name the same
    // folder as the table's root.
    scan.info.rootPath = "/Users/bob";
    return std::make_shared<const ScanDocument>(
        ScanDocument::make(std::move(scan), rules::testing::makeMatcher(std::move(list)), 1, support::Date{}));
}

/// 1,000,000 nodes: 20 folders of 1,000 item folders of 49 files; 20,000 items.
const std::shared_ptr<const ScanDocument>& bigDocument() {
    // Built on first use and then shared, because making a million nodes takes far longer than
    // what is measured. A document of the wrong size aborts the program, as its timings would mean
    // nothing.
    static const auto made = [] {
        auto doc = makeDocument(20, 1000, 49);
        if (doc->scan.tree.count() < 1'000'000 || doc->analysis.items().size() != 20'000) std::abort();
        return doc;
    }();
    return made;
}

void BM_BuildPages(benchmark::State& state) {
    const auto& doc = bigDocument();
    HubLive live;
    for (auto _ : state) {
        // The document is ready before the loop starts. Freeing the pages at the end of each pass
        // is part of the measured time.
        auto pages = HubBuilder::buildPages(doc, live, AppleDataInputs{}, rules::testing::bob, SizeMode::allocated);
        if (pages.at(SidebarItem::xcode).rows.empty()) std::abort();
        benchmark::DoNotOptimize(pages);
    }
}
BENCHMARK(BM_BuildPages)->Unit(benchmark::kMillisecond);

void BM_ItemIndicesOf100000Items(benchmark::State& state) {
    // With no files below them, the 100,000 files are the items themselves, 1,000 for each of 100
    // rules.
    static const auto doc = makeDocument(100, 1000, 0);
    if (doc->analysis.items().size() != 100'000) std::abort();
    const HubBuilder builder{doc, rules::testing::bob, SizeMode::allocated};
    for (auto _ : state) benchmark::DoNotOptimize(builder.itemIndices({"xcode"}, {"developer.xcode.bench3"}));
}
BENCHMARK(BM_ItemIndicesOf100000Items)->Unit(benchmark::kMillisecond);

/// A model over the big document with manual executors, for the widgets.
struct Model {
    // Declared before the model, so it is destroyed after it and the model's folders exist as long
    // as the model does.
    support::testing::TempFolder folder{"pardle-hub-bench"};
    std::unique_ptr<AppModel> model;
    Model() {
        AppModelEnvironment env;
        // Manual executors hold queued work until told to run it. Nothing here does so, which
        // keeps the model's own background work out of the timings.
        env.mainExecutor = std::make_shared<support::ManualExecutor>();
        env.backgroundExecutor = std::make_shared<support::ManualExecutor>();
        env.clock = std::make_shared<support::ManualClock>();
        leaveOutUnderTestHost(env);
        env.places = AppPlaces{rules::testing::bob, "/", folder.path(), std::nullopt};
        model = std::make_unique<AppModel>(SnapshotStore{folder.path() + "/Scans"},
                                           *platform::UserDefaults::suite("org.example.Pardle", folder.path()),
                                           std::nullopt, std::move(env));
        model->scan().setDocument(bigDocument());
    }
};

/// 10,000 rows: 100 groups of 99 dated, removable items.
std::shared_ptr<const HubPage> tenThousandRows() {
    auto page = std::make_shared<HubPage>();
    page->offersRemoval = true;
    for (int g = 0; g < 100; ++g) {
        HubRow group;
        group.id = "group:" + std::to_string(g);
        group.title = "Group " + std::to_string(g);
        // The list of children is optional and must be set, even if empty, before items can be
        // pushed into it.
        group.children = std::vector<HubRow>();
        for (int i = 0; i < 99; ++i) {
            HubRow item;
            // Numbers are spaced 100 to a group while a group has only 99 items, so ids stay
            // unique: group 1 starts at 100, and 99 is left out.
            item.id = "item:" + std::to_string(g * 100 + i);
            // 37 and 99 share no factor, so each group gets every title from 0 to 98 once, out of
            // order: 0, 37, 74, 12. Sorting by name or by size then has real work to do.
            item.title = "Item " + std::to_string((i * 37) % 99);
            item.detail = "~/Library/Caches/com.example.app" + std::to_string(i);
            item.bytes = 1000 + std::uint64_t((i * 7919) % 1000);
            item.date = support::Date{double(i) * 86400};
            item.safety = rules::Rule::Safety::safe;
            item.removal = HubRemoval{HubRemoval::Items{{g * 100 + i}}};
            group.children->push_back(std::move(item));
        }
        page->rows.push_back(std::move(group));
    }
    page->revision = 1;
    return page;
}

void BM_TableResetAndFirstPaintOf10000Rows(benchmark::State& state) {
    Model model;
    const auto page = tenThousandRows();
    HubTable table(hubPageContext(*model.model), SidebarItem::caches);
    table.resize(900, 700);
    for (auto _ : state) {
        table.setPage(page);
        // Grabbing the viewport forces layout and painting into a pixmap although the table is
        // never shown on screen. The fixed size above sets how many rows are painted.
        benchmark::DoNotOptimize(table.viewport()->grab());
    }
}
BENCHMARK(BM_TableResetAndFirstPaintOf10000Rows)->Unit(benchmark::kMillisecond);

void BM_TableResortOf10000Rows(benchmark::State& state) {
    Model model;
    HubTable table(hubPageContext(*model.model), SidebarItem::caches);
    table.resize(900, 700);
    table.setPage(tenThousandRows());
    // The clicked column alternates between size and name, so each pass sorts by another column
    // than the one before.
    int column = HubTreeModel::size;
    for (auto _ : state) {
        // Emits the header's own signal, so the re-sort takes the same path as a user's click.
        Q_EMIT table.header()->sectionClicked(column);
        column = column == HubTreeModel::size ? HubTreeModel::name : HubTreeModel::size;
    }
}
BENCHMARK(BM_TableResortOf10000Rows)->Unit(benchmark::kMillisecond);

/// The GUI thread once a build of the big document is done: the pages stored, the Xcode page
/// (20,000 rows under "Other Xcode Data") handed to its view and shown.
void BM_GuiThreadPartOfABuild(benchmark::State& state) {
    Model model;
    // Built once outside the loop, as this work belongs to the background and is not part of the
    // figure.
    const auto pages =
        HubBuilder::buildPages(bigDocument(), HubLive{}, AppleDataInputs{}, rules::testing::bob, SizeMode::allocated);
    HubView view(hubPageContext(*model.model), SidebarItem::xcode);
    view.resize(900, 700);
    for (auto _ : state) {
        // Untimed preparation: the pages are emptied and the view refreshed, so that each pass
        // starts without a page. The copy is made here as well, so the timed part only moves the
        // pages in.
        state.PauseTiming();
        model.model->hubs().setHubPages({});
        view.refresh();
        auto copy = pages;
        state.ResumeTiming();
        model.model->hubs().setHubPages(std::move(copy));
        view.refresh();
        // The view must have reached the page itself; otherwise the pass would have timed a
        // placeholder.
        if (view.viewState() != HubViewState::page) std::abort();
    }
}
BENCHMARK(BM_GuiThreadPartOfABuild)->Unit(benchmark::kMillisecond);

}  // namespace
