// The history page's days, comparison and rows, on small records in a pinned zone and locale.

#include <gtest/gtest.h>

#include "app/history/HistoryPage.h"
#include "app/history/tests/HistoryFixtures.h"

namespace app {
namespace {

using namespace app::testing;
using change_tracking::SizeRecord;
using Range = HistoryPage::Range;

// Builds the page the way the tests below need it: the inputs are set first, because rebuild
// derives days, comparison and rows from them. "Now" is noon on day 0, so a record at nyDate(0, 9)
// already lies in the past. Callers pass records oldest first. The small catalog supplies the
// groups that rule ids are summed under.
HistoryPage pageOf(Range range, std::vector<SizeRecord> daily, std::vector<SizeRecord> scans = {}) {
    HistoryPage page;
    page.range = range;
    page.daily = std::move(daily);
    page.scans = std::move(scans);
    page.catalog = smallCatalog();
    page.rebuild(nyDate(0), newYork());
    return page;
}

// Reduces the days to flags in page order, oldest first. In a week ending on day 0, index i stands
// for day i - 6, so index 6 is today and index 4 is day -2.
std::vector<bool> comparedDays(const HistoryPage& page) {
    std::vector<bool> compared;
    for (const auto& day : page.days) compared.push_back(day.comparison.has_value());
    return compared;
}

TEST(HistoryPageDays, DaysOfARangeAndWhatEachDayComparesWith) {
    const auto calendar = newYork();
    {  // A new installation with one record: seven days, none compared, no comparison.
        const auto page = pageOf(Range::week, {locations(nyDate(0, 9), {{"c1", 100 * MB}})});
        ASSERT_EQ(page.days.size(), 7u);
        // The week counts today as its seventh day, so it starts six days back, at local midnight
        // rather than at the hour of "now".
        EXPECT_EQ(page.days.front().start, nyDate(-6, 0));
        EXPECT_EQ(page.days.back().start, nyDate(0, 0));
        EXPECT_EQ(comparedDays(page), std::vector<bool>(7, false));
        EXPECT_FALSE(page.comparison);
        EXPECT_TRUE(page.rows.empty());
    }
    {  // Two records three days apart: the newer day spans the three days; the days between have none.
        const auto page = pageOf(
            Range::week, {locations(nyDate(-3, 9), {{"c1", 100 * MB}}), locations(nyDate(0, 9), {{"c1", 150 * MB}})});
        EXPECT_EQ(comparedDays(page), (std::vector<bool>{false, false, false, false, false, false, true}));
        EXPECT_EQ(page.days.back().comparison->earlier().date, nyDate(-3, 9));
        ASSERT_TRUE(page.comparison);  // shorter than the range: against the oldest comparable record
        EXPECT_EQ(page.comparison->earlier().date, nyDate(-3, 9));
        ASSERT_EQ(page.rows.size(), 1u);
        EXPECT_EQ(page.rows[0].change, static_cast<std::int64_t>(50 * MB));
    }
    {  // Three records in a day: the last of them against the newest record of an earlier day.
        const auto page = pageOf(
            Range::week, {locations(nyDate(-1, 20), {{"c1", 100 * MB}}), locations(nyDate(0, 1), {{"c1", 120 * MB}}),
                          locations(nyDate(0, 5), {{"c1", 130 * MB}}), locations(nyDate(0, 9), {{"c1", 140 * MB}})});
        const auto& today = page.days.back().comparison;
        ASSERT_TRUE(today);
        // The records at 1:00 and 5:00 are passed over because they share the later record's day.
        // The day therefore shows its full 40 MB (140 - 100), not the 10 MB gained since 5:00.
        EXPECT_EQ(today->earlier().date, nyDate(-1, 20));
        EXPECT_EQ(today->later().date, nyDate(0, 9));
    }
    {  // A catalog change: days after it compare only with records made after it.
        const auto page = pageOf(Range::week, {locations(nyDate(-3, 9), {{"c1", 100 * MB}}, std::nullopt, "old"),
                                               locations(nyDate(-2, 9), {{"c1", 110 * MB}}, std::nullopt, "new"),
                                               locations(nyDate(-1, 9), {{"c1", 150 * MB}}, std::nullopt, "new")});
        // Index 4 (day -2) has a record, but the one before it carries the catalog "old", so
        // nothing comparable precedes it. Index 5 (day -1) finds day -2 with the same catalog
        // "new".
        EXPECT_EQ(comparedDays(page), (std::vector<bool>{false, false, false, false, false, true, false}));
        EXPECT_EQ(page.days[5].comparison->earlier().date, nyDate(-2, 9));
        // The range comparison obeys the same catalog rule: it starts at day -2 although day -3 is
        // older. It also ends at the newest record, day -1, without needing one from today.
        EXPECT_EQ(page.comparison->earlier().date, nyDate(-2, 9));
    }
    {  // A month has thirty days ending today.
        const auto page = pageOf(Range::month, {});
        ASSERT_EQ(page.days.size(), 30u);
        EXPECT_EQ(page.days.front().start, calendar.addingDays(nyDate(0, 0), -29));
    }
}

// Day starts have to come from calendar days, not from steps of 86400 seconds. Fixed steps across
// the short day would leave starts on one side of the change an hour away from midnight.
TEST(HistoryPageDays, ADayAcrossADaylightSavingChangeStartsAtLocalMidnight) {
    const auto calendar = newYork();
    // 2026-03-08 has 23 hours in New York; the week ending 2026-03-10 crosses it.
    const auto now = support::Date::fromUnix(1772946000.0 + 2 * 86400 + 12 * 3600);
    // No records are passed: the day starts depend on the range, "now" and the calendar alone.
    // "Now" is 60 elapsed hours after midnight on March 8, which is 13:00 on March 10 because of
    // the skipped hour.
    const auto days = HistoryPage::makeDays(Range::week, {}, now, calendar);
    ASSERT_EQ(days.size(), 7u);
    // Each length is measured to the next day's start, so the last day, which has no successor, is
    // left out. Index 4 is March 8, the one pair 23 hours apart.
    for (std::size_t i = 0; i + 1 < days.size(); ++i) {
        EXPECT_EQ(calendar.format(days[i].start, "Hm"), "00:00") << i;
        const double hours = days[i + 1].start.secondsSince(days[i].start) / 3600;
        EXPECT_EQ(hours, calendar.format(days[i].start, "yMd") == "3/8/2026" ? 23 : 24) << i;
    }
    // A record late on the short day belongs to it, not to the next.
    const auto late = support::Date::fromUnix(1772946000.0 + 23.5 * 3600 - 3600);
    EXPECT_TRUE(calendar.isSameDay(late, days[4].start));
    EXPECT_EQ(calendar.format(days[4].start, "yMd"), "3/8/2026");
}

// One scan has nothing to compare with, and this range has no days at all. With four scans, the
// two between the oldest and the newest must be skipped because their root differs.
TEST(HistoryPageComparison, SinceLastScanComparesTheNewestScanWithTheNewestComparableOne) {
    auto one = pageOf(Range::sinceLastScan, {}, {scanRecord(nyDate(-1), {{"/home", 2 * GB}})});
    EXPECT_TRUE(one.days.empty());
    EXPECT_FALSE(one.comparison);
    EXPECT_TRUE(one.rows.empty());

    auto oldest = scanRecord(nyDate(-3), {{"/home", 2 * GB}});
    auto other = scanRecord(nyDate(-2), {{"/home", 2 * GB}});
    // A different root makes the scan incomparable with the newest one, even though its folders
    // and sizes equal those of the oldest. Two such scans in a row show that the search goes on
    // past the first mismatch.
    other.root = "/elsewhere";
    auto other2 = other;
    other2.date = nyDate(-1);
    auto three = pageOf(Range::sinceLastScan, {}, {oldest, other, other2, scanRecord(nyDate(0), {{"/home", 3 * GB}})});
    ASSERT_TRUE(three.comparison);
    EXPECT_EQ(three.comparison->earlier().date, nyDate(-3));
    ASSERT_EQ(three.folderRows.size(), 1u);
    EXPECT_EQ(three.folderRows[0].change, static_cast<std::int64_t>(GB));
}

// Finds a top-level group row by its full key, kind as well as id. It returns a copy, or a default
// row when the group is absent, so callers must check the row's values to notice a missing group.
ChangeRow groupRow(const HistoryPage& page, const std::string& id) {
    for (const auto& row : page.rows)
        if (row.id == ChangeRowKey{ChangeRowKey::Kind::group, id}) return row;
    return {};
}

// The floor is 10 MB in either direction and includes the exact value. A group passes it through
// its net change or through a rule's own change, so the table covers sums and single rules
// separately.
TEST(HistoryPageRows, RowsByKindKeepChangesFromTheFloorOn) {
    struct Case {
        const char* name;
        std::map<std::string, std::uint64_t> before;
        std::map<std::string, std::uint64_t> after;
        std::vector<std::string> groups;                 // group rows in order
        std::vector<std::vector<std::string>> children;  // child rule ids per group row
        // Expected net change per group row, signed, at the same index as its entries in groups
        // and children.
        std::vector<std::int64_t> changes;
    };
    // A signed copy of MB: negating the unsigned constant for the shrinking cases would wrap to a
    // huge number.
    const std::int64_t mb = static_cast<std::int64_t>(MB);
    // An empty list in the last three columns means no group row, while {{}} means one group row
    // without children. Three rules of 4 MB give a 12 MB row with no child, as none reaches the
    // floor; a lone rule of 15 MB isn't repeated under its group. With +20 and -15 MB the net is
    // only 5 MB, yet the row stays because both rules pass the floor. Groups are ordered by
    // absolute change, so -50 MB comes before +20 MB.
    const Case cases[] = {
        {"exactly the floor", {{"c1", 100 * MB}}, {{"c1", 110 * MB}}, {"caches"}, {{}}, {10 * mb}},
        {"minus the floor", {{"c1", 100 * MB}}, {{"c1", 90 * MB}}, {"caches"}, {{}}, {-10 * mb}},
        {"one byte short", {{"c1", 100 * MB}}, {{"c1", 110 * MB - 1}}, {}, {}, {}},
        {"one byte short shrinking", {{"c1", 100 * MB}}, {{"c1", 90 * MB + 1}}, {}, {}, {}},
        {"12 MB over three rules of 4 MB",
         {{"c1", 100 * MB}, {"c2", 100 * MB}, {"c3", 100 * MB}},
         {{"c1", 104 * MB}, {"c2", 104 * MB}, {"c3", 104 * MB}},
         {"caches"},
         {{}},
         {12 * mb}},
        {"a single rule of 15 MB", {{"d1", 100 * MB}}, {{"d1", 115 * MB}}, {"dev"}, {{}}, {15 * mb}},
        {"+20 MB and -15 MB",
         {{"c1", 100 * MB}, {"c2", 100 * MB}},
         {{"c1", 120 * MB}, {"c2", 85 * MB}},
         {"caches"},
         {{"c1", "c2"}},
         {5 * mb}},
        {"groups by magnitude",
         {{"c1", 100 * MB}, {"d1", 100 * MB}},
         {{"c1", 120 * MB}, {"d1", 50 * MB}},
         {"dev", "caches"},
         {{}, {}},
         {-50 * mb, 20 * mb}},
    };
    for (const auto& c : cases) {
        // The earlier record is eight days old, so it lies before the week's first day and still
        // serves as the starting point of the comparison.
        const auto page = pageOf(Range::week, {locations(nyDate(-8), c.before), locations(nyDate(0), c.after)});
        ASSERT_TRUE(page.comparison) << c.name;
        ASSERT_EQ(page.rows.size(), c.groups.size()) << c.name;
        for (std::size_t i = 0; i < page.rows.size(); ++i) {
            const auto& row = page.rows[i];
            EXPECT_EQ(row.id, (ChangeRowKey{ChangeRowKey::Kind::group, c.groups[i]})) << c.name;
            EXPECT_EQ(row.change, c.changes[i]) << c.name;
            std::vector<std::string> children;
            // A row without children holds no list instead of an empty one, so a present list must
            // have entries. Both the absent list and the expected {} end up as an empty vector for
            // the check below.
            if (row.children) {
                EXPECT_FALSE(row.children->empty()) << c.name;
                for (const auto& child : *row.children) children.push_back(child.id.id);
            }
            EXPECT_EQ(children, c.children[i]) << c.name;
        }
    }
}

TEST(HistoryPageRows, GroupSumsCountUnchangedRulesButNotLeftOutOnes) {
    // c2 unchanged counts in the sums; c3 is only in the later record and is left out.
    const auto page = pageOf(Range::week, {locations(nyDate(-8), {{"c1", 100 * MB}, {"c2", 50 * MB}}),
                                           locations(nyDate(0), {{"c1", 130 * MB}, {"c2", 50 * MB}, {"c3", 7 * GB}})});
    // Before is 100 + 50 MB and after is 130 + 50 MB. Had c3 been counted, its 7 GB would swamp
    // the real growth of 30 MB.
    const auto row = groupRow(page, "caches");
    EXPECT_EQ(row.before, 150 * MB);
    EXPECT_EQ(row.after, 180 * MB);
    EXPECT_EQ(row.title, "Caches");
    EXPECT_EQ(notComparedCount(*page.comparison), 0);  // measured only once: not "not compared"
}

// The fixture stores half of each size as the second value, so the logical change is 80 - 50 = 30
// MB against 160 - 100 = 60 MB allocated. These records yield the same 60 MB for freeable.
TEST(HistoryPageRows, SizeModeChoosesTheSizesOfTheRows) {
    const auto records =
        std::vector{locations(nyDate(-8), {{"c1", 100 * MB}}), locations(nyDate(0), {{"c1", 160 * MB}})};
    for (auto [mode, change] :
         {std::pair{node_model::SizeMode::allocated, 60 * MB}, std::pair{node_model::SizeMode::freeable, 60 * MB},
          std::pair{node_model::SizeMode::logical, 30 * MB}}) {
        auto page = pageOf(Range::week, records);
        // The page was already built in its initial mode; setMode takes "now" and the calendar
        // because it has to derive the rows again.
        page.setMode(mode, nyDate(0), newYork());
        ASSERT_EQ(page.rows.size(), 1u);
        EXPECT_EQ(page.rows[0].change, static_cast<std::int64_t>(change));
    }
}

TEST(HistoryPageRows, RowsByFolderNestUnderTheirTopFolder) {
    const std::string home = "/home/tester";
    {
        auto earlier = scanRecord(nyDate(-1), {{home, 10 * GB}, {home + "/Library/Caches", 2 * GB}});
        auto later =
            scanRecord(nyDate(0), {{home, 13 * GB}, {home + "/Library/Caches", 3 * GB}, {"/opt/new", 700 * MB}});
        auto comparison = change_tracking::Comparison::make(earlier, later);
        ASSERT_TRUE(comparison);
        const rules::PathContext context("/", home);
        // The context is optional and affects titles: with it the home folder reads "~". Rows come
        // largest change first, here 3 GB for home and then 200 MB; the nested 1 GB appears under
        // home, titled relative to it.
        auto rows = ChangeRow::rowsByFolder(*comparison, &context);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].title, "~");
        ASSERT_TRUE(rows[0].children);
        ASSERT_EQ(rows[0].children->size(), 1u);
        EXPECT_EQ((*rows[0].children)[0].title, "Library/Caches");
        EXPECT_EQ((*rows[0].children)[0].change, static_cast<std::int64_t>(GB));
        // Only in the later scan: no before, and the change is a lower bound.
        EXPECT_EQ(rows[1].id.id, "/opt/new");
        EXPECT_FALSE(rows[1].before);
        EXPECT_TRUE(rows[1].isAtLeast);
        // The earlier scan lists folders from 500 MB up, so an absent folder may have held almost
        // that much. The growth that is certain is 700 - 500 = 200 MB.
        EXPECT_EQ(rows[1].change, static_cast<std::int64_t>(200 * MB));
        EXPECT_FALSE(rows[1].children);

