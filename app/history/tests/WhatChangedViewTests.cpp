// The What Changed page as the user drives it, offscreen: a real history store in a temporary
// folder, the toolbar's range picker, the daily chart, the day menu, the changes table with its
// menu and keys, and the placeholders.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/core/EmptyState.h"
#include "app/history/ChangesTable.h"
#include "app/history/DailyChart.h"
#include "app/history/SpaceHistoryFeature.h"
#include "app/history/WhatChangedView.h"
#include "app/history/tests/HistoryFixtures.h"
#include "app/map/MapToolsFeature.h"
#include "app/panel-agent/PanelAgentFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/shell/MainToolbar.h"
#include "app/testing/ViewsHarness.h"
#include "app/testing/WindowModelHarness.h"
#include "history/HistoryStore.h"

namespace app {
namespace {

using namespace app::testing;
using change_tracking::SizeRecord;

// Shows the real view over a real model and store and works it with clicks and keys. Records go
// into the store, a load brings them onto the history page, and the view draws from there; a click
// changes the model, and the view follows. Both executors are run by hand, so nothing moves until
// `settle()` is called, and a check made too early sees the old state. Records are added before
// the first `settle()`, and what a popup should do is arranged before the click that opens it.
const QString minus = QString::fromUtf8("\u2212");

// Holds the model and all it depends on. The callbacks given to the model keep a pointer to this
// object, so it must stay where it was made. The model is declared after the store, the executors
// and the folder, and is therefore destroyed before them.
struct Page {
    support::testing::TempFolder folder{"pardle-what-changed"};
    std::shared_ptr<support::ManualExecutor> main = std::make_shared<support::ManualExecutor>();
    std::shared_ptr<support::ManualExecutor> background = std::make_shared<support::ManualExecutor>();
    std::shared_ptr<support::ManualClock> clock = std::make_shared<support::ManualClock>();
    std::shared_ptr<history::HistoryStore> store;
    // Looked at each time the store is opened, so a test can set it after the constructor and
    // before the first `settle()`.
    bool storeFails = false;
    // Adds the flag itself, so turning on counts 1 and turning off counts nothing.
    int agentTurnedOn = 0;
    std::vector<std::string> scans;
    std::unique_ptr<AppModel> model;
    std::string root;

    explicit Page(bool withAgent = false) {
        // Qt needs its application object before the first widget is made.
        application();
        auto opened = history::HistoryStore::open(folder.path() + "/History");
        store = *opened;
        // Noon is later than the 9:00 at which the daily records are dated, so today's record is
        // already in the past.
        clock->setNow(nyDate(0, 12));
        AppModelEnvironment environment;
        environment.mainExecutor = main;
        environment.backgroundExecutor = background;
        environment.clock = clock;
        environment.places = AppPlaces::make(std::string("org.example.Pardle"), processEnvironment, {});
        environment.bundleIdentifier = "org.example.Pardle";
        environment.scan.loadCatalog = [] {
            return support::Result<rules::RuleCatalog, rules::RuleCatalog::LoadError>(smallCatalog());
        };
        // Hands the model the same open store that `add()` writes to, whatever folder it asks for,
        // so added records are there at its next load.
        environment.panelAgent.openHistoryStore =
            [this](const std::filesystem::path&) -> history::Result<std::shared_ptr<history::HistoryStore>> {
            // No folder can be created under `/proc`, so this gives a real error from the store
            // and not an invented one.
            if (storeFails) return history::HistoryStore::open("/proc/no-such-place/History");
            return store;
        };
        // A fixed calendar keeps days, weekdays and times independent of the time zone of the
        // computer running the tests.
        environment.spaceHistory.calendar = [] { return newYork(); };
        // Without the callback the model has no means of turning an agent on, which is how a build
        // without one looks to the page.
        if (withAgent)
            environment.panelAgent.setAgentEnabled = [this](PanelAgentFeature&, bool on) { agentTurnedOn += on; };
        // Read before the environment is moved into the model on the next line; afterwards its
        // contents can't be relied on.
        root = environment.places.context.root();
        model = std::make_unique<AppModel>(SnapshotStore{folder.path() + "/Scans"},
                                           *platform::UserDefaults::suite("org.example.Pardle", folder.path()),
                                           std::nullopt, std::move(environment));
    }

