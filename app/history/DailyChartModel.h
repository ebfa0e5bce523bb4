#pragma once
// The daily chart of the What Changed page as plain values: one bar per day whose comparison has
// space figures on both sides (the change of used space), how each bar is drawn while a day is
// chosen, the day labels, the change axis's ticks, the accessible text of each bar, and what a
// click on a day does.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/history/HistoryCalendar.h"
#include "app/history/HistoryPage.h"

namespace app {

struct DailyChartModel {
    struct Bar {
        std::size_t day = 0;  ///< index into the days
        support::Date start;
        std::int64_t change = 0;
        /// Drawn in the text colour (the chosen day), else in the secondary colour.
        bool isChosen = false;
        double opacity = 1.0;
        /// "Thursday 17 Dec"-style label and `formatByteChange` value, for assistive technology.
        std::string accessibleLabel;
        std::string accessibleValue;
        friend bool operator==(const Bar&, const Bar&) = default;
    };
    struct Tick {
        std::int64_t value = 0;
        std::string label;  ///< "0" at zero, else formatByteChange
        friend bool operator==(const Tick&, const Tick&) = default;
    };

    std::vector<support::Date> dayStarts;
    std::vector<Bar> bars;
    /// One label per day; empty for the days between labelled ones.
    std::vector<std::string> dayLabels;
    /// From the lowest to the highest, zero always among them.
    std::vector<Tick> ticks;

    static constexpr double dimmedOpacity = 0.4;

    static DailyChartModel make(const std::vector<HistoryPage::Day>& days, std::optional<support::Date> chosenDay,
                                bool increasedContrast, const HistoryCalendar& calendar);
    /// The bar of the day at the index, if it has one.
    const Bar* barOfDay(std::size_t day) const;
    /// The day a click on the day at the index chooses: none when it is already chosen; the
    /// current choice unchanged when that day has no bar.
    std::optional<support::Date> clicked(std::size_t day, std::optional<support::Date> chosenDay) const;
};

/// Ticks at a round step (1, 2 or 5 times a power of ten) covering low to high, zero included.
std::vector<std::int64_t> changeTicks(std::int64_t low, std::int64_t high);

}  // namespace app
