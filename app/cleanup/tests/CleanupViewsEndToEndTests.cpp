// The cleanup views over the real model: a home folder scanned and analysed with the real catalog,
// the engine's own run into the freedesktop Trash of the test's temporary data folder, the sheet's
// "Move to Trash", its result and "Put Back", and the history window listing the run; and a run
// killed midway, which the history window shows as stopped and puts back.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTableView>

#include "app/cleanup/CleanupFeature.h"
#include "app/cleanup/CleanupFlowCalls.h"
#include "app/cleanup/CleanupReviewSheet.h"
#include "app/history/CleanupHistoryView.h"
#include "app/testing/CleanupFlowRig.h"
#include "app/testing/KilledCleanupRun.h"
#include "app/testing/ViewsHarness.h"

namespace app {
namespace {

using namespace app::testing;
using Kind = CleanupReview::Phase::Kind;

// Takes one item through its whole life with a single model and a single sheet: review, move, put
// back, then the history window. Each stage waits on the state the model reports and then drains
// the rig and the event loop, so that the widgets are read after they have caught up.
TEST(CleanupViewsEndToEnd, MoveToTrashThenPutBackAndTheHistoryListsTheRun) {
    application();
    // The table of calls is shared by the whole process, so it is set to its defaults here; the
    // clicks below must reach the real operations and not a recorder put in by another test.
    cleanupFlowCalls() = defaultCleanupFlowCalls();
    FlowRig rig;
    rig.makeHome();
    auto model = rig.model();
    rig.install(*model);
    const std::int64_t pip = rig.item(*model, ".cache/pip");
    // A negative result ends the test before an id that names no item is handed to the review.
    ASSERT_GE(pip, 0);
    model->cleanup().beginCleanupReview({pip});
    // The review is tested before its phase is read, because the optional can still be empty while
    // the wait polls it.
    ASSERT_TRUE(rig.runUntil(
        [&] { return model->cleanup().review() && model->cleanup().review()->phase.kind == Kind::ready; }));

    CleanupReviewSheet sheet(model->cleanup(), model->helper(), model->mapTools(), model->scan());
    sheet.show();
    processEvents();
    auto* main = sheet.findChild<QPushButton*>(QStringLiteral("mainAction"));
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->text(), "Move to Trash");
    ASSERT_TRUE(main->isEnabled());
    main->click();
    ASSERT_TRUE(rig.runUntil(
        [&] { return model->cleanup().review() && model->cleanup().review()->phase.kind == Kind::finished; }));
    // The wait ends as soon as the phase reads finished. Draining the rig and the events
    // afterwards lets remaining work run and the sheet redraw before its title is read.
    rig.runAll();
    processEvents();
    EXPECT_FALSE(fs::exists(rig.home + "/.cache/pip"));
    EXPECT_EQ(sheet.findChild<QLabel*>(QStringLiteral("title"))->text(), "Cleanup Finished");

    auto* putBack = sheet.findChild<QPushButton*>(QStringLiteral("putBack"));
    ASSERT_TRUE(putBack->isVisible());
    putBack->click();
    // The run has already finished at this point, so the end of the put back is seen by its stored
    // results and not by a change of phase.
    ASSERT_TRUE(
        rig.runUntil([&] { return model->cleanup().review() && model->cleanup().review()->putBack.has_value(); }));
    rig.runAll();
    processEvents();
    // Looks for a file deep inside the folder, since an empty folder of the right name would not
    // show that the contents came back.
    EXPECT_TRUE(fs::exists(rig.home + "/.cache/pip/http/a"));
    EXPECT_FALSE(putBack->isVisible());
    ASSERT_NE(sheet.findChild<QLabel*>(QStringLiteral("putBackSummary")), nullptr);
    EXPECT_EQ(sheet.findChild<QLabel*>(QStringLiteral("putBackSummary"))->text(), "Put back 1 item of 1.");
    sheet.findChild<QPushButton*>(QStringLiteral("done"))->click();
    EXPECT_FALSE(model->cleanup().review());

