// The main window and its windows: single windows, the root view's pages, inspector, sheets,
// folder chooser and alert, the appearance, the undo manager and the announcements.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <fstream>

#include "app/cleanup/CleanupFeature.h"
#include "app/core/Appearance.h"
#include "app/core/MapColors.h"
#include "app/core/ViewFactories.h"
#include "app/helper/HelperFeature.h"
#include "app/inspector/InspectorView.h"
#include "app/item-sheet/ItemSheetFeature.h"
#include "app/map/MapToolsFeature.h"
#include "app/map/OverviewView.h"
#include "app/monitor/SystemMonitorModel.h"
#include "app/scan/ScanFeature.h"
#include "app/settings/SettingsFeature.h"
#include "app/shell/AppShell.h"
#include "app/shell/MainWindow.h"
#include "app/shell/RootView.h"
#include "app/shell/ShortcutsWindow.h"
#include "app/shell/ToolbarItems.h"
#include "app/testing/PageViewsForTests.h"
#include "app/testing/ViewsHarness.h"
#include "rules/tests/TestSupport.h"

namespace app {
namespace {

using testing::ModelHarness;
using testing::processEvents;

// Gives each test a real main window over the test model, with the log captured. Tests change the
// model or act on the window, let processEvents() carry out what that queued, then read the other
// side. Where a test reads without processEvents() in between, it requires the change to arrive
// within the call itself. Members are constructed from top to bottom and destroyed in reverse, so
// the log sink is in place before the announcer and shell exist and goes after them, while the
// base's model outlives them all.
struct WindowHarness : ModelHarness {
    std::shared_ptr<platform::CapturingLogSink> sink = std::make_shared<platform::CapturingLogSink>();
    platform::ScopedLogSink scoped{sink};
    Announcer announcer{platform::Logger("org.example.Pardle", "announcements")};
    AppShell shell{*model, announcer};
    // A plain pointer to a window reached through the shell's registry. It goes stale once the
    // main window is closed, so a test that closes that window must stop using it and root().
    MainWindow* window = nullptr;

    WindowHarness() {
        // Opened in the body, since the shell has to be fully constructed first. The events are
        // then run so that a test starts with a window that has settled.
        window = shell.openMainWindow();
        processEvents();
    }
    ~WindowHarness() {
        // Closing happens in the destructor's body, while the shell, the announcer and the model
        // still exist. Running the events afterwards gives work queued by the closing its turn
        // before those objects go.
        shell.windows().closeAll();
        processEvents();
    }
    // Dereferences without a check, so it needs an open main window.
    RootView& root() { return *window->rootView(); }
};

TEST(WindowRegistry, OpensEachWindowOnceWithItsTitleAndSizeAndMakesItAnewAfterClosing) {
    WindowHarness harness;
    auto& windows = harness.shell.windows();
    // A default QSize is -1 by -1 and so not valid; that is how a case says that the registry
    // gives no size of its own.
    struct Case {
        std::string id;
        QString title;
        QSize size;
    };
    for (const auto& c : {Case{"cleanup-history", "Cleanup History", {820, 520}},
                          Case{"keyboard-shortcuts", "Keyboard Shortcuts", {}}}) {
        QWidget* first = windows.open(c.id);
        ASSERT_NE(first, nullptr) << c.id;
        EXPECT_EQ(windows.open(c.id), first) << "a second opening raises the open window";
        EXPECT_EQ(first->windowTitle(), c.title);
        // No size given: the window's own.
        EXPECT_EQ(first->size(), c.size.isValid() ? c.size : first->sizeHint().expandedTo(first->minimumSizeHint()));
        first->close();
        // From here on `first` may point to a deleted widget. The next opening is therefore judged
        // by being non-null and visible: comparing the two pointers would prove nothing, as a new
        // widget can be given the old one's address.
        processEvents();
        EXPECT_EQ(windows.window(c.id), nullptr) << "a closed window is forgotten";
        QWidget* again = windows.open(c.id);
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(again->isVisible());
    }
    // The main window is registered under an identifier like the others, so opening "main" yields
    // the window that is already there. An unknown identifier gives null.
    EXPECT_EQ(windows.open("main"), harness.window);
    EXPECT_EQ(harness.window->size(), QSize(1280, 820));
    EXPECT_EQ(windows.open("no-such-window"), nullptr);
}

TEST(WindowRegistry, TheActionsOpenTheWindowsByIdentifier) {
    WindowHarness harness;
    harness.window->actions().openWindow("keyboard-shortcuts");
    harness.window->actions().openSettings();
    EXPECT_NE(harness.shell.windows().window("keyboard-shortcuts"), nullptr);
    EXPECT_NE(harness.shell.windows().window("settings"), nullptr);
    // The action only sets a flag in the model. The dialog is the root view's answer to that flag,
    // which is why the check here is on the model.
    harness.window->actions().chooseFolder();
    EXPECT_TRUE(harness.model->settings().showsFolderPicker());
}

TEST(RootView, ShowsThePageOfTheSectionWithItsTitleAndGivesOtherPagesFreshStateOnEveryChange) {
    WindowHarness harness;
    auto& root = harness.root();
    // No section at all counts as the Map, the same page and title as `overview`.
    harness.model->setSection(std::nullopt);
    processEvents();
    EXPECT_EQ(root.currentPage(), root.mapPage());
    EXPECT_EQ(root.titleLabel()->text(), "Map");

    int made = 0;
    // The factory goes into a table shared by the whole program and counts its calls in a local
    // variable. The page is made with the given parent, which makes that parent its owner in Qt.
    viewFactories().pages[SidebarItem::docker] = [&made](AppCore&, QWidget* parent) {
        ++made;
        auto* page = new QLabel(QStringLiteral("docker page"), parent);
        return page;
    };
    // A page without a view is not offered: never a page with only a title, the Map instead.
    harness.model->setSection(SidebarItem::xcode);
    processEvents();
    EXPECT_EQ(root.currentPage(), root.mapPage());
    // The model's own section is put back to `overview`, not just the page shown, so the sidebar
    // and other readers of the section agree with what is on screen.
    EXPECT_EQ(harness.model->section(), SidebarItem::overview);
    EXPECT_EQ(root.titleLabel()->text(), "Map");
    EXPECT_EQ(root.findChild<QWidget*>(QStringLiteral("placeholder")), nullptr);
    harness.model->setSection(SidebarItem::docker);
    processEvents();
    EXPECT_EQ(made, 1);
    EXPECT_EQ(qobject_cast<QLabel*>(root.currentPage())->text(), "docker page");
    EXPECT_EQ(root.titleLabel()->text(), QString::fromUtf8(title(SidebarItem::docker).data()));
    // Two changes with no events between them: the section ends where it began, yet the page must
    // be made again. The count goes from 1 to 2, so the visit to the Map in between may not be
    // swallowed as no change.
    harness.model->setSection(SidebarItem::overview);
    harness.model->setSection(SidebarItem::docker);
    processEvents();
    EXPECT_EQ(made, 2) << "a page starts afresh when its section is shown again";
    // The table outlives this test while the factory refers to the local `made`. Left in place,
    // the entry would write to a dead variable the next time a docker page is made.
    viewFactories().pages.erase(SidebarItem::docker);
}

// Leaving the program's windows and coming back: the application's state turns inactive, then
// active, and the model reads the access, the helper's state and the explainer again.
TEST(AppShell, ComingBackToTheApplicationReadsAccessAndTheHelperAgain) {
    using Status = helper_client::HelperDaemon::Status;
    // The probe reads this variable by reference, so assigning to it later plays the part of the
    // user changing the permission outside the application.
    auto access = FullDiskAccessStatus::denied;
    int explainerReads = 0;
    ModelHarness harness([&](AppModelEnvironment& environment) {
        environment.settings.accessProbe = [&access](const std::string&) { return access; };
        environment.inspector.refreshExplainerAvailability = [&explainerReads](InspectorFeature&) { ++explainerReads; };
        environment.settings.watchAppActivation = watchApplicationActivation;
    });
    auto& model = *harness.model;
    // Watching has to start before the state signals below are emitted, or neither would be heard.
    model.settings().watchAppActivation();
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);  // the user leaves
    // An explicit read fixes `denied` as the starting value. A later `granted` can then come only
    // from the read made on returning.
    model.settings().refreshAccess();
    // Sets by hand a status that this model would not find for itself, so that a fresh read is
    // recognisable: it turns `enabled` into `unavailable`.
    model.helper().mutateHelperState([](HelperState& state) { state.status = Status::enabled; });
    access = FullDiskAccessStatus::granted;  // granted in the settings meanwhile
    processEvents();
    EXPECT_EQ(model.settings().access(), FullDiskAccessStatus::denied) << "nothing is read while away";
    EXPECT_EQ(explainerReads, 0);

    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);  // and comes back
    // No events are run between the signal and these checks: the reads happen within the emit
    // itself.
    EXPECT_EQ(model.settings().access(), FullDiskAccessStatus::granted);
    EXPECT_EQ(model.helper().helperState().status, Status::unavailable);  // read again: this model has no helper
    EXPECT_EQ(explainerReads, 1);
}

