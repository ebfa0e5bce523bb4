// The history loader end to end: a real history file in a temporary support folder, seeded with
// daily records and with the records of two real scans of a fixture system, read by the model's
// loader into the page.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/history/SpaceHistoryFeature.h"
#include "app/history/tests/HistoryFixtures.h"
#include "app/shell/AppModel.h"
#include "history/HistoryStore.h"
#include "scanner/DiskScanner.h"
#include "support/testing/TempFolder.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using namespace app::testing;
using change_tracking::SizeRecord;

void writeBytes(const fs::path& path, std::size_t bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

struct Loader {
    support::testing::TempFolder folder{"pardle-history-loader"};
    fs::path root = fs::path(folder.path()) / "system";
    fs::path home = root / "Users/tester";
    std::shared_ptr<support::ManualExecutor> main = std::make_shared<support::ManualExecutor>();
    std::shared_ptr<support::ManualExecutor> background = std::make_shared<support::ManualExecutor>();
    std::shared_ptr<support::ManualClock> clock = std::make_shared<support::ManualClock>();
    std::shared_ptr<history::HistoryStore> store;
    rules::RuleCatalog catalog = *rules::RuleCatalog::loadBundled();
    std::unique_ptr<AppModel> model;

    explicit Loader(bool testRun = false) {
        fs::create_directories(home);
        clock->setNow(nyDate(0, 12));
        AppModelEnvironment environment;
        environment.mainExecutor = main;
        environment.backgroundExecutor = background;
        environment.clock = clock;
        environment.places = AppPlaces{rules::PathContext(root.string(), home.string()), root.string(),
                                       fs::path(folder.path()) / "support", root.string()};
        environment.scan.loadCatalog = [] { return rules::RuleCatalog::loadBundled(); };
        environment.spaceHistory.calendar = [] { return newYork(); };
        fillSpaceHistoryServices(environment);
        if (testRun) leaveOutUnderTestHost(environment);
        store = *history::HistoryStore::open(environment.places.supportFolder / "History");
        model = std::make_unique<AppModel>(SnapshotStore{folder.path() + "/support/Scans"},
                                           *platform::UserDefaults::suite("org.example.Pardle", folder.path()),
                                           std::nullopt, std::move(environment));
    }

    const HistoryPage& page() const { return model->spaceHistory().historyPage(); }

    /// Loads the page and runs the work until it is done.
    void load() {
        bool done = false;
        model->spaceHistory().load([&done] { done = true; });
        while (background->runAll() + main->runAll() > 0) {
        }
        EXPECT_TRUE(done);
    }

    /// A real scan of the fixture system as a scan record taken at the date.
    SizeRecord scan(support::Date date) {
        auto scanned = scanner::DiskScanner::scan(root.string(), scanner::ScanOptions{});
        EXPECT_TRUE(scanned);
        rules::RuleMatcher matcher(catalog, model->environment().places.context, rules::Denylist::builtIn(), date);
        const auto document = ScanDocument::make(std::move(*scanned), matcher, 1, date);
        auto record = SizeRecord::initFromScan(document.scan, document.analysis, document.matcher, true,
                                               SizeRecord::Space{100 * static_cast<std::int64_t>(GB), 0},
                                               SizeRecord::defaultFolderThreshold);
        record.date = date;
        return record;
    }

    /// A daily record of the catalog's first rules with sizes growing by the step.
    SizeRecord daily(support::Date date, std::uint64_t step) const {
        SizeRecord record;
        record.date = date;
        record.root = root.string();
        record.catalog = SizeRecord::catalogSignature(catalog.rules());
        record.fullDiskAccess = true;
        for (std::size_t i = 0; i < 3; ++i)
            record.rules[catalog.rules()[i].id] = {GB + step * 40 * MB * (i + 1), GB, 10};
        record.space = SizeRecord::Space{1000 * static_cast<std::int64_t>(GB),
                                         500 * static_cast<std::int64_t>(GB) - static_cast<std::int64_t>(step * GB)};
        return record;
    }
};

TEST(HistoryLoader, ComparesRealRecordsForAWeekAndSinceTheLastScan) {
    Loader loader;
    // Nine days of daily measurements.
    for (int k = 8; k >= 0; --k)
        ASSERT_TRUE(loader.store->addSizeRecord(loader.daily(nyDate(-k, 9), static_cast<std::uint64_t>(8 - k))));
    // Two scans of the fixture system; between them a cache grew by 15 MB.
    writeBytes(loader.home / ".cache/go-build/aa/entry", 2'000'000);
    writeBytes(loader.home / "Documents/Report.pdf", 50'000);
    ASSERT_TRUE(loader.store->addSizeRecord(loader.scan(nyDate(-1, 10))));
    writeBytes(loader.home / ".cache/go-build/bb/entry", 15'000'000);
    ASSERT_TRUE(loader.store->addSizeRecord(loader.scan(nyDate(0, 10))));

    loader.load();
    const auto& week = loader.page();
    EXPECT_TRUE(week.isLoaded);
    EXPECT_FALSE(week.problem);
    EXPECT_EQ(week.daily.size(), 9u);
    EXPECT_EQ(week.scans.size(), 2u);
    ASSERT_EQ(week.days.size(), 7u);
    ASSERT_TRUE(week.comparison);
    EXPECT_EQ(week.comparison->earlier().date, nyDate(-7, 9));  // the newest at or before a week ago
    ASSERT_FALSE(week.rows.empty());
    std::int64_t total = 0;
    for (const auto& row : week.rows) total += row.change;
    EXPECT_EQ(total, static_cast<std::int64_t>(7 * 40 * MB * (1 + 2 + 3)));

    loader.model->spaceHistory().setRange(HistoryPage::Range::sinceLastScan);
    loader.load();
    const auto& sinceScan = loader.page();
    ASSERT_TRUE(sinceScan.comparison);
    EXPECT_EQ(sinceScan.comparison->earlier().date, nyDate(-1, 10));
    ASSERT_EQ(sinceScan.rows.size(), 1u);
    const auto& grown = sinceScan.rows[0];
    EXPECT_GE(grown.change, 15'000'000);
    EXPECT_LT(grown.change, 16'000'000);
    EXPECT_TRUE(sinceScan.folderRows.empty());  // no folder of 500 MB
}

TEST(HistoryLoader, WindowRangeChangesAndFailures) {
    {  // Ten records before a week's window and three inside it: the newest seven older ones, then the three.
        Loader loader;
        for (int k = 0; k < 10; ++k) ASSERT_TRUE(loader.store->addSizeRecord(loader.daily(nyDate(-20 + k), 1)));
        for (int k = 0; k < 3; ++k) ASSERT_TRUE(loader.store->addSizeRecord(loader.daily(nyDate(-2 + k, 8), 2)));
        loader.load();
        ASSERT_EQ(loader.page().daily.size(), 10u);
        EXPECT_EQ(loader.page().daily.front().date, nyDate(-17));
        EXPECT_EQ(loader.page().daily.back().date, nyDate(0, 8));
        // A month looks back 31 days: all thirteen.
        loader.model->spaceHistory().setRange(HistoryPage::Range::month);
        loader.load();
        EXPECT_EQ(loader.page().daily.size(), 13u);
    }
    {  // A range changed while a load runs: that load leaves the page alone.
        Loader loader;
        ASSERT_TRUE(loader.store->addSizeRecord(loader.daily(nyDate(-1), 1)));
        loader.model->spaceHistory().load();
        loader.background->runAll();
        loader.model->spaceHistory().setRange(HistoryPage::Range::month);
        loader.main->runAll();
        EXPECT_FALSE(loader.page().isLoaded);
        EXPECT_TRUE(loader.page().daily.empty());
    }
    {  // No records: loaded, empty, no problem.
        Loader loader;
        loader.load();
        EXPECT_TRUE(loader.page().isLoaded);
        EXPECT_FALSE(loader.page().problem);
        EXPECT_TRUE(loader.page().daily.empty());
        EXPECT_FALSE(loader.page().comparison);
    }
    {  // Under a test run nothing loads.
        Loader loader(true);
        loader.load();
        EXPECT_FALSE(loader.page().isLoaded);
    }
    {  // A history written by a newer version: the problem, the records kept.
        Loader loader;
        // The page holds a record from before; the model's store (opened once per process) is
        // first opened on the replaced file.
        ASSERT_TRUE(loader.store->addSizeRecord(loader.daily(nyDate(-1), 1)));
        loader.model->spaceHistory().mutateHistoryPage([&](HistoryPage& page) {
            page.daily =
                *loader.store->sizeRecords(SizeRecord::Source::locations, loader.root.string(), nyDate(-2), nyDate(1));
        });
        ASSERT_EQ(loader.page().daily.size(), 1u);
        loader.store.reset();
        const auto file = fs::path(loader.folder.path()) / "support/History/history.sqlite";
        std::ofstream(file, std::ios::binary | std::ios::trunc) << "not a database at all, just some text";
        loader.load();
        ASSERT_TRUE(loader.page().problem);
        EXPECT_TRUE(loader.page().problem->starts_with("The history couldn't be read. Quit and reopen "));
        EXPECT_TRUE(loader.page().isLoaded);
        EXPECT_EQ(loader.page().daily.size(), 1u);
    }
}

}  // namespace
}  // namespace app
