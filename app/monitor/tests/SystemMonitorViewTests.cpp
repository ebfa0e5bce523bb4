// The System Monitor page's widgets over a scripted monitor: cards clicked and chosen from the
// keyboard, the table sorted from its header, searched, its rows revealed and their menu used.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <cmath>

#include "app/core/ViewFactories.h"
#include "app/monitor/MeterCard.h"
#include "app/monitor/MeterDetail.h"
#include "app/monitor/SystemMonitorView.h"
#include "app/monitor/tests/SystemMonitorFixtures.h"
#include "app/testing/ViewsHarness.h"

using namespace app;
using namespace app::monitor_tests;
using Meter = SystemMonitorModel::Meter;
using system_monitor::ProcessFamily;

namespace {

// The page's clock starts here and the samples are dated from here, independent of the real time.
const support::Date start{800000000.0};

/// A monitor over a script of samples, its loop's samples kept until the test runs them, with the
/// file manager, the clipboard and the page changes recorded.
struct Page {
    support::ManualClock clock{start};
    std::shared_ptr<support::ManualExecutor> main = std::make_shared<support::ManualExecutor>();
    // The recorders are declared before the monitor and the view, whose callbacks write into them,
    // so they are still alive while those two are destroyed.
    std::vector<std::string> revealed;
    std::vector<std::string> copied;
    std::vector<SidebarItem> pages;
    int launched = 0;
    std::unique_ptr<SystemMonitorModel> monitor;
    std::unique_ptr<SystemMonitorView> view;

    // The callbacks capture this, so a Page has to stay where it was built; its unique_ptr members
    // and its own destructor rule out copying and moving it.
    explicit Page(std::vector<system_monitor::SystemSample> samples = {}) {
        // Qt needs the application object before the first widget is made, so this comes ahead of
        // the view.
        app::testing::application();
        SystemMonitorEnvironment environment;
        environment.sampler =
            std::make_shared<ScriptedSampler>(cpuInfo(std::string("Test CPU"), 4), std::move(samples), unowned(clock));
        environment.mainExecutor = main;
        environment.clock = unowned(clock);
        environment.revealInFileManager = [this](const std::string& url) { revealed.push_back(url); };
        // The name given here ends up in the row menu, as "Open System Monitor".
        environment.findProcessMonitor = [] {
            return std::optional<platform::DesktopApp>(platform::DesktopApp{"System Monitor", {"true"}});
        };
        // The comma expression counts the request and then reports success, so nothing is really
        // started.
        environment.launch = [this](const platform::DesktopApp&) { return ++launched, true; };
        // Fixed load averages, available without a sample. The detail therefore lists that fact
        // before the first reading.
        environment.loadAverages = [] { return std::optional<std::vector<double>>({1.0, 0.5, 0.25}); };
        monitor = std::make_unique<SystemMonitorModel>(std::move(environment));
        ProcessTableActions actions;
        actions.showPage = [this](SidebarItem page) { pages.push_back(page); };
        actions.copyToClipboard = [this](const std::string& text) { copied.push_back(text); };
        view = std::make_unique<SystemMonitorView>(*monitor, std::move(actions));
        view->resize(1000, 800);
    }
    // The view refers to the monitor and goes first; then the loop is stopped while the model
    // still exists.
    ~Page() {
        view.reset();
        monitor->stop();
    }
    // Widgets are found by object name. Renaming one in the view makes findChild return null, and
    // the tests then fail on that pointer.
    QTableView* table() const { return view->findChild<QTableView*>("processes"); }
    QLineEdit* search() const { return view->findChild<QLineEdit*>("processSearch"); }
    // Reads the table's own model, so the ids come in the order and with the filter the user sees.
    std::vector<std::string> shownIds() const {
        std::vector<std::string> ids;
        for (const auto& row : view->processTable()->model()->rows()) ids.push_back(row.id);
        return ids;
    }
    // Clicks the middle of the section: one that starts at 200 and is 80 wide is hit at 240. Close
    // to an edge the header could take the press as the start of resizing a column.
    void clickHeader(int column) const {
        QHeaderView* header = table()->horizontalHeader();
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }
    // The row is a position among the rows as shown, after sorting and filtering. It has to be
    // scrolled into view, because the click goes to a place in the viewport.
    void clickRow(int row) const {
        const QRect cell = table()->visualRect(table()->model()->index(row, 1));
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, cell.center());
    }
};

