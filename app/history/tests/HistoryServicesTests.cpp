// The application's scans in a real history database in a temporary support folder, and the What
// Changed page's load: which scans are recorded and with what conditions, the look-back windows,
// the records kept before them, a range changed during a load, the problem text, and the reload
// after a recording on the What Changed page only.

#include <gtest/gtest.h>

#include <fstream>

#include "app/core/AppAppearance.h"
#include "app/history/HistoryServices.h"
#include "app/history/SpaceHistoryFeature.h"
#include "app/panel-agent/PanelAgentFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/scan/ScanLocations.h"
#include "app/testing/ScanTestHarness.h"

namespace app::testing {
namespace {

using change_tracking::SizeRecord;

// Runs the application model against a real history store on disk and reads the results back
// through separately opened stores. A scan goes through the model, which records it when it covers
// the scan root; a load goes the other way, from the store onto the history page. Work is queued
// on the harness's executor, so a test has to pump it, or wait for a completion callback, before
// it looks at the store or the page. The model, the seeded records and the tests' own store
// handles meet in one folder, and the dates count back from one fixed instant.
constexpr double day = 86'400;
// Seeded dates and the model's clock both start from this instant, so a record's age in days comes
// out the same on whatever day the tests run.
const support::Date now{800'000'000};

// The members are initialised in the order written, and `tree` calls into `scan`, so `scan` has to
// stay first.
struct HistoryHarness {
    ScanHarness scan;
    std::string tree = scan.makeTree();
    // Read once, inside `model()`, so a test has to set it before it builds the model.
    bool runningTests = false;

    HistoryHarness() { scan.clock->setNow(now); }

    // Builds a model whose scan root is the given path. Two kinds of root are used below: the
    // temporary tree, for scans that should be recorded, and "/", for loads of seeded records.
    std::unique_ptr<AppModel> model(const std::string& scanRoot) {
        auto environment = scan.environment();
        environment.places.scanRoot = scanRoot;
        useHistoryServices(environment.spaceHistory);
        // This has to follow `useHistoryServices`, because it takes back what that call put into
        // the environment; the other way round the services would be in place again.
        if (runningTests) leaveOutUnderTestHost(environment);
        return std::make_unique<AppModel>(scan.store(), scan.defaults(), std::nullopt, std::move(environment));
    }
    // Gives the path without creating anything, so a test can also ask whether the folder exists
    // at all.
    std::filesystem::path historyFolder() const {
        return std::filesystem::path(scan.folder.path()) / "support" / "History";
    }
    // Opens the store afresh at each call, so what a test reads has really reached the disk and is
    // not held in the model's own handle. The result is used without a check: the folder must be
    // one that can be opened.
    std::shared_ptr<history::HistoryStore> store() const { return *history::HistoryStore::open(historyFolder()); }
    std::vector<SizeRecord> recordedScans(const std::string& root) const {
        // The date 1e12 lies far past `now`, and 100 is more scans than any test here records, so
        // neither limit cuts the answer short.
        return *store()->recentSizeRecords(SizeRecord::Source::scan, root, support::Date{1e12}, 100);
    }
    /// Scans a folder through the model (which records it when it is the scan root) and waits.
    void scanFolder(AppModel& model, const std::string& folder) {
        model.scan().scan(folder);
        // A failed assertion here ends this helper but not the test that called it, which goes on
        // to its own checks.
        ASSERT_TRUE(scan.pumpUntilIdle(model));
        scan.pump();
    }
    // Returns void because the `ASSERT` macros can only be used in such a function. The records
    // get a date, a source and a root and no sizes, which is enough for tests that compare ages.
    void seed(SizeRecord::Source source, const std::string& root, std::vector<double> daysAgo) {
        auto opened = store();
        for (const double ago : daysAgo) {
            SizeRecord record;
            // An age of 8 days gives 800,000,000 - 8 * 86,400 = 799,308,800.
            record.date = now.adding(-ago * day);
            record.source = source;
            record.root = root;
            ASSERT_TRUE(opened->addSizeRecord(record));
        }
    }
    // Calls the recording directly, past the check for the scan root, so a test can hand in a
    // document and a space report of its own making.
    bool recorded(AppModel& model, std::shared_ptr<const ScanDocument> document,
                  const std::optional<space_accounting::SpaceReport>& report) {
        bool done = false;
        model.spaceHistory().recordScanInHistory(std::move(document), report, [&] { done = true; });
        return scan.executor->runUntil([&] { return done; });
    }
    // True means that the completion callback ran, not that history was read: it is also true
    // under a test host and when the database can't be opened. Callers check `isLoaded` and
    // `problem` for the outcome.
    bool loaded(AppModel& model) {
        bool done = false;
        model.spaceHistory().load([&] { done = true; });
        return scan.executor->runUntil([&] { return done; });
    }
};

// Keeps the order of the records, so comparing with a list checks the sorting as well. Whole days
// are whole numbers of seconds, which a double holds exactly, so the ages can be compared for
// equality.
std::vector<double> ages(const std::vector<SizeRecord>& records) {
    std::vector<double> out;
    for (const auto& record : records) out.push_back(now.secondsSince(record.date) / day);
    return out;
}

TEST(RecordScanInHistory, AScanOfExactlyTheScanRootRecordsItsEntry) {
    HistoryHarness harness;
    auto model = harness.model(harness.tree);
    harness.scanFolder(*model, harness.tree + "/a");
    // The subfolder's scan must leave no record under its own path, nor one under the scan root,
    // which would pass off a part of the tree as the whole.
    EXPECT_TRUE(harness.recordedScans(harness.tree + "/a").empty());
    EXPECT_TRUE(harness.recordedScans(harness.tree).empty());
    harness.scanFolder(*model, harness.tree);
    const auto records = harness.recordedScans(harness.tree);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].source, SizeRecord::Source::scan);
    // The smallest folder size a scan lists is stored with the record; the page needs it later to
    // say "under 500 MB" for a folder missing from one of two scans.
    EXPECT_EQ(records[0].folderThreshold, 500'000'000u);
    EXPECT_TRUE(records[0].fullDiskAccess);
    EXPECT_EQ(records[0].root, harness.tree);
}

