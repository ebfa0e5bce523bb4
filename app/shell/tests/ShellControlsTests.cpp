// The toolbar, sidebar, menus, shortcuts window and small controls as widgets over a model with
// manual executors and clock, offscreen.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QProgressBar>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QTranslator>
#include <fstream>
#include <optional>

#include "app/applications/ApplicationsFeature.h"
#include "app/applications/UninstallReview.h"
#include "app/cleanup/CleanupFeature.h"
#include "app/core/SmallControls.h"
#include "app/core/Symbols.h"
#include "app/history/SpaceHistoryFeature.h"
#include "app/map/MapToolsFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/settings/SettingsFeature.h"
#include "app/shell/MainMenus.h"
#include "app/shell/MainToolbar.h"
#include "app/shell/ShortcutsWindow.h"
#include "app/shell/SidebarView.h"
#include "app/testing/PageViewsForTests.h"
#include "app/testing/WindowModelHarness.h"
#include "support/testing/Catalogs.h"
#include "support/testing/TempFolder.h"

namespace app {
namespace {

using testing::RegisteredPageViews;
using testing::WindowModelHarness;

// Drives the toolbar, sidebar, menus, shortcuts window and small controls by their own actions and
// clicks, then reads back the model and what the widgets show. Most tests build a Shell, which
// holds a model on a test harness and window callbacks that write into plain fields, and put a
// widget over that model. A model change must reach the widget by itself; `refresh()` is called
// only for what lies outside the model, the palette and which window is in front. The callbacks
// hold `this`, so a Shell must stay where it was built and outlive the widgets made over it.
struct Shell {
    WindowModelHarness harness;
    // Made from the harness, so it is declared after it: members are built in this order and
    // destroyed in reverse, and the model goes while its harness still stands.
    std::unique_ptr<AppModel> model = harness.model();
    WindowActions actions;
    AppAppearance appearance = AppAppearance::system;
    std::vector<std::string> opened;