// Four rows whose order depends on the sort. By processor, 0.3 puts Firefox first, ahead of
// Ollama's 0.2, and 0.01 puts it third, behind Spotlight's 0.05. By memory Ollama leads with 4000
// MiB against 900. The orphan, at 0.001, is last by processor either way.
system_monitor::SystemSample busySample(support::Date date, double firefoxCpu) {
    auto s = sampleAt(date);
    // Four core loads, matching the four cores of the page's processor info.
    system_monitor::CPULoad cpu{0.5, 0.4, 0.1, {0.5, 0.5, 0.5, 0.5}};
    s.cpu = cpu;
    system_monitor::MemoryUsage memory;
    memory.physical = 8'000'000'000;  // memory is shown in decimal units
    memory.app = 2'000'000'000;
    // Raised pressure, so the memory card wants attention and its caption reads "Tight".
    memory.pressure = system_monitor::MemoryPressure::warning;
    s.memory = memory;
    auto noPath = usage("name:orphan", "orphan", 0.001, 1 << 20);
    // A bare name instead of an absolute path makes this the row that cannot be revealed.
    noPath.path = "orphan";
    // The u suffix matters: 4000u << 20 is 4,194,304,000, which fits 32 unsigned bits but not 32
    // signed ones, and from 4096u on the shift would wrap.
    s.processes = std::vector<system_monitor::ProcessUsage>{
        usage("app:firefox", "firefox", firefoxCpu, 900u << 20),
        usage("family:ollama", "ollama", 0.2, 4000u << 20, ProcessFamily::ollama),
        usage("family:spotlight", "tracker-miner-fs-3", 0.05, 100u << 20, ProcessFamily::spotlight),
        noPath,
    };
    return s;
}

}  // namespace

using SystemMonitorViewTest = EnglishTest;

// Follows one selection through the parts that have to agree: the model's meter, the checked card,
// the table's sort and the chart on top.
TEST_F(SystemMonitorViewTest, CardsSelectTheirMeterByClickAndKey) {
    Page page;
    page.view->show();
    page.monitor->apply(busySample(start, 0.3));
    MeterCard* memory = page.view->card(Meter::memory);
    MeterCard* cpu = page.view->card(Meter::cpu);
    ASSERT_TRUE(memory && cpu);
    EXPECT_TRUE(cpu->isChecked());
    EXPECT_EQ(memory->accessibleName(), "Memory");
    EXPECT_EQ(memory->accessibleDescription(), "2 GB of 8 GB. Pressure: Tight");
    EXPECT_TRUE(memory->card().needsAttention);
    EXPECT_EQ(page.shownIds().front(), "app:firefox");

    // The click reaches the model, and the check marks, the table and the chart are then read back
    // from the widgets.
    QTest::mouseClick(memory, Qt::LeftButton);
    EXPECT_EQ(page.monitor->meter(), Meter::memory);
    EXPECT_TRUE(memory->isChecked());
    EXPECT_FALSE(cpu->isChecked());
    // The memory meter sorts the table by memory, and shows its own chart with the memory bar.
    EXPECT_EQ(page.shownIds().front(), "family:ollama");
    auto* charts = page.view->detail()->findChild<QStackedWidget*>("charts");
    EXPECT_EQ(charts->currentWidget()->objectName(), "chart-memory");
    EXPECT_TRUE(charts->currentWidget()->findChild<MemoryBarView*>("memoryBar")->bar().has_value());

    // Clicking the selected card again changes nothing, not even a sort the user chose.
    page.clickHeader(ProcessTableModel::name);
    // Remembers the sort by name, which differs from the sort by memory that selecting the card
    // brought. If the second click selected the meter afresh, the user's choice would be lost.
    const auto sorted = page.monitor->sortOrder();
    QTest::mouseClick(memory, Qt::LeftButton);
    // An ordinary checkable button would be switched off by a second click; a selected card has to
    // stay checked.
    EXPECT_TRUE(memory->isChecked());
    EXPECT_EQ(page.monitor->sortOrder(), sorted);

    // A card too narrow for "2 GB of 8 GB" shows the memory in use whole, not "2 GB of…".
    EXPECT_EQ(memory->shownValue(), QStringLiteral("2 GB of 8 GB"));
    // Kept so that the card can get its width back before the checks that follow.
    const int wide = memory->width();
    memory->setFixedWidth(110);
    EXPECT_EQ(memory->shownValue(), QStringLiteral("2 GB"));
    // The width available is 110 - 24 = 86 pixels, so measured in the card's own font the text may
    // be about 55 pixels wide.
    EXPECT_LE(QFontMetrics(memory->font()).horizontalAdvance(memory->shownValue()) * 1.55, 110 - 24);
    // setFixedWidth sets both the minimum and the maximum, so both have to be released; otherwise
    // the resize below would be held at 110.
    memory->setMinimumWidth(0);
    memory->setMaximumWidth(QWIDGETSIZE_MAX);
    memory->resize(wide, memory->height());

    // Space on a focused card selects it.
    page.view->card(Meter::network)->setFocus();
    QTest::keyClick(page.view->card(Meter::network), Qt::Key_Space);
    EXPECT_EQ(page.monitor->meter(), Meter::network);
    EXPECT_EQ(charts->currentWidget()->objectName(), "chart-network");
}

