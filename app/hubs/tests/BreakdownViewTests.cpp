// The breakdown pages in the real main window over a real scan of a fixture home (the rows, the
// selection kept through a size-mode rebuild, the row menu and "Show in Map", Return, the
// share gauges' accessible values, the placeholder and its button), and the hub pages' shared
// controls driven by clicks and keys: the selection bar, a notice's link, the limits pickers and
// the name cell. Runs under AddressSanitizer too.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>
#include <filesystem>
#include <fstream>

#include "app/core/EmptyState.h"
#include "app/core/NodePaint.h"
#include "app/core/OfferedPages.h"
#include "app/hubs/Breakdown.h"
#include "app/hubs/BreakdownView.h"
#include "app/hubs/HubControls.h"
#include "app/hubs/HubsFeature.h"
#include "app/hubs/NoScanView.h"
#include "app/map/MapToolsFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/settings/SettingsFeature.h"
#include "app/shell/AppShell.h"
#include "app/shell/HubPageActions.h"
#include "app/shell/MainWindow.h"
#include "app/testing/ModelFixture.h"
#include "app/testing/ViewsHarness.h"
#include "scanner/DiskScanner.h"

namespace app {
namespace {

using testing::ModelFixture;
using Key = BreakdownRowKey;

// An output stream creates the file but not its folders, so the parents are made first. The
// temporary stream closes at the end of its statement, so the file has its full size on disk
// before the scan that follows reads it.
void write(const std::string& path, std::size_t bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << std::string(bytes, 'x');
}

/// A home folder shaped like this computer's: package caches, a browser cache, a project with its
/// dependencies, documents; scanned for real and analysed with the shipped catalog.
struct ScannedHome {
    // The constructor builds `root` from this folder's path, so the folder has to be declared, and
    // so made, before the other members.
    support::testing::TempFolder folder{"pardle-breakdown"};
    std::string root;
    std::shared_ptr<const ScanDocument> document;