    void add(SizeRecord record) {
        // The load asks for the records of the model's own root, so a record under another would
        // be stored and never shown. The record is the function's own copy, and the caller's stays
        // as it was.
        record.root = root;
        ASSERT_TRUE(store->addSizeRecord(record));
    }

    /// What the page calls to load the history: the space history's load.
    std::function<void()> loader() {
        return [this] { model->spaceHistory().load(); };
    }

    /// Runs the model's work and the event loop until nothing is left.
    void settle() {
        // The limit of 20 rounds keeps work that queues itself again from hanging the test.
        for (int round = 0; round < 20; ++round) {
            // C++ doesn't fix which side of the plus runs first, so nothing may depend on it. What
            // one executor leaves for the other is picked up in the next round.
            const auto ran = background->runAll() + main->runAll();
            processEvents();
            // Stops after a round in which neither executor had work; the window's events were
            // handled just before.
            if (ran == 0) break;
        }
    }

    /// A week of daily records: space on every day but Dec 13; caches grow, developer data shrinks.
    void seedWeek() {
        // The numbers are available space in GB, so 500 falling to 494 over the week is 6 GB more
        // used. There is no record for day -7, so day -6 is compared with day -8.
        const std::pair<int, std::optional<std::int64_t>> days[] = {{-8, 500}, {-6, 498}, {-5, 499}, {-4, std::nullopt},
                                                                    {-3, 497}, {-2, 495}, {-1, 496}, {0, 494}};
        // Counts records and not days, so sizes change evenly across the missing day. From step 1
        // to 8, `c1` goes from 1.3 to 3.4 GB, `c2` from 2.05 to 2.4 GB and `d1` from 4.9 to 4.2
        // GB.
        int step = 0;
        for (const auto& [day, available] : days) {
            ++step;
            add(locations(
                nyDate(day, 9),
                {{"c1", 1 * GB + static_cast<std::uint64_t>(step) * 300 * MB},
                 {"c2", 2 * GB + static_cast<std::uint64_t>(step) * 50 * MB},
                 {"d1", 5 * GB - static_cast<std::uint64_t>(step) * 100 * MB}},
                available ? std::optional<std::int64_t>(*available * static_cast<std::int64_t>(GB)) : std::nullopt));
        }
    }
};

/// Chooses the menu entry with the title in the popup that the next click opens, by keys.
void chooseInNextPopup(const QString& title) {
    QTimer::singleShot(0, [title] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // A failure here leaves the timer's function only; the test itself goes on.
        ASSERT_TRUE(menu);
        for (QAction* action : menu->actions())
            if (action->text() == title) menu->setActiveAction(action);
        // Return triggers the active entry and closes the menu, which lets the waiting click
        // return.
        QTest::keyClick(menu, Qt::Key_Return);
    });
}

// A separator has no title of its own, so a dash stands for it and the grouping is compared too.
QStringList titlesOf(QMenu* menu) {
    QStringList titles;
    for (QAction* action : menu->actions()) titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return titles;
}

TEST(WhatChangedPage, AWeekWithTheDailyChartAndTheDayMenu) {
    Page page;
    page.seedWeek();
    WhatChangedView view(page.model->spaceHistory(), page.model->scan(), page.model->mapTools(), page.model->cleanup(),
                         page.model->panelAgent(), page.model->settings(), *page.model, *page.model, page.loader());
    view.resize(900, 700);
    view.show();
    // The load has been asked for but no executor has run yet, so this is the one moment when the
    // loading state can be seen.
    EXPECT_EQ(view.shownState(), WhatChangedState::Kind::loading);
    page.settle();
    ASSERT_EQ(view.shownState(), WhatChangedState::Kind::comparison);
    EXPECT_EQ(view.headline()->text(), "Used space grew by 6 GB");
    EXPECT_TRUE(view.period()->text().startsWith("Since Dec 9, 2026"));
    EXPECT_TRUE(view.chart()->isVisible());
    // The choice between kinds and folders belongs to the comparison of scans; daily records have
    // no folders to list.
    EXPECT_FALSE(view.byKind()->isVisible());

    // Five days have bars (Dec 13 has no space figures, and Dec 14 compares with it).
    auto* chart = view.chart();
    ASSERT_EQ(chart->model().bars.size(), 5u);
    // The third bar is Dec 15: clicking it chooses that day, clicking it again shows all days.
    const auto third = chart->model().bars[2].day;
    QTest::mouseClick(chart->viewport(), Qt::LeftButton, {}, chart->dayCentre(third));
    page.settle();
    EXPECT_EQ(page.model->spaceHistory().historyPage().selectedDay, nyDate(-2, 0));
    // Available space went from 497 GB on December 14 to 495 GB on December 15.
    EXPECT_EQ(view.headline()->text(), "Used space grew by 2 GB");
    EXPECT_TRUE(view.period()->text().startsWith("Tuesday, December 15: between the measurements of Mon 9:00"));
    EXPECT_EQ(view.dayPicker()->text(), "Tuesday, Dec 15");
    EXPECT_TRUE(chart->model().bars[2].isChosen);
    EXPECT_EQ(chart->model().bars[0].opacity, 0.4);
    QTest::mouseClick(chart->viewport(), Qt::LeftButton, {}, chart->dayCentre(third));
    page.settle();
    EXPECT_FALSE(page.model->spaceHistory().historyPage().selectedDay);
    EXPECT_EQ(view.dayPicker()->text(), "All Days");
    // A click on the day without a bar changes nothing.
    QTest::mouseClick(chart->viewport(), Qt::LeftButton, {}, chart->dayCentre(2));
    page.settle();
    EXPECT_FALSE(page.model->spaceHistory().historyPage().selectedDay);

    // Each bar reads as its day and its change.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(chart);
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Change in used space each day");
    // One child for each bar, not for each of the seven days, so places here match those in
    // `bars`.
    ASSERT_EQ(accessible->childCount(), 5);
    EXPECT_EQ(accessible->child(1)->text(QAccessible::Name), "Saturday, Dec 12");
    EXPECT_EQ(accessible->child(1)->text(QAccessible::Value), minus + "1 GB");
    // The first bar is December 11, measured against December 9: 500 less 498 GB.
    EXPECT_EQ(accessible->child(0)->text(QAccessible::Value), "+2 GB");

    // The day menu: all days, then the days with space figures, newest first.
    EXPECT_EQ(titlesOf(view.dayPicker()->menu()),
              (QStringList{"All Days", "-", "Thursday, Dec 17", "Wednesday, Dec 16", "Tuesday, Dec 15",
                           "Saturday, Dec 12", "Friday, Dec 11"}));
    chooseInNextPopup("Wednesday, Dec 16");
    QTest::mouseClick(view.dayPicker(), Qt::LeftButton);
    page.settle();
    EXPECT_EQ(page.model->spaceHistory().historyPage().selectedDay, nyDate(-1, 0));
    // Available space rose from 495 to 496 GB that day, so used space shrank.
    EXPECT_EQ(view.headline()->text(), "Used space shrank by 1 GB");
    chooseInNextPopup("All Days");
    QTest::mouseClick(view.dayPicker(), Qt::LeftButton);
    page.settle();
    EXPECT_FALSE(page.model->spaceHistory().historyPage().selectedDay);
}

TEST(WhatChangedPage, TheRangePickerReloadsAndTheTableKeepsCollapsedGroups) {
    Page page;
    page.seedWeek();
    WhatChangedView view(page.model->spaceHistory(), page.model->scan(), page.model->mapTools(), page.model->cleanup(),
                         page.model->panelAgent(), page.model->settings(), *page.model, *page.model, page.loader());
    view.resize(900, 700);
    view.show();
    page.settle();
    WindowActions actions;
    actions.appearance = [] { return AppAppearance::system; };
    actions.setAppearance = [](AppAppearance) {};
    actions.openWindow = [](std::string) {};
    actions.isMainWindow = [] { return true; };
    MainToolbar toolbar(*page.model, actions);
    page.model->setSection(SidebarItem::whatChanged);
    toolbar.show();
    const auto ranges = toolbar.action(ToolbarItem::historyRange)->actionGroup()->actions();
    ASSERT_EQ(ranges.size(), 3);
    // An action has no place on the screen, so the click needs the button that the toolbar made
    // for it.
    auto* monthButton = toolbar.widgetForAction(ranges[1]);
    ASSERT_TRUE(monthButton);
    QTest::mouseClick(monthButton, Qt::LeftButton);
    page.settle();
    EXPECT_EQ(page.model->spaceHistory().historyPage().range, HistoryPage::Range::month);
    // Records exist for little more than a week, yet the month lists its 30 days; a day without a
    // record keeps its place in the chart.
    EXPECT_EQ(page.model->spaceHistory().historyPage().days.size(), 30u);
    EXPECT_EQ(view.chart()->model().dayLabels.size(), 30u);

    // The table: the caches group has two rule rows under it; collapsing it by keys is kept when
    // the page hands in new rows with the same keys.
    auto* table = view.table();
    ASSERT_TRUE(table->isVisible());
    const auto caches = table->indexOf({ChangeRowKey::Kind::group, "caches"});
    ASSERT_TRUE(caches.isValid());
    EXPECT_EQ(table->rowModel()->rowCount(caches), 2);
    EXPECT_TRUE(table->isExpanded(caches));
    table->setFocus();
    // Moving the table's current row is what sets the selection in the model, checked below.
    table->setCurrentIndex(caches);
    page.settle();
    EXPECT_EQ(page.model->spaceHistory().historyPage().selection, (ChangeRowKey{ChangeRowKey::Kind::group, "caches"}));
    // In a tree view the Left key closes an open row.
    QTest::keyClick(table, Qt::Key_Left);
    // The row is looked up by its key again, because an index taken earlier may no longer be valid
    // once the rows have been replaced.
    EXPECT_FALSE(table->isExpanded(table->indexOf({ChangeRowKey::Kind::group, "caches"})));
    // Choosing a day and clearing it again gives the table new rows twice, with the caches group
    // among them.
    page.model->spaceHistory().selectDay(*page.model, nyDate(-1, 0));
    page.settle();
    page.model->spaceHistory().selectDay(*page.model, std::nullopt);
    page.settle();
    EXPECT_FALSE(table->isExpanded(table->indexOf({ChangeRowKey::Kind::group, "caches"})));
    // The change column: shrinkage in the secondary style with the minus sign.
    const auto dev = table->indexOf({ChangeRowKey::Kind::group, "dev"});
    // Column 3 holds the change; developer data went down by 100 MB a step, 700 MB in all.
    EXPECT_TRUE(dev.siblingAtColumn(3).data().toString().startsWith(minus));
    // Group and rule rows have no menu, and a double-click on them does nothing.
    EXPECT_TRUE(table->menuTitles({ChangeRowKey::Kind::group, "caches"}).isEmpty());
    EXPECT_TRUE(table->menuTitles({ChangeRowKey::Kind::rule, "c1"}).isEmpty());
    // The rectangle is measured within the viewport, so the double-click has to be sent to the
    // viewport and not to the table.
    const QRect devRect = table->visualRect(dev);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, devRect.center());
    page.settle();
    EXPECT_EQ(page.model->section(), SidebarItem::whatChanged);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // Notes for the daily ranges.
    ASSERT_FALSE(view.noteLines().empty());
    EXPECT_TRUE(view.noteLines()[0]->text().startsWith("Measured once a day"));
}

