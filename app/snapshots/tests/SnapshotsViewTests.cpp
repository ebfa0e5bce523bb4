// The local snapshots page on the real widgets over a fixture report of a Mac, the helper client's
// in-process fake helper, the fake authority and scripted free-space readings: rows chosen with the
// mouse, the header's, bar's and notice's buttons pressed, the alerts answered with keys and clicks,
// the context menu used, the "Taken" column sorted, and the page offered in the menus only for a
// report that lists snapshots.

#include <gtest/gtest.h>

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <fstream>

#include "app/core/OfferedPages.h"
#include "app/core/ViewFactories.h"
#include "app/helper/HelperFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/shell/MainMenus.h"
#include "app/shell/WindowActions.h"
#include "app/snapshots/SnapshotsFeature.h"
#include "app/snapshots/SnapshotsView.h"
#include "app/testing/CleanupHarness.h"
#include "app/testing/ViewsHarness.h"
#include "helper-protocol/HelperWire.h"
#include "support/SerialQueue.h"

using namespace app;
using helper_client_testing::Frame;
using helper_client_testing::Response;
using helper_protocol::HelperReply;
using Status = helper_client::HelperDaemon::Status;

namespace {

// The two Time Machine names carry a date, one day apart, which fixes their order in the table and
// is what a deletion request sends. The update name has no date, so it tests the undated case.
const std::string tmOld = "com.apple.TimeMachine.2026-03-04-050607.local";
const std::string tmNew = "com.apple.TimeMachine.2026-03-05-101500.local";
const std::string update = "com.apple.os.update-4F3A";

space_accounting::SpaceReport macReport() {
    space_accounting::SpaceReport report;
    report.path = "/";
    report.volumeName = "Macintosh HD";
    report.totalCapacity = 500'000'000'000;
    report.availableCapacity = 100'000'000'000;
    report.availableForImportantUsage = 120'000'000'000;
    // Listed as old, undated, new, which is neither of the two sorted orders, so a table that
    // showed the report as it came would fail. The last field is the purgeable flag, given once as
    // false, once as unknown and once as true.
    report.snapshots = {
        {tmOld, std::nullopt, false}, {update, std::nullopt, std::nullopt}, {tmNew, std::nullopt, true}};
    return report;
}

/// The page over a model with the fake helper; `reportFails` makes every listing fail.
struct Page {
    // Guards what the fake helper's handler and the report loader share with the test: sent,
    // listings and reportFails. It is declared ahead of the rig and the model, so it outlives both
    // of them.
    std::mutex mutex;
    // The dates of the last deletion request, or the single word "thin" after a thinning request.
    // While it is empty, neither kind of request has reached the helper, which is how the tests
    // show that a cancelled alert sent nothing.
    std::vector<std::string> sent;
    // Tells requests apart by trying to decode the body as each type in turn; a frame that is
    // neither a deletion nor a thinning gets no reply.
    app::testing::FakeHelperRig rig{[this](const Frame& frame) {
        std::lock_guard lock(mutex);
        if (auto request = helper_protocol::HelperWire::decode<helper_protocol::SnapshotDeletionRequest>(frame.body)) {
            sent = request->dates;
            // Echoes the requested dates as the deleted ones, so the outcome alert counts exactly
            // what the page asked for: two dates in, "Deleted 2 Local Snapshots" out.
            return Response::reply(helper_protocol::HelperWire::encode(
                HelperReply<helper_protocol::SnapshotDeletionResult>::success({sent, {}, ""})));
        }
        if (helper_protocol::HelperWire::decode<helper_protocol::ThinningRequest>(frame.body)) {
            sent = {"thin"};
            // The two names in this answer are what the alert counts in "Time Machine Removed 2
            // Snapshots". The fixture report itself is not changed.
            return Response::reply(helper_protocol::HelperWire::encode(
                HelperReply<helper_protocol::ThinningResult>::success({{tmOld, tmNew}, {}, ""})));
        }
        return Response::none();
    }};
    app::testing::CleanupHarness harness;
    std::unique_ptr<AppModel> model;
    // Built on the model's features, so it must go before the model does; the declaration order
    // and the destructor both see to that.
    std::unique_ptr<SnapshotsView> view;
    // Counts every call of the loader, failed ones included, because it is raised before
    // reportFails is looked at.
    int listings = 0;
    bool reportFails = false;