TEST(RootView, TheSidebarCannotBeHiddenAndKeepsItsWidthBounds) {
    WindowHarness harness;
    auto& root = harness.root();
    // Keeps a drag of the splitter's handle from collapsing a pane to nothing. The explicit hide()
    // further down does not go through the handle and has to be undone by the root view.
    EXPECT_FALSE(root.splitter()->childrenCollapsible());
    EXPECT_EQ(root.sidebar()->minimumWidth(), 250);
    EXPECT_EQ(root.sidebar()->maximumWidth(), 360);
    root.sidebar()->hide();
    processEvents();
    EXPECT_TRUE(root.sidebar()->isVisible()) << "detail-only is set back to all columns";
}

TEST(RootView, TheInspectorFollowsTheModelAndShowsScanProgressOnlyOnTheMapPageWhileScanning) {
    // Declared before the harness and so destroyed after it, which keeps the registered views
    // available for as long as the window exists.
    testing::RegisteredPageViews views;
    WindowHarness harness;
    auto& root = harness.root();
    auto& model = *harness.model;
    model.mapTools().setShowsInspector(true);
    processEvents();
    ASSERT_TRUE(root.inspector()->isVisible());
    EXPECT_EQ(root.inspector()->minimumWidth(), 280);
    EXPECT_EQ(root.inspector()->maximumWidth(), 640);

    // Tells what the inspector pane holds by the type of its direct children; a placeholder is
    // known by its object name and answers with its accessible name. The first match wins, and an
    // empty string means that none of the three was found.
    const auto content = [&] {
        for (auto* child : root.inspector()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (qobject_cast<InspectorView*>(child)) return QStringLiteral("Inspector");
            if (qobject_cast<ScanProgressView*>(child)) return QStringLiteral("Scan Progress");
            if (child->objectName() == QStringLiteral("placeholder")) return child->accessibleName();
        }
        return QString();
    };
    struct Case {
        std::optional<SidebarItem> section;
        Activity activity;
        QString shows;
    };
    // Progress needs both the Map page, by no section or by `overview`, and an activity of
    // `scanning` or `analyzing`; `loading` is not enough. The last case also needs a view for
    // `largeFiles`: a section without one falls back to the Map, where a running scan would show
    // its progress instead of the inspector.
    for (const auto& c : {Case{std::nullopt, Activity::scanning, "Scan Progress"},
                          Case{SidebarItem::overview, Activity::analyzing, "Scan Progress"},
                          Case{SidebarItem::overview, Activity::loading, "Inspector"},
                          Case{SidebarItem::overview, Activity::idle, "Inspector"},
                          Case{SidebarItem::largeFiles, Activity::scanning, "Inspector"}}) {
        model.setSection(c.section);
        model.scan().setActivity(c.activity);
        processEvents();
        EXPECT_EQ(content(), c.shows) << (c.section ? rawValue(*c.section) : "none");
    }

    auto* close = root.inspector()->findChild<QToolButton*>(QStringLiteral("hideInspector"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->toolTip(), "Hide the inspector");
    // The button takes the same way as any other change: the model's property turns false, the
    // pane follows it, and the value is written to the defaults.
    close->click();
    processEvents();
    EXPECT_FALSE(model.mapTools().showsInspector());
    EXPECT_FALSE(root.inspector()->isVisible());
    EXPECT_EQ(harness.defaults().boolValue("showsInspector"), false) << "the next launch starts without it";
}

TEST(RootView, TheAlertShowsTheModelsAlertAndDismissingItClearsTheModel) {
    WindowHarness harness;
    auto& model = *harness.model;
    // The alert's title becomes the box's main text and its message the informative text below.
    // The box appears in answer to the model, once the events have run.
    model.setAlert(AppAlert{"Couldn't Scan", "The scan was stopped."});
    processEvents();
    QMessageBox* box = harness.root().alertBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->text(), "Couldn't Scan");
    EXPECT_EQ(box->informativeText(), "The scan was stopped.");
    ASSERT_EQ(box->buttons().size(), 1);
    EXPECT_EQ(box->buttons().front()->text(), "OK");
    EXPECT_EQ(box->defaultButton(), box->buttons().front());
    // Wide enough for its title in the desktop's bolder title bar font, beside the bar's buttons.
    model.setAlert(AppAlert{"Couldn't Save the Scan", "The scan stays shown."});
    processEvents();
    box = harness.root().alertBox();
    ASSERT_NE(box, nullptr);
    QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    titleFont.setBold(true);
    // The margin of 100 pixels leaves room for the title bar's buttons: a title 180 pixels wide in
    // the bold font asks for a box of at least 280.
    EXPECT_GE(box->width(), QFontMetrics(titleFont).horizontalAdvance(QStringLiteral("Couldn't Save the Scan")) + 100);
    EXPECT_EQ(box->windowTitle(), "Couldn't Save the Scan");

    // Return, Escape and the button each dismiss it; a new alert shows again.
    const std::vector<std::function<void(QMessageBox*)>> dismissals{
        [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Return); },
        [](QMessageBox* b) { QTest::keyClick(b, Qt::Key_Escape); },
        [](QMessageBox* b) { b->buttons().front()->click(); },
    };
    for (std::size_t i = 0; i < dismissals.size(); ++i) {
        // Each pass uses a title of its own, "Title 0" to "Title 2", so a box left over from the
        // pass before cannot pass for the new one.
        model.setAlert(AppAlert{"Title " + std::to_string(i), ""});
        processEvents();
        box = harness.root().alertBox();
        ASSERT_NE(box, nullptr) << i;
        EXPECT_TRUE(box->isVisible()) << i;
        EXPECT_EQ(box->text().toStdString(), "Title " + std::to_string(i));
        dismissals[i](box);
        processEvents();
        // Both sides have to end up empty. If the box closed while the model kept its alert, the
        // two would disagree about whether one is showing.
        EXPECT_FALSE(model.alert().has_value()) << i;
        EXPECT_EQ(harness.root().alertBox(), nullptr) << i;
    }

    model.setAlert(AppAlert{"Gone", "by the model"});
    processEvents();
    ASSERT_NE(harness.root().alertBox(), nullptr);
    model.setAlert(std::nullopt);
    processEvents();
    EXPECT_EQ(harness.root().alertBox(), nullptr) << "clearing the model's alert closes it";
}

