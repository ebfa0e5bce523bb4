/*
 * Checks what the model derives for display: the inspector's subject on different pages, the
 * status line, the age of a scan, the number of scan problems and the wording of an alert. The
 * tests set state through the features and read the derived value straight back. Selections of hub
 * pages and applications come from environment functions that read the test's local variables, so
 * assigning a variable changes the next answer. Tests that compare relative dates hold an English
 * guard, because that wording follows ICU's default locale.
 */
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include "app/applications/ApplicationsFeature.h"
#include "app/history/SpaceHistoryFeature.h"
#include "app/hubs/HubsFeature.h"
#include "app/testing/ModelFixture.h"

namespace app {
namespace {

/// A hub row that stands for a node and a rule.
HubRow hubRow(std::optional<NodeID> node, std::optional<std::string> ruleID) {
    HubRow row;
    row.node = node;
    row.ruleID = std::move(ruleID);
    return row;
}

using testing::ModelFixture;
using testing::nodeAt;
using S = InspectorSubject;

/// Runs the test under English, whatever the machine's locale.
struct English {
    // Initialised before the constructor's body runs, so it holds the machine's locale and not the
    // one set there.
    icu::Locale previous = icu::Locale::getDefault();
    English() {
        // ICU calls do nothing when handed a failed status, so it has to start as U_ZERO_ERROR.
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale::getUS(), status);
    }
    // The default locale belongs to the whole process. Restoring it in the destructor keeps later
    // tests unaffected, even when a failed assertion leaves the test early.
    ~English() {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(previous, status);
    }
};

TEST(Presentation, InspectorSubjectPerPage) {
    ModelFixture fixture;
    auto environment = fixture.environment();
    std::vector<HubRow> hubRows;
    std::optional<std::string> application, removedApp;
    // These functions capture locals by reference. The locals are declared before the model and so
    // outlive it.
    environment.hubs.selectedHubRows = [&](const HubsFeature&, SidebarItem page) {
        // Also proves that no other page visited in this test asks for hub rows.
        EXPECT_EQ(page, SidebarItem::caches);
        return hubRows;
    };
    environment.applications.selectedApplication = [&](const ApplicationsFeature&) { return application; };
    environment.applications.selectedRemovedApp = [&](const ApplicationsFeature&) { return removedApp; };
    AppModel model(SnapshotStore{fixture.folder.path() + "/Scans"}, fixture.defaults(), std::nullopt, environment);

    // The map page: nothing without a document or while scanning; the selection, else the focus.
    EXPECT_EQ(model.inspectorSubject(), std::nullopt);
    ModelFixture::install(model, testing::homeDocument(1));
    const NodeID docs = nodeAt(model, "Documents");
    EXPECT_EQ(model.inspectorSubject(), (S{S::Node{NodeID::root}}));
    model.mapTools().focusFolder(docs);
    // Focusing a folder selects it as well, so the selection has to be cleared to show that the
    // focus is used in its place.
    model.mapTools().select(std::nullopt);
    EXPECT_EQ(model.inspectorSubject(), (S{S::Node{docs}}));
    model.mapTools().select(nodeAt(model, "Documents/report.pdf"));
    model.scan().setActivity(Activity::scanning);
    // The selection is hidden during the scan, not lost: the same file is the subject again once
    // the model is idle.
    EXPECT_EQ(model.inspectorSubject(), std::nullopt);
    model.scan().setActivity(Activity::idle);
    EXPECT_EQ(model.inspectorSubject(), (S{S::Node{nodeAt(model, "Documents/report.pdf")}}));

    // Breakdown pages, each with its own selection.
    struct Row {
        std::optional<BreakdownRowKey> key;
        std::optional<S> subject;
    };
    // Pairs a selected row with the subject it should give. An item becomes a node subject, while
    // a "more" row stands for nothing that could be inspected.
    const std::vector<Row> rows = {
        {BreakdownRowKey{BreakdownRowKey::Group{"caches"}}, S{S::Group{"caches"}}},
        {BreakdownRowKey{BreakdownRowKey::Rule{"r"}}, S{S::Rule{"r"}}},
        {BreakdownRowKey{BreakdownRowKey::Item{NodeID(4)}}, S{S::Node{NodeID(4)}}},
        {BreakdownRowKey{BreakdownRowKey::More{"m"}}, std::nullopt},
        {BreakdownRowKey{BreakdownRowKey::Unexplained{}}, S{S::Unexplained{}}},
        {BreakdownRowKey{BreakdownRowKey::Snapshots{}}, S{S::Snapshots{}}},
        {std::nullopt, std::nullopt},
    };
    for (const auto& row : rows) {
        // The three selections get the same key, so one table checks that the pages translate it
        // alike: Rule "r" gives the subject Rule "r" on each of them.
        model.hubs().setSystemDataSelection(row.key);
        model.hubs().setDeveloperSelection(row.key);
        model.hubs().setAppleDataSelection(row.key);
        for (auto page : {SidebarItem::systemData, SidebarItem::developerData, SidebarItem::appleData}) {
            model.setSection(page);
            EXPECT_EQ(model.inspectorSubject(), row.subject);
        }
    }

    // What changed: groups and rules even without a document; folders only while in the scan.
    model.setSection(SidebarItem::whatChanged);
    // Selects one row on the history page and returns the subject that follows from it.
    auto changed = [&](ChangeRowKey::Kind kind, std::string id) {
        model.spaceHistory().mutateHistoryPage([&](HistoryPage& page) {
            page.selection = ChangeRowKey{kind, std::move(id)};
        });
        return model.inspectorSubject();
    };
    // A folder row holds a path, not a node, so it must be found in the current scan: Documents
    // resolves to its node, and a path no longer there gives no subject.
    EXPECT_EQ(changed(ChangeRowKey::Kind::folder, "/home/bob/Documents"), (S{S::Node{docs}}));
    EXPECT_EQ(changed(ChangeRowKey::Kind::folder, "/home/bob/gone"), std::nullopt);
    // Without a tree the Documents path that resolved above gives nothing, while groups and rules
    // are known by id alone. The snapshots check further down also relies on the document being
    // gone.
    model.scan().setDocument(nullptr);
    EXPECT_EQ(changed(ChangeRowKey::Kind::group, "g"), (S{S::Group{"g"}}));
    EXPECT_EQ(changed(ChangeRowKey::Kind::rule, "r"), (S{S::Rule{"r"}}));
    EXPECT_EQ(changed(ChangeRowKey::Kind::folder, "/home/bob/Documents"), std::nullopt);

    // Snapshots only with a document; the system monitor never.
    model.setSection(SidebarItem::snapshots);
    EXPECT_EQ(model.inspectorSubject(), std::nullopt);
    model.scan().setDocument(testing::homeDocument(2));
    EXPECT_EQ(model.inspectorSubject(), (S{S::Snapshots{}}));
    model.setSection(SidebarItem::systemMonitor);
    EXPECT_EQ(model.inspectorSubject(), std::nullopt);

    // Applications by tab.
    model.setSection(SidebarItem::applications);
    EXPECT_EQ(model.inspectorSubject(), std::nullopt);
    application = "/opt/App.app";
    removedApp = "gone";
    // Both an application and a removed app are now selected; the open tab decides which one
    // counts, and the page starts on the installed one.
    EXPECT_EQ(model.inspectorSubject(), (S{S::App{"/opt/App.app"}}));
    model.applications().mutateApplicationsPage(
        [](ApplicationsPage& page) { page.tab = ApplicationsPage::Tab::removed; });
    EXPECT_EQ(model.inspectorSubject(), (S{S::RemovedApp{"gone"}}));

    // Hub pages: exactly one selected row, its node before its rule.
    model.setSection(SidebarItem::caches);
    EXPECT_EQ(model.inspectorSubject(), std::nullopt);
    hubRows = {hubRow(NodeID(3), "r")};
    EXPECT_EQ(model.inspectorSubject(), (S{S::Node{NodeID(3)}}));
    hubRows = {hubRow(std::nullopt, "r")};
    EXPECT_EQ(model.inspectorSubject(), (S{S::Rule{"r"}}));
    // With two rows selected there is no single subject, even though the first row alone would
    // give one.
    hubRows = {hubRow(NodeID(3), "r"), hubRow(NodeID(4), std::nullopt)};
    EXPECT_EQ(model.inspectorSubject(), std::nullopt);

    // Equal subjects hash alike; cases apart by their number.
    InspectorSubjectHash hash;
    EXPECT_EQ(hash(S{S::Rule{"x"}}), hash(S{S::Rule{"x"}}));
    // Neither subject carries a value, so only the number of the case can separate their hashes.
    EXPECT_NE(hash(S{S::Unexplained{}}), hash(S{S::Snapshots{}}));
}

TEST(Presentation, StatusLine) {
    English english;
    ModelFixture fixture;
    auto environment = fixture.environment();
    // This text must stay out of the status line until the system monitor's section is opened,
    // near the end of the test.
    environment.systemMonitorSummary = [] { return std::string("CPU \u00B7 8 cores"); };
    AppModel model(SnapshotStore{fixture.folder.path() + "/Scans"}, fixture.defaults(), std::nullopt, environment);
    EXPECT_EQ(model.statusText(), "");
    SpaceMeter meter;
    meter.volumeName = "Data Disk";
    model.scan().setMeter(meter);
    // With no document to describe, the volume's name stands alone.
    EXPECT_EQ(model.statusText(), "Data Disk");
    for (auto [activity, text] :
         {std::pair{Activity::loading, "Opening the last scan\u2026"}, std::pair{Activity::scanning, "Scanning\u2026"},
          std::pair{Activity::analyzing, "Sorting items into rules\u2026"}}) {
        // The text of a running activity replaces the volume's name instead of being added to it.
        model.scan().setActivity(activity);
        EXPECT_EQ(model.statusText(), text);
    }
    model.scan().setActivity(Activity::idle);

    // The home folder is "~"; the scan began three hours before the clock's now.
    model.scan().setDocument(testing::homeDocument(1));
    EXPECT_EQ(model.statusText(), "~ \u00B7 Scanned 3 hours ago");
    // Three hours plus these 21 make 24, which turns "3 hours ago" into "yesterday".
    fixture.clock->advance(21 * 3600.0);
    EXPECT_EQ(model.statusText(), "~ \u00B7 Scanned yesterday");
    model.scan().setChanges(Changes::unknown());
    EXPECT_EQ(model.statusText(), "~ \u00B7 Scanned yesterday \u00B7 Changes since then unknown");
    // One folder takes the singular and twelve the plural; the count forms a third part after the
    // date.
    model.scan().setChanges(Changes::changed(1));
    EXPECT_EQ(model.statusText(), "~ \u00B7 Scanned yesterday \u00B7 1 folder changed since");
    model.scan().setChanges(Changes::changed(12));
    EXPECT_EQ(model.statusText(), "~ \u00B7 Scanned yesterday \u00B7 12 folders changed since");
    model.setSection(SidebarItem::systemMonitor);
    EXPECT_EQ(model.statusText(), "CPU \u00B7 8 cores");
    model.setSection(SidebarItem::overview);

    // A whole-disk scan shows the volume's name, or "/" without a meter.
    auto disk = *testing::homeDocument(2);
    disk.scan.info.rootPath = "/";
    model.scan().setDocument(std::make_shared<const ScanDocument>(disk));
    // Having no changes adds no third part, so the "12 folders" text from before disappears.
    model.scan().setChanges(Changes::none());
    EXPECT_EQ(model.statusText(), "Data Disk \u00B7 Scanned yesterday");
    model.scan().setMeter(std::nullopt);
    EXPECT_EQ(model.statusText(), "/ \u00B7 Scanned yesterday");
}

TEST(Presentation, RelativeDates) {
    English english;
    // A fixed now keeps the expected texts independent of the machine's clock.
    const support::Date now{788918400.0};
    // Ages are in seconds and are cut down to whole units: 90 seconds is 1 minute, 8 days is one
    // week and 400 days is one year. A single week or year reads "last", while a single minute
    // keeps its number.
    const std::vector<std::pair<double, std::string>> cases = {
        {0, "Scanned now"},
        {30, "Scanned 30 seconds ago"},
        {90, "Scanned 1 minute ago"},
        {7200, "Scanned 2 hours ago"},
        {86400 * 2, "Scanned 2 days ago"},
        {86400 * 8, "Scanned last week"},
        {86400 * 400, "Scanned last year"},
    };
    for (const auto& [ago, text] : cases)
        EXPECT_EQ(scannedText(support::Date{now.sinceReferenceDate - ago}, now), text);
}

TEST(Presentation, ScanProblemCount) {
    ModelFixture fixture;
    auto model = fixture.model();
    EXPECT_EQ(model->scanProblemCount(), 0);
    using Reason = node_model::ScanIssue::Reason;
    // An editable copy that collects issues through both halves of the test. The model gets a
    // separate copy each time, so issues added later show only after setDocument is called again.
    auto document = *testing::homeDocument(1);
    for (auto reason : {Reason::mountPoint, Reason::firmlinkDuplicate, Reason::managedByMacOS})
        document.scan.info.issues.push_back(node_model::ScanIssue{NodeID(1), reason, 0});
    model->scan().setDocument(std::make_shared<const ScanDocument>(document));
    EXPECT_EQ(model->scanProblemCount(), 0);
    // These four join the three already there, so the document now holds seven issues. The count
    // of 4 shows that the first three reasons are still left out.
    for (auto reason : {Reason::permissionDenied, Reason::hiddenOrRemoved, Reason::readError, Reason::needsPermission})
        document.scan.info.issues.push_back(node_model::ScanIssue{NodeID(2), reason, 13});
    model->scan().setDocument(std::make_shared<const ScanDocument>(document));
    EXPECT_EQ(model->scanProblemCount(), 4);
}

TEST(Presentation, AlertNamesRepairedForDisplay) {
    // The path ends in a slash and a byte that is not valid UTF-8. The alert must still find the
    // last folder's name, and shows the byte as U+FFFD.
    const auto error = scanner::ScanError::notADirectory("/data/caf\xE9/");
    EXPECT_EQ(AppAlert::scanFailure(error).message,
              "\u201C"
              "caf\uFFFD"
              "\u201D isn't a folder.");
}

}  // namespace
}  // namespace app