// Nothing here starts or stops the monitor directly: showing and hiding the widget has to do it,
// so a hidden page takes no samples.
TEST_F(SystemMonitorViewTest, ShowingThePageRunsTheLoopAndHidingStopsIt) {
    Page page({busySample(start, 0.3)});
    page.view->show();
    EXPECT_TRUE(page.monitor->isRunning());
    page.view->hide();
    EXPECT_FALSE(page.monitor->isRunning());
}

// A first click on the name column sorts upwards and a second one reverses it, while the processor
// column starts with the largest. The sort is checked in the model and, through the ids, in the
// table.
TEST_F(SystemMonitorViewTest, HeaderClicksSortAndTheSelectionFollowsItsRow) {
    Page page;
    page.view->show();
    page.monitor->apply(busySample(start, 0.3));
    auto* count = page.view->findChild<QLabel*>("rowCount");
    EXPECT_EQ(count->text(), "4 rows");

    page.clickHeader(ProcessTableModel::name);
    EXPECT_EQ(page.monitor->sortOrder(), (std::vector<ProcessSort>{{ProcessSort::Key::title, false}}));
    EXPECT_EQ(page.shownIds().front(), "app:firefox");
    page.clickHeader(ProcessTableModel::name);
    EXPECT_EQ(page.monitor->sortOrder().front().descending, true);
    page.clickHeader(ProcessTableModel::cpu);
    EXPECT_EQ(page.monitor->sortOrder(), (std::vector<ProcessSort>{{ProcessSort::Key::cpu, true}}));
    EXPECT_EQ(page.shownIds(),
              (std::vector<std::string>{"app:firefox", "family:ollama", "family:spotlight", "name:orphan"}));

    // Select Ollama; a sample that moves Firefox below it keeps Ollama selected.
    page.clickRow(1);
    EXPECT_EQ(page.monitor->selection(), "family:ollama");
    // At 0.01 Firefox falls from first to third, and Ollama moves from row 1 to row 0.
    page.monitor->apply(busySample(start.adding(2), 0.01));
    EXPECT_EQ(page.shownIds().front(), "family:ollama");
    // The table's own selection is separate from the model's selected id, so the view has to move
    // it to the row where that id now is.
    const auto selected = page.table()->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.front().row(), 0);
    // The cells as the table words them.
    auto* model = page.table()->model();
    // A share of 0.2 is shown without decimals, and 0.05, being under 10%, with one.
    EXPECT_EQ(model->index(0, ProcessTableModel::cpu).data().toString(), "20%");
    EXPECT_EQ(model->index(1, ProcessTableModel::cpu).data().toString(), "5.0%");
}

