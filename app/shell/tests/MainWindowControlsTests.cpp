// The real main window over a scan of a small home folder, driven control by control as a person
// would: each button of each inspector card, each Highlight box, the cleanup tray, the item sheet,
// and the keyboard paths, each followed by a move of the focus. A control replaced by the change it
// caused must not be used after it is gone (this program also runs under AddressSanitizer).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <map>
#include <set>

#include "app/core/Feedback.h"
#include "app/core/FormKit.h"
#include "app/core/OfferedPages.h"
#include "app/inspector/InspectorView.h"
#include "app/item-sheet/ItemSheetFeature.h"
#include "app/item-sheet/ItemSheetView.h"
#include "app/map/HighlightSection.h"
#include "app/map/OverviewView.h"
#include "app/map/PreviewPanel.h"
#include "app/settings/SettingsFeature.h"
#include "app/shell/AppShell.h"
#include "app/shell/Commands.h"
#include "app/shell/KeyboardShortcuts.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ShortcutsWindow.h"
#include "app/testing/ModelFixture.h"
#include "app/testing/PageViewsForTests.h"
#include "app/testing/ScannedHome.h"
#include "app/testing/ViewsHarness.h"
#include "scanner/DiskScanner.h"

namespace app {
namespace {

using testing::ModelFixture;

using testing::ScannedHome;

/// A home folder with caches, a project with its dependencies and documents, scanned for real.
ScannedHome::Options homeOptions() {
    return {.files = {{".cache/pip/http/wheel", 600'000},
                      {".npm/_cacache/index", 300'000},
                      {"proj/package.json", 100},
                      {"proj/node_modules/x/index.js", 900'000},
                      {"Documents/Report.pdf", 9'000},
                      {"Documents/notes.txt", 3'000}},
            .asNobody = false,
            .privateFolders = {},
            .matcherTime = testing::fixtureTime + 86400.0 * 365};
}

struct Window {
    /// Lets a test add seams of its own (given the home's folder) before the model is made.
    using Fill = std::function<void(AppModelEnvironment&, const std::string& homeRoot)>;

    ModelFixture fixture;
    ScannedHome home{homeOptions()};
    std::unique_ptr<AppModel> model;
    Announcer announcer{platform::Logger("org.example.Pardle", "announcements")};
    std::unique_ptr<AppShell> shell;
    MainWindow* window = nullptr;
    QTimer dialogCloser;
    std::vector<std::string> openedURLs;
    int dialogsClosed = 0;

    explicit Window(const Fill& fill = {}) {
        testing::application();
        auto environment = fixture.environment();
        environment.scan.loadCatalog = [] {
            return support::Result<rules::RuleCatalog, rules::RuleCatalog::LoadError>(testing::realCatalog());
        };
        if (fill) fill(environment, home.root);
        model = std::make_unique<AppModel>(SnapshotStore{fixture.folder.path() + "/Scans"}, fixture.defaults(),
                                           std::nullopt, std::move(environment));
        ModelFixture::install(*model, home.document);
        model->mapTools().setShowsInspector(true);
        shell = std::make_unique<AppShell>(*model, announcer);
        window = shell->openMainWindow();
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window));
        // A control that asks in a modal alert or file chooser gets "Cancel" as soon as it is up
        // (the model's sheets are closed through the model).
        dialogCloser.setInterval(10);
        QObject::connect(&dialogCloser, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!qobject_cast<QMessageBox*>(modal) && !qobject_cast<QFileDialog*>(modal)) return;
            if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                ++dialogsClosed;
                dialog->reject();
            }
        });
        dialogCloser.start();
        settle();
        // The launch's first-run guidance is not what these cases are about.
        model->settings().setShowsOnboarding(false);
        model->settings().setShowsAccessIssues(false);
        settle();
        EXPECT_FALSE(model->alert().has_value());
        inspector().context.openURL = [this](const std::string& url) { openedURLs.push_back(url); };
    }
    ~Window() {
        dialogCloser.stop();
        shell->windows().closeAll();
        testing::processEvents();
    }

    void settle() {
        for (int i = 0; i < 3; ++i) {
            fixture.runAll();
            testing::processEvents();
        }
    }
    InspectorView& inspector() { return *window->findChild<InspectorView*>(); }
    QLineEdit* searchField() {
        for (auto* field : window->findChildren<QLineEdit*>())
            if (field->isVisible() && field->placeholderText().contains("Search")) return field;
        return nullptr;
    }
    /// Moves the focus away from wherever it is (the search field, else the window).
    void moveFocus() {
        if (QLineEdit* field = searchField(); field && QApplication::focusWidget() != field) {
            field->setFocus(Qt::TabFocusReason);
        } else {
            window->setFocus(Qt::OtherFocusReason);
        }
        settle();
    }
    void closeSheets() {
        model->itemSheet().setSheet(std::nullopt);
        model->cleanup().closeCleanupReview();
        settle();
    }
    /// The visible, enabled buttons of the current inspector card, by title.
    std::vector<QString> cardButtons() {
        std::vector<QString> titles;
        for (auto* button : inspector().findChildren<QAbstractButton*>())
            if (button->isVisibleTo(&inspector()) && button->isEnabled() && !button->text().isEmpty())
                titles.push_back(button->text());
        return titles;
    }
    QAbstractButton* cardButton(const QString& title) {
        for (auto* button : inspector().findChildren<QAbstractButton*>())
            if (button->text() == title && button->isVisibleTo(&inspector()) && button->isEnabled()) return button;
        return nullptr;
    }
    /// Focuses the control and presses it with the space bar, as a keyboard user does.
    void press(QAbstractButton* button) {
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Space);
    }
    void showSubject(const std::string& relative) {
        model->setSection(SidebarItem::overview);
        model->mapTools().setSearchText(std::string());
        model->mapTools().select(home.node(relative));
        settle();
    }
};

// Each button of the card of each kind of subject: a folder with "Explained inside", a removable
// folder ("Move to Trash…", "Add to Cleanup Tray"), a cache, a document ("Copy Path").
TEST(MainWindowControls, EveryInspectorCardButtonPressedThenTheFocusMoves) {
    Window w;
    for (const std::string subject : {"", "proj/node_modules", ".cache/pip", "Documents/Report.pdf", "proj"}) {
        SCOPED_TRACE(subject);
        w.showSubject(subject);
        const auto titles = w.cardButtons();
        EXPECT_FALSE(titles.empty());
        for (const auto& title : titles) {
            SCOPED_TRACE(title.toStdString());
            w.showSubject(subject);
            QAbstractButton* button = w.cardButton(title);
            if (!button) continue;  // the card of this subject changed with an earlier press
            w.press(button);
            w.settle();
            w.moveFocus();
            w.closeSheets();
        }
    }
}

// Every page's own inspector card (a page's summary, a rule, a group, the snapshots), each of its
// buttons pressed from the keyboard and the focus moved on.
TEST(MainWindowControls, EveryPagesInspectorButtonsPressedThenTheFocusMoves) {
    testing::RegisteredPageViews views;  // every page offered, as far as views go
    Window w;
    std::vector<SidebarItem> pages = primarySidebarItems();
    for (auto parent : {SidebarItem::systemData, SidebarItem::developerData, SidebarItem::appleData})
        for (auto page : subpages(parent)) pages.push_back(page);
    int pressed = 0;
    for (const auto page : pages) {
        SCOPED_TRACE(std::string(rawValue(page)));
        w.model->setSection(page);
        w.settle();
        for (const auto& title : w.cardButtons()) {
            SCOPED_TRACE(title.toStdString());
            w.model->setSection(page);
            w.settle();
            if (QAbstractButton* button = w.cardButton(title)) {
                w.press(button);
                ++pressed;
            }
            w.settle();
            w.moveFocus();
            w.closeSheets();
        }
    }
    EXPECT_GT(pressed, 0);
}

TEST(MainWindowControls, ARowUnderExplainedInsideOpensItsSubjectWhileFocused) {
    Window w;
    w.showSubject("");
    std::vector<QString> rows;
    for (auto* button : w.inspector().findChildren<QAbstractButton*>())
        if (button->metaObject()->className() == QByteArray("app::NavigationRowButton")) rows.push_back(button->text());
    ASSERT_FALSE(rows.empty()) << "the home's card lists what is explained inside it";
    for (const auto& title : rows) {
        w.showSubject("");
        if (QAbstractButton* row = w.cardButton(title)) {
            QTest::mouseClick(row, Qt::LeftButton);
            w.settle();
            w.moveFocus();
        }
    }
}

// A highlight option's title is its box's text: a click on it ticks the box, and a title longer
// than the column wraps onto another line instead of pushing the sizes out of sight.
TEST(MainWindowControls, AHighlightTitleTicksItsBoxAndWrapsInANarrowColumn) {
    Window w;
    auto* section = w.window->findChild<HighlightSection*>();
    ASSERT_NE(section, nullptr);
    w.settle();
    ASSERT_FALSE(section->rows().empty());
    HighlightRow* row = section->rows().front();
    const HighlightID id = row->state().id;
    const bool was = row->state().isOn;
    EXPECT_EQ(row->checkBox()->accessibleName(), row->titleLabel()->text());
    QTest::mouseClick(row->titleLabel(), Qt::LeftButton);
    w.settle();
    ASSERT_FALSE(section->rows().empty());
    EXPECT_EQ(section->rows().front()->state().id, id);
    EXPECT_NE(section->rows().front()->state().isOn, was);

    row = section->rows().front();
    row->titleLabel()->setText(row->titleLabel()->text().repeated(6));
    EXPECT_LE(row->minimumSizeHint().width(), 180) << "the row would hold the column wide";
    EXPECT_GT(row->titleLabel()->heightForWidth(120), row->titleLabel()->fontMetrics().height() * 2)
        << "the title takes more lines instead";
}

TEST(MainWindowControls, EveryHighlightBoxTickedTwiceWithTheKeyboardKeepsTheFocusOnItsBox) {
    Window w;
    auto* section = w.window->findChild<HighlightSection*>();
    ASSERT_NE(section, nullptr);
    w.settle();
    const std::size_t count = section->rows().size();
    ASSERT_GT(count, 0u) << "the fixture home has highlight options";
    for (std::size_t i = 0; i < count; ++i) {
        for (int turn = 0; turn < 2; ++turn) {
            QCheckBox* box = section->rows()[i]->checkBox();
            const HighlightID id = section->rows()[i]->state().id;
            const bool was = section->rows()[i]->state().isOn;
            box->setFocus(Qt::TabFocusReason);
            QTest::keyClick(box, Qt::Key_Space);
            w.settle();
            ASSERT_EQ(section->rows().size(), count);
            EXPECT_EQ(section->rows()[i]->state().id, id);
            EXPECT_NE(section->rows()[i]->state().isOn, was);
            EXPECT_EQ(QApplication::focusWidget(), section->rows()[i]->checkBox());
        }
        w.moveFocus();
    }
}

TEST(MainWindowControls, TheCleanupTrayFillsFromTheCardAndItsButtonsWorkWhileFocused) {
    Window w;
    w.showSubject("proj/node_modules");
    QAbstractButton* add = w.cardButton("Add to Cleanup Tray");
    ASSERT_NE(add, nullptr);
    w.press(add);
    w.settle();
    EXPECT_TRUE(w.model->mapTools().isInTray(w.home.node("proj/node_modules")));
    w.moveFocus();
    auto* tray = w.window->findChild<TrayBar*>();
    ASSERT_NE(tray, nullptr);
    for (const QString& title : {QStringLiteral("Review\u2026"), QStringLiteral("Empty Tray")}) {
        SCOPED_TRACE(title.toStdString());
        QAbstractButton* button = nullptr;
        for (auto* candidate : tray->findChildren<QAbstractButton*>())
            if (candidate->text() == title) button = candidate;
        ASSERT_NE(button, nullptr);
        if (button->isEnabled()) w.press(button);
        w.settle();
        w.moveFocus();
    }
    EXPECT_FALSE(w.model->mapTools().isInTray(w.home.node("proj/node_modules")));
}

TEST(MainWindowControls, TheItemSheetsControlsPressedThenTheFocusMoves) {
    Window w;
    w.showSubject("Documents");
    w.model->itemSheet().openItemSheet(w.home.node("Documents"));
    w.settle();
    auto* sheet = w.window->findChild<ItemSheetView*>();
    ASSERT_NE(sheet, nullptr);
    std::vector<QString> titles;
    for (auto* button : sheet->findChildren<QAbstractButton*>())
        if (button->isVisibleTo(sheet) && button->isEnabled() && !button->text().isEmpty())
            titles.push_back(button->text());
    ASSERT_FALSE(titles.empty());
    for (const auto& title : titles) {
        SCOPED_TRACE(title.toStdString());
        if (!w.model->itemSheet().itemSheetNode()) w.model->itemSheet().openItemSheet(w.home.node("Documents"));
        w.settle();
        sheet = w.window->findChild<ItemSheetView*>();
        if (!sheet) continue;
        for (auto* button : sheet->findChildren<QAbstractButton*>()) {
            if (button->text() != title || !button->isVisibleTo(sheet) || !button->isEnabled()) continue;
            w.press(button);
            break;
        }
        w.settle();
        w.moveFocus();
    }
    w.closeSheets();
}

TEST(MainWindowControls, CopyPathThenShowDetailsFromTheKeyboard) {
    Window w;
    w.showSubject("Documents/Report.pdf");
    QAbstractButton* copy = w.cardButton("Copy Path");
    ASSERT_NE(copy, nullptr);
    w.press(copy);
    w.settle();
    EXPECT_EQ(w.fixture.copied, std::vector<std::string>{w.home.root + "/Documents/Report.pdf"});
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w.window, Qt::Key_I,
                    Qt::ControlModifier);
    w.settle();
    EXPECT_EQ(w.model->itemSheet().itemSheetNode(), w.home.node("Documents/Report.pdf"));
    w.moveFocus();
    w.closeSheets();
}

TEST(MainWindowControls, SearchFieldThenTabThenSpace) {
    Window w;
    QLineEdit* field = w.searchField();
    ASSERT_NE(field, nullptr);
    field->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(field, "n");
    w.settle();
    for (int i = 0; i < 6; ++i) {
        QWidget* focused = QApplication::focusWidget() ? QApplication::focusWidget() : w.window;
        QTest::keyClick(focused, Qt::Key_Tab);
        w.settle();
        focused = QApplication::focusWidget() ? QApplication::focusWidget() : w.window;
        QTest::keyClick(focused, Qt::Key_Space);
        w.settle();
        w.closeSheets();
    }
}

/// Every key the shortcuts window lists, pressed on the real window as a person would, does what
/// the window says; each key is bound once (a key bound twice does nothing on a desktop).
TEST(MainWindowControls, EveryListedShortcutDoesWhatTheTableSays) {
    // A scan and a folder's rescan start off the main thread, through the model's executors: what
    // they were asked is looked at once those have run. A scan started by its key is refused (the
    // shown scan stays for the keys after it); the one that Stop ends is a real one of the home.
    std::vector<std::string> scanned;
    bool startsScans = false;
    std::shared_ptr<scanner::ScanSession> session;
    std::vector<NodeID> rescanned;
    Window w([&](AppModelEnvironment& environment, const std::string& root) {
        environment.scan.startScan = [&, root](const std::string& path, const scanner::ScanOptions& options)
            -> support::Result<std::shared_ptr<scanner::ScanSession>, scanner::ScanError> {
            scanned.push_back(path);
            if (!startsScans) return support::unexpected(scanner::ScanError::cancelled());
            auto started = scanner::DiskScanner::start(root, options);
            if (started) session = *started;
            return started;
        };
        environment.scan.rescanScannedFolder = [&](const node_model::DiskScan&, NodeID node,
                                                   const scanner::ScanOptions&, std::stop_token)
            -> support::Result<std::pair<node_model::DiskScan, node_model::NodeIDMap>, scanner::ScanError> {
            rescanned.push_back(node);
            return support::unexpected(scanner::ScanError::cancelled());
        };
    });
    AppModel& model = *w.model;
    const auto press = [&](const QKeySequence& keys) {
        QWidget* focused = QApplication::focusWidget() ? QApplication::focusWidget() : w.window;
        QTest::keySequence(focused, keys);
        w.settle();
    };
    const auto home = [&] {
        w.closeSheets();
        model.setSection(SidebarItem::overview);
        model.mapTools().setSearchText(std::string());
        // A closed sheet leaves no window active here, where no window manager gives it back.
        w.window->activateWindow();
        QApplication::setActiveWindow(w.window);
        w.window->setFocus(Qt::OtherFocusReason);
        w.settle();
    };
    // What each listed shortcut does, by the keys the window lists.
    std::map<std::string, std::function<void(const QKeySequence&)>> checks;
    checks[nativeKeyText("Ctrl+Up")] = [&](const QKeySequence& keys) {
        model.mapTools().focusFolder(w.home.node("proj"));
        w.settle();
        press(keys);
        EXPECT_EQ(model.mapTools().mapFocus(), NodeID::root);
    };
    checks[nativeKeyText("Ctrl+Down")] = [&](const QKeySequence& keys) {
        model.mapTools().select(w.home.node("proj"));
        w.settle();
        press(keys);
        EXPECT_EQ(model.mapTools().mapFocus(), w.home.node("proj"));
    };
    checks[nativeKeyText("Ctrl+Shift+L")] = [&](const QKeySequence& keys) {
        const bool before = model.mapTools().showsList();
        press(keys);
        EXPECT_NE(model.mapTools().showsList(), before);
        press(keys);
        EXPECT_EQ(model.mapTools().showsList(), before);
    };
    checks[nativeKeyText("Ctrl+F")] = [&](const QKeySequence& keys) {
        press(keys);
        EXPECT_TRUE(model.mapTools().isSearchFocused());
        // Down from the search field reaches the results.
        QTest::keyClicks(QApplication::focusWidget(), "index");
        w.settle();
        ASSERT_FALSE(model.mapTools().searchResults().empty());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        w.settle();
        auto* table = qobject_cast<QTableView*>(QApplication::focusWidget());
        ASSERT_NE(table, nullptr) << "the results take the focus";
        EXPECT_EQ(table->currentIndex().row(), 0);
    };
    checks[nativeKeyText("Ctrl+Backspace")] = [&](const QKeySequence& keys) {
        model.mapTools().select(w.home.node(".cache/pip"));
        w.settle();
        ASSERT_FALSE(model.cleanup().review().has_value());
        press(keys);
        // The review of the selected item opens over the window; it is closed for the next key.
        EXPECT_TRUE(model.cleanup().review().has_value());
        w.closeSheets();
    };
    checks[nativeKeyText("Ctrl+Shift+R")] = [&](const QKeySequence& keys) {
        model.mapTools().select(w.home.node("Documents/Report.pdf"));
        w.settle();
        const auto before = w.fixture.revealed.size();
        press(keys);
        EXPECT_EQ(w.fixture.revealed.size(), before + 1);
    };
    checks[nativeKeyText("Ctrl+Y")] = [&](const QKeySequence& keys) {
        model.mapTools().select(w.home.node("Documents/Report.pdf"));
        w.settle();
        press(keys);
        EXPECT_TRUE(model.mapTools().quickLookRequest().has_value());
        model.mapTools().setQuickLookRequest(std::nullopt);
        // The preview is closed, as a person would, before the next key.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (qobject_cast<PreviewPanel*>(window)) window->close();
        w.settle();
    };
    checks[nativeKeyText("Ctrl+I")] = [&](const QKeySequence& keys) {
        model.mapTools().select(w.home.node("Documents/Report.pdf"));
        w.settle();
        ASSERT_FALSE(model.itemSheet().sheet().has_value());
        press(keys);
        EXPECT_TRUE(model.itemSheet().sheet().has_value());
    };
    checks[nativeKeyText("Ctrl+O")] = [&](const QKeySequence& keys) {
        press(keys);
        EXPECT_GE(w.dialogsClosed + (model.settings().showsFolderPicker() ? 1 : 0), 1);
        model.settings().setShowsFolderPicker(false);
    };
    checks[nativeKeyText("Ctrl+Alt+R")] = [&](const QKeySequence& keys) {
        model.mapTools().select(w.home.node("proj"));
        w.settle();
        rescanned.clear();
        press(keys);
        EXPECT_EQ(rescanned, std::vector<NodeID>{w.home.node("proj")});
        EXPECT_FALSE(model.scan().isUpdatingScan());
    };
    const auto untilIdle = [&] {
        for (int i = 0; i < 500 && model.scan().activity() != Activity::idle; ++i) w.settle();
        ASSERT_EQ(model.scan().activity(), Activity::idle);
    };
    checks[nativeKeyText("Ctrl+R")] = [&](const QKeySequence& keys) {
        scanned.clear();
        press(keys);
        untilIdle();
        EXPECT_EQ(scanned, std::vector<std::string>{model.environment().places.scanRoot});
    };
    checks[nativeKeyText("Ctrl+.")] = [&](const QKeySequence& keys) {
        // Stop, while a scan runs: the work is run a step at a time until the scanner is started,
        // before the scan can end by itself.
        session.reset();
        startsScans = true;
        model.scan().scan(model.environment().places.scanRoot);
        while (!session && (w.fixture.main->runOne() || w.fixture.background->runOne())) {
        }
        startsScans = false;
        ASSERT_TRUE(session);
        ASSERT_EQ(model.scan().activity(), Activity::scanning);
        press(keys);
        EXPECT_TRUE(session->isCancelled());
        untilIdle();
    };
    checks[nativeKeyText("Ctrl+/")] = [&](const QKeySequence& keys) {
        press(keys);
        QWidget* shortcuts = w.shell->windows().window("keyboard-shortcuts");
        ASSERT_NE(shortcuts, nullptr);
        shortcuts->close();
        w.settle();
        w.window->activateWindow();
        QApplication::setActiveWindow(w.window);
        w.settle();
    };

    const auto groups = keyboardShortcutGroups(nativeKeyText, offeredPages(model),
                                               Feedback::siteAddress(platform::BundleInfo::main()).has_value());
    // The map's own keys are the map's (its tests press them); the menus' keys are pressed here.
    std::set<std::string> pressed;
    for (std::size_t g = 1; g < groups.size(); ++g) {
        for (const auto& shortcut : groups[g].shortcuts) {
            SCOPED_TRACE(shortcut.keys + " " + shortcut.action);
            if (shortcut.keys.find("\u2013") != std::string::npos || shortcut.keys.find(", ") != std::string::npos) {
                // The page keys: each offered page's number opens it.
                for (std::size_t position = 1; const auto page : primarySidebarItems()) {
                    const std::string keys = nativeKeyText(pageShortcut(position++));
                    if (!isPageOffered(model, page)) continue;
                    home();
                    model.setSection(page == SidebarItem::overview ? SidebarItem::systemMonitor
                                                                   : SidebarItem::overview);
                    w.settle();
                    press(QKeySequence::fromString(QString::fromStdString(keys), QKeySequence::NativeText));
                    EXPECT_EQ(model.section(), page) << keys;
                    pressed.insert(keys);
                }
                continue;
            }
            const auto check = checks.find(shortcut.keys);
            ASSERT_NE(check, checks.end()) << "a listed key without a check";
            home();
            check->second(QKeySequence::fromString(QString::fromStdString(shortcut.keys), QKeySequence::NativeText));
            pressed.insert(shortcut.keys);
        }
    }
    EXPECT_GE(pressed.size(), 12u);

    // Each key sequence is bound once across the window's actions and shortcuts: a second binding
    // makes the key ambiguous, and it does nothing at all.
    std::map<QString, int> bound;
    for (QAction* action : w.window->findChildren<QAction*>())
        for (const QKeySequence& keys : action->shortcuts())
            if (!keys.isEmpty() && action->isVisible()) ++bound[keys.toString(QKeySequence::PortableText)];
    for (const auto& [keys, count] : bound) EXPECT_EQ(count, 1) << keys.toStdString();
    // The desktop's standard keys that equal ours are dropped, not bound a second time.
    EXPECT_EQ(uniqueShortcuts(
                  {QKeySequence(QStringLiteral("Ctrl+Q")), QKeySequence(QStringLiteral("Ctrl+Q")), QKeySequence()}),
              QList<QKeySequence>{QKeySequence(QStringLiteral("Ctrl+Q"))});
}

}  // namespace
}  // namespace app
