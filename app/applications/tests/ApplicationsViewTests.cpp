// The Applications page and the uninstall review sheet on the offscreen platform, driven by real
// clicks and keys: over the real model on a fixture root with a bundle, a user Flatpak and an
// AppImage (uninstall, result, Put Back), and over hand-made reviews for the open application,
// the force quit confirmation, a blocked row and Escape while the run goes on.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <condition_variable>
#include <csignal>
#include <fstream>
#include <mutex>

#include "app/applications/AppCards.h"
#include "app/applications/ApplicationsView.h"
#include "app/applications/UninstallReviewSheet.h"
#include "app/applications/tests/ApplicationsRig.h"
#include "app/cleanup/CleanupFeature.h"
#include "app/core/Labels.h"
#include "app/inspector/InspectorView.h"
#include "app/map/MapToolsFeature.h"
#include "app/shell/InspectorActions.h"
#include "app/testing/ViewsHarness.h"
#include "cleanup/run/CleanupRunner.h"
#include "support/testing/SleepingChild.h"

namespace app {
namespace {

using namespace app::testing;
using Kind = UninstallReview::Phase::Kind;

// Builds a fixture root holding a bundle, an AppImage and a user Flatpak app, and loads a real
// model over it. Each test writes its extra files and sets the rig's switches first, calls
// start(), and then makes a page, an inspector or a sheet over the features of the model it
// returns. Clicks and keys go to the widgets, the work they start goes through the rig's manual
// executors, and the outcome is read from the widgets, the model's review and the disk. The rig
// owns the model and is declared first in each test, so the widgets that refer to the model are
// destroyed before it.
struct PageRig : ApplicationsRig {
    std::string editor = root + "/Applications/Editor.app";
    std::string tool = home + "/Applications/Tool-1.0-x86_64.AppImage";
    std::string player = "org.example.Player";
    std::unique_ptr<AppModel> made;

