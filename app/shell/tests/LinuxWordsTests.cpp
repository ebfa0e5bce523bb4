// Every text the windows show over a home folder as this system lays it out (caches, dependencies,
// documents, an AppImage with its menu entry and user service, a Flatpak app with its data), read
// from the widgets as a person reads them: each page the window offers with its inspector, the
// item sheets, the menus, the settings, Cleanup History, the keyboard shortcuts, the Applications page with both
// tabs and both cards, and the uninstall sheet of the AppImage from its review to its result and a
// put back. None may hold a word of the other system (the list in MacWords.h).

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <ctime>
#include <filesystem>
#include <thread>

#include "app/applications/ApplicationsFeature.h"
#include "app/applications/UninstallReviewSheet.h"
#include "app/applications/tests/ApplicationsRig.h"
#include "app/core/OfferedPages.h"
#include "app/item-sheet/ItemSheetFeature.h"
#include "app/item-sheet/ItemSheetView.h"
#include "app/settings/SettingsFeature.h"
#include "app/shell/AppShell.h"
#include "app/shell/MainWindow.h"
#include "app/shell/tests/MacWords.h"
#include "app/testing/ModelFixture.h"
#include "app/testing/ScannedHome.h"
#include "app/testing/ViewsHarness.h"

namespace app {
namespace {

using testing::ModelFixture;
using testing::ScannedHome;

ScannedHome::Options linuxHome() {
    return {.files = {{".cache/pip/http/wheels/a1/numpy.whl", 600'000},
                      {".cache/thumbnails/large/0001.png", 40'000},
                      {".cache/org.example.Tool/blob", 20'000},
                      {".config/org.example.Tool/settings.ini", 300},
                      {".npm/_cacache/index", 300'000},
                      {".var/app/org.example.Player/config/settings", 2'000},
                      {".local/share/Trash/files/old.txt", 5'000},
                      {"Projects/site/package.json", 100},
                      {"Projects/site/node_modules/x/index.js", 900'000},
                      {"Projects/tool/Cargo.toml", 100},
                      {"Projects/tool/target/debug/tool", 800'000},
                      {"Documents/Report.odt", 9'000},
                      {"Downloads/tool_1.0_amd64.deb", 400'000},
                      {"Applications/Tool-1.0-x86_64.AppImage", 700'000}},
            .asNobody = false,
            .privateFolders = {},
            .matcherTime = testing::fixtureTime + 86400.0 * 365};
}

/// Where a text was read, and the text.
struct Seen {
    std::string where;
    std::string text;
};

struct Walk {
    ModelFixture fixture;
    ScannedHome home{linuxHome()};
    std::string tool = home.root + "/Applications/Tool-1.0-x86_64.AppImage";
    std::unique_ptr<AppModel> model;
    Announcer announcer{platform::Logger("org.example.Pardle", "announcements")};
    std::unique_ptr<AppShell> shell;
    MainWindow* window = nullptr;
    QTimer dialogCloser;
    std::vector<Seen> seen;

    Walk() {
        testing::application();
        // A minute after the real time: the files made now are not changes of the future.
        fixture.clock->setNow(support::Date::fromUnix(static_cast<double>(::time(nullptr)) + 60));
        // The AppImage's menu entry and user service, and a user Flatpak app.
        app_evidence::fixtures::writeFile(home.root + "/.local/share/applications/appimagekit_9a-Tool.desktop",
                                          "[Desktop Entry]\nType=Application\nName=Tool\nExec=\"" + tool + "\"\n");
        app_evidence::fixtures::writeFile(home.root + "/.config/systemd/user/tool-sync.service",
                                          "[Service]\nExecStart=\"" + tool + "\" --sync\n");
        testing::makeFlatpak(home.root + "/.local/share/flatpak", "org.example.Player", "Player");
        auto environment = fixture.environment();
        environment.places =
            AppPlaces{rules::PathContext("/", home.root), "/", fixture.folder.path() + "/Support", std::nullopt};
        environment.scan.loadCatalog = [] {
            return support::Result<rules::RuleCatalog, rules::RuleCatalog::LoadError>(testing::realCatalog());
        };
        fillApplications(environment.applications);
        environment.applications.runningInstances = [] {
            return std::vector<ApplicationsEnvironment::RunningInstance>{};
        };
        environment.applications.stopJobs = [](const auto&) {
            return std::vector<uninstaller::BackgroundItems::Outcome>{};
        };
        environment.applications.startJobs = [](const auto&) { return 0; };
        model = std::make_unique<AppModel>(SnapshotStore{fixture.folder.path() + "/Scans"}, fixture.defaults(),
                                           std::nullopt, std::move(environment));
        ModelFixture::install(*model, home.document);
        // This system has no app-level privacy gate: access is granted, as the program finds it.
        model->settings().setAccess(FullDiskAccessStatus::granted);
        model->mapTools().setShowsInspector(true);
        shell = std::make_unique<AppShell>(*model, announcer);
        window = shell->openMainWindow();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        // A modal alert or file chooser that a page raises is answered "Cancel" at once.
        dialogCloser.setInterval(10);
        QObject::connect(&dialogCloser, &QTimer::timeout, [] {
            QWidget* modal = QApplication::activeModalWidget();
            if (qobject_cast<QMessageBox*>(modal) || qobject_cast<QFileDialog*>(modal))
                if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        });
        dialogCloser.start();
        settle();
        model->settings().setShowsOnboarding(false);
        model->settings().setShowsAccessIssues(false);
        settle();
    }
    ~Walk() {
        dialogCloser.stop();
        shell->windows().closeAll();
        testing::processEvents();
    }

    void settle() {
        for (int i = 0; i < 4; ++i) {
            fixture.runAll();
            testing::processEvents();
        }
    }
    // Part of the work runs in real processes and threads (the units an uninstall stops go through
    // the launcher), which a loaded machine may keep waiting: the walk waits for it however long it
    // takes, and the test's time-out is the only limit.
    bool settleUntil(const std::function<bool()>& done) {
        while (!done()) {
            fixture.runAll();
            testing::processEvents();
            std::this_thread::yield();
        }
        return true;
    }

    void add(const std::string& where, const QString& text) {
        if (!text.trimmed().isEmpty()) seen.push_back({where, text.toStdString()});
    }
    void addItems(const std::string& where, QAbstractItemModel* items, const QModelIndex& parent, int depth) {
        if (!items || depth > 2) return;
        const int rows = std::min(items->rowCount(parent), 200);
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < items->columnCount(parent); ++column) {
                const QModelIndex index = items->index(row, column, parent);
                for (int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole), int(Qt::AccessibleTextRole),
                                 int(Qt::AccessibleDescriptionRole)}) {
                    const QVariant value = index.data(role);
                    if (value.canConvert<QString>()) add(where, value.toString());
                }
                if (column == 0) addItems(where, items, index, depth + 1);
            }
        for (int column = 0; column < items->columnCount(parent); ++column)
            add(where, items->headerData(column, Qt::Horizontal).toString());
    }
    /// Every text of the widget and the widgets in it that a person can see or hear.
    void read(QWidget* root, const std::string& where) {
        QList<QWidget*> widgets = root->findChildren<QWidget*>();
        widgets.prepend(root);
        for (QWidget* widget : widgets) {
            if (!widget->isVisibleTo(root) && widget != root) continue;
            add(where, widget->toolTip());
            add(where, widget->accessibleName());
            add(where, widget->accessibleDescription());
            add(where, widget->windowTitle());
            if (auto* label = qobject_cast<QLabel*>(widget)) add(where, label->text());
            if (auto* button = qobject_cast<QAbstractButton*>(widget)) add(where, button->text());
            if (auto* field = qobject_cast<QLineEdit*>(widget)) add(where, field->placeholderText());
            if (auto* box = qobject_cast<QGroupBox*>(widget)) add(where, box->title());
            if (auto* combo = qobject_cast<QComboBox*>(widget))
                for (int i = 0; i < combo->count(); ++i) add(where, combo->itemText(i));
            if (auto* tabs = qobject_cast<QTabBar*>(widget))
                for (int i = 0; i < tabs->count(); ++i) add(where, tabs->tabText(i));
            if (auto* view = qobject_cast<QAbstractItemView*>(widget))
                addItems(where, view->model(), view->rootIndex(), 0);
            for (QAction* action : widget->actions()) readAction(action, where);
        }
    }
    void readAction(QAction* action, const std::string& where) {
        if (!action->isVisible()) return;
        add(where, action->text());
        add(where, action->toolTip());
        if (QMenu* menu = action->menu())
            for (QAction* inner : menu->actions()) readAction(inner, where + " > " + action->text().toStdString());
    }

    void expectNoMacWord() {
        for (const auto& [where, text] : seen)
            if (auto word = testing::macWordIn(text)) ADD_FAILURE() << where << ": \"" << *word << "\" in: " << text;
    }
};

TEST(LinuxWords, NoTextOfTheWindowsHoldsAWordOfTheOtherSystem) {
    Walk walk;
    auto& model = *walk.model;

    // Every page the window offers, with its inspector, at the root and at a selected item.
    int pages = 0;
    for (const auto page : allSidebarItems) {
        if (!isPageOffered(model, page)) continue;
        ++pages;
        model.setSection(page);
        walk.settle();
        walk.read(walk.window, "page " + std::string(rawValue(page)));
    }
    EXPECT_GE(pages, 6);
    model.setSection(SidebarItem::overview);
    for (const char* item : {".cache/pip", "Projects/site/node_modules", "Documents/Report.odt",
                             "Downloads/tool_1.0_amd64.deb", ".local/share/Trash"}) {
        model.mapTools().select(walk.home.node(item));
        walk.settle();
        walk.read(walk.window, std::string("the map with ") + item);
    }
    // The item sheet of each kind of item.
    for (const char* item : {".cache/pip", "Projects/site/node_modules", "Documents/Report.odt",
                             "Downloads/tool_1.0_amd64.deb", ".var/app/org.example.Player"}) {
        model.itemSheet().openItemSheet(walk.home.node(item));
        walk.settle();
        auto* sheet = walk.window->findChild<ItemSheetView*>();
        ASSERT_TRUE(sheet) << item;
        walk.read(sheet, std::string("item sheet of ") + item);
        model.itemSheet().setSheet(std::nullopt);
        walk.settle();
    }
    // The menus, every item and submenu.
    if (QMenuBar* bar = walk.window->menuBar())
        for (QAction* action : bar->actions()) walk.readAction(action, "menu");

    // The other windows.
    for (const char* id : {"settings", "cleanup-history", "keyboard-shortcuts"}) {
        QWidget* opened = walk.shell->windows().open(id);
        ASSERT_TRUE(opened) << id;
        walk.settle();
        if (auto* tabs = opened->findChild<QTabWidget*>())
            for (int i = 0; i < tabs->count(); ++i) {
                tabs->setCurrentIndex(i);
                walk.settle();
                walk.read(opened, std::string(id) + " " + tabs->tabText(i).toStdString());
            }
        walk.read(opened, id);
    }

    // The Applications page: both tabs, both cards.
    model.setSection(SidebarItem::applications);
    auto& applications = model.applications();
    ASSERT_TRUE(walk.settleUntil([&] {
        return applications.applicationsPage().phase == ApplicationsPage::Phase::loaded &&
               !applications.applicationsPage().isMeasuring;
    }));
    const auto* row = applications.applicationsPage().row(walk.tool);
    ASSERT_TRUE(row) << "the AppImage is listed";
    applications.mutateApplicationsPage([&](ApplicationsPage& page) { page.selection = walk.tool; });
    walk.settle();
    walk.read(walk.window, "applications, installed");
    applications.mutateApplicationsPage([](ApplicationsPage& page) { page.tab = ApplicationsPage::Tab::removed; });
    walk.settle();
    walk.read(walk.window, "applications, left behind");
    applications.mutateApplicationsPage([](ApplicationsPage& page) { page.tab = ApplicationsPage::Tab::installed; });

    // The uninstall sheet of the AppImage: checking, ready, the result, after a put back; and the
    // Flatpak app's ready sheet.
    applications.beginUninstall(walk.tool);
    walk.settle();
    auto* sheet = walk.window->findChild<UninstallReviewSheet*>();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(walk.settleUntil([&] {
        const auto& review = applications.uninstallReview();
        return review && review->phase.kind == UninstallReview::Phase::Kind::ready;
    }));
    walk.read(sheet, "uninstall sheet, ready");
    ASSERT_TRUE(applications.uninstallReview()->chosen.count(walk.tool));
    applications.confirmUninstall();
    EXPECT_EQ(applications.uninstallReview()->phase.kind, UninstallReview::Phase::Kind::running);
    ASSERT_TRUE(walk.settleUntil([&] {
        const auto& review = applications.uninstallReview();
        return review && review->phase.kind == UninstallReview::Phase::Kind::finished;
    }));
    walk.read(sheet, "uninstall sheet, result");
    applications.putBackUninstall();
    ASSERT_TRUE(walk.settleUntil([&] { return applications.uninstallReview()->putBack.has_value(); }));
    walk.read(sheet, "uninstall sheet, put back");
    applications.closeUninstallReview();
    walk.settle();
    for (const auto& listed : applications.applicationsPage().rows)
        if (listed.app.bundleID == "org.example.Player") {
            applications.beginUninstall(listed.id());
            ASSERT_TRUE(walk.settleUntil([&] {
                const auto& review = applications.uninstallReview();
                return review && review->phase.kind == UninstallReview::Phase::Kind::ready;
            }));
            if (auto* flatpakSheet = walk.window->findChild<UninstallReviewSheet*>())
                walk.read(flatpakSheet, "uninstall sheet of a Flatpak app");
            applications.closeUninstallReview();
            walk.settle();
        }

    EXPECT_GT(walk.seen.size(), 300u) << "the walk read the windows";
    walk.expectNoMacWord();
}

TEST(LinuxWords, TheListFindsWholeWordsOnly) {
    EXPECT_EQ(testing::macWordIn("Show it in Finder"), "Finder");
    EXPECT_EQ(testing::macWordIn("Your Mac is full"), "Mac");
    EXPECT_FALSE(testing::macWordIn("Docker Machine and macros"));
    EXPECT_FALSE(testing::macWordIn("Show in Files"));
    EXPECT_EQ(testing::macWordIn("Press \u2318Q"), "\u2318");
}

}  // namespace
}  // namespace app