    // Writes the files first, then scans them, then matches and packs the result into a document;
    // the order cannot change, as each step reads what the one before it left. `revision` is
    // handed on to the document, so a test can tell its scan from another.
    explicit ScannedHome(std::int64_t revision = 1) {
        root = folder.path() + "/bob";
        // The two wheels together put 800,000 bytes under `~/.cache/pip`, the folder whose row the
        // tests click and open the menu on.
        write(root + "/.cache/pip/http/wheel", 600'000);
        write(root + "/.cache/pip/http/wheel2", 200'000);
        write(root + "/.npm/_cacache/index", 300'000);
        write(root + "/.cache/app/unexplained.bin", 150'000);
        write(root + "/proj/package.json", 100);
        write(root + "/proj/node_modules/x/index.js", 900'000);
        write(root + "/Documents/Report.pdf", 9'000);
        auto scan = scanner::DiskScanner::scan(root, scanner::ScanOptions{});
        // Throws because gtest's fatal assertions return from the function, which a constructor
        // does not allow. An exception still fails the test that declared the fixture.
        if (!scan) throw std::runtime_error("the fixture home did not scan");
        // The fixture's root is passed as the home folder, which is why paths in the analysis
        // start with `~`, as in `~/.cache/pip`. The matcher's date lies 365 days after the
        // document's own, 31,536,000 seconds later.
        rules::RuleMatcher matcher(testing::realCatalog(), rules::PathContext("/", root), rules::Denylist::builtIn(),
                                   support::Date::fromUnix(testing::fixtureTime + 86400.0 * 365));
        // The scan is moved into the document, so `scan` must not be read after this statement.
        document = std::make_shared<const ScanDocument>(ScanDocument::make(
            std::move(*scan), matcher, revision, support::Date::fromUnix(testing::fixtureTime), makeNodePaint));
    }
};

// A main window over a model with a stand-alone environment, for one test. The member order
// matters: the shell holds on to the model and the announcer, and members are destroyed in
// reverse, so the shell goes before both. `window` is a plain pointer obtained from the shell and
// is not deleted here.
struct Window {
    ModelFixture fixture;
    std::unique_ptr<AppModel> model;
    Announcer announcer{platform::Logger("org.example.Pardle", "announcements")};
    std::unique_ptr<AppShell> shell;
    MainWindow* window = nullptr;
    std::vector<std::string> scans;

    /// `buildsHubPages`: a hub page builder that builds nothing, so that the hub pages are offered.
    explicit Window(std::shared_ptr<const ScanDocument> document, bool buildsHubPages = false) {
        // Qt needs its application object before the first widget is made, so this comes before
        // the shell and the window.
        testing::application();
        auto environment = fixture.environment();
        if (buildsHubPages)
            environment.hubs.buildHubPages = [](FeatureServices&, HubBuildInputs, std::function<void(HubPages)>) {};
        environment.scan.breakdownTables = Breakdown::makeTablesForMeter;
        // Notes the path asked for and answers with a cancelled error, so a press of a scan button
        // never reads the real disk. The lambda keeps `this`, so a `Window` has to stay at the
        // address where it was built.
        environment.scan.startScan = [this](const std::string& path, const scanner::ScanOptions&)
            -> support::Result<std::shared_ptr<scanner::ScanSession>, scanner::ScanError> {
            scans.push_back(path);
            return support::unexpected(scanner::ScanError::cancelled());
        };
        // The environment is moved into the model here; a replaced function has to be set above
        // this line to take effect.
        model = std::make_unique<AppModel>(SnapshotStore{fixture.folder.path() + "/Scans"}, fixture.defaults(),
                                           std::nullopt, std::move(environment));
        // Installing a document does not build its tables, so the rebuild is asked for separately.
        // With a null document both are skipped and the pages show their placeholder.
        if (document) {
            ModelFixture::install(*model, document);
            model->rebuildTables();
        }
        shell = std::make_unique<AppShell>(*model, announcer);
        window = shell->openMainWindow();
        window->resize(1100, 700);
        window->show();
        settle();
        // Both settings are turned off after the window has come up, and the second settle lets
        // that change reach the window before a test looks at it.
        model->settings().setShowsOnboarding(false);
        model->settings().setShowsAccessIssues(false);
        settle();
    }
    // The body of a destructor runs before the members go, so the windows close and their pending
    // events are handled while the model and the shell still exist.
    ~Window() {
        shell->windows().closeAll();
        testing::processEvents();
    }
    // Runs the fixture's queued work and then Qt's events, three times over, because finished work
    // can post events and an event can queue more work. The count is fixed: a chain of more than
    // three such hand-overs would need more rounds.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            fixture.runAll();
            testing::processEvents();
        }
    }
    // Selects the section, lets the window follow, then searches the window for a visible view of
    // that section. The result is null when there is none, so the tests assert it before use. Call
    // it again after leaving a section, as the menu test does, instead of keeping the old pointer.
    BreakdownView* page(SidebarItem section) {
        model->setSection(section);
        settle();
        for (auto* view : window->findChildren<BreakdownView*>())
            if (view->section() == section && view->isVisible()) return view;
        return nullptr;
    }
};

/// The index of the key's row, its parents expanded so that it can be clicked.
QModelIndex shown(BreakdownView& view, const Key& key) {
    // An unknown key gives an invalid index: the loop then does not run and the caller gets the
    // invalid index back to assert on. For a known key the parents are opened before the scroll,
    // since a row under a closed parent has no rectangle to click in.
    const QModelIndex index = view.tableModel()->indexOf(key);
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent()) view.tree()->expand(up);
    view.tree()->scrollTo(index);
    return index;
}

void click(QTreeView* tree, const QModelIndex& index) {
    // `visualRect` counts in the viewport's coordinates and the viewport is what receives an item
    // view's mouse events, so the click goes there and not to the tree itself.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(index).center());
}

/// A right click as the window system delivers it: a context-menu event at the row.
void rightClick(QTreeView* tree, const QModelIndex& index) {
    const QPoint at = tree->visualRect(index).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
    // `sendEvent` delivers before it returns, so a test can ask for the view's open menu on the
    // very next line. The event carries the point twice, local to the viewport and on the screen.
    QApplication::sendEvent(tree->viewport(), &event);
}

QStringList menuTitles(QMenu* menu) {
    QStringList titles;
    // A separator is written as "-", so one comparison of lists checks the titles, their order and
    // the grouping.
    for (QAction* action : menu->actions()) titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return titles;
}

TEST(BreakdownPages, RowsOfARealScanAndTheSelectionKeptThroughASizeModeRebuild) {
    ScannedHome home;
    Window w(home.document);
    BreakdownView* view = w.page(SidebarItem::developerData);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->tree()->isVisible());
    EXPECT_TRUE(view->headline()->text().endsWith(QStringLiteral(" of Developer Data")));
    EXPECT_FALSE(view->about()->text().contains(QStringLiteral("Xcode")));
    ASSERT_GT(view->tableModel()->rowCount(), 0);

    // The rule row of the pip cache, clicked: the model's selection, kept through a rebuild for
    // another size mode.
    const auto& items = home.document->analysis.items();
    // Found by logical path, in its `~` form, since the absolute path changes with the temporary
    // folder.
    const auto pip =
        std::find_if(items.begin(), items.end(), [](const auto& item) { return item.logicalPath == "~/.cache/pip"; });
    ASSERT_NE(pip, items.end());
    // The key is made from the rule's id, not from the item, so the row clicked is the rule's row
    // and not the single folder below it.
    const Key rule{Key::Rule{pip->rule->id}};
    QModelIndex index = shown(*view, rule);
    ASSERT_TRUE(index.isValid());
    click(view->tree(), index);
    EXPECT_EQ(w.model->hubs().developerSelection(), rule);
    // Changing the size mode makes the tables anew once the queued work has run. An index taken
    // before this point belongs to the old table, so the checks below go by key or fetch a fresh
    // index.
    w.model->mapTools().setSizeMode(SizeMode::logical);
    w.settle();
    EXPECT_EQ(w.model->hubs().developerSelection(), rule);
    // The model's selection may survive while the tree's is lost, so the tree is asked as well.
    // Exactly one row must be selected, and its id is read from the rebuilt table.
    const QModelIndexList selected = view->tree()->selectionModel()->selectedRows(0);
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(view->tableModel()->row(selected.front())->id, rule);

    // The share gauges tell their value to assistive technology.
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(view->tree());
    ASSERT_TRUE(tree && tree->tableInterface());
    const QModelIndex top = view->tableModel()->index(0, 0);
    // Row 0 of the accessible table is the first row on screen, which is the first top-level row
    // whatever is expanded, so it matches `index(0, 0)` of the model.
    QAccessibleInterface* cell = tree->tableInterface()->cellAt(0, BreakdownModel::share);
    ASSERT_TRUE(cell);
    // The expected text comes from the same formatter applied to the row's own share, so the check
    // does not depend on the sizes the disk reports.
    EXPECT_EQ(cell->text(QAccessible::Name).toStdString(), formatShare(view->tableModel()->row(top)->share));
    EXPECT_EQ(view->tableModel()->headerData(BreakdownModel::share, Qt::Horizontal, Qt::DisplayRole).toString(),
              QStringLiteral("% of Total"));
}

TEST(BreakdownPages, TheRowMenuShowInOverviewAndReturn) {
    ScannedHome home;
    Window w(home.document);
    BreakdownView* view = w.page(SidebarItem::developerData);
    ASSERT_TRUE(view);
    // The scan tree is searched by absolute path, so the fixture's root is put in front. The
    // result is dereferenced unchecked: the folder was written by the fixture and must be in the
    // scan.
    const NodeID pip = *home.document->scan.tree.nodeAtPath(home.root + "/.cache/pip");
    const QModelIndex item = shown(*view, Key{Key::Item{pip}});
    ASSERT_TRUE(item.isValid());

    // A group row has no menu.
    rightClick(view->tree(), view->tableModel()->index(0, 0));
    EXPECT_FALSE(view->openMenu());

    rightClick(view->tree(), item);
    QMenu* menu = view->openMenu();
    ASSERT_TRUE(menu);
    EXPECT_EQ(menuTitles(menu),
              (QStringList{"Show in Map", "Show in Files", "Preview", "-", "Copy Path", "-", "Move to Trash\u2026"}));
    // A search is set beforehand so that the check after the click can see "Show in Map" clear it;
    // an empty text would prove nothing.
    w.model->mapTools().setSearchText("pip");
    QAction* show = menu->actions().front();
    // The click lands on the action's own rectangle in the open menu, so the menu's mouse handling
    // is exercised too, which triggering the action directly would skip.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(show).center());
    w.settle();
    EXPECT_EQ(w.model->section(), SidebarItem::overview);
    EXPECT_EQ(w.model->mapTools().searchText(), "");
    EXPECT_EQ(w.model->mapTools().selection(), pip);

    // Return on the item row does the same; on the group row nothing.
    view = w.page(SidebarItem::developerData);
    ASSERT_TRUE(view);
    // The menu click above left the same node selected. Clearing it makes sure the last check of
    // this part sees what Return did and not the old value.
    w.model->mapTools().setSelection(std::nullopt);
    view->tree()->setFocus();
    // Return acts on the current row, so the row is made current without a click. The first row is
    // a group, and the section has to stay as it was.
    view->tree()->setCurrentIndex(view->tableModel()->index(0, 0));
    QTest::keyClick(view->tree(), Qt::Key_Return);
    w.settle();
    EXPECT_EQ(w.model->section(), SidebarItem::developerData);
    view->tree()->setCurrentIndex(shown(*view, Key{Key::Item{pip}}));
    QTest::keyClick(view->tree(), Qt::Key_Return);
    w.settle();
    EXPECT_EQ(w.model->section(), SidebarItem::overview);
    EXPECT_EQ(w.model->mapTools().selection(), pip);

    // The cleanup item opens a review of the item.
    view = w.page(SidebarItem::developerData);
    rightClick(view->tree(), shown(*view, Key{Key::Item{pip}}));
    ASSERT_TRUE(view->openMenu());
    // The last entry is "Move to Trash…", as the list of titles above shows; a new entry placed
    // after it would change what this clicks.
    QAction* clean = view->openMenu()->actions().back();
    QTest::mouseClick(view->openMenu(), Qt::LeftButton, {}, view->openMenu()->actionGeometry(clean).center());
    w.settle();
    // The review names items by their index in the analysis, while the row is keyed by node, so
    // the index is looked up through `itemByNode`.
    EXPECT_EQ(testing::reviewedItems(*w.model), std::vector<std::int64_t>{home.document->index.itemByNode.at(pip)});
}

TEST(BreakdownPages, SystemDataOfThisComputerAndTheAppleDataPageLeftOut) {
    ScannedHome home;
    Window w(home.document);
    BreakdownView* view = w.page(SidebarItem::systemData);
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->unexplainedLine()->isVisible());
    EXPECT_TRUE(view->scanRootLabel()->isVisible());
    // The scan's root is the fixture's home itself, so the label calls it `~`.
    EXPECT_EQ(view->scanRootLabel()->text(),
              QStringLiteral("This scan covers ~ only. Scan the system disk to include /var and /opt."));
    // This key carries no id. The row is a leaf.
    const QModelIndex unexplained = view->tableModel()->indexOf(Key{Key::Unexplained{}});
    ASSERT_TRUE(unexplained.isValid());
    EXPECT_FALSE(view->tableModel()->hasChildren(unexplained));
    // Linux has no privacy gate: Apple Data is not offered on this home, so it is not shown.
    w.model->setSection(SidebarItem::appleData);
    w.settle();
    EXPECT_FALSE(isPageOffered(*w.model, SidebarItem::appleData));
}

TEST(BreakdownPages, ThePlaceholderOfEachPageKindFollowsTheStatusLine) {
    // A failure the model caught joins the status line with no change of the scan's own: the
    // placeholder of a page the window made shows it all the same.
    for (const SidebarItem section : {SidebarItem::systemData, SidebarItem::caches}) {
        SCOPED_TRACE(rawValue(section));
        Window w(nullptr, /*buildsHubPages=*/true);
        // `page()` finds `BreakdownView`s only, and a placeholder may stand outside one, so the
        // section is set by hand and the visible `NoScanView` is searched for.
        w.model->setSection(section);
        w.settle();
        NoScanView* placeholder = nullptr;
        for (auto* view : w.window->findChildren<NoScanView*>())
            if (view->isVisible()) placeholder = view;
        ASSERT_TRUE(placeholder);
        // The label has to follow the activity at once: nothing is settled between this line and
        // the check.
        w.model->scan().setActivity(Activity::loading);
        EXPECT_EQ(placeholder->busyLabel()->text(), QStringLiteral("Opening the last scan\u2026"));
        // The first text reaches the status line, joined after a middle dot and closed with a full
        // stop. The second, "no figures", does not appear in the expected label.
        w.model->reportFailure(support::textKey("Shell", "Couldn't read the system's figures"), "no figures");
        w.settle();
        EXPECT_EQ(placeholder->busyLabel()->text(),
                  QStringLiteral("Opening the last scan\u2026 \u00B7 Couldn't read the system's figures."));
    }
}

TEST(BreakdownPages, ThePlaceholderInvitesAScanThenWaits) {
    Window w(nullptr);
    BreakdownView* view = w.page(SidebarItem::systemData);
    ASSERT_TRUE(view);
    NoScanView* placeholder = view->noScan();
    ASSERT_TRUE(placeholder->isVisible());
    ASSERT_TRUE(placeholder->state().invitesScan);
    ASSERT_EQ(placeholder->invitation()->buttons().size(), 1u);
    QPushButton* scan = placeholder->invitation()->buttons().front();
    EXPECT_EQ(scan->text(), QStringLiteral("Scan System Disk"));
    // The activity is read straight after the click, before any queued work runs, because the
    // replaced `startScan` answers with a cancelled error and would not keep a scan going.
    QTest::mouseClick(scan, Qt::LeftButton);
    EXPECT_EQ(w.model->scan().activity(), Activity::scanning);
    EXPECT_FALSE(placeholder->state().invitesScan);
    EXPECT_EQ(placeholder->busyLabel()->text(), QStringLiteral("Scanning\u2026"));
    w.settle();

    // A document whose tables are not built yet: the busy indicator without a label.
    ScannedHome home(9);
    // The activity is set back to idle so that the waiting state checked below comes from the
    // missing tables and not from a scan.
    w.model->scan().setActivity(Activity::idle);
    // Installed without `rebuildTables()`, which leaves a document with no tables to show. The
    // checks follow with no settle in between, to catch this short state before the tables arrive.
    ModelFixture::install(*w.model, home.document);
    EXPECT_TRUE(placeholder->isVisible());
    EXPECT_FALSE(placeholder->state().invitesScan);
    EXPECT_TRUE(placeholder->busyLabel()->text().isEmpty());
    w.model->rebuildTables();
    w.settle();
    EXPECT_FALSE(placeholder->isVisible());
    EXPECT_TRUE(view->tree()->isVisible());
}

// ---- the hub pages' shared controls ----

HubRow itemRow(std::string id, std::uint64_t bytes, std::int64_t index) {
    HubRow row;
    row.id = std::move(id);
    // Copied from `row.id`, because `id` itself was moved from on the line above.
    row.title = row.id;
    row.bytes = bytes;
    // The removal holds a single item index, which makes the row one that can be chosen. The group
    // rows built in the tests leave it unset.
    row.removal = HubRemoval{HubRemoval::Items{{index}}};
    return row;
}

TEST(HubControls, TheBarChosenRowsReviewAndItsShortcut) {
    testing::application();
    ModelFixture fixture;
    // The replaced function below keeps a reference to this list, so the list is declared before
    // the model and outlives it.
    std::vector<std::vector<std::string>> reviewed;
    auto environment = fixture.environment();
    environment.hubs.reviewHubRows = [&](HubsFeature&, SidebarItem, std::vector<HubRow> rows) {
        std::vector<std::string> ids;
        for (const auto& row : rows) ids.push_back(row.id);
        reviewed.push_back(ids);
    };
    AppModel model(SnapshotStore{fixture.folder.path() + "/Scans"}, fixture.defaults(), std::nullopt, environment);
    // The same number, 2, is given to the document and to the page's `revision`; keep the two
    // alike when changing either.
    ModelFixture::install(model, testing::homeDocument(2));
    HubPage page;
    page.revision = 2;
    HubRow group;
    group.id = "group:g";
    group.children = std::vector{itemRow("item:1", 1'000'000'000, 1), itemRow("item:2", 500'000'000, 2)};
    page.rows = {group};
    // The page is handed to the model directly, so no page builder has to run.
    model.hubs().setHubPages({{SidebarItem::caches, page}});

    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* field = new QLineEdit(&host);
    layout->addWidget(field);
    auto* bar = new HubBar(hubPageContext(model), SidebarItem::caches, &host);
    layout->addWidget(bar);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    EXPECT_EQ(bar->headline()->text(), QStringLiteral("Nothing chosen"));
    EXPECT_TRUE(bar->caption()->isVisible());
    EXPECT_FALSE(bar->reviewButton()->isEnabled());

    // Only the group is passed, yet its two children become chosen: 1,000,000,000 and 500,000,000
    // bytes make the 1,500,000,000 in the headline. The group is not counted as an item.
    model.hubs().setHubRowsChosen(page.rows, true, SidebarItem::caches);
    EXPECT_EQ(bar->headline()->text().toStdString(), "2 items chosen: " + formatBytes(1'500'000'000));
    EXPECT_FALSE(bar->caption()->isVisible());
    ASSERT_TRUE(bar->reviewButton()->isEnabled());
    QTest::mouseClick(bar->reviewButton(), Qt::LeftButton);
    EXPECT_EQ(reviewed, (std::vector<std::vector<std::string>>{{"item:1", "item:2"}}));

    // Ctrl+Return from anywhere in the page.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(reviewed.size(), 2u);

    // Disabled while a scan runs, while a review is open and while the scan is updated.
    model.scan().setActivity(Activity::scanning);
    EXPECT_FALSE(bar->reviewButton()->isEnabled());
    // The key is pressed while the button is disabled and must add nothing. The count at the end
    // is still 2, one from the click and one from the first Ctrl+Return.
    QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
    // Idle again before the next state is set, so that each of the two states is seen to disable
    // the button on its own.
    model.scan().setActivity(Activity::idle);
    model.scan().setIsUpdatingScan(true);
    EXPECT_FALSE(bar->reviewButton()->isEnabled());
    QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
    model.scan().setIsUpdatingScan(false);
    EXPECT_TRUE(bar->reviewButton()->isEnabled());
    EXPECT_EQ(reviewed.size(), 2u);
}

TEST(HubControls, NoticesPickersAndNameCells) {
    testing::application();
    ModelFixture fixture;
    std::vector<std::string> opened;
    auto environment = fixture.environment();
    // Only one application id can be opened. The notice for the other id must therefore have no
    // button, though it names an application to open.
    environment.hubs.canOpenApplication = [](const std::string& id) { return id == "org.example.Tool"; };
    environment.hubs.openApplication = [&](const std::string& id) { opened.push_back(id); };
    AppModel model(SnapshotStore{fixture.folder.path() + "/Scans"}, fixture.defaults(), std::nullopt, environment);

    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    auto* plain =
        new HubNoticeRow(hubPageContext(model), HubNotice{"a", "Only a note.", std::nullopt, "info.circle"}, &host);
    auto* open = new HubNoticeRow(
        hubPageContext(model),
        HubNotice{"b", "The tool keeps more.", HubNotice::OpenApp{"org.example.Tool", "Open Tool"}, "info.circle"},
        &host);
    auto* missing = new HubNoticeRow(
        hubPageContext(model),
        HubNotice{"c", "Messages keeps more.", HubNotice::OpenApp{"com.apple.MobileSMS", "Open Messages"}, "x"}, &host);
    auto* retry = new HubNoticeRow(
        hubPageContext(model),
        HubNotice{"d", "Docker isn't running.", std::nullopt, "info.circle", /*offersRefresh=*/true}, &host);
    auto* picker = new LargeFileLimitsPicker(model.hubs(), &host);
    // The casts give the braced list one common type, which the compiler could not deduce from the
    // two different widget classes.
    for (QWidget* widget : {static_cast<QWidget*>(plain), static_cast<QWidget*>(open), static_cast<QWidget*>(missing),
                            static_cast<QWidget*>(retry), static_cast<QWidget*>(picker)})
        layout->addWidget(widget);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    EXPECT_FALSE(plain->button());
    EXPECT_FALSE(missing->button());
    // "Refresh" asks Docker again.
    EXPECT_FALSE(open->refreshButton());
    ASSERT_TRUE(retry->refreshButton());
    EXPECT_EQ(retry->refreshButton()->text(), QStringLiteral("Refresh"));
    // Docker's state is marked as loaded before the click, so the loading flag seen afterwards is
    // that of a repeated request. It must be set during the click itself, as nothing is settled
    // before the check.
    model.hubs().mutateHubLive([](HubLive& live) { live.docker.hasLoaded = true; });
    QTest::mouseClick(retry->refreshButton(), Qt::LeftButton);
    EXPECT_TRUE(model.hubs().hubLive().docker.isLoading);
    ASSERT_TRUE(open->button());
    EXPECT_EQ(open->button()->text(), QStringLiteral("Open Tool"));
    QTest::mouseClick(open->button(), Qt::LeftButton);
    EXPECT_EQ(opened, std::vector<std::string>{"org.example.Tool"});

    // Each picker from the keyboard keeps the other's value.
    EXPECT_EQ(picker->sizePicker()->currentIndex(), 0);
    EXPECT_EQ(picker->yearsPicker()->currentIndex(), 0);
    picker->sizePicker()->setFocus();
    // Two presses move the size from entry 0 to entry 2, which is 2,000,000,000 bytes, while the
    // years stay at 1, the value of their entry 0. Two presses on the other picker then give 3
    // years with the size unchanged.
    QTest::keyClick(picker->sizePicker(), Qt::Key_Down);
    QTest::keyClick(picker->sizePicker(), Qt::Key_Down);
    EXPECT_EQ(model.hubs().hubLive().largeFiles, (LargeFileLimits{2'000'000'000, 1}));
    picker->yearsPicker()->setFocus();
    QTest::keyClick(picker->yearsPicker(), Qt::Key_Down);
    QTest::keyClick(picker->yearsPicker(), Qt::Key_Down);
    EXPECT_EQ(model.hubs().hubLive().largeFiles, (LargeFileLimits{2'000'000'000, 3}));
    EXPECT_EQ(picker->yearsPicker()->currentText(), QStringLiteral("3 Years"));
    // Read back from the stored defaults, not from the model, so this shows that a choice is also
    // saved.
    EXPECT_EQ(LargeFileLimits::load(fixture.defaults()), (LargeFileLimits{2'000'000'000, 3}));

    // Name cells: a group's semibold title, detail and note, their tooltip and accessible text.
    QStandardItemModel rows;
    HubRow group;
    group.id = "group:old";
    group.title = "Old Backups";
    group.detail = "2 items";
    HubRow noted = itemRow("item:1", 5, 1);
    noted.title = "Cache";
    noted.note = "The tool removes only what nothing uses: up to this size.";
    for (const HubRow& row : {group, noted}) {
        auto* item = new QStandardItem();
        for (int role : {int(Qt::DisplayRole), int(HubNameCell::DetailRole), int(HubNameCell::NoteRole),
                         int(HubNameCell::IsGroupRole), int(Qt::ToolTipRole), int(Qt::AccessibleTextRole)})
            item->setData(HubNameCell::data(row, role), role);
        rows.appendRow(item);
    }
    QTreeView table(&host);
    table.setModel(&rows);
    auto* cell = new HubNameCell(&table);
    table.setItemDelegate(cell);
    layout->addWidget(&table);
    QTest::qWait(0);
    EXPECT_TRUE(rows.index(0, 0).data(HubNameCell::IsGroupRole).toBool());
    // The tooltip puts title and detail on separate lines; the accessible text joins title and
    // note with a comma. The empty parts, here the group's note and the other row's detail, leave
    // no separator behind.
    EXPECT_EQ(rows.index(0, 0).data(Qt::ToolTipRole).toString(), QStringLiteral("Old Backups\n2 items"));
    EXPECT_EQ(rows.index(1, 0).data(Qt::AccessibleTextRole).toString(),
              QStringLiteral("Cache, The tool removes only what nothing uses: up to this size."));
    QStyleOptionViewItem option;
    option.initFrom(&table);
    // A row with a note and no detail has to ask for more height than one with a detail and no
    // note.
    EXPECT_GT(cell->sizeHint(option, rows.index(1, 0)).height(), cell->sizeHint(option, rows.index(0, 0)).height());
    QPixmap picture(400, 80);
    QPainter painter(&picture);
    option.rect = QRect(0, 0, 400, 60);
    // Painted straight into a pixmap so that the drawing code runs with a note present. The
    // picture itself is not compared with anything.
    cell->paint(&painter, option, rows.index(1, 0));
    painter.end();
    // The table is on the stack but was made a child of `host` by its constructor. Taken out here,
    // it is not left for the host to delete.
    layout->removeWidget(&table);
    table.setParent(nullptr);
}

/// The pixels of the image that differ clearly from `background`.
int inkPixels(const QImage& image, const QColor& background) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The differences of the three channels are added, and only a sum above 60 counts. A
            // grey 20 steps away on each channel gives 60 and is left out, 21 steps give 63 and
            // count, so faint smoothing at the edges of letters is ignored.
            if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                    std::abs(c.blue() - background.blue()) >
                60)
                ++count;
        }
    return count;
}

/// A name cell's caption drawn in a real table: the cell must draw as many pixels of it as the same
/// text drawn alone without any clipping, the pixels of its underscores (below the baseline) too.
TEST(NameCells, CaptionsKeepTheirUnderscores) {
    testing::application();
    // Underscores alone, in the desktop's usual 9-point font: at the caption's size their line lies
    // just below the font's descent, which a box of the font's height with centred text cuts off.
    const QString underscores = QStringLiteral("________________");
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(9.0);
    QStandardItemModel rows;
    auto* item = new QStandardItem();
    // A blank title: every pixel drawn in the row belongs to the caption.
    item->setData(QStringLiteral(" "), Qt::DisplayRole);
    // The same text is stored under both delegates' detail roles, so one model serves both turns
    // of the loop.
    item->setData(underscores, HubNameCell::DetailRole);
    item->setData(underscores, BreakdownModel::DetailRole);
    rows.appendRow(item);
    HubNameCell hubCell;
    BreakdownDelegate breakdownCell;
    // Setting a delegate on a view does not pass ownership, so both live on the stack outside the
    // loop and outlast the tables that use them.
    for (QStyledItemDelegate* cell : std::initializer_list<QStyledItemDelegate*>{&hubCell, &breakdownCell}) {
        const QString name = cell == &hubCell ? QStringLiteral("hub") : QStringLiteral("breakdown");
        QTreeView table;
        table.setHeaderHidden(true);
        table.setRootIsDecorated(false);
        table.setFont(font);
        // Nothing selected or current: the row's background is the table's.
        table.setFocusPolicy(Qt::NoFocus);
        table.setSelectionMode(QAbstractItemView::NoSelection);
        table.setModel(&rows);
        table.setItemDelegate(cell);
        table.setCurrentIndex(QModelIndex());
        table.resize(520, 120);
        table.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
        // Only the viewport is grabbed, so the frame adds no pixels and the picture shares its
        // coordinates with `visualRect` below.
        const QImage picture = table.viewport()->grab().toImage();
        const QColor background = table.viewport()->palette().color(QPalette::Base);

        // The same text drawn alone, in the caption's font and colour, at a baseline well inside.
        QFont caption = table.font();
        // 9 points become 7.65. The factor must equal the one the delegates use for their
        // captions, or the two pixel counts are of different sizes of text.
        caption.setPointSizeF(caption.pointSizeF() * 0.85);
        QImage reference(520, 80, QImage::Format_RGB32);
        reference.fill(background);
        {
            QPainter painter(&reference);
            painter.setFont(caption);
            painter.setPen(table.palette().color(QPalette::PlaceholderText));
            // The baseline at 40 of 80 leaves room above and below, so no part of the line is cut
            // off in the reference.
            painter.drawText(QPoint(10, 40), underscores);
        }
        const int expected = inkPixels(reference, background);
        // With a reference of no pixels the next check would hold for an empty cell too.
        ASSERT_GT(expected, 0);
        // Nine tenths are enough, which allows for slight differences in smoothing: of 1,000
        // reference pixels the cell must show 900. Multiplying before dividing keeps the
        // whole-number result exact to a pixel.
        EXPECT_GE(inkPixels(picture, background), expected * 9 / 10) << name.toStdString();
        // The lowest ink lies below the text's baseline: the underscores are there.
        int lowest = -1;
        // Rows are read from top to bottom, so the last one stored is the lowest with ink. With no
        // ink at all the value stays -1 and the check below fails.
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                if (std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                        std::abs(c.blue() - background.blue()) >
                    60)
                    lowest = y;
            }
        const QRect rowArea = table.visualRect(rows.index(0, 0));
        // The title is blank, so this ink is the caption's. In a row from 0 that is 30 pixels
        // high, it would have to reach below pixel 15.
        EXPECT_GT(lowest, rowArea.top() + rowArea.height() / 2) << name.toStdString();
        table.setModel(nullptr);
    }
}

}  // namespace
}  // namespace app