TEST(RootView, EachSheetShowsWhileItsPropertyIsSetAndClosingItClearsTheProperty) {
    WindowHarness harness;
    auto& model = *harness.model;
    // `present` sets the model's property and `presented` reads it back, so the loop can treat
    // flags and the item sheet's optional value alike.
    struct Case {
        SheetKind kind;
        std::function<void()> present;
        std::function<bool()> presented;
    };
    const std::vector<Case> cases{
        {SheetKind::onboarding, [&] { model.settings().setShowsOnboarding(true); },
         [&] { return model.settings().showsOnboarding(); }},
        {SheetKind::accessIssues, [&] { model.settings().setShowsAccessIssues(true); },
         [&] { return model.settings().showsAccessIssues(); }},
        {SheetKind::itemSheet,
         [&] {
             // This sheet has no flag of its own: it shows while the model holds an ItemSheet
             // value and goes when the value is reset.
             model.itemSheet().setSheet(ItemSheet{"id", "/tmp/x", std::nullopt, false});
         },
         [&] { return model.itemSheet().sheet().has_value(); }},
        {SheetKind::emptyTrash, [&] { model.cleanup().setShowsEmptyTrashConfirmation(true); },
         [&] { return model.cleanup().showsEmptyTrashConfirmation(); }},
    };
    for (const auto& c : cases) {
        const auto name = sheetTitle(c.kind).toStdString();
        c.present();
        processEvents();
        QDialog* sheet = harness.root().sheet(c.kind);
        ASSERT_NE(sheet, nullptr) << name;
        EXPECT_TRUE(sheet->isVisible()) << name;
        // Window-modal blocks the window the sheet belongs to, while the application's other
        // windows stay usable.
        EXPECT_EQ(sheet->windowModality(), Qt::WindowModal) << name;
        // Closes from the view's side. The property must be cleared as a result, and the root view
        // must stop returning the dialog; `sheet` itself is not used after this.
        sheet->reject();
        processEvents();
        EXPECT_FALSE(c.presented()) << name;
        EXPECT_EQ(harness.root().sheet(c.kind), nullptr) << name;
    }
    // Now from the model's side: the dialog is not touched, and resetting the property alone has
    // to take it away.
    model.settings().setShowsAccessIssues(true);
    processEvents();
    ASSERT_NE(harness.root().sheet(SheetKind::accessIssues), nullptr);
    model.settings().setShowsAccessIssues(false);
    processEvents();
    EXPECT_EQ(harness.root().sheet(SheetKind::accessIssues), nullptr) << "clearing the property closes it";
}