    PageRig() {
        application();
        // At 50,000 bytes the bundle is far larger than the AppImage (7,000) and the Flatpak
        // (about 3,000), so the page's first order, by size, puts Editor on top.
        makeApp(editor, "com.acme.editor", 50'000);
        writeBytes(tool, 7000);
        makeFlatpak(home + "/.local/share/flatpak", player, "Player");
        // The cache folder is named after the bundle's identifier, which makes it a leftover that
        // a review of Editor can find.
        writeBytes(home + "/.cache/com.acme.editor/blob", 2000);
    }
    // Makes the model and returns once the page is loaded and measured. Files and switches that
    // the page depends on must be set before this call. The reference stays good as long as the
    // rig does; a second call would destroy the first model.
    AppModel& start() {
        made = model();
        load(*made);
        return *made;
    }
};

// Reads the display texts from the table's model in row order, so the result shows the current
// sorting without regard to scrolling.
std::vector<QString> column(QTableView* table, int column) {
    std::vector<QString> out;
    for (int row = 0; row < table->model()->rowCount(); ++row)
        out.push_back(table->model()->index(row, column).data().toString());
    return out;
}

// visualRect gives viewport coordinates, which is why the click goes to the viewport and not to
// the table itself.
void clickRow(QTableView* table, int row) {
    const QRect rect = table->visualRect(table->model()->index(row, 1));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
}

// A simulated right click does not make a context menu event by itself, so one is sent directly.
// sendEvent delivers it before returning and takes no ownership: the event may live on the stack,
// and callers can look at lastMenu() at once.
void contextMenu(QWidget* widget, QPoint position) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, position, widget->mapToGlobal(position));
    QCoreApplication::sendEvent(widget, &event);
}

/// The accessible cell of a check row: its name is the checkbox's label.
QAccessibleInterface* rowCell(const UninstallReviewSheet::RowPlace& place) {
    // A missing view, list or table gives null here rather than a crash, and the helpers below
    // turn that into an empty name or an unchecked state.
    auto* list = QAccessible::queryAccessibleInterface(place.view);
    auto* table = list ? list->tableInterface() : nullptr;
    return table ? table->cellAt(place.row, 0) : nullptr;
}

QString rowName(const UninstallReviewSheet::RowPlace& place) {
    auto* cell = rowCell(place);
    return cell ? cell->text(QAccessible::Name) : QString();
}

// False stands for three cases: no cell, a cell that cannot be checked, and an unchecked one. A
// test that needs the last case asserts the place first.
bool rowChecked(const UninstallReviewSheet::RowPlace& place) {
    auto* cell = rowCell(place);
    return cell && cell->state().checkable && cell->state().checked;
}

/// The text of the header's first fact line (a label, or a symbol beside its label).
QString firstFact(QWidget& sheet) {
    auto* line = sheet.findChild<QWidget*>(QStringLiteral("fact0"));
    if (!line) return {};
    // This case comes first because findChildren does not include the widget it is called on: a
    // line that is itself a label would give no texts below.
    if (auto* label = qobject_cast<QLabel*>(line)) return label->text();
    QStringList texts;
    // A label that only shows a symbol has no text, so it is skipped and leaves no stray space in
    // the joined line.
    for (auto* label : line->findChildren<QLabel*>())
        if (!label->text().isEmpty()) texts << label->text();
    return texts.join(QLatin1Char(' '));
}

// The place holds a view and a row number from the moment of the lookup. After a change that may
// rebuild or reorder the lists, look the row up again with sheet.row() instead of reusing it.
void clickCheckbox(const UninstallReviewSheet::RowPlace& place) {
    QTest::mouseClick(place.view->viewport(), Qt::LeftButton, {}, place.view->checkRect(place.row).center());
}

// Follows one application through the whole path: listed, sorted, selected, reviewed, moved to the
// Trash, put back and dismissed. The steps build on each other, so their order matters.
TEST(ApplicationsViews, ThePageListsTheFixtureAppsAndUninstallsOneFromTheSheet) {
    PageRig rig;
    AppModel& model = rig.start();
    ApplicationsView page(model.applications(), model.mapTools(), model.cleanup(), model.scan(), model,
                          applicationsCommands(model.applications()));
    page.resize(900, 600);
    page.show();
    // Clicks are aimed with row and header rectangles, which need a window that is shown and laid
    // out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    ASSERT_EQ(page.content(), ApplicationsContent::installedTable);
    QTableView* table = page.installedTable();
    const auto names = column(table, 0);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], QStringLiteral("Editor")) << "the largest first";
    EXPECT_NE(std::find(names.begin(), names.end(), QStringLiteral("Player")), names.end());
    // makeApp writes no version key, so the version role has to give an empty text.
    EXPECT_EQ(table->model()->index(0, 0).data(Qt::UserRole + 1).toString(), QString()) << "no version";
    EXPECT_FALSE(page.mainButton()->isEnabled());

    // A click on "Name" sorts by name; the sort starts again at the size when the table is shown anew.
    QHeaderView* header = table->horizontalHeader();
    // Ten pixels in from the section's left edge lands on the title, clear of the edge where a
    // drag would resize the column.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + 10, header->height() / 2));
    // Editor is first by size and by name alike, so it is the descriptor that shows the order has
    // changed; the names alone would not.
    EXPECT_EQ(page.installedSort().front(), (SortDescriptor{ApplicationsPresenter::name, true}));
    EXPECT_EQ(column(table, 0).front(), QStringLiteral("Editor"));

    // The row is searched for again because sorting can move it; an index taken before the header
    // click might point at another application.
    const int editor = [&] {
        const auto shown = column(table, 0);
        return static_cast<int>(std::find(shown.begin(), shown.end(), QStringLiteral("Editor")) - shown.begin());
    }();
    clickRow(table, editor);
    // A bundle's row is identified by its path, and the review sheet below uses the same path for
    // the bundle's row.
    EXPECT_EQ(model.applications().applicationsPage().selection, rig.editor);
    EXPECT_TRUE(page.mainButton()->isEnabled());

    // The context menu of the row, then Ctrl+Return opens the review.
    contextMenu(table->viewport(), table->visualRect(table->model()->index(editor, 1)).center());
    ASSERT_TRUE(page.lastMenu());
    ASSERT_EQ(page.lastMenu()->actions().size(), 2);
    EXPECT_EQ(page.lastMenu()->actions()[0]->text(), QStringLiteral("Uninstall…"));
    EXPECT_EQ(page.lastMenu()->actions()[1]->text(), QStringLiteral("Show in Files"));
    page.lastMenu()->close();
    QTest::keyClick(table, Qt::Key_Return, Qt::ControlModifier);
    // The review exists as soon as the key is handled, but it has not been checked yet; that work
    // waits in the rig's executors.
    ASSERT_TRUE(model.applications().uninstallReview());

    UninstallReviewSheet sheet(model.applications(), model.cleanup(), model.helper(), model.mapTools(), model,
                               applicationsCommands(model.applications()));
    sheet.show();
    processEvents();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    // Nothing has run the executors since the review opened, so the sheet is still in its checking
    // phase. waitForReview below is what carries it on to ready, which makes this early title
    // certain to be seen.
    EXPECT_EQ(sheet.findChild<QLabel*>(QStringLiteral("sheetTitle"))->text(), QStringLiteral("Checking Editor…"));
    EXPECT_FALSE(sheet.moveButton()->isEnabled());
    ASSERT_TRUE(rig.waitForReview(model, Kind::ready));
    processEvents();
    EXPECT_EQ(sheet.findChild<QLabel*>(QStringLiteral("sheetTitle"))->text(), QStringLiteral("Uninstall Editor?"));
    const auto app = sheet.row(rig.editor);
    ASSERT_TRUE(app);
    EXPECT_TRUE(rowName(app).startsWith(QStringLiteral("Editor, "))) << "name and size";
    EXPECT_TRUE(rowChecked(app));

    // Unchecking the bundle changes the title at once; checking it again restores it.
    clickCheckbox(app);
    processEvents();
    EXPECT_EQ(sheet.findChild<QLabel*>(QStringLiteral("sheetTitle"))->text(),
              QStringLiteral("Move Editor's Files to the Trash?"));
    // The row is looked up again after the click, since the sheet may have changed its lists for
    // the new choice.
    EXPECT_FALSE(rowChecked(sheet.row(rig.editor)));
    clickCheckbox(sheet.row(rig.editor));
    // No events are processed between the click and this check: the choice must reach the model's
    // review during the click itself.
    EXPECT_TRUE(model.applications().uninstallReview()->chosen.count(rig.editor));
    EXPECT_TRUE(rowChecked(sheet.row(rig.editor)));

    ASSERT_TRUE(sheet.moveButton()->isEnabled());
    EXPECT_TRUE(sheet.moveButton()->isDefault());
    QTest::mouseClick(sheet.moveButton(), Qt::LeftButton);
    // The move runs only as the executors are driven. The predicate tests that the review is there
    // before reading its phase, so a review that was dropped fails the wait instead of being
    // dereferenced.
    ASSERT_TRUE(rig.runUntil([&] {
        const auto& review = model.applications().uninstallReview();
        return review && review->phase.kind == Kind::finished;
    }));
    // The phase can change before the last queued tasks have run; draining them lets the sheet
    // settle before its result is read.
    rig.runAll();
    EXPECT_EQ(sheet.findChild<QLabel*>(QStringLiteral("resultTitle"))->text(),
              QStringLiteral("Editor Is in the Trash"));
    EXPECT_FALSE(std::filesystem::exists(rig.editor));
    EXPECT_TRUE(sheet.putBackButton()->isVisible());
    EXPECT_TRUE(sheet.doneButton()->isDefault());
    QTest::mouseClick(sheet.putBackButton(), Qt::LeftButton);
    // putBack stays empty until the put back has ended. The review itself remains open meanwhile,
    // and the result title changes in place.
    ASSERT_TRUE(rig.runUntil([&] { return model.applications().uninstallReview()->putBack.has_value(); }));
    rig.runAll();
    EXPECT_TRUE(std::filesystem::exists(rig.editor));
    EXPECT_FALSE(sheet.putBackButton()->isVisible());
    EXPECT_EQ(sheet.findChild<QLabel*>(QStringLiteral("resultTitle"))->text(),
              QStringLiteral("Everything Was Put Back"))
        << "the app is no longer said to be in the Trash";
    // The button drops the review in the model, and the sheet closes because the review is gone,
    // so both ends of that chain are checked.
    QTest::mouseClick(sheet.doneButton(), Qt::LeftButton);
    EXPECT_FALSE(model.applications().uninstallReview());
    EXPECT_FALSE(sheet.isVisible()) << "the review dropped closes the sheet";
}

