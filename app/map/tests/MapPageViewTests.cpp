/*
 * Drives the map page's widgets (map pane, file outline, search results, overview, highlight
 * section) against a model and checks both directions: what a model change does to the widget, and
 * what a click, key or menu reports back. home() scans one small folder tree, and Page installs
 * that document in a fresh model, so a node id looked up through home() names the same node in the
 * widgets. Model changes reach a widget through refresh() or through processed events, and
 * searches finish when the fixture's runAll() is called. Layouts arrive by signal, so tests that
 * read cells or colours wait with awaitLayout() first.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QEventLoop>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include "app/core/EmptyState.h"
#include "app/core/OfferedPages.h"
#include "app/core/ViewFactories.h"
#include "app/hubs/HubsFeature.h"
#include "app/item-sheet/ItemSheetFeature.h"
#include "app/map/FileOutline.h"
#include "app/map/HighlightSection.h"
#include "app/map/MapPane.h"
#include "app/map/OverviewView.h"
#include "app/map/SearchResultsView.h"
#include "app/settings/SettingsFeature.h"
#include "app/testing/ModelFixture.h"
#include "app/testing/ScannedHome.h"
#include "app/testing/ViewsHarness.h"

namespace app {
namespace {

using node_model::NodeKind;
using node_model::SizeMode;
using testing::ModelFixture;

// ---- a scanned folder shaped like a home folder, scanned as another user ----

using testing::ScannedHome;

/// Scanned as nobody (so that the folder only root may read stays unread); the home folder is the
/// fixture's root.
const ScannedHome& home() {
    // Built on the first call and shared by the whole test run, so the forked scan happens once.
    // The two text files have equal sizes on purpose of the sort tests: a tie shows whether a
    // reversed order is exact. Their names, with 2 and 10, show whether numbers sort by value.
    static const ScannedHome scanned({.files = {{"Library/Caches/com.example.app/cache.db", 40'000},
                                                {".cache/pip/http/wheel", 60'000},
                                                {"Documents/file2.txt", 3'000},
                                                {"Documents/file10.txt", 3'000},
                                                {"Documents/Report.pdf", 9'000},
                                                {"Applications/Tool.app/Contents/MacOS/tool", 20'000},
                                                {"deep/one/two/three/four.txt", 1'000},
                                                {"Private/secret.txt", 1'000}},
                                      .asNobody = true,
                                      .privateFolders = {"Private"},
                                      .matcherTime = testing::fixtureTime});
    return scanned;
}

// A model with the scanned home installed. The fixture is declared first, so it is built before
// the model made from it and outlives it on destruction.
struct Page {
    ModelFixture fixture;
    std::unique_ptr<AppModel> model;
    Page() {
        // The home is scanned in a forked child: fork before the model starts its threads, which
        // could hold the allocator's lock at the moment of the fork and leave the child waiting.
        const auto& scanned = home();
        testing::application();
        model = fixture.model();
        // The model gets the very document home() holds, which is why home().node(...) can be
        // compared with selections and focus in the model.
        ModelFixture::install(*model, scanned.document);
    }
};

// Returns true once the installed layout matches the map's current input, or false if none is
// installed within 30 seconds. The early return is needed because a spy sees only signals emitted
// after it was made: waiting for a layout that is already in place would run into the timeout.
bool awaitLayout(visualizer::DiskMapView& map) {
    if (map.controller().isCurrent() && !map.isLayoutRunning()) return true;
    QSignalSpy installed(&map, &visualizer::DiskMapView::layoutInstalled);
    return installed.wait(30'000);
}

// An object without an accessible interface gives an empty string, so a missing name shows up as a
// failed comparison and not as a null dereference.
QString accessibleName(QObject* object) {
    auto* interface = QAccessible::queryAccessibleInterface(object);
    return interface ? interface->text(QAccessible::Name) : QString();
}

// ---- the map pane ----

TEST(MapPaneView, PalettesArePushedOnlyWhenColouringStyleOrAppearanceChange) {
    Page page;
    MapPane pane(page.model->scan(), page.model->mapTools(), page.model->settings(), *page.model);
    // The constructor makes the first push. The refreshes and the new selection that follow leave
    // colouring, style and appearance alone, so the count stays at 1.
    EXPECT_EQ(pane.palettePushes(), 1);
    pane.refresh();
    page.model->mapTools().setSelection(home().node("Documents"));
    pane.refresh();
    EXPECT_EQ(pane.palettePushes(), 1);
    page.model->mapTools().setMapColoring(MapColoring::safety);
    pane.refresh();
    EXPECT_EQ(pane.palettePushes(), 2);
    EXPECT_FALSE(pane.map()->controller().isVivid());

    // The palette style comes from the defaults; an unknown one reads as standard.
    auto defaults = page.fixture.defaults();
    ASSERT_TRUE(defaults.set("mapPaletteStyle", platform::PlistValue{std::string("highContrast")}));
    // The style was written through the fixture's defaults object, so the model's own object
    // rereads them before the pane is refreshed. The model hands it out as const, hence the cast.
    const_cast<platform::UserDefaults&>(page.model->defaults()).reload();
    pane.refresh();
    EXPECT_EQ(pane.palettePushes(), 3);
    EXPECT_TRUE(pane.map()->controller().isVivid());
    // Going from highContrast to an unknown value is still a change, back to standard: one more
    // push (3 to 4), and the map is no longer vivid.
    ASSERT_TRUE(defaults.set("mapPaletteStyle", platform::PlistValue{std::string("bogus")}));
    const_cast<platform::UserDefaults&>(page.model->defaults()).reload();
    pane.refresh();
    EXPECT_EQ(pane.palettePushes(), 4);
    EXPECT_FALSE(pane.map()->controller().isVivid());

    // Growth without classes draws with the kinds' palette; switching to it pushes nothing new.
    page.model->mapTools().setMapColoring(MapColoring::kind);
    pane.refresh();
    // The baseline is taken after the switch from safety to kind, so only the step from kind to
    // growth is measured.
    const int pushes = pane.palettePushes();
    page.model->mapTools().setMapColoring(MapColoring::growth);
    pane.refresh();
    EXPECT_EQ(pane.palettePushes(), pushes);

    // Choosing the palette style (as Settings does) redraws the map without anything else asking.
    page.model->settings().setPaletteStyle(MapPaletteStyle::highContrast);
    // No refresh() is called here on purpose: processing events alone must bring the new style to
    // the map.
    testing::processEvents();
    EXPECT_EQ(pane.palettePushes(), pushes + 1);
    EXPECT_TRUE(pane.map()->controller().isVivid());
    // Setting the style it already has must not push again, so the count stays one above the
    // baseline.
    page.model->settings().setPaletteStyle(MapPaletteStyle::highContrast);
    testing::processEvents();
    EXPECT_EQ(pane.palettePushes(), pushes + 1);
}

TEST(MapPaneView, AnEqualInputKeyLaysNothingOutAndTheLegendShowsTheLayoutsColours) {
    Page page;
    MapPane pane(page.model->scan(), page.model->mapTools(), page.model->settings(), *page.model);
    pane.resize(500, 400);
    pane.show();
    ASSERT_TRUE(awaitLayout(*pane.map()));
    testing::processEvents();
    EXPECT_FALSE(pane.colorKeys().empty());
    EXPECT_FALSE(pane.legend()->entries().empty());
    // The legend may show fewer keys than the layout uses, but it must not show one the layout has
    // no colour for.
    for (const auto& entry : pane.legend()->entries()) EXPECT_TRUE(pane.colorKeys().contains(entry.key));

    // Attached only after the first layout is in, so the count starts at zero and any signal from
    // here on means a layout that was run again.
    QSignalSpy installed(pane.map(), &visualizer::DiskMapView::layoutInstalled);
    for (int i = 0; i < 3; ++i) pane.refresh();
    page.model->mapTools().setSelection(home().node("Documents/Report.pdf"));  // selection: a redraw, no layout
    testing::processEvents();
    EXPECT_FALSE(pane.map()->isLayoutRunning());
    EXPECT_EQ(installed.count(), 0);
    EXPECT_EQ(pane.map()->controller().selectedNode(), home().node("Documents/Report.pdf"));
    // A new focus is a new key.
    page.model->mapTools().focusFolder(home().node("Documents"));
    testing::processEvents();
    // The new layout may already have been installed while events were processed. awaitLayout()
    // then returns at once, and the spy made earlier has still counted it.
    ASSERT_TRUE(awaitLayout(*pane.map()));
    EXPECT_GE(installed.count(), 1);
    // Two items: the root and Documents, the focused folder directly below it.
    EXPECT_EQ(pane.pathBar()->items().size(), 2u);
    EXPECT_EQ(pane.pathBar()->items().back().title, "Documents");
}

TEST(MapPaneView, AfterADocumentSwapClicksAndMenusDoNothing) {
    Page page;
    MapPane pane(page.model->scan(), page.model->mapTools(), page.model->settings(), *page.model);
    auto& controller = pane.map()->controller();
    const NodeID report = home().node("Documents/Report.pdf");
    const NodeID documents = home().node("Documents");
    // A new document arrives; the pane has not been refreshed since.
    page.model->scan().setDocument(home().revised(2));
    // The callbacks are called directly, as the map would call them, while the pane still shows
    // the earlier document. Each must notice the mismatch and leave the model untouched, since a
    // node id from one document need not mean the same item in another.
    controller.onSelect(report);
    controller.onClick(report);
    controller.onOpen(documents);
    controller.onQuickLook(report);
    EXPECT_EQ(page.model->mapTools().selection(), std::nullopt);
    EXPECT_EQ(page.model->mapTools().mapFocus(), NodeID::root);
    EXPECT_FALSE(page.model->itemSheet().sheet());
    EXPECT_FALSE(page.model->mapTools().quickLookRequest());
    // The provider hands over ownership and returns an empty menu, not null, when it has nothing
    // to offer; the check below dereferences it.
    std::unique_ptr<QMenu> menu(pane.map()->menuProvider(report));
    EXPECT_TRUE(menu->isEmpty());
    // Once refreshed the actions reach the model again.
    pane.refresh();
    // The same id works now because the pane has taken over revision 2, which shows that the
    // staleness of the pane, and not the id, blocked the calls above.
    controller.onSelect(report);
    EXPECT_EQ(page.model->mapTools().selection(), report);
    menu.reset(pane.map()->menuProvider(report));
    EXPECT_FALSE(menu->isEmpty());
}

TEST(MapPaneView, ASingleClickSelectsAndThenOpensTheItemSheet) {
    Page page;
    MapPane pane(page.model->scan(), page.model->mapTools(), page.model->settings(), *page.model);
    pane.resize(500, 400);
    pane.show();
    ASSERT_TRUE(awaitLayout(*pane.map()));
    auto& controller = pane.map()->controller();
    const auto& layout = *controller.layoutResult();
    // Takes the first cell that stands for a file. The search stops as soon as one is found, and
    // the assertion guards the dereferences below.
    std::optional<std::int64_t> cell;
    for (std::int64_t i = 0; i < layout.count() && !cell; ++i)
        if (layout.hitAt(i).kind == visualizer::MapCellKind::file) cell = i;
    ASSERT_TRUE(cell);
    const auto rect = layout.outlineRect(*cell);
    const visualizer::Point centre{rect.x + rect.width / 2, rect.y + rect.height / 2};
    // The expected node comes from a hit test at the click point and not from the chosen cell, so
    // it stays right even if another cell is found at that centre.
    const NodeID node = layout.hitAt(*layout.hit(centre)).node;
    controller.mouseDown(centre, 1);
    EXPECT_EQ(page.model->mapTools().selection(), node);
    EXPECT_FALSE(page.model->itemSheet().sheet());  // not before the double-click interval
    // Stands in for the end of the double-click interval, so the test needs no real waiting.
    // Selection happens on mouse down; the item sheet opens only at this second step.
    controller.clickedOnce();
    EXPECT_EQ(page.model->itemSheet().itemSheetNode(), node);
}

// ---- the outline ----

struct Outline {
    // Declared before the outline because members are built in order: the scan's fork and the
    // application object must come before the widget. Destruction runs the other way, so the
    // outline goes before the model its menu action uses.
    Page page;
    // Given no defaults, the outline has no saved header state to restore and starts with its
    // standard columns.
    FileOutline outline{std::nullopt};
    // The counters can be set back to zero in the middle of a test while the lists below keep
    // their full history.
    int selects = 0, opens = 0, previews = 0;
    std::vector<std::optional<NodeID>> selected;
    std::vector<NodeID> opened, previewed, menus;

    // The actions capture this, so an Outline must stay where it was built and not be copied or
    // moved.
    Outline() {
        FileOutline::Actions actions;
        actions.select = [this](std::optional<NodeID> node) {
            ++selects;
            selected.push_back(node);
        };
        actions.open = [this](NodeID node) {
            ++opens;
            opened.push_back(node);
        };
        actions.quickLook = [this](NodeID node) {
            ++previews;
            previewed.push_back(node);
        };
        actions.menu = [this](NodeID node) {
            menus.push_back(node);
            return page.model->contextMenu(node);
        };
        // Set before the first update, so a report wrongly made while the document loads is
        // counted too.
        outline.setActions(std::move(actions));
        outline.resize(700, 500);
        outline.update(home().document, SizeMode::allocated, std::nullopt);
        outline.show();
    }
    // Reads the order from the outline's model, which follows the sort column, and uses the
    // document's tree only to turn ids into names.
    std::vector<std::string> childNames(NodeID node) {
        std::vector<std::string> names;
        for (NodeID child : outline.outlineModel()->childList(node))
            names.push_back(home().document->scan.tree.name(child));
        return names;
    }
    // sendEvent delivers the press before it returns, so a test can check the result on the next
    // line. It goes straight to the view, whatever has the keyboard focus.
    void key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(outline.view(), &press);
    }
};

TEST(FileOutlineView, SelectionFollowsTheModelBothWaysWithoutEchoes) {
    Outline o;
    auto* view = o.outline.view();
    // The model selects a node five levels down: its four ancestors open, its row alone is chosen.
    const NodeID four = home().node("deep/one/two/three/four.txt");
    // Selecting from the model's side must not be reported back as a user's choice, otherwise
    // model and view would echo each other.
    o.outline.applySelection(four);
    EXPECT_EQ(o.selects, 0);
    for (auto folder : {"deep", "deep/one", "deep/one/two", "deep/one/two/three"})
        EXPECT_TRUE(view->isExpanded(o.outline.outlineModel()->indexOf(home().node(folder)))) << folder;
    ASSERT_EQ(view->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(o.outline.outlineModel()->node(view->selectionModel()->selectedRows().front()), four);
    o.outline.applySelection(four);  // the same again changes nothing
    EXPECT_EQ(o.selects, 0);

    // The user picks a row: one report; clearing it: one report of none.
    const auto documents = o.outline.outlineModel()->indexOf(home().node("Documents"));
    // Changes the selection model directly, as a click would, so unlike applySelection() it must
    // be reported.
    view->selectionModel()->select(documents, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->selectionModel()->clearSelection();
    // The list has been filling since the start of the test, so exactly two entries also prove
    // that the two applySelection() calls above added none.
    EXPECT_EQ(o.selected, (std::vector<std::optional<NodeID>>{home().node("Documents"), std::nullopt}));

    // A reset (a new revision) and a re-sort keep quiet; the model's selection comes back.
    o.selects = 0;
    o.outline.applySelection(four);
    // The new revision resets the rows and with them the view's selection; the node passed as the
    // last argument is what gets selected again.
    o.outline.update(home().revised(2), SizeMode::allocated, four);
    EXPECT_EQ(o.selects, 0);
    // value(0) gives an invalid index when nothing is selected, so a lost selection fails the
    // comparison and does not read past the list's end.
    EXPECT_EQ(o.outline.outlineModel()->node(view->selectionModel()->selectedRows().value(0)), four);
    // Sorting moves rows about, yet the open folders and the chosen row must stay with their nodes
    // and not with their old positions.
    view->header()->setSortIndicator(static_cast<int>(OutlineColumn::name), Qt::AscendingOrder);
    EXPECT_EQ(o.selects, 0);
    EXPECT_TRUE(view->isExpanded(o.outline.outlineModel()->indexOf(home().node("deep/one/two/three"))));
    EXPECT_EQ(o.outline.outlineModel()->node(view->selectionModel()->selectedRows().value(0)), four);
    // The model's none or root clears the rows without a report.
    o.outline.applySelection(NodeID::root);
    EXPECT_TRUE(view->selectionModel()->selectedRows().isEmpty());
    EXPECT_EQ(o.selects, 0);
}

TEST(FileOutlineView, NamesSortByValueAndEveryReverseIsExact) {
    Outline o;
    const NodeID documents = home().node("Documents");
    auto* header = o.outline.view()->header();
    const auto bySize = o.childNames(documents);
    // The outline starts with the largest first: Report.pdf has 9,000 bytes, the two text files
    // 3,000 each.
    EXPECT_EQ(bySize.front(), "Report.pdf");
    header->setSortIndicator(static_cast<int>(OutlineColumn::size), Qt::AscendingOrder);
    auto ascendingSize = o.childNames(documents);
    // The tied files must swap as well. If the first order is Report.pdf, a, b, the reverse has to
    // be b, a, Report.pdf; a stable sort with a flipped comparison would give a, b, Report.pdf.
    EXPECT_EQ(ascendingSize, std::vector<std::string>(bySize.rbegin(), bySize.rend()));

    header->setSortIndicator(static_cast<int>(OutlineColumn::name), Qt::AscendingOrder);
    // Comparing characters would put file10 before file2, and the capital R before the small f.
    // The expected order needs numbers compared by value and case set aside.
    EXPECT_EQ(o.childNames(documents), (std::vector<std::string>{"file2.txt", "file10.txt", "Report.pdf"}));
    header->setSortIndicator(static_cast<int>(OutlineColumn::name), Qt::DescendingOrder);
    EXPECT_EQ(o.childNames(documents), (std::vector<std::string>{"Report.pdf", "file10.txt", "file2.txt"}));

    // The Share and Explained by headers change no order.
    const auto before = o.childNames(NodeID::root);
    for (auto column : {OutlineColumn::share, OutlineColumn::explanation}) {
        header->setSortIndicator(static_cast<int>(column), Qt::AscendingOrder);
        EXPECT_EQ(o.outline.outlineModel()->sortKey(), OutlineColumn::name);
        // The indicator must jump back to the name column too, or the header would point at a
        // column that does not sort.
        EXPECT_EQ(header->sortIndicatorSection(), static_cast<int>(OutlineColumn::name));
        EXPECT_EQ(o.childNames(NodeID::root), before);
    }
    // Headers read as the columns' titles.
    std::vector<QString> titles;
    for (int i = 0; i < 4; ++i)
        titles.push_back(o.outline.outlineModel()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString());
    EXPECT_EQ(titles, (std::vector<QString>{"Name", "Size", "Share", "Explained by"}));
}

TEST(FileOutlineView, ColumnsFitTheVisibleWidth) {
    Outline o;
    auto* view = o.outline.view();
    auto* header = view->header();
    for (int width : {600, 286}) {
        // The difference between the outline's width and its viewport's is added, so that the
        // viewport, which the columns must fit, ends up at the wanted width.
        o.outline.resize(width + (o.outline.width() - view->viewport()->width()), 400);
        testing::processEvents();
        const auto fit = fitOutlineColumns(view->viewport()->width(), 72, 40, 0, 4);
        ASSERT_TRUE(fit);
        EXPECT_EQ(header->sectionSize(0), fit->name) << width;
        EXPECT_EQ(header->sectionSize(3), fit->explanation) << width;
        EXPECT_EQ(header->sectionSize(1), 72);
        EXPECT_EQ(header->sectionSize(2), 40);
    }
    // Fixed numbers for the last pass, the narrow one, so the test does not rest on
    // fitOutlineColumns() alone.
    EXPECT_EQ(header->sectionSize(0), 110);
    EXPECT_EQ(header->sectionSize(3), 70);
}

TEST(FileOutlineView, KeysDoubleClicksAndTheMenuOfTheClickedRow) {
    Outline o;
    const NodeID documents = home().node("Documents");
    const NodeID report = home().node("Documents/Report.pdf");
    o.outline.applySelection(report);
    o.key(Qt::Key_Return);  // a file: nothing
    EXPECT_EQ(o.opens, 0);
    o.key(Qt::Key_Space);
    EXPECT_EQ(o.previewed, std::vector<NodeID>{report});
    o.outline.applySelection(documents);
    // Neither modifier may stop the key from opening: Qt marks Enter on the number pad with
    // KeypadModifier. Each of the two presses adds one entry for Documents.
    o.key(Qt::Key_Return, Qt::ControlModifier);
    o.key(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(o.opened, (std::vector<NodeID>{documents, documents}));
    o.key(Qt::Key_Space);  // a folder previews too
    EXPECT_EQ(o.previewed.back(), documents);
    EXPECT_EQ(o.selects, 0);
    o.key(Qt::Key_Space, Qt::ShiftModifier);  // not a preview: the tree view's own handling
    // Still 2, one for the file and one for the folder.
    EXPECT_EQ(o.previews, 2);

    // Double clicks act on the clicked row; nothing outside the rows.
    auto* model = o.outline.outlineModel();
    // The same call previews a file, opens a folder and ignores an invalid index, although
    // Documents is the selected row throughout.
    o.outline.openOrPreview(model->indexOf(report));
    o.outline.openOrPreview(model->indexOf(home().node("Library")));
    o.outline.openOrPreview(QModelIndex());
    EXPECT_EQ(o.previewed.back(), report);
    EXPECT_EQ(o.opened.back(), home().node("Library"));
    // Opens: two by key plus Library. Previews: two by Space plus the report. The invalid index
    // added to neither.
    EXPECT_EQ(o.opens, 3);
    EXPECT_EQ(o.previews, 3);

    // The menu belongs to the row under the pointer, not the selection; none below the rows.
    auto* view = o.outline.view();
    // visualRect() answers in viewport coordinates, which is also what menuAt() is given.
    // Documents is still selected, so getting Library proves that the position decides.
    const QRect row = view->visualRect(model->indexOf(home().node("Library")));
    std::unique_ptr<QMenu> menu(o.outline.menuAt(row.center()));
    EXPECT_EQ(o.menus, std::vector<NodeID>{home().node("Library")});
    EXPECT_FALSE(menu->isEmpty());
    menu.reset(o.outline.menuAt(QPoint(5, view->viewport()->height() - 2)));
    EXPECT_TRUE(menu->isEmpty());
}

TEST(FileOutlineView, CellsExplainUnreadFoldersAndHeaderStateComesBackWhenItFits) {
    Outline o;
    auto* model = o.outline.outlineModel();
    const auto privateRow = model->indexOf(home().node("Private"));
    // Column 3 of the same row, reached through the row's parent because an index is only
    // meaningful below its parent. The apostrophe is the typographic one.
    EXPECT_EQ(model->index(privateRow.row(), 3, privateRow.parent()).data().toString(), "Couldn\u2019t read");
    const auto share = model->index(privateRow.row(), 2, privateRow.parent());
    EXPECT_EQ(share.data(Qt::AccessibleTextRole).toString().toStdString(),
              formatShare(share.data(shareRole).toDouble()));
    // Two files with one extension share an icon; a plain folder one more.
    model->icon(home().node("Documents/file2.txt"));
    model->icon(home().node("Documents/file10.txt"));
    // Counted after both text files have been asked for; asking for one again must find its icon
    // in the cache and not add another.
    const auto icons = model->cachedIcons();
    model->icon(home().node("Documents/file2.txt"));
    EXPECT_EQ(model->cachedIcons(), icons);

    // Saved widths return; a state that does not fit four columns is ignored.
    Page page;
    {
        // The block destroys this outline before the next one is built, so the second can get the
        // width of 99 only from the defaults.
        FileOutline saved(page.model->defaults());
        saved.view()->header()->resizeSection(1, 99);
    }
    {
        FileOutline restored(page.model->defaults());
        EXPECT_EQ(restored.view()->header()->sectionSize(1), 99);
    }
    auto defaults = page.fixture.defaults();
    // Puts bytes that are no header state under the key the outline reads. It must fall back to
    // its four columns and the standard width of 72 for size.
    ASSERT_TRUE(defaults.setData("SideFileOutline", "not a header"));
    FileOutline ignored(defaults);
    EXPECT_EQ(ignored.view()->header()->count(), 4);
    EXPECT_EQ(ignored.view()->header()->sectionSize(1), 72);
}

// ---- search results, the page, accessibility ----

TEST(SearchResultsViewTest, OverlayMenuAndPrimaryAction) {
    Page page;
    SearchResultsView results(page.model->scan(), page.model->mapTools(), *page.model, *page.model);
    results.resize(500, 300);
    results.show();
    page.model->mapTools().setSearchText("nothing-like-this");
    // Refreshed before runAll(), so the search is still pending: the busy indicator shows, and the
    // view must not yet claim that nothing was found.
    results.refresh();
    EXPECT_TRUE(results.busyIndicator()->isVisible());
    EXPECT_FALSE(results.noResults()->isVisible());
    page.fixture.runAll();
    results.refresh();
    EXPECT_FALSE(results.busyIndicator()->isVisible());
    EXPECT_TRUE(results.noResults()->isVisible());
    EXPECT_TRUE(results.noResults()->titleLabel()->text().contains("nothing-like-this"));

    page.model->mapTools().setSearchText("file");
    page.fixture.runAll();
    results.refresh();
    EXPECT_FALSE(results.noResults()->isVisible());
    // At least file2.txt and file10.txt match.
    ASSERT_GE(results.resultsModel()->rowCount(), 2);
    std::unique_ptr<QMenu> menu(results.menuForRow(0));
    QStringList titles;
    for (auto* action : menu->actions()) titles << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(titles, (QStringList{"Show in Files", "Preview", "-", "Copy Path"}));
    // A row past the end gives an empty menu, not null.
    menu.reset(results.menuForRow(99));
    EXPECT_TRUE(menu->isEmpty());

    // A row chosen selects it in the model; its primary action previews a file.
    results.table()->selectRow(0);
    EXPECT_EQ(page.model->mapTools().selection(), results.nodeAt(0));
    results.activate(0);
    EXPECT_TRUE(page.model->mapTools().quickLookRequest());

    // A folder hit shows the folder in the map.
    page.model->mapTools().setSearchText("Documents");
    page.fixture.runAll();
    results.refresh();
    ASSERT_GE(results.resultsModel()->rowCount(), 1);
    results.activate(0);
    EXPECT_EQ(page.model->mapTools().mapFocus(), home().node("Documents"));
}

TEST(OverviewViewTest, MainAreaBannerBarsAndTheSearchField) {
    Page page;
    OverviewView overview(page.model->scan(), page.model->mapTools(), page.model->settings(), *page.model, *page.model,
                          page.model->defaults());
    overview.resize(800, 600);
    overview.show();
    EXPECT_EQ(overview.shownArea(), MapPageArea::map);
    // The unreadable folder is reported in the banner.
    EXPECT_TRUE(overview.banner()->isVisible());
    // One folder, hence the singular: Private, which the scanning user may not read.
    EXPECT_EQ(overview.banner()->textLabel()->text(), "1 folder couldn\u2019t be read.");
    overview.banner()->showFolders()->click();
    EXPECT_TRUE(page.model->settings().showsAccessIssues());

    page.model->mapTools().setShowsList(true);
    overview.refresh();
    EXPECT_EQ(overview.shownArea(), MapPageArea::list);
    EXPECT_GT(overview.outline()->outlineModel()->rowCount(), 0);

    SearchField field(page.model->mapTools());
    field.setText("pip");
    // The field must take Space as ordinary text, and the search text keeps it at the end
    // untrimmed.
    QTest::keyClick(&field, Qt::Key_Space);
    EXPECT_EQ(page.model->mapTools().searchText(), "pip ");
    overview.refresh();
    EXPECT_EQ(overview.shownArea(), MapPageArea::searchResults);
    // The search text is still set here, but a running scan takes precedence and brings the map
    // back.
    page.model->scan().setActivity(Activity::scanning);
    overview.refresh();
    EXPECT_EQ(overview.shownArea(), MapPageArea::map);
    EXPECT_FALSE(overview.highlightBar()->isVisibleTo(&overview));

    // The highlight bar while an option is on.
    page.model->scan().setActivity(Activity::idle);
    page.fixture.runAll();
    page.model->mapTools().highlightSafeToRemove();
    page.fixture.runAll();
    overview.refresh();
    // isVisibleTo() asks whether the bar would show if the overview did, so the answer depends on
    // the bar's own state and not on the window's.
    EXPECT_TRUE(overview.highlightBar()->isVisibleTo(&overview));
    EXPECT_FALSE(overview.trayBar()->isVisibleTo(&overview));
}

TEST(OverviewViewTest, NoDocumentShowsTheEmptyStateWhoseButtonsCallTheModel) {
    testing::application();
    // Page is not used here because it would install a document; this model has none.
    ModelFixture fixture;
    auto model = fixture.model();
    OverviewView overview(model->scan(), model->mapTools(), model->settings(), *model, *model, model->defaults());
    EXPECT_EQ(overview.shownArea(), MapPageArea::empty);
    // Asserted and not merely expected, since the next line takes the second button by index.
    ASSERT_EQ(overview.emptyState()->buttons().size(), 2u);
    overview.emptyState()->buttons()[1]->click();
    EXPECT_TRUE(model->settings().showsFolderPicker());
    // There is still no document, but loading one replaces the empty state with the loading area.
    model->scan().setActivity(Activity::loading);
    overview.refresh();
    EXPECT_EQ(overview.shownArea(), MapPageArea::loading);
}

// A highlight row's "Open …" asks for its group's page; the Map page's factory opens it while the
// page is offered, and leaves the section as it is once it is not.
TEST(HighlightSectionView, ARowsMenuOpensItsGroupsPageWhileItIsOffered) {
    testing::application();
    struct Case {
        const char* name;
        bool offeredWhenClicked;
    } cases[] = {{"offered", true}, {"no longer offered", false}};
    for (const auto& c : cases) {
        ModelFixture fixture;
        auto environment = fixture.environment();
        // The hub pages are offered only where something builds them.
        environment.hubs.buildHubPages = [](FeatureServices&, HubBuildInputs, std::function<void(HubPages)>) {};
        auto model = std::make_unique<AppModel>(SnapshotStore{fixture.folder.path() + "/Scans"}, fixture.defaults(),
                                                std::nullopt, environment);
        ModelFixture::install(*model, testing::homeDocument(1, testing::unofferedEntries()));
        fixture.runAll();
        // The lookup is shared by the whole process. Answering true for every item makes each page
        // count as having a view.
        setPageViewLookup([](SidebarItem) { return true; });
        registerMapPage();
        // Made through the registered factory and not by constructor, since the factory is what
        // connects a row's request to the model's section. Without a parent widget, the unique_ptr
        // owns the section.
        std::unique_ptr<QWidget> made(viewFactories().highlightSection(*model, nullptr));
        auto* section = qobject_cast<HighlightSection*>(made.get());
        ASSERT_NE(section, nullptr) << c.name;
        HighlightRow* row = nullptr;
        // Takes the first row that has a page; rows without one have nothing to open.
        for (auto* candidate : section->rows())
            if (candidate->state().page && !row) row = candidate;
        ASSERT_NE(row, nullptr) << c.name;
        const SidebarItem page = *row->state().page;
        std::unique_ptr<QMenu> menu(row->makeContextMenu());
        ASSERT_EQ(menu->actions().size(), 1) << c.name;
        EXPECT_EQ(menu->actions().front()->text().toStdString(), row->state().openTitle) << c.name;
        ASSERT_EQ(model->section(), SidebarItem::overview) << c.name;
        // Withdrawn after the menu was made, so the action still exists and the check has to
        // happen at the moment of the click.
        if (!c.offeredWhenClicked) setPageViewLookup({});
        menu->actions().front()->trigger();
        // Offered: the section becomes the row's page. No longer offered: it stays at the overview
        // asserted above.
        EXPECT_EQ(model->section(), c.offeredWhenClicked ? std::optional(page) : std::optional(SidebarItem::overview))
            << c.name;
        // Clears the shared lookup, so that neither the next case nor a later test inherits it.
        setPageViewLookup({});
    }
}

TEST(MapPageAccessibility, NamesOfThePagesContainers) {
    Page page;
    OverviewView overview(page.model->scan(), page.model->mapTools(), page.model->settings(), *page.model, *page.model,
                          page.model->defaults());
    overview.resize(800, 600);
    overview.show();
    // The field and the highlight section are built on their own here, next to the overview, and
    // need only be alive while their names are read.
    SearchField field(page.model->mapTools());
    HighlightSection section(page.model->scan(), page.model->mapTools(), offeredPages(*page.model));
    EXPECT_EQ(accessibleName(overview.mapPane()->pathBar()), "Map location");
    EXPECT_EQ(accessibleName(overview.mapPane()->legend()), "Map colors");
    EXPECT_EQ(accessibleName(overview.outline()->view()), "Items on the disk");
    EXPECT_EQ(accessibleName(&field), "Search names");
    EXPECT_EQ(accessibleName(overview.searchResults()->table()), "Search results");
    EXPECT_EQ(accessibleName(&section), "Highlight");
    EXPECT_EQ(accessibleName(overview.banner()), "Access");
}

}  // namespace
}  // namespace app