// The header's arrow points the way the values run: down while the largest come first (the default
// processor sort), up once sorted the other way.
TEST_F(SystemMonitorViewTest, TheSortArrowPointsTheWayTheRowsAreSorted) {
    Page page;
    page.view->show();
    page.monitor->apply(busySample(start, 0.3));
    QHeaderView* header = page.table()->horizontalHeader();
    // Limits the pictures to the processor column's header, so that a change elsewhere in the
    // header cannot count as part of the arrow.
    const QRect section(header->sectionViewportPosition(ProcessTableModel::cpu), 0,
                        header->sectionSize(ProcessTableModel::cpu), header->height());
    const auto grab = [&] { return header->viewport()->grab(section).toImage(); };
    // The arrow: where the header drawn for one order differs from it drawn for the other; it points
    // down when its rows of dark pixels are widest at the top.
    const auto arrowPointsDown = [&](const QImage& shown, const QImage& other) {
        // Grows to enclose the pixels in which the two pictures differ. With identical pictures it
        // stays empty, the loops below find no rows, and the check for a drawn arrow fails.
        QRect box;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (shown.pixel(x, y) != other.pixel(x, y)) box |= QRect(x, y, 1, 1);
        // The reference shade is taken just outside the box, on its left, or on its right when the
        // box touches the picture's left edge.
        const int background = qGray(shown.pixel(box.left() > 0 ? box.left() - 1 : box.right() + 1, box.top()));
        std::vector<int> widths;
        for (int y = box.top(); y <= box.bottom(); ++y) {
            int dark = 0;
            // A pixel counts as dark when it is more than 40 grey levels below the background,
            // which leaves out the faint pixels of smoothed edges.
            for (int x = box.left(); x <= box.right(); ++x) dark += qGray(shown.pixel(x, y)) < background - 40;
            // Rows without dark pixels are skipped: the box covers both arrows, so it can include
            // rows in which this one draws nothing.
            if (dark > 0) widths.push_back(dark);
        }
        // An EXPECT and not an ASSERT, because a failing ASSERT returns without a value and would
        // not compile in a lambda that returns bool.
        EXPECT_GE(widths.size(), 2u) << "an arrow is drawn";
        // Widths of 7, 5, 3, 1 from top to bottom point down, and 1, 3, 5, 7 point up.
        return !widths.empty() && widths.front() > widths.back();
    };
    ASSERT_TRUE(page.monitor->sortOrder().front().descending);
    EXPECT_EQ(page.monitor->sortOrder().front().key, ProcessSort::Key::cpu);
    EXPECT_EQ(page.shownIds().front(), "app:firefox");
    // Has to be taken before the click, which turns the order round and redraws the arrow.
    const QImage largestFirst = grab();
    page.clickHeader(ProcessTableModel::cpu);
    ASSERT_FALSE(page.monitor->sortOrder().front().descending);
    const QImage smallestFirst = grab();
    EXPECT_TRUE(arrowPointsDown(largestFirst, smallestFirst)) << "largest first: the arrow points down";
    EXPECT_FALSE(arrowPointsDown(smallestFirst, largestFirst)) << "smallest first: up";
}

// The figures of the "% CPU", "Memory" and "Processes" columns are drawn with digits of one width,
// so that they line up down the column, also where the desktop's font has digits of varying width.
TEST_F(SystemMonitorViewTest, FiguresAreDrawnWithDigitsOfOneWidth) {
    // The application's font and the font database are used before a Page exists, so the
    // application has to be made here.
    app::testing::application();
    // Compares the widths of 1 to 9 with that of 0, allowing 0.01 for rounding in the metrics.
    const auto even = [](const QFont& font) {
        const QFontMetricsF metrics(font);
        for (char digit = '1'; digit <= '9'; ++digit)
            if (std::abs(metrics.horizontalAdvance(QLatin1Char(digit)) - metrics.horizontalAdvance(QLatin1Char('0'))) >
                0.01)
                return false;
        return true;
    };
    // The application's font is shared by the whole test program, so it is kept here and put back
    // at the end.
    const QFont before = QApplication::font();
    std::vector<QFont> fonts{before};
    // A font of this machine whose digits differ in width, where there is one.
    for (const QString& family : QFontDatabase::families()) {
        // The search stops at the first family whose digits vary, since one such font is enough to
        // show the effect.
        const QFont candidate(family, 10);
        if (!even(candidate)) {
            fonts.push_back(candidate);
            break;
        }
    }
    for (const QFont& font : fonts) {
        SCOPED_TRACE(font.family().toStdString());
        // Set before the page is built, so that its widgets and the table's model start out with
        // this font.
        QApplication::setFont(font);
        Page page;
        page.monitor->apply(busySample(start, 0.3));
        auto* model = page.table()->model();
        // Asks the model for the font of the cells in the first row, so the check does not depend
        // on how they are painted.
        for (const int column : {ProcessTableModel::cpu, ProcessTableModel::memory, ProcessTableModel::processes})
            EXPECT_TRUE(even(model->index(0, column).data(Qt::FontRole).value<QFont>())) << column;
    }
    QApplication::setFont(before);
    // The usual font has been checked by now. The skip tells that the harder case could not be
    // tried, where a pass would hide it.
    if (fonts.size() == 1) GTEST_SKIP() << "no font with digits of varying width on this machine";
}

