/*
 * Renders the cleanup review sheet, the Empty Trash confirmation and the history window from
 * fixture data, and saves each state as a PNG in light and in dark. For each look, shotsIn goes
 * through a series of scenes, each with a World of its own: it puts state into the model's
 * features through their setters, lets the views catch up with flushEvents, then grabs them. A
 * view is often carried from one state to the next, so the order of the steps within a scene
 * matters. The executor is manual and isn't run here, so what the pictures show comes from the
 * state set by hand.
 */
#include "app/bench/CleanupViewShots.h"

#include <QApplication>
#include <QEventLoop>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QTableView>
#include <QTimer>
#include <cstdio>
#include <memory>

#include "app/bench/PictureSupport.h"
#include "app/cleanup/CleanupFeature.h"
#include "app/cleanup/CleanupFlowCalls.h"
#include "app/cleanup/CleanupReviewSheet.h"
#include "app/cleanup/EmptyTrashConfirmation.h"
#include "app/cleanup/ReviewList.h"
#include "app/cleanup/ReviewRows.h"
#include "app/cleanup/tests/CleanupViewsFixtures.h"
#include "app/core/Appearance.h"
#include "app/core/FormKit.h"
#include "app/core/SmallControls.h"
#include "app/helper/HelperFeature.h"
#include "app/history/CleanupHistoryView.h"
#include "app/shell/AppModel.h"
#include "support/Executor.h"
#include "support/Translation.h"
#include "support/testing/TempFolder.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using namespace app::testing;
using cleanup::CleanupProblem;
using Safety = rules::Rule::Safety;

// Lets the views settle before a grab. Deferred deletions are sent explicitly because
// processEvents alone may leave them waiting, and widgets already replaced would then still be
// there. It goes round four times since handling one event can post others, such as a layout
// request. It doesn't wait for timers that aren't due yet.
void flushEvents() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// A fresh app model for one scene, with its files in a temporary folder. The model is declared
// last, so it is destroyed first, while the folder, executor and clock still exist.
struct World {
    support::testing::TempFolder folder{"pardle-shots"};
    std::shared_ptr<support::ManualExecutor> main = std::make_shared<support::ManualExecutor>();
    std::shared_ptr<support::ManualClock> clock = std::make_shared<support::ManualClock>();
    std::unique_ptr<AppModel> model;

    World() {
        // One manual executor serves as both main and background, so posted work stays queued
        // until someone runs it, and no second thread can change a view between two steps of a
        // scene.
        AppModelEnvironment environment;
        environment.mainExecutor = main;
        environment.backgroundExecutor = main;
        environment.clock = clock;
        leaveOutUnderTestHost(environment);
        environment.places = AppPlaces::make(std::string("org.example.Pardle"), processEnvironment, {});
        environment.bundleIdentifier = "org.example.Pardle";
        model = std::make_unique<AppModel>(SnapshotStore{folder.path() + "/Scans"},
                                           *platform::UserDefaults::suite("org.example.Pardle", folder.path()),
                                           std::nullopt, std::move(environment));
    }
};

