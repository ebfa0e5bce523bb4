// The item sheet under the offscreen platform, with the model's own item-sheet operations on the
// test's temporary home and its desktop Trash, and built documents for the contents table.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "app/item-sheet/ItemPathList.h"
#include "app/item-sheet/ItemSheetFeature.h"
#include "app/item-sheet/ItemSheetParts.h"
#include "app/item-sheet/ItemSheetView.h"
#include "app/map/MapToolsFeature.h"
#include "app/map/PreviewPanel.h"
#include "app/scan/ScanFeature.h"
#include "app/shell/AppModel.h"
#include "app/testing/TestEnvironment.h"
#include "cleanup/restore/PutBack.h"
#include "cleanup/restore/UserTrash.h"
#include "rules/tests/TestSupport.h"
#include "scanner/DiskScanner.h"
#include "support/Executor.h"
#include "support/testing/TempFolder.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// A duration of double keeps the fraction of a second, which a cast to whole seconds would cut
// off.
support::Date nowDate() {
    return support::Date::fromUnix(
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
}

// Puts every path on "/" with an empty label, so the path list doesn't depend on the mounts of the
// machine that runs the tests.
VolumeLookup rootVolume() {
    return {[](const std::string&) { return std::optional<std::string>("/"); },
            [](const std::string&) { return std::string(); }};
}

/// A model with manual executors over the test's home, whose put back is the engine's own.
struct SheetRig {
    // Members are destroyed from the last to the first, so the model goes before the executors and
    // the folder it works with. Keep the model at the end.
    support::testing::TempFolder folder{"pardle-sheet"};
    // Work queued on the two executors waits until runAll, so a test can look at the sheet between
    // a click and its effect.
    std::shared_ptr<support::ManualExecutor> main = std::make_shared<support::ManualExecutor>();
    std::shared_ptr<support::ManualExecutor> background = std::make_shared<support::ManualExecutor>();
    // Has to stand before work and trash, whose first values are built from it.
    std::string home = testing::testHome();
    std::string work = home + "/sheet-work";
    std::string trash = cleanup::UserTrash::homeTrashFolder(home);
    std::vector<std::string> announcements;
    std::unique_ptr<AppModel> model;

    SheetRig() {
        // These folders lie in the test home and not in the rig's own temporary folder, so files
        // of an earlier rig or of a run that broke off could still be there.
        fs::remove_all(work);
        fs::remove_all(trash);
        // A desktop Trash has these two folders: files holds the moved items, and info the notes
        // on where each came from, which a put back needs.
        fs::create_directories(trash + "/files");
        fs::create_directories(trash + "/info");
        AppModelEnvironment environment;
        environment.mainExecutor = main;
        environment.backgroundExecutor = background;
        environment.clock = std::make_shared<support::ManualClock>();
        environment.places = AppPlaces::make(std::string("org.example.Pardle"), processEnvironment, {});
        // The places are first made for the app's id and then both pointed into the temporary
        // folder, so that what the model writes there goes away with the rig.
        environment.places.supportFolder = environment.places.cacheFolder = folder.path() + "/Support";
        // The function keeps a pointer to this rig, so the rig must not be moved to another
        // address. The list it fills is declared before the model and so outlives it.
        environment.announce = [this](const std::string& text) { announcements.push_back(text); };
        environment.journalSource = "Pardle test";
        model = std::make_unique<AppModel>(SnapshotStore{folder.path() + "/Support/Scans"},
                                           *platform::UserDefaults::suite("org.example.Pardle", folder.path()),
                                           std::nullopt, std::move(environment));
    }
    ~SheetRig() {
        fs::remove_all(work);
        fs::remove_all(trash);
    }

    void make(const std::vector<std::string>& files) {
        for (const auto& relative : files) {
            fs::create_directories(fs::path(work + "/" + relative).parent_path());
            // The stream is a temporary that is closed at the end of the statement, so the 3000
            // bytes are written before the times are set. A later flush would renew the time.
            std::ofstream(work + "/" + relative) << std::string(3000, 'x');
        }
        // Done in a second pass, because creating a file also renews its folder's time. The
        // entries below work, folders included, end up one hour old.
        const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
        for (const auto& entry : fs::recursive_directory_iterator(work)) fs::last_write_time(entry.path(), old);
    }

    void scan() {
        auto scanned = scanner::DiskScanner::scan(work, {});
        // An ASSERT leaves only this function. The calling test goes on, with the former document
        // or with none.
        ASSERT_TRUE(scanned.has_value());
        // The only rule points nowhere, so the files are unexplained ones that the sheet offers to
        // move by the user's choice.
        rules::RuleMatcher matcher(rules::testing::makeCatalog({rules::testing::makeRule("unused", {"/nowhere"})}),
                                   rules::PathContext("/", home), rules::Denylist::builtIn(), nowDate());
        // Each scan takes a new revision, by which a question asked under the former document can
        // be told to be out of date.
        model->scan().setDocument(std::make_shared<const ScanDocument>(
            ScanDocument::make(std::move(scanned).value(), std::move(matcher), model->nextRevision(), nowDate())));
    }

    // An id belongs to the document of the moment, so look the path up again after a scan or a
    // move. An empty string means the work folder.
    NodeID node(const std::string& relative) {
        auto found = model->scan().document()->scan.tree.nodeAtPath(relative.empty() ? work : work + "/" + relative);
        EXPECT_TRUE(found) << relative;
        return found.value_or(NodeID::root);
    }

    void runAll() {
        // A task on one queue can post to the other or to Qt's event loop, so the rounds go on
        // until all are quiet. The second look after processEvents catches tasks that the events
        // themselves queued. After 1000 rounds the function returns without an error, so endless
        // work shows up only in a later expectation.
        for (int round = 0; round < 1000; ++round) {
            QApplication::processEvents();
            // The sum runs both queues in each round; with || the second would be skipped whenever
            // the first had done something.
            if (main->runAll() + background->runAll() == 0) {
                QApplication::processEvents();
                if (main->runAll() + background->runAll() == 0) return;
            }
        }
    }
};

// Gives an empty string when the sheet shows no item, so a comparison fails with a message instead
// of reading a null pointer.
QString nameShown(const ItemSheetView& view) {
    auto* label = view.itemArea() ? view.itemArea()->findChild<QLabel*>(QStringLiteral("itemName")) : nullptr;
    return label ? label->text() : QString();
}

// Presses the box's own button, so its connection to the move is tested too. The move is only
// queued by this; the caller has to call runAll to carry it out.
void confirm(ItemSheetView& view) {
    ASSERT_TRUE(view.confirmation());
    auto* button = view.confirmation()->findChild<QPushButton*>(QStringLiteral("confirmButton"));
    ASSERT_TRUE(button);
    button->click();
}

TEST(ItemSheetView, AChosenMoveShowsItsResultAndPutsBack) {
    SheetRig rig;
    rig.make({"docs/report.txt", "docs/other.txt"});
    rig.scan();
    rig.model->itemSheet().openItemSheet(rig.node("docs/report.txt"));
    ItemSheetDialog dialog(rig.model->itemSheet(), rig.model->scan(), rig.model->mapTools(), rig.model->cleanup(),
                           rig.model->applications(), *rig.model, *rig.model, rootVolume());
    dialog.show();
    auto& view = *dialog.view();
    EXPECT_EQ(nameShown(view), "report.txt");
    ASSERT_TRUE(view.pathList());
    EXPECT_EQ(view.pathList()->steps()->steps().back().id, rig.work + "/docs/report.txt");

    view.ask(rig.node("docs/report.txt"));
    ASSERT_TRUE(view.confirmation());
    EXPECT_EQ(view.confirmation()->text(), "Move \u201Creport.txt\u201D to the Trash?");
    confirm(view);
    // No queue has run yet, so this is the state between the answer and the move. Done is off, so
    // the sheet can't be left before the result is in.
    EXPECT_EQ(view.statusLabel()->text(), "Moving to the Trash\u2026");
    EXPECT_FALSE(view.doneButton()->isEnabled());
    rig.runAll();

    EXPECT_FALSE(fs::exists(rig.work + "/docs/report.txt"));
    EXPECT_EQ(view.statusLabel()->text(), "Moved \u201Creport.txt\u201D to the Trash.");
    EXPECT_TRUE(view.putBackButton()->isVisible());
    EXPECT_TRUE(view.putBackButton()->isEnabled());
    // The file left the scan: the sheet shows its folder.
    EXPECT_EQ(nameShown(view), "docs");

    view.putBackButton()->click();
    rig.runAll();
    EXPECT_TRUE(fs::exists(rig.work + "/docs/report.txt"));
    EXPECT_EQ(view.statusLabel()->text(), "Put \u201Creport.txt\u201D back.");
    EXPECT_FALSE(view.putBackButton()->isVisible());
}

TEST(ItemSheetView, MovingTheSheetsFolderTurnsItToTheParent) {
    SheetRig rig;
    rig.make({"outer/inner/a.bin", "outer/keep.bin"});
    rig.scan();
    rig.model->itemSheet().openItemSheet(rig.node("outer/inner"));
    ItemSheetDialog dialog(rig.model->itemSheet(), rig.model->scan(), rig.model->mapTools(), rig.model->cleanup(),
                           rig.model->applications(), *rig.model, *rig.model, rootVolume());
    dialog.show();
    auto& view = *dialog.view();
    ASSERT_TRUE(view.contents());
    view.ask(rig.node("outer/inner"));
    confirm(view);
    rig.runAll();
    EXPECT_EQ(nameShown(view), "outer");
    EXPECT_EQ(view.statusLabel()->text(), "Moved \u201Cinner\u201D to the Trash.");
    ASSERT_TRUE(view.contents());
    // The folder outer held inner and keep.bin. One row shows that the table was filled from the
    // scan after the move.
    EXPECT_EQ(view.contents()->rows()->rowCount(), 1);
}

TEST(ItemSheetView, ARescanWhileTheAlertIsUpClosesItAndNothingMoves) {
    SheetRig rig;
    rig.make({"a.bin"});
    rig.scan();
    rig.model->itemSheet().openItemSheet(rig.node("a.bin"));
    ItemSheetDialog dialog(rig.model->itemSheet(), rig.model->scan(), rig.model->mapTools(), rig.model->cleanup(),
                           rig.model->applications(), *rig.model, *rig.model, rootVolume());
    dialog.show();
    auto& view = *dialog.view();
    view.ask(rig.node("a.bin"));
    // A QPointer turns null when the box is deleted, so the check after the rescan can accept a
    // deleted box as well as a hidden one. A plain pointer could dangle there.
    QPointer<QMessageBox> alert = view.confirmation();
    ASSERT_TRUE(alert);
    ASSERT_TRUE(view.pendingConfirmation());
    // The file is still on disk and in the new scan, so it is the change of document and not a
    // missing item that withdraws the question.
    rig.scan();  // the rescan ends
    QApplication::processEvents();
    EXPECT_TRUE(!alert || !alert->isVisible());
    EXPECT_FALSE(view.confirming());
    EXPECT_FALSE(view.confirmation());
    // Carries out whatever was queued, so that a move let through by mistake would show as a
    // missing file in the next check.
    rig.runAll();
    EXPECT_TRUE(fs::exists(rig.work + "/a.bin"));
    EXPECT_FALSE(rig.model->itemSheet().sheet()->isMoving);
    EXPECT_FALSE(rig.model->itemSheet().sheet()->lastMove);

    // Asking without a document, or for a node beyond the tree, shows nothing.
    view.ask(NodeID(100'000));
    EXPECT_FALSE(view.confirmation());
}

TEST(ItemSheetView, EscapeAndReturnWaitWhileTheItemMoves) {
    SheetRig rig;
    rig.make({"a.bin"});
    rig.scan();
    rig.model->itemSheet().openItemSheet(rig.node("a.bin"));
    ItemSheetDialog dialog(rig.model->itemSheet(), rig.model->scan(), rig.model->mapTools(), rig.model->cleanup(),
                           rig.model->applications(), *rig.model, *rig.model, rootVolume());
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    // The flag is set by hand, so the moving state lasts as long as the test needs and no file has
    // to be moved.
    rig.model->itemSheet().mutateSheet([](std::optional<ItemSheet>& sheet) { sheet->isMoving = true; });
    for (auto key : {Qt::Key_Escape, Qt::Key_Return}) {
        QTest::keyClick(&dialog, key);
        EXPECT_TRUE(rig.model->itemSheet().sheet()) << key;
    }
    // Closing the window is a third way out beside the two keys and has to be refused as well.
    dialog.close();
    EXPECT_TRUE(rig.model->itemSheet().sheet());
    EXPECT_TRUE(dialog.isVisible());

    // The same dialog and the same key as before: with the flag cleared, Return ends the sheet in
    // the model and hides the window.
    rig.model->itemSheet().mutateSheet([](std::optional<ItemSheet>& sheet) { sheet->isMoving = false; });
    QTest::keyClick(&dialog, Qt::Key_Return);
    EXPECT_FALSE(rig.model->itemSheet().sheet());
    EXPECT_FALSE(dialog.isVisible());

    // Escape closes it too when nothing moves.
    rig.model->itemSheet().openItemSheet(rig.node("a.bin"));
    ItemSheetDialog again(rig.model->itemSheet(), rig.model->scan(), rig.model->mapTools(), rig.model->cleanup(),
                          rig.model->applications(), *rig.model, *rig.model, rootVolume());
    again.show();
    QTest::keyClick(&again, Qt::Key_Escape);
    EXPECT_FALSE(rig.model->itemSheet().sheet());
}

// ---- the contents table over built documents ----

std::shared_ptr<const ScanDocument> folderDocument(std::int64_t revision, int children) {
    using namespace rules::testing;
    // The folder many isn't listed, since it comes from its files alone: with no children it
    // doesn't exist and can't be opened.
    std::vector<Entry> entries = {dir("empty"), file("box/a.txt", 10), dir("box/sub"), file("box/sub/x", 5)};
    // Each file is one byte larger than the one before, so the order by size is definite. With
    // 2001 children f0 is the smallest at 100 bytes and f2000 the largest at 2100.
    for (int i = 0; i < children; ++i) entries.push_back(file("many/f" + std::to_string(i), 100 + i));
    node_model::DiskScan scan{buildTree("/Users/bob", entries), {}};
    scan.info.rootPath = "/Users/bob";
    return std::make_shared<const ScanDocument>(ScanDocument::make(
        std::move(scan), makeMatcher({makeRule("unused", {"/nowhere"})}), revision, support::Date{}));
}

struct BuiltRig {
    support::testing::TempFolder folder{"pardle-built"};
    std::shared_ptr<support::ManualExecutor> main = std::make_shared<support::ManualExecutor>();
    std::vector<std::string> previews;
    std::unique_ptr<AppModel> model;
    explicit BuiltRig(int children = 3) {
        AppModelEnvironment environment;
        environment.mainExecutor = main;
        // One queue serves both sides, and the tests with this rig don't run it: they look at what
        // the model and the view do at once.
        environment.backgroundExecutor = main;
        environment.clock = std::make_shared<support::ManualClock>();
        model = std::make_unique<AppModel>(SnapshotStore{folder.path() + "/Scans"},
                                           *platform::UserDefaults::suite("org.example.Pardle", folder.path()),
                                           std::nullopt, std::move(environment));
        // The document is built in memory and its files aren't made on disk, so tests with this
        // rig may ask and request previews, but have nothing to move.
        model->scan().setDocument(folderDocument(1, children));
    }
    // Reads the optional unchecked, so the path has to be in the present document.
    NodeID at(const std::string& relative) {
        return *model->scan().document()->scan.tree.nodeAtPath("/Users/bob/" + relative);
    }
    // Needs an open sheet, since the optional is read without a check.
    std::string sheetPath() const { return model->itemSheet().sheet()->path; }
};

TEST(ItemSheetView, ContentsRowsOpenFoldersAndPreviewFiles) {
    BuiltRig rig;
    rig.model->itemSheet().openItemSheet(rig.at("box"));
    ItemSheetView view(rig.model->itemSheet(), rig.model->scan(), rig.model->mapTools(), rig.model->cleanup(),
                       rig.model->applications(), *rig.model, *rig.model, rootVolume());
    view.resize(1040, 760);
    view.show();
    ASSERT_TRUE(view.contents());
    auto* table = view.contents()->table();
    // Rows are looked up by name, so the test doesn't depend on the table's order. A missing name
    // fails the test and gives row 0. The table is captured by reference, so the function follows
    // when the pointer is fetched anew below.
    auto rowOf = [&](const char* name) {
        for (int row = 0; row < table->model()->rowCount(); ++row)
            if (table->model()->index(row, 0).data().toString() == QLatin1String(name)) return row;
        ADD_FAILURE() << name;
        return 0;
    };
    // Double-click on a file previews it; on a folder shows it in the sheet.
    auto doubleClick = [&](int row) { Q_EMIT table->doubleClicked(table->model()->index(row, 0)); };
    doubleClick(rowOf("a.txt"));
    ASSERT_TRUE(rig.model->mapTools().quickLookRequest());
    EXPECT_NE(rig.model->mapTools().quickLookRequest()->url.find("a.txt"), std::string::npos);
    doubleClick(rowOf("sub"));
    EXPECT_EQ(rig.sheetPath(), "/Users/bob/box/sub");

    // Return on a selected row: a file previews, a folder opens.
    rig.model->itemSheet().showInItemSheet(rig.at("box"));
    // The sheet has shown another folder since, which may have replaced the table, so the old
    // pointer must not be used any more.
    table = view.contents()->table();
    // Takes away the request left by the double-click. Otherwise the check after Return would pass
    // even if the key did nothing.
    rig.model->mapTools().setQuickLookRequest(std::nullopt);
    table->setFocus();
    table->selectRow(rowOf("a.txt"));
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_TRUE(rig.model->mapTools().quickLookRequest());
    EXPECT_EQ(rig.sheetPath(), "/Users/bob/box");
    table->selectRow(rowOf("sub"));
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(rig.sheetPath(), "/Users/bob/box/sub");

    // "Show Details" on a file shows it with its facts and path.
    rig.model->itemSheet().showInItemSheet(rig.at("box"));
    table = view.contents()->table();
    auto* menu = view.contents()->menuFor(table->model()->index(rowOf("a.txt"), 0));
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[0]->text(), "Show Details");
    menu->actions()[0]->trigger();
    // The menu belongs to the caller, which has to delete it once its action has run.
    delete menu;
    EXPECT_EQ(rig.sheetPath(), "/Users/bob/box/a.txt");
    EXPECT_FALSE(view.contents());
    ASSERT_TRUE(view.pathList());
    EXPECT_EQ(view.pathList()->currentIndex().row(), view.pathList()->steps()->rowCount() - 1);
}

TEST(ItemSheetView, APreviewAskedForInsideTheSheetIsShownByTheSheet) {
    BuiltRig rig;
    rig.model->itemSheet().openItemSheet(rig.at("box"));
    QWidget window;
    auto* mainHost = new PreviewHost(rig.model->mapTools(), &window);
    window.resize(400, 300);
    window.show();
    // The dialog lies on the stack and has the window as its parent. Being declared later it is
    // destroyed first and leaves the window's children; in the other order the window would delete
    // an object that isn't on the heap.
    QDialog sheet(&window);
    sheet.setWindowModality(Qt::WindowModal);
    auto* view =
        new ItemSheetView(rig.model->itemSheet(), rig.model->scan(), rig.model->mapTools(), rig.model->cleanup(),
                          rig.model->applications(), *rig.model, *rig.model, rootVolume(), &sheet);
    sheet.show();
    // The view brings a preview host of its own besides the one in the main window. Both are given
    // the same tools feature, so the checks below make sure that the sheet's host takes the panel.
    auto* sheetHost = view->findChild<PreviewHost*>();
    ASSERT_NE(sheetHost, nullptr);
    auto& panel = PreviewPanel::shared();
    rig.model->mapTools().setQuickLookRequest(QuickLookRequest{"file:///Users/bob/box/a.txt", "sheet-1"});
    EXPECT_TRUE(panel.isVisible());
    EXPECT_EQ(panel.controller(), sheetHost);
    EXPECT_NE(panel.controller(), mainHost);
    // The panel is shared by the whole program and would otherwise stay open into the next test.
    panel.close();
    sheet.hide();
}

TEST(ItemSheetView, ThePathTableIsOneTabStopWithArrowKeysInside) {
    BuiltRig rig;
    rig.model->itemSheet().openItemSheet(rig.at("box/a.txt"));
    ItemSheetView view(rig.model->itemSheet(), rig.model->scan(), rig.model->mapTools(), rig.model->cleanup(),
                       rig.model->applications(), *rig.model, *rig.model, rootVolume());
    view.resize(1040, 760);
    view.show();
    QApplication::setActiveWindow(&view);
    auto* path = view.pathList();
    ASSERT_TRUE(path);
    // Up from the last row needs a row above it to go to.
    ASSERT_GE(path->steps()->rowCount(), 2);
    path->setFocus();
    path->setCurrentIndex(path->model()->index(path->steps()->rowCount() - 1, 0));
    QTest::keyClick(path, Qt::Key_Up);
    EXPECT_EQ(path->currentIndex().row(), path->steps()->rowCount() - 2);
    // Tab does not walk to the next cell: the table is one stop of the Tab key.
    const QModelIndex before = path->currentIndex();
    QTest::keyClick(path, Qt::Key_Tab);
    EXPECT_FALSE(path->tabKeyNavigation());
    EXPECT_EQ(path->currentIndex(), before);
}

TEST(ItemSheetView, TheSelectionIsClearedWhenTheScanChanges) {
    BuiltRig rig;
    rig.model->itemSheet().openItemSheet(rig.at("box"));
    ItemSheetView view(rig.model->itemSheet(), rig.model->scan(), rig.model->mapTools(), rig.model->cleanup(),
                       rig.model->applications(), *rig.model, *rig.model, rootVolume());
    view.show();
    auto* table = view.contents()->table();
    table->selectRow(0);
    ASSERT_TRUE(table->selectionModel()->hasSelection());
    // The same files under revision 2: the rows look alike, so only the change of document can be
    // what clears the selection.
    rig.model->scan().setDocument(folderDocument(2, 3));
    EXPECT_FALSE(view.contents()->table()->selectionModel()->hasSelection());
}

TEST(ItemSheetView, TwoThousandRowsAtMostAndAnEmptyFolder) {
    // One file more than the table takes: 2001 - 2000 = 1, which also calls for the singular in
    // the footer.
    BuiltRig rig(2001);
    rig.model->itemSheet().openItemSheet(rig.at("many"));
    ItemSheetView view(rig.model->itemSheet(), rig.model->scan(), rig.model->mapTools(), rig.model->cleanup(),
                       rig.model->applications(), *rig.model, *rig.model, rootVolume());
    view.show();
    ASSERT_TRUE(view.contents());
    EXPECT_EQ(view.contents()->rows()->rowCount(), 2000);
    EXPECT_EQ(view.contents()->footer()->text(), "1 smaller item not shown");
    EXPECT_FALSE(view.contents()->footer()->isHidden());
    EXPECT_TRUE(view.contents()->emptyLabel()->isHidden());

    // The same view now turns from the full folder to an empty one, so the footer has to go and
    // the label has to appear.
    rig.model->itemSheet().showInItemSheet(rig.at("empty"));
    ASSERT_TRUE(view.contents());
    EXPECT_EQ(view.contents()->rows()->rowCount(), 0);
    EXPECT_FALSE(view.contents()->emptyLabel()->isHidden());
    EXPECT_EQ(view.contents()->emptyLabel()->text(), "Empty Folder");
    EXPECT_TRUE(view.contents()->footer()->isHidden());

    // A path that left the scan shows "No Longer in the Scan" and keeps the footer.
    rig.model->itemSheet().mutateSheet([](std::optional<ItemSheet>& sheet) { sheet->path = "/Users/bob/gone"; });
    ASSERT_TRUE(view.unavailableLabel());
    EXPECT_EQ(view.unavailableLabel()->text(), "No Longer in the Scan");
    EXPECT_TRUE(view.doneButton()->isVisibleTo(&view));
    // A path-bar click outside the scan does nothing.
    view.selectPathItem("/elsewhere");
    EXPECT_EQ(rig.sheetPath(), "/Users/bob/gone");
}

TEST(ItemSheetView, RowButtonsAskAndWaitWhileBusy) {
    BuiltRig rig;
    rig.model->itemSheet().openItemSheet(rig.at("box"));
    ItemSheetView view(rig.model->itemSheet(), rig.model->scan(), rig.model->mapTools(), rig.model->cleanup(),
                       rig.model->applications(), *rig.model, *rig.model, rootVolume());
    view.resize(1040, 760);
    view.show();
    auto* table = view.contents()->table();
    const auto index = table->model()->index(0, ItemContentsModel::action);
    const QRect cell = table->visualRect(index);
    const QString title = index.data().toString();
    EXPECT_EQ(title, "Move to Trash");
    // Uses the delegate's own geometry with the same title and font metrics, so the click lands
    // where the button is drawn. The rectangle is in the viewport's coordinates, which is why the
    // clicks go to the viewport and not to the table.
    const QPoint button = ItemContentsDelegate::buttonRect(cell, title, table->fontMetrics()).center();

    rig.model->scan().setIsUpdatingScan(true);  // busy: the row buttons wait
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, button);
    EXPECT_FALSE(view.confirmation());
    rig.model->scan().setIsUpdatingScan(false);
    // The same click at the same point, so the busy flag alone makes the difference.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, button);
    ASSERT_TRUE(view.confirmation());
    // The id is read from the row itself, so the check holds whichever item the table puts first.
    const NodeID asked = NodeID(table->model()->index(0, 0).data(ItemContentsModel::nodeRole).value<quint32>());
    EXPECT_EQ(view.confirming()->node, asked);
    // Ends the box with the result of its Cancel button, after which the view has to drop the
    // question.
    view.confirmation()->done(QMessageBox::Cancel);
    EXPECT_FALSE(view.confirming());
}

}  // namespace
}  // namespace app

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Qt chooses its platform while QApplication is constructed, so the variable has to be set
    // before that. Set later it would have no effect, and the tests would need a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Widgets can't exist without an application object. This one is made once and outlives all
    // the tests.
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