TEST(RootView, TheFolderChooserAsksForAFolderAndCancellingStartsNothing) {
    WindowHarness harness;
    auto& model = *harness.model;
    model.settings().setShowsFolderPicker(true);
    processEvents();
    QFileDialog* chooser = harness.root().folderChooser();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->fileMode(), QFileDialog::Directory);
    // Qt's own dialog is an ordinary widget of this process, so it can be inspected and rejected
    // here like the other sheets; a native chooser would be drawn by the platform.
    EXPECT_TRUE(chooser->testOption(QFileDialog::DontUseNativeDialog));
    chooser->reject();
    processEvents();
    // The flag has to be cleared on cancelling as well as on a choice, since it says whether the
    // chooser is showing.
    EXPECT_FALSE(model.settings().showsFolderPicker());
    EXPECT_EQ(model.scan().activity(), Activity::idle);
}

TEST(Appearance, TheToggleStoresTheSettingAndDrawsLightOrDarkAndSystemRestoresThePlatformLook) {
    WindowHarness harness;
    // Taken before this test applies an appearance, as the style that `system` has to bring back.
    const QString platformStyle = appliedStyleName();
    auto& actions = harness.window->actions();
    struct Case {
        AppAppearance appearance;
        std::string stored;
        std::optional<bool> dark;  ///< none: the platform's own
    };
    // The order matters. `system` comes last, straight after `dark`, so it must really replace the
    // Fusion style and not just leave a platform style that was never changed.
    for (const auto& c : {Case{AppAppearance::dark, "dark", true}, Case{AppAppearance::light, "light", false},
                          Case{AppAppearance::dark, "dark", true}, Case{AppAppearance::system, "system", {}}}) {
        // One call has to change the setting, the stored text and the look of the running
        // application; no events are run before the checks.
        actions.setAppearance(c.appearance);
        EXPECT_EQ(actions.appearance(), c.appearance);
        EXPECT_EQ(harness.defaults().stringValue("appearance"), c.stored);
        EXPECT_EQ(appliedAppearance(), c.appearance);
        if (c.dark) {
            EXPECT_EQ(isDark(QApplication::palette()), *c.dark) << c.stored;
            // Light and dark are both drawn with the Fusion style, whatever the platform's style
            // is, so that their palettes take effect alike.
            EXPECT_EQ(appliedStyleName().toLower(), "fusion");
        } else {
            EXPECT_EQ(appliedStyleName(), platformStyle);
        }
    }
}

