/*
 * Turns a list of days into the values the chart draws, without touching any widget. make walks
 * the days once, collecting labels, bars and the lowest and highest change, and then gets the
 * ticks for that range from changeTicks. barOfDay and clicked answer questions about the finished
 * model and change nothing.
 */
#include "app/history/DailyChartModel.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/core/Labels.h"
#include "app/history/WhatChangedPresenter.h"

namespace app {

std::vector<std::int64_t> changeTicks(std::int64_t low, std::int64_t high) {
    low = std::min<std::int64_t>(low, 0);
    high = std::max<std::int64_t>(high, 0);
    const double span = static_cast<double>(high) - static_cast<double>(low);
    if (span <= 0) return {0};
    // About four steps across the span.
    const double rough = span / 4;
    double power = 1;
    while (power * 10 <= rough) power *= 10;
    double step = power;
    for (double factor : {1.0, 2.0, 5.0, 10.0}) {
        if (power * factor >= rough) {
            step = power * factor;
            break;
        }
    }
    constexpr double limit = static_cast<double>(std::numeric_limits<std::int64_t>::max());
    std::vector<std::int64_t> ticks;
    const double first = std::floor(static_cast<double>(low) / step) * step;
    for (double value = first; ticks.size() < 32; value += step) {
        const double clamped = std::clamp(value, -limit, limit);
        ticks.push_back(static_cast<std::int64_t>(clamped));
        if (value >= static_cast<double>(high)) break;
    }
    return ticks;
}

DailyChartModel DailyChartModel::make(const std::vector<HistoryPage::Day>& days, std::optional<support::Date> chosenDay,
                                      bool increasedContrast, const HistoryCalendar& calendar) {
    DailyChartModel chart;
    const bool everyDay = days.size() < 11;
    std::int64_t low = 0;
    std::int64_t high = 0;
    for (std::size_t index = 0; index < days.size(); ++index) {
        const auto& day = days[index];
        chart.dayStarts.push_back(day.start);
        // Longer lists label every fifth day counted back from the last, so the last day has a
        // label: of 12 days, those at 11, 6 and 1.
        const bool labelled = everyDay || (days.size() - 1 - index) % 5 == 0;
        chart.dayLabels.push_back(labelled ? calendar.format(day.start, everyDay ? "EEE" : "dMMM") : std::string());
        // A day without a figure keeps its start and label but gets no bar, so positions in bars
        // and days can differ and Bar::day links them.
        if (!day.comparison) continue;
        const auto change = usedSpaceChange(*day.comparison);
        if (!change) continue;
        Bar bar;
        bar.day = index;
        bar.start = day.start;
        bar.change = *change;
        bar.isChosen = chosenDay == day.start;
        bar.opacity = increasedContrast || !chosenDay || bar.isChosen ? 1.0 : dimmedOpacity;
        bar.accessibleLabel = calendar.format(day.start, "EEEEdMMM");
        bar.accessibleValue = formatByteChange(*change);
        low = std::min(low, *change);
        high = std::max(high, *change);
        chart.bars.push_back(std::move(bar));
    }
    for (auto value : changeTicks(low, high))
        chart.ticks.push_back({value, value == 0 ? std::string("0") : formatByteChange(value)});
    return chart;
}

const DailyChartModel::Bar* DailyChartModel::barOfDay(std::size_t day) const {
    const auto found = std::find_if(bars.begin(), bars.end(), [day](const Bar& bar) { return bar.day == day; });
    return found == bars.end() ? nullptr : &*found;
}

std::optional<support::Date> DailyChartModel::clicked(std::size_t day, std::optional<support::Date> chosenDay) const {
    const auto* bar = barOfDay(day);
    if (!bar) return chosenDay;
    if (chosenDay == bar->start) return std::nullopt;
    return bar->start;
}

}  // namespace app