        rows = ChangeRow::rowsByFolder(*comparison, nullptr);
        EXPECT_EQ(rows[0].title, home);
    }
    {  // Sixty folder changes: only the fifty largest make the tree.
        std::map<std::string, std::uint64_t> before;
        std::map<std::string, std::uint64_t> after;
        for (int i = 0; i < 60; ++i) {
            const auto path = "/data/f" + std::to_string(100 + i);
            before[path] = 10 * GB;
            // Changes run from 200 MB for f100 to 12 GB for f159, all distinct, so the cut is
            // unambiguous: the ten smallest, f100 to f109, drop out and f110 with 2.2 GB is last.
            // No record lists /data itself, so the folders stay top-level rows.
            after[path] = 10 * GB + static_cast<std::uint64_t>(i + 1) * 200 * MB;
        }
        auto comparison =
            change_tracking::Comparison::make(scanRecord(nyDate(-1), before), scanRecord(nyDate(0), after));
        const auto rows = ChangeRow::rowsByFolder(*comparison, nullptr);
        ASSERT_EQ(rows.size(), 50u);
        EXPECT_EQ(rows.front().id.id, "/data/f159");
        EXPECT_EQ(rows.back().id.id, "/data/f110");
    }
}

TEST(HistoryPageOperations, ChoosingADayRangeAndModeRebuildWhatTheySay) {
    const auto calendar = newYork();
    auto page =
        pageOf(Range::week, {locations(nyDate(-8), {{"c1", 100 * MB}}), locations(nyDate(-2, 9), {{"c1", 130 * MB}}),
                             locations(nyDate(0, 9), {{"c1", 200 * MB}})});
    page.selection = ChangeRowKey{ChangeRowKey::Kind::group, "caches"};
    // Returns whether the chosen day changed. A change rebuilds the rows and drops the selection,
    // which could point at a row no longer shown. Day -2 compares with day -8: 130 - 100 = 30 MB.
    EXPECT_TRUE(page.selectDay(nyDate(-2, 0), nyDate(0), calendar));
    EXPECT_FALSE(page.selection);
    ASSERT_TRUE(page.comparison);
    EXPECT_EQ(page.comparison->later().date, nyDate(-2, 9));
    EXPECT_EQ(page.rows[0].change, static_cast<std::int64_t>(30 * MB));
    // The same day again changes nothing (no rebuild: the selection made since stays).
    page.selection = ChangeRowKey{ChangeRowKey::Kind::group, "caches"};
    EXPECT_FALSE(page.selectDay(nyDate(-2, 0), nyDate(0), calendar));
    EXPECT_TRUE(page.selection);
    // A day without a comparison: none.
    page.selectDay(nyDate(-4, 0), nyDate(0), calendar);
    EXPECT_FALSE(page.comparison);
    EXPECT_TRUE(page.rows.empty());
    // Clearing the day brings back the comparison of the whole range, from day -8 to the newest
    // record.
    page.selectDay(std::nullopt, nyDate(0), calendar);
    EXPECT_EQ(page.comparison->earlier().date, nyDate(-8));

    // A range change clears what the old range showed at once: its days, comparison and rows
    // are not shown again while the next load runs.
    ASSERT_FALSE(page.rows.empty());
    // Set by hand because pageOf rebuilds without loading; otherwise the check that setRange
    // resets the flag would prove nothing.
    page.isLoaded = true;
    page.setRange(Range::month);
    EXPECT_FALSE(page.isLoaded) << "the page waits for the next load";
    EXPECT_TRUE(page.days.empty());
    EXPECT_FALSE(page.comparison);
    EXPECT_TRUE(page.rows.empty());
    EXPECT_TRUE(page.folderRows.empty());
    // With a chosen day it clears the day, its rows and the selection.
    page.setRange(Range::week);
    // setRange clears derived state but keeps the daily records, so a rebuild alone brings the
    // week's days and rows back.
    page.rebuild(nyDate(0), calendar);
    page.selectDay(nyDate(-2, 0), nyDate(0), calendar);
    ASSERT_FALSE(page.rows.empty());
    page.selection = ChangeRowKey{ChangeRowKey::Kind::rule, "c1"};
    page.setRange(Range::sinceLastScan);
    EXPECT_FALSE(page.selectedDay);
    EXPECT_FALSE(page.selection);
    EXPECT_TRUE(page.rows.empty());
}

// The sizes are equal in both records, so the count comes from the unreadable entries alone. The
// first n rules get one in the later record and none in the earlier, which makes their two
// measurements incomparable; n must not exceed the three ids.
TEST(HistoryPageRows, NotComparedCountsPlacesMeasuredTwiceWithDifferentUnreadableFolders) {
    for (int n : {0, 1, 3}) {
        auto earlier = locations(nyDate(-1), {{"c1", MB}, {"c2", MB}, {"c3", MB}});
        auto later = locations(nyDate(0), {{"c1", MB}, {"c2", MB}, {"c3", MB}});
        const char* ids[] = {"c1", "c2", "c3"};
        for (int i = 0; i < n; ++i) later.unreadable[ids[i]] = SizeRecord::Unreadable{1, "x"};
        auto comparison = change_tracking::Comparison::make(earlier, later);
        ASSERT_TRUE(comparison);
        EXPECT_EQ(notComparedCount(*comparison), n);
    }
}

}  // namespace
}  // namespace app