// The program under a test host records and reads no history: its scan of the scan root leaves no
// store behind, and a load leaves the page as it is.
TEST(RecordScanInHistory, UnderATestHostNothingIsRecordedOrRead) {
    HistoryHarness testRun;
    testRun.runningTests = true;
    auto quiet = testRun.model(testRun.tree);
    testRun.scanFolder(*quiet, testRun.tree);
    // The scan itself has to succeed, or the missing history folder below would prove nothing.
    ASSERT_TRUE(quiet->scan().document());
    // Asked with the plain path and not through `store()`, since opening a store is the very thing
    // that must not have happened.
    EXPECT_FALSE(std::filesystem::exists(testRun.historyFolder()));
    EXPECT_TRUE(testRun.loaded(*quiet));
    EXPECT_FALSE(quiet->spaceHistory().historyPage().isLoaded);
}

// Takes the document of one real scan and varies its issues and the report, so each case differs
// from the others in just the inputs under test.
TEST(RecordScanInHistory, FullDiskAccessAndSpaceAsTheScanAndTheReportGiveThem) {
    HistoryHarness harness;
    auto model = harness.model(harness.tree);
    harness.scanFolder(*model, harness.tree);
    const auto& document = *model->scan().document();
    space_accounting::SpaceReport report;
    // The three figures differ so that the record shows which were taken: the total, 1000, and the
    // space available for important usage, 300, rather than the plain 200.
    report.totalCapacity = 1000;
    report.availableCapacity = 200;
    report.availableForImportantUsage = 300;
    struct Case {
        const char* name;
        std::vector<node_model::ScanIssue::Reason> reasons;
        std::optional<space_accounting::SpaceReport> report;
        bool fullDiskAccess;
        std::optional<SizeRecord::Space> space;
    };
    using Reason = node_model::ScanIssue::Reason;
    // `needsPermission` alone turns full disk access off, even beside other reasons.
    // `permissionDenied` does not, and without a report the space stays empty instead of becoming
    // zero.
    const Case cases[] = {
        {"no issues, no report", {}, std::nullopt, true, std::nullopt},
        {"a folder needing access",
         {Reason::readError, Reason::needsPermission},
         report,
         false,
         SizeRecord::Space{1000, 300}},
        {"other reasons", {Reason::permissionDenied, Reason::readError}, report, true, SizeRecord::Space{1000, 300}},
    };
    std::size_t count = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy is changed because the model still holds the original, and the next case starts
        // from it again.
        auto changed = std::make_shared<ScanDocument>(document);
        changed->scan.info.issues.clear();
        for (const auto reason : c.reasons) changed->scan.info.issues.push_back({NodeID::root, reason, std::nullopt});
        ASSERT_TRUE(harness.recorded(*model, changed, c.report));
        const auto records = harness.recordedScans(harness.tree);
        // The first case expects 2 records, the last 4: recording the same scan again adds a
        // record and replaces none. The one just added comes first.
        ASSERT_EQ(records.size(), ++count + 1);  // and the scan's own record
        EXPECT_EQ(records[0].fullDiskAccess, c.fullDiskAccess);
        EXPECT_EQ(records[0].space, c.space);
    }
}