/// Every text of the sheet's labels, joined by new lines.
QString sheetTexts(QWidget& sheet) {
    // isVisibleTo asks whether a label would show if the sheet did, so a label inside a hidden
    // part is left out even though it was not hidden itself.
    QStringList texts;
    for (auto* label : sheet.findChildren<QLabel*>())
        if (label->isVisibleTo(&sheet) && !label->text().isEmpty()) texts << label->text();
    return texts.join(QLatin1Char('\n'));
}

/// A Flatpak app goes by its own command: the sheet offers to uninstall it, not to move it to the
/// Trash, and says nothing goes to the Trash unless a checked leftover does; the result names the
/// command that removed it.
TEST(ApplicationsViews, AFlatpakIsUninstalledByItsCommandNotMovedToTheTrash) {
    PageRig rig;
    // This folder is the identifier of the Flatpak's own row in the sheet, as a bundle's path is
    // for a bundle.
    const std::string deploy = rig.home + "/.local/share/flatpak/app/" + rig.player;
    const std::string container = rig.home + "/.var/app/" + rig.player;
    // Files in the app's data folder give the review a leftover that can be checked separately
    // from the app.
    writeBytes(container + "/config/settings", 3000);
    const std::string argvFile = rig.folder.path() + "/flatpak-argv";
    const std::string tool = rig.root + "/usr/local/bin/flatpak";
    std::filesystem::create_directories(std::filesystem::path(tool).parent_path());
    // The script writes its arguments to a file, joined by spaces, and ends with success. It
    // removes nothing, so whatever happens to the deployed folder is the runner's own doing. The
    // quotes keep a path with spaces whole.
    std::ofstream(tool) << "#!/bin/sh\necho \"$@\" > '" << argvFile << "'\n";
    // A file made by ofstream is not executable, and the script could not be started without this.
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    AppModel& model = rig.start();
    ApplicationsView page(model.applications(), model.mapTools(), model.cleanup(), model.scan(), model,
                          applicationsCommands(model.applications()));
    page.resize(900, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QTableView* table = page.installedTable();
    const auto names = column(table, 0);
    const auto player = std::find(names.begin(), names.end(), QStringLiteral("Player"));
    ASSERT_NE(player, names.end());
    clickRow(table, static_cast<int>(player - names.begin()));
    QTest::keyClick(table, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(model.applications().uninstallReview());
    UninstallReviewSheet sheet(model.applications(), model.cleanup(), model.helper(), model.mapTools(), model,
                               applicationsCommands(model.applications()));
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    ASSERT_TRUE(rig.waitForReview(model, Kind::ready));
    processEvents();

    // The sheet must show the same command that is run: this text without its first word is what
    // the script is expected to record further down.
    const QString command = QStringLiteral("flatpak uninstall --noninteractive --user org.example.Player");
    EXPECT_EQ(sheet.moveButton()->text(), QStringLiteral("Uninstall"));
    EXPECT_TRUE(sheet.moveButton()->isEnabled());
    EXPECT_FALSE(sheetTexts(sheet).contains(QStringLiteral("goes to the Trash"))) << sheetTexts(sheet).toStdString();
    EXPECT_TRUE(sheetTexts(sheet).contains(command)) << sheetTexts(sheet).toStdString();
    // A checked leftover goes to the Trash, and only its size is said to.
    const auto containerRow = sheet.row(container);
    ASSERT_TRUE(containerRow);
    EXPECT_FALSE(rowChecked(containerRow)) << "it may hold the user's own work";
    clickCheckbox(containerRow);
    processEvents();
    const auto& review = *model.applications().uninstallReview();
    // The expected size is taken from the review in the current size mode, so the check does not
    // depend on how many bytes the file system gives to small files.
    const auto bytes = review.bytesToMove(model.mapTools().sizeMode(), false);
    ASSERT_GT(bytes, 0u);
    EXPECT_EQ(firstFact(sheet),
              QString::fromStdString(formatBytes(bytes)) +
                  QStringLiteral(" goes to the Trash. You can put it back until you empty the Trash."));
    EXPECT_EQ(sheet.moveButton()->text(), QStringLiteral("Uninstall"));
    // Without the app, its files alone move to the Trash.
    clickCheckbox(sheet.row(deploy));
    processEvents();
    EXPECT_EQ(sheet.moveButton()->text(), QStringLiteral("Move to Trash"));
    EXPECT_FALSE(sheetTexts(sheet).contains(command));
    // Checks the app again and unchecks its data, which restores the first state: the run below
    // has a command to carry out and nothing to move.
    clickCheckbox(sheet.row(deploy));
    clickCheckbox(sheet.row(container));
    processEvents();
    EXPECT_FALSE(sheetTexts(sheet).contains(QStringLiteral("goes to the Trash")));

    QTest::mouseClick(sheet.moveButton(), Qt::LeftButton);
    ASSERT_TRUE(rig.runUntil([&] {
        const auto& running = model.applications().uninstallReview();
        return running && running->phase.kind == Kind::finished;
    }));
    rig.runAll();
    processEvents();
    // If the command never ran there is no file, the line stays empty and the comparison fails.
    std::ifstream recorded(argvFile);
    std::string arguments;
    std::getline(recorded, arguments);
    EXPECT_EQ(arguments, "uninstall --noninteractive --user org.example.Player");
    EXPECT_EQ(sheet.findChild<QLabel*>(QStringLiteral("resultTitle"))->text(),
              QStringLiteral("Player Was Uninstalled"));
    EXPECT_FALSE(sheet.findChild<QLabel*>(QStringLiteral("trashLine"))) << "nothing went to the Trash";
    auto* note = sheet.findChild<QLabel*>(QStringLiteral("flatpakNote"));
    ASSERT_TRUE(note);
    EXPECT_EQ(note->text(), QStringLiteral("Flatpak removed Player with \u201C") + command +
                                QStringLiteral("\u201D; that can't be put back."));
    EXPECT_FALSE(sheet.putBackButton()->isVisible());
    // The script deleted nothing, so the folder would be missing only if the run had moved it.
    EXPECT_TRUE(std::filesystem::exists(deploy)) << "never moved: its tool removes it";
}

// Three separate behaviours of the page share one loaded model. The review opened by the
// double-click is closed before the tab changes, so the last part starts from a plain page.
TEST(ApplicationsViews, EmptySpaceDoubleClickAndTheRemovedTab) {
    PageRig rig;
    AppModel& model = rig.start();
    ApplicationsView page(model.applications(), model.mapTools(), model.cleanup(), model.scan(), model,
                          applicationsCommands(model.applications()));
    page.resize(900, 600);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    QTableView* table = page.installedTable();
    // Empty space: nothing to show, so no menu.
    contextMenu(table->viewport(), QPoint(10, table->viewport()->height() - 5));
    EXPECT_FALSE(page.lastMenu());
    // A double-click (after the row's first click) opens the review of the row.
    const QRect rect = table->visualRect(table->model()->index(0, 1));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, rect.center());
    ASSERT_TRUE(model.applications().uninstallReview());
    model.applications().closeUninstallReview();
    // Opening the review queued its check; running that out leaves no task behind for the steps
    // that follow.
    rig.runAll();

    // The tab is changed in the model rather than by a click, so this also shows that the page
    // follows the model. The rig recorded no removal, hence the empty state.
    model.applications().mutateApplicationsPage([](ApplicationsPage& p) { p.tab = ApplicationsPage::Tab::removed; });
    EXPECT_EQ(page.content(), ApplicationsContent::nothingLeftBehind);
    EXPECT_EQ(page.mainButton()->text(), QStringLiteral("Review…"));
    EXPECT_FALSE(page.mainButton()->isEnabled());
}

TEST(ApplicationsViews, TheInspectorShowsBothCardsAndStartsTheirReviews) {
    PageRig rig;
    // The removed application has no bundle on disk, only this cache and the record written below.
    // Both must be there before start(), which loads them.
    writeBytes(rig.home + "/.cache/com.gone.app/blob", 900);
    app_evidence::AppIdentity gone;
    gone.path = rig.root + "/Applications/Gone.app";
    gone.bundleID = "com.gone.app";
    gone.name = "Gone";
    rig.recordRemoval(gone);
    AppModel& model = rig.start();
    model.setSection(SidebarItem::applications);
    // The selection is set in the model, as a click on the page's row would do, because no page is
    // shown in this test.
    model.applications().mutateApplicationsPage([&](ApplicationsPage& p) { p.selection = rig.editor; });
    InspectorView view(model.scan(), model.mapTools(), model.settings(), model.cleanup(), model.itemSheet(),
                       model.inspector(), model.hubs(), model.spaceHistory(), model.applications(), model,
                       inspectorPage(model), inspectorContext(model));
    view.resize(360, 700);
    view.show();
    view.refresh();
    processEvents();
    EXPECT_EQ(view.content().kind, InspectorContent::Kind::app);
    auto* card = view.findChild<AppCard*>();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("appName"))->text(), QStringLiteral("Editor"));
    EXPECT_TRUE(card->findChild<QLabel*>(QStringLiteral("Where"))->text().startsWith(QStringLiteral("/")));
    EXPECT_FALSE(card->findChild<QLabel*>(QStringLiteral("Version"))) << "no version: no row";
    auto* uninstall = card->findChild<QPushButton*>(QStringLiteral("uninstallApp"));
    ASSERT_TRUE(uninstall && uninstall->isEnabled());
    // No uninstall begins while a put back or an emptying of the Trash runs: the card follows both.
    const auto cardButton = [&] {
        processEvents();
        auto* shown = view.findChild<AppCard*>();
        return shown ? shown->findChild<QPushButton*>(QStringLiteral("uninstallApp")) : nullptr;
    };
    model.cleanup().setIsPuttingBack(true);
    ASSERT_TRUE(cardButton());
    EXPECT_FALSE(cardButton()->isEnabled()) << "while putting back";
    model.cleanup().setIsPuttingBack(false);
    EXPECT_TRUE(cardButton()->isEnabled());
    model.cleanup().setIsEmptyingTrash(true);
    EXPECT_FALSE(cardButton()->isEnabled()) << "while emptying the Trash";
    model.cleanup().setIsEmptyingTrash(false);
    // The earlier pointer is replaced for the same reason before it is clicked.
    uninstall = cardButton();
    ASSERT_TRUE(uninstall && uninstall->isEnabled());
    QTest::mouseClick(uninstall, Qt::LeftButton);
    ASSERT_TRUE(model.applications().uninstallReview());
    model.applications().closeUninstallReview();
    rig.runAll();

    // A row gone after a reload leaves the column empty.
    model.applications().mutateApplicationsPage([](ApplicationsPage& p) { p.selection = "/gone/Old.app"; });
    view.refresh();
    processEvents();
    EXPECT_FALSE(view.findChild<AppCard*>());

    // The removed tab has its own selection, keyed by bundle identifier, since a removed
    // application no longer has a path to go by.
    model.applications().mutateApplicationsPage([](ApplicationsPage& p) {
        p.tab = ApplicationsPage::Tab::removed;
        p.removedSelection = "com.gone.app";
    });
    view.refresh();
    processEvents();
    auto* removed = view.findChild<RemovedAppCard*>();
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->findChild<QLabel*>(QStringLiteral("removedNote"))->text(),
              QStringLiteral("The panel app recorded it when it was removed."));
    auto* review = removed->findChild<QPushButton*>(QStringLiteral("reviewRemoved"));
    ASSERT_TRUE(review && review->isEnabled());
    QTest::mouseClick(review, Qt::LeftButton);
    ASSERT_TRUE(model.applications().uninstallReview());
    // A review that starts from a removal has leftovers but no application to move, so its subject
    // holds none.
    EXPECT_FALSE(model.applications().uninstallReview()->subject.app);
}