    // The status is set on the fake manager before the model exists, so the first refresh already
    // reads it. A test that needs another helper status therefore makes a new Page.
    explicit Page(std::int64_t status = platform::ServiceStatusCode::enabled) {
        app::testing::application();
        rig.manager->setStatus(status);
        auto environment = harness.environment();
        leaveOutUnderTestHost(environment);
        environment.loadSpaceReport = [this](const std::string&)
            -> support::Result<space_accounting::SpaceReport, space_accounting::SpaceReportError> {
            std::lock_guard lock(mutex);
            ++listings;
            if (reportFails) return support::unexpected(space_accounting::SpaceReportError(platform::SystemError{}));
            return macReport();
        };
        environment.availableSpace = [] { return std::optional<std::int64_t>(1000); };
        // This queue is not one of the two that settle() checks for pending work. A test that
        // waits for a listing should name the expected result in runUntil() instead of relying on
        // settle() alone.
        environment.backgroundExecutor = std::make_shared<support::SerialQueue>("snapshots view test");
        model = harness.model(rig.privilegedHelper(), std::move(environment));
        model->helper().refreshHelperStatus();
        // Waits until the helper's status is known before the view is made, so the page starts
        // with the right notice and enabled buttons.
        harness.runUntil([&] { return model->helper().helperState().status != Status::unavailable; });
        view = std::make_unique<SnapshotsView>(model->snapshots(), model->scan(), model->helper(), *model);
        view->resize(900, 560);
        view->show();
        // Mouse positions come from the laid-out table and header, so the window has to be on
        // screen before a test clicks.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        runUntil([&] { return model->scan().spaceReport().has_value(); });
        settle();
    }
    ~Page() {
        // The view goes first, and the events it leaves behind are handled while the model and the
        // rig are still alive.
        view.reset();
        app::testing::processEvents();
    }
    /// Runs the model's work and the event loop until nothing is pending, moving the clock while
    /// the measuring waits.
    void settle() {
        // Handling events can queue new model work, and that work can post new events, so one pass
        // may not be enough. Each round empties both executors first and then runs the event loop.
        for (int round = 0; round < 4; ++round) {
            harness.runUntil([&] {
                // The clock is manual, so a wait or timer on it would never end unless it is moved
                // here, one second at a time.
                if (harness.clock->waiterCount() > 0 || harness.clock->pendingTimerCount() > 0)
                    harness.clock->advance(1.0);
                return harness.main->pendingCount() == 0 && harness.background->pendingCount() == 0;
            });
            app::testing::processEvents();
        }
    }
    // Handles events and moves the clock before each check, so the condition sees their effects.
    // Callers assert on the result, since the condition may not have been met.
    bool runUntil(const std::function<bool()>& done) {
        return harness.runUntil([&] {
            app::testing::processEvents();
            if (harness.clock->waiterCount() > 0 || harness.clock->pendingTimerCount() > 0) harness.clock->advance(1.0);
            return done();
        });
    }
    template <class T>
    T* find(const char* name) const {
        // Searches all descendants by object name and gives null when there is no match, so
        // renaming a widget in the view breaks the tests that look it up.
        return view->findChild<T*>(QString::fromLatin1(name));
    }
    int listingCount() {
        std::lock_guard lock(mutex);
        return listings;
    }
    QPushButton* button(const char* name) const { return find<QPushButton>(name); }
    QString status() const { return find<QLabel>("snapshotsStatus")->text(); }
    QTableView* table() const { return view->table(); }
    // The point is in viewport coordinates, which is why clicks go to the table's viewport and not
    // to the table itself.
    QPoint rowCentre(int row) const { return table()->visualRect(table()->model()->index(row, 1)).center(); }
    void clickRow(int row, Qt::KeyboardModifiers modifiers = {}) const {
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, modifiers, rowCentre(row));
    }
    // The row in the current sort order, so look it up again after the order changes instead of
    // keeping the number.
    int rowNamed(const std::string& name) const { return view->tableModel()->rowOf(name); }
    QMessageBox* alert() const { return view->alert(); }
    // Null while no alert is open, which lets runUntil() poll for a button that appears later.
    QAbstractButton* alertButton(const char* name) const {
        return alert() ? alert()->findChild<QAbstractButton*>(QString::fromLatin1(name)) : nullptr;
    }
};

