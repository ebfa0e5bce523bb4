// The ready review's list, offscreen: the moves as rows of a model (a group's rows made when it
// opens, keys, the height that lets the form scroll), and redraws that touch only what changed (a
// change of the helper's state leaves the moves and their open groups alone).
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "app/cleanup/CleanupFeature.h"
#include "app/cleanup/CleanupFlowCalls.h"
#include "app/cleanup/CleanupReviewSheet.h"
#include "app/cleanup/ReviewList.h"
#include "app/cleanup/ReviewRows.h"
#include "app/cleanup/tests/CleanupViewsFixtures.h"
#include "app/cleanup/tests/CleanupViewsHarness.h"
#include "app/core/FormKit.h"
#include "app/map/MapToolsFeature.h"

namespace app {
namespace {

using namespace app::testing;
using cleanup::CleanupProblem;
using HelperStatus = helper_client::HelperDaemon::Status;

/// Rule "cache" with three steps (a group), rule "logs" with one, and a system path that needs an
/// administrator.
CleanupReview groupedReview() {
    // One rule object goes into three steps with different keys. The tests expect them as a single
    // row of 3 items whose size is the sum, 4000 + 3000 + 2000 = 9000, shown as "9 KB".
    auto cache = makeSharedRule("cache", rules::Rule::Safety::safe, "Made again when needed.");
    // The second argument ties a problem to a target path, here "/var/cache/x", and not to the
    // step key "item:4". With the harness's starting helper state that path stays out of the
    // moves.
    return readyReview({moveStep("item:0", cache, {makeTarget("/c/one", 4000)}),
                        moveStep("item:1", cache, {makeTarget("/c/two", 3000)}),
                        moveStep("item:2", cache, {makeTarget("/c/three", 2000)}),
                        moveStep("item:3", makeSharedRule("logs"), {makeTarget("/l/old", 100)}),
                        moveStep("item:4", makeSharedRule("system"), {makeTarget("/var/cache/x", 500)})},
                       {{"/var/cache/x", CleanupProblem::needsAdministrator}});
}

// Looks only at the rows directly under parent, and the default parent means the top level. With
// no match it returns an invalid index. Qt reads an invalid parent as the root, so check isValid()
// before using the result to ask for child rows.
QModelIndex rowTitled(const ReviewRowsModel& model, const QString& title, const QModelIndex& parent = {}) {
    for (int row = 0; row < model.rowCount(parent); ++row)
        if (model.index(row, 0, parent).data(Qt::DisplayRole).toString() == title) return model.index(row, 0, parent);
    return {};
}

/// The view shows every row without scrolling itself: the form around it scrolls.
void expectAsTallAsItsRows(ReviewRowsView& view) {
    // Opening or closing a group can leave layout work queued, so the queue is run before the
    // height is read.
    processEvents();
    EXPECT_EQ(view.height(), view.heightForWidth(view.width()));
    // A maximum of 0 means the view's own bar has no distance to travel, so no row is hidden
    // inside the view.
    EXPECT_EQ(view.verticalScrollBar()->maximum(), 0);
}

// Walks one group through closed, open, closed and open again by key presses alone, checking the
// row count, the height and the recorded calls on the way.
TEST(ReviewList, MovesAreRowsWhoseGroupsMakeTheirRowsWhenOpenedAndOpenWithTheKeyboard) {
    CleanupViewsHarness harness;
    harness.model->cleanup().setReview(groupedReview());
    CleanupReviewSheet sheet(harness.model->cleanup(), harness.model->helper(), harness.model->mapTools(),
                             harness.model->scan());
    sheet.show();
    processEvents();
    // Rendering to a pixmap makes the rows paint even offscreen, which gives the later check of
    // madeGroups() == 0 its meaning.
    sheet.grab();
    ASSERT_NE(sheet.list(), nullptr);
    ReviewRowsView& view = *sheet.list()->moves();
    const ReviewRowsModel& rows = *view.rowsModel();
    // Five steps become two rows: the three cache steps share one, logs has its own, and the
    // system path is held back for an administrator.
    ASSERT_EQ(rows.rowCount(), 2);
    const QModelIndex group = rowTitled(rows, "Rule cache");
    const QModelIndex single = rowTitled(rows, "Rule logs");
    ASSERT_TRUE(group.isValid() && single.isValid());
    // Largest group first; a row tells assistive technology its title, and its detail and size.
    EXPECT_EQ(group.row(), 0);
    EXPECT_EQ(group.data(Qt::AccessibleTextRole).toString().toStdString(), "Rule cache");
    EXPECT_EQ(group.data(Qt::AccessibleDescriptionRole).toString().toStdString(),
              "3 items, Made again when needed., 9 KB");
    EXPECT_EQ(single.data(Qt::AccessibleDescriptionRole).toString().toStdString(), "~/l/old, 100 bytes");
    EXPECT_TRUE(rows.hasChildren(group));
    EXPECT_FALSE(rows.hasChildren(single));
    // Painting the list makes no group's rows.
    EXPECT_EQ(rows.madeGroups(), 0);
    // Kept as the reference height: the opened group must exceed it, and closing the group must
    // return to exactly this value.
    const int closedHeight = view.height();
    expectAsTallAsItsRows(view);

    view.setFocus();
    // The keys act on the current row, so the group has to be made current before any are sent.
    view.setCurrentIndex(group);
    QTest::keyClick(&view, Qt::Key_Space);
    EXPECT_TRUE(view.isExpanded(group));
    // Asserted, not just expected, because the lines below index child rows 0 and 2.
    ASSERT_EQ(rows.rowCount(group), 3);
    EXPECT_EQ(rows.madeGroups(), 1);
    EXPECT_EQ(rows.index(0, 0, group).data().toString().toStdString(), "~/c/one");
    EXPECT_EQ(rows.index(2, 0, group).data(Qt::AccessibleDescriptionRole).toString().toStdString(), "2 KB");
    expectAsTallAsItsRows(view);
    EXPECT_GT(view.height(), closedHeight);
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_FALSE(view.isExpanded(group));
    expectAsTallAsItsRows(view);
    EXPECT_EQ(view.height(), closedHeight);
    QTest::keyClick(&view, Qt::Key_Enter);
    EXPECT_TRUE(view.isExpanded(group));
    // Still 1 after the second opening: closing keeps the group's rows, and opening it again
    // reuses them.
    EXPECT_EQ(rows.madeGroups(), 1);
    // Space, Return and Enter on the group were used up by the view. Had one reached the sheet's
    // default button, a "confirm" would be recorded here.
    EXPECT_TRUE(harness.calls.empty());

    // On a row that does not open, Return is the sheet's: "Move to Trash" is the default here.
    view.setCurrentIndex(single);
    QTest::keyClick(&view, Qt::Key_Return);
    // Comparing the whole vector also proves that the key press confirmed exactly once.
    EXPECT_EQ(harness.calls, std::vector<std::string>{"confirm"});
}

// Makes every part of the sheet longer than the window, then checks that the inner lists grow to
// full height and leave scrolling to the form.
TEST(ReviewList, ALongReviewScrollsWithOneScrollBar) {
    CleanupViewsHarness harness;
    harness.setHelper([](HelperState& helper) { helper.status = HelperStatus::notRegistered; });
    // Forty moves, twenty locked ones (left alone) and twenty that need an administrator: each of
    // the last two a group of paths longer than a screen.
    std::vector<cleanup::CleanupStep> steps;
    std::map<std::string, CleanupProblem> problems;
    for (int i = 0; i < 80; ++i) {
        // Items 0 to 59 get long names under /c, which also puts the 640 pixel width to the test.
        // Items 60 to 79 become paths such as "/var/cache/x60".
        const std::string path =
            (i < 60 ? "/c/a-rather-long-folder-name-that-goes-on/and-on/" : "/var/cache/x") + std::to_string(i);
        // A rule per step keeps the steps from merging into one group, and the sizes run from 1000
        // to 1079 so no two are equal.
        steps.push_back(moveStep("item:" + std::to_string(i), makeSharedRule("rule" + std::to_string(i)),
                                 {makeTarget(path, 1000u + static_cast<std::uint64_t>(i))}));
        // Items 40 to 59 are locked and 60 to 79 need an administrator. Items 0 to 39 get no entry
        // and so remain plain moves.
        if (i >= 40 && i < 60) problems[path] = CleanupProblem::locked;
        if (i >= 60) problems[path] = CleanupProblem::needsAdministrator;
    }
    harness.model->cleanup().setReview(readyReview(std::move(steps), problems));
    CleanupReviewSheet sheet(harness.model->cleanup(), harness.model->helper(), harness.model->mapTools(),
                             harness.model->scan());
    // Sized before it is shown, so the first layout already happens in a window too short for the
    // content.
    sheet.resize(640, 600);
    sheet.show();
    processEvents();
    sheet.list()->moves()->expandGroups();
    int opened = 0;
    // findChildren returns a list made up front, so opening a row inside the loop cannot disturb
    // the iteration.
    for (auto* group : sheet.findChildren<DisclosureRow*>()) {
        group->setExpanded(true);
        ++opened;
    }
    EXPECT_GE(opened, 2) << "the locked items and the administrator's";
    processEvents();
    ASSERT_GE(sheet.findChildren<PathList*>().size(), 2u);
    // Each list must have room for its 20 paths at once. With rows 18 pixels high, for example,
    // that is at least 360 pixels.
    for (auto* paths : sheet.findChildren<PathList*>()) EXPECT_GE(paths->height(), 20 * paths->sizeHintForRow(0));
    std::vector<QScrollBar*> shown;
    // Scroll areas own scroll bar widgets even when these are hidden, so only bars that would show
    // along with the sheet are counted.
    for (auto* bar : sheet.findChildren<QScrollBar*>())
        if (bar->isVisibleTo(&sheet)) shown.push_back(bar);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown.front()->orientation(), Qt::Vertical);
    EXPECT_GT(shown.front()->maximum(), 0) << "the form scrolls";
}

// Widget pointers are kept across helper changes and compared: the same address means the widget
// was left alone, a different one that it was made again.
TEST(ReviewList, AHelperStateChangeRedrawsTheAdministratorSectionAndTheBarOnly) {
    CleanupViewsHarness harness;
    harness.setHelper([](HelperState& helper) { helper.status = HelperStatus::notRegistered; });
    harness.model->cleanup().setReview(groupedReview());
    CleanupReviewSheet sheet(harness.model->cleanup(), harness.model->helper(), harness.model->mapTools(),
                             harness.model->scan());
    sheet.show();
    processEvents();
    ReviewList* list = sheet.list();
    ASSERT_NE(list, nullptr);
    ReviewRowsView* moves = list->moves();
    const QModelIndex group = rowTitled(*moves->rowsModel(), "Rule cache");
    // Opened before any helper change, so that a rebuilt list would show up as a closed group or a
    // different count of made groups.
    moves->setExpanded(group, true);
    const QWidget* header = sheet.findChild<QWidget*>(QStringLiteral("reviewHeader"));
    QWidget* administrator = list->section("needsAdministrator");
    ASSERT_NE(administrator, nullptr);
    auto* setUp = administrator->findChild<QPushButton*>(QStringLiteral("administratorButton"));
    ASSERT_NE(setUp, nullptr);
    EXPECT_TRUE(setUp->isEnabled());
    auto* main = sheet.mainButton();
    EXPECT_TRUE(main->isEnabled());

    // Setting up: the section's button waits; nothing else is made again.
    harness.setHelper([](HelperState& helper) { helper.isSettingUp = true; });
    EXPECT_EQ(sheet.list(), list);
    EXPECT_EQ(list->moves(), moves);
    EXPECT_TRUE(moves->isExpanded(group));
    EXPECT_EQ(moves->rowsModel()->madeGroups(), 1);
    EXPECT_EQ(sheet.findChild<QWidget*>(QStringLiteral("reviewHeader")), header);
    ASSERT_NE(list->section("needsAdministrator"), nullptr);
    // The section is replaced, so the old pointer serves for comparison only. The button is looked
    // up again through the new section, not through setUp.
    EXPECT_NE(list->section("needsAdministrator"), administrator);
    EXPECT_FALSE(list->section("needsAdministrator")
                     ->findChild<QPushButton*>(QStringLiteral("administratorButton"))
                     ->isEnabled());

    // An administrator prompt: the bar says so and the main action waits; the section stays.
    administrator = list->section("needsAdministrator");
    harness.setHelper([](HelperState& helper) { helper.isAuthorizing = true; });
    EXPECT_EQ(list->section("needsAdministrator"), administrator);
    EXPECT_FALSE(main->isEnabled());
    EXPECT_EQ(sheet.findChild<QLabel*>(QStringLiteral("status"))->text(),
              "Waiting for an administrator's name and password…");
    EXPECT_EQ(list->moves(), moves);
    EXPECT_TRUE(moves->isExpanded(group));

    // The helper turned on: the system path joins the moves, the section goes, and the group that
    // was open stays open.
    harness.setHelper([](HelperState& helper) {
        // Starting from a default state drops the isSettingUp and isAuthorizing flags set above,
        // so that only the status counts.
        helper = HelperState{};
        helper.status = HelperStatus::enabled;
    });
    // Everything is fetched again from here, because the moves gain a row and earlier indexes may
    // no longer fit the model.
    list = sheet.list();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->section("needsAdministrator"), nullptr);
    const ReviewRowsModel& rows = *list->moves()->rowsModel();
    const QModelIndex system = rowTitled(rows, "Rule system");
    ASSERT_TRUE(system.isValid());
    EXPECT_EQ(system.data(Qt::AccessibleDescriptionRole).toString().toStdString(),
              "~/var/cache/x · Needs an administrator, 500 bytes");
    EXPECT_TRUE(list->moves()->isExpanded(rowTitled(rows, "Rule cache")));
    EXPECT_TRUE(main->isEnabled());
    expectAsTallAsItsRows(*list->moves());
}