// In the main window at its first size (1280 wide, the sidebar and the inspector beside the page),
// the memory card's value is drawn whole, and every fact of the memory has the lines it needs.
TEST_F(SystemMonitorViewTest, TheMemoryCardAndItsFactsFitAtTheWindowsFirstSize) {
    auto sample = busySample(start, 0.3);
    // In use are 7.5 + 2 + 1 = 10.5 GB, apps, wired and compressed together; the 3 GB of cached
    // files are not counted. The value is longer than a round "2 GB of 8 GB", which makes the fit
    // harder.
    system_monitor::MemoryUsage memory;
    memory.physical = 16'000'000'000;
    memory.app = 7'500'000'000;
    memory.wired = 2'000'000'000;
    memory.compressed = 1'000'000'000;
    memory.cached = 3'000'000'000;
    memory.swapUsed = 512'000'000;
    sample.memory = memory;
    Page page({sample});
    // Leaves 600 pixels for the page once the 280 and 400 beside it are taken off.
    page.view->resize(1280 - 280 - 400, 760);
    page.view->show();
    page.monitor->apply(sample);
    page.monitor->setMeter(Meter::memory);
    // Lets pending layout work finish, since the sizes measured below would otherwise be those
    // from before the meter changed.
    app::testing::processEvents();
    auto* card = page.view->card(Meter::memory);
    const QString value = QString::fromStdString(card->card().value);
    EXPECT_EQ(value, QStringLiteral("10.5 GB of 16 GB"));
    // Measures the text in the font the card says it uses for this value, against the card's width
    // less 24.
    EXPECT_LE(QFontMetricsF(card->shownValueFont(value)).horizontalAdvance(value), card->width() - 24)
        << "drawn whole in a card " << card->width() << " wide";
    int facts = 0;
    for (auto* fact : page.view->findChildren<QLabel*>("factValue")) {
        // Hidden labels have no settled size worth measuring, so they are neither checked nor
        // counted.
        if (!fact->isVisible()) continue;
        ++facts;
        // A wrapped label lower than the height its text needs at this width would cut off lines.
        EXPECT_GE(fact->height(), fact->heightForWidth(fact->width())) << fact->text().toStdString();
        // Maps the label's lower edge into the page's coordinates, to check that the fact does not
        // run out below the page.
        EXPECT_LE(fact->mapTo(page.view.get(), QPoint(0, fact->height())).y(), page.view->height());
    }
    // Without a least count the loop above would also pass if no fact were found.
    EXPECT_GE(facts, 6);
}

// Covers both reasons for an empty table, no sample yet and nothing found, and both directions of
// the search, from the field to the model and back.
TEST_F(SystemMonitorViewTest, SearchFiltersAndTheOverlaysSayWhy) {
    Page page;
    page.view->show();
    auto* overlay = page.view->findChild<QWidget*>("tableOverlay");
    auto* text = page.view->findChild<QLabel*>("overlayText");
    auto* busy = page.view->findChild<QProgressBar*>("busy");
    EXPECT_TRUE(overlay->isVisible());
    EXPECT_TRUE(busy->isVisible());
    EXPECT_EQ(text->text(), "Reading processes\u2026");

    page.monitor->apply(busySample(start, 0.3));
    EXPECT_FALSE(overlay->isVisible());
    QTest::keyClicks(page.search(), "fire");
    EXPECT_EQ(page.monitor->search(), "fire");
    EXPECT_EQ(page.shownIds(), (std::vector<std::string>{"app:firefox"}));
    EXPECT_EQ(page.view->findChild<QLabel*>("rowCount")->text(), "1 row");
    // The keys are added to what the field already holds, so the search becomes "firezz", which
    // matches no row.
    QTest::keyClicks(page.search(), "zz");
    EXPECT_TRUE(overlay->isVisible());
    // The progress bar belongs to reading alone; an empty result is final and shows just its text.
    EXPECT_FALSE(busy->isVisible());
    EXPECT_EQ(text->text(), "No Results for \u201Cfirezz\u201D");
    // The model's search shows in the field; the field is not rewritten while it already agrees.
    page.monitor->setSearch("");
    EXPECT_EQ(page.search()->text(), "");
    // Clearing the search brings back the four rows without a new sample.
    EXPECT_EQ(page.shownIds().size(), 4u);
}