TEST(SnapshotsView, TheTableAndTheHeader) {
    Page page;
    EXPECT_EQ(page.view->content()->currentWidget(), page.table());
    EXPECT_EQ(page.find<QLabel>("snapshotsTitle")->text(), "3 Local Snapshots on Macintosh HD");
    EXPECT_GE(page.listingCount(), 1) << "one listing when shown";
    // Newest first, the undated update snapshot last.
    ASSERT_EQ(page.table()->model()->rowCount(), 3);
    // The report's order of old, undated, new has become new, old, undated.
    EXPECT_EQ(page.rowNamed(tmNew), 0);
    EXPECT_EQ(page.rowNamed(tmOld), 1);
    EXPECT_EQ(page.rowNamed(update), 2);
    auto* model = page.table()->model();
    EXPECT_EQ(model->index(2, SnapshotsTableModel::taken).data().toString().toStdString(), update);
    EXPECT_EQ(model->index(2, SnapshotsTableModel::madeBy).data().toString(), "System update");
    // An unknown flag is neither yes nor no: the cell shows a dash, and assistive tools get the
    // word "Unknown" in its place.
    EXPECT_EQ(model->index(2, SnapshotsTableModel::purgeable).data().toString(), QString::fromUtf8("\u2014"));
    EXPECT_EQ(model->index(2, SnapshotsTableModel::purgeable).data(Qt::AccessibleTextRole).toString(), "Unknown");
    EXPECT_EQ(model->index(0, SnapshotsTableModel::purgeable).data().toString(), "Yes");
    EXPECT_FALSE(page.find<QWidget>("helperNotice")->isVisible()) << "enabled: no notice";

    // Only "Taken" sorts: a click turns it oldest first (undated first), "Made By" changes nothing.
    QHeaderView* header = page.table()->horizontalHeader();
    // Clicks 20 pixels inside the section, away from its edge, where a press could start a resize
    // instead of a sort.
    const auto clickHeader = [&](int section) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 20, header->height() / 2));
    };
    clickHeader(SnapshotsTableModel::taken);
    EXPECT_EQ(page.rowNamed(update), 0);
    EXPECT_EQ(page.rowNamed(tmNew), 2);
    clickHeader(SnapshotsTableModel::madeBy);
    EXPECT_EQ(page.rowNamed(update), 0);
    clickHeader(SnapshotsTableModel::taken);
    EXPECT_EQ(page.rowNamed(tmNew), 0);

    // "Refresh": its own listing with its busy indicator, then enabled again.
    const int before = page.listingCount();
    auto* refresh = page.button("refreshSnapshots");
    ASSERT_TRUE(refresh->isEnabled());
    QTest::mouseClick(refresh, Qt::LeftButton);
    // Checked before runUntil() drives the model again, while the listing is still under way.
    EXPECT_TRUE(page.view->isRefreshing());
    EXPECT_FALSE(refresh->isEnabled());
    EXPECT_TRUE(page.find<QProgressBar>("listingSnapshots")->isVisible());
    EXPECT_EQ(page.find<QProgressBar>("listingSnapshots")->accessibleName(), "Listing snapshots");
    ASSERT_TRUE(page.runUntil([&] { return !page.view->isRefreshing(); }));
    EXPECT_EQ(page.listingCount(), before + 1);
    EXPECT_TRUE(refresh->isEnabled());
    EXPECT_FALSE(page.find<QProgressBar>("listingSnapshots")->isVisible());
}

