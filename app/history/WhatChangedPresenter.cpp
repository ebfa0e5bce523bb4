/*
 * Turns the history page and a few facts about the model into the texts and choices the What
 * Changed page shows. `state` decides first between progress, a problem, an empty state and the
 * comparison; the headline, period, totals, notes and cells describe the comparison. Throughout, a
 * positive change means that more space is used, and differences saturate instead of overflowing.
 * The functions keep no state of their own and work from their arguments.
 */
#include "app/history/WhatChangedPresenter.h"

#include <limits>

#include "app/core/Labels.h"
#include "support/Translation.h"

namespace app {

using change_tracking::Comparison;
using support::trFormat;
using support::trText;

namespace {

/// a − b, limited to ±INT64_MAX instead of overflowing.
std::int64_t saturatingDifference(std::int64_t a, std::int64_t b) {
    std::int64_t result = 0;
    // INT64_MIN is turned away although it fits, because it has no positive counterpart in 64
    // bits. For example, −1 − INT64_MAX is exactly INT64_MIN and comes back as −INT64_MAX.
    if (!__builtin_sub_overflow(a, b, &result) && result != std::numeric_limits<std::int64_t>::min()) return result;
    // After an overflow `result` has wrapped, so the sign is taken from comparing the operands.
    return a >= b ? std::numeric_limits<std::int64_t>::max() : -std::numeric_limits<std::int64_t>::max();
}

}  // namespace

std::optional<std::int64_t> usedSpaceChange(const Comparison& comparison) {
    const auto& earlier = comparison.earlier().space;
    const auto& later = comparison.later().space;
    if (!earlier || !later) return std::nullopt;
    // Earlier minus later, because less available space means more used space: 50 GB available and
    // then 45 GB gives +5 GB.
    return saturatingDifference(earlier->available, later->available);
}

namespace whatChanged {

namespace {

constexpr const char* historySymbol = "chart.line.uptrend.xyaxis";

}  // namespace

WhatChangedPlaceholder emptyState(HistoryPage::Range range, const WhatChangedFacts& facts) {
    // Decided before the agent's status, which has no bearing on comparing scans. When `canScan`
    // is false the button is still described, but disabled.
    if (range == HistoryPage::Range::sinceLastScan) {
        return {"arrow.clockwise",
                trText("History", "Scan Again to Compare"),
                trText("History",
                       "Since Last Scan compares the two newest scans of the system disk. Every scan adds "
                       "one."),
                WhatChangedPlaceholder::Action::scan,
                trText("History", "Scan System Disk"),
                facts.canScan,
                std::nullopt};
    }
    // Only the off state offers a button and carries the agent's last problem as its note; the
    // other two just explain the wait. `off` leaves the switch for the return below it.
    switch (facts.agentStatus) {
        case AgentState::Status::running:
            return {historySymbol,
                    trText("History", "History Starts Today"),
                    trText("History",
                           "The first comparison appears after the second daily measurement, about a day from now. Two "
                           "scans of the system disk compare right away under Since Last Scan."),
                    WhatChangedPlaceholder::Action::none,
                    {},
                    true,
                    std::nullopt};
        case AgentState::Status::needsApproval:
            return {historySymbol,
                    trText("History", "Daily History Is Waiting"),
                    trText("History", "It's turned off in Settings. Turn it on under Startup Applications."),
                    WhatChangedPlaceholder::Action::none,
                    {},
                    true,
                    std::nullopt};
        case AgentState::Status::off:
            break;
    }
    return {historySymbol,
            trText("History", "Daily History Is Off"),
            trText("History",
                   "Turn it on to see what grows on this computer, day by day. It adds available space to the panel "
                   "and opens when you log in. Once a day, at low priority, it measures caches, developer tools, AI "
                   "models and backups. It only reads."),
            WhatChangedPlaceholder::Action::turnOnAgent,
            trText("History", "Turn On Daily History"),
            facts.canTurnOnAgent,
            facts.agentProblem};
}

// The 10 MB is only named in the text and not tested here; the caller decides when the table
// counts as empty. A changed limit has to be changed in this sentence too.
WhatChangedPlaceholder nothingChanged() {
    return {"equal.circle",
            trText("History", "Nothing Changed Much"),
            trText("History", "No change of 10 MB or more in the places compared."),
            WhatChangedPlaceholder::Action::none,
            {},
            true,
            std::nullopt};
}

// The order of the tests matters. A page that hasn't loaded has no comparison yet and would
// otherwise pass for empty.
WhatChangedState state(const HistoryPage& page, const WhatChangedFacts& facts) {
    if (!page.isLoaded) return {WhatChangedState::Kind::loading, {}};
    // Comes before the comparison test because a failed reload leaves the earlier comparison in
    // the page.
    if (page.problem) {
        return {WhatChangedState::Kind::unavailable,
                {"exclamationmark.triangle",
                 trText("History", "History Isn't Available"),
                 *page.problem,
                 WhatChangedPlaceholder::Action::none,
                 {},
                 true,
                 std::nullopt}};
    }
    // The catalog is needed as well: a comparison without one counts as empty.
    if (!page.comparison || !page.catalog) return {WhatChangedState::Kind::empty, emptyState(page.range, facts)};
    return {WhatChangedState::Kind::comparison, {}};
}

std::string headline(std::optional<std::int64_t> usedChange) {
    if (!usedChange) return trText("History", "What Changed");
    const auto change = *usedChange;
    // Changes under 1 MB either way count as none: 999,999 bytes reads as unchanged, 1,000,000 as
    // grown and −1,000,000 as shrunk.
    if (change > 999'999)
        return trFormat("History", "Used space grew by {0}")(formatBytes(static_cast<std::uint64_t>(change)));
    // The sentence already says the direction, so only the size without its sign is formatted.
    if (change < -999'999)
        return trFormat("History", "Used space shrank by {0}")(formatBytes(change_tracking::magnitude(change)));
    return trText("History", "Used space didn't change");
}

std::string periodText(HistoryPage::Range range, std::optional<support::Date> selectedDay, const Comparison& comparison,
                       const HistoryCalendar& calendar) {
    const auto a = comparison.earlier().date;
    const auto b = comparison.later().date;
    // The selected day plays no part between scans, so this range is settled first.
    if (range == HistoryPage::Range::sinceLastScan)
        return trFormat("History", "Between the scans of {0} and {1}")(calendar.dateAndTime(a),
                                                                       calendar.dateAndTime(b));
    // Without a selected day the comparison is described by its earlier moment alone.
    if (!selectedDay) return trFormat("History", "Since {0}")(calendar.dateAndTime(a));
    // The patterns name the fields wanted: the full weekday with day and month, then the short
    // weekday with the time, where "j" stands for the locale's own hour format.
    return trFormat("History", "{0}: between the measurements of {1} and {2}")(
        calendar.format(*selectedDay, "EEEEdMMMM"), calendar.format(a, "EEEjmm"), calendar.format(b, "EEEjmm"));
}

std::optional<std::int64_t> otherChange(std::optional<std::int64_t> usedChange, const Comparison::Totals& totals) {
    if (!usedChange) return std::nullopt;
    // `decrease` is zero or negative, so the sum is the net measured change. With used space up 5
    // GB, increases of 4 GB and decreases of −1 GB, 5 − 3 leaves 2 GB changed elsewhere.
    return saturatingDifference(*usedChange, change_tracking::saturatingAdd(totals.increase, totals.decrease));
}

std::vector<std::string> measuredSummary(const Comparison::Totals& totals, std::optional<std::int64_t> other) {
    std::vector<std::string> lines{trFormat("History", "In the places measured, items grew by {0} and shrank by {1}.")(
        formatBytes(change_tracking::magnitude(totals.increase)),
        formatBytes(change_tracking::magnitude(totals.decrease)))};
    // The limit holds in both directions: 99,999,999 bytes adds no line, while −100,000,000 does.
    if (other && (*other >= 100'000'000 || *other <= -100'000'000))
        lines.push_back(trFormat("History", "The other {0} changed elsewhere.")(formatByteChange(*other)));
    return lines;
}

// The first line depends on the range and is always there; the second appears only when at least
// one kind of item couldn't be compared.
std::vector<std::string> notes(HistoryPage::Range range, std::int64_t notComparedCount) {
    std::vector<std::string> lines;
    if (range == HistoryPage::Range::sinceLastScan)
        lines.push_back(trText("History",
                               "Scans list folders of 500 MB or more, so a change to or from a smaller folder is shown "
                               "as at least that much."));
    else
        lines.push_back(trText("History",
                               "Measured once a day in caches, developer tools, AI models and backups. Your own files "
                               "and project build folders are compared under Since Last Scan."));
    if (notComparedCount >= 1)
        lines.push_back(trFormat("History",
                                 "Not compared: {0, plural, one {# kind of item} other {# kinds of items}} in folders "
                                 "that could be read only one of the two times.")(notComparedCount));
    return lines;
}

// Returns a reference into `page`, so the page must outlive its use, and a rebuild may invalidate
// what was read through it. `showsFolders` has no effect for the daily ranges.
const std::vector<ChangeRow>& listedRows(const HistoryPage& page, bool showsFolders) {
    return page.range == HistoryPage::Range::sinceLastScan && showsFolders ? page.folderRows : page.rows;
}

Cell sizeCell(std::optional<std::uint64_t> size, std::uint64_t threshold) {
    // A size of zero is still a size and is shown as one; only an absent size becomes the "under"
    // text.
    if (size) return {formatBytes(*size), false, {}};
    return {trFormat("History", "under {0}")(formatBytes(threshold)), true, {}};
}

Cell changeCell(std::int64_t change, bool isAtLeast) {
    // Only shrinking gets the secondary style. It doesn't depend on `isAtLeast`, which affects the
    // text and the tooltip.
    Cell cell{isAtLeast ? trFormat("History", "{0} or more")(formatByteChange(change)) : formatByteChange(change),
              change < 0,
              {}};
    if (isAtLeast)
        cell.tooltip =
            trText("History", "It was under a scan's smallest listed size one time, so the change is at least this.");
    return cell;
}

std::vector<std::pair<support::Date, std::string>> listedDays(const std::vector<HistoryPage::Day>& days,
                                                              const HistoryCalendar& calendar) {
    std::vector<std::pair<support::Date, std::string>> listed;
    // Walks the days backwards to put the newest first. The test is whether a used-space change
    // exists and not how large it is, so a day with a change of exactly 0 is listed, while one
    // lacking space figures on either side is left out.
    for (auto day = days.rbegin(); day != days.rend(); ++day)
        if (day->comparison && usedSpaceChange(*day->comparison))
            listed.emplace_back(day->start, calendar.format(day->start, "EEEEdMMM"));
    return listed;
}

}  // namespace whatChanged

}  // namespace app