TEST(LoadHistoryPage, TheWindowsAndTheOlderRecordsBeforeThemAndTheNewestSixScans) {
    HistoryHarness harness;
    auto model = harness.model("/");
    // A matcher without rules is enough, as the seeded records hold no sizes to match.
    model->matcher = rules::testing::makeMatcher({});
    std::vector<double> days;
    for (int d = 1; d <= 20; ++d) days.push_back(d);
    // Days 21 to 30 are left empty, so the month's window reaches across a gap and ends at the
    // record 31 days old.
    for (int d = 31; d <= 40; ++d) days.push_back(d);
    harness.seed(SizeRecord::Source::locations, "/", days);
    // Records of another root, with ages that fall inside each window; if the load ignored the
    // root, days 1 and 2 would appear twice.
    harness.seed(SizeRecord::Source::locations, "/elsewhere", {1, 2});
    // Seeded newest first, while the page lists oldest first, so the order has to come from the
    // load. Of the eight, those 7 and 8 days old are dropped.
    harness.seed(SizeRecord::Source::scan, "/", {1, 2, 3, 4, 5, 6, 7, 8});

    ASSERT_TRUE(harness.loaded(*model));
    const auto& page = model->spaceHistory().historyPage();
    EXPECT_TRUE(page.isLoaded);
    EXPECT_EQ(page.problem, std::nullopt);
    // A week looks back 8 days (the record exactly 8 days old is inside), with 7 older ones.
    std::vector<double> week;
    for (int d = 15; d >= 1; --d) week.push_back(d);
    EXPECT_EQ(ages(page.daily), week);
    EXPECT_EQ(ages(page.scans), (std::vector<double>{6, 5, 4, 3, 2, 1}));
    ASSERT_TRUE(page.catalog);
    EXPECT_EQ(page.context->root(), "/");

    // Changing the range this way does not load anything by itself, so the load is called again.
    model->spaceHistory().mutateHistoryPage([](HistoryPage& p) { p.range = HistoryPage::Range::month; });
    ASSERT_TRUE(harness.loaded(*model));
    std::vector<double> month;
    // A month looks back 31 days: 31 and 20 to 1 are inside, 32 to 38 are the seven older ones,
    // and 39 and 40 are left out.
    for (int d = 38; d >= 31; --d) month.push_back(d);
    for (int d = 20; d >= 1; --d) month.push_back(d);
    EXPECT_EQ(ages(model->spaceHistory().historyPage().daily), month);
}