TEST(SnapshotsView, ChoosingAndDeleting) {
    Page page;
    EXPECT_EQ(page.status(), "Select Time Machine snapshots to delete them.");
    EXPECT_FALSE(page.button("deleteSnapshots")->isEnabled());
    // The update snapshot alone: nothing deletable.
    page.clickRow(page.rowNamed(update));
    EXPECT_EQ(page.model->snapshots().snapshotPage().selection, std::set<std::string>{update});
    EXPECT_EQ(page.status(), "Can be deleted: 0 of 1 snapshot. The system and other apps remove their own.");
    EXPECT_FALSE(page.button("deleteSnapshots")->isEnabled());
    // Both Time Machine snapshots, the second with Ctrl.
    page.clickRow(page.rowNamed(tmNew));
    // The plain click before this one replaced the selection and dropped the update row; with Ctrl
    // this row is added, giving two.
    page.clickRow(page.rowNamed(tmOld), Qt::ControlModifier);
    EXPECT_EQ(page.model->snapshots().snapshotPage().selection, (std::set<std::string>{tmNew, tmOld}));
    EXPECT_EQ(page.status(), "2 snapshots selected");
    ASSERT_TRUE(page.button("deleteSnapshots")->isEnabled());

    // "Delete…" opens the confirmation; Return cancels it.
    QTest::mouseClick(page.button("deleteSnapshots"), Qt::LeftButton);
    page.settle();
    EXPECT_TRUE(page.model->snapshots().snapshotPage().showsDeletion);
    ASSERT_NE(page.alert(), nullptr);
    EXPECT_EQ(page.alert()->text(), "Delete 2 Local Snapshots?");
    // With Cancel as the default, a stray Return deletes nothing; deleting takes a deliberate
    // choice.
    EXPECT_EQ(page.alert()->defaultButton(), page.alertButton("cancel"));
    QTest::keyClick(page.alert(), Qt::Key_Return);
    page.settle();
    EXPECT_EQ(page.alert(), nullptr);
    EXPECT_FALSE(page.model->snapshots().snapshotPage().showsDeletion);
    EXPECT_FALSE(page.model->snapshots().snapshotPage().activity.has_value());
    EXPECT_TRUE(page.sent.empty());

    // "Delete" deletes; the outcome alert follows; its "OK" clears the result for good.
    QTest::mouseClick(page.button("deleteSnapshots"), Qt::LeftButton);
    page.settle();
    ASSERT_NE(page.alertButton("delete"), nullptr);
    QTest::mouseClick(page.alertButton("delete"), Qt::LeftButton);
    // The activity is set by the time the click returns, and both buttons go off with it, so no
    // second deletion or listing can be started from them meanwhile.
    EXPECT_TRUE(page.model->snapshots().snapshotPage().activity.has_value());
    EXPECT_FALSE(page.button("deleteSnapshots")->isEnabled());
    EXPECT_FALSE(page.button("refreshSnapshots")->isEnabled());
    ASSERT_TRUE(page.runUntil([&] { return page.alertButton("ok") != nullptr; }));
    // The helper gets bare dates, not names: "com.apple.TimeMachine.2026-03-05-101500.local" is
    // sent as "2026-03-05-101500". The newer one comes first.
    EXPECT_EQ(page.sent, (std::vector<std::string>{"2026-03-05-101500", "2026-03-04-050607"}));
    EXPECT_EQ(page.alert()->text(), "Deleted 2 Local Snapshots");
    EXPECT_EQ(page.status(), "Select Time Machine snapshots to delete them.");
    QTest::mouseClick(page.alertButton("ok"), Qt::LeftButton);
    page.settle();
    EXPECT_FALSE(page.model->snapshots().snapshotPage().result.has_value());
    EXPECT_EQ(page.alert(), nullptr);
    // Leaving and coming back shows no alert again.
    page.view->hide();
    page.view->show();
    page.settle();
    EXPECT_EQ(page.alert(), nullptr);
}

