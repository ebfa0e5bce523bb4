/*
 * Checks how the monitor's model turns samples into history, network totals, sorted and searched
 * rows and status texts. Timing tests run the model's loop over a real sampler that reads fixture
 * files: the test moves a manual clock, the loop posts closures to an executor, and running them
 * applies the sample. The other tests mostly skip the loop and pass hand-built samples straight to
 * apply, so they need no executor or waiting. File contents must be changed before the clock
 * moves, because the sampler reads them when the timer comes due.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <cmath>
#include <limits>

#include "app/core/NameSearch.h"
#include "app/monitor/SystemMonitorModel.h"
#include "app/monitor/tests/SystemMonitorFixtures.h"

using namespace app;
using namespace app::monitor_tests;
using system_monitor::ProcessFamily;
using system_monitor::SystemSample;
using Meter = SystemMonitorModel::Meter;
using Key = ProcessSort::Key;

namespace {

/// The model over the real sampler of a fixture machine, with the test's clock and executor.
struct LiveRig {
    // Declared first so that it is destroyed last: the sampler reads its files and the model uses
    // its clock without owning it.
    Machine machine;
    // Shared with the model, which posts here; nothing posted runs until the test calls runAll, so
    // the test decides when a sample is applied.
    std::shared_ptr<WaitableExecutor> main = std::make_shared<WaitableExecutor>();
    std::unique_ptr<SystemMonitorModel> model;
    // Running total given to Machine::stat, which writes absolute counters. It has to keep
    // growing, as a processor load comes from the difference between two readings.
    std::uint32_t ticks = 0;

    // Builds the model but does not start it, so a test can set counters or spies before calling
    // run.
    LiveRig() {
        SystemMonitorEnvironment environment;
        environment.sampler = std::make_shared<LiveSampler>(machine.samplerEnvironment());
        environment.mainExecutor = main;
        environment.clock = unowned(machine.clock);
        model = std::make_unique<SystemMonitorModel>(std::move(environment));
    }
    // The model goes first and explicitly, while the clock it points to is still alive.
    ~LiveRig() { model.reset(); }

    /// Runs what the loop hands to the main thread (a timer's turn, a reset's end) until the next
    /// sample has been applied.
    void applyNext() {
        // The spy is made afresh on each call, so samples applied earlier don't count and the loop
        // below ends only on a new one.
        QSignalSpy applied(model.get(), &SystemMonitorModel::sampleChanged);
        // One round may not be enough: a closure can be a timer's turn that merely asks for the
        // next sample, whose result arrives in a later closure. If nothing arrives within the
        // executor's limit, the assertion leaves this helper and the calling test carries on.
        while (applied.count() == 0) {
            ASSERT_TRUE(main->awaitPending());
            main->runAll();
        }
    }
    /// After a sample: the loop's timer is set; moving the clock to just before it is due takes no
    /// sample, moving it to the end takes one.
    void expectWait(double seconds) {
        machine.stat(ticks += 10);  // the processor works between samples
        // The clock may move only once the loop has set its timer; advancing earlier would make
        // the timer start from the later time and the wait come out too long.
        ASSERT_TRUE(machine.clock.awaitTimers(1));
        machine.clock.advance(seconds - 0.001);
        // Checks both sides of the deadline. For a wait of 2 seconds the clock stops at 1.999,
        // where the timer must still be pending and nothing may be posted, and the last 0.001
        // makes it due.
        EXPECT_EQ(machine.clock.pendingTimerCount(), 1u) << "still waiting before " << seconds << " s";
        EXPECT_EQ(main->pendingCount(), 0u);
        machine.clock.advance(0.001);
        applyNext();
    }
};

}  // namespace

// An environment with nothing filled in is enough to build a model and read its defaults, which
// many tests below rely on.
TEST(SystemMonitorModel, InitialState) {
    SystemMonitorModel model(SystemMonitorEnvironment{});
    EXPECT_EQ(model.meter(), Meter::cpu);
    // The flag in a sort entry means descending: highest processor share first, and equal shares
    // ordered by highest memory.
    EXPECT_EQ(model.sortOrder(), (std::vector<ProcessSort>{{Key::cpu, true}, {Key::memory, true}}));
    EXPECT_TRUE(model.search().empty());
    EXPECT_FALSE(model.selection());
    EXPECT_FALSE(model.sample());
    EXPECT_TRUE(model.history().empty());
    EXPECT_EQ(model.transferred(), SystemMonitorModel::Transferred{});
    EXPECT_TRUE(model.rows().empty());
    EXPECT_EQ(SystemMonitorModel::meters(),
              (std::vector<Meter>{Meter::cpu, Meter::memory, Meter::network, Meter::power}));
    std::vector<std::string> titles, raw;
    for (auto meter : SystemMonitorModel::meters()) {
        titles.push_back(SystemMonitorModel::title(meter));
        raw.emplace_back(SystemMonitorModel::rawValue(meter));
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"CPU", "Memory", "Network", "Power"}));
    EXPECT_EQ(raw, (std::vector<std::string>{"cpu", "memory", "network", "power"}));
}

// Samples fall at 0, 1, 3 and 5 seconds. The first wait is short because a processor load needs
// two readings, so the first sample alone has none to show.
TEST(SystemMonitorModel, LoopSamplesAtOnceThenAfterOneThenTwoSeconds) {
    LiveRig rig;
    const auto start = rig.machine.clock.now();
    rig.model->run();
    rig.applyNext();
    ASSERT_EQ(rig.model->history().size(), 1u);
    EXPECT_EQ(rig.model->history()[0].date, start) << "the first sample is taken at once";
    rig.expectWait(1);
    rig.expectWait(2);
    rig.expectWait(2);
    ASSERT_EQ(rig.model->history().size(), 4u);
    // Compared exactly, so the split steps of expectWait have to add up to whole seconds on the
    // manual clock.
    EXPECT_EQ(rig.model->history()[3].date.secondsSince(start), 5.0);
    EXPECT_TRUE(rig.model->sample()->cpu) << "later samples have a processor load";

    // A loop started again on a model that has a sample waits 2 seconds after its first sample.
    rig.model->stop();
    EXPECT_FALSE(rig.model->isRunning());
    // The clock has not moved since the last sample, so this restart is no pause and clears
    // nothing.
    rig.model->run();
    rig.applyNext();
    rig.expectWait(2);
    rig.model->stop();
}

// A total grows by the rate of a sample times the seconds since the point before it. The steps
// below follow the counters, so each expected total equals the counter value just written.
TEST(SystemMonitorModel, PauseOfNineSecondsCarriesOnElevenStartsAgain) {
    LiveRig rig;
    rig.model->run();
    rig.applyNext();
    // Network counters grow by 1,000 and 500 bytes per second from here on.
    EXPECT_EQ(rig.model->transferred(), SystemMonitorModel::Transferred{}) << "the first sample adds nothing";
    // Written before the clock moves, so that the next sample reads it: 1,000 bytes over 1 second
    // is a rate of 1,000, times 1 second gives 1,000.
    rig.machine.counters(1000, 500);
    rig.expectWait(1);
    EXPECT_EQ(rig.model->transferred(), (SystemMonitorModel::Transferred{1000, 500}));
    // Points 2 s apart at 1,000 and 500 bytes per second add 2,000 and 1,000 bytes each.
    rig.machine.counters(3000, 1500);
    rig.expectWait(2);
    EXPECT_EQ(rig.model->transferred(), (SystemMonitorModel::Transferred{3000, 1500}));
    rig.machine.counters(5000, 2500);
    rig.expectWait(2);
    EXPECT_EQ(rig.model->transferred(), (SystemMonitorModel::Transferred{5000, 2500}));
    rig.model->stop();

    // 9 seconds later: everything carries on, the sampler's baselines too.
    rig.machine.clock.advance(9.0);
    // Received grows by 18,000 in 9 seconds, a rate of 2,000, and 2,000 times 9 brings the total
    // from 5,000 to 23,000. Sent grows by 9,000, from 2,500 to 11,500. The sums work out only if
    // both the sampler's baseline and the model's last point survive the stop.
    rig.machine.counters(23000, 11500);
    rig.machine.stat(rig.ticks += 10);
    rig.model->run();
    // Checked before any closure runs: run itself decides whether to clear the history, and here
    // it must not.
    EXPECT_EQ(rig.model->history().size(), 4u);
    rig.applyNext();
    EXPECT_EQ(rig.model->history().size(), 5u);
    EXPECT_TRUE(rig.model->sample()->cpu) << "not reset";
    EXPECT_EQ(rig.model->transferred(), (SystemMonitorModel::Transferred{23000, 11500}));
    rig.model->stop();

    // 11 seconds later: history and totals start again and the sampler is reset first.
    rig.machine.clock.advance(11.0);
    // Attached before run, since the history is cleared inside that call and not when the next
    // sample arrives.
    QSignalSpy history(rig.model.get(), &SystemMonitorModel::historyChanged);
    rig.model->run();
    EXPECT_TRUE(rig.model->history().empty());
    EXPECT_EQ(rig.model->transferred(), SystemMonitorModel::Transferred{});
    EXPECT_EQ(history.count(), 1);
    ASSERT_TRUE(rig.model->sample()) << "the last sample and the process list are kept";
    EXPECT_FALSE(rig.model->processes().empty());
    // With the old baseline kept, the jump from 23,000 to 99,000 over 11 seconds would show as a
    // rate of about 6,900 bytes per second. After a reset there is nothing to compare with, so the
    // sample has no network reading.
    rig.machine.counters(99000, 99000);
    rig.applyNext();
    EXPECT_FALSE(rig.model->sample()->cpu) << "the sampler was reset";
    EXPECT_FALSE(rig.model->sample()->network);
    EXPECT_EQ(rig.model->transferred(), SystemMonitorModel::Transferred{}) << "the first new sample adds nothing";
    // The wait is 2 seconds and not 1 even though the sampler has just been reset, because the
    // model still holds its last sample.
    rig.expectWait(2);
    EXPECT_EQ(rig.model->history().size(), 2u);
    rig.model->stop();
}

// Fixes the edge between the two cases above: a gap must be longer than 10 seconds to count as a
// pause, so a gap of exactly 10 keeps the history.
TEST(SystemMonitorModel, ExactlyTenSecondsIsNoPause) {
    support::ManualClock clock;
    auto main = std::make_shared<WaitableExecutor>();
    SystemMonitorEnvironment environment;
    environment.sampler =
        std::make_shared<ScriptedSampler>(cpuInfo(std::nullopt, 1), std::vector<SystemSample>{}, unowned(clock));
    environment.mainExecutor = main;
    environment.clock = unowned(clock);
    SystemMonitorModel scripted(std::move(environment));
    // Applied directly, without the loop, so the time of the last sample is known exactly before
    // the clock moves by 10 seconds.
    scripted.apply(sampleAt(clock.now()));
    clock.advance(10.0);
    scripted.run();
    EXPECT_EQ(scripted.history().size(), 1u);
    // Waits until the sample's result is queued before stopping. Otherwise the stop could come
    // first and the test would depend on thread timing.
    ASSERT_TRUE(main->awaitPending());
    scripted.stop();
    main->runAll();
    EXPECT_EQ(scripted.history().size(), 2u) << "a sample asked for before the stop is still applied";
}

// Stop ends the loop but does not withdraw what is already queued for the main thread, so a caller
// has to expect one more sample after stopping.
TEST(SystemMonitorModel, StoppingWhileASampleIsOnItsWayStillAppliesIt) {
    LiveRig rig;
    rig.model->run();
    ASSERT_TRUE(rig.main->awaitPending());
    rig.model->stop();
    rig.main->runAll();
    EXPECT_EQ(rig.model->history().size(), 1u);
}

TEST(SystemMonitorModel, HistoryKeepsThreeMinutes) {
    SystemMonitorModel model(SystemMonitorEnvironment{});
    const support::Date start{800000000.0};
    // 91 points 2 seconds apart span exactly 180 seconds, the full length of the history.
    for (int i = 0; i <= 90; ++i) model.apply(sampleAt(start.adding(2.0 * i)));
    ASSERT_EQ(model.history().size(), 91u);
    EXPECT_EQ(model.history().front().date, start) << "a point exactly 180 s older than the sample stays";
    // The first point is now 180.001 seconds old and is dropped while the new one is added, so the
    // count stays at 91.
    model.apply(sampleAt(start.adding(180.001)));
    EXPECT_EQ(model.history().front().date, start.adding(2.0)) << "a moment later it goes";
    EXPECT_EQ(model.history().size(), 91u);
}

TEST(SystemMonitorModel, PointsFromReadings) {
    SystemMonitorModel model(SystemMonitorEnvironment{});
    const support::Date date{800000000.0};
    // A sample and the point expected from it. The point holds, in order, the date, user and
    // system load, share of memory used, bytes received and sent per second, system watts and
    // battery level.
    struct Case {
        SystemSample sample;
        SystemMonitorModel::Point expected;
    };
    auto memory = [](std::uint64_t physical, std::uint64_t app, std::uint64_t wired, std::uint64_t compressed) {
        system_monitor::MemoryUsage m;
        m.physical = physical;
        m.app = app;
        m.wired = wired;
        m.compressed = compressed;
        // Cached memory must stay out of the used share. Were it counted, the first memory case
        // would give 1,400 of 1,000 instead of 400 of 1,000.
        m.cached = 1000;
        return m;
    };
    constexpr auto most = std::numeric_limits<std::uint64_t>::max();
    system_monitor::PowerState desktop;
    desktop.systemWatts = 12.5;
    system_monitor::PowerState laptop;
    laptop.battery = system_monitor::PowerState::Battery{};
    laptop.battery->level = 0.42;
    std::vector<Case> cases;
    // A sample with only a date still makes a point, with each reading empty rather than zero.
    cases.push_back({sampleAt(date), {date, {}, {}, {}, {}, {}, {}, {}}});
    {
        auto s = sampleAt(date);
        s.cpu = system_monitor::CPULoad{0.6, 0.4, 0.2, {}};
        // App, wired and compressed add up to 400 of 1,000, a share of 0.4. The total load of 0.6
        // appears nowhere in the point, which keeps user and system apart.
        s.memory = memory(1000, 200, 100, 100);
        s.network = system_monitor::NetworkRate{10, 20};
        s.power = desktop;
        cases.push_back({s, {date, 0.4, 0.2, 0.4, 10.0, 20.0, 12.5, std::nullopt}});
    }
    {
        auto s = sampleAt(date);
        // No physical memory gives a share of 0.0 instead of a division by zero.
        s.memory = memory(0, 200, 100, 100);
        s.power = laptop;
        cases.push_back({s, {date, std::nullopt, std::nullopt, 0.0, std::nullopt, std::nullopt, std::nullopt, 0.42}});
    }
    {
        auto s = sampleAt(date);
        // Added as plain 64-bit numbers these three wrap round to 3, a share of 0.003. The
        // expected 1.0 shows that the sum must not wrap and that the share is capped at the whole.
        s.memory = memory(1000, most, most, 5);
        cases.push_back({s, {date, std::nullopt, std::nullopt, 1.0, {}, {}, {}, {}}});
    }
    for (const auto& c : cases) {
        model.apply(c.sample);
        EXPECT_EQ(model.history().back(), c.expected);
    }
}

// Received and sent are judged separately: a rate that is negative, infinite or not a number adds
// nothing in its own direction, while the other direction still counts.
TEST(SystemMonitorModel, BrokenRatesAddNothingToTheTotals) {
    SystemMonitorModel model(SystemMonitorEnvironment{});
    const support::Date start{800000000.0};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Gives the first rate a point to measure from; without it that step would add nothing
    // whatever its values were.
    model.apply(sampleAt(start));
    // Samples are 2 seconds apart, so 100 sent per second adds 200, 1 received adds 2, and the
    // final 50 and 50 take the totals from 2 and 200 to 102 and 300.
    const std::vector<std::pair<system_monitor::NetworkRate, SystemMonitorModel::Transferred>> steps = {
        {{nan, -5}, {0, 0}},
        {{inf, 100}, {0, 200}},
        {{1, -inf}, {2, 200}},
        {{50, 50}, {102, 300}},
    };
    int i = 1;
    for (const auto& [rate, expected] : steps) {
        auto s = sampleAt(start.adding(2.0 * i++));
        s.network = rate;
        model.apply(s);
        EXPECT_EQ(model.transferred(), expected);
    }
}

TEST(SystemMonitorModel, ProcessesKeptWhenASampleHasNone) {
    SystemMonitorModel model(SystemMonitorEnvironment{});
    QSignalSpy processes(&model, &SystemMonitorModel::processesChanged);
    QSignalSpy samples(&model, &SystemMonitorModel::sampleChanged);
    auto s = sampleAt(support::Date{800000000.0});
    s.processes = std::vector{usage("a", "a", 0.1, 1)};
    model.apply(s);
    model.apply(s);  // equal list: no notice
    auto without = s;
    // A missing list means processes were not read in that sample, so the model keeps the ones it
    // has. An empty list, used further down, replaces them.
    without.processes.reset();
    model.apply(without);
    EXPECT_EQ(model.processes().size(), 1u);
    EXPECT_EQ(processes.count(), 1);
    // Each applied sample is announced, even an equal one, whereas the process notice comes only
    // when the list differs.
    EXPECT_EQ(samples.count(), 3);
    s.processes = std::vector<system_monitor::ProcessUsage>{};
    model.apply(s);
    EXPECT_TRUE(model.processes().empty()) << "an empty list is a list";
    EXPECT_TRUE(model.rows().empty());
}

class SystemMonitorRows : public EnglishTest {
protected:
    // Built anew for each test, so sort order, search and selection never carry over from one test
    // to another.
    SystemMonitorModel model{SystemMonitorEnvironment{}};

    // Replaces the whole process list through the same apply the loop uses. The date is the same
    // each time, which is harmless here because rows do not depend on it.
    void load(std::vector<system_monitor::ProcessUsage> list) {
        auto s = sampleAt(support::Date{800000000.0});
        s.processes = std::move(list);
        model.apply(s);
    }
    // Ids in display order, so one comparison checks both which rows are shown and how they are
    // sorted.
    std::vector<std::string> ids() {
        std::vector<std::string> out;
        for (const auto& row : model.rows()) out.push_back(row.id);
        return out;
    }
};

TEST_F(SystemMonitorRows, RowsFromProcesses) {
    // Loaded in a different order from the one expected: by share it becomes 0.5, 0.05, 0.0 and
    // then the kernel, which has no reading.
    auto app = usage("app:/usr/share/applications/org.gnome.Calculator.desktop", "Calculator", 0.05, 5000);
    app.kind = system_monitor::ProcessUsage::Kind::app;
    app.bundlePath = "/usr/share/applications/org.gnome.Calculator.desktop";
    auto kernel = usage("system:kernel", "Kernel", std::nullopt, 0);
    kernel.kind = system_monitor::ProcessUsage::Kind::system;
    // The lone byte E9 is a Latin-1 letter and not valid UTF-8. Title and process names are shown
    // and so are repaired; the path must still find the file and so must not be changed.
    auto broken = usage("exe:/opt/x", "caf\xE9", 0.0, 1, std::nullopt, {"caf\xE9"});
    load({app, usage("family:compiler", "cc1plus", 0.5, 100, ProcessFamily::compiler, {"cc1plus", "ld"}), kernel,
          broken});
    const auto& rows = model.rows();
    ASSERT_EQ(rows.size(), 4u);
    // The title comes from the family, not from the process name cc1plus, and only rows of a
    // family get an explanation here.
    EXPECT_EQ(rows[0].title, "Building code");
    EXPECT_EQ(rows[0].explanation, "Compiles software for a package manager, an editor or another developer tool.");
    EXPECT_EQ(rows[0].processNames, (std::vector<std::string>{"cc1plus", "ld"}));
    EXPECT_EQ(rows[0].kindTitle(), "Other");
    EXPECT_EQ(rows[1].title, "Calculator");
    EXPECT_EQ(rows[1].kindTitle(), "App");
    EXPECT_FALSE(rows[1].explanation);
    EXPECT_EQ(rows[2].title, "caf\uFFFD") << "names that are not UTF-8 are repaired for display";
    EXPECT_EQ(rows[2].processNames, std::vector<std::string>{"caf\uFFFD"});
    EXPECT_EQ(rows[2].path, "/usr/bin/caf\xE9") << "the path keeps its bytes";
    EXPECT_EQ(rows[3].title, "Kernel");
    EXPECT_EQ(rows[3].kindTitle(), "System");
    // Minus one lies below any real share, which puts a row without a reading after one at 0%.
    EXPECT_EQ(rows[3].cpuSortKey(), -1);
}

TEST_F(SystemMonitorRows, Search) {
    auto resume = usage("app:resume", "R\u00E9sum\u00E9 Builder", 0.1, 10);
    // Shares of 0.2, 0.1, 0.0 and 0.0, with memory 10 before 5 for the last two, fix the order of
    // the unfiltered list. The id of the last row contains "index" although its name does not,
    // which shows that ids are not searched.
    load({usage("family:spotlight", "mds", 0.2, 10, ProcessFamily::spotlight, {"mds_stores"}), resume,
          usage("exe:/usr/sbin/cron", "cron", 0.0, 10), usage("exe:/usr/bin/indexer", "tracker", 0.0, 5)});
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"", {"family:spotlight", "app:resume", "exe:/usr/sbin/cron", "exe:/usr/bin/indexer"}},
        {"   ", {"family:spotlight", "app:resume", "exe:/usr/sbin/cron", "exe:/usr/bin/indexer"}},
        {" \t ", {"family:spotlight", "app:resume", "exe:/usr/sbin/cron", "exe:/usr/bin/indexer"}},
        {"resume", {"app:resume"}},
        {"RE\u0301SUME\u0301", {"app:resume"}},  // decomposed accents
        {"  CRON\t", {"exe:/usr/sbin/cron"}},
        {"new files", {"family:spotlight"}},  // only the explanation says it
        {"stores", {"family:spotlight"}},     // a process name
        {"index", {"family:spotlight"}},      // title and explanation of the family; not a path
        {"zzz", {}},
    };
    for (const auto& [search, expected] : cases) {
        model.setSearch(search);
        EXPECT_EQ(ids(), expected) << "search \"" << search << "\"";
    }
    // How many rows such a search matches is left open; the test only asks that it is handled and
    // that the text comes back as typed.
    model.setSearch("\u0301");  // a combining accent alone
    EXPECT_LE(model.rows().size(), 4u);
    EXPECT_EQ(model.search(), "\u0301") << "the search is kept untrimmed";
}

TEST_F(SystemMonitorRows, SortOrders) {
    // Two rows share 0.5 so that the second key decides between them, and two have no usable
    // share. NaN has to be treated like a missing reading, because it compares false with every
    // number and would leave the sort without a consistent order.
    load({usage("idle", "idle", 0.0, 10), usage("unknown", "unknown", std::nullopt, 100),
          usage("busy-small", "busy-small", 0.5, 1), usage("busy-large", "busy-large", 0.5, 50),
          usage("nan", "nan", std::numeric_limits<double>::quiet_NaN(), 60)});
    QSignalSpy sorts(&model, &SystemMonitorModel::sortOrderChanged);
    QSignalSpy meters(&model, &SystemMonitorModel::meterChanged);
    // The steps run in order on one model, each starting from the sort and meter that the step
    // before left behind.
    struct Step {
        std::function<void()> change;
        std::vector<std::string> expected;
    };
    const std::vector<Step> steps = {
        // Default processor sort: no reading after 0%, equal shares by memory.
        {[] {}, {"busy-large", "busy-small", "idle", "unknown", "nan"}},
        // The memory meter sorts by memory, then processor share.
        {[&] { model.setMeter(Meter::memory); }, {"unknown", "nan", "busy-large", "idle", "busy-small"}},
        {[&] {
             // False means ascending. The single key is enough because no two titles are equal.
             model.setSortOrder({{Key::title, false}});
         },
         {"busy-large", "busy-small", "idle", "nan", "unknown"}},
        // The same meter again keeps the user's sort.
        {[&] { model.setMeter(Meter::memory); }, {"busy-large", "busy-small", "idle", "nan", "unknown"}},
        {[&] {
             // Ascending share puts the two without a reading first. Equal shares then go by title
             // descending, so "unknown" comes before "nan" and "busy-small" before "busy-large".
             model.setSortOrder({{Key::cpu, false}, {Key::title, true}});
         },
         {"unknown", "nan", "idle", "busy-small", "busy-large"}},
        {[&] { model.setMeter(Meter::network); }, {"busy-large", "busy-small", "idle", "unknown", "nan"}},
        {[&] { model.setMeter(Meter::power); }, {"busy-large", "busy-small", "idle", "unknown", "nan"}},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        steps[i].change();
        EXPECT_EQ(ids(), steps[i].expected) << "step " << i;
    }
    // Memory, network and power are three changes; choosing memory a second time is none.
    EXPECT_EQ(meters.count(), 3);
    EXPECT_EQ(sorts.count(), 4) << "network's default equals the one before power's: no notice";
    EXPECT_EQ(SystemMonitorModel::defaultSortOrder(Meter::memory),
              (std::vector<ProcessSort>{{Key::memory, true}, {Key::cpu, true}}));
}

// The address of the first row stands for the whole list: as long as it stays the same, the rows
// were not rebuilt. The pointer is only compared, never read, and is not used again once the
// search changes.
TEST_F(SystemMonitorRows, RowsAreCachedUntilSampleSearchOrSortChange) {
    load({usage("a", "alpha", 0.1, 1), usage("b", "beta", 0.2, 2)});
    const auto* first = model.rows().data();
    EXPECT_EQ(model.rows().data(), first);
    QSignalSpy searches(&model, &SystemMonitorModel::searchChanged);
    QSignalSpy selections(&model, &SystemMonitorModel::selectionChanged);
    model.setSearch("");
    model.setSortOrder(model.sortOrder());
    model.setSelection(std::nullopt);
    EXPECT_EQ(model.rows().data(), first) << "equal values change nothing";
    EXPECT_EQ(searches.count(), 0);
    model.setSelection("a");
    model.setSelection("a");
    EXPECT_EQ(selections.count(), 1);
    model.setSearch("alp");
    EXPECT_EQ(model.rows().size(), 1u);
    // The search "alp" is still set, so the new list is filtered too and both names match. The
    // selection is held by id and outlives both the filter and the new list.
    load({usage("a", "alpha", 0.1, 1), usage("c", "alpaca", 0.3, 2)});
    EXPECT_EQ(model.rows().size(), 2u) << "a new process list shows";
    EXPECT_EQ(model.selection(), "a");
}

TEST_F(SystemMonitorRows, SummaryLineAndStatus) {
    struct Case {
        system_monitor::CPUInfo info;
        bool sampled;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {cpuInfo(std::nullopt, 1), false, "1 core"},
        {cpuInfo("Intel(R) Xeon(R) Gold", 8), false, "Intel(R) Xeon(R) Gold \u00B7 8 cores"},
        {cpuInfo("Intel(R) Xeon(R) Gold", 8), true, "Intel(R) Xeon(R) Gold \u00B7 8 cores \u00B7 16 GB"},
        {cpuInfo(std::nullopt, 12), true, "12 cores \u00B7 16 GB"},
    };
    for (const auto& c : cases) {
        support::ManualClock clock;
        SystemMonitorEnvironment environment;
        environment.sampler = std::make_shared<ScriptedSampler>(c.info, std::vector<SystemSample>{}, unowned(clock));
        SystemMonitorModel monitor(std::move(environment));
        if (c.sampled) {
            auto s = sampleAt(clock.now());
            s.memory = system_monitor::MemoryUsage{};
            // In units of 1,024 this would read 14.9 instead of 16.
            s.memory->physical = 16'000'000'000;  // shown in decimal units
            monitor.apply(s);
        }
        EXPECT_EQ(monitor.summaryLine(), c.expected);
    }

    // Status of each meter from the latest sample; the busiest process is the first of the list.
    EXPECT_EQ(model.status(Meter::cpu).title, "Measuring\u2026");
    // Before any sample the meters differ: processor and power are still measuring, memory counts
    // as unread, and without an interface the network is not connected.
    EXPECT_EQ(model.status(Meter::memory).title, "Memory couldn't be read");
    EXPECT_EQ(model.status(Meter::network).title, "Not connected");
    EXPECT_EQ(model.status(Meter::power).title, "Measuring\u2026");
    auto s = sampleAt(support::Date{800000000.0});
    s.cpu = system_monitor::CPULoad{0.9, 0.8, 0.1, {}};
    // The busiest name is taken from the row's family title, "Web content", and not from the
    // process name.
    s.processes =
        std::vector{usage("web", "WebKitWebProcess", 0.3, 10, ProcessFamily::webContent), usage("x", "x", 0.2, 10)};
    s.interface =
        system_monitor::NetworkInterface{"eth0", std::nullopt, system_monitor::NetworkInterface::Kind::ethernet};
    model.apply(s);
    EXPECT_EQ(model.status(Meter::cpu),
              (system_monitor::LoadCopy::Status{
                  "Working hard",
                  "Busiest: Web content. Apps may feel slower, and the computer may warm up until the work is done."}));
    // An interface is now present but no rate yet, since a rate needs two readings, so the text
    // changes from "Not connected".
    EXPECT_EQ(model.status(Meter::network).title, "Measuring\u2026");
}

TEST(SystemMonitorModel, RevealAndProcessMonitor) {
    std::vector<std::string> revealed;
    std::vector<std::string> launched;
    int lookups = 0;
    SystemMonitorEnvironment environment;
    environment.revealInFileManager = [&](const std::string& url) { revealed.push_back(url); };
    // Counts its calls, to show that the model remembers the answer instead of searching on every
    // opening.
    environment.findProcessMonitor = [&]() -> std::optional<platform::DesktopApp> {
        ++lookups;
        return platform::DesktopApp{"System Monitor", {"gnome-system-monitor"}};
    };
    environment.launch = [&](const platform::DesktopApp& app) { return launched.push_back(app.name), true; };
    SystemMonitorModel model(std::move(environment));

    ProcessRow row;
    // Contains a slash but does not start with one, so it can't be turned into a file address.
    row.path = "kworker/0:1";
    model.reveal(row);
    EXPECT_TRUE(revealed.empty()) << "neither a bundle nor an absolute path";
    // The address is built from bytes: E9 becomes %E9 and each space %20, so a name that is not
    // UTF-8 still leads to the right file.
    row.path = "/usr/bin/caf\xE9 au lait";
    model.reveal(row);
    // The path is still set, so this also checks that the bundle path takes precedence over it.
    row.bundlePath = "/usr/share/applications/org.gnome.Calculator.desktop";
    model.reveal(row);
    EXPECT_EQ(revealed, (std::vector<std::string>{"file:///usr/bin/caf%E9%20au%20lait",
                                                  "file:///usr/share/applications/org.gnome.Calculator.desktop"}));

    EXPECT_TRUE(model.openProcessMonitor());
    EXPECT_TRUE(model.openProcessMonitor());
    EXPECT_EQ(lookups, 1) << "looked up once";
    EXPECT_EQ(launched, (std::vector<std::string>{"System Monitor", "System Monitor"}));

    SystemMonitorEnvironment bare;
    bare.findProcessMonitor = [] { return std::optional<platform::DesktopApp>{}; };
    SystemMonitorModel without(std::move(bare));
    // When the lookup finds nothing, opening answers false so that the caller can tell nothing was
    // started.
    EXPECT_FALSE(without.processMonitor());
    EXPECT_FALSE(without.openProcessMonitor());
}

// Runs on whatever machine the tests are on, so it checks ranges and presence instead of exact
// values.
TEST(SystemMonitorModel, OneSampleOfThisMachine) {
    auto main = std::make_shared<WaitableExecutor>();
    auto environment = SystemMonitorEnvironment::standard(main, {});
    SystemMonitorModel model(std::move(environment));
    EXPECT_GE(model.info().logicalCores, 1);
    model.run();
    ASSERT_TRUE(main->awaitPending());
    // Stopped before the queued result is applied, so the loop asks for no second sample and the
    // history ends with exactly one point.
    model.stop();
    main->runAll();
    ASSERT_TRUE(model.sample());
    const auto& s = *model.sample();
    ASSERT_TRUE(s.memory);
    EXPECT_GT(s.memory->physical, 0u);
    ASSERT_EQ(model.history().size(), 1u);
    const auto used = model.history()[0].memoryUsed;
    ASSERT_TRUE(used);
    EXPECT_GE(*used, 0.0);
    EXPECT_LE(*used, 1.0);
    EXPECT_FALSE(model.processes().empty());
    for (const auto& row : model.rows()) {
        EXPECT_FALSE(row.title.empty()) << row.id;
        EXPECT_GE(row.processCount, 1) << row.id;
        if (row.cpu) {
            EXPECT_TRUE(*row.cpu >= 0 && *row.cpu <= 1) << row.id;
        }
    }
    // Power and battery are checked only where they exist, since a desktop or a virtual machine
    // may have neither.
    if (s.power && s.power->battery) {
        EXPECT_GE(s.power->battery->level, 0.0);
        EXPECT_LE(s.power->battery->level, 1.0);
    }
    if (const auto averages = model.loadAverages()) {
        ASSERT_EQ(averages->size(), 3u);
        for (double a : *averages) EXPECT_GE(a, 0.0);
    }
    for (auto meter : SystemMonitorModel::meters()) EXPECT_FALSE(model.status(meter).title.empty());
    EXPECT_NE(model.summaryLine().find("core"), std::string::npos);
}

// The search's matcher answers as the localized test does, on ASCII texts (which take a shorter
// path) and on others alike.
TEST_F(SystemMonitorRows, MatcherAgreesWithTheLocalizedTest) {
    // Each pattern is prepared once and tried on all 14 texts, 168 pairs in all. Only agreement
    // between the two functions is checked, so neither list says what the right answer is for
    // pairs such as "ß" and "ss".
    const std::vector<std::string> patterns = {
        "cron", "CRON", "r-1", "resume", "R\u00C9SUM\u00C9", "a b", "\u00DF", "ss", "x", "1", " ", "-"};
    // Mixes plain ASCII with accents, a letter that folds to two, a byte that is not UTF-8 and an
    // empty text, so both ways through the matcher are used.
    const std::vector<std::string> texts = {"cron",
                                            "/usr/sbin/CRON",
                                            "program-1",
                                            "program1",
                                            "R\u00E9sum\u00E9",
                                            "resume",
                                            "a b",
                                            "ab",
                                            "Stra\u00DFe",
                                            "strasse",
                                            "caf\xE9",
                                            "",
                                            "x\ty",
                                            "1-2"};
    for (const auto& pattern : patterns) {
        auto matcher = localizedMatcher(pattern);
        for (const auto& text : texts)
            EXPECT_EQ(matcher(text), localizedContains(text, pattern)) << "\"" << pattern << "\" in \"" << text << "\"";
    }
}

// A recorded script of samples replays in order, dated by the clock, and keeps its last sample.
TEST(SystemMonitorModel, ScriptedSamplerReplaysRecordedSamples) {
    support::ManualClock clock;
    // The two samples carry different parts, so a test can tell from what is present which of them
    // was replayed. Their date of 0 is replaced by the clock's time when they are handed out.
    const std::string text = R"({"info": {"name": "Test CPU", "logicalCores": 4},
        "samples": [
          {"date": 0, "cpu": {"total": 0.5, "user": 0.4, "system": 0.1, "cores": [0.5, 0.5, 0.5, 0.5]},
           "memory": {"physical": 8589934592, "app": 2147483648, "wired": 1073741824, "compressed": 0,
                      "cached": 1073741824, "swapUsed": 0, "swapTotal": 0, "pressure": "warning"},
           "interface": {"bsdName": "eth0", "kind": "ethernet"},
           "processes": [{"id": "family:python", "kind": "other", "family": "python", "name": "python3",
                          "path": "/usr/bin/python3", "processNames": ["python3"], "processCount": 1,
                          "cpu": 0.3, "memory": 1000}]},
          {"date": 0, "network": {"received": 100, "sent": 5},
           "power": {"source": "battery", "battery": {"level": 0.5, "isCharging": false, "isCharged": false},
                     "isLowPowerMode": false, "thermal": "fair"}}
        ]})";
    auto decoded = ScriptedSampler::decode(text, unowned(clock));
    ASSERT_TRUE(decoded) << decoded.error().message;
    auto sampler = *decoded;
    EXPECT_EQ(sampler->info().name, "Test CPU");
    const auto first = sampler->sample(system_monitor::SystemSampler::Parts::all()).get();
    EXPECT_EQ(first.date, clock.now());
    ASSERT_TRUE(first.memory);
    EXPECT_EQ(first.memory->pressure, system_monitor::MemoryPressure::warning);
    ASSERT_TRUE(first.processes);
    EXPECT_EQ(first.processes->at(0).family, ProcessFamily::python);
    clock.advance(2.0);
    const auto second = sampler->sample(system_monitor::SystemSampler::Parts::all()).get();
    EXPECT_EQ(second.power->thermal, system_monitor::PowerState::Thermal::fair);
    // Parts are not carried over from the first sample: what the script leaves out stays empty.
    EXPECT_FALSE(second.cpu);
    // The script has run out, so the second sample is used again. It does have a network rate,
    // which is missing here only because memory alone was asked for.
    const auto third = sampler->sample(system_monitor::SystemSampler::Parts::memory()).get();
    EXPECT_FALSE(third.network) << "the last sample again, with only the asked parts";
    sampler->reset().get();
    // Only the first sample has a processor load, so finding one proves that the reset went back
    // to the beginning; otherwise the last sample would come again.
    EXPECT_TRUE(sampler->sample(system_monitor::SystemSampler::Parts::all()).get().cpu) << "from the start again";

    // Four kinds of bad script: no text at all, no info or samples, a memory reading without its
    // fields, and a process of an unknown kind. Each must be refused as a whole instead of being
    // replayed with gaps.
    for (const char* broken : {"", "{}", R"({"info": {"logicalCores": 1}, "samples": [{"date": 0, "memory": {}}]})",
                               R"({"info": {"logicalCores": 1}, "samples": [{"date": 0, "processes": [{"id": "x",
                                  "kind": "daemon", "name": "x", "path": "", "processNames": [], "processCount": 0,
                                  "memory": 0}]}]})"}) {
        EXPECT_FALSE(ScriptedSampler::decode(broken, unowned(clock))) << broken;
    }
}
