// The What Changed page's texts, states, table cells, day menu and daily chart as plain values.

#include <gtest/gtest.h>

#include <limits>

#include "app/core/Labels.h"
#include "app/history/DailyChartModel.h"
#include "app/history/WhatChangedPresenter.h"
#include "app/history/tests/HistoryFixtures.h"
#include "support/testing/Catalogs.h"

namespace app {
namespace {

using namespace app::testing;
using change_tracking::Comparison;
using Range = HistoryPage::Range;
using Status = AgentState::Status;

// Checks the functions that turn history data into what the page shows, with no store, executor or
// widget involved. Two measured records make a comparison; from it come the change in used space,
// the headline, the summary and the period. A page holding days and rows gives the state, the
// table cells, the day menu and the chart. Dates come from fixtures in a New York calendar where
// day 0 is Thursday, December 17, 2026, so the expected weekdays and times are fixed. Nothing here
// has to be waited for: each function answers from its arguments.
const std::string minus = "\u2212";

// The one measured item has the same size both times, so the two records differ only in available
// space and date. The arguments are available space, not used: more of it later means that used
// space shrank. An empty value makes a record without a space figure. The pair must be one that
// can be compared, as the result is used without a check.
Comparison comparisonWithSpace(std::optional<std::int64_t> earlier, std::optional<std::int64_t> later,
                               support::Date from = nyDate(-1, 9), support::Date to = nyDate(0, 9)) {
    return *Comparison::make(locations(from, {{"c1", MB}}, earlier), locations(to, {{"c1", MB}}, later));
}

TEST(WhatChangedTexts, HeadlineAtTheMillionByteBoundary) {
    const std::int64_t limit = std::numeric_limits<std::int64_t>::max();
    // One million bytes is the first change that counts, in either direction; 999,999 still reads
    // as no change. An unknown change is not the same as zero: it falls back to the page's title.
    const std::pair<std::optional<std::int64_t>, std::string> cases[] = {
        {std::nullopt, "What Changed"},
        {1'000'000, "Used space grew by 1 MB"},
        {999'999, "Used space didn't change"},
        {-999'999, "Used space didn't change"},
        {-1'000'000, "Used space shrank by 1 MB"},
        {0, "Used space didn't change"},
        {-limit, "Used space shrank by 9.22 EB"},
    };
    for (const auto& [change, text] : cases) EXPECT_EQ(whatChanged::headline(change), text);
    // The used-space change is the earlier available space minus the later one, saturated.
    EXPECT_EQ(usedSpaceChange(comparisonWithSpace(5 * GB, 3 * GB)), static_cast<std::int64_t>(2 * GB));
    // The true difference, -limit - limit, doesn't fit in 64 bits. It stops at -limit and not at
    // the lowest value of the type, whose sign could not be turned round for "shrank by".
    EXPECT_EQ(usedSpaceChange(comparisonWithSpace(-limit, limit)), -limit);
    EXPECT_EQ(usedSpaceChange(comparisonWithSpace(limit, -limit)), limit);
    // One missing figure makes the change unknown; counting it as zero would report the whole
    // available space as a change.
    EXPECT_FALSE(usedSpaceChange(comparisonWithSpace(5 * GB, std::nullopt)));
    EXPECT_FALSE(usedSpaceChange(comparisonWithSpace(std::nullopt, 5 * GB)));
}

TEST(WhatChangedTexts, OtherChangeLineFromOneHundredMillionBytes) {
    // Shrinkage is held as a negative number, so these totals come to 300 - 100 = 200 MB net.
    const Comparison::Totals totals{300'000'000, -100'000'000};
    const std::string first = "In the places measured, items grew by 300 MB and shrank by 100 MB.";
    const std::pair<std::int64_t, std::vector<std::string>> cases[] = {
        {99'999'999, {first}},
        {-99'999'999, {first}},
        {100'000'000, {first, "The other +100 MB changed elsewhere."}},
        {-100'000'000, {first, "The other " + minus + "100 MB changed elsewhere."}},
    };
    for (const auto& [other, lines] : cases) {
        // The used change that leaves this much outside the measured places.
        const auto used = whatChanged::otherChange(other + 200'000'000, totals);
        EXPECT_EQ(used, other);
        // The second line appears from exactly 100,000,000 bytes either way; one byte less and the
        // difference goes unmentioned.
        EXPECT_EQ(whatChanged::measuredSummary(totals, used), lines);
    }
    // Without a used-space figure there is nothing to subtract from, so the measured line stands
    // alone.
    EXPECT_EQ(whatChanged::measuredSummary(totals, whatChanged::otherChange(std::nullopt, totals)),
              std::vector<std::string>{first});
    // Extreme figures saturate instead of overflowing.
    const std::int64_t limit = std::numeric_limits<std::int64_t>::max();
    // Both steps are at risk here: -limit less a net of limit is out of range, and so is limit
    // less -limit on the next line.
    EXPECT_EQ(whatChanged::otherChange(-limit, {limit, 0}), -limit);
    EXPECT_EQ(whatChanged::otherChange(limit, {0, -limit}), limit);
}

TEST(WhatChangedTexts, PeriodSentences) {
    const auto calendar = newYork();
    // Hours may be fractions: 14.5 is 2:30 PM. The space figures are equal and play no part in the
    // sentences.
    const auto comparison = comparisonWithSpace(1, 1, nyDate(-1, 9), nyDate(0, 14.5));
    // The character before AM and PM is the narrow no-break space U+202F, not an ordinary space,
    // and the comparison is byte for byte.
    EXPECT_EQ(whatChanged::periodText(Range::sinceLastScan, std::nullopt, comparison, calendar),
              "Between the scans of Dec 16, 2026, 9:00\u202fAM and Dec 17, 2026, 2:30\u202fPM");
    EXPECT_EQ(whatChanged::periodText(Range::week, std::nullopt, comparison, calendar),
              "Since Dec 16, 2026, 9:00\u202fAM");
    // A chosen day takes over from the range's own sentence. Both measurements are then named by
    // weekday, since they lie close together.
    EXPECT_EQ(whatChanged::periodText(Range::month, nyDate(0, 0), comparison, calendar),
              "Thursday, December 17: between the measurements of Wed 9:00\u202fAM and Thu 2:30\u202fPM");
}

TEST(WhatChangedTexts, NotesByRangeAndPlacesNotCompared) {
    const std::string daily =
        "Measured once a day in caches, developer tools, AI models and backups. Your own files and project build "
        "folders are compared under Since Last Scan.";
    // A count of zero adds no line, so the page never says that 0 kinds were not compared.
    EXPECT_EQ(whatChanged::notes(Range::week, 0), std::vector<std::string>{daily});
    // The count of 1 checks the singular, and the 3 below the plural.
    EXPECT_EQ(whatChanged::notes(Range::month, 1),
              (std::vector<std::string>{daily,
                                        "Not compared: 1 kind of item in folders that could be read only one "
                                        "of the two times."}));
    // The two notes about how things were measured exclude each other: the daily one is for week
    // and month, the one about the 500 MB limit for scans.
    const auto scans = whatChanged::notes(Range::sinceLastScan, 3);
    ASSERT_EQ(scans.size(), 2u);
    EXPECT_EQ(scans[0],
              "Scans list folders of 500 MB or more, so a change to or from a smaller folder is shown as at least "
              "that much.");
    EXPECT_EQ(scans[1], "Not compared: 3 kinds of items in folders that could be read only one of the two times.");
}

// The checks run in the order in which one state hides the next: not loaded, then a problem, then
// nothing to compare, then the comparison. `page` and `facts` are carried along and changed step
// by step, so the order of the blocks matters.
TEST(WhatChangedStates, WhatThePageShowsByRangeAndAgent) {
    HistoryPage page;
    WhatChangedFacts facts;
    EXPECT_EQ(whatChanged::state(page, facts).kind, WhatChangedState::Kind::loading);
    page.isLoaded = true;
    page.problem = "The history couldn't be read. Quit and reopen Pardle to try again.";
    auto state = whatChanged::state(page, facts);
    EXPECT_EQ(state.kind, WhatChangedState::Kind::unavailable);
    EXPECT_EQ(state.placeholder.title, "History Isn't Available");
    EXPECT_EQ(state.placeholder.description, *page.problem);
    // A problem outranks the states below, so it has to go before they can be seen.
    page.problem.reset();

    struct Case {
        Range range;
        Status status;
        std::string title;
        WhatChangedPlaceholder::Action action;
    };
    // For the scan range the agent's status makes no difference, as the first two cases show. For
    // the daily ranges it picks the text, and only the status `off` offers to turn the agent on.
    const Case cases[] = {
        {Range::sinceLastScan, Status::running, "Scan Again to Compare", WhatChangedPlaceholder::Action::scan},
        {Range::sinceLastScan, Status::off, "Scan Again to Compare", WhatChangedPlaceholder::Action::scan},
        {Range::week, Status::running, "History Starts Today", WhatChangedPlaceholder::Action::none},
        {Range::month, Status::off, "Daily History Is Off", WhatChangedPlaceholder::Action::turnOnAgent},
        {Range::week, Status::needsApproval, "Daily History Is Waiting", WhatChangedPlaceholder::Action::none},
    };
    for (const auto& c : cases) {
        page.range = c.range;
        facts.agentStatus = c.status;
        state = whatChanged::state(page, facts);
        EXPECT_EQ(state.kind, WhatChangedState::Kind::empty);
        EXPECT_EQ(state.placeholder.title, c.title);
        EXPECT_EQ(state.placeholder.action, c.action);
        // The descriptions must be free of words that belong to the Mac alone, whatever the range
        // and status.
        for (const char* mac : {"Mac", "System Settings", "menu bar", "Login Items"})
            EXPECT_EQ(state.placeholder.description.find(mac), std::string::npos) << mac;
    }
    // The scan button follows whether a scan can start; the agent's failure shows under its button.
    facts.canScan = false;
    EXPECT_FALSE(whatChanged::emptyState(Range::sinceLastScan, facts).buttonEnabled);
    // The last value, false, means that the agent can't be turned on. The problem text is still
    // passed on as the note under the button.
    facts = {Status::off, "It couldn't start.", true, false};
    const auto off = whatChanged::emptyState(Range::week, facts);
    EXPECT_EQ(off.note, "It couldn't start.");
    EXPECT_FALSE(off.buttonEnabled);  // no agent in this build: disabled, never a dead button

    // A comparison without a catalog is still empty; with one, the comparison layout.
    page.range = Range::week;
    page.comparison = comparisonWithSpace(1, 1);
    EXPECT_EQ(whatChanged::state(page, facts).kind, WhatChangedState::Kind::empty);
    // The catalog was the last thing lacking: the comparison set above is enough once the rules'
    // titles can be looked up.
    page.catalog = smallCatalog();
    EXPECT_EQ(whatChanged::state(page, facts).kind, WhatChangedState::Kind::comparison);
}

TEST(WhatChangedTable, CellsOfSizesAndChanges) {
    // A cell holds its text, whether it is drawn in the secondary style, and its tooltip. An
    // ordinary size is plain and has no tooltip.
    EXPECT_EQ(whatChanged::sizeCell(2 * GB, 500 * MB), (whatChanged::Cell{"2 GB", false, ""}));
    // No size means that the scan didn't list the folder, so the cell names the limit instead of
    // claiming zero.
    EXPECT_EQ(whatChanged::sizeCell(std::nullopt, 500 * MB), (whatChanged::Cell{"under 500 MB", true, ""}));
    // The sign is the true minus U+2212, not a hyphen; shrinkage is also drawn in the secondary
    // style.
    EXPECT_EQ(whatChanged::changeCell(-2'000'000'000, false), (whatChanged::Cell{minus + "2 GB", true, ""}));
    EXPECT_EQ(whatChanged::changeCell(700'000'000, true),
              (whatChanged::Cell{"+700 MB or more", false,
                                 "It was under a scan's smallest listed size one time, so the change is at least "
                                 "this."}));
    HistoryPage page;
    page.rows = {ChangeRow{{ChangeRowKey::Kind::group, "g"}, "G", 1, 2, 1, false, std::nullopt}};
    page.folderRows = {ChangeRow{{ChangeRowKey::Kind::folder, "/x"}, "/x", 1, 2, 1, false, std::nullopt}};
    // Addresses are compared because the function hands back the page's own list, not a copy, so
    // the page must outlive the result. Outside the scan range the wish for folders is ignored, as
    // daily records are shown by kind.
    EXPECT_EQ(&whatChanged::listedRows(page, true), &page.rows);
    page.range = Range::sinceLastScan;
    EXPECT_EQ(&whatChanged::listedRows(page, true), &page.folderRows);
    EXPECT_EQ(&whatChanged::listedRows(page, false), &page.rows);
}

std::vector<HistoryPage::Day> weekWithBars() {
    // Days -6..0; bars on -4 (+2 GB used), -2 (−1 GB used) and 0 (+500 MB); -3 compared without space.
    std::vector<HistoryPage::Day> days;
    // Day -k lands at index 6 - k, so day -4 is `days[2]` and today is `days[6]`.
    for (int k = 6; k >= 0; --k) days.push_back({nyDate(-k, 0), std::nullopt});
    // Available space falls from 10 to 8 GB, so used space grows by 2 GB. All four comparisons
    // carry the same default dates; the menu and the chart go by the date of the `Day` itself.
    days[2].comparison = comparisonWithSpace(10 * GB, 8 * GB);
    days[3].comparison = comparisonWithSpace(std::nullopt, 8 * GB);
    days[4].comparison = comparisonWithSpace(8 * GB, 9 * GB);
    days[6].comparison = comparisonWithSpace(9 * GB, 8'500'000'000);
    return days;
}

TEST(WhatChangedDayMenu, ListsDaysWithSpaceFiguresNewestFirst) {
    const auto listed = whatChanged::listedDays(weekWithBars(), newYork());
    // Four days have a comparison, but the one on day -3 lacks a space figure and could only show
    // an empty headline, so three are listed.
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0], std::pair(nyDate(0, 0), std::string("Thursday, Dec 17")));
    EXPECT_EQ(listed[1].first, nyDate(-2, 0));
    EXPECT_EQ(listed[2].first, nyDate(-4, 0));
}

TEST(DailyChart, BarsColoursAndOpacityBySelectionAndContrast) {
    const auto calendar = newYork();
    const auto days = weekWithBars();
    auto chart = DailyChartModel::make(days, std::nullopt, false, calendar);
    ASSERT_EQ(chart.bars.size(), 3u);
    // `day` is an index into the week's seven days, not the bar's place among the bars: the first
    // bar belongs to day -4, at index 2.
    EXPECT_EQ(chart.bars[0].day, 2u);
    EXPECT_EQ(chart.bars[0].change, static_cast<std::int64_t>(2 * GB));
    EXPECT_EQ(chart.bars[1].change, -static_cast<std::int64_t>(GB));
    EXPECT_EQ(chart.bars[1].accessibleValue, minus + "1 GB");
    EXPECT_EQ(chart.bars[1].accessibleLabel, "Tuesday, Dec 15");
    // With no day chosen no bar is dimmed, since there is nothing to set it apart from.
    for (const auto& bar : chart.bars) {
        EXPECT_FALSE(bar.isChosen);
        EXPECT_EQ(bar.opacity, 1.0);
    }
    struct Case {
        bool contrast;
        std::vector<double> opacity;
    };
    // Dimming the other bars to 0.4 would lower their contrast, so with high contrast on they stay
    // at full opacity and the choice shows in `isChosen` alone.
    for (const auto& c : {Case{false, {0.4, 1.0, 0.4}}, Case{true, {1.0, 1.0, 1.0}}}) {
        chart = DailyChartModel::make(days, nyDate(-2, 0), c.contrast, calendar);
        EXPECT_EQ(chart.bars[1].isChosen, true);
        EXPECT_FALSE(chart.bars[0].isChosen);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(chart.bars[i].opacity, c.opacity[i]);
    }
    // Clicking a bar chooses its day, clicking it again clears it; a day without a bar changes nothing.
    EXPECT_EQ(chart.clicked(4, std::nullopt), nyDate(-2, 0));
    EXPECT_EQ(chart.clicked(4, nyDate(-2, 0)), std::nullopt);
    // Index 3 is the day compared without space figures. It has no bar, so the click returns the
    // choice it was given.
    EXPECT_EQ(chart.clicked(3, nyDate(-2, 0)), nyDate(-2, 0));
    EXPECT_EQ(chart.clicked(3, std::nullopt), std::nullopt);
    // Ticks include zero, written "0", and the others as changes.
    ASSERT_FALSE(chart.ticks.empty());
    // The ticks must reach at least as far as the bars, from -1 GB to +2 GB, or a bar would run
    // off the scale.
    EXPECT_LE(chart.ticks.front().value, -static_cast<std::int64_t>(GB));
    EXPECT_GE(chart.ticks.back().value, static_cast<std::int64_t>(2 * GB));
    EXPECT_TRUE(std::any_of(chart.ticks.begin(), chart.ticks.end(),
                            [](const auto& tick) { return tick.value == 0 && tick.label == "0"; }));
    EXPECT_TRUE(std::any_of(chart.ticks.begin(), chart.ticks.end(),
                            [&](const auto& tick) { return tick.label == minus + "1 GB"; }));
}

TEST(DailyChart, DayLabelsForAWeekAndAMonth) {
    const auto calendar = newYork();
    std::vector<HistoryPage::Day> week;
    for (int k = 6; k >= 0; --k) week.push_back({nyDate(-k, 0), std::nullopt});
    EXPECT_EQ(DailyChartModel::make(week, std::nullopt, false, calendar).dayLabels,
              (std::vector<std::string>{"Fri", "Sat", "Sun", "Mon", "Tue", "Wed", "Thu"}));
    std::vector<HistoryPage::Day> month;
    // Thirty days ending on December 17 start on November 18.
    for (int k = 29; k >= 0; --k) month.push_back({nyDate(-k, 0), std::nullopt});
    const auto labels = DailyChartModel::make(month, std::nullopt, false, calendar).dayLabels;
    ASSERT_EQ(labels.size(), 30u);
    // Labels are placed every fifth day counting back from the last, at 29, 24, 19, 14, 9 and 4,
    // so today has one whatever the length. The other entries stay as empty strings, which keeps
    // one entry for each day.
    EXPECT_EQ(labels[29], "Dec 17");
    EXPECT_EQ(labels[24], "Dec 12");
    EXPECT_EQ(labels[4], "Nov 22");
    EXPECT_EQ(std::count_if(labels.begin(), labels.end(), [](const auto& l) { return !l.empty(); }), 6);
    EXPECT_TRUE(labels[28].empty());
}

TEST(DailyChart, TicksAreRoundSteps) {
    // Equal ends give no step to divide by, so the answer is the zero line alone.
    EXPECT_EQ(changeTicks(0, 0), std::vector<std::int64_t>{0});
    EXPECT_EQ(changeTicks(0, 2'000'000'000),
              (std::vector<std::int64_t>{0, 500'000'000, 1'000'000'000, 1'500'000'000, 2'000'000'000}));
    // The step is 500, and both ends are moved outwards to a multiple of it: -900 to -1000 and 100
    // to 500. Zero is such a multiple and so stays a tick.
    EXPECT_EQ(changeTicks(-900, 100), (std::vector<std::int64_t>{-1000, -500, 0, 500}));
}

// The page's texts come from the catalog in the history's context, the rows' group and rule titles
// in the rules catalog's context.
TEST(WhatChangedTexts, EachShownTextComesFromTheCatalogInItsContext) {
    // Made before the texts, so that those built below carry the tag of their context in square
    // brackets.
    const support::testing::TaggingCatalog tagged;
    HistoryPage page;
    page.range = Range::week;
    // One rule grows by 20 MB and the other shrinks by 15 MB. Both belong to the caches, so the
    // page gets one group row with two rule rows under it.
    page.daily = {locations(nyDate(-8), {{"c1", 100 * MB}, {"c2", 100 * MB}}),
                  locations(nyDate(0), {{"c1", 120 * MB}, {"c2", 85 * MB}})};
    page.catalog = smallCatalog();
    // Works out the comparison and the rows from the records and the catalog, so both have to be
    // set before it.
    page.rebuild(nyDate(0), newYork());
    ASSERT_EQ(page.rows.size(), 1u);
    ASSERT_TRUE(page.rows[0].children);
    ASSERT_EQ(page.rows[0].children->size(), 2u);
    const auto scanAgain = whatChanged::emptyState(Range::sinceLastScan, {});
    const auto notes = whatChanged::notes(Range::week, 1);
    ASSERT_EQ(notes.size(), 2u);

    // The expected figures go through the same formatting functions as the shown ones, so a case
    // fails over its words or its tag and not over how a number is written.
    const struct {
        const char* name;
        std::string shown;
        std::string expected;
    } cases[] = {
        {"group row", page.rows[0].title, "[Rules] Caches"},
        {"rule row", page.rows[0].children->front().title, "[Rules] Title of c1"},
        {"headline", whatChanged::headline(2'000'000), "[History] Used space grew by " + formatBytes(2'000'000)},
        {"no headline", whatChanged::headline(std::nullopt), "[History] What Changed"},
        {"not compared", notes[1],
         "[History] Not compared: 1 kind of item in folders that could be read only one of the two times."},
        {"size under", whatChanged::sizeCell(std::nullopt, 500 * MB).text, "[History] under " + formatBytes(500 * MB)},
        {"change at least", whatChanged::changeCell(5, true).text, "[History] " + formatByteChange(5) + " or more"},
        {"placeholder", scanAgain.title, "[History] Scan Again to Compare"},
        {"placeholder button", scanAgain.buttonTitle, "[History] Scan System Disk"},
        {"nothing changed", whatChanged::nothingChanged().title, "[History] Nothing Changed Much"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.shown, c.expected) << c.name;
    ASSERT_TRUE(page.comparison);
    // Only the beginning is compared; the date that follows has its own test above.
    EXPECT_TRUE(whatChanged::periodText(Range::week, std::nullopt, *page.comparison, newYork())
                    .starts_with("[History] Since "));
}

}  // namespace
}  // namespace app
