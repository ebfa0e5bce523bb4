#pragma once
// The texts and choices of the What Changed page as plain values: what the page shows (progress,
// "History Isn't Available", an empty state, or the comparison), the headline about used space,
// the sentence naming the two compared moments, the measured totals, the notes, the cells of the
// changes table and the days the day menu lists.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/core/ModelTypes.h"
#include "app/history/HistoryCalendar.h"
#include "app/history/HistoryPage.h"

namespace app {

/// The change of used space between the comparison's records (the earlier available space minus
/// the later one, saturated); none unless both records carry space figures.
std::optional<std::int64_t> usedSpaceChange(const change_tracking::Comparison& comparison);

struct WhatChangedPlaceholder {
    enum class Action { none, scan, turnOnAgent };
    std::string symbol;
    std::string title;
    std::string description;
    Action action = Action::none;
    std::string buttonTitle;
    bool buttonEnabled = true;
    /// Under the button, in the secondary style (the agent's last failure).
    std::optional<std::string> note;
    friend bool operator==(const WhatChangedPlaceholder&, const WhatChangedPlaceholder&) = default;
};

/// What the page shows.
struct WhatChangedState {
    enum class Kind { loading, unavailable, empty, comparison };
    Kind kind = Kind::loading;
    /// For `unavailable` and `empty`.
    WhatChangedPlaceholder placeholder;
};

/// The facts of the model the page's state depends on besides the history page.
struct WhatChangedFacts {
    AgentState::Status agentStatus = AgentState::Status::off;
    std::optional<std::string> agentProblem;
    /// The model is idle and no cleanup review is open.
    bool canScan = true;
    /// The build can turn the panel agent on (without it the button is disabled).
    bool canTurnOnAgent = true;
};

namespace whatChanged {

WhatChangedState state(const HistoryPage& page, const WhatChangedFacts& facts);
WhatChangedPlaceholder emptyState(HistoryPage::Range range, const WhatChangedFacts& facts);
/// "Nothing Changed Much", in place of an empty table.
WhatChangedPlaceholder nothingChanged();

std::string headline(std::optional<std::int64_t> usedChange);
std::string periodText(HistoryPage::Range range, std::optional<support::Date> selectedDay,
                       const change_tracking::Comparison& comparison, const HistoryCalendar& calendar);
/// The other change: the used-space change minus the measured ones (saturated); none without a
/// used-space change.
std::optional<std::int64_t> otherChange(std::optional<std::int64_t> usedChange,
                                        const change_tracking::Comparison::Totals& totals);
/// The measured summary's lines: the totals, and the other change when it is 100 MB or more.
std::vector<std::string> measuredSummary(const change_tracking::Comparison::Totals& totals,
                                         std::optional<std::int64_t> other);
std::vector<std::string> notes(HistoryPage::Range range, std::int64_t notComparedCount);

/// The rows the table lists: the folder rows for "By Folder" since the last scan, else by kind.
const std::vector<ChangeRow>& listedRows(const HistoryPage& page, bool showsFolders);

/// A cell of the Before, After or Change column.
struct Cell {
    std::string text;
    bool secondary = false;
    std::string tooltip;
    friend bool operator==(const Cell&, const Cell&) = default;
};
/// A size, or "under " and the threshold when absent.
Cell sizeCell(std::optional<std::uint64_t> size, std::uint64_t threshold);
Cell changeCell(std::int64_t change, bool isAtLeast);

/// The days the day menu offers, newest first: those whose comparison has space figures on both
/// sides, as (start, title).
std::vector<std::pair<support::Date, std::string>> listedDays(const std::vector<HistoryPage::Day>& days,
                                                              const HistoryCalendar& calendar);

}  // namespace whatChanged

}  // namespace app
