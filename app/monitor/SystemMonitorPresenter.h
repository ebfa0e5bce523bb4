#pragma once
// What the System Monitor page draws, as plain values computed from the monitor: the four meter
// cards' texts and their one-minute sparklines, the selected meter's three-minute chart with its
// caption, scale and axis labels, the per-core bars and the memory bar, and the process table's
// cell texts, overlay, footnote and row menu. The widgets only lay these out.
//
//     auto card = MonitorPresenter::card(monitor, SystemMonitorModel::Meter::cpu);
//     card.value == "23%"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/core/SidebarItem.h"
#include "app/monitor/MeterFacts.h"
#include "app/monitor/SystemMonitorModel.h"

namespace app::MonitorPresenter {

using Meter = SystemMonitorModel::Meter;
using Point = SystemMonitorModel::Point;

// ---- meter cards ----

struct Card {
    std::string title;
    /// The meter's symbol name ("cpu", "memorychip", "network", "bolt").
    std::string symbol;
    std::string value;
    /// What the card shows when it is too narrow for `value`: the memory in use without "of" the
    /// installed memory; empty: `value` elided.
    std::string shortValue;
    std::string caption;
    bool needsAttention = false;
    /// "Show <title>'s details and the apps using it".
    std::string tooltip;
    /// The value, ". " and the caption.
    std::string accessibleValue;
};

std::string symbol(Meter meter);
/// The card's big text: "—" without the meter's reading (power: its status title).
std::string valueText(Meter meter, const std::optional<system_monitor::SystemSample>& sample,
                      const std::string& statusTitle);
std::string detailText(Meter meter, const std::optional<system_monitor::SystemSample>& sample,
                       const std::string& statusTitle);
/// "<used> of <physical>".
std::string memoryText(const system_monitor::MemoryUsage& memory);
bool needsAttention(Meter meter, const std::optional<system_monitor::SystemSample>& sample);
Card card(const SystemMonitorModel& monitor, Meter meter);

// ---- charts ----

/// One plotted value; `time` is seconds since the reference date.
struct ChartPoint {
    double time = 0;
    double value = 0;
    friend bool operator==(const ChartPoint&, const ChartPoint&) = default;
};

struct Sparkline {
    /// The visible window: one minute ending at the newest point (or now).
    support::Date start;
    support::Date end;
    /// The points of the last 62 seconds that have a value, in history order.
    std::vector<ChartPoint> points;
    double yUpperBound = 1;
};

std::optional<double> sparklineValue(const Point& point, Meter meter);
/// The sparkline of a meter; `now` ends the window of an empty history.
Sparkline sparkline(const std::vector<Point>& history, Meter meter, support::Date now);

/// One named series of a detail chart.
struct Series {
    /// The series name the legend shows ("Apps", "Received", …); empty for unnamed series.
    std::string name;
    /// The series' lower edge (stacked areas) and its values; a line has no lower edge.
    std::vector<ChartPoint> lower;
    std::vector<ChartPoint> upper;
    bool isLine = false;
    /// The accent colour's opacity for the fill (areas) or the stroke (lines); `primary` lines use
    /// the text colour instead.
    double opacity = 1;
    bool primary = false;
};

struct Chart {
    std::string caption;
    support::Date start;
    support::Date end;
    double yUpperBound = 1;
    /// The value axis' three labels, at 0, half and the top of the scale.
    std::vector<std::string> axisLabels;
    std::vector<Series> series;
    bool showsLegend = false;
    /// "<title>, last 3 minutes".
    std::string accessibleName;
    /// The chart's height in the detail (the extras go below it).
    int height = 126;
};

bool hasWatts(const std::vector<Point>& history);
std::string caption(Meter meter, const std::vector<Point>& history);
double chartUpperBound(Meter meter, const std::vector<Point>& history);
/// The text of a value-axis label: "0" at or below 0, rates for the network, whole watts for power
/// with watts, else a percentage; empty for a value that is not a number.
std::string axisLabel(Meter meter, double value, bool watts);
Chart chart(const std::vector<Point>& history, Meter meter, support::Date now);

struct CoreBars {
    /// Per core: the bar's height (at least 0.02) and its opacity (0.35 + 0.65 × load).
    std::vector<double> heights;
    std::vector<double> opacities;
    std::vector<double> loads;
    /// "Each of <n> cores, as busy as it is right now".
    std::string tooltip;
    /// The loads as percentages, a narrow "and" list.
    std::string accessibleValue;
};

CoreBars coreBars(const std::optional<system_monitor::SystemSample>& sample, const system_monitor::CPUInfo& info);

struct MemoryBar {
    std::vector<MemoryPart> parts;
    std::uint64_t physical = 0;
    /// Per part: "<title>: <amount>. <explanation>".
    std::vector<std::string> tooltips;
    /// "<title> <amount>" of every part, a standard "and" list.
    std::string accessibleValue;
};

/// None without a memory reading or with no physical memory.
std::optional<MemoryBar> memoryBar(const std::optional<system_monitor::SystemSample>& sample);
/// A segment's width in a bar `width` wide: bytes × width / physical − 1, never below 0.
double segmentWidth(std::uint64_t bytes, std::uint64_t physical, double width);

// ---- process table ----

/// The monitor's rows in its order, rows that tie on every comparator kept in the order of their
/// ids, so that they do not trade places from one sample to the next.
std::vector<ProcessRow> tableRows(const SystemMonitorModel& monitor);
/// "<n> rows".
std::string rowCountText(std::size_t count);
/// A percentage with one fraction digit below 0.1 and none from there; "—" without a reading.
std::string cpuText(const std::optional<double>& cpu);
std::string processCountText(std::int64_t count);

enum class Overlay { none, noResults, reading };
/// What covers an empty table: a search that is not empty (untrimmed) found nothing, else the
/// first reading is awaited.
Overlay overlay(std::size_t rowCount, const std::string& search);
/// "No Results for “<search>”" or "Reading processes…".
std::string overlayText(Overlay overlay, const std::string& search);

/// The name cell's second line: the explanation, else the process names that differ from the
/// title; none when neither.
std::optional<std::string> subtitle(const ProcessRow& row);
/// The explanation and a line break before the process names, or the names alone.
std::string nameTooltip(const ProcessRow& row);
/// The symbol of a row drawn without an application icon.
std::string rowSymbol(const ProcessRow& row);

/// The row menu's state.
struct RowMenu {
    bool canReveal = false;
    /// The page that lists this kind of data; none for most rows.
    std::optional<SidebarItem> diskSpacePage;
    /// "Open <name>", none when no process monitor is installed.
    std::optional<std::string> openMonitorTitle;
};

bool canReveal(const ProcessRow& row);
std::optional<SidebarItem> diskSpacePage(const ProcessRow& row);
RowMenu rowMenu(const ProcessRow& row, const std::optional<std::string>& processMonitorName);

/// The note under the table on what "% CPU" and "Memory" count.
std::string footnote(const system_monitor::CPUInfo& info);

/// The facts of a meter as the grid shows them.
std::vector<MeterFacts::Fact> facts(const SystemMonitorModel& monitor, Meter meter);

}  // namespace app::MonitorPresenter