    Shell() {
        actions.appearance = [this] { return appearance; };
        actions.setAppearance = [this](AppAppearance value) { appearance = value; };
        actions.openWindow = [this](std::string id) { opened.push_back(std::move(id)); };
        // Every window counts as the main one here; the cleanup test puts its own answer in before
        // it builds its menus.
        actions.isMainWindow = [] { return true; };
    }
};

// Collects the object names of the toolbar's visible actions. A set drops their order, so a
// comparison tells which items show, not where. A visible action without a name would add an empty
// string and fail an exact comparison.
std::set<std::string> visibleItems(const MainToolbar& toolbar) {
    std::set<std::string> names;
    for (QAction* action : toolbar.actions()) {
        if (action->isVisible()) names.insert(action->objectName().toStdString());
    }
    return names;
}

TEST(MainToolbarView, ItemsFollowThePage) {
    // With no page views registered only the Map is offered, and the `tools` and `systemMonitor`
    // items would be missing from each expected set, as the OfferedPagesView test shows.
    RegisteredPageViews views;
    Shell shell;
    MainToolbar toolbar(*shell.model, shell.actions);
    // The process monitor item needs both an application to start and the System Monitor page, so
    // of the four cases only the last one lists it.
    toolbar.setProcessMonitor(platform::DesktopApp{"Monitor", {"true"}});
    struct Case {
        std::optional<SidebarItem> section;
        std::set<std::string> items;
    };
    const Case cases[] = {
        {SidebarItem::overview,
         {"scanOrStop", "viewPicker", "colorBy", "tools", "systemMonitor", "appearanceToggle", "inspector"}},
        {std::nullopt, {"scanOrStop", "tools", "systemMonitor", "appearanceToggle", "inspector"}},
        {SidebarItem::whatChanged,
         {"backToMap", "scanOrStop", "historyRange", "tools", "systemMonitor", "appearanceToggle", "inspector"}},
        {SidebarItem::systemMonitor,
         {"backToMap", "scanOrStop", "processMonitor", "tools", "appearanceToggle", "inspector"}},
    };
    for (const auto& c : cases) {
        shell.model->setSection(c.section);
        EXPECT_EQ(visibleItems(toolbar), c.items) << (c.section ? rawValue(*c.section) : "none");
    }
    // The last case left the System Monitor page open, where the item was just visible, so only
    // the missing application can hide it now.
    toolbar.setProcessMonitor(std::nullopt);
    EXPECT_FALSE(toolbar.action(ToolbarItem::processMonitor)->isVisible());

    shell.model->setSection(SidebarItem::whatChanged);
    toolbar.action(ToolbarItem::backToMap)->trigger();
    EXPECT_EQ(shell.model->section(), SidebarItem::overview);
    // Clicks the button that the toolbar made for the action instead of triggering the action,
    // which also proves that the button is there and enabled: a click on a disabled button does
    // nothing.
    qobject_cast<QToolButton*>(toolbar.widgetForAction(toolbar.action(ToolbarItem::systemMonitor)))->click();
    EXPECT_EQ(shell.model->section(), SidebarItem::systemMonitor);
}

TEST(MainToolbarView, ScanButtonAndPickers) {
    Shell shell;
    MainToolbar toolbar(*shell.model, shell.actions);
    QAction* scan = toolbar.action(ToolbarItem::scanOrStop);
    EXPECT_EQ(scan->text(), "Scan");
    EXPECT_TRUE(scan->isEnabled());
    shell.model->applications().setUninstallReview(UninstallReview::of("org.example.App"));
    EXPECT_FALSE(scan->isEnabled());  // the model would refuse the scan
    shell.model->applications().setUninstallReview(std::nullopt);
    // One action serves both commands: while a scan runs it becomes Stop and has to stay enabled,
    // or nothing on the toolbar could end the scan.
    shell.model->scan().setActivity(Activity::scanning);
    EXPECT_EQ(scan->text(), "Stop");
    EXPECT_TRUE(scan->isEnabled());
    shell.model->scan().setActivity(Activity::idle);

    // The View picker's three choices write the two settings.
    QAction* treemap = toolbar.action(ToolbarItem::viewPicker);
    auto* colorBy = toolbar.findChild<QToolButton*>();
    // The toolbar item is one action of a group, and the group gives all three choices. Index 2
    // turns the list on and leaves the map style alone; index 1 turns the list off and sets the
    // style to sunburst.
    const auto choices = treemap->actionGroup()->actions();
    ASSERT_EQ(choices.size(), 3);
    EXPECT_EQ(choices[1]->text(), "Sunburst");
    EXPECT_TRUE(choices[0]->isChecked());
    choices[2]->trigger();
    EXPECT_TRUE(shell.model->mapTools().showsList());
    EXPECT_TRUE(choices[2]->isChecked());
    QToolButton* colorByButton = nullptr;
    // The button's text carries the current choice, as in "Color By Kind", so it is found by how
    // the text begins.
    for (auto* button : toolbar.findChildren<QToolButton*>()) {
        if (button->text().startsWith("Color By")) colorByButton = button;
    }
    ASSERT_TRUE(colorByButton);
    (void)colorBy;
    EXPECT_FALSE(colorByButton->isEnabled());  // no colours on the list
    choices[1]->trigger();
    EXPECT_FALSE(shell.model->mapTools().showsList());
    EXPECT_EQ(shell.model->mapTools().mapStyle(), visualizer::MapStyle::sunburst);
    EXPECT_TRUE(colorByButton->isEnabled());

    // Color By: three choices without growth data, the current one checked.
    EXPECT_EQ(colorByButton->text(), "Color By Kind");
    const auto colorings = colorByButton->menu()->actions();
    ASSERT_EQ(colorings.size(), 3);
    colorings[2]->trigger();
    EXPECT_EQ(shell.model->mapTools().mapColoring(), MapColoring::safety);
    EXPECT_EQ(colorByButton->text(), "Color By Safety");
    // The actions are read from the menu again rather than from `colorings`, whose pointers would
    // be stale if the menu were filled anew after a choice.
    EXPECT_TRUE(colorByButton->menu()->actions()[2]->isChecked());

    // The range of What Changed.
    const auto ranges = toolbar.action(ToolbarItem::historyRange)->actionGroup()->actions();
    ranges[1]->trigger();
    EXPECT_EQ(shell.model->spaceHistory().historyPage().range, HistoryPage::Range::month);
    EXPECT_TRUE(ranges[1]->isChecked());
}

TEST(MainToolbarView, AppearanceToggleAndInspector) {
    Shell shell;
    MainToolbar toolbar(*shell.model, shell.actions);
    // The palette belongs to the whole application, so the original is kept and put back below;
    // otherwise the tests that run later would inherit these colours.
    const QPalette original = QApplication::palette();
    QPalette dark = original;
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    QApplication::setPalette(dark);
    // The model does not know the palette, so the toolbar is told to look again. It offers the
    // opposite of what it sees: a window colour of 30, 30, 30 gives "Light Appearance", and 240,
    // 240, 240 gives "Dark Appearance".
    toolbar.refresh();
    QAction* toggle = toolbar.action(ToolbarItem::appearanceToggle);
    EXPECT_EQ(toggle->text(), "Light Appearance");
    toggle->trigger();
    // The toggle only calls `setAppearance`, which here writes a field. The palette stays dark, so
    // the test sets the light one itself before it reads the other text.
    EXPECT_EQ(shell.appearance, AppAppearance::light);
    QPalette light = original;
    light.setColor(QPalette::Window, QColor(240, 240, 240));
    QApplication::setPalette(light);
    toolbar.refresh();
    EXPECT_EQ(toggle->text(), "Dark Appearance");
    QApplication::setPalette(original);

    QAction* inspector = toolbar.action(ToolbarItem::inspector);
    EXPECT_EQ(inspector->toolTip(), "Show the inspector");
    inspector->trigger();
    EXPECT_TRUE(shell.model->mapTools().showsInspector());
    EXPECT_EQ(inspector->toolTip(), "Hide the inspector");
    // The choice is also written to the stored settings, not only held in the model.
    EXPECT_EQ(shell.harness.defaults().boolValue("showsInspector"), true);
}

TEST(MainToolbarView, ToolsMenu) {
    RegisteredPageViews views;
    Shell shell;
    MainToolbar toolbar(*shell.model, shell.actions);
    QToolButton* tools = nullptr;
    for (auto* button : toolbar.findChildren<QToolButton*>()) {
        if (button->text() == "Tools") tools = button;
    }
    ASSERT_TRUE(tools);
    const auto entries = tools->menu()->actions();
    ASSERT_EQ(entries.size(), 6);
    // A parent with several offered pages becomes a submenu that starts with an entry for the
    // whole group and a separator, so its first single page is at index 2. With one offered page
    // that head is left out, as the OfferedPagesView test checks.
    QMenu* developer = entries[1]->menu();
    ASSERT_TRUE(developer);
    EXPECT_EQ(developer->actions()[0]->text(), "All of Developer Data");
    EXPECT_TRUE(developer->actions()[1]->isSeparator());
    // Xcode & Simulators waits for a scan that holds Xcode's data.
    EXPECT_EQ(developer->actions()[2]->text(), "Docker && VMs");  // shown "Docker & VMs"
    developer->actions()[2]->trigger();
    EXPECT_EQ(shell.model->section(), SidebarItem::docker);
    entries[3]->trigger();
    EXPECT_EQ(shell.model->section(), SidebarItem::whatChanged);
}

TEST(SidebarViewWidget, LocationsGaugeAndTrash) {
    Shell shell;
    SidebarView sidebar(*shell.model);
    const auto& rows = sidebar.rows();
    ASSERT_GE(rows.size(), 2u);
    EXPECT_TRUE(rows[0].isCurrent);  // the system disk is shown before any scan
    // The sidebar is never shown in this test, so `isVisible()` would be false for everything in
    // it. `isVisibleTo(&sidebar)` asks instead whether the widget would show once the sidebar
    // does.
    EXPECT_FALSE(sidebar.storageSection()->isVisibleTo(&sidebar));

    // The current place selects the Map; the others scan (and show the Map).
    shell.model->setSection(SidebarItem::whatChanged);
    QListWidget* list = sidebar.locations();
    // Sends the list's own signal, since a list that isn't on screen gets no real mouse click. The
    // sidebar reacts to the signal, so the path after it is the same.
    Q_EMIT list->itemClicked(list->item(0));
    EXPECT_EQ(shell.model->section(), SidebarItem::overview);
    EXPECT_EQ(list->item(1)->toolTip(),
              QString::fromStdString("Scan " + rows[1].location.name + ". The map shows one scan at a time."));

    // During a scan the current place shows progress; the others and Choose Folder are off.
    shell.model->scan().setActivity(Activity::scanning);
    // The progress indicator is a widget set on the current row. It must be gone again when the
    // scan ends, which the same question after `Activity::idle` checks.
    EXPECT_TRUE(list->itemWidget(list->item(0)));
    EXPECT_FALSE(list->item(1)->flags() & Qt::ItemIsEnabled);
    EXPECT_FALSE(sidebar.chooseFolder()->isEnabled());
    shell.model->scan().setActivity(Activity::idle);
    EXPECT_FALSE(list->itemWidget(list->item(0)));
    sidebar.chooseFolder()->click();
    EXPECT_TRUE(shell.model->settings().showsFolderPicker());

    // The gauge of a meter, and the safe-to-remove button with a document.
    space_accounting::SpaceReport report;
    report.volumeName = "Disk";
    report.totalCapacity = 1000000000;
    report.availableCapacity = report.availableForImportantUsage = 250000000;
    // Used and available make 950 of 1000 million bytes; the 50 million left over are the row
    // "Reserved by the system" checked below.
    report.usedCapacity = 700000000;
    shell.model->scan().setMeter(SpaceMeter(report, nullptr));
    EXPECT_TRUE(sidebar.storageSection()->isVisibleTo(&sidebar));
    // 700 of the 950 million used and available bytes is 0.7368, which is 0.74 in whole percent.
    // Measured against the total capacity the ring would show 0.70 for the used bytes, or 0.75 for
    // all that is not available.
    EXPECT_DOUBLE_EQ(sidebar.gauge()->ring()->value(), 0.74);
    EXPECT_EQ(sidebar.gauge()->value(1)->text().toStdString(), formatBytes(700000000));
    EXPECT_EQ(sidebar.gauge()->value(2)->text().toStdString(), formatBytes(250000000));
    EXPECT_EQ(sidebar.gauge()->title(3)->text(), "Reserved by the system");
    EXPECT_TRUE(sidebar.gauge()->value(3)->isVisibleTo(&sidebar));
    EXPECT_EQ(sidebar.gauge()->value(3)->text().toStdString(), formatBytes(50000000));
    // Now 750 and 250 million fill the 1000 million exactly. Nothing is left for the system's row,
    // so its title and its value must both go rather than show zero.
    report.usedCapacity = 750000000;
    shell.model->scan().setMeter(SpaceMeter(report, nullptr));
    EXPECT_FALSE(sidebar.gauge()->title(3)->isVisibleTo(&sidebar));
    EXPECT_FALSE(sidebar.gauge()->value(3)->isVisibleTo(&sidebar));
    // The meter alone fills the gauge, but what is safe to remove is known only from a scanned
    // document, so the button waits for one.
    EXPECT_FALSE(sidebar.gauge()->safeToRemove()->isVisibleTo(&sidebar));
    shell.model->scan().setDocument(WindowModelHarness::document());
    EXPECT_TRUE(sidebar.gauge()->safeToRemove()->isVisibleTo(&sidebar));
    EXPECT_TRUE(sidebar.gauge()->safeToRemove()->text().endsWith(" safe to remove"));

    // The Trash bar.
    TrashBar* trash = sidebar.trashBar();
    // Until a Trash summary arrives the bar claims nothing: no text, the empty symbol, and a
    // button that is off.
    EXPECT_EQ(trash->summary()->text(), "");
    EXPECT_EQ(trash->symbol()->objectName(), "trash");
    EXPECT_FALSE(trash->empty()->isEnabled());
    TrashSummary summary;
    summary.summary.itemCount = 1;
    summary.summary.sizes = {4096, 4000, 0};
    shell.model->cleanup().setTrashSummary(summary);
    EXPECT_TRUE(trash->summary()->text().startsWith("1 item"));
    EXPECT_EQ(trash->symbol()->objectName(), "trash.fill");
    EXPECT_EQ(trash->empty()->text(), "Empty…");
    // Another place starts its scan and shows the Map.
    shell.model->setSection(SidebarItem::whatChanged);
    Q_EMIT list->itemClicked(list->item(1));
    EXPECT_EQ(shell.model->section(), SidebarItem::overview);
    EXPECT_EQ(shell.model->scan().activity(), Activity::scanning);
    EXPECT_EQ(shell.model->scan().currentScanPath(), rows[1].location.path);
    // The click began a scan in the model; it is stopped here so that the checks of the Trash bar
    // run on an idle model.
    shell.model->scan().stopScan();

    // A spy records only what is emitted after it is made, so it comes before the click.
    // `open.front().front()` is the first argument of the first signal, the identifier of the
    // window asked for.
    QSignalSpy open(&sidebar, &SidebarView::openWindowRequested);
    trash->history()->click();
    ASSERT_EQ(open.count(), 1);
    EXPECT_EQ(open.front().front().toString(), "cleanup-history");
    // A click on a disabled button does nothing, so the confirmation is expected only where the
    // button is on. The click asks first and doesn't empty the Trash by itself.
    if (trash->empty()->isEnabled()) {
        trash->empty()->click();
        EXPECT_TRUE(shell.model->cleanup().showsEmptyTrashConfirmation());
    }
}

/// A catalog of the Qt texts that writes each longer, as a language with longer words would.
class LongerWords final : public QTranslator {
public:
    // A translator that has loaded no catalog counts as empty, and Qt announces no language change
    // when an empty one is installed. This one makes its texts in code, so it has to say that it
    // holds some.
    bool isEmpty() const override { return false; }
    // Context, comment and number are ignored, so each text that Qt looks up grows by 14
    // characters: "Cancel" becomes "[Cancel lorem ipsum]". A placeholder within the source text
    // stays in place for the caller to fill.
    QString translate(const char*, const char* source, const char*, int) const override {
        return QStringLiteral("[%1 lorem ipsum]").arg(QString::fromUtf8(source));
    }
};

/// The texts of the sidebar that a person can't read whole: a label or button narrower than its
/// text, or reaching past what the column shows of it.
QStringList cutTexts(SidebarView& sidebar) {
    QStringList cut;
    // The sidebar must hold a scroll area and must be laid out already, since everything below
    // compares real positions and sizes.
    const auto* viewport = sidebar.findChild<QScrollArea*>()->viewport();
    for (QWidget* widget : sidebar.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&sidebar)) continue;
        const bool scrolled = viewport->isAncestorOf(widget);
        // A scrolled widget is seen only as far as the viewport's right edge, any other as far as
        // the sidebar's. Both edges are taken in the sidebar's coordinates: in a viewport that
        // ends at 250, a label from 200 to 260 is cut even though the label itself is wide enough
        // for its text.
        const int shownRight = scrolled ? viewport->mapTo(&sidebar, QPoint(viewport->width(), 0)).x() : sidebar.width();
        const int right = widget->mapTo(&sidebar, QPoint(widget->width(), 0)).x();
        if (auto* label = qobject_cast<QLabel*>(widget); label && !label->text().isEmpty()) {
            // A wrapping label loses lines when it is too low, so its height at the present width
            // counts; a label of one line loses its end when it is too narrow, so the width of its
            // text counts. One pixel is allowed for rounding.
            const bool fits = label->wordWrap() ? label->heightForWidth(label->width()) <= label->height() + 1
                                                : label->fontMetrics().horizontalAdvance(label->text()) <=
                                                      label->contentsRect().width() + 1;
            if (!fits || right > shownRight + 1) cut << label->text();
        } else if (auto* button = qobject_cast<QPushButton*>(widget); button && !button->text().isEmpty()) {
            // The size hint covers the text together with the button's frame and padding, so a
            // button narrower than its hint squeezes the text.
            if (button->sizeHint().width() > button->width() + 1 || right > shownRight + 1) cut << button->text();
        }
    }
    return cut;
}