// Mixes a path the helper could move with a command that needs an administrator even when the
// helper is on, and checks that both share one section through each change.
TEST(ReviewList, ItemsForTheHelperAndCommandsForAnAdministratorAreOneSection) {
    CleanupViewsHarness harness;
    harness.setHelper([](HelperState& helper) { helper.status = HelperStatus::notRegistered; });
    auto review = groupedReview();
    review.plan.steps.push_back(toolStep("item:5", makeSharedRule("apt"), "Downloaded packages", false, 900));
    // This problem is tied to the step key, unlike the one in groupedReview, which is tied to a
    // path.
    review.problems.emplace("item:5", CleanupProblem::needsAdministrator);
    harness.model->cleanup().setReview(review);
    CleanupReviewSheet sheet(harness.model->cleanup(), harness.model->helper(), harness.model->mapTools(),
                             harness.model->scan());
    sheet.show();
    processEvents();
    ReviewList* list = sheet.list();
    ASSERT_NE(list, nullptr);
    // Taken once before the loop: the same view must survive each remaking of the section around
    // it.
    ReviewRowsView* commands = list->administratorCommands();
    // Captures list by reference, so it follows the reassignment inside the loop. Hidden headers
    // are skipped, since just the visible title must be unique.
    auto headers = [&] {
        int count = 0;
        for (auto* label : list->findChildren<QLabel*>(QStringLiteral("sectionHeader")))
            if (label->isVisibleTo(list) && label->text() == QLatin1String("Needs an Administrator")) ++count;
        return count;
    };
    struct Step {
        const char* name;
        HelperStatus status;
        // Whether the section still offers the helper's button, which goes away once the helper is
        // enabled.
        bool helperRows;
    };
    for (const Step& step : {Step{"the helper not set up", HelperStatus::notRegistered, true},
                             Step{"the helper on", HelperStatus::enabled, false},
                             Step{"the helper off again", HelperStatus::notRegistered, true}}) {
        SCOPED_TRACE(step.name);
        // The command rows have the focus when the section is made again.
        commands->setFocus();
        harness.setHelper([&](HelperState& helper) {
            helper = HelperState{};
            helper.status = step.status;
        });
        processEvents();
        list = sheet.list();
        EXPECT_EQ(list->administratorCommands(), commands);
        QWidget* section = list->section("needsAdministrator");
        // With the helper on, the section still exists here because the command remains in it. In
        // the test above, with no command, it disappears.
        ASSERT_NE(section, nullptr);
        EXPECT_EQ(headers(), 1);
        // The surviving view must have been moved into the new section, not left under the old
        // one.
        EXPECT_TRUE(section->isAncestorOf(commands));
        EXPECT_TRUE(commands->isVisibleTo(section));
        ASSERT_EQ(commands->rowsModel()->rowCount(), 1);
        EXPECT_EQ(commands->rowsModel()->index(0, 0).data(Qt::DisplayRole).toString(),
                  QStringLiteral("Downloaded packages"));
        EXPECT_EQ(section->findChild<QPushButton*>(QStringLiteral("administratorButton")) != nullptr, step.helperRows);
    }
}