/// With Settings open, its pickers show the choice made elsewhere at once: the Appearance picker
/// after a click on the toolbar's sun or moon and after the View menu's Appearance, the Map colors
/// picker after the palette is stored by the settings feature from anywhere.
TEST(Appearance, TheSettingsPickersHearTheToolbarAndTheViewMenu) {
    WindowHarness harness;
    auto& settings = harness.model->settings();
    // The setting and the drawn look are both put to light, because the toolbar's toggle goes by
    // what is drawn and the picker by what is stored.
    settings.setAppearance(AppAppearance::light);
    applyAppearance(AppAppearance::light);
    harness.window->actions().openSettings();
    processEvents();
    QWidget* window = harness.shell.windows().window("settings");
    ASSERT_NE(window, nullptr);
    auto* appearance = window->findChild<QComboBox*>(QStringLiteral("appearancePicker"));
    auto* palette = window->findChild<QComboBox*>(QStringLiteral("palettePicker"));
    ASSERT_TRUE(appearance && palette);
    // Each entry of the picker carries its enum value as an integer, so the choice is read from
    // the data and does not depend on the wording.
    const auto shown = [&] { return static_cast<AppAppearance>(appearance->currentData().toInt()); };
    EXPECT_EQ(shown(), AppAppearance::light);

    // The toolbar's button, clicked: light becomes dark, and the picker says so.
    auto* toolbar = harness.window->findChild<QToolBar*>(QStringLiteral("mainToolbar"));
    ASSERT_NE(toolbar, nullptr);
    QAction* toggle = toolbar->findChild<QAction*>(QStringLiteral("appearanceToggle"));
    ASSERT_NE(toggle, nullptr);
    // The toolbar makes a button for the action, and clicking that button tests the whole way from
    // the mouse to the setting. The same button is clicked again below, so a toggle must keep it
    // and not build another.
    auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(toggle));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    processEvents();
    EXPECT_EQ(settings.appearance(), AppAppearance::dark);
    EXPECT_EQ(shown(), AppAppearance::dark);
    QTest::mouseClick(button, Qt::LeftButton);
    processEvents();
    EXPECT_EQ(shown(), AppAppearance::light);

    // View ▸ Appearance ▸ Match System, chosen with clicks in the menus.
    QMenuBar* bar = harness.window->menuBar();
    QAction* viewMenu = nullptr;
    // Menu texts can hold an ampersand that marks the mnemonic, so "&View" has to match "View".
    // text() returns a copy, and the removal leaves the menu itself alone.
    for (QAction* action : bar->actions())
        if (action->text().remove(QLatin1Char('&')) == QStringLiteral("View")) viewMenu = action;
    ASSERT_NE(viewMenu, nullptr);
    harness.window->activateWindow();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(viewMenu).center());
    processEvents();
    QMenu* view = viewMenu->menu();
    ASSERT_TRUE(view->isVisible());
    QMenu* appearances = view->findChild<QMenu*>(QStringLiteral("appearanceMenu"));
    ASSERT_NE(appearances, nullptr);
    // A click makes the submenu's row current; the arrow key opens it at once (a click waits for
    // the style's delay).
    QTest::mouseClick(view, Qt::LeftButton, {}, view->actionGeometry(appearances->menuAction()).center());
    EXPECT_EQ(view->activeAction(), appearances->menuAction());
    QTest::keyClick(view, Qt::Key_Right);
    processEvents();
    ASSERT_TRUE(appearances->isVisible());
    // The object name ends in the enum's integer value, so the lookup follows a renumbering of the
    // enum as long as the menu builds its names in the same way.
    QAction* system =
        appearances->findChild<QAction*>(QStringLiteral("appearance-%1").arg(static_cast<int>(AppAppearance::system)));
    ASSERT_NE(system, nullptr);
    QTest::mouseClick(appearances, Qt::LeftButton, {}, appearances->actionGeometry(system).center());
    processEvents();
    EXPECT_EQ(settings.appearance(), AppAppearance::system);
    EXPECT_EQ(shown(), AppAppearance::system);

    // The map's colours, stored anew by the feature.
    const auto shownPalette = [&] { return static_cast<MapPaletteStyle>(palette->currentData().toInt()); };
    EXPECT_EQ(shownPalette(), MapPaletteStyle::standard);
    settings.setPaletteStyle(MapPaletteStyle::colorBlindSafe);
    // No events are run after the setter: the open picker has to hear of the change within the
    // call.
    EXPECT_EQ(shownPalette(), MapPaletteStyle::colorBlindSafe);
    // And the picker still chooses, from the keyboard.
    palette->setFocus();
    // Home picks the first entry, so this relies on `standard` being listed first. It moves the
    // picker back from `colorBlindSafe`, and the feature must take the choice.
    QTest::keyClick(palette, Qt::Key_Home);
    processEvents();
    EXPECT_EQ(settings.paletteStyle(), MapPaletteStyle::standard);
    // Style and palette belong to the QApplication, not to this window, and would otherwise carry
    // over into the tests that follow.
    applyAppearance(AppAppearance::system);
}

TEST(Appearance, SystemFollowsTheDesktopColorSchemeFromThePortal) {
    WindowHarness harness;
    const QString platformStyle = appliedStyleName();
    using Scheme = platform::AppearanceSettings::ColorScheme;
    const QString group = QStringLiteral("org.freedesktop.appearance"), key = QStringLiteral("color-scheme");
    struct Case {
        std::optional<QVariant> portal;  ///< none: no portal (or no such key)
        Scheme scheme;
        std::optional<bool> dark;  ///< none: the platform's own look
    };
    // Only the unsigned numbers 1 and 2 choose a scheme. An unknown number such as 7 counts as no
    // preference, and so does the text "1", though QVariant could convert it to a number. A value
    // wrapped in a QDBusVariant is unwrapped first, so a wrapped 1 still means dark.
    const Case cases[] = {
        {std::nullopt, Scheme::noPreference, std::nullopt},
        {QVariant(0u), Scheme::noPreference, std::nullopt},
        {QVariant(1u), Scheme::dark, true},
        {QVariant(2u), Scheme::light, false},
        {QVariant(7u), Scheme::noPreference, std::nullopt},
        {QVariant(QStringLiteral("1")), Scheme::noPreference, std::nullopt},
        {QVariant::fromValue(QDBusVariant(QVariant(1u))), Scheme::dark, true},
    };
    for (const auto& c : cases) {
        std::vector<QString> asked;
        // The reader stands in for the portal and is already called by the constructor, since
        // `asked` is checked straight after it. It refers to `asked` and `c`, which both outlive
        // the portal object. Keys other than the scheme's get no value.
        platform::AppearanceSettings portal([&](const QString& g, const QString& k) -> std::optional<QVariant> {
            asked.push_back(g + " " + k);
            if (g == group && k == key) return c.portal;
            return std::nullopt;
        });
        EXPECT_THAT(asked, ::testing::Contains(QStringLiteral("org.freedesktop.appearance color-scheme")));
        EXPECT_EQ(portal.colorScheme(), c.scheme);
        applyAppearance(AppAppearance::system, &portal);
        EXPECT_EQ(appliedAppearance(), AppAppearance::system);
        if (c.dark) {
            EXPECT_EQ(isDark(QApplication::palette()), *c.dark);
            EXPECT_EQ(appliedStyleName().toLower(), "fusion");
        } else {
            // No preference means the platform's own style, not the light Fusion look: the
            // desktop's silence is not read as a wish for light.
            EXPECT_EQ(appliedStyleName(), platformStyle);
        }
    }

    // Its changes are followed while the setting is `system`, and only then.
    platform::AppearanceSettings portal([](const QString&, const QString&) { return std::optional<QVariant>(); });
    applyAppearance(AppAppearance::system, &portal);
    EXPECT_EQ(appliedStyleName(), platformStyle);
    portal.portalValueChanged(group, key, QVariant(1u));
    EXPECT_TRUE(isDark(QApplication::palette()));
    // From `system` with the desktop dark, the toolbar's toggle stores light, then dark.
    EXPECT_EQ(appearanceToggle(isDark(QApplication::palette())).stores, AppAppearance::light);
    applyAppearance(AppAppearance::light, &portal);
    EXPECT_EQ(appearanceToggle(isDark(QApplication::palette())).stores, AppAppearance::dark);
    // The changes are ignored for drawing but still remembered: they end on 1, and going back to
    // `system` below draws dark at once, without another change from the portal.
    portal.portalValueChanged(group, key, QVariant(1u));
    portal.portalValueChanged(group, key, QVariant(2u));
    portal.portalValueChanged(group, key, QVariant(1u));
    EXPECT_FALSE(isDark(QApplication::palette())) << "Light stays light whatever the desktop says";
    applyAppearance(AppAppearance::system, &portal);
    EXPECT_TRUE(isDark(QApplication::palette()));
    portal.portalValueChanged(group, key, QVariant(2u));
    // From dark, 2 gives the light Fusion look, and the 0 that follows gives the platform's style.
    // These are different results, although both may look light.
    EXPECT_FALSE(isDark(QApplication::palette()));
    EXPECT_EQ(appliedStyleName().toLower(), "fusion");
    portal.portalValueChanged(group, key, QVariant(0u));
    EXPECT_EQ(appliedStyleName(), platformStyle);
    // Another key of the portal is not the scheme.
    portal.portalValueChanged(QStringLiteral("org.gnome.desktop.a11y.interface"), QStringLiteral("high-contrast"),
                              QVariant(true));
    // The contrast key sets its own property and leaves the scheme at the no preference that the 0
    // before had set.
    EXPECT_TRUE(portal.increaseContrast());
    EXPECT_EQ(portal.colorScheme(), Scheme::noPreference);
    // Comes while `portal` still exists, so the application no longer follows a local object when
    // the test ends.
    applyAppearance(AppAppearance::system);  // back to the shared settings: no portal under tests
    EXPECT_EQ(appliedStyleName(), platformStyle);
}