/// At its narrowest the column is as wide as its sizes, buttons and Trash line need, in English and
/// where words are longer.
TEST(SidebarViewWidget, EveryTextIsWholeAtTheNarrowestWidthWhereWordsAreLonger) {
    Shell shell;
    space_accounting::SpaceReport report;
    report.volumeName = "Disk";
    // Large sizes make long texts. Of 1,862.66 billion bytes, 1,790 are used and 22.84 available,
    // which leaves 49.82, so the row for the system's reserve shows as well and is measured with
    // the others.
    report.totalCapacity = 1'862'660'000'000;
    report.availableCapacity = report.availableForImportantUsage = 22'840'000'000;
    report.usedCapacity = 1'790'000'000'000;
    shell.model->scan().setMeter(SpaceMeter(report, nullptr));
    shell.model->scan().setDocument(WindowModelHarness::document());
    TrashSummary trash;
    trash.summary.itemCount = 214;
    trash.summary.sizes = {6'300'000'000, 6'100'000'000, 6'300'000'000};
    shell.model->cleanup().setTrashSummary(trash);
    for (const bool longer : {false, true}) {
        SCOPED_TRACE(longer ? "longer words" : "English");
        LongerWords qtTexts;
        std::optional<support::testing::TaggingCatalog> texts;
        if (longer) {
            // The translator and the catalog are in place before the sidebar is built, so its
            // texts are long from the start. The sidebar is declared after both and is destroyed
            // first, while they still exist.
            QCoreApplication::installTranslator(&qtTexts);
            texts.emplace();
        }
        SidebarView sidebar(*shell.model);
        sidebar.resize(sidebar.minimumWidth(), 900);
        sidebar.show();
        // The narrowest width is only known once the layouts have run, and a new width can lead to
        // another layout. Each round delivers the waiting events and then takes the minimum as it
        // stands, so the width has settled before the texts are measured.
        for (int round = 0; round < 3; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            sidebar.resize(sidebar.minimumWidth(), 900);
        }
        const QStringList cut = cutTexts(sidebar);
        EXPECT_TRUE(cut.isEmpty()) << sidebar.width() << ": " << cut.join(QStringLiteral(" | ")).toStdString();
        // While the texts fit, the column stays in its usual range.
        if (!longer) {
            EXPECT_GE(sidebar.minimumWidth(), 250);
            EXPECT_LE(sidebar.minimumWidth(), 360);
            EXPECT_EQ(sidebar.maximumWidth(), 360);
        }
        // The count must survive in both languages; a summary that fits only because it dropped
        // the number would not do.
        EXPECT_TRUE(sidebar.trashBar()->summary()->text().contains(QStringLiteral("214")));
        QCoreApplication::removeTranslator(&qtTexts);
    }
}

// Writes a property list with the given keys and reads it back as a bundle's information. `keys`
// goes in as it is, so it must be whole, escaped pairs of key and value. Each call gets a file of
// its own, Info-1, Info-2 and so on, in a folder that lasts until the program ends.
platform::BundleInfo bundleWith(const std::string& keys) {
    static support::testing::TempFolder folder;
    static int serial = 0;
    const std::string path = folder.path() + "/Info-" + std::to_string(++serial) + ".plist";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before it is read.
    std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                        << "<key>CFBundleName</key><string>Pardle</string>" << keys << "</dict></plist>\n";
    return platform::BundleInfo::read(path);
}

TEST(MainMenusView, TitlesShowTheirAmpersandsAndSettingsAndQuitReachEveryWindow) {
    RegisteredPageViews views;
    Shell shell;
    QMainWindow window;
    MainMenus menus(window, *shell.model, shell.actions, bundleWith(""));
    int withAmpersand = 0;
    // The menus split the pages between a main list and the submenus of three parents, so both are
    // gathered here to check each title once.
    std::vector<SidebarItem> pages = primarySidebarItems();
    for (auto parent : {SidebarItem::systemData, SidebarItem::developerData, SidebarItem::appleData})
        for (auto page : subpages(parent)) pages.push_back(page);
    for (auto page : pages) {
        const auto name = title(page);
        const QString shown = QString::fromUtf8(name.data(), qsizetype(name.size()));
        SCOPED_TRACE(shown.toStdString());
        QAction* action =
            menus.action("page-" + QString::fromUtf8(rawValue(page).data(), qsizetype(rawValue(page).size())));
        // Stops the test at a missing item, since the next check reads through the pointer.
        ASSERT_NE(action, nullptr);
        // "&&" shows one "&" and marks no mnemonic.
        EXPECT_EQ(action->text(), QString(shown).replace(QChar('&'), QStringLiteral("&&")));
        if (shown.contains(QChar('&'))) ++withAmpersand;
    }
    // Without a single title that holds "&" the comparison above would pass and prove nothing
    // about the doubling.
    EXPECT_GT(withAmpersand, 0);
    EXPECT_TRUE(menus.action("settings")->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Comma)));
    // A shortcut normally works only in the window that holds its action. With the application's
    // context it also works while another of its windows, such as the settings, is in front.
    for (const char* name : {"settings", "quit"})
        EXPECT_EQ(menus.action(name)->shortcutContext(), Qt::ApplicationShortcut) << name;
}