TEST(ReviewList, TheSizeModeRedrawsTheValuesAndKeepsOpenGroupsOpen) {
    CleanupViewsHarness harness;
    harness.model->cleanup().setReview(groupedReview());
    CleanupReviewSheet sheet(harness.model->cleanup(), harness.model->helper(), harness.model->mapTools(),
                             harness.model->scan());
    sheet.show();
    processEvents();
    ReviewRowsView* moves = sheet.list()->moves();
    moves->setExpanded(rowTitled(*moves->rowsModel(), "Rule cache"), true);
    // Switches which size is shown; the review itself is not set again.
    harness.model->mapTools().setSizeMode(node_model::SizeMode::logical);
    processEvents();
    // List, model and index are all fetched anew, so the checks hold whether or not the switch
    // rebuilt them.
    const ReviewRowsModel& rows = *sheet.list()->moves()->rowsModel();
    const QModelIndex group = rowTitled(rows, "Rule cache");
    EXPECT_TRUE(sheet.list()->moves()->isExpanded(group));
    // This item was made with 4000 and the group adds up to 9000, so "2 KB" here and "4 KB" below
    // show that the values were redrawn from the logical sizes.
    EXPECT_EQ(rows.index(0, 0, group).data(Qt::AccessibleDescriptionRole).toString().toStdString(), "2 KB");
    EXPECT_EQ(group.data(Qt::AccessibleDescriptionRole).toString().toStdString(),
              "3 items, Made again when needed., 4 KB");
}

}  // namespace
}  // namespace app