TEST(LoadHistoryPage, TenOlderAndThreeInsideGiveTen) {
    HistoryHarness harness;
    auto model = harness.model("/");
    model->matcher = rules::testing::makeMatcher({});
    // Three records lie inside the window and ten before it. Seven of the ten, 9 to 15, are taken,
    // and 16 to 18 are not.
    harness.seed(SizeRecord::Source::locations, "/", {1, 2, 3, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
    model->spaceHistory().mutateHistoryPage([](HistoryPage& p) { p.range = HistoryPage::Range::sinceLastScan; });
    ASSERT_TRUE(harness.loaded(*model));
    EXPECT_EQ(ages(model->spaceHistory().historyPage().daily),
              (std::vector<double>{15, 14, 13, 12, 11, 10, 9, 3, 2, 1}));
}

TEST(LoadHistoryPage, ARangeChangedDuringTheLoadLeavesThePageToTheNextLoad) {
    HistoryHarness harness;
    auto model = harness.model("/");
    model->matcher = rules::testing::makeMatcher({});
    harness.seed(SizeRecord::Source::locations, "/", {1, 20});
    bool done = false;
    // The load is only queued here, so the range changes on the next line before its result can
    // arrive.
    model->spaceHistory().load([&] { done = true; });
    model->spaceHistory().mutateHistoryPage([](HistoryPage& p) { p.range = HistoryPage::Range::month; });
    ASSERT_TRUE(harness.scan.executor->runUntil([&] { return done; }));
    // The finished load was for the old range, so its records are thrown away, yet its callback
    // still ran and a waiting caller is not left hanging.
    EXPECT_FALSE(model->spaceHistory().historyPage().isLoaded);
    EXPECT_TRUE(model->spaceHistory().historyPage().daily.empty());
    ASSERT_TRUE(harness.loaded(*model));
    EXPECT_EQ(ages(model->spaceHistory().historyPage().daily), (std::vector<double>{20, 1}));
}

TEST(LoadHistoryPage, AFileThatIsNotADatabaseSetsTheProblemAndTheNextLoadOpensItAgain) {
    HistoryHarness harness;
    auto model = harness.model("/");
    model->matcher = rules::testing::makeMatcher({});
    // A record already on the page, there to show that a failed load keeps what was shown before.
    model->spaceHistory().mutateHistoryPage([](HistoryPage& p) { p.daily.push_back(SizeRecord{}); });
    std::filesystem::create_directories(harness.historyFolder());
    // SQLite recognises a database by its header, which this text lacks. The unnamed stream closes
    // at the end of the statement, so the bytes are on disk before the load.
    std::ofstream(harness.historyFolder() / "history.sqlite") << std::string(4096, 'x');
    ASSERT_TRUE(harness.loaded(*model));
    const auto& page = model->spaceHistory().historyPage();
    EXPECT_EQ(page.problem, historyReadProblem(appDisplayName()));
    EXPECT_EQ(historyReadProblem("Pardle"), "The history couldn't be read. Quit and reopen Pardle to try again.");
    // A failed load counts as loaded too; otherwise the page would go on showing its loading state
    // and never the problem.
    EXPECT_TRUE(page.isLoaded);
    EXPECT_EQ(page.daily.size(), 1u);

    // With the file gone, a new database can be made in its place. The load succeeds only if the
    // earlier failure was not kept as the final answer.
    std::filesystem::remove(harness.historyFolder() / "history.sqlite");
    ASSERT_TRUE(harness.loaded(*model));
    EXPECT_EQ(model->spaceHistory().historyPage().problem, std::nullopt);
    // The new store is empty, and a load that succeeds replaces the old record on the page.
    EXPECT_TRUE(model->spaceHistory().historyPage().daily.empty());
}

TEST(RecordScanInHistory, ARecordingReloadsTheWhatChangedPageOnlyWhenItIsShown) {
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown);
        HistoryHarness harness;
        auto model = harness.model(harness.tree);
        // A subfolder's scan is not recorded, so it can set off no reload; the section is chosen
        // after it and before the scan that counts.
        harness.scanFolder(*model, harness.tree + "/b");
        model->setSection(shown ? SidebarItem::whatChanged : SidebarItem::overview);
        harness.scanFolder(*model, harness.tree);
        EXPECT_EQ(model->spaceHistory().historyPage().isLoaded, shown);
        EXPECT_EQ(model->spaceHistory().historyPage().scans.size(), 0u);  // scans of the context's root "/"
    }
}

}  // namespace
}  // namespace app::testing