TEST(MainMenusView, ItemsFollowTheModel) {
    RegisteredPageViews views;
    Shell shell;
    QMainWindow window;
    MainMenus menus(window, *shell.model, shell.actions, bundleWith(""));
    // Looks the action up at each call, so it gives the present state. The name must exist, as the
    // result is used unchecked.
    const auto enabled = [&](const char* name) { return menus.action(name)->isEnabled(); };
    EXPECT_TRUE(enabled("scanStartupDisk"));
    EXPECT_FALSE(enabled("stopScan"));
    EXPECT_EQ(menus.action("help")->text(), "Pardle Help");
    // The bundle has neither a site nor a support address, so there is nothing for these two items
    // to open.
    EXPECT_FALSE(enabled("help"));
    EXPECT_FALSE(enabled("sendFeedback"));
    EXPECT_TRUE(enabled("keyboardShortcuts"));
    EXPECT_EQ(menus.action("scanStartupDisk")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
    EXPECT_EQ(menus.action("help")->shortcut(), QKeySequence(QKeySequence::HelpContents));

    shell.model->scan().setActivity(Activity::scanning);
    EXPECT_FALSE(enabled("scanStartupDisk"));
    EXPECT_FALSE(enabled("scanFolder"));
    EXPECT_TRUE(enabled("stopScan"));
    shell.model->scan().setActivity(Activity::idle);
    // Updating a scan is separate from the activity, which is idle here. It still blocks a new
    // scan and can still be stopped.
    shell.model->scan().setIsUpdatingScan(true);
    EXPECT_FALSE(enabled("scanFolder"));
    EXPECT_TRUE(enabled("stopScan"));
    shell.model->scan().setIsUpdatingScan(false);

    shell.model->scan().setDocument(WindowModelHarness::document());
    shell.model->mapTools().setSelection(NodeID::root);
    EXPECT_TRUE(enabled("revealInFiles"));
    EXPECT_TRUE(enabled("preview"));
    EXPECT_FALSE(enabled("showDetails"));

    // Pages by Ctrl+1 to Ctrl+7 and the secondary pages' submenus.
    EXPECT_EQ(menus.action("page-whatChanged")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_5));
    menus.action("page-whatChanged")->trigger();
    EXPECT_EQ(shell.model->section(), SidebarItem::whatChanged);
    menus.action("page-overview")->trigger();
    EXPECT_EQ(shell.model->section(), SidebarItem::overview);
    menus.action("page-aiModels")->trigger();
    EXPECT_EQ(shell.model->section(), SidebarItem::aiModels);

    // View choices: Color By without growth, Show Sizes As with freeable, Appearance.
    shell.model->mapTools().setMapColoring(MapColoring::growth);
    EXPECT_FALSE(menus.action("coloring-growth"));
    for (const char* name : {"coloring-kind", "coloring-category", "coloring-safety"}) {
        EXPECT_FALSE(menus.action(name)->isChecked()) << name;
    }
    menus.action("coloring-category")->trigger();
    EXPECT_EQ(shell.model->mapTools().mapColoring(), MapColoring::category);
    EXPECT_TRUE(menus.action("coloring-category")->isChecked());
    // The same rule for sizes: freeable is neither of the menu's two modes, so both stay unchecked
    // until one is picked.
    shell.model->mapTools().setSizeMode(node_model::SizeMode::freeable);
    EXPECT_FALSE(menus.action("sizeMode-0")->isChecked());
    EXPECT_FALSE(menus.action("sizeMode-1")->isChecked());
    menus.action("sizeMode-1")->trigger();
    EXPECT_EQ(shell.model->mapTools().sizeMode(), node_model::SizeMode::logical);
    menus.action("appearance-2")->trigger();
    EXPECT_EQ(shell.appearance, AppAppearance::dark);
    menus.action("showAsList")->trigger();
    EXPECT_TRUE(shell.model->mapTools().showsList());
    EXPECT_TRUE(menus.action("showAsList")->isChecked());

    menus.action("keyboardShortcuts")->trigger();
    EXPECT_EQ(shell.opened, std::vector<std::string>{"keyboard-shortcuts"});
}

