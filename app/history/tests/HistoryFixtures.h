#pragma once
// Small records, catalogs and calendars for the history page's tests: sizes in MB, dates as days
// and hours in a pinned zone.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/history/HistoryCalendar.h"
#include "app/history/HistoryPage.h"
#include "change-tracking/SizeRecord.h"
#include "rules/RuleCatalog.h"

namespace app::testing {

inline constexpr std::uint64_t MB = 1'000'000;
inline constexpr std::uint64_t GB = 1'000'000'000;

/// New York, English: 2026-03-08 has 23 hours there.
inline HistoryCalendar newYork() {
    return HistoryCalendar("America/New_York", "en_US");
}

/// 2026-12-17 00:00 in New York (UTC−5) plus days and hours.
inline support::Date nyDate(double days, double hours = 12) {
    return support::Date::fromUnix(1797483600.0 + days * 86400 + hours * 3600);
}

inline change_tracking::SizeRecord locations(support::Date date, std::map<std::string, std::uint64_t> allocated,
                                             std::optional<std::int64_t> available = std::nullopt,
                                             std::string catalog = "sig") {
    change_tracking::SizeRecord record;
    record.date = date;
    record.source = change_tracking::SizeRecord::Source::locations;
    record.root = "/";
    record.catalog = std::move(catalog);
    for (const auto& [rule, size] : allocated) record.rules[rule] = {size, size / 2, 1};
    if (available) record.space = change_tracking::SizeRecord::Space{1'000 * GB, static_cast<std::int64_t>(*available)};
    return record;
}

inline change_tracking::SizeRecord scanRecord(support::Date date, std::map<std::string, std::uint64_t> folders,
                                              std::map<std::string, std::uint64_t> allocated = {}) {
    auto record = locations(date, std::move(allocated));
    record.source = change_tracking::SizeRecord::Source::scan;
    record.folders = std::move(folders);
    record.folderThreshold = 500 * MB;
    return record;
}

inline rules::Rule rule(std::string id, std::string group) {
    rules::Rule made;
    made.id = id;
    made.slug = id;
    made.title = "Title of " + id;
    made.group = std::move(group);
    made.paths = {"~/" + id};
    return made;
}

/// Groups "caches" (rules c1, c2, c3) and "dev" (d1, d2).
inline rules::RuleCatalog smallCatalog() {
    auto catalog = rules::RuleCatalog::assemble(
        {rule("c1", "caches"), rule("c2", "caches"), rule("c3", "caches"), rule("d1", "dev"), rule("d2", "dev")},
        {{"caches", "Caches", rules::Rule::Category::other}, {"dev", "Developer", rules::Rule::Category::developer}});
    return *catalog;
}

}  // namespace app::testing
