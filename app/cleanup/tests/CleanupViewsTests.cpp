// The cleanup views as widgets, offscreen: the review sheet's buttons and keys by phase, the
// running and result views, the Empty Trash alerts through the root view, and the Cleanup History
// window's Put Back, context menu and commands popover. The flow's operations are recorded through
// the views' table of calls.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <cstdio>

#include "app/cleanup/CleanupFeature.h"
#include "app/cleanup/CleanupFlowCalls.h"
#include "app/cleanup/CleanupResultView.h"
#include "app/cleanup/CleanupReviewSheet.h"
#include "app/cleanup/EmptyTrashConfirmation.h"
#include "app/cleanup/ReviewList.h"
#include "app/cleanup/tests/CleanupViewsFixtures.h"
#include "app/cleanup/tests/CleanupViewsHarness.h"
#include "app/core/FormKit.h"
#include "app/core/SmallControls.h"
#include "app/helper/HelperFeature.h"
#include "app/history/CleanupHistoryView.h"

namespace app {
namespace {

using namespace app::testing;
using cleanup::CleanupProblem;
using Safety = rules::Rule::Safety;

// Searches the whole tree below the parent by object name and gives null when nothing of that type
// has the name, which some tests use to check that a widget is absent.
template <class T>
T* child(QWidget* parent, const char* name) {
    return parent->findChild<T*>(QString::fromLatin1(name));
}

// Both steps share one safety level, so the level is the only thing that differs between two
// reviews made here.
CleanupReview reviewOf(Safety safety) {
    return readyReview({moveStep("item:0", makeSharedRule("a", safety), {makeTarget("/a", 4096)}),
                        moveStep("item:1", makeSharedRule("b", safety), {makeTarget("/b", 100)})});
}

// Return may start a cleanup of safe steps but not one made up of steps to review first. The
// button itself works in both cases, so the difference lies in the default button alone.
TEST(CleanupReviewSheet, ReturnStartsOnlyAReviewWithAStepThatIsNotReviewFirst) {
    for (Safety safety : {Safety::safe, Safety::review}) {
        // A new harness for each round starts with an empty list of calls and a fresh model.
        CleanupViewsHarness harness;
        harness.model->cleanup().setReview(reviewOf(safety));
        CleanupReviewSheet sheet(harness.model->cleanup(), harness.model->helper(), harness.model->mapTools(),
                                 harness.model->scan());
        sheet.show();
        processEvents();
        EXPECT_EQ(sheet.minimumSize(), QSize(560, 440));
        auto* main = child<QPushButton>(&sheet, "mainAction");
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(main->text(), "Move to Trash");
        EXPECT_TRUE(main->isEnabled());
        EXPECT_EQ(main->isDefault(), safety == Safety::safe);
        // In a Qt dialog an auto-default button can take Return when no default is set, which
        // would let the key act where the review should ignore it.
        for (auto* button : sheet.findChildren<QPushButton*>()) EXPECT_FALSE(button->autoDefault());
        EXPECT_TRUE(child<QPushButton>(&sheet, "cancel")->isVisible());
        EXPECT_FALSE(child<QPushButton>(&sheet, "stop")->isVisible());
        QTest::keyClick(&sheet, Qt::Key_Return);
        // The safe round has one recorded call at this point, the other has none.
        EXPECT_EQ(harness.calls,
                  (safety == Safety::safe ? std::vector<std::string>{"confirm"} : std::vector<std::string>{}));
        main->click();
        // The click adds a call in either round, so the list is not empty when its last entry is
        // read.
        EXPECT_EQ(harness.calls.back(), "confirm");
        // Escape cancels: the review closes.
        QTest::keyClick(&sheet, Qt::Key_Escape);
        EXPECT_FALSE(harness.model->cleanup().review());
    }
}

// One tool command among the steps changes the button to "Clean Up" and takes the default away,
// even though both rules are safe.
TEST(CleanupReviewSheet, CleanUpIsNeverTheDefaultAndCheckingWaits) {
    CleanupViewsHarness harness;
    auto review = readyReview({moveStep("item:0", makeSharedRule("a"), {makeTarget("/a", 10)}),
                               toolStep("tool:x", makeSharedRule("t"), "Tool", false, 10)});
    harness.model->cleanup().setReview(review);
    CleanupReviewSheet sheet(harness.model->cleanup(), harness.model->helper(), harness.model->mapTools(),
                             harness.model->scan());
    sheet.show();
    processEvents();
    auto* main = child<QPushButton>(&sheet, "mainAction");
    EXPECT_EQ(main->text(), "Clean Up");
    EXPECT_FALSE(main->isDefault());
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_TRUE(harness.calls.empty());
    ASSERT_NE(child<QWidget>(&sheet, "commands"), nullptr);

    // The phase is changed in place under the open sheet, so this checks that the existing button
    // follows the model and not just that a new sheet starts out right.
    harness.model->cleanup().mutateReview(
        [](std::optional<CleanupReview>& r) { r->phase = CleanupReview::Phase::checking(); });
    processEvents();
    EXPECT_FALSE(main->isEnabled());
    ASSERT_NE(child<QLabel>(&sheet, "checkingLabel"), nullptr);
    EXPECT_EQ(child<QLabel>(&sheet, "title")->text(), "Checking…");
}

// Sets up a run by hand, with a running phase, a stop source and some progress, so that Escape can
// be tested without an engine at work.
TEST(CleanupReviewSheet, EscapeWhileRunningStopsAndTheSheetStays) {
    CleanupViewsHarness harness;
    auto review = reviewOf(Safety::safe);
    review.phase = CleanupReview::Phase::running();
    harness.model->cleanup().setReview(review);
    // Stopping is a request made on this source. Without it there would be nothing for the check
    // after Escape to look at.
    harness.model->cleanup().setCleanupTask(std::stop_source());
    harness.model->cleanup().setCleanupProgress(cleanup::CleanupProgress{3, 7, 1 << 20, std::nullopt});
    CleanupReviewSheet sheet(harness.model->cleanup(), harness.model->helper(), harness.model->mapTools(),
                             harness.model->scan());
    sheet.show();
    processEvents();
    EXPECT_TRUE(child<QPushButton>(&sheet, "stop")->isVisible());
    EXPECT_FALSE(child<QPushButton>(&sheet, "cancel")->isVisible());
    EXPECT_EQ(child<QLabel>(&sheet, "progressLabel")->text(), "3 of 7");
    QTest::keyClick(&sheet, Qt::Key_Escape);
    // The harness records the stop and then calls the default, so both the entry here and the
    // request on the source below must show.
    EXPECT_EQ(harness.calls, std::vector<std::string>{"stop"});
    EXPECT_TRUE(harness.model->cleanup().cleanupTask()->stop_requested());
    // Closing is refused while the cleanup runs, so the user keeps sight of it and the review
    // stays in the model.
    sheet.close();
    processEvents();
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_TRUE(harness.model->cleanup().review());
}

TEST(CleanupReviewSheet, FinishedOffersPutBackAndDone) {
    CleanupViewsHarness harness;
    auto review = reviewOf(Safety::safe);
    // One item was moved and one was skipped as cancelled. The second gives the "1 item wasn't
    // reached" line, and wasCancelled turns the title from finished into stopped.
    cleanup::CleanupReport report;
    report.runID = "run";
    report.trashed = {trashedItem("a", 4096)};
    report.skipped = {{"/p", "~/p", "r", 1, CleanupProblem::cancelled, std::nullopt}};
    report.wasCancelled = true;
    review.phase = CleanupReview::Phase::finished(report);
    harness.model->cleanup().setReview(review);
    CleanupReviewSheet sheet(harness.model->cleanup(), harness.model->helper(), harness.model->mapTools(),
                             harness.model->scan());
    sheet.show();
    processEvents();
    auto* putBack = child<QPushButton>(&sheet, "putBack");
    ASSERT_TRUE(putBack->isVisible());
    // Done has the default and not Put Back, so Return after a cleanup closes the sheet instead of
    // undoing the work.
    EXPECT_FALSE(putBack->isDefault());
    EXPECT_TRUE(child<QPushButton>(&sheet, "done")->isDefault());
    EXPECT_EQ(child<QLabel>(&sheet, "title")->text(), "Cleanup Stopped");
    EXPECT_EQ(child<QLabel>(&sheet, "unreachedLine")->text(),
              "1 item wasn't reached before you stopped. They stay where they are.");
    putBack->click();
    EXPECT_EQ(harness.calls, std::vector<std::string>{"putBackReview"});
    // The click was only recorded, so the test itself moves the model through the states a real
    // put back passes: busy, then no longer busy with results stored.
    harness.model->cleanup().setIsPuttingBack(true);
    processEvents();
    EXPECT_EQ(putBack->text(), "Putting Back…");
    EXPECT_FALSE(putBack->isEnabled());
    // Once the results are stored the button goes and the section shows them.
    harness.model->cleanup().setIsPuttingBack(false);
    harness.model->cleanup().mutateReview([](std::optional<CleanupReview>& r) {
        r->putBack =
            std::vector<cleanup::PutBack::Result>{{trashedItem("a", 1), cleanup::PutBackOutcome::restored, {}}};
    });
    processEvents();
    EXPECT_FALSE(putBack->isVisible());
    ASSERT_NE(child<QLabel>(&sheet, "putBackSummary"), nullptr);
    EXPECT_EQ(child<QLabel>(&sheet, "putBackSummary")->text(), "Put back 1 item of 1.");
    // Return now presses Done, the default button, and the review leaves the model.
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_FALSE(harness.model->cleanup().review());
}

TEST(CleanupReviewSheet, AdministratorOnlyAndTheQuitRow) {
    CleanupViewsHarness harness;
    auto editor = appRule("editor", "Editor", "org.example.Editor");
    // The ID equals the one in the rule's owner, which is how the sheet knows that Editor has to
    // quit first.
    harness.model->cleanup().setRunningApps({"org.example.Editor"});
    harness.model->cleanup().setReview(readyReview({moveStep("item:0", editor, {makeTarget("/e", 10)}),
                                                    moveStep("item:1", makeSharedRule("a"), {makeTarget("/a", 10)})}));
    CleanupReviewSheet sheet(harness.model->cleanup(), harness.model->helper(), harness.model->mapTools(),
                             harness.model->scan());
    sheet.show();
    processEvents();
    auto* quit = child<QPushButton>(&sheet, "quitAppButton");
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->text(), "Quit Editor");
    EXPECT_TRUE(child<AppIcon>(&sheet, "appIcon")->usesAppSymbol());
    quit->click();
    processEvents();
    // Looked up again because the sheet may have rebuilt the row after the click, which would
    // leave the old pointer dangling.
    quit = child<QPushButton>(&sheet, "quitAppButton");
    EXPECT_EQ(quit->text(), "Quitting…");
    EXPECT_FALSE(quit->isEnabled());