TEST(MainMenusView, CleanupCommandAskForTheMainWindowAndSearch) {
    Shell shell;
    QMainWindow window;
    bool mainInFront = true;
    // Set before the menus are built, so that they get this answer whether they copy the actions
    // or refer to them. The lambda holds the local variable by reference, and the test flips it
    // below.
    shell.actions.isMainWindow = [&] { return mainInFront; };
    MainMenus menus(window, *shell.model, shell.actions, bundleWith(""));
    EXPECT_EQ(menus.action("cleanup")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Backspace));
    // Whether the page's command can run at all is the cleanup workflow's; the window's own
    // conditions come on top of it.
    CommandInputs inputs = CommandInputs::of(*shell.model);
    // Set by hand on a copy of the inputs, which leaves the model as it was: `CommandState::make`
    // works the state out from the inputs it is given.
    inputs.canPerformCleanup = true;
    EXPECT_TRUE(CommandState::make(inputs).cleanup.enabled);
    mainInFront = false;
    // Which window is in front is not in the model, so the menus have to be told. The search focus
    // below is in the model and needs no such call.
    menus.refresh();
    EXPECT_FALSE(menus.state().cleanup.enabled);
    mainInFront = true;
    // In a text field Ctrl+Backspace deletes a word, so the cleanup command, which has the same
    // keys, must be off while the search is being typed in.
    shell.model->mapTools().setIsSearchFocused(true);
    EXPECT_FALSE(menus.state().cleanup.enabled);
}