/// A ready review of an installed application, set straight into the model.
UninstallReview readyReview(const std::string& appPath) {
    // The review begins in the ready phase, so no check runs and its sizes, problems and choices
    // stay exactly as written here. Paths in it need not exist.
    UninstallReview review = UninstallReview::of("com.acme.editor", UninstallReview::Phase::ready());
    review.id = "review";
    app_evidence::AppIdentity app;
    app.path = appPath;
    app.bundleID = "com.acme.editor";
    app.name = "Editor";
    review.subject = uninstaller::UninstallSubject::of(app, node_model::NodeSizes{5000, 5000, 5000});
    review.identity = app;
    uninstaller::Leftover locked;
    locked.path = "/home/u/.cache/com.acme.editor";
    locked.logicalPath = "~/.cache/com.acme.editor";
    locked.kind = app_evidence::LeftoverKind::caches;
    locked.evidence = {uninstaller::Evidence::bundleID("com.acme.editor")};
    locked.sizes = node_model::NodeSizes{2000, 2000, 2000};
    review.leftovers = {locked};
    // Problems are keyed by the leftover's path. This entry is what blocks the row, and the path
    // is therefore not among the chosen ones below.
    review.problems[locked.path] = cleanup::CleanupProblem::locked;
    review.chosen = {appPath};
    return review;
}