TEST(WhatChangedPage, SinceLastScanByKindAndByFolderWithTheFolderMenu) {
    Page page;
    // Two scans: a folder of the current scan grew by 1.5 GB, one appeared; the rules did not change.
    auto earlier = scanRecord(nyDate(-2), {{"/data/cache", 1 * GB}}, {{"c1", GB}});
    auto later = scanRecord(nyDate(0), {{"/data/cache", 2500 * MB}, {"/data/gone", 800 * MB}}, {{"c1", GB}});
    page.add(earlier);
    page.add(later);
    // The current scan decides which folders can be shown in the map. This one contains
    // `/data/cache` and not `/data/gone`, and the menu and key checks below rest on that.
    page.model->scan().setDocument(WindowModelHarness::document());
    std::vector<std::string> copied;
    WhatChangedView view(page.model->spaceHistory(), page.model->scan(), page.model->mapTools(), page.model->cleanup(),
                         page.model->panelAgent(), page.model->settings(), *page.model, *page.model, page.loader());
    view.resize(900, 700);
    view.show();
    page.settle();
    page.model->spaceHistory().setRange(HistoryPage::Range::sinceLastScan);
    page.settle();
    ASSERT_EQ(view.shownState(), WhatChangedState::Kind::comparison);
    // Day menu and chart work on daily measurements, so they are hidden while two scans are
    // compared.
    EXPECT_FALSE(view.dayPicker()->isVisible());
    EXPECT_FALSE(view.chart()->isVisible());
    EXPECT_TRUE(view.byKind()->isVisible());
    EXPECT_TRUE(view.period()->text().startsWith("Between the scans of Dec 15, 2026"));
    // By kind nothing changed much.
    EXPECT_EQ(view.nothingChanged()->isVisible(), true);
    EXPECT_EQ(view.nothingChanged()->titleLabel()->text(), "Nothing Changed Much");
    // By folder: the two folders, the new one "under 500 MB" before and "or more".
    QTest::mouseClick(view.byFolder(), Qt::LeftButton);
    page.settle();
    auto* table = view.table();
    ASSERT_TRUE(table->isVisible());
    const auto gone = table->indexOf({ChangeRowKey::Kind::folder, "/data/gone"});
    ASSERT_TRUE(gone.isValid());
    EXPECT_EQ(gone.siblingAtColumn(1).data().toString(), "under 500 MB");
    // The folder is 800 MB now and was somewhere under 500 MB before, so 300 MB is the least it
    // can have grown.
    EXPECT_EQ(gone.siblingAtColumn(3).data().toString(), "+300 MB or more");
    EXPECT_EQ(gone.siblingAtColumn(3).data(Qt::ToolTipRole).toString(),
              "It was under a scan's smallest listed size one time, so the change is at least this.");
    EXPECT_EQ(view.noteLines()[0]->text().left(20), "Scans list folders o");

    // The folder's menu, opened by a right-click, shows it in the overview.
    const auto cache = table->indexOf({ChangeRowKey::Kind::folder, "/data/cache"});
    ASSERT_TRUE(cache.isValid());
    // A search left over from before could hide the folder in the map, so showing it must clear
    // the text; this gives it something to clear.
    page.model->mapTools().setSearchText("blob");
    QStringList shown;
    // Set up before the event is sent, as the open menu holds up the sending until it closes.
    // `shown` is filled in from there and so has to outlive the menu.
    QTimer::singleShot(0, [&shown] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(menu);
        shown = titlesOf(menu);
        for (QAction* action : menu->actions())
            if (action->text() == "Show in Map") menu->setActiveAction(action);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    const QPoint at = table->visualRect(cache).center();
    // Sent directly to the viewport, with the place in the viewport to find the row and the place
    // on the screen to put the menu.
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
    QApplication::sendEvent(table->viewport(), &event);
    page.settle();
    EXPECT_EQ(shown, (QStringList{"Show in Map", "Show in Files", "-", "Copy Path"}));
    EXPECT_EQ(page.model->section(), SidebarItem::overview);
    EXPECT_EQ(page.model->mapTools().searchText(), "");
    const auto node = page.model->scan().document()->scan.tree.nodeAtPath("/data/cache");
    // Showing the folder also selects it: the selection must be the very node that the current
    // scan has at that path.
    EXPECT_EQ(page.model->mapTools().selection(), node);

    // Return on the folder row does the same; a folder the scan lacks does nothing.
    page.model->setSection(SidebarItem::whatChanged);
    // Section and selection are put back first, or the results of the menu would be taken for
    // those of the key.
    page.model->mapTools().setSelection(std::nullopt);
    table->setFocus();
    table->setCurrentIndex(table->indexOf({ChangeRowKey::Kind::folder, "/data/gone"}));
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(page.model->section(), SidebarItem::whatChanged);
    // A folder that can't be found in the current scan gets no menu at all, not one with disabled
    // entries.
    EXPECT_TRUE(table->menuTitles({ChangeRowKey::Kind::folder, "/data/gone"}).isEmpty());
    table->setCurrentIndex(table->indexOf({ChangeRowKey::Kind::folder, "/data/cache"}));
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(page.model->section(), SidebarItem::overview);
}

TEST(WhatChangedPage, PlaceholdersWithoutHistory) {
    {  // A store that cannot be opened.
        Page page;
        // The store is first opened when work runs in `settle()`, so the failure is in place in
        // time.
        page.storeFails = true;
        WhatChangedView view(page.model->spaceHistory(), page.model->scan(), page.model->mapTools(),
                             page.model->cleanup(), page.model->panelAgent(), page.model->settings(), *page.model,
                             *page.model, page.loader());
        view.show();
        page.settle();
        ASSERT_EQ(view.shownState(), WhatChangedState::Kind::unavailable);
        EXPECT_EQ(view.placeholder()->titleLabel()->text(), "History Isn't Available");
        EXPECT_TRUE(view.placeholder()->descriptionLabel()->text().startsWith("The history couldn't be read. Quit"));
    }
    {  // No records and no agent in the build: the button is there but disabled.
        // The page falls back to the daily range and an agent that is off, so the text offers to
        // turn it on even though the button can't.
        Page page;
        WhatChangedView view(page.model->spaceHistory(), page.model->scan(), page.model->mapTools(),
                             page.model->cleanup(), page.model->panelAgent(), page.model->settings(), *page.model,
                             *page.model, page.loader());
        view.show();
        page.settle();
        ASSERT_EQ(view.shownState(), WhatChangedState::Kind::empty);
        EXPECT_EQ(view.placeholder()->titleLabel()->text(), "Daily History Is Off");
        ASSERT_EQ(view.placeholder()->buttons().size(), 1u);
        EXPECT_FALSE(view.placeholder()->buttons()[0]->isEnabled());
    }
    {  // With an agent: the button turns it on; its failure shows under it.
        Page page(true);
        WhatChangedView view(page.model->spaceHistory(), page.model->scan(), page.model->mapTools(),
                             page.model->cleanup(), page.model->panelAgent(), page.model->settings(), *page.model,
                             *page.model, page.loader());
        view.show();
        page.settle();
        auto* button = view.placeholder()->buttons()[0];
        EXPECT_EQ(button->text(), "Turn On Daily History");
        QTest::mouseClick(button, Qt::LeftButton);
        // The callback runs during the click itself, so no `settle()` is needed. It only counts,
        // and the agent's state stays `off`; the test moves that state by hand below.
        EXPECT_EQ(page.agentTurnedOn, 1);
        page.model->panelAgent().mutateAgent([](AgentState& agent) { agent.problem = "It couldn't start."; });
        page.settle();
        auto* note = view.findChild<QLabel*>("agentProblem");
        ASSERT_TRUE(note);
        EXPECT_EQ(note->text(), "It couldn't start.");
        page.model->panelAgent().mutateAgent([](AgentState& agent) { agent.status = AgentState::Status::running; });
        page.settle();
        EXPECT_EQ(view.placeholder()->titleLabel()->text(), "History Starts Today");
        // With the agent running there is nothing to press: the first comparison needs a second
        // measurement, and the button goes away.
        EXPECT_TRUE(view.placeholder()->buttons().empty());
        // Since the last scan: scan again, not while a scan runs.
        page.model->spaceHistory().setRange(HistoryPage::Range::sinceLastScan);
        page.settle();
        EXPECT_EQ(view.placeholder()->titleLabel()->text(), "Scan Again to Compare");
        EXPECT_TRUE(view.placeholder()->buttons()[0]->isEnabled());
        // A running scan disables the button but leaves it in place, with the same placeholder
        // around it.
        page.model->scan().setActivity(Activity::scanning);
        page.settle();
        EXPECT_FALSE(view.placeholder()->buttons()[0]->isEnabled());
    }
}

}  // namespace
}  // namespace app