TEST(MainMenusView, FeedbackAndHelp) {
    Shell shell;
    QMainWindow window;
    MainMenus menus(window, *shell.model, shell.actions,
                    bundleWith("<key>CFBundleShortVersionString</key><string>2.0</string>"
                               "<key>SupportEmail</key><string>help@example.com</string>"
                               "<key>SiteURL</key><string>https://example.com/app</string>"));
    std::vector<QUrl> opened;
    // Takes the place of opening the address for real: the test collects the addresses and no
    // browser or mail program starts.
    menus.openUrl = [&](const QUrl& url) { opened.push_back(url); };
    EXPECT_TRUE(menus.action("sendFeedback")->isEnabled());
    EXPECT_TRUE(menus.action("help")->isEnabled());
    EXPECT_TRUE(menus.action("sendFeedback")->isVisible());
    EXPECT_TRUE(menus.action("help")->isVisible());
    menus.action("help")->trigger();
    menus.action("sendFeedback")->trigger();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].toString(), "https://example.com/app/docs");
    // In a `mailto` address the path is the recipient. The subject stands in the query with its
    // spaces encoded, so it is compared decoded, with the version from the bundle at its end.
    EXPECT_EQ(opened[1].scheme(), "mailto");
    EXPECT_EQ(opened[1].path(), "help@example.com");
    EXPECT_TRUE(opened[1].query(QUrl::FullyDecoded).contains("subject=Pardle feedback (2.0)"))
        << opened[1].toString().toStdString();

    // An address without "@": the item is on, but no mail opens.
    MainMenus broken(window, *shell.model, shell.actions, bundleWith("<key>SupportEmail</key><string>nobody</string>"));
    broken.openUrl = [&](const QUrl& url) { opened.push_back(url); };
    // Both are called directly, past the menu items. The support address has no "@" and the bundle
    // has no site, so the count stays at the two addresses opened before.
    broken.sendFeedback();
    broken.openHelpPage();
    EXPECT_EQ(opened.size(), 2u);

    // A build without a site and a support address has no rows for them.
    MainMenus bare(window, *shell.model, shell.actions, bundleWith(""));
    EXPECT_FALSE(bare.action("help")->isVisible());
    EXPECT_FALSE(bare.action("sendFeedback")->isVisible());
    EXPECT_TRUE(bare.action("keyboardShortcuts")->isVisible());
}