// The recorded addresses are counted, so a key that did nothing and a row revealed twice would
// both show.
TEST_F(SystemMonitorViewTest, ReturnAndDoubleClickRevealTheRow) {
    Page page;
    page.view->show();
    page.monitor->apply(busySample(start, 0.3));
    page.clickRow(0);
    page.table()->setFocus();
    QTest::keyClick(page.table(), Qt::Key_Return);
    ASSERT_EQ(page.revealed.size(), 1u);
    EXPECT_EQ(page.revealed.back(), "file:///usr/bin/firefox");
    // Return and the keypad's Enter are different keys in Qt, so each is tried.
    QTest::keyClick(page.table(), Qt::Key_Enter);
    EXPECT_EQ(page.revealed.size(), 2u);
    // A row without a path cannot be revealed.
    page.clickRow(3);
    EXPECT_EQ(page.monitor->selection(), "name:orphan");
    // Row 3 is the orphan, last by processor share. The count has to stay at 2 after the double
    // click on it.
    const QRect cell = page.table()->visualRect(page.table()->model()->index(3, 1));
    QTest::mouseDClick(page.table()->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(page.revealed.size(), 2u);
}

// Menus are asked for by row id and their actions triggered directly; the last part opens one from
// the keyboard as a user would.
TEST_F(SystemMonitorViewTest, RowMenuActions) {
    Page page;
    page.view->show();
    page.monitor->apply(busySample(start, 0.3));
    ProcessTable* table = page.view->processTable();
    // Gives null when the menu has no action of that name, which the checks below use to tell a
    // missing action from a disabled one.
    const auto action = [](QMenu* menu, const char* name) { return menu->findChild<QAction*>(name); };

    QMenu* menu = table->menuFor("name:orphan");
    ASSERT_TRUE(menu);
    EXPECT_EQ(action(menu, "reveal")->text(), "Show in Files");
    // Revealing stays in the menu but is disabled for a row without a path, whereas the disk space
    // action is left out when the row's family has no page.
    EXPECT_FALSE(action(menu, "reveal")->isEnabled());
    EXPECT_FALSE(action(menu, "showDiskSpace"));
    EXPECT_EQ(action(menu, "openProcessMonitor")->text(), "Open System Monitor");
    action(menu, "openProcessMonitor")->trigger();
    EXPECT_EQ(page.launched, 1);

    menu = table->menuFor("family:ollama");
    action(menu, "showDiskSpace")->trigger();
    EXPECT_EQ(page.pages, (std::vector<SidebarItem>{SidebarItem::aiModels}));

    menu = table->menuFor("family:spotlight");
    EXPECT_FALSE(action(menu, "showDiskSpace"));
    action(menu, "copyName")->trigger();
    ASSERT_EQ(page.copied.size(), 1u);
    EXPECT_NE(page.copied.back(), "tracker-miner-fs-3");  // the catalog's title
    // The rows are in processor order, so Spotlight, at 0.05, is at index 2, behind Firefox and
    // Ollama.
    EXPECT_EQ(page.copied.back(), page.monitor->rows()[2].title);

    // An id that is not among the rows gives no menu, as can happen when a process has ended in
    // the meantime.
    EXPECT_FALSE(table->menuFor("gone"));
    // Shift+F10 opens the menu of the selected row.
    page.clickRow(0);
    page.table()->setFocus();
    QTest::keyClick(page.table(), Qt::Key_F10, Qt::ShiftModifier);
    auto* open = page.view->findChild<QMenu*>("rowMenu");
    // Can be checked straight after the key press because the menu opens without blocking; one
    // that waited for a choice would keep keyClick from returning.
    EXPECT_TRUE(open->isVisible());
    EXPECT_TRUE(action(open, "reveal")->isEnabled());
    // An open popup holds on to mouse and keyboard, so it is closed before the page is destroyed.
    open->close();
}

TEST_F(SystemMonitorViewTest, DetailShowsTheMetersChartsBarsAndFacts) {
    Page page;
    page.view->show();
    // Before any sample: one idle bar per core, the facts the processor has without a reading.
    auto* cores = page.view->findChild<CoreBarsView*>("coreBars");
    EXPECT_EQ(cores->bars().heights.size(), 4u);
    EXPECT_EQ(cores->toolTip(), "Each of 4 cores, as busy as it is right now");
    // isVisibleTo asks whether a label would show if the page did, so the result does not depend
    // on the window being on screen.
    const auto factLabels = [&] {
        std::vector<std::string> labels;
        for (auto* label : page.view->detail()->findChildren<QLabel*>("factLabel"))
            if (label->isVisibleTo(page.view.get())) labels.push_back(label->text().toStdString());
        return labels;
    };
    // These two need no reading: the load average comes from the environment and the core count
    // from the processor info.
    EXPECT_EQ(factLabels(), (std::vector<std::string>{"Load average", "Cores"}));
    page.monitor->apply(busySample(start, 0.3));
    // The shares of the processor appear with the first load and are placed ahead of the two facts
    // already there.
    EXPECT_EQ(factLabels(), (std::vector<std::string>{"Apps", "System", "Idle", "Load average", "Cores"}));
    EXPECT_EQ(page.view->findChild<QLabel*>("statusTitle")->text().toStdString(),
              page.monitor->status(Meter::cpu).title);
    QTest::mouseClick(page.view->card(Meter::power), Qt::LeftButton);
    auto* charts = page.view->detail()->findChild<QStackedWidget*>("charts");
    // The applied sample carries no power reading, so the chart has neither watts nor battery
    // points and its caption explains why.
    EXPECT_EQ(charts->currentWidget()->findChild<QLabel*>("chartCaption")->text(),
              "This computer doesn't report what it draws.");
}

TEST_F(SystemMonitorViewTest, ManyProcessesOddNamesAndTheNarrowestPage) {
    Page page;
    page.view->show();
    auto sample = busySample(start, 0.3);
    // Together with the sample's four rows and the one added below, this makes 5005.
    for (int i = 0; i < 5000; ++i)
        sample.processes->push_back(usage("n:" + std::to_string(i), "p" + std::to_string(i), 0.0, 1));
    // The bytes E9 and FF do not form valid UTF-8. A share of 0.5 is the highest in the sample, so
    // this row lands at index 0, where it is read back.
    sample.processes->push_back(usage("n:bad", std::string("caf\xE9\xFF"), 0.5, 1));
    page.monitor->apply(sample);
    EXPECT_EQ(page.view->findChild<QLabel*>("rowCount")->text(), "5,005 rows");
    // The name that is not UTF-8 is shown repaired, first by its share of the processor.
    const QString shown = page.table()->model()->index(0, ProcessTableModel::name).data().toString();
    EXPECT_TRUE(shown.startsWith("caf")) << shown.toStdString();
    // Unchanged after a trip through UTF-8, which a string with broken characters left in it would
    // not be.
    EXPECT_TRUE(QString::fromUtf8(shown.toUtf8()) == shown);
    // At its narrowest the page still lays out and draws.
    page.view->resize(page.view->minimumSizeHint());
    // Grabbing makes the whole page paint itself, including the repaired name, at its least size.
    EXPECT_FALSE(page.view->grab().isNull());
    // Four times the processor card's width has to fit into the page, so a row of four equal cards
    // is not pushed past its edge.
    EXPECT_LE(page.view->card(Meter::cpu)->width() * 4, page.view->width());
}

// Goes the way the app does, from registration through the table of factories to the finished
// widget, and not through the view's constructor.
TEST_F(SystemMonitorViewTest, ThePageFactoryMakesThePageOverTheAppModel) {
    std::vector<std::string> copied;
    app::testing::ModelHarness harness([&](AppModelEnvironment& environment) {
        environment.copyToClipboard = [&copied](const std::string& text) { copied.push_back(text); };
    });
    registerSystemMonitorPage();
    // Looking up a key that is absent adds an empty entry, so a missing registration shows up in
    // the check below and not as an error here.
    auto& make = viewFactories().pages[SidebarItem::systemMonitor];
    ASSERT_TRUE(make);
    // Made without a parent, so the pointer owns the widget. Being declared after the harness, it
    // is destroyed before the model the page works on.
    std::unique_ptr<QWidget> made(make(*harness.model, nullptr));
    // The factory returns a plain QWidget; the cast gives null unless it really is the monitor's
    // page.
    EXPECT_TRUE(qobject_cast<SystemMonitorView*>(made.get()));
}