/// A review with every section: two rules to move (one a group), a command, a command that needs
/// an administrator, an open app, items that need an administrator, items left alone and refused items.
CleanupReview fullReview() {
    // The two pip steps, item:0 and item:2, share this one rule object and form the group,
    // 1,400,000,000 + 300,000,000 bytes, although the npm step stands between them in the plan.
    auto pip = makeSharedRule("pip", Safety::safe, "pip downloads packages again.");
    auto npm = makeSharedRule("npm", Safety::caveat, "npm fetches packages again on the next install.", true);
    auto cargo = makeSharedRule("cargo", Safety::safe, "Rebuilt on the next build.");
    auto editor = appRule("editor", "Text Editor", "org.example.Editor");
    auto system = makeSharedRule("system", Safety::safe);
    auto logs = makeSharedRule("logs", Safety::review);
    // Kept in a variable of its own because the count of nested items has to be set before the
    // step is copied into the list below.
    auto nested = moveStep("item:1", npm, {makeTarget("/.npm/_cacache", 900'000'000)});
    nested.keptNestedItems = 2;
    // Problems are keyed by the target's path for a move and by the step's id for a command, as
    // "item:7" shows. Of the two targets of item:5 only the second has a problem, so that step is
    // part movable (12,000,000 bytes) and part left alone (3,000 bytes). A key that matches
    // neither a path nor an id here would mark nothing.
    auto review = readyReview(
        {moveStep("item:0", pip, {makeTarget("/.cache/pip/http", 1'400'000'000)}), nested,
         moveStep("item:2", pip, {makeTarget("/.cache/pip/wheels", 300'000'000)}),
         toolStep("tool:cargo", cargo, "Cargo build cache", true, 2'100'000'000),
         moveStep("item:3", editor, {makeTarget("/.cache/editor", 64'000'000)}),
         moveStep("item:4", system, {makeTarget("/var/cache/apt/archives", 510'000'000)}),
         moveStep("item:5", logs,
                  {makeTarget("/.local/state/app/log", 12'000'000), makeTarget("/.local/state/app/old", 3'000)}),
         moveStep("item:6", logs, {makeTarget("/.cache/locked", 40'000)}),
         toolStep("item:7", makeSharedRule("apt", Safety::safe, "apt downloads them again when needed."),
                  "Downloaded Debian packages", false, 1'620'000'000)},
        {{"/var/cache/apt/archives", CleanupProblem::needsAdministrator},
         {"item:7", CleanupProblem::needsAdministrator},
         {"/.cache/locked", CleanupProblem::locked},
         {"/.local/state/app/old", CleanupProblem::inUse}});
    // Refusals belong to the plan and have no step of their own, unlike the problems above. Notes
    // go by the step's id, so this one belongs to the first pip step.
    review.plan.refused = {{9, cleanup::CleanupPlan::Refusal::protected_}};
    review.notes = {{"item:0", "Checked again just now."}};
    return review;
}

// Three runs, newest first and exactly a day (86,400 seconds) apart, one of each kind: a cleanup,
// an emptied Trash and an uninstall. The scenes select the last two by their ids, so a changed id
// has to change there too.
std::vector<HistoryRun> historyRuns() {
    HistoryRun cleanupRun;
    cleanupRun.record.id = "run-cleanup";
    cleanupRun.record.kind = cleanup::CleanupKind::cleanup;
    cleanupRun.record.startedAt = support::Date::fromUnix(1781870400);
    cleanupRun.record.finishedAt = cleanupRun.record.startedAt;
    cleanupRun.record.trashed = {trashedItem(".cache/pip", 1'400'000'000, "pip"),
                                 trashedItem(".npm/_cacache", 900'000'000, "npm"),
                                 trashedItem(".cache/thumbnails", 40'000'000, "thumbnails")};
    // All three items start as still in the Trash, then two are taken out, which gives one item
    // for each state: item 0 is still there, item 1 was put back, and item 2 is gone without a put
    // back on record.
    for (const auto& item : cleanupRun.record.trashed) cleanupRun.stillInTrash.insert(item.trashPath);
    cleanupRun.record.restores[cleanupRun.record.trashed[1].trashPath] = cleanup::PutBackOutcome::restored;
    cleanupRun.stillInTrash.erase(cleanupRun.record.trashed[2].trashPath);
    cleanupRun.stillInTrash.erase(cleanupRun.record.trashed[1].trashPath);
    // The two commands differ in their result: docker's sizes are 2,200,000,000 bytes apart and it
    // has no problem, while cargo's are equal and it carries commandFailed. Only this run has
    // commands, which the popover picture depends on.
    auto docker = commandOutcome({"/usr/bin/docker", "builder", "prune", "--force"}, 3'000'000'000, 800'000'000);
    docker.title = "Docker build cache";
    auto cargo =
        commandOutcome({"/home/u/.cargo/bin/cargo", "cache", "--autoclean"}, 100, 100, CleanupProblem::commandFailed);
    cargo.title = "Cargo registry";
    cleanupRun.record.commands = {docker, cargo};

    HistoryRun emptied;
    emptied.record.id = "run-empty";
    emptied.record.kind = cleanup::CleanupKind::emptyTrash;
    emptied.record.startedAt = support::Date::fromUnix(1781784000);
    emptied.record.finishedAt = emptied.record.startedAt;
    // This run has totals in place of a list of items: its trashed list stays empty.
    emptied.record.emptied = cleanup::JournalLine::Emptied{214, 6'300'000'000, 2};

    HistoryRun uninstall;
    uninstall.record.id = "run-uninstall";
    uninstall.record.kind = cleanup::CleanupKind::uninstall;
    uninstall.record.subject = "Text Editor";
    uninstall.record.startedAt = support::Date::fromUnix(1781697600);
    auto app = trashedItem("Applications/Text Editor.app", 320'000'000, "app:org.example.Editor");
    app.logicalPath = "~/Applications/Text Editor.app";
    uninstall.record.trashed = {app, trashedItem(".config/editor", 80'000, "app:org.example.Editor")};
    // Nothing was put back or lost here, so both items count as still in the Trash. The run also
    // has no finishedAt, unlike the other two.
    for (const auto& item : uninstall.record.trashed) uninstall.stillInTrash.insert(item.trashPath);
    return {cleanupRun, emptied, uninstall};
}

/// The sheet in a window-sized frame, as the user sees it over the main window.
QPixmap sheetPicture(QWidget& sheet) {
    // The size is set before the sheet is shown, and the events are handled before the grab, so
    // that the picture has the final layout. The sheet stays visible afterwards, and callers go on
    // to resize it and change its state.
    sheet.resize(640, 600);
    sheet.show();
    flushEvents();
    return sheet.grab();
}

void expandAll(QWidget& root) {
    // Disclosure rows come first, so that lists created by opening them are found by the second
    // search. Each search takes its list before its loop starts, so a disclosure row that appears
    // during the first loop stays closed.
    for (auto* row : root.findChildren<DisclosureRow*>()) row->setExpanded(true);
    for (auto* rows : root.findChildren<ReviewRowsView*>()) rows->expandGroups();
    flushEvents();
}

// Writes the pictures of one look and returns false if one of them couldn't be saved. The `&=`
// doesn't stop at a failure, so the remaining pictures are still written.
bool shotsIn(const fs::path& out, const std::string& look) {
    bool written = true;
    // "review-ready" in the light look becomes "review-ready-light.png"; without the suffix the
    // dark pass would overwrite the pictures of the light one.
    auto name = [&](const char* base) { return std::string(base) + "-" + look + ".png"; };
    {
        // Each scene has its own block, so nothing set in one reaches the next. The views are
        // declared after the world and are therefore destroyed before the model they refer to.
        World world;
        auto review = fullReview();
        review.phase = CleanupReview::Phase::checking();
        world.model->cleanup().setReview(review);
        CleanupReviewSheet sheet(world.model->cleanup(), world.model->helper(), world.model->mapTools(),
                                 world.model->scan());
        written &= app_bench::save(sheetPicture(sheet), out, name("review-checking"));
        review.phase = CleanupReview::Phase::ready();
        // The state is read, changed and set again, so that its other fields keep their values.
        auto helper = world.model->helper().helperState();
        helper.status = helper_client::HelperDaemon::Status::notRegistered;
        world.model->helper().setHelperState(helper);
        // The id is the one the "editor" rule was given in fullReview; with another id, item:3
        // wouldn't belong to an open app.
        world.model->cleanup().setRunningApps({"org.example.Editor"});
        // The same sheet now goes from checking to ready. `review` is the scene's own copy, so the
        // new phase reaches the model only through this call.
        world.model->cleanup().setReview(review);
        // A grab covers just the widget's own area, so the sheet is made much taller than the 600
        // of sheetPicture to show more of its sections.
        sheet.resize(640, 1400);
        flushEvents();
        // The first group of moves and the administrator's items open, so their rows show too.
        sheet.list()->moves()->setGroupExpanded(0, true);
        // The section is looked up by name and passed over if the review didn't produce one.
        if (auto* administrator = sheet.list()->section("needsAdministrator"))
            administrator->findChild<DisclosureRow*>()->setExpanded(true);
        flushEvents();
        written &= app_bench::save(sheet, out, name("review-ready"));
    }
    {
        World world;
        auto helper = world.model->helper().helperState();
        helper.status = helper_client::HelperDaemon::Status::notRegistered;
        helper.setupError = support::trText("Helper", "The system didn't register the helper. Try again.");
        world.model->helper().setHelperState(helper);
        // Both steps need an administrator, so this review has nothing that can be moved without
        // the helper, whose failed registration is set just above.
        world.model->cleanup().setReview(readyReview(
            {moveStep("item:0", makeSharedRule("apt"), {makeTarget("/var/cache/apt/archives", 510'000'000)}),
             moveStep("item:1", makeSharedRule("journal"), {makeTarget("/var/log/journal", 1'200'000'000)})},
            {{"/var/cache/apt/archives", CleanupProblem::needsAdministrator},
             {"/var/log/journal", CleanupProblem::needsAdministrator}}));
        CleanupReviewSheet sheet(world.model->cleanup(), world.model->helper(), world.model->mapTools(),
                                 world.model->scan());
        // Called for its effect: it shows the sheet and lays it out, so that expandAll finds its
        // rows. The picture itself is dropped.
        sheetPicture(sheet);
        expandAll(sheet);
        written &= app_bench::save(sheet, out, name("review-administrator-only"));
    }
    {
        World world;
        auto review = fullReview();
        review.phase = CleanupReview::Phase::running();
        world.model->cleanup().setReview(review);
        // The 2,600,000,000 bytes are the pip and npm moves, 1,400,000,000 + 900,000,000 +
        // 300,000,000. The report below lists the same three as trashed, so the running and the
        // stopped picture tell one story.
        world.model->cleanup().setCleanupProgress(
            cleanup::CleanupProgress{3, 7, 2'600'000'000, "/home/u/.cache/pip/http/wheels/a1/numpy-2.1-cp312.whl"});
        CleanupReviewSheet sheet(world.model->cleanup(), world.model->helper(), world.model->mapTools(),
                                 world.model->scan());
        written &= app_bench::save(sheetPicture(sheet), out, name("review-running"));

        cleanup::CleanupReport report;
        report.runID = "run";
        report.wasCancelled = true;
        report.trashed = {trashedItem(".cache/pip/http", 1'400'000'000), trashedItem(".npm/_cacache", 900'000'000),
                          trashedItem(".cache/pip/wheels", 300'000'000)};
        // A stopped run skips items for two sorts of reasons: the first two have a problem of
        // their own, locked and appRunning, and the last two were cancelled before their turn.
        report.skipped = {
            {"/home/u/.cache/locked", "~/.cache/locked", "logs", 40'000, CleanupProblem::locked, {}},
            {"/home/u/.cache/editor", "~/.cache/editor", "editor", 64'000'000, CleanupProblem::appRunning, {}},
            {"/home/u/.local/state/app/log",
             "~/.local/state/app/log",
             "logs",
             12'000'000,
             CleanupProblem::cancelled,
             {}},
            {"/var/cache/apt/archives",
             "/var/cache/apt/archives",
             "system",
             510'000'000,
             CleanupProblem::cancelled,
             {}}};
        auto docker = commandOutcome({"/usr/bin/docker", "builder", "prune", "--force"}, 3'000'000'000, 2'900'000'000);
        docker.title = "Docker build cache";
        docker.outputTail = "Total reclaimed space: 2.2GB";
        auto cargo =
            commandOutcome({"/home/u/.cargo/bin/cargo", "cache", "--autoclean"}, 100, 100, CleanupProblem::cancelled);
        cargo.title = "Cargo registry";
        report.commands = {docker, cargo};
        review.phase = CleanupReview::Phase::finished(report);
        // The results are built from the report's own trashed items, so their paths match. Items 0
        // and 2 are restored and item 1, with 900,000,000 bytes, isn't, which shows a put back
        // that succeeded in part.
        review.putBack =
            std::vector<cleanup::PutBack::Result>{{report.trashed[0], cleanup::PutBackOutcome::restored, {}},
                                                  {report.trashed[1], cleanup::PutBackOutcome::occupied, {}},
                                                  {report.trashed[2], cleanup::PutBackOutcome::restored, {}}};
        // The task is cleared before the finished review is set, so that the report isn't shown
        // beside a cleanup that still counts as running.
        world.model->cleanup().setCleanupTask(std::nullopt);
        world.model->cleanup().setReview(review);
        sheet.resize(640, 900);
        flushEvents();
        expandAll(sheet);
        written &= app_bench::save(sheet, out, name("review-stopped"));
    }
    {
        World world;
        TrashSummary summary;
        summary.summary.itemCount = 214;
        summary.summary.sizes = node_model::NodeSizes{6'300'000'000, 6'100'000'000, 6'300'000'000};
        summary.ownItems = 12;
        summary.administratorItems = 2;
        // The summary goes in before the confirmation is built, so the first picture already has
        // its figures.
        world.model->cleanup().setTrashSummary(summary);
        world.model->cleanup().setShowsEmptyTrashConfirmation(true);
        EmptyTrashConfirmation confirmation(world.model->cleanup(), world.model->helper(), world.model->mapTools(),
                                            *world.model);
        confirmation.show();
        flushEvents();
        written &= app_bench::save(confirmation, out, name("empty-trash-confirmation"));
        // The first dialog is hidden and its flag cleared before the result is set; a second
        // dialog, built afterwards from the same model, then shows the three failed paths.
        confirmation.hide();
        world.model->cleanup().setShowsEmptyTrashConfirmation(false);
        cleanup::UserTrash::EmptyResult result;
        result.failedPaths = {"/a", "/b", "/c"};
        world.model->cleanup().setEmptyTrashResult(result);
        EmptyTrashConfirmation report(world.model->cleanup(), world.model->helper(), world.model->mapTools(),
                                      *world.model);
        report.show();
        flushEvents();
        written &= app_bench::save(report, out, name("empty-trash-result"));
    }
    {
        World world;
        world.model->cleanup().setHistory(historyRuns());
        CleanupHistoryView view(world.model->cleanup(), world.model->scan(), world.model->itemSheet(), *world.model);
        view.resize(820, 520);
        view.show();
        flushEvents();
        // No run has been selected yet, so this relies on the view opening at the newest run,
        // run-cleanup. Row 0 is then an item of that run, and the commands button used below has
        // commands to show.
        view.detail()->table()->selectRow(0);
        flushEvents();
        written &= app_bench::save(view, out, name("history-cleanup"));
        // The open commands popover, drawn over the window where it opened.
        auto* button = view.detail()->commandsButton();
        // The popover is a window of its own, so the grab of the view leaves it out and it has to
        // be grabbed and painted on separately.
        button->click();
        flushEvents();
        QPixmap picture = view.grab();
        {
            // The inner block ends the painter before the pixmap is saved; a pixmap shouldn't be
            // used elsewhere while a painter is still active on it.
            QPainter painter(&picture);
            // The popover's position is in screen coordinates. With the view at (100, 100) and the
            // popover at (500, 300), it is painted at (400, 200).
            const QPoint at = view.mapFromGlobal(button->popover()->pos());
            const QPixmap popover = button->popover()->grab();
            painter.setPen(QColor(0, 0, 0, 90));
            // drawRect strokes one pixel beyond the rectangle's width and height, so only the top
            // left corner is moved out. For a popover of 200 × 100 at (10, 10) the line runs at 9
            // and 210 across and 9 and 110 down, just outside the popover's pixels.
            painter.drawRect(QRect(at, popover.size()).adjusted(-1, -1, 0, 0));
            painter.drawPixmap(at, popover);
        }
        written &= app_bench::save(picture, out, name("history-commands"));
        // Closed before another run is selected, since it belongs to the commands of the run being
        // left.
        button->popover()->hide();
        view.selectRun("run-empty");
        flushEvents();
        written &= app_bench::save(view, out, name("history-emptied-trash"));
        view.selectRun("run-uninstall");
        flushEvents();
        written &= app_bench::save(view, out, name("history-uninstall"));
    }
    return written;
}

}  // namespace

bool writeCleanupViewShots(const fs::path& out) {
    // Comes before the first view is built, so that both looks are drawn under the same locale.
    pinLocale();
    // Throws if the folder can't be created, while a picture that can't be saved only turns the
    // result to false.
    fs::create_directories(out);
    // The fixture's rules are named by the fixture ("Rule pip"), as are its tool steps.
    app_bench::passOverFixtureTexts({"Rule pip", "Rule npm", "Rule cargo", "Rule logs", "Rule system", "Rule apt",
                                     "Rule editor", "Downloaded Debian packages", "Cargo build cache"});
    // A copy of calls that are shared by the whole process. It is put back at the end, so that
    // code running later finds the calls it had before.
    const CleanupFlowCalls saved = cleanupFlowCalls();
    bool written = true;
    for (const auto appearance : {AppAppearance::light, AppAppearance::dark}) {
        // Applied before shotsIn builds its widgets, so that they are created in the look they are
        // drawn in.
        applyAppearance(appearance);
        written &= shotsIn(out, appearance == AppAppearance::light ? "light" : "dark");
    }
    // The appearance ends as light, whatever it was before the call.
    applyAppearance(AppAppearance::light);
    cleanupFlowCalls() = saved;
    return written;
}

}  // namespace app