TEST(ApplicationsViews, TheOpenAppRowForceQuitConfirmationAndABlockedRowsMenu) {
    PageRig rig;
    AppModel& model = rig.start();
    // The rig's process list is read through a lambda at each call, so it can still be filled
    // after the model has been made.
    rig.instances = {{4242, "com.acme.editor", rig.editor}};
    auto review = readyReview(rig.editor);
    // A quit asked for at the present moment puts the sheet at the very start of the wait. The
    // running identifier set next is what makes the application count as open.
    review.quitAskedAt = rig.clock->now();
    model.cleanup().setRunningApps({"com.acme.editor"});
    model.applications().setUninstallReview(review);
    UninstallReviewSheet sheet(model.applications(), model.cleanup(), model.helper(), model.mapTools(), model,
                               applicationsCommands(model.applications()));
    sheet.show();
    processEvents();
    // Less than the wait after "Quit": "Quitting…", disabled, no force quit.
    auto* quit = sheet.findChild<QPushButton*>(QStringLiteral("quitApp"));
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->text(), QStringLiteral("Quitting…"));
    EXPECT_FALSE(quit->isEnabled());
    EXPECT_FALSE(sheet.findChild<QPushButton*>(QStringLiteral("forceQuit")));
    EXPECT_FALSE(sheet.moveButton()->isEnabled()) << "the app is open";
    EXPECT_EQ(sheet.findChild<QLabel*>(QStringLiteral("status"))->text(), QStringLiteral("Quit Editor to continue."));

    // After the wait, force quit is offered; Return in its confirmation cancels.
    rig.clock->advance(support::durationFromSeconds(ApplicationsFeature::quitWait));
    // A change that alters nothing still notifies the sheet. Moving the manual clock alone does
    // not make it look at the time again.
    model.applications().mutateUninstallReview([](auto&) {});
    auto* force = sheet.findChild<QPushButton*>(QStringLiteral("forceQuit"));
    ASSERT_TRUE(force);
    EXPECT_TRUE(sheet.findChild<QPushButton*>(QStringLiteral("quitApp"))->isEnabled());
    QTest::mouseClick(force, Qt::LeftButton);
    // The confirmation does not block the click that opened it, so the test can reach the box and
    // press a key in it.
    QMessageBox* box = sheet.forceQuitConfirmation();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), QStringLiteral("Force Quit Editor?"));
    QTest::keyClick(box, Qt::Key_Return);
    processEvents();
    // A confirmed force quit would have recorded process 4242 here through the rig's
    // terminateInstance.
    EXPECT_TRUE(rig.signalled.empty()) << "Cancel is the default";

    // The locked leftover: its checkbox is disabled, its menu still opens.
    const auto row = sheet.row("/home/u/.cache/com.acme.editor");
    ASSERT_TRUE(row);
    EXPECT_FALSE(row.text().enabled);
    EXPECT_FALSE(row.view->rowsModel()->flags(row.view->rowsModel()->index(row.row)) & Qt::ItemIsUserCheckable);
    EXPECT_TRUE(row.text().detail.ends_with("Left alone: Locked"));
    // The leftover's 2,000 bytes read as 2 KB, so sizes are counted in thousands and not in units
    // of 1,024.
    EXPECT_EQ(rowName(row), QStringLiteral("Cache, com.acme.editor, 2 KB"));
    // This is a copy, not a reference; otherwise the comparison after the click would compare the
    // set with itself.
    const auto chosen = model.applications().uninstallReview()->chosen;
    clickCheckbox(row);
    EXPECT_EQ(model.applications().uninstallReview()->chosen, chosen) << "a blocked checkbox does not change";
    // The menu is asked for right on the disabled checkbox, the place where a blocked row would be
    // most likely to swallow it.
    contextMenu(row.view->viewport(), row.view->checkRect(row.row).center());
    QMenu* menu = row.view->lastMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->objectName(), QStringLiteral("checkRowMenu"));
    EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("Show in Files"));
    menu->close();
}