TEST(SnapshotsView, ThinningConfirmation) {
    Page page;
    auto* thin = page.button("thinSnapshots");
    // Thinning needs no selection: the button is on although no row has been chosen.
    ASSERT_TRUE(thin->isEnabled());
    QTest::mouseClick(thin, Qt::LeftButton);
    page.settle();
    ASSERT_NE(page.alert(), nullptr);
    EXPECT_EQ(page.alert()->text(), "Let Time Machine Remove Its Snapshots?");
    QTest::keyClick(page.alert(), Qt::Key_Return);
    page.settle();
    EXPECT_FALSE(page.model->snapshots().snapshotPage().showsThinning);
    EXPECT_TRUE(page.sent.empty());

    QTest::mouseClick(thin, Qt::LeftButton);
    page.settle();
    ASSERT_NE(page.alertButton("removeSnapshots"), nullptr);
    QTest::mouseClick(page.alertButton("removeSnapshots"), Qt::LeftButton);
    // Read straight after the click, before the fake helper's answer has been taken in.
    EXPECT_EQ(page.status(), "Waiting for an administrator's name and password…");
    EXPECT_FALSE(thin->isEnabled());
    ASSERT_TRUE(page.runUntil([&] { return page.alertButton("ok") != nullptr; }));
    EXPECT_EQ(page.sent, std::vector<std::string>{"thin"});
    EXPECT_EQ(page.alert()->text(), "Time Machine Removed 2 Snapshots");
    QTest::keyClick(page.alert(), Qt::Key_Return);
    page.settle();
    EXPECT_FALSE(page.model->snapshots().snapshotPage().result.has_value());
}

TEST(SnapshotsView, TheContextMenuActsOnTheClickedRows) {
    Page page;
    page.clickRow(page.rowNamed(update));
    const auto openMenu = [&](int row) -> QMenu* {
        // Emits the table's signal directly in place of a right click, then looks the menu up by
        // its object name.
        Q_EMIT page.table()->customContextMenuRequested(page.rowCentre(row));
        app::testing::processEvents();
        return page.view->findChild<QMenu*>("snapshotsMenu");
    };
    // On the selected update snapshot: "Delete…" is disabled.
    QMenu* menu = openMenu(page.rowNamed(update));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "Delete…");
    EXPECT_FALSE(menu->actions()[0]->isEnabled());
    // The first menu is closed and its events handled before the next lookup, which goes by the
    // same object name and could otherwise find the old menu.
    menu->close();
    app::testing::processEvents();
    // On an unselected Time Machine row: that row becomes the selection, then the confirmation opens.
    menu = openMenu(page.rowNamed(tmOld));
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->actions()[0]->isEnabled());
    // Down highlights the only action and Return triggers it, so the menu is also shown to work
    // from the keyboard.
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    page.settle();
    EXPECT_EQ(page.model->snapshots().snapshotPage().selection, std::set<std::string>{tmOld});
    EXPECT_TRUE(page.model->snapshots().snapshotPage().showsDeletion);
    ASSERT_NE(page.alert(), nullptr);
    EXPECT_EQ(page.alert()->text(), "Delete 1 Local Snapshot?");
    QTest::keyClick(page.alert(), Qt::Key_Escape);
    page.settle();
    EXPECT_FALSE(page.model->snapshots().snapshotPage().showsDeletion);
    // Double-clicking a row does nothing.
    QTest::mouseDClick(page.table()->viewport(), Qt::LeftButton, {}, page.rowCentre(0));
    page.settle();
    EXPECT_EQ(page.alert(), nullptr);
}

