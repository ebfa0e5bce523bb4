/*
 * Turns the loaded size records into what the page shows: a list of days, one comparison and the
 * rows of that comparison. Changing the range only clears these results, while a new day or size
 * mode runs the rebuild. That makes the days first, because a chosen day's comparison is looked up
 * in them, and derives the rows last. The searches rely on records sorted oldest first and move on
 * to another record when Comparison::make gives none for a pair.
 */
#include "app/history/HistoryPage.h"

#include <algorithm>
#include <limits>
#include <set>

#include "support/Translation.h"

namespace app {

using change_tracking::Comparison;
using change_tracking::SizeRecord;

std::size_t ChangeRowKeyHash::operator()(const ChangeRowKey& key) const noexcept {
    return std::hash<std::string>{}(key.id) * 31 + static_cast<std::size_t>(key.kind);
}

std::string_view rawValue(HistoryPage::Range range) {
    switch (range) {
        case HistoryPage::Range::week:
            return "week";
        case HistoryPage::Range::month:
            return "month";
        case HistoryPage::Range::sinceLastScan:
            return "sinceLastScan";
    }
    return "week";
}

namespace {

// Compares before adding, as an unsigned sum would wrap: with b = 5 and a one below the maximum, a
// exceeds the maximum less 5 and the result is the maximum.
std::uint64_t addClamped(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

bool reachesFloor(std::int64_t change) {
    return change >= ChangeRow::floor || change <= -ChangeRow::floor;
}

std::uint64_t sizeIn(const SizeRecord::Size& size, bool logical) {
    return logical ? size.logical : size.allocated;
}

/// The path followed by "/", or "/" for the root: what the paths inside it start with.
std::string prefixOf(const std::string& path) {
    return path == "/" ? path : path + "/";
}

// The slash in the prefix keeps /a/bc from counting as inside /a/b. The root needs the inequality,
// since / starts with its own prefix.
bool isInside(const std::string& path, const std::string& folder) {
    return path != folder && path.starts_with(prefixOf(folder));
}

}  // namespace

std::vector<ChangeRow> ChangeRow::rowsByKind(const Comparison& comparison, const rules::RuleCatalog& catalog,
                                             node_model::SizeMode mode) {
    const bool logical = mode == node_model::SizeMode::logical;
    std::vector<ChangeRow> result;
    for (const auto& group : comparison.groupChanges(catalog, logical)) {
        std::vector<ChangeRow> ruleRows;
        for (const auto& change : group.rules) {
            const auto delta = change.delta(logical);
            if (!reachesFloor(delta)) continue;
            const auto rule = catalog.rule(change.ruleID);
            ruleRows.push_back({{ChangeRowKey::Kind::rule, change.ruleID},
                                rule ? support::translated("Rules", rule->title) : change.ruleID,
                                sizeIn(change.before, logical),
                                sizeIn(change.after, logical),
                                delta,
                                false,
                                std::nullopt});
        }
        const auto groupChange = group.delta(logical);
        // One rule that reaches the floor keeps its group, even when the group's own change is
        // below it.
        if (!reachesFloor(groupChange) && ruleRows.empty()) continue;
        std::uint64_t before = 0;
        std::uint64_t after = 0;
        // The sizes add up the group's compared rules, including those below the floor that get no
        // row. Left-out rules are skipped on both sides, and a rule missing from one record adds
        // nothing to that side.
        for (const auto& rule : catalog.rules()) {
            if (rule.group != group.group.id || comparison.leftOut().contains(rule.id)) continue;
            if (auto found = comparison.earlier().rules.find(rule.id); found != comparison.earlier().rules.end())
                before = addClamped(before, sizeIn(found->second, logical));
            if (auto found = comparison.later().rules.find(rule.id); found != comparison.later().rules.end())
                after = addClamped(after, sizeIn(found->second, logical));
        }
        ChangeRow row{{ChangeRowKey::Kind::group, group.group.id},
                      support::translated("Rules", group.group.title),
                      before,
                      after,
                      groupChange,
                      false,
                      std::nullopt};
        // A single rule row is dropped and the group row stands for it.
        if (ruleRows.size() >= 2) row.children = std::move(ruleRows);
        result.push_back(std::move(row));
    }
    return result;
}

std::vector<ChangeRow> ChangeRow::rowsByFolder(const Comparison& comparison, const rules::PathContext* context) {
    auto changes = comparison.folderChanges(folderThreshold);
    // The cut comes before nesting, so nested folders count towards the limit, and a folder whose
    // parent was cut can become a top-level row.
    if (changes.size() > folderLimit) changes.resize(folderLimit);
    const auto rowOf = [](const Comparison::FolderChange& change, std::string title) {
        return ChangeRow{
            {ChangeRowKey::Kind::folder, change.path}, std::move(title), change.before, change.after, change.change,
            !change.before || !change.after,           std::nullopt};
    };
    std::vector<ChangeRow> result;
    for (const auto& top : changes) {
        const bool isTopLevel = std::none_of(changes.begin(), changes.end(), [&](const auto& other) {
            return &other != &top && isInside(top.path, other.path);
        });
        if (!isTopLevel) continue;
        // The length of the parent's path and its slash: for /a/b it is 5, so /a/b/c/d is titled
        // c/d. Nesting stops at one level, so /a/b/c and /a/b/c/d both become direct children of
        // /a/b.
        const std::size_t drop = top.path == "/" ? 1 : top.path.size() + 1;
        std::vector<ChangeRow> children;
        for (const auto& inner : changes)
            if (&inner != &top && isInside(inner.path, top.path))
                children.push_back(rowOf(inner, inner.path.substr(drop)));
        auto row = rowOf(top, context ? context->abbreviate(top.path) : top.path);
        if (!children.empty()) row.children = std::move(children);
        result.push_back(std::move(row));
    }
    return result;
}

// A left-out rule that only one of the two records holds is not counted.
std::int64_t notComparedCount(const Comparison& comparison) {
    std::int64_t count = 0;
    for (const auto& rule : comparison.leftOut())
        if (comparison.earlier().rules.contains(rule) && comparison.later().rules.contains(rule)) ++count;
    return count;
}

void HistoryPage::setRange(Range value) {
    if (range == value) return;
    range = value;
    selectedDay.reset();
    selection.reset();
    // What the page showed belongs to the old range: it goes at once, not when the next load ends,
    // and the page waits for that load rather than saying that nothing was recorded.
    isLoaded = false;
    days.clear();
    comparison.reset();
    rows.clear();
    folderRows.clear();
}

// The day has to equal the start of an entry in days, as its comparison is found by that exact
// value. The selected row belonged to the former comparison, so it is cleared.
bool HistoryPage::selectDay(std::optional<support::Date> day, support::Date now, const HistoryCalendar& calendar) {
    if (selectedDay == day) return false;
    selectedDay = day;
    selection.reset();
    rebuild(now, calendar);
    return true;
}

void HistoryPage::setMode(node_model::SizeMode value, support::Date now, const HistoryCalendar& calendar) {
    if (mode == value) return;
    mode = value;
    rebuild(now, calendar);
}

void HistoryPage::rebuild(support::Date now, const HistoryCalendar& calendar) {
    days = makeDays(range, daily, now, calendar);
    comparison = chooseComparison(now, calendar);
    if (comparison && catalog) {
        rows = ChangeRow::rowsByKind(*comparison, *catalog, mode);
        folderRows = range == Range::sinceLastScan ? ChangeRow::rowsByFolder(*comparison, context ? &*context : nullptr)
                                                   : std::vector<ChangeRow>{};
    } else {
        rows.clear();
        folderRows.clear();
    }
}

std::vector<HistoryPage::Day> HistoryPage::makeDays(Range range, std::span<const SizeRecord> daily, support::Date now,
                                                    const HistoryCalendar& calendar) {
    std::vector<Day> result;
    if (range == Range::sinceLastScan) return result;
    const int count = range == Range::week ? 7 : 30;
    const auto today = calendar.startOfDay(now);
    if (!today) return result;
    // The day of each record, found once.
    std::vector<std::optional<support::Date>> recordDays;
    recordDays.reserve(daily.size());
    for (const auto& record : daily) recordDays.push_back(calendar.startOfDay(record.date));
    // Counts down so that the oldest day comes first and today last: for a week on 17 December, k
    // runs from 6 to 0 and gives 11 to 17 December.
    for (int k = count - 1; k >= 0; --k) {
        const auto start = calendar.addingDays(*today, -k);
        if (!start) continue;
        const auto startOfThatDay = calendar.startOfDay(*start);
        std::optional<std::size_t> newest;
        // Searching from the end lets the last record of a day stand for it. The first test keeps
        // a record without a day from matching when both values are none.
        for (std::size_t i = daily.size(); i-- > 0;)
            if (recordDays[i] && recordDays[i] == startOfThatDay) {
                newest = i;
                break;
            }
        if (!newest) {
            result.push_back({*start, std::nullopt});
            continue;
        }
        // Only records before the day's start may be the earlier side. With records on Monday at
        // 9:00 and on Tuesday at 8:00 and 20:00, Tuesday compares 20:00 with Monday, not with
        // 8:00.
        const auto earlierEnd = std::partition_point(daily.begin(), daily.end(),
                                                     [&](const SizeRecord& record) { return record.date < *start; });
        result.push_back({*start, newestComparable(daily.first(static_cast<std::size_t>(earlierEnd - daily.begin())),
                                                   daily[*newest])});
    }
    return result;
}

std::optional<Comparison> HistoryPage::newestComparable(std::span<const SizeRecord> records, const SizeRecord& later) {
    for (auto it = records.rbegin(); it != records.rend(); ++it)
        if (auto comparison = Comparison::make(*it, later)) return comparison;
    return std::nullopt;
}

std::optional<Comparison> HistoryPage::chooseComparison(support::Date now, const HistoryCalendar& calendar) const {
    if (range == Range::sinceLastScan) {
        // Has to come before size() - 1, which would wrap on an empty list, and before back().
        if (scans.empty()) return std::nullopt;
        return newestComparable(std::span(scans).first(scans.size() - 1), scans.back());
    }
    // A chosen day without a comparison gives none; it does not fall back to the whole range.
    if (selectedDay) {
        for (const auto& day : days)
            if (day.start == *selectedDay) return day.comparison;
        return std::nullopt;
    }
    if (daily.empty()) return std::nullopt;
    const auto& newest = daily.back();
    const auto cutoff = calendar.addingDays(now, range == Range::week ? -7 : -30);
    if (!cutoff) return std::nullopt;
    const std::span<const SizeRecord> others = std::span(daily).first(daily.size() - 1);
    // Tries the newest record at or before the cutoff first. For a week with now on 17 December at
    // 10:00, the cutoff is 10 December at 10:00, so of records on 5, 9 and 12 December the one of
    // the 9th is tried first.
    for (auto it = others.rbegin(); it != others.rend(); ++it)
        if (it->date <= *cutoff)
            if (auto made = Comparison::make(*it, newest)) return made;
    // No record that old compares, so the search turns round and takes the oldest one that does,
    // for the longest span: with only 12 and 14 December before the newest, the 12th is tried
    // first.
    for (const auto& record : others)
        if (auto made = Comparison::make(record, newest)) return made;
    return std::nullopt;
}

}  // namespace app