TEST(Appearance, StoredValuesReadAsTheirAppearanceAndAnythingElseAsSystem) {
    struct Case {
        std::optional<std::string_view> text;
        AppAppearance appearance;
    };
    // The match is exact, including the case: "Dark" is not "dark" and reads as `system`, just
    // like an empty or absent value.
    for (const auto& c : {Case{"light", AppAppearance::light}, Case{"dark", AppAppearance::dark},
                          Case{"system", AppAppearance::system}, Case{"Dark", AppAppearance::system},
                          Case{"", AppAppearance::system}, Case{std::nullopt, AppAppearance::system}}) {
        EXPECT_EQ(appearanceFromString(c.text), c.appearance) << c.text.value_or("(none)");
    }
    EXPECT_EQ(title(AppAppearance::system), "Match System");
    EXPECT_TRUE(isDark(darkPalette()));
    EXPECT_FALSE(isDark(lightPalette()));
}

TEST(AppDisplayName, TakesTheDisplayNameThenTheNameThenNothing) {
    support::testing::TempFolder folder("pardle-bundle");
    struct Case {
        std::string keys;
        std::string name;
    };
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>";
    // The display name wins when both are there, and the plain name serves when it stands alone. A
    // display name of the wrong type is not turned into text: the integer 3 gives an empty name,
    // not "3".
    for (const auto& c : {Case{"<key>CFBundleDisplayName</key><string>Pardle Display</string>"
                               "<key>CFBundleName</key><string>Pardle</string>",
                               "Pardle Display"},
                          Case{"<key>CFBundleName</key><string>Pardle</string>", "Pardle"},
                          Case{"<key>CFBundleDisplayName</key><integer>3</integer>", ""}, Case{"", ""}}) {
        const std::string path = folder.path() + "/Info.plist";
        // The stream is a temporary that closes at the end of this statement, so the text is on
        // disk before the next line reads it. Each pass overwrites the same file.
        std::ofstream(path) << head << c.keys << "</dict></plist>\n";
        EXPECT_EQ(appDisplayName(platform::BundleInfo::read(path)), c.name) << c.keys;
    }
}

TEST(UndoManager, UndoesTheLastActionFirstAndDropsATargetsActions) {
    UndoManager undo;
    std::vector<std::string> ran;
    // Only the addresses matter: they tell the undo manager whose action is whose, and the values
    // are not read.
    int a = 0, b = 0;
    EXPECT_FALSE(undo.canUndo());
    EXPECT_EQ(undo.undoActionName(), "");
    undo.registerUndo(&a, "Move to Trash", [&] { ran.push_back("a1"); });
    undo.registerUndo(&b, "Uninstall", [&] { ran.push_back("b1"); });
    undo.registerUndo(&a, "Cleanup", [&] { ran.push_back("a2"); });
    EXPECT_EQ(undo.undoActionName(), "Cleanup");
    undo.undo();
    EXPECT_EQ(undo.undoActionName(), "Uninstall");
    // "Cleanup" has been undone, which leaves "Move to Trash" with "Uninstall" on top. Dropping
    // the actions of `b` removes the upper one without running it, so "b1" must not appear in
    // `ran`.
    undo.removeAllActions(&b);
    EXPECT_EQ(undo.undoActionName(), "Move to Trash");
    undo.undo();
    undo.undo();  // nothing left: nothing happens
    EXPECT_EQ(ran, (std::vector<std::string>{"a2", "a1"}));
    EXPECT_FALSE(undo.canUndo());

    // An action may register the next one while it runs.
    undo.registerUndo(&a, "First", [&] { undo.registerUndo(&a, "Again", [&] { ran.push_back("again"); }); });
    undo.undo();
    EXPECT_EQ(undo.undoActionName(), "Again");
}