TEST(SnapshotsView, HelperNotices) {
    {
        Page page(platform::ServiceStatusCode::notRegistered);
        auto* notice = page.find<QWidget>("helperNotice");
        ASSERT_TRUE(notice->isVisible());
        EXPECT_TRUE(
            page.find<QLabel>("helperNoticeText")->text().startsWith("Deleting snapshots needs the app's helper"));
        EXPECT_FALSE(page.button("thinSnapshots")->isEnabled()) << "no helper, no removal";
        auto* setUp = page.button("helperNoticeButton");
        EXPECT_EQ(setUp->text(), "Set Up Helper…");
        QTest::mouseClick(setUp, Qt::LeftButton);
        ASSERT_TRUE(page.runUntil([&] { return !page.model->helper().helperState().isSettingUp; }));
        page.settle();
        // Still not registered: the error shows under the notice.
        EXPECT_TRUE(page.find<QWidget>("helperSetupError")->isVisible());
    }
    {
        Page page(platform::ServiceStatusCode::requiresApproval);
        auto* open = page.button("helperNoticeButton");
        EXPECT_EQ(open->text(), "Open Settings…");
        QTest::mouseClick(open, Qt::LeftButton);
        EXPECT_EQ(page.rig.manager->openSettingsCount(), 1);
    }
}

TEST(SnapshotsView, FailureAndTryAgain) {
    Page page;
    {
        // The loader reads this flag under the same lock.
        std::lock_guard lock(page.mutex);
        page.reportFails = true;
    }
    auto report = macReport();
    // The report still lists three snapshots, so this shows that an error takes precedence over
    // the rows.
    report.snapshotError = "diskutil: no answer";
    page.model->scan().setSpaceReport(report);
    page.settle();
    auto* failure = page.view->content()->currentWidget();
    EXPECT_EQ(failure->objectName(), "snapshotsFailure");
    const int before = page.listingCount();
    auto* tryAgain = failure->findChild<QPushButton*>();
    ASSERT_NE(tryAgain, nullptr);
    EXPECT_EQ(tryAgain->text(), "Try Again");
    QTest::mouseClick(tryAgain, Qt::LeftButton);
    // Exactly one more listing: the count rises even though this one fails.
    EXPECT_TRUE(page.runUntil([&] { return page.listingCount() == before + 1; }));
    page.settle();
    EXPECT_EQ(page.view->content()->currentWidget(), failure) << "a failed listing keeps the report held";
    {
        std::lock_guard lock(page.mutex);
        page.reportFails = false;
    }
    QTest::mouseClick(tryAgain, Qt::LeftButton);
    // The new report has no error, so it replaces the held one and brings the table back.
    ASSERT_TRUE(page.runUntil([&] { return page.view->content()->currentWidget() == page.table(); }));
}

platform::BundleInfo bundle() {
    // Static, so the folder stays in place until the program ends instead of vanishing when the
    // function returns.
    static support::testing::TempFolder folder;
    const std::string path = folder.path() + "/Info.plist";
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before it is read below.
    std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                        << "<key>CFBundleName</key><string>Pardle</string></dict></plist>\n";
    return platform::BundleInfo::read(path);
}

TEST(SnapshotsView, OfferedInTheMenusOnlyForAReportWithSnapshots) {
    app::testing::application();
    registerSnapshotsPage();
    app::testing::CleanupHarness harness;
    auto model = harness.model();
    WindowActions actions;
    QMainWindow window;
    MainMenus menus(window, *model, actions, bundle());
    // Refreshes the menus before looking, so the answer reflects the report set just before.
    const auto offered = [&] {
        menus.refresh();
        return menus.action("page-snapshots")->isVisible();
    };
    // This computer's own report lists no local snapshots.
    auto own = space_accounting::SpaceReport::load("/");
    ASSERT_TRUE(own.has_value());
    model->scan().setSpaceReport(*own);
    EXPECT_FALSE(offered());
    model->scan().setSpaceReport(macReport());
    EXPECT_TRUE(offered());
    // The page was registered in a table shared by the whole program, so it is taken out again for
    // the tests that follow.
    viewFactories().pages.erase(SidebarItem::snapshots);
}

}  // namespace