TEST(ApplicationsViews, ARunningAppImageIsOpenUntilItsQuitRowEndsIt) {
    // A real process runs the AppImage's file (as its runtime does), without the application's
    // identifier: the sheet finds it by path.
    PageRig rig;
    // The switch is read once, when start() makes the environment. Set later, it would leave the
    // recording fakes in place and the real process would be neither seen nor signalled.
    rig.realProcesses = true;
    // The rig's AppImage is only filler bytes. It has to go first, because copy_file fails when
    // its target exists.
    std::filesystem::remove(rig.tool);
    std::filesystem::copy_file(support::testing::sleepProgram(), rig.tool);
    std::filesystem::permissions(rig.tool, std::filesystem::perms::owner_all);
    support::testing::SleepingChild running(rig.tool, {"HOME=/tmp"});
    // Until the child has executed the file, its exe link names another program, and a review
    // begun then could miss it. A failed read gives an empty path, which does not match, so the
    // loop goes on. The link holds a resolved path, so the other side is made canonical too.
    ASSERT_TRUE(rig.runUntil([&] {
        std::error_code error;
        return std::filesystem::read_symlink("/proc/" + std::to_string(running.pid) + "/exe", error) ==
               std::filesystem::canonical(rig.tool);
    }));
    AppModel& model = rig.start();
    const auto* row = model.applications().applicationsPage().row(rig.tool);
    ASSERT_TRUE(row);
    // The name comes from the file name without its version and architecture:
    // Tool-1.0-x86_64.AppImage gives Tool.
    EXPECT_EQ(row->app.name, "Tool");
    model.applications().beginUninstall(row->id());
    ASSERT_TRUE(rig.waitForReview(model, Kind::ready));
    UninstallReviewSheet sheet(model.applications(), model.cleanup(), model.helper(), model.mapTools(), model,
                               applicationsCommands(model.applications()));
    sheet.show();
    processEvents();

    auto* quit = sheet.findChild<QPushButton*>(QStringLiteral("quitApp"));
    ASSERT_TRUE(quit) << "the open row";
    EXPECT_EQ(quit->text(), QStringLiteral("Quit Tool"));
    EXPECT_FALSE(sheet.moveButton()->isEnabled()) << "nothing moves while it runs";
    EXPECT_EQ(sheet.findChild<QLabel*>(QStringLiteral("status"))->text(), QStringLiteral("Quit Tool to continue."));

    QTest::mouseClick(quit, Qt::LeftButton);
    // SIGTERM shows that this was the ordinary quit request; a force quit would end the process
    // with SIGKILL. Waiting here also makes sure that it has ended before the processes are read
    // again.
    EXPECT_EQ(running.waitForEnd(), SIGTERM) << "the quit request reached the process";
    // A second later the processes are read again: it is gone, and the sheet offers the move.
    rig.clock->advance(1.0);
    // As above, an empty change makes the sheet look again now that the clock has moved.
    model.applications().mutateUninstallReview([](auto&) {});
    processEvents();
    EXPECT_FALSE(sheet.findChild<QPushButton*>(QStringLiteral("quitApp")));
    EXPECT_TRUE(sheet.moveButton()->isEnabled());
}