TEST(MainWindow, HandsItsUndoManagerToTheModelAndOffersUndo) {
    WindowHarness harness;
    auto manager = harness.model->windowUndoManager();
    // The model and the window must share one manager: an action registered through the model is
    // what the window's Undo offers and runs.
    ASSERT_EQ(manager, harness.window->undoManager());
    bool undone = false;
    // A null target is accepted; such an action belongs to nobody but is named and undone like the
    // others.
    manager->registerUndo(nullptr, "Cleanup", [&] { undone = true; });
    auto& actions = harness.window->actions();
    EXPECT_TRUE(actions.canUndo());
    EXPECT_EQ(actions.undoName(), "Cleanup");
    actions.undo();
    EXPECT_TRUE(undone);
    EXPECT_FALSE(actions.canUndo());
}

TEST(MainWindow, ShowsAndLogsAnnouncementsAndTogglesTheInspector) {
    WindowHarness harness;
    harness.announcer.announce("Scan finished");
    // The label is read without running the events, so an announcement has to reach the status bar
    // within the call.
    EXPECT_EQ(harness.window->statusLabel()->text(), "Scan finished");
    const auto records = harness.sink->records();
    ASSERT_FALSE(records.empty());
    // The newest record is the one checked, as opening the window may have logged something
    // before. The category comes from the logger given to the announcer in the harness.
    EXPECT_EQ(records.back().message, "Scan finished");
    EXPECT_EQ(records.back().category, "announcements");

    // The test compares with the value found and does not assume whether the inspector starts
    // shown.
    const bool before = harness.model->mapTools().showsInspector();
    harness.window->actions().toggleInspector();
    EXPECT_EQ(harness.model->mapTools().showsInspector(), !before);
}

TEST(Keyboard, FindSettingsQuitAndEscOrCloseKeyForEverySecondaryWindow) {
    WindowHarness harness;
    auto& windows = harness.shell.windows();
    MainWindow* window = harness.window;
    // Window shortcuts fire only for the active window. activateWindow() is a request to the
    // window system, so the active window is also set directly in Qt before keys are sent.
    const auto activate = [](QWidget* widget) {
        widget->activateWindow();
        QApplication::setActiveWindow(widget);
        processEvents();
    };
    activate(window);

    // Ctrl+F: the search field takes the focus.
    auto* search = window->findChild<SearchField*>();
    ASSERT_NE(search, nullptr);
    QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
    processEvents();
    EXPECT_TRUE(search->hasFocus());
    // The focus has to be known to the model too, not just to the widget.
    EXPECT_TRUE(harness.model->mapTools().isSearchFocused());

    // Ctrl+, opens Settings; Esc closes it. Ctrl+W closes the shortcuts window.
    QTest::keyClick(window, Qt::Key_Comma, Qt::ControlModifier);
    processEvents();
    QWidget* settings = windows.window("settings");
    ASSERT_NE(settings, nullptr);
    activate(settings);
    QTest::keyClick(settings, Qt::Key_Escape);
    processEvents();
    EXPECT_EQ(windows.window("settings"), nullptr);
    // The window is opened anew for each key, since the pass before has closed it.
    for (const auto& key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        QWidget* shortcuts = windows.open("keyboard-shortcuts");
        ASSERT_NE(shortcuts, nullptr);
        activate(shortcuts);
        QTest::keySequence(shortcuts, key);
        processEvents();
        EXPECT_EQ(windows.window("keyboard-shortcuts"), nullptr) << key.toString().toStdString();
    }
    // Esc in the main window is the map's and closes nothing.
    activate(window);
    QTest::keyClick(window, Qt::Key_Escape);
    processEvents();
    EXPECT_TRUE(window->isVisible());

    // Ctrl+Q quits from a secondary window too: every window closes (and is deleted).
    QPointer<MainWindow> main(window);
    QWidget* shortcuts = windows.open("keyboard-shortcuts");
    activate(shortcuts);
    QTest::keyClick(shortcuts, Qt::Key_Q, Qt::ControlModifier);
    processEvents();
    EXPECT_TRUE(!main || !main->isVisible());
    EXPECT_EQ(windows.window("keyboard-shortcuts"), nullptr);
    // The window may be deleted by now, so the harness must not keep its address. The harness's
    // destructor goes through the registry and does not need it.
    harness.window = nullptr;
}

TEST(ShortcutsWindowView, TheWindowIsSizedToTheTableAndNoLineIsCut) {
    WindowHarness harness;
    QWidget* window = harness.shell.windows().open("keyboard-shortcuts");
    ASSERT_NE(window, nullptr);
    processEvents();
    // A label narrower or lower than its size hint would cut its text. Hidden and empty labels are
    // passed over, as their size says nothing about a cut line.
    for (auto* label : window->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty()) continue;
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        EXPECT_GE(label->height(), label->sizeHint().height()) << label->text().toStdString();
    }
    EXPECT_GE(window->width(), window->minimumSizeHint().width());
}