// Pages without a view, and data pages whose data the scan did not find, have no menu item, no
// shortcut, no tool and no toolbar button; an item left from before opens nothing.
TEST(OfferedPagesView, MenusShortcutsAndToolsShowOnlyTheOfferedPages) {
    Shell shell;
    QMainWindow window;
    MainMenus menus(window, *shell.model, shell.actions, bundleWith(""));
    MainToolbar toolbar(*shell.model, shell.actions);
    // The window becomes the toolbar's parent and would delete it. The toolbar is declared after
    // the window, so it is destroyed first and leaves its parent in time; in the other order it
    // would be deleted twice.
    window.addToolBar(&toolbar);
    window.show();
    // Key presses reach the shortcuts only through a window that is really shown, so the test
    // waits for it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto visiblePages = [&] {
        // Goes through the pages in their fixed order, so the result can be compared as a list.
        // Each page must have an action even when it isn't offered: such an action is hidden, not
        // absent.
        std::vector<std::string> pages;
        for (auto page : allSidebarItems)
            if (QAction* item = menus.action("page-" + QString::fromUtf8(rawValue(page).data())); item->isVisible())
                pages.emplace_back(rawValue(page));
        return pages;
    };
    const auto pagesMenu = [&](const char* name) { return window.findChild<QMenu*>(name)->menuAction(); };

    // No view registered: the Map alone.
    shell.model->setSection(std::nullopt);
    EXPECT_EQ(visiblePages(), std::vector<std::string>{"overview"});
    EXPECT_FALSE(pagesMenu("pages-developerData")->isVisible());
    EXPECT_EQ(visibleItems(toolbar).count("tools"), 0u);
    EXPECT_EQ(visibleItems(toolbar).count("systemMonitor"), 0u);
    // A stale item or its shortcut does nothing.
    menus.action("page-whatChanged")->trigger();
    QTest::keyClick(&window, Qt::Key_5, Qt::ControlModifier);
    EXPECT_EQ(shell.model->section(), std::nullopt);
    // Ctrl+1 works at once, which shows that key presses do arrive and that the silence after
    // Ctrl+5 came from the page not being offered.
    QTest::keyClick(&window, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(shell.model->section(), SidebarItem::overview);

    // Views for What Changed, Docker and Messages: Messages waits for a scan that holds messages.
    RegisteredPageViews views({SidebarItem::whatChanged, SidebarItem::docker, SidebarItem::messages});
    // The views were registered after the menus and the toolbar were built. Once the document is
    // set, both show the new pages without a call to `refresh()`.
    shell.model->scan().setDocument(WindowModelHarness::document());
    EXPECT_EQ(visiblePages(), (std::vector<std::string>{"overview", "whatChanged", "docker"}));
    EXPECT_TRUE(pagesMenu("pages-developerData")->isVisible());
    EXPECT_FALSE(pagesMenu("pages-appleData")->isVisible());
    QTest::keyClick(&window, Qt::Key_5, Qt::ControlModifier);
    EXPECT_EQ(shell.model->section(), SidebarItem::whatChanged);
    // The Messages item is hidden but can still be triggered from code; the section must stay at
    // What Changed.
    menus.action("page-messages")->trigger();
    EXPECT_EQ(shell.model->section(), SidebarItem::whatChanged);

    // The Tools menu: the two tools, Developer Data as a submenu of its one offered page.
    ASSERT_EQ(visibleItems(toolbar).count("tools"), 1u);
    auto* tools = toolbar.findChild<QToolButton*>("toolsButton");
    const auto entries = tools->menu()->actions();
    // Two entries here against six in the ToolsMenu test: a parent without any offered page is
    // left out whole.
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0]->text(), "Developer Data");
    ASSERT_TRUE(entries[0]->menu());
    ASSERT_EQ(entries[0]->menu()->actions().size(), 1);
    EXPECT_EQ(entries[0]->menu()->actions()[0]->text(), "Docker && VMs");  // shown "Docker & VMs"
    EXPECT_EQ(entries[1]->text(), "What Changed");
    EXPECT_EQ(tools->toolTip(), "Open a tool: Developer Data or What Changed");
    entries[0]->menu()->actions()[0]->trigger();
    EXPECT_EQ(shell.model->section(), SidebarItem::docker);
}

TEST(ShortcutsWindowView, ListsTheShortcutsOfTheOfferedPages) {
    ShortcutsWindow window(
        nullptr, [](SidebarItem page) { return page == SidebarItem::overview || page == SidebarItem::whatChanged; });
    // `findChild` looks for an object name, not for the text, so the label of a row's keys must
    // carry those keys as its name. With only the first and fifth page offered the keys are listed
    // one by one instead of as a range.
    EXPECT_TRUE(
        window.findChild<QLabel*>(QString::fromStdString(nativeKeyText("Ctrl+1") + ", " + nativeKeyText("Ctrl+5"))));
    const auto labels = window.findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [](const QLabel* label) { return label->text() == "Map, What Changed"; }));
}

TEST(ShortcutsWindowView, ShowsTheTableWithThisDesktopsKeys) {
    // Without a filter all seven numbered pages count, so their keys are joined into one range,
    // from Ctrl+1 to Ctrl+7.
    ShortcutsWindow window;
    const auto groups = window.findChildren<QGroupBox*>();
    ASSERT_EQ(groups.size(), 5);
    EXPECT_EQ(groups[0]->title(), "On the Map");
    EXPECT_EQ(groups[4]->title(), "Help");
    EXPECT_TRUE(window.findChild<QLabel*>(QString::fromStdString(nativeKeyText("Ctrl+R"))));
    EXPECT_EQ(nativeKeyText("Ctrl+R"),
              QKeySequence(Qt::CTRL | Qt::Key_R).toString(QKeySequence::NativeText).toStdString());
    EXPECT_TRUE(window.findChild<QLabel*>(
        QString::fromStdString(nativeKeyText("Ctrl+1") + " \u2013 " + nativeKeyText("Ctrl+7"))));
    EXPECT_TRUE(window.findChild<QLabel*>(QStringLiteral("\u2190 \u2192")));
}