    CleanupHistoryView history(model->cleanup(), model->scan(), model->itemSheet(), *model);
    history.show();
    // The window is shown first and the history is awaited after it, so an empty history here
    // means not loaded yet.
    ASSERT_TRUE(rig.runUntil([&] { return !model->cleanup().history().empty(); }));
    rig.runAll();
    processEvents();
    EXPECT_EQ(history.list()->model()->rowCount(), 1);
    // Nothing was clicked in the list, so this checks that the window chooses the front run by
    // itself.
    EXPECT_EQ(history.selectedRun(), model->cleanup().history().front().id());
    EXPECT_EQ(history.detail()->presentation().stillInTrash, "0 items still in the Trash.");
    // The run stays listed after its one item went back, but there is nothing left in it to
    // restore.
    EXPECT_FALSE(history.detail()->putBackButton()->isEnabled());
}

// ---- a run killed right after its first move ----

TEST(CleanupViewsEndToEndChild, RunUntilKilled) {
    // Run by name in a child process from the test below, so the suite and test names here must
    // match the string passed to runKilledChild.
    runCleanupUntilKilled();
}

TEST(CleanupViewsEndToEnd, AKilledRunReadsStoppedAndPutBackAllBringsItBack) {
    application();
    cleanupFlowCalls() = defaultCleanupFlowCalls();
    FlowRig rig;
    // Held in a named variable so that it lasts to the end of the test, through both the child
    // process and the model made after it.
    HomeVariables variables(rig.home);
    // A freedesktop Trash keeps the moved items in "files" and a record of where each came from in
    // "info".
    fs::create_directories(rig.home + "/.local/share/Trash/files");
    fs::create_directories(rig.home + "/.local/share/Trash/info");
    rig.makeHome();
    const int status = runKilledChild(rig.home, "CleanupViewsEndToEndChild.RunUntilKilled");
    // Demands death by SIGKILL. A child that exits by itself, with success or with a failed check,
    // ends the test here.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    const bool pipMoved = !fs::exists(rig.home + "/.cache/pip");
    // Comparing the two flags works as an exclusive or: one moved and one left passes, while both
    // moved or neither moved fails.
    ASSERT_NE(pipMoved, !fs::exists(rig.home + "/.npm/_cacache")) << "exactly one item was moved";
    // Either item may have been the first to go, so the later checks follow the one that really
    // moved.
    const std::string moved = rig.home + (pipMoved ? "/.cache/pip/http/a" : "/.npm/_cacache/b");

    // The next launch: the model settles the interrupted moves, and the window reads the journal.
    auto model = rig.model();
    bool settled = false;
    model->cleanup().settleInterruptedCleanups([&] { settled = true; });
    // The interrupted moves are settled before the window is made, so the history it loads already
    // counts the moved item.
    ASSERT_TRUE(rig.runUntil([&] { return settled; }));
    CleanupHistoryView history(model->cleanup(), model->scan(), model->itemSheet(), *model);
    history.resize(820, 520);
    history.show();
    ASSERT_TRUE(rig.runUntil([&] { return !model->cleanup().history().empty(); }));
    rig.runAll();
    processEvents();
    ASSERT_EQ(history.list()->model()->rowCount(), 1);
    auto* detail = history.detail();
    auto* stopped = detail->findChild<QLabel*>(QStringLiteral("stoppedNote"));
    ASSERT_NE(stopped, nullptr);
    EXPECT_TRUE(stopped->isVisible());
    EXPECT_EQ(stopped->text(), "This cleanup stopped unexpectedly. Everything it moved is listed.");
    EXPECT_EQ(detail->findChild<QLabel*>(QStringLiteral("stillInTrash"))->text(), "1 item still in the Trash.");
    auto* table = detail->table();
    ASSERT_EQ(table->model()->rowCount(), 1);
    EXPECT_EQ(table->model()->index(0, 2).data().toString(), "In the Trash");
    EXPECT_TRUE(table->model()->index(0, 0).data().toString().endsWith(pipMoved ? "/.cache/pip" : "/.npm/_cacache"));

    // Put Back All brings the item back; the reloaded run shows it put back.
    auto* putBack = detail->putBackButton();
    EXPECT_EQ(putBack->text(), "Put Back All");
    ASSERT_TRUE(putBack->isEnabled());
    putBack->click();
    // This put back runs from the history and not from a review, so its end shows in the detail's
    // results line.
    ASSERT_TRUE(rig.runUntil([&] { return detail->presentation().resultsLine.has_value(); }));
    rig.runAll();
    processEvents();
    EXPECT_TRUE(fs::exists(moved));
    EXPECT_EQ(detail->findChild<QLabel*>(QStringLiteral("resultsLine"))->text(), "Put back 1 item of 1.");
    EXPECT_EQ(detail->findChild<QLabel*>(QStringLiteral("stillInTrash"))->text(), "0 items still in the Trash.");
    EXPECT_EQ(table->model()->index(0, 2).data().toString(), "Put back");
    EXPECT_FALSE(putBack->isEnabled());
    // Putting the item back changes what is left in the Trash, not the fact that the run was cut
    // short, so the note stays.
    EXPECT_TRUE(stopped->isVisible());
}

}  // namespace
}  // namespace app
