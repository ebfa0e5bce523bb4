/*
 * Stateless functions that turn the monitor model's latest sample, history and process rows into
 * the texts, numbers and plain structures a view draws. `card` asks the model for the meter's
 * status title once and hands it with the sample to `valueText` and `detailText`, which fall back
 * on it where a reading is missing. `sparkline` and `chart` work on the history alone and date
 * their windows by its newest point. For the power meter, watts are preferred to the battery
 * level, and the scale and labels follow that choice. The table functions order the model's rows
 * and describe one row at a time.
 */
#include "app/monitor/SystemMonitorPresenter.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/core/Labels.h"
#include "support/NumberFormat.h"
#include "support/Translation.h"
#include "system-monitor/LoadCopy.h"
#include "system-monitor/LocaleNumbers.h"
#include "system-monitor/ProcessCatalog.h"

namespace app::MonitorPresenter {

namespace {

namespace LoadCopy = system_monitor::LoadCopy;
namespace Numbers = system_monitor::LocaleNumbers;
using system_monitor::SystemSample;

// Shown in place of a number that has no reading, so that a missing value is not mistaken for
// zero.
constexpr const char* dash = "\u2014";

std::string percent(double fraction) {
    return Numbers::percent(fraction, 0);
}

// The horizontal coordinate is in seconds since the reference date, the same base the window tests
// compare.
ChartPoint at(const Point& point, double value) {
    return ChartPoint{point.date.sinceReferenceDate, value};
}

}  // namespace

// ---- meter cards ----

std::string symbol(Meter meter) {
    switch (meter) {
        case Meter::memory:
            return "memorychip";
        case Meter::network:
            return "network";
        case Meter::power:
            return "bolt";
        // The processor leaves the switch for the final return, which also gives a value outside
        // the enum a symbol.
        case Meter::cpu:
            break;
    }
    return "cpu";
}

std::string memoryText(const system_monitor::MemoryUsage& memory) {
    return support::trFormat("Monitor", "{0} of {1}")(LoadCopy::bytes(memory.used()), LoadCopy::bytes(memory.physical));
}

// Network gives only the received rate here, as `detailText` carries the sent one. `statusTitle`
// is used by the power meter alone; the others show a dash without a reading.
std::string valueText(Meter meter, const std::optional<SystemSample>& sample, const std::string& statusTitle) {
    switch (meter) {
        case Meter::cpu:
            if (sample && sample->cpu) return percent(sample->cpu->total);
            return dash;
        case Meter::memory:
            if (sample && sample->memory) return memoryText(*sample->memory);
            return dash;
        case Meter::network:
            if (sample && sample->network) return "\u2193 " + LoadCopy::rate(sample->network->received);
            return dash;
        case Meter::power:
            // Watts win over the battery level. A sample with power data but neither of the two
            // drops out of this block to the status title.
            if (sample && sample->power) {
                if (sample->power->systemWatts) return LoadCopy::watts(*sample->power->systemWatts, true);
                if (sample->power->battery) return percent(sample->power->battery->level);
            }
            return statusTitle;
    }
    return dash;
}

std::string detailText(Meter meter, const std::optional<SystemSample>& sample, const std::string& statusTitle) {
    switch (meter) {
        case Meter::memory:
            if (sample && sample->memory)
                return support::trFormat("Monitor", "Pressure: {0}")(LoadCopy::pressure(sample->memory->pressure));
            // Memory's caption stays empty without a reading, where the other meters show the
            // status title.
            return {};
        case Meter::network:
            if (sample && sample->network) return "\u2191 " + LoadCopy::rate(sample->network->sent);
            return statusTitle;
        case Meter::cpu:
        case Meter::power:
            break;
    }
    return statusTitle;
}

// Only memory pressure and the thermal state can raise attention; a busy processor or network
// never does, and a missing reading counts as calm.
bool needsAttention(Meter meter, const std::optional<SystemSample>& sample) {
    using system_monitor::MemoryPressure;
    using Thermal = system_monitor::PowerState::Thermal;
    if (!sample) return false;
    if (meter == Meter::memory && sample->memory)
        return sample->memory->pressure == MemoryPressure::warning ||
               sample->memory->pressure == MemoryPressure::critical;
    if (meter == Meter::power && sample->power)
        return sample->power->thermal == Thermal::serious || sample->power->thermal == Thermal::critical;
    return false;
}

Card card(const SystemMonitorModel& monitor, Meter meter) {
    const std::string statusTitle = monitor.status(meter).title;
    Card c;
    c.title = SystemMonitorModel::title(meter);
    c.symbol = symbol(meter);
    c.value = valueText(meter, monitor.sample(), statusTitle);
    // The short form is the used amount without the total, and is filled for memory only when
    // there is a reading.
    if (meter == Meter::memory && monitor.sample() && monitor.sample()->memory)
        c.shortValue = LoadCopy::bytes(monitor.sample()->memory->used());
    c.caption = detailText(meter, monitor.sample(), statusTitle);
    c.needsAttention = needsAttention(meter, monitor.sample());
    c.tooltip = support::trFormat("Monitor", "Show {0}'s details and the apps using it")(c.title);
    c.accessibleValue = support::trFormat("Monitor", "{0}. {1}")(c.value, c.caption);
    return c;
}

// ---- charts ----

std::optional<double> sparklineValue(const Point& point, Meter meter) {
    switch (meter) {
        case Meter::cpu:
            // Both halves are needed: a sum with one missing would look like a sudden drop in
            // load.
            if (point.cpuUser && point.cpuSystem) return *point.cpuUser + *point.cpuSystem;
            return std::nullopt;
        case Meter::memory:
            return point.memoryUsed;
        case Meter::network:
            // Received decides whether there is a point at all; a missing sent rate counts as 0.
            if (point.received) return *point.received + point.sent.value_or(0);
            return std::nullopt;
        case Meter::power:
            // The unit depends on what the point has: watts, or else the battery level as a
            // fraction of 1.
            return point.watts ? point.watts : point.battery;
    }
    return std::nullopt;
}

Sparkline sparkline(const std::vector<Point>& history, Meter meter, support::Date now) {
    Sparkline s;
    // The window ends at the newest point rather than at `now`, so the line reaches the right edge
    // between samples too. `now` serves only an empty history.
    s.end = history.empty() ? now : history.back().date;
    s.start = s.end.adding(-60);
    // Points are taken from 2 seconds before the visible start, about one sampling step, so that
    // the line enters from the left edge. With the end at 100 the window starts at 40, and points
    // from 38 on are kept.
    const support::Date from = s.end.adding(-62);
    bool anyWatts = false;
    std::optional<double> peak;
    for (const Point& point : history) {
        if (point.date.sinceReferenceDate < from.sinceReferenceDate) continue;
        const auto value = sparklineValue(point, meter);
        if (!value) continue;
        s.points.push_back(at(point, *value));
        anyWatts = anyWatts || point.watts.has_value();
        // The first value seeds the peak, so it stays empty only when no point in the window had a
        // value.
        peak = std::max(peak.value_or(*value), *value);
    }
    // Leaves 20% of headroom above the peak, but never goes below the floor, so that tiny values
    // don't fill the height. With a floor of 100000, a peak of 50000 gives 100000 and a peak of
    // 200000 gives 240000.
    const auto scaled = [&](double floor) { return peak ? std::max(*peak * 1.2, floor) : floor; };
    switch (meter) {
        case Meter::cpu:
        case Meter::memory:
            s.yUpperBound = 1;
            break;
        case Meter::network:
            s.yUpperBound = scaled(100000);
            break;
        case Meter::power:
            // Without watts the values are battery fractions, which need the fixed range of 0 to
            // 1.
            s.yUpperBound = anyWatts ? scaled(10) : 1;
            break;
    }
    return s;
}

// One point with watts anywhere in the history is enough. Caption, upper bound and axis labels all
// ask this, so that they agree on the unit.
bool hasWatts(const std::vector<Point>& history) {
    return std::any_of(history.begin(), history.end(), [](const Point& p) { return p.watts.has_value(); });
}

std::string caption(Meter meter, const std::vector<Point>& history) {
    switch (meter) {
        case Meter::cpu:
            return support::trText("Monitor", "Processor, last 3 minutes");
        case Meter::memory:
            return support::trText("Monitor", "Memory used, last 3 minutes");
        case Meter::network:
            return support::trText("Monitor", "Traffic, last 3 minutes");
        case Meter::power:
            // Watts are tested first, then the battery; an empty history therefore gets the last
            // text.
            if (hasWatts(history)) return support::trText("Monitor", "What this computer draws, last 3 minutes");
            if (std::any_of(history.begin(), history.end(), [](const Point& p) { return p.battery.has_value(); }))
                return support::trText("Monitor", "Battery, last 3 minutes");
            return support::trText("Monitor", "This computer doesn't report what it draws.");
    }
    return {};
}

// The top of the full chart's vertical axis. Shares of a whole keep a fixed 1; rates and watts
// grow with the history.
double chartUpperBound(Meter meter, const std::vector<Point>& history) {
    switch (meter) {
        case Meter::cpu:
        case Meter::memory:
            return 1;
        case Meter::network: {
            // The two directions are drawn as separate series, so the larger one sets the bound,
            // not their sum as in the sparkline. Received 300000 and sent 500000 give 600000 here
            // and 960000 there.
            std::optional<double> peak;
            for (const Point& p : history)
                if (p.received) peak = std::max({peak.value_or(0), *p.received, p.sent.value_or(0)});
            return peak ? std::max(*peak * 1.2, 100000.0) : 100000.0;
        }
        case Meter::power: {
            if (!hasWatts(history)) return 1;
            double peak = 0;
            for (const Point& p : history)
                if (p.watts) peak = std::max(peak, *p.watts);
            // A peak of 5 watts gives the floor of 10, and one of 40 gives 48.
            return std::max(peak * 1.2, 10.0);
        }
    }
    return 1;
}

std::string axisLabel(Meter meter, double value, bool watts) {
    // This has to come before the next test, which NaN would also pass and so be labelled "0".
    if (std::isnan(value)) return {};
    // Zero and anything below it is written without a unit, whatever the meter.
    if (!(value > 0)) return "0";
    if (meter == Meter::network) return LoadCopy::rate(value);
    if (meter == Meter::power && watts) return LoadCopy::watts(value, false);
    return percent(value);
}

// `history` is expected oldest first, since its last point is taken as the end of the window.
// Points without the readings a series needs are left out rather than drawn as zero.
Chart chart(const std::vector<Point>& history, Meter meter, support::Date now) {
    Chart c;
    c.caption = caption(meter, history);
    c.end = history.empty() ? now : history.back().date;
    c.start = c.end.adding(-180);
    c.yUpperBound = chartUpperBound(meter, history);
    const bool watts = hasWatts(history);
    // Labels for the bottom, middle and top of the axis, in that order. For the processor these
    // are the labels of 0, 0.5 and 1.
    for (double v : {0.0, c.yUpperBound / 2, c.yUpperBound}) c.axisLabels.push_back(axisLabel(meter, v, watts));
    c.accessibleName = support::trFormat("Monitor", "{0}, last 3 minutes")(SystemMonitorModel::title(meter));
    switch (meter) {
        case Meter::cpu: {
            c.height = 84;
            c.showsLegend = true;
            Series system{support::trText("Monitor", "System"), {}, {}, false, 0.45};
            Series apps{support::trText("Monitor", "Apps"), {}, {}, false, 1};
            for (const Point& p : history) {
                // Skipping the whole point keeps `lower` and `upper` of both series the same
                // length and matched by index.
                if (!p.cpuUser || !p.cpuSystem) continue;
                system.lower.push_back(at(p, 0));
                system.upper.push_back(at(p, *p.cpuSystem));
                // Apps are stacked on the system share. With system at 0.1 and user at 0.3, system
                // spans 0 to 0.1 and apps 0.1 to 0.4, so the top edge is the total load.
                apps.lower.push_back(at(p, *p.cpuSystem));
                apps.upper.push_back(at(p, *p.cpuSystem + *p.cpuUser));
            }
            c.series = {std::move(system), std::move(apps)};
            break;
        }
        case Meter::network: {
            c.showsLegend = true;
            Series received{support::trText("Monitor", "Received"), {}, {}, false, 0.5};
            Series sent{support::trText("Monitor", "Sent"), {}, {}, true, 1, true};
            for (const Point& p : history) {
                // Stricter than `sparklineValue`: both rates are required, so the two series share
                // the same dates.
                if (!p.received || !p.sent) continue;
                received.lower.push_back(at(p, 0));
                received.upper.push_back(at(p, *p.received));
                // Sent gets no `lower` points, as it has no area down to a base line.
                sent.upper.push_back(at(p, *p.sent));
            }
            c.series = {std::move(received), std::move(sent)};
            break;
        }
        case Meter::memory:
        case Meter::power: {
            c.height = meter == Meter::memory ? 82 : 126;
            // The same values are drawn twice, once as an area with its base at 0 and once as a
            // line along its top.
            Series area{{}, {}, {}, false, 0.22};
            Series line{{}, {}, {}, true, 1};
            for (const Point& p : history) {
                const std::optional<double> v = meter == Meter::memory ? p.memoryUsed : (p.watts ? p.watts : p.battery);
                if (!v) continue;
                area.lower.push_back(at(p, 0));
                area.upper.push_back(at(p, *v));
                line.upper.push_back(at(p, *v));
            }
            c.series = {std::move(area), std::move(line)};
            break;
        }
    }
    return c;
}

// Shows one bar per core even before the first processor reading, when the core count from `info`
// gives bars of zero load.
CoreBars coreBars(const std::optional<SystemSample>& sample, const system_monitor::CPUInfo& info) {
    CoreBars bars;
    if (sample && sample->cpu)
        bars.loads = sample->cpu->cores;
    else
        bars.loads.assign(static_cast<std::size_t>(std::max<std::int64_t>(info.logicalCores, 0)), 0.0);
    std::vector<std::string> percents;
    for (double load : bars.loads) {
        // Only the height has a floor, so that an idle core stays visible; `loads` and the spoken
        // percentages keep the real value.
        bars.heights.push_back(std::max(load, 0.02));
        // Opacity rises from 0.35 when idle to 1 when fully busy; a load of 0.5 gives 0.675. The
        // clamp keeps loads outside 0 to 1 within the valid range.
        bars.opacities.push_back(std::clamp(0.35 + 0.65 * load, 0.0, 1.0));
        percents.push_back(percent(load));
    }
    bars.tooltip = support::trFormat(
        "Monitor", "Each of {0} cores, as busy as it is right now")(static_cast<std::int64_t>(bars.loads.size()));
    bars.accessibleValue = Numbers::narrowList(percents);
    return bars;
}

std::optional<MemoryBar> memoryBar(const std::optional<SystemSample>& sample) {
    // A physical size of 0 counts as no reading, since the segments are shares of it.
    if (!sample || !sample->memory || sample->memory->physical == 0) return std::nullopt;
    MemoryBar bar;
    bar.physical = sample->memory->physical;
    bar.parts = MemoryPart::parts(*sample->memory);
    std::vector<std::string> spoken;
    for (const MemoryPart& part : bar.parts) {
        const std::string amount = LoadCopy::bytes(part.bytes);
        // One tooltip is added per part, so `tooltips` and `parts` match by index.
        bar.tooltips.push_back(support::trFormat("Monitor", "{0}: {1}. {2}")(part.title, amount, part.explanation));
        spoken.push_back(support::trFormat("Monitor", "{0} {1}")(part.title, amount));
    }
    bar.accessibleValue = andList(spoken);
    return bar;
}

double segmentWidth(std::uint64_t bytes, std::uint64_t physical, double width) {
    if (physical == 0) return 0;
    // Each segment is 1 narrower than its share, and a segment too thin for that becomes 0 instead
    // of negative. With 4 of 16 bytes in a width of 320 the result is 79. Working in double avoids
    // integer overflow and truncation.
    return std::max(0.0, static_cast<double>(bytes) * width / static_cast<double>(physical) - 1);
}

// ---- process table ----

std::vector<ProcessRow> tableRows(const SystemMonitorModel& monitor) {
    // A copy, because `rows()` returns a reference to the model's cached list, which must not be
    // reordered from here.
    std::vector<ProcessRow> rows = monitor.rows();
    const auto& order = monitor.sortOrder();
    std::stable_sort(rows.begin(), rows.end(), [&order](const ProcessRow& a, const ProcessRow& b) {
        // The first comparator that tells the rows apart decides. The id breaks full ties, so that
        // equal rows keep their places from one sample to the next; an empty sort order leaves the
        // rows by id.
        for (const auto& comparator : order)
            if (const int c = comparator.compare(a, b); c != 0) return c < 0;
        return a.id < b.id;
    });
    return rows;
}

std::string rowCountText(std::size_t count) {
    return support::trFormat("Monitor", "{0, plural, one {# row} other {# rows}}")(static_cast<std::int64_t>(count));
}

std::string cpuText(const std::optional<double>& cpu) {
    // NaN is shown like a missing reading, in line with how `cpuSortKey` ranks it.
    if (!cpu || std::isnan(*cpu)) return dash;
    // Shares below 10% get one decimal, so that small loads can be told apart: 0.034 is shown with
    // one decimal as 3.4 percent, 0.25 as 25 percent.
    return Numbers::percent(*cpu, *cpu < 0.1 ? 1 : 0);
}

std::string processCountText(std::int64_t count) {
    return Numbers::integer(count);
}

Overlay overlay(std::size_t rowCount, const std::string& search) {
    if (rowCount > 0) return Overlay::none;
    // An empty table with no search text means the process list is still awaited; with search text
    // it means nothing matched.
    return search.empty() ? Overlay::reading : Overlay::noResults;
}

std::string overlayText(Overlay overlay, const std::string& search) {
    switch (overlay) {
        case Overlay::noResults:
            return support::trFormat("Monitor", "No Results for \u201C{0}\u201D")(search);
        case Overlay::reading:
            return support::trText("Monitor", "Reading processes\u2026");
        case Overlay::none:
            break;
    }
    return {};
}

std::optional<std::string> subtitle(const ProcessRow& row) {
    if (row.explanation) return row.explanation;
    std::vector<std::string> others;
    for (const auto& name : row.processNames)
        if (name != row.title) others.push_back(name);
    if (others.empty()) return std::nullopt;
    return Numbers::narrowList(others);
}

// Lists every process name, including one equal to the title, below the explanation when there is
// one.
std::string nameTooltip(const ProcessRow& row) {
    const std::string names = Numbers::narrowList(row.processNames);
    return row.explanation ? *row.explanation + "\n" + names : names;
}

std::string rowSymbol(const ProcessRow& row) {
    if (row.family) return std::string(system_monitor::ProcessFamilies::symbol(*row.family));
    // Reached only without a family; an app and an other process then share the same symbol.
    return row.kind == system_monitor::ProcessUsage::Kind::system ? "gearshape" : "terminal";
}

bool canReveal(const ProcessRow& row) {
    // Uses the same rule as the model's `reveal`, so the command is offered only where it would
    // act. The emptiness test must come first, as `front()` on an empty string is undefined.
    return row.bundlePath.has_value() || (!row.path.empty() && row.path.front() == '/');
}

// Links a process family to the page about the disk space it uses; a family not listed here has
// none.
std::optional<SidebarItem> diskSpacePage(const ProcessRow& row) {
    using system_monitor::ProcessFamily;
    if (!row.family) return std::nullopt;
    switch (*row.family) {
        case ProcessFamily::timeMachine:
            return SidebarItem::snapshots;
        case ProcessFamily::virtualMachine:
            return SidebarItem::docker;
        case ProcessFamily::simulator:
            return SidebarItem::xcode;
        case ProcessFamily::ollama:
            return SidebarItem::aiModels;
        default:
            return std::nullopt;
    }
}

RowMenu rowMenu(const ProcessRow& row, const std::optional<std::string>& processMonitorName) {
    RowMenu menu;
    menu.canReveal = canReveal(row);
    menu.diskSpacePage = diskSpacePage(row);
    // A missing or empty name leaves the title unset, so that no entry with a blank name appears.
    if (processMonitorName && !processMonitorName->empty())
        menu.openMonitorTitle = support::trFormat("Monitor", "Open {0}")(*processMonitorName);
    return menu;
}

std::string footnote(const system_monitor::CPUInfo& info) {
    // For example, with 8 cores a process that keeps one of them fully busy shows 12.5%, not 100%.
    return support::trFormat("Monitor",
                             "% CPU is each row's share of all {0} cores together, so the rows add up to the meter; "
                             "other system monitors often count each core as 100%. Memory is each row's share: "
                             "memory that several share is split between them, so the rows add up to no more than "
                             "the meter.")(info.logicalCores);
}

std::vector<MeterFacts::Fact> facts(const SystemMonitorModel& monitor, Meter meter) {
    // The helper object lives only for this call; the list is returned by value and outlasts it.
    return MeterFacts(monitor, meter).facts();
}

}  // namespace app::MonitorPresenter
