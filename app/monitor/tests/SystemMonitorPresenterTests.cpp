/*
 * Pins down how the monitor's samples, point histories and process rows become the words, flags
 * and scales shown on screen. Most tests build a sample or a list of points by hand and pass it
 * straight to a presenter function; the two that need a whole model apply a sample to it and read
 * back its cards or table rows. Dates are offsets from one fixed instant, so chart windows can be
 * compared exactly. Expected texts are written out in English, and the test tables put
 * neighbouring cases on both sides of a threshold or fallback.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/monitor/SystemMonitorPresenter.h"
#include "app/monitor/tests/SystemMonitorFixtures.h"

using namespace app;
using namespace app::monitor_tests;
using system_monitor::SystemSample;
using Meter = SystemMonitorModel::Meter;
using Point = SystemMonitorModel::Point;
namespace P = app::MonitorPresenter;

namespace {

// Points are dated backwards from this instant and windows are measured from it, so no result
// depends on the time of the run.
const support::Date sampledAt{800000000.0};

// A model whose sampler has an empty script, so the only readings it gets are those a test
// applies. The clock is declared before the model and is therefore destroyed after it, because the
// sampler is handed the clock through unowned().
struct PresenterMonitor {
    support::ManualClock clock;
    std::unique_ptr<SystemMonitorModel> model;

    explicit PresenterMonitor(system_monitor::CPUInfo info = cpuInfo(std::nullopt, 10)) {
        SystemMonitorEnvironment environment;
        environment.sampler = std::make_shared<ScriptedSampler>(info, std::vector<SystemSample>{}, unowned(clock));
        // Reports no load averages, which keeps the load of the machine running the tests out of
        // the results.
        environment.loadAverages = [] { return std::nullopt; };
        model = std::make_unique<SystemMonitorModel>(std::move(environment));
    }
};

// Sets just the total, the app share and the pressure. The other parts keep their defaults, which
// the memory bar test relies on when it expects 0 MB for wired, compressed and cached.
system_monitor::MemoryUsage memoryOf(std::uint64_t physical, std::uint64_t app,
                                     system_monitor::MemoryPressure pressure = system_monitor::MemoryPressure::normal) {
    system_monitor::MemoryUsage m;
    m.physical = physical;
    m.app = app;
    m.pressure = pressure;
    return m;
}

// Positive seconds lie in the past: pointAt(63) is 63 seconds before sampledAt. A missing rate
// stays nullopt, which the charts treat differently from a measured 0.
Point pointAt(double secondsBefore, std::optional<double> received = std::nullopt,
              std::optional<double> sent = std::nullopt) {
    Point p;
    p.date = sampledAt.adding(-secondsBefore);
    p.received = received;
    p.sent = sent;
    return p;
}

constexpr std::uint64_t gb = 1'000'000'000;  // memory is shown in decimal units

}  // namespace

using MonitorPresenterTest = EnglishTest;

// Without a sample the processor, memory and network cards show a dash, while the power card falls
// back on the status title.
TEST_F(MonitorPresenterTest, CardsBeforeAndAfterTheFirstSample) {
    PresenterMonitor monitor;
    for (Meter meter : {Meter::cpu, Meter::memory, Meter::network})
        EXPECT_EQ(P::card(*monitor.model, meter).value, "\u2014");
    const auto power = P::card(*monitor.model, Meter::power);
    EXPECT_EQ(power.value, monitor.model->status(Meter::power).title);
    EXPECT_EQ(P::card(*monitor.model, Meter::memory).caption, "");
    for (Meter meter : SystemMonitorModel::meters()) EXPECT_FALSE(P::card(*monitor.model, meter).needsAttention);

    // The first sample has no processor load yet; memory already shows its sizes.
    SystemSample first = sampleAt(sampledAt);
    first.memory = memoryOf(16 * gb, 6 * gb);
    monitor.model->apply(first);
    // Still a dash after a sample has arrived: each card depends on its own reading, not on
    // whether there is a sample at all.
    EXPECT_EQ(P::card(*monitor.model, Meter::cpu).value, "\u2014");
    const auto card = P::card(*monitor.model, Meter::memory);
    EXPECT_EQ(card.value, "6 GB of 16 GB");
    EXPECT_EQ(card.caption, "Pressure: Normal");
    EXPECT_EQ(card.title, "Memory");
    EXPECT_EQ(card.tooltip, "Show Memory's details and the apps using it");
    // The accessible value joins value and caption with a full stop, so both are read out as
    // separate sentences.
    EXPECT_EQ(card.accessibleValue, "6 GB of 16 GB. Pressure: Normal");
}

// The thresholds differ: memory warns from the first step above normal, heat only from serious, so
// fair stays quiet. The last case pairs normal pressure with critical heat to show that neither
// reading raises the other card's symbol.
TEST_F(MonitorPresenterTest, WarningSymbolFollowsPressureAndHeat) {
    using Pressure = system_monitor::MemoryPressure;
    using Thermal = system_monitor::PowerState::Thermal;
    struct Case {
        Pressure pressure;
        Thermal thermal;
        bool memoryWarns;
        bool powerWarns;
    };
    for (const Case& c :
         {Case{Pressure::normal, Thermal::nominal, false, false}, Case{Pressure::warning, Thermal::fair, true, false},
          Case{Pressure::critical, Thermal::serious, true, true},
          Case{Pressure::normal, Thermal::critical, false, true}}) {
        SystemSample s = sampleAt(sampledAt);
        s.memory = memoryOf(gb, gb / 2, c.pressure);
        // The optional has to hold a PowerState before its thermal field can be set on the next
        // line.
        s.power = system_monitor::PowerState{};
        s.power->thermal = c.thermal;
        EXPECT_EQ(P::needsAttention(Meter::memory, s), c.memoryWarns);
        EXPECT_EQ(P::needsAttention(Meter::power, s), c.powerWarns);
        EXPECT_FALSE(P::needsAttention(Meter::cpu, s));
    }
}

// Each case takes away the preferred reading: 5.26 W is rounded to "5.3 W", without watts the
// level 0.5 gives "50%", and with neither the fallback text passed in is returned.
TEST_F(MonitorPresenterTest, PowerCardPrefersWattsThenBatteryThenStatus) {
    system_monitor::PowerState both;
    both.systemWatts = 5.26;
    both.battery = system_monitor::PowerState::Battery{};
    both.battery->level = 0.5;
    // Copied while both readings are set, so resetting the watts below leaves the first case
    // intact.
    system_monitor::PowerState battery = both;
    battery.systemWatts.reset();
    system_monitor::PowerState neither;
    struct Case {
        system_monitor::PowerState power;
        std::string value;
    };
    for (const Case& c : {Case{both, "5.3 W"}, Case{battery, "50%"}, Case{neither, "On power"}}) {
        SystemSample s = sampleAt(sampledAt);
        s.power = c.power;
        EXPECT_EQ(P::valueText(Meter::power, s, "On power"), c.value);
    }
}

// The value line carries what is received and the detail line what is sent. The fallback text
// stands in only while there is no reading; a measured rate of 0 is still written out as "0
// bytes/s".
TEST_F(MonitorPresenterTest, NetworkCardArrows) {
    SystemSample s = sampleAt(sampledAt);
    EXPECT_EQ(P::detailText(Meter::network, s, "Measuring\u2026"), "Measuring\u2026");
    s.network = system_monitor::NetworkRate{20000, 0};
    EXPECT_EQ(P::valueText(Meter::network, s, ""), "\u2193 20 KB/s");
    EXPECT_EQ(P::detailText(Meter::network, s, ""), "\u2191 0 bytes/s");
}

// The top is the highest value times 1.2, but not below a floor. The sparkline adds both
// directions of the network: 900000 + 100000 gives 1000000, and so 1200000. For power, 4 W would
// give 4.8 and is raised to 10, while 12 W gives 14.4. With battery levels alone the top is 1, a
// full charge.
TEST_F(MonitorPresenterTest, SparklineScaleTopsAndFloors) {
    struct Case {
        Meter meter;
        std::vector<Point> history;
        double top;
    };
    // Both kinds of point are dated at sampledAt, so none can drop out of the sparkline's time
    // window and change the scale.
    auto power = [](std::optional<double> watts, std::optional<double> battery) {
        Point p = pointAt(0);
        p.watts = watts;
        p.battery = battery;
        return p;
    };
    const std::vector<Case> cases = {
        {Meter::network, {pointAt(4, 30000, 20000), pointAt(2, 40000, 10000)}, 100000},
        {Meter::network, {pointAt(2, 900000, 100000)}, 1200000},
        {Meter::network, {}, 100000},
        // Mixed watts and battery-only points: both kinds count, with the floor of 10.
        {Meter::power, {power(4, std::nullopt), power(std::nullopt, 0.9)}, 10},
        {Meter::power, {power(12, std::nullopt), power(std::nullopt, 0.9)}, 14.4},
        {Meter::power, {power(std::nullopt, 0.9)}, 1},
        {Meter::cpu, {}, 1},
    };
    // Compared with a tolerance because products such as 12 * 1.2 need not be exact in floating
    // point.
    for (const Case& c : cases) EXPECT_NEAR(P::sparkline(c.history, c.meter, sampledAt).yUpperBound, c.top, 1e-9);
}

// More is kept than the 60 seconds between start and end: the point 61 seconds back stays although
// it lies before the start, and the one 63 seconds back goes.
TEST_F(MonitorPresenterTest, SparklineKeepsTheLast62Seconds) {
    const std::vector<Point> history = {pointAt(63, 1), pointAt(61, 2), pointAt(0, 3)};
    const auto line = P::sparkline(history, Meter::network, sampledAt);
    // Stops the test here on a wrong count, since front() on an empty vector is undefined.
    ASSERT_EQ(line.points.size(), 2u);
    // The point has a received rate of 2 and no sent rate, so a missing direction adds nothing to
    // the sum.
    EXPECT_EQ(line.points.front().value, 2);
    EXPECT_DOUBLE_EQ(line.start.sinceReferenceDate, sampledAt.adding(-60).sinceReferenceDate);
    EXPECT_DOUBLE_EQ(line.end.sinceReferenceDate, sampledAt.sinceReferenceDate);
    // An empty history ends at the given time.
    EXPECT_DOUBLE_EQ(P::sparkline({}, Meter::cpu, sampledAt.adding(5)).end.sinceReferenceDate,
                     sampledAt.adding(5).sinceReferenceDate);
}

// Unlike the sparkline, the large chart scales to the higher of the two directions, not to their
// sum: 1000 received and 1000000 sent give 1200000, where the sum would give 1201200.
TEST_F(MonitorPresenterTest, ChartScalesCaptionsAndLabels) {
    EXPECT_EQ(P::chartUpperBound(Meter::network, {pointAt(0, 50000, 1000)}), 100000);
    EXPECT_EQ(P::chartUpperBound(Meter::network, {pointAt(0, 1000, 1000000)}), 1200000);
    // A received reading without a sent one still counts towards the scale.
    EXPECT_EQ(P::chartUpperBound(Meter::network, {pointAt(0, 1000000)}), 1200000);
    // Without points the power axis runs from 0 to 1, as it does for a battery level.
    EXPECT_EQ(P::chartUpperBound(Meter::power, {}), 1);

    Point battery = pointAt(0);
    battery.battery = 0.5;
    Point watts = pointAt(0);
    watts.watts = 20;
    struct Case {
        Meter meter;
        std::vector<Point> history;
        std::string caption;
    };
    // The power caption depends on the history: no readings give the explanation, battery points
    // alone the battery caption, and a single point with watts is enough to switch to what the
    // computer draws.
    for (const Case& c :
         {Case{Meter::cpu, {}, "Processor, last 3 minutes"}, Case{Meter::memory, {}, "Memory used, last 3 minutes"},
          Case{Meter::network, {}, "Traffic, last 3 minutes"},
          Case{Meter::power, {}, "This computer doesn't report what it draws."},
          Case{Meter::power, {battery}, "Battery, last 3 minutes"},
          Case{Meter::power, {battery, watts}, "What this computer draws, last 3 minutes"}})
        EXPECT_EQ(P::caption(c.meter, c.history), c.caption);

    // The watts flag picks the unit of a power axis: 12 with it reads "12 W", 0.5 without it reads
    // "50%".
    struct Label {
        Meter meter;
        double value;
        bool watts;
        std::string text;
    };
    // Zero is written without a unit, a negative value is shown as zero, and a value that is not a
    // number gets an empty label.
    for (const Label& l :
         {Label{Meter::cpu, 0.5, false, "50%"}, Label{Meter::cpu, 0, false, "0"}, Label{Meter::network, -1, false, "0"},
          Label{Meter::network, 50000, false, "50 KB/s"}, Label{Meter::power, 12, true, "12 W"},
          Label{Meter::power, 0.5, false, "50%"}, Label{Meter::memory, std::nan(""), false, ""}})
        EXPECT_EQ(P::axisLabel(l.meter, l.value, l.watts), l.text) << l.value;
}

// The processor's areas are stacked, so a point with just one of the two shares cannot be placed
// and is dropped. Of the two points here only the full one remains.
TEST_F(MonitorPresenterTest, ChartSeriesLeaveOutIncompletePoints) {
    Point full = pointAt(2);
    full.cpuUser = 0.3;
    full.cpuSystem = 0.1;
    Point userOnly = pointAt(0);
    userOnly.cpuUser = 0.5;
    const auto cpu = P::chart({full, userOnly}, Meter::cpu, sampledAt);
    ASSERT_EQ(cpu.series.size(), 2u);
    EXPECT_EQ(cpu.series[0].name, "System");
    ASSERT_EQ(cpu.series[1].upper.size(), 1u);
    EXPECT_NEAR(cpu.series[1].upper[0].value, 0.4, 1e-12);  // apps stacked on the system share
    EXPECT_NEAR(cpu.series[1].lower[0].value, 0.1, 1e-12);
    EXPECT_TRUE(cpu.showsLegend);
    EXPECT_EQ(cpu.accessibleName, "CPU, last 3 minutes");
    EXPECT_EQ(cpu.axisLabels, (std::vector<std::string>{"0", "50%", "100%"}));

    const auto network = P::chart({pointAt(0, 1000)}, Meter::network, sampledAt);
    // The point has no sent rate, so the series omits it, yet the chart still gets a scale: 1000 *
    // 1.2 is below the floor, which leaves 100000.
    EXPECT_TRUE(network.series[0].upper.empty());
    EXPECT_EQ(network.yUpperBound, 100000);
    // The window ends at the last point, 180 seconds long, whatever the time now.
    const auto old = P::chart({pointAt(30, 1, 1)}, Meter::network, sampledAt);
    // The last point is 30 seconds old, so the window runs from 30 + 180 = 210 seconds back to 30
    // seconds back.
    EXPECT_DOUBLE_EQ(old.end.sinceReferenceDate, sampledAt.adding(-30).sinceReferenceDate);
    EXPECT_DOUBLE_EQ(old.start.sinceReferenceDate, sampledAt.adding(-210).sinceReferenceDate);
}

// Without a sample there is one bar per core of the processor info, at the least height and
// opacity, so the row of bars is there before the first load arrives.
TEST_F(MonitorPresenterTest, CoreBarsAndMemoryBar) {
    const auto idle = P::coreBars(std::nullopt, cpuInfo(std::nullopt, 10));
    ASSERT_EQ(idle.heights.size(), 10u);
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_DOUBLE_EQ(idle.heights[i], 0.02);
        EXPECT_DOUBLE_EQ(idle.opacities[i], 0.35);
    }
    EXPECT_EQ(idle.tooltip, "Each of 10 cores, as busy as it is right now");
    EXPECT_TRUE(P::coreBars(std::nullopt, cpuInfo(std::nullopt, 0)).heights.empty());

    SystemSample s = sampleAt(sampledAt);
    // Two core loads against an info of ten cores: once a load is known, the bars follow the
    // sample. The idle core keeps a height of 0.02 while its accessible text says 0%.
    s.cpu = system_monitor::CPULoad{0.5, 0.4, 0.1, {1.0, 0.0}};
    const auto busy = P::coreBars(s, cpuInfo(std::nullopt, 10));
    EXPECT_EQ(busy.heights, (std::vector<double>{1.0, 0.02}));
    EXPECT_DOUBLE_EQ(busy.opacities[0], 1.0);
    EXPECT_EQ(busy.accessibleValue, "100%, 0%");

    EXPECT_FALSE(P::memoryBar(std::nullopt));
    // A total of zero leaves nothing to divide the bar by, so there is no bar, just as without a
    // sample.
    s.memory = memoryOf(0, 0);
    EXPECT_FALSE(P::memoryBar(s));
    // Free is what remains of the total: 4 GB less 1 GB for apps and nothing for the other parts
    // gives 3 GB.
    s.memory = memoryOf(4 * gb, gb);
    const auto bar = P::memoryBar(s);
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->parts.size(), 5u);
    EXPECT_EQ(bar->tooltips[0], "App memory: 1 GB. What apps and processes hold for themselves.");
    EXPECT_EQ(bar->accessibleValue, "App memory 1 GB, Wired 0 MB, Compressed 0 MB, Cached files 0 MB, and Free 3 GB");
    // A plain quarter of 401 would be 100.25, and the segment comes out one narrower. A part of
    // zero bytes gets no width at all.
    EXPECT_DOUBLE_EQ(P::segmentWidth(gb, 4 * gb, 401), 99.25);
    EXPECT_DOUBLE_EQ(P::segmentWidth(0, 4 * gb, 400), 0);
}

TEST_F(MonitorPresenterTest, TableTexts) {
    struct Cpu {
        std::optional<double> cpu;
        std::string text;
    };
    // The number of decimals is chosen before rounding: 0.0999 is still under 10%, keeps one
    // decimal and rounds to "10.0%", while 0.1 has none.
    for (const Cpu& c : {Cpu{0.0999, "10.0%"}, Cpu{0.1, "10%"}, Cpu{0.004, "0.4%"}, Cpu{std::nullopt, "\u2014"}})
        EXPECT_EQ(P::cpuText(c.cpu), c.text);
    EXPECT_EQ(P::rowCountText(1), "1 row");
    EXPECT_EQ(P::rowCountText(1200), "1,200 rows");
    EXPECT_EQ(P::processCountText(1234), "1,234");

    struct Overlay {
        std::size_t rows;
        std::string search;
        P::Overlay overlay;
        std::string text;
    };
    // An empty table means reading only while the search is empty. Blanks count as a search and
    // are quoted as typed, and with rows present no overlay is shown, whatever the search.
    for (const Overlay& o : {Overlay{0, "", P::Overlay::reading, "Reading processes\u2026"},
                             Overlay{0, "  ", P::Overlay::noResults, "No Results for \u201C  \u201D"},
                             Overlay{0, "zz", P::Overlay::noResults, "No Results for \u201Czz\u201D"},
                             Overlay{3, "zz", P::Overlay::none, ""}}) {
        EXPECT_EQ(P::overlay(o.rows, o.search), o.overlay);
        EXPECT_EQ(P::overlayText(o.overlay, o.search), o.text);
    }
    // rfind with position 0 matches only at the very start, so this checks the beginning of the
    // footnote and leaves its remaining text open.
    EXPECT_EQ(P::footnote(cpuInfo(std::nullopt, 8)).rfind("% CPU is each row's share of all 8 cores together", 0), 0u);
}

// One plain row is changed step by step, so later checks build on earlier ones: its path "cron" is
// a bare name and cannot be revealed until it becomes an absolute path.
TEST_F(MonitorPresenterTest, NameCellAndRowMenu) {
    using Kind = system_monitor::ProcessUsage::Kind;
    using Family = system_monitor::ProcessFamily;
    ProcessRow plain;
    plain.id = "a";
    plain.title = "cron";
    plain.processNames = {"cron"};
    plain.path = "cron";
    EXPECT_FALSE(P::subtitle(plain));
    EXPECT_EQ(P::nameTooltip(plain), "cron");
    EXPECT_FALSE(P::canReveal(plain));
    EXPECT_EQ(P::rowSymbol(plain), "terminal");
    plain.kind = Kind::system;
    EXPECT_EQ(P::rowSymbol(plain), "gearshape");
    // The subtitle leaves out the name already used as the title, so of the two names just "crond"
    // remains.
    plain.processNames = {"cron", "crond"};
    EXPECT_EQ(P::subtitle(plain), "crond");
    plain.path = "/usr/sbin/cron";
    EXPECT_TRUE(P::canReveal(plain));

    // Built through ProcessRow::of because that is what gives the row its explanation. The
    // explanation takes the subtitle's place, and the process names move to the tooltip's second
    // line.
    ProcessRow explained = ProcessRow::of(usage("f", "x", 0.1, 1, Family::ollama, {"ollama", "ollama-runner"}));
    ASSERT_TRUE(explained.explanation);
    EXPECT_EQ(P::subtitle(explained), explained.explanation);
    EXPECT_EQ(P::nameTooltip(explained), *explained.explanation + "\nollama, ollama-runner");

    struct Page {
        std::optional<Family> family;
        std::optional<SidebarItem> page;
    };
    // A family without a page of its own, such as the dock, gives the same answer as a row without
    // a family.
    for (const Page& p :
         {Page{Family::timeMachine, SidebarItem::snapshots}, Page{Family::virtualMachine, SidebarItem::docker},
          Page{Family::simulator, SidebarItem::xcode}, Page{Family::ollama, SidebarItem::aiModels},
          Page{Family::dock, std::nullopt}, Page{std::nullopt, std::nullopt}}) {
        ProcessRow row;
        row.family = p.family;
        EXPECT_EQ(P::diskSpacePage(row), p.page);
    }
    EXPECT_EQ(P::rowMenu(plain, std::string("System PresenterMonitor")).openMonitorTitle,
              "Open System PresenterMonitor");
    EXPECT_FALSE(P::rowMenu(plain, std::nullopt).openMonitorTitle);
}

// The rows are given out of order on purpose. Row d leads with 0.3; a and c tie at 0.0 and are
// ordered by id, although c came first; b has no reading and follows them, since missing is not
// the same as zero.
TEST_F(MonitorPresenterTest, TableRowsTieByIdAndMissingCpuComesLast) {
    PresenterMonitor monitor;
    SystemSample s = sampleAt(sampledAt);
    s.processes = std::vector<system_monitor::ProcessUsage>{usage("c", "c", 0.0, 5), usage("b", "b", std::nullopt, 5),
                                                            usage("a", "a", 0.0, 5), usage("d", "d", 0.3, 5)};
    monitor.model->apply(s);
    monitor.model->setSortOrder({ProcessSort{ProcessSort::Key::cpu, true}});
    std::vector<std::string> ids;
    for (const auto& row : P::tableRows(*monitor.model)) ids.push_back(row.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"d", "a", "c", "b"}));
}