    // The second half starts from a state without running apps, so the quit row has no part in
    // what the main button offers.
    harness.model->cleanup().setRunningApps({});
    auto helper = harness.model->helper().helperState();
    helper.status = helper_client::HelperDaemon::Status::notRegistered;
    harness.model->helper().setHelperState(helper);
    // The one step left needs an administrator and the helper is not registered, so nothing can be
    // moved yet and the main button offers the setup instead.
    harness.model->cleanup().setReview(readyReview({moveStep("item:0", makeSharedRule("a"), {makeTarget("/a", 10)})},
                                                   {{"/a", CleanupProblem::needsAdministrator}}));
    processEvents();
    auto* main = child<QPushButton>(&sheet, "mainAction");
    EXPECT_EQ(main->text(), "Set Up Helper…");
    EXPECT_TRUE(main->isDefault());
    // With the setup on the main button, a second button for it in the administrator section would
    // be a duplicate.
    EXPECT_EQ(child<QPushButton>(&sheet, "administratorButton"), nullptr);
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_EQ(harness.calls, std::vector<std::string>{"setUpHelper"});
}

// Three key presses open, close and reopen the row, and the counter shows that the content is made
// at the first opening and kept after that.
TEST(FormKit, DisclosureRowsOpenWithTheKeyboardAndMakeTheirContentOnce) {
    application();
    int made = 0;
    DisclosureRow row(new QLabel("Label"), [&made](QWidget* parent) {
        ++made;
        return new QLabel("Content", parent);
    });
    row.show();
    // Showing the row makes nothing. A closed row costs only its label, which matters for rows
    // with long contents.
    EXPECT_EQ(made, 0);
    QTest::keyClick(&row, Qt::Key_Space);
    EXPECT_TRUE(row.isExpanded());
    QTest::keyClick(&row, Qt::Key_Return);
    EXPECT_FALSE(row.isExpanded());
    // Qt tells the keypad's Enter apart from Return, so it needs a press of its own.
    QTest::keyClick(&row, Qt::Key_Enter);
    EXPECT_EQ(made, 1);

    // A long name that is not valid UTF-8 is elided whole characters at a time.
    ElidedLabel label(qtext(std::string("/home/u/") + std::string(200, 'x') + "\xff\xfe" + "é.bin"));
    // Far too narrow for two hundred letters, so the label has to shorten its text.
    label.resize(120, 20);
    label.show();
    processEvents();
    EXPECT_TRUE(label.text().contains(QChar(0x2026)));
    // The two stray bytes become U+FFFD, the replacement character, in the full text. The
    // shortened text must still keep the end of the name, with its two-byte "é" whole.
    EXPECT_TRUE(label.fullText().contains(QChar(0xFFFD)));
    EXPECT_TRUE(label.text().endsWith(QStringLiteral("é.bin")));
    EXPECT_EQ(label.toolTip(), label.fullText());
}

/// `count` targets "/<folder>/p00000"… in order.
std::vector<cleanup::TrashTarget> numberedTargets(const std::string& folder, int count) {
    // The count must not be negative, because reserve takes it as an unsigned size.
    std::vector<cleanup::TrashTarget> targets;
    targets.reserve(static_cast<std::size_t>(count));
    char name[16];
    for (int i = 0; i < count; ++i) {
        // Padding to five digits keeps the names equally long, so 7 gives "/p00007" and 9999 gives
        // "/p09999". With the folder in front the first path becomes "/system/p00000".
        std::snprintf(name, sizeof name, "/p%05d", i);
        targets.push_back(makeTarget("/" + folder + name, 10));
    }
    return targets;
}

// Puts ten thousand paths into each of three sections and checks that each section holds them in
// one list of rows. The list grows to its full height and leaves the scrolling to the form around
// it, so the last path must be reachable through that form.
TEST(CleanupPathLists, TenThousandPathsAreOneListTheFormScrollsThatShowsAndTipsTheFirstAndTheLast) {
    constexpr int count = 10'000;
    CleanupViewsHarness harness;
    harness.setHelper([](HelperState& helper) { helper.status = helper_client::HelperDaemon::Status::notRegistered; });
    auto system = numberedTargets("system", count);
    auto locked = numberedTargets("locked", count);
    std::map<std::string, CleanupProblem> problems;
    // The paths are read here, before the vectors are moved into the steps below and left without
    // their contents.
    for (const auto& target : system) problems[target.path] = CleanupProblem::needsAdministrator;
    for (const auto& target : locked) problems[target.path] = CleanupProblem::locked;
    harness.model->cleanup().setReview(readyReview({moveStep("item:0", makeSharedRule("system"), std::move(system)),
                                                    moveStep("item:1", makeSharedRule("locked"), std::move(locked))},
                                                   std::move(problems)));
    CleanupReviewSheet sheet(harness.model->cleanup(), harness.model->helper(), harness.model->mapTools(),
                             harness.model->scan());
    sheet.resize(640, 600);
    sheet.show();
    processEvents();
    SkippedGroupText skipped{CleanupProblem::inUse, "In use: 10,000 items", "Quit what uses them.", {}};
    // Adding 100000 and dropping the first digit pads the number: 42 becomes "100042" and then
    // "00042". This holds for numbers below 100000.
    for (int i = 0; i < count; ++i) skipped.paths.push_back("~/used/p" + std::to_string(100000 + i).substr(1));
    // In a form that scrolls, as the result sheet shows it.
    QScrollArea resultForm;
    // Lets the scroll area resize its widget, so the section can grow when its row is opened.
    resultForm.setWidgetResizable(true);
    auto* result = new SkippedSections({skipped});
    // The scroll area takes ownership of the section, so the test does not delete it.
    resultForm.setWidget(result);
    resultForm.resize(640, 400);
    resultForm.show();

    struct Case {
        const char* place;
        QWidget* section;
        QString first, last;
    };
    for (const Case& c : {Case{"the sheet's administrator section", sheet.list()->section("needsAdministrator"),
                               "~/system/p00000", "~/system/p09999"},
                          Case{"the sheet's left alone section", sheet.list()->section("problems"), "~/locked/p00000",
                               "~/locked/p09999"},
                          Case{"the result's left alone section", result, "~/used/p00000", "~/used/p09999"}}) {
        SCOPED_TRACE(c.place);
        ASSERT_NE(c.section, nullptr);
        // A row makes its content when it is first opened, so the path list can be found only
        // after this.
        for (auto* row : c.section->findChildren<DisclosureRow*>()) row->setExpanded(true);
        processEvents();
        // Ten thousand paths fit in fewer than 40 widgets because they are rows of a model. One
        // label for each path would break this bound at once.
        EXPECT_LT(c.section->findChildren<QWidget*>().size(), 40);
        auto* list = c.section->findChild<PathList*>();
        ASSERT_NE(list, nullptr);
        const auto* paths = list->model();
        ASSERT_EQ(paths->rowCount(), count);
        const QModelIndex first = paths->index(0, 0);
        const QModelIndex last = paths->index(count - 1, 0);
        EXPECT_EQ(first.data().toString(), c.first);
        EXPECT_EQ(first.data(Qt::ToolTipRole).toString(), c.first);
        EXPECT_EQ(last.data().toString(), c.last);
        EXPECT_EQ(last.data(Qt::ToolTipRole).toString(), c.last);
        // As tall as its lines, never scrolling by itself (the form around it has the one scroll
        // bar): the first line at its top, the last at its bottom, in sight once the form scrolls there.
        EXPECT_EQ(list->height(), count * list->sizeHintForRow(0) + 2 * list->frameWidth());
        // A maximum of zero means that the list's own scroll bar has no range.
        EXPECT_EQ(list->verticalScrollBar()->maximum(), 0);
        EXPECT_EQ(list->indexAt(QPoint(2, 2)), first);
        const QRect lastLine = list->visualRect(last);
        EXPECT_TRUE(list->viewport()->rect().contains(lastLine));
        auto* form = qobject_cast<QScrollArea*>(c.section->parentWidget());
        // Climbs from the section to the nearest scroll area around it. The cast gives null for
        // other widgets, so the loop goes on until it finds one or runs out of parents.
        for (QWidget* up = c.section; up && !form; up = up->parentWidget()) form = qobject_cast<QScrollArea*>(up);
        ASSERT_NE(form, nullptr);
        // The scroll area wants a point in the coordinates of its content, so the line's centre is
        // mapped to the inner widget first. After scrolling it is mapped again, this time to the
        // viewport, to see whether it is in sight.
        const QPoint inForm = list->viewport()->mapTo(form->widget(), lastLine.center());
        form->ensureVisible(inForm.x(), inForm.y());
        processEvents();
        EXPECT_TRUE(form->viewport()->rect().contains(list->viewport()->mapTo(form->viewport(), lastLine.center())));
    }
}

// One round presses Return and the other clicks the erase button. Both must take the question
// away, but only the click may start emptying.
TEST(EmptyTrashConfirmation, ReturnCancelsAndEmptyTrashEmpties) {
    for (bool confirm : {false, true}) {
        CleanupViewsHarness harness;
        TrashSummary summary;
        summary.summary.itemCount = 2;
        summary.summary.sizes = node_model::NodeSizes{2048, 2048, 2048};
        harness.model->cleanup().setTrashSummary(summary);
        harness.model->cleanup().setShowsEmptyTrashConfirmation(true);
        // Made on the heap because the attribute below makes Qt delete the alert when it closes.
        // After that the checks read the model and leave the pointer alone.
        auto* alert = new EmptyTrashConfirmation(harness.model->cleanup(), harness.model->helper(),
                                                 harness.model->mapTools(), *harness.model);
        alert->setAttribute(Qt::WA_DeleteOnClose);
        alert->open();
        processEvents();
        EXPECT_EQ(alert->text(), "Permanently Erase 2 Items in the Trash?");
        // Erasing cannot be undone, so the default button is Cancel and a stray Return does no
        // harm.
        EXPECT_TRUE(alert->cancelButton()->isDefault());
        if (confirm)
            alert->emptyButton()->click();
        else
            QTest::keyClick(alert, Qt::Key_Return);
        processEvents();
        EXPECT_FALSE(harness.model->cleanup().showsEmptyTrashConfirmation());
        // The loop variable is the expected value too: false after Return, true after the click.
        EXPECT_EQ(harness.model->cleanup().isEmptyingTrash(), confirm);
    }
}

// A stored result is enough to ask for the alert, without the confirmation flag. Dismissing it
// must clear the result, or the alert would be asked for again.
TEST(EmptyTrashConfirmation, OkClearsTheResult) {
    CleanupViewsHarness harness;
    cleanup::UserTrash::EmptyResult result;
    // Three failed paths give the "3 items" in the text, which counts them and does not list them.
    result.failedPaths = {"/a", "/b", "/c"};
    harness.model->cleanup().setEmptyTrashResult(result);
    ASSERT_TRUE(EmptyTrashConfirmation::isAskedFor(harness.model->cleanup()));
    auto* alert = new EmptyTrashConfirmation(harness.model->cleanup(), harness.model->helper(),
                                             harness.model->mapTools(), *harness.model);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->open();
    processEvents();
    EXPECT_EQ(alert->kind(), EmptyTrashConfirmation::Kind::result);
    EXPECT_EQ(alert->informativeText(), "3 items couldn't be erased. They may be locked, or belong to another user.");
    QTest::keyClick(alert, Qt::Key_Return);
    processEvents();
    EXPECT_FALSE(harness.model->cleanup().emptyTrashResult());
    EXPECT_FALSE(EmptyTrashConfirmation::isAskedFor(harness.model->cleanup()));
}

// Makes a finished run whose items are all still in the Trash. A test that wants an item already
// put back has to change both the restores and this set.
HistoryRun runOf(std::string id, double startedAt, std::vector<cleanup::TrashedItem> items) {
    HistoryRun run;
    run.record.id = std::move(id);
    run.record.startedAt = support::Date::fromUnix(startedAt);
    run.record.finishedAt = run.record.startedAt;
    run.record.trashed = std::move(items);
    // Reads the items from the record, since the parameter was moved from one line earlier.
    for (const auto& item : run.record.trashed) run.stillInTrash.insert(item.trashPath);
    return run;
}

// Walks one open window through its uses in turn, so later steps rely on the selection and the
// model state that earlier ones leave behind.
TEST(CleanupHistoryView, PutBackSelectedOrAllRevealAndTheSelectionAcrossReloads) {
    CleanupViewsHarness harness;
    // This run starts 86,400 seconds, one day, after the older one and comes first in the history,
    // as the newest run should.
    auto newer = runOf("new", 1781870400, {trashedItem("a", 10), trashedItem("b", 20), trashedItem("c", 30)});
    // The third item counts as put back: it has a recorded outcome and is no longer in the Trash
    // set. That leaves the first two restorable.
    newer.record.restores[newer.record.trashed[2].trashPath] = cleanup::PutBackOutcome::restored;
    newer.stillInTrash.erase(newer.record.trashed[2].trashPath);
    const auto older = runOf("old", 1781784000, {trashedItem("z", 1)});
    harness.model->cleanup().setHistory({newer, older});
    CleanupHistoryView view(harness.model->cleanup(), harness.model->scan(), harness.model->itemSheet(),
                            *harness.model);
    view.resize(820, 520);
    view.show();
    processEvents();
    // The first run is chosen without a click.
    EXPECT_EQ(view.selectedRun(), "new");
    auto* detail = view.detail();
    auto* button = detail->putBackButton();
    EXPECT_EQ(button->text(), "Put Back All");
    EXPECT_TRUE(button->isEnabled());

    // Choose the second row: "Put Back Selected" puts back only it.
    detail->table()->selectRow(1);
    processEvents();
    EXPECT_EQ(button->text(), "Put Back Selected");
    // Set before the click, because the harness answers during it. The answer holds one restored
    // item, which gives "1 item of 1" below.
    harness.answer = {{newer.record.trashed[1], cleanup::PutBackOutcome::restored, {}}};
    button->click();
    // The sizes are asserted before the entries are indexed, so a missing call fails the test
    // instead of reading past the end.
    ASSERT_EQ(harness.putBacks.size(), 1u);
    ASSERT_EQ(harness.putBacks[0].size(), 1u);
    EXPECT_EQ(harness.putBacks[0][0].trashPath, newer.record.trashed[1].trashPath);
    EXPECT_EQ(child<QLabel>(detail, "resultsLine")->text(), "Put back 1 item of 1.");

    // Choosing only a row already put back reads "Put Back All" and puts back every restorable item.
    detail->table()->selectRow(2);
    processEvents();
    EXPECT_EQ(button->text(), "Put Back All");
    harness.answer = {};
    button->click();
    ASSERT_EQ(harness.putBacks.size(), 2u);
    // Still two items, since the earlier put back was only recorded and the model's history did
    // not change.
    EXPECT_EQ(harness.putBacks[1].size(), 2u);
    // The line counts the results it was given, here none, and not the two items that were sent.
    EXPECT_EQ(child<QLabel>(detail, "resultsLine")->text(), "Put back 0 items of 0.");

    // The context menu's Show in Files selects the chosen restorable items in the file manager.
    QMenu* menu =
        detail->makeContextMenu({newer.record.trashed[0].trashPath, newer.record.trashed[2].trashPath}, detail);
    auto* reveal = menu->findChild<QAction*>(QStringLiteral("revealInTrash"));
    ASSERT_NE(reveal, nullptr);
    reveal->trigger();
    // Two paths were passed to the menu but one was already put back, so a single item reaches the
    // file manager.
    ASSERT_EQ(harness.revealed.size(), 1u);
    EXPECT_NE(harness.revealed[0].find("Trash/files/a"), std::string::npos);
    delete menu;
    QMenu* goneOnly = detail->makeContextMenu({newer.record.trashed[2].trashPath}, detail);
    // The entry stays in the menu but is disabled when none of the given items can be restored.
    EXPECT_FALSE(goneOnly->findChild<QAction*>(QStringLiteral("putBackItems"))->isEnabled());
    delete goneOnly;

    // A busy model disables the header's button.
    harness.model->cleanup().setIsEmptyingTrash(true);
    // The button follows a state that has nothing to do with the history itself: emptying the
    // Trash must not overlap with a put back.
    processEvents();
    EXPECT_FALSE(button->isEnabled());
    harness.model->cleanup().setIsEmptyingTrash(false);

    // Reloads: the selected run stays while listed, else the newest is shown.
    view.selectRun("old");
    harness.model->cleanup().setHistory({newer, older});
    processEvents();
    EXPECT_EQ(view.selectedRun(), "old");
    // The selected run is gone from the list, so the window falls back to the newest one left.
    harness.model->cleanup().setHistory({newer});
    processEvents();
    EXPECT_EQ(view.selectedRun(), "new");
    harness.model->cleanup().setHistory({});
    processEvents();
    // With no runs left there is no selection at all, and both the list and the detail show their
    // empty notes.
    EXPECT_FALSE(view.selectedRun());
    EXPECT_TRUE(child<QWidget>(&view, "noCleanups")->isVisible());
    EXPECT_TRUE(child<QWidget>(&view, "noSelection")->isVisible());
}

// A click on the button also closes an open popover, and without a short wait the same click would
// open it again. The harness's clock is moved by hand, so the test does not sleep.
TEST(CleanupHistoryView, TheCommandsPopoverWaitsHalfASecondAfterClosing) {
    CleanupViewsHarness harness;
    auto run = runOf("run", 1781870400, {trashedItem("a", 10)});
    // Two commands were recorded, but the one whose tool was not found is left out of the count,
    // so the button reads "1 Tool Command…".
    run.record.commands = {commandOutcome({"/usr/bin/docker", "image", "prune"}, 100, 10),
                           commandOutcome({"/usr/bin/gone"}, 1, 1, CleanupProblem::toolNotFound)};
    harness.model->cleanup().setHistory({run});
    CleanupHistoryView view(harness.model->cleanup(), harness.model->scan(), harness.model->itemSheet(),
                            *harness.model);
    view.show();
    processEvents();
    auto* button = view.detail()->commandsButton();
    ASSERT_TRUE(button->isVisible());
    EXPECT_EQ(button->text(), "1 Tool Command…");
    button->click();
    EXPECT_TRUE(button->popover()->isVisible());
    EXPECT_EQ(button->popover()->size(), QSize(420, 320));
    // Closed by a click elsewhere: a press within 0.5 s only forgets the closing.
    button->popover()->hide();
    // 0.2 seconds is inside the half second, so the next click is taken as part of the closing and
    // opens nothing.
    harness.clock->advance(support::durationFromSeconds(0.2));
    button->click();
    EXPECT_FALSE(button->popover()->isVisible());
    // No time has passed since the last click, yet this one opens the popover, because the ignored
    // click used up the remembered closing.
    button->click();
    EXPECT_TRUE(button->popover()->isVisible());
    button->popover()->hide();
    // 0.6 seconds is past the limit, so a single click is enough to open it again.
    harness.clock->advance(support::durationFromSeconds(0.6));
    button->click();
    EXPECT_TRUE(button->popover()->isVisible());
    button->popover()->hide();
}

}  // namespace
}  // namespace app