TEST(SmallControlsView, FlowLayoutPlacesItsWidgets) {
    QWidget host;
    auto* flow = new FlowLayout(&host, 10, 4);
    std::vector<QWidget*> children;
    for (QSize size : {QSize(30, 10), QSize(40, 20), QSize(50, 6)}) {
        auto* child = new QWidget(&host);
        child->setFixedSize(size);
        flow->addWidget(child);
        children.push_back(child);
    }
    // With gaps of 10 across and 4 down, the first two widgets take 30 + 10 + 40 = 80. The third
    // would need 140 of the 100, so it wraps. The rows are 20 and 6 high, and 20 + 4 + 6 = 30.
    EXPECT_EQ(flow->heightForWidth(100), 30);
    flow->setGeometry(QRect(0, 0, 100, 30));
    // Widgets are centred in the height of their row: the first is 10 high in a row of 20 and so
    // starts at 5. The third starts at 24, below the first row and its gap.
    EXPECT_EQ(children[0]->geometry(), QRect(0, 5, 30, 10));
    EXPECT_EQ(children[1]->geometry(), QRect(40, 0, 40, 20));
    EXPECT_EQ(children[2]->geometry(), QRect(0, 24, 50, 6));
}

TEST(SmallControlsView, PopoverButtonGuardsItsClosingClick) {
    auto clock = std::make_shared<support::ManualClock>();
    QWidget host;
    auto* button = new PopoverButton(clock, &host);
    button->setText("Tools");
    button->setContent(new PopoverCloseButton);
    host.show();
    button->click();
    EXPECT_TRUE(button->popover()->isVisible());
    // The popover closes on the press on its button (as on any click outside); the click then
    // arrives at the button within half a second and must not reopen it.
    button->popover()->hide();
    // The clock is set by hand, so the 0.2 seconds are exact and the test doesn't wait.
    clock->advance(0.2);
    button->click();
    EXPECT_FALSE(button->popover()->isVisible());
    // The guard swallows one click only: no time has passed since the last one, yet this click
    // opens the popover.
    button->click();
    EXPECT_TRUE(button->popover()->isVisible());
    // Its close button closes it.
    auto* close = button->popover()->findChild<PopoverCloseButton*>();
    ASSERT_TRUE(close);
    EXPECT_EQ(close->toolTip(), "Close");
    close->click();
    EXPECT_FALSE(button->popover()->isVisible());
    // Half a second after the close a click counts as a new one, so the limit itself is already
    // outside the guard.
    clock->advance(0.5);
    button->click();
    EXPECT_TRUE(button->popover()->isVisible());
    button->popover()->hide();
}

TEST(Symbols, TheAppsOwnSymbolsShowWhateverTheDesktopsIconTheme) {
    for (const auto& entry : symbolTable()) {
        SCOPED_TRACE(std::string(entry.symbol));
        // Only the warning symbols may fall back to the style's warning picture. With that
        // fallback any other symbol would look like an alert.
        if (!entry.symbol.starts_with("exclamationmark.triangle")) {
            EXPECT_NE(entry.fallback, QStyle::SP_MessageBoxWarning);
        }
        EXPECT_FALSE(symbolIcon(entry.symbol).isNull());
    }
    // The icon theme is shared by the whole process, so its name and paths are kept and put back
    // at the end. The checks that can end the test early come before the first change to them.
    const QString theme = QIcon::themeName();
    const QStringList searchPaths = QIcon::themeSearchPaths();
    // A theme with an icon of the helper symbol's freedesktop name: the app's own symbol still shows.
    support::testing::TempFolder folder("pardle-icons");
    const QString root = QString::fromStdString(folder.path());
    QDir(root).mkpath(QStringLiteral("small/16x16/status"));
    QFile index(root + QStringLiteral("/small/index.theme"));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly));
    index.write("[Icon Theme]\nName=Small\nDirectories=16x16/status\n\n[16x16/status]\nSize=16\nType=Fixed\n");
    // Closed so that the index is on disk before Qt reads the theme.
    index.close();
    QPixmap dot(16, 16);
    dot.fill(Qt::blue);
    ASSERT_TRUE(dot.save(root + QStringLiteral("/small/16x16/status/system-lock-screen.png")));
    QIcon::setThemeSearchPaths({root});
    const QImage warning = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(22).toImage();
    // First a theme that does have an icon of that name, then a name for which the folder holds no
    // theme, where a lookup by name would find nothing.
    for (const char* name : {"small", "none"}) {
        QIcon::setThemeName(QString::fromLatin1(name));
        for (const char* symbol : {"lock", "lock.shield"}) {
            const QIcon icon = symbolIcon(symbol);
            // An icon taken from the theme reports its theme name, so an empty name shows that the
            // picture didn't come from there.
            EXPECT_TRUE(icon.name().isEmpty()) << symbol << " in " << name;
            EXPECT_FALSE(icon.isNull()) << symbol;
            const QImage picture = icon.pixmap(22).toImage();
            EXPECT_NE(picture, warning) << symbol;
            // The theme's icon is blue all over. The point 11, 11 lies inside both a picture of 16
            // pixels and one of 22, so it would be blue at either size.
            EXPECT_NE(picture.pixelColor(11, 11), QColor(Qt::blue)) << symbol;
        }
    }
    QIcon::setThemeSearchPaths(searchPaths);
    QIcon::setThemeName(theme);
}

}  // namespace
}  // namespace app

int main(int argc, char** argv) {
    // Qt chooses its platform when the application object is made, so this must come first; with
    // it the tests need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