// Guards the fine-grained update: checking a row may change that row and the totals, while the
// list widgets, their models and the other rows stay untouched.
TEST(ApplicationsViews, ACheckboxRepaintsItsOwnRowAndTheTotalsOnly) {
    PageRig rig;
    AppModel& model = rig.start();
    auto review = readyReview(rig.editor);
    // With the locked one this makes 41 caches. None of the new ones is chosen, so each starts
    // unchecked, and cache 20 has 1,000,020 bytes.
    for (int i = 0; i < 40; ++i) {
        uninstaller::Leftover cache;
        cache.path = "/home/u/.cache/com.acme.editor-" + std::to_string(i);
        cache.logicalPath = "~/.cache/com.acme.editor-" + std::to_string(i);
        cache.kind = app_evidence::LeftoverKind::caches;
        cache.evidence = {uninstaller::Evidence::bundleID("com.acme.editor")};
        cache.sizes = node_model::NodeSizes{1'000'000u + static_cast<std::uint64_t>(i), 0, 0};
        review.leftovers.push_back(cache);
    }
    model.applications().setUninstallReview(review);
    UninstallReviewSheet sheet(model.applications(), model.cleanup(), model.helper(), model.mapTools(), model,
                               applicationsCommands(model.applications()));
    sheet.resize(680, 640);
    sheet.show();
    processEvents();
    const auto lists = sheet.rowLists();
    ASSERT_EQ(lists.size(), 2u) << "the bundle's list and the caches'";
    // The spies are made after the sheet is first filled, so they count only what the clicks
    // cause. They are held by pointer because a QSignalSpy cannot be copied or moved into a
    // vector.
    std::vector<std::unique_ptr<QSignalSpy>> changed, reset;
    for (auto* list : lists) {
        changed.push_back(std::make_unique<QSignalSpy>(list->rowsModel(), &QAbstractItemModel::dataChanged));
        reset.push_back(std::make_unique<QSignalSpy>(list->rowsModel(), &QAbstractItemModel::modelReset));
    }
    const QString before = firstFact(sheet);
    ASSERT_TRUE(before.contains(QStringLiteral("goes to the Trash"))) << before.toStdString();

    const auto row = sheet.row("/home/u/.cache/com.acme.editor-20");
    ASSERT_TRUE(row);
    EXPECT_FALSE(rowChecked(row));
    clickCheckbox(row);
    processEvents();
    EXPECT_TRUE(model.applications().uninstallReview()->chosen.count("/home/u/.cache/com.acme.editor-20"));
    // These are pointers to the list widgets, so equality means the same widgets and not merely
    // equal contents.
    EXPECT_EQ(sheet.rowLists(), lists) << "the lists stay";
    EXPECT_TRUE(rowChecked(sheet.row("/home/u/.cache/com.acme.editor-20")));
    EXPECT_EQ(changed[0]->count(), 0) << "the bundle's row is as it was";
    // A reset would also lose the list's current row, which the Space key below relies on.
    EXPECT_EQ(reset[1]->count(), 0);
    ASSERT_EQ(changed[1]->count(), 1) << "one row changed";
    // The signal's first two arguments are the top left and bottom right cells. Both lie on the
    // clicked row, so the change covers that row alone.
    const auto range = changed[1]->front();
    EXPECT_EQ(range[0].toModelIndex().row(), row.row);
    EXPECT_EQ(range[1].toModelIndex().row(), row.row);
    // Only the 5,000 bytes of the bundle counted before; with cache 20 the total is 1,005,020.
    EXPECT_NE(firstFact(sheet), before) << "the total counts the new row";

    // Space on the current row unchecks it again, through the review.
    QTest::keyClick(row.view, Qt::Key_Space);
    processEvents();
    EXPECT_FALSE(model.applications().uninstallReview()->chosen.count("/home/u/.cache/com.acme.editor-20"));
    EXPECT_FALSE(rowChecked(sheet.row("/home/u/.cache/com.acme.editor-20")));
    // One more change for the second toggle, two in all: the way through the keyboard is as narrow
    // as the click.
    EXPECT_EQ(changed[1]->count(), 2);
    EXPECT_EQ(firstFact(sheet), before);
}

