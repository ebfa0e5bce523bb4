#pragma once
// The state behind the What Changed page: the range looked at, the chosen day, the selected row,
// the records loaded for the range, and what is computed from them: one day per calendar day of
// the range with what changed that day, the one comparison the page shows, and that comparison as
// rows by kind (catalog groups with their rules) and by folder. A plain value; its operations
// recompute its derived fields. The current date and the calendar are handed in, so that every
// computation can run with fixed values.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/history/HistoryCalendar.h"
#include "change-tracking/Comparison.h"
#include "change-tracking/SizeRecord.h"
#include "node-model/NodeValues.h"
#include "rules/PathContext.h"
#include "rules/RuleCatalog.h"
#include "support/Date.h"

namespace app {

/// Identity of a what-changed row.
struct ChangeRowKey {
    enum class Kind { group, rule, folder };
    Kind kind = Kind::group;
    std::string id;  ///< the group or rule identifier, or the folder's full path
    friend bool operator==(const ChangeRowKey&, const ChangeRowKey&) = default;
};

struct ChangeRowKeyHash {
    std::size_t operator()(const ChangeRowKey& key) const noexcept;
};

/// One row of the changes table.
struct ChangeRow {
    ChangeRowKey id;
    std::string title;
    /// The size in the earlier and the later record; a folder row lacks one when that record did
    /// not list the folder.
    std::optional<std::uint64_t> before;
    std::optional<std::uint64_t> after;
    std::int64_t change = 0;
    /// True when `before` or `after` is absent, so that `change` is only a lower bound.
    bool isAtLeast = false;
    /// Rows shown under this one; absent (never empty) for a row without children.
    std::optional<std::vector<ChangeRow>> children;
    friend bool operator==(const ChangeRow&, const ChangeRow&) = default;

    /// A change counts when its magnitude reaches this many bytes.
    static constexpr std::int64_t floor = 10'000'000;
    /// The folder changes the page lists: at least this many bytes, at most this many folders.
    static constexpr std::uint64_t folderThreshold = 100'000'000;
    static constexpr std::size_t folderLimit = 50;

    /// The comparison's groups (and their rules) that changed by at least the floor.
    static std::vector<ChangeRow> rowsByKind(const change_tracking::Comparison& comparison,
                                             const rules::RuleCatalog& catalog, node_model::SizeMode mode);
    /// The comparison's folders that changed by 100 MB or more, two levels deep.
    static std::vector<ChangeRow> rowsByFolder(const change_tracking::Comparison& comparison,
                                               const rules::PathContext* context);
};

/// The places measured both times but left out because the folders unreadable under them
/// differed.
std::int64_t notComparedCount(const change_tracking::Comparison& comparison);

struct HistoryPage {
    enum class Range { week, month, sinceLastScan };

    struct Day {
        /// The first instant of the day in the calendar of the rebuild.
        support::Date start;
        /// What changed that day; none without a record or an earlier comparable record.
        std::optional<change_tracking::Comparison> comparison;
    };

    Range range = Range::week;
    /// The start of the chosen day; none means the whole range.
    std::optional<support::Date> selectedDay;
    node_model::SizeMode mode = node_model::SizeMode::allocated;
    std::optional<ChangeRowKey> selection;
    /// "locations" records of the application's root, oldest first.
    std::vector<change_tracking::SizeRecord> daily;
    /// "scan" records of the application's root, oldest first.
    std::vector<change_tracking::SizeRecord> scans;
    std::optional<rules::RuleCatalog> catalog;
    std::optional<rules::PathContext> context;
    bool isLoaded = false;
    std::optional<std::string> problem;

    // Derived by rebuild only.
    std::vector<Day> days;
    std::optional<change_tracking::Comparison> comparison;
    std::vector<ChangeRow> rows;
    std::vector<ChangeRow> folderRows;

    /// Sets the range; a new one clears the chosen day, the selection and what the old range showed
    /// (days, comparison, rows), and rebuilds nothing: the next load does.
    void setRange(Range value);
    /// Chooses a day (none: the whole range); a new one clears the selection and rebuilds. True
    /// when it changed.
    bool selectDay(std::optional<support::Date> day, support::Date now, const HistoryCalendar& calendar);
    /// Sets the size mode; a new one rebuilds.
    void setMode(node_model::SizeMode value, support::Date now, const HistoryCalendar& calendar);
    /// Recomputes `days`, `comparison`, `rows` and `folderRows`.
    void rebuild(support::Date now, const HistoryCalendar& calendar);

    static std::vector<Day> makeDays(Range range, std::span<const change_tracking::SizeRecord> daily, support::Date now,
                                     const HistoryCalendar& calendar);
    std::optional<change_tracking::Comparison> chooseComparison(support::Date now,
                                                                const HistoryCalendar& calendar) const;
    /// The comparison of the newest record that compares with `later`, walking back from the end.
    static std::optional<change_tracking::Comparison> newestComparable(
        std::span<const change_tracking::SizeRecord> records, const change_tracking::SizeRecord& later);
};

std::string_view rawValue(HistoryPage::Range range);

}  // namespace app
