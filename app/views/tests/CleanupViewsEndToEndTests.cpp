// The cleanup views over the real model: a home folder scanned and analysed with the real catalog,
// the engine's own run into the freedesktop Trash of the test's temporary data folder, the sheet's
// "Move to Trash", its result and "Put Back", and the history window listing the run.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListView>
#include <QPushButton>

#include "app/model/tests/CleanupFlowRig.h"
#include "app/views/CleanupFlowCalls.h"
#include "app/views/CleanupHistoryView.h"
#include "app/views/CleanupReviewSheet.h"
#include "app/views/tests/ViewsHarness.h"

namespace app {
namespace {

using namespace app::testing;
using Kind = CleanupReview::Phase::Kind;

// Takes one item through a whole cleanup on a single model: the review sheet moves it to the
// Trash, the same sheet puts it back, Done closes the review, and the history window then lists
// the run. Each stage starts from the state the one before left in the model and the home folder,
// so the order cannot change. After each wait for a model state, the rig's remaining work and the
// Qt events are run before files and widgets are checked.
TEST(CleanupViewsEndToEnd, MoveToTrashThenPutBackAndTheHistoryListsTheRun) {
    application();
    // The calls sit behind a function that returns an assignable reference, so the defaults are
    // set again in case another test in this process replaced them.
    cleanupFlowCalls() = defaultCleanupFlowCalls();
    FlowRig rig;
    rig.makeHome();
    auto model = rig.model();
    rig.install(*model);
    const std::int64_t pip = rig.item(*model, ".cache/pip");
    ASSERT_GE(pip, 0);
    model->beginCleanupReview({pip});
    ASSERT_TRUE(rig.runUntil([&] { return model->review() && model->review()->phase.kind == Kind::ready; }));

    CleanupReviewSheet sheet(*model);
    sheet.show();
    processEvents();
    auto* main = sheet.findChild<QPushButton*>(QStringLiteral("mainAction"));
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->text(), "Move to Trash");
    ASSERT_TRUE(main->isEnabled());
    main->click();
    ASSERT_TRUE(rig.runUntil([&] { return model->review() && model->review()->phase.kind == Kind::finished; }));
    rig.runAll();
    processEvents();
    EXPECT_FALSE(fs::exists(rig.home + "/.cache/pip"));
    EXPECT_EQ(sheet.findChild<QLabel*>(QStringLiteral("title"))->text(), "Cleanup Finished");

    // This pointer is read again after the put back, so the sheet must hide the button then and
    // not delete it.
    auto* putBack = sheet.findChild<QPushButton*>(QStringLiteral("putBack"));
    ASSERT_TRUE(putBack->isVisible());
    putBack->click();
    // The phase was already finished before the click, so only the optional put back result can
    // show that this step is done.
    ASSERT_TRUE(rig.runUntil([&] { return model->review() && model->review()->putBack.has_value(); }));
    rig.runAll();
    processEvents();
    EXPECT_TRUE(fs::exists(rig.home + "/.cache/pip/http/a"));
    EXPECT_FALSE(putBack->isVisible());
    ASSERT_NE(sheet.findChild<QLabel*>(QStringLiteral("putBackSummary")), nullptr);
    EXPECT_EQ(sheet.findChild<QLabel*>(QStringLiteral("putBackSummary"))->text(), "Put back 1 item of 1.");
    sheet.findChild<QPushButton*>(QStringLiteral("done"))->click();
    EXPECT_FALSE(model->review());

    CleanupHistoryView history(*model);
    history.show();
    ASSERT_TRUE(rig.runUntil([&] { return !model->history().empty(); }));
    rig.runAll();
    processEvents();
    EXPECT_EQ(history.list()->model()->rowCount(), 1);
    EXPECT_EQ(history.selectedRun(), model->history().front().id());
    EXPECT_EQ(history.detail()->presentation().stillInTrash, "0 items still in the Trash.");
    EXPECT_FALSE(history.detail()->putBackButton()->isEnabled());
}

}  // namespace
}  // namespace app