TEST(ApplicationsViews, EscapeWhileRunningStopsAndTheSheetStays) {
    PageRig rig;
    // adjust is applied as the environment is made, so it must be set before start().
    rig.adjust = [](AppModelEnvironment& env) {
        env.applications.runGroups = [](const auto& groups, auto kind, const auto& subject, const auto& environment,
                                        const auto& progress, std::stop_token stop, const auto& commands) {
            std::mutex mutex;
            std::condition_variable_any stopped;
            std::unique_lock lock(mutex);
            // Nothing notifies this condition and its predicate is never true, so only a stop
            // request ends the wait. That keeps the run from finishing before Escape is pressed.
            stopped.wait(lock, stop, [] { return false; });
            // The real runner is then called with the stop already requested, so the result on the
            // sheet is one it produced itself and not one made up here.
            return cleanup::CleanupRunner::runGroups(groups, kind, subject, environment, progress, stop, commands);
        };
    };
    AppModel& model = rig.start();
    model.applications().beginUninstall(rig.tool);
    ASSERT_TRUE(rig.waitForReview(model, Kind::ready));
    UninstallReviewSheet sheet(model.applications(), model.cleanup(), model.helper(), model.mapTools(), model,
                               applicationsCommands(model.applications()));
    sheet.show();
    processEvents();
    QTest::mouseClick(sheet.moveButton(), Qt::LeftButton);
    // The review counts as running as soon as the click is handled, before the executors have been
    // driven to the end of the work.
    ASSERT_TRUE(model.applications().uninstallReview()->isRunning());
    EXPECT_TRUE(sheet.stopButton()->isVisible());
    EXPECT_FALSE(sheet.cancelButton()->isVisible());
    EXPECT_TRUE(sheet.findChild<UninstallRunningView*>());
    // Escape asks the run to stop and leaves the sheet open, so its result can still be shown.
    // Closing the window directly is refused too while the run goes on.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_TRUE(sheet.isVisible());
    sheet.close();
    EXPECT_TRUE(sheet.isVisible()) << "no closing while it runs";
    // This wait must come after Escape: without the stop request the replaced runGroups would
    // never return.
    ASSERT_TRUE(rig.runUntil([&] { return model.applications().uninstallReview()->phase.kind == Kind::finished; }));
    rig.runAll();
    EXPECT_EQ(sheet.findChild<QLabel*>(QStringLiteral("resultTitle"))->text(), QStringLiteral("Nothing Was Moved"));
    // The title says that nothing was moved, and the file still in its place confirms it.
    EXPECT_TRUE(std::filesystem::exists(rig.tool));
}

}  // namespace
}  // namespace app