TEST(MainWindow, TheRelativeTimeOfTheScanMovesOnEachMinute) {
    WindowHarness harness;
    AppModel& model = *harness.model;
    using namespace rules::testing;
    node_model::DiskScan scan{buildTree("/data", {file("docs/a", 10)}), {}};
    // The start is taken from the harness's clock, so the age of the scan changes only when the
    // test advances it. It has to be set before the scan is moved into the document.
    scan.info.startedAt = harness.clock->now();
    model.installDocument(std::make_shared<const ScanDocument>(
                              ScanDocument::make(std::move(scan), makeMatcher({}), model.nextRevision(), {})),
                          true);
    processEvents();
    auto* status = harness.window->findChild<QLabel*>(QStringLiteral("status"));
    auto* ticker = harness.window->findChild<QTimer*>(QStringLiteral("statusTicker"));
    ASSERT_NE(status, nullptr);
    ASSERT_NE(ticker, nullptr);
    EXPECT_TRUE(ticker->isActive());
    EXPECT_EQ(ticker->interval(), 60'000);
    const QString first = status->text();
    // Advances 180 seconds, which must read as "3 minutes ago". Moving the clock does not redraw
    // the label; that takes a tick.
    harness.clock->advance(3 * 60.0);
    // The minute's tick, due at once instead of waited for.
    ticker->setInterval(0);
    processEvents();
    ticker->setInterval(60'000);
    EXPECT_NE(status->text(), first);
    EXPECT_TRUE(status->text().contains(QStringLiteral("3 minutes ago"))) << status->text().toStdString();
}

// On the System Monitor page its line (processor, cores and memory) is the page's subtitle, up to
// date with each sample as it comes, and the status bar does not say it a second time.
TEST(MainWindow, TheSystemMonitorsLineIsThePagesSubtitleOnceAndFollowsEachSample) {
    WindowHarness harness;
    harness.model->setSection(SidebarItem::systemMonitor);
    processEvents();
    auto* subtitle = harness.window->findChild<QLabel*>(QStringLiteral("pageSubtitle"));
    auto* status = harness.window->findChild<QLabel*>(QStringLiteral("status"));
    ASSERT_NE(subtitle, nullptr);
    ASSERT_NE(status, nullptr);
    const auto& monitor = harness.model->systemMonitor();
    system_monitor::SystemSample sample;
    sample.date = harness.clock->now();
    system_monitor::MemoryUsage memory;
    // Divided by 10^9 this gives exactly 16 GB; in binary units it would come to about 14.9, and
    // the check on the ending would fail.
    memory.physical = 16'000'000'000;  // memory is shown in decimal units
    sample.memory = memory;
    monitor->apply(sample);
    // Read straight after apply() with no events in between, so the subtitle must be updated
    // within the call.
    EXPECT_EQ(subtitle->text().toStdString(), monitor->summaryLine()) << "no lag behind the sample";
    EXPECT_TRUE(subtitle->text().endsWith(QStringLiteral("16 GB"))) << subtitle->text().toStdString();
    EXPECT_EQ(status->text(), QString()) << "said once";
    harness.model->setSection(SidebarItem::largeFiles);
    processEvents();
    // Leaving the monitor's page has to bring the status line back, with the same text as the
    // subtitle; the emptiness belongs to that page alone.
    EXPECT_EQ(status->text(), subtitle->text()) << "other pages keep their status line";
}

TEST(MainWindow, TheStatusBarShowsARunningScansProgressInPlaceOfAnEarlierAnnouncement) {
    WindowHarness harness;
    AppModel& model = *harness.model;
    LiveScan live;
    live.path = "/home/u";
    // The first number is the count of entries found, shown as "123 items found", and 18'000'000
    // is the size shown as "18 MB" in decimal units.
    live.progress = scanner::ScanProgress{123, 12, 18'000'000, 1.4, false};
    struct Step {
        const char* what;
        std::function<void()> run;
        QString shown;
    };
    // The steps run in order, and each starts from the state the one before left, including
    // `live`, which they change by reference. The rule they trace: the line showing last stays
    // until the scan's own line has a new text. So "Put back 1 item." survives a repeated activity
    // and repeated progress at 456 items, and gives way when the count reaches 789.
    const std::vector<Step> steps{
        {"an earlier scan's announcement", [&] { harness.announcer.announce("Scan finished. 2 GB safe to remove."); },
         "Scan finished. 2 GB safe to remove."},
        {"a scan starts",
         [&] {
             model.scan().setLive(live);
             model.scan().setActivity(Activity::scanning);
         },
         "Scanning\u2026 \u00B7 123 items found \u00B7 18 MB"},
        {"it finds more",
         [&] {
             live.progress->entriesFound = 456;
             model.scan().setLive(live);
         },
         "Scanning\u2026 \u00B7 456 items found \u00B7 18 MB"},
        {"an announcement while it runs", [&] { harness.announcer.announce("Put back 1 item."); }, "Put back 1 item."},
        {"a signal that leaves the line as it is", [&] { model.scan().setActivity(Activity::scanning); },
         "Put back 1 item."},
        {"the same progress again", [&] { model.scan().setLive(live); }, "Put back 1 item."},
        {"the next progress",
         [&] {
             live.progress->entriesFound = 789;
             model.scan().setLive(live);
         },
         "Scanning\u2026 \u00B7 789 items found \u00B7 18 MB"},
        {"sorting into rules",
         [&] {
             // The live progress is cleared first, so the line for `analyzing` has to come from
             // the activity alone.
             model.scan().setLive(std::nullopt);
             model.scan().setActivity(Activity::analyzing);
         },
         "Sorting items into rules\u2026"},
        {"stopped without a document", [&] { model.scan().setActivity(Activity::idle); }, ""},
    };
    for (const auto& step : steps) {
        step.run();
        processEvents();
        EXPECT_EQ(harness.window->statusLabel()->text().toStdString(), step.shown.toStdString()) << step.what;
    }
}

}  // namespace
}  // namespace app
