// The panel's sections worked out from the model's values, as tables of the edge cases.
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <QDateTime>
#include <QLocale>
#include <limits>

#include "agent/core/PanelCopy.h"
#include "system-monitor/LoadCopy.h"

namespace agent {
namespace {

using history::SpaceSample;
using system_monitor::MemoryPressure;
using system_monitor::MemoryUsage;

constexpr std::int64_t GB = 1'000'000'000;
constexpr std::uint64_t GiB = 1ull << 30;
// A whole number of days, so midnight UTC on 31 January. Ages and times of day in the tests are
// reckoned from it: 59 minutes 30 seconds later is 00:59 UTC.
const support::Date now{788918400.0 + 30 * 86'400};

// Pins Qt's and ICU's default locales to US English, so the expected strings don't follow the
// machine's settings. Done before each test, because the defaults belong to the whole process and
// one test switches Qt's to German.
class PanelWording : public ::testing::Test {
protected:
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale::getUS(), status);
    }
};

SpaceSample sample(std::int64_t capacity, std::int64_t available, support::Date date = now) {
    return SpaceSample{date, "UUID-1", capacity, available};
}

// Low means strictly below the larger of a tenth of the capacity and 20 GB. Of 500 GB a tenth is
// 50 GB, so 40 GB is low and 50 GB is not. Of 100 GB a tenth is only 10 GB, so the 20 GB floor
// decides, and one byte under it is low. Used space stops at zero when more is available than the
// capacity.
TEST_F(PanelWording, FreeSpaceWarnsBelowTheLargerOfTenPercentAndTwentyGigabytes) {
    struct Case {
        std::int64_t capacity, available;
        bool low;
        std::string usage;
        double top;
    };
    const Case cases[] = {
        {500 * GB, 40 * GB, true, "460 GB of 500 GB used", 500.0 * GB},
        {500 * GB, 50 * GB, false, "450 GB of 500 GB used", 500.0 * GB},
        {100 * GB, 19'999'999'999, true, "80 GB of 100 GB used", 100.0 * GB},
        {100 * GB, 20 * GB, false, "80 GB of 100 GB used", 100.0 * GB},
        {100 * GB, 120 * GB, false, "Zero KB of 100 GB used", 100.0 * GB},  // available above capacity
        {0, 0, true, "Zero KB of Zero KB used", 1},                         // capacity 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.usage);
        const auto copy = PanelCopy::freeSpace(sample(c.capacity, c.available), std::nullopt);
        EXPECT_FALSE(copy.unreadable);
        EXPECT_EQ(copy.low, c.low);
        EXPECT_EQ(copy.usage, c.usage);
        // A capacity of 0 gets a gauge top of 1, so the gauge's range is not empty.
        EXPECT_EQ(copy.gaugeTop, c.top);
        EXPECT_LE(copy.gaugeValue, copy.gaugeTop);
        EXPECT_FALSE(copy.weekly);
    }
    EXPECT_EQ(PanelCopy::freeSpace(sample(500 * GB, 40 * GB), std::nullopt).available, "40 GB available");
    // The blocks kept for the system are neither used nor available: the volume's count of the
    // blocks in use is what the usage line says, as df and the application do.
    const auto reserved = PanelCopy::freeSpace(sample(270 * GB, 80 * GB), std::nullopt, 22 * GB);
    // Capacity less available would give 190 GB used. The count passed in wins, and the other 168
    // GB appear in neither figure.
    EXPECT_EQ(reserved.usage, "22 GB of 270 GB used");
    EXPECT_EQ(reserved.gaugeValue, 22.0 * GB);
    EXPECT_EQ(reserved.available, "80 GB available");
    EXPECT_EQ(PanelCopy::freeSpace(sample(270 * GB, 80 * GB), std::nullopt, 300 * GB).usage, "270 GB of 270 GB used")
        << "never more than the capacity";
    // An earlier sample alone is not enough: without a present reading there is no comparison.
    const auto none = PanelCopy::freeSpace(std::nullopt, sample(500 * GB, 40 * GB));
    EXPECT_EQ(none.unreadable, "Available space couldn't be read.");
    EXPECT_FALSE(none.weekly);
}

// The present sample is 100 GB plus the difference, the one of a week ago 100 GB flat, so the sign
// gives the arrow's direction. The threshold includes 100 MB itself; one byte less shows nothing.
// The texts carry the size without its sign, so -3.2 GB reads as "3.2 GB less".
TEST_F(PanelWording, TheWeeklyComparisonShowsFromAHundredMegabytesEitherWay) {
    const support::Date weekAgo = now.adding(-7 * 86'400);
    struct Case {
        std::int64_t difference;
        bool shown;
        std::string symbol, title, accessibility;
    };
    // Formatted here in the machine's time zone rather than written out: now is midnight UTC, and
    // zones west of it are still on the day before.
    const std::string date =
        QLocale()
            .toString(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(weekAgo.unixTime() * 1000)), "d MMM")
            .toStdString();
    const Case cases[] = {
        {100'000'000, true, "arrow.up.right", "100 MB since " + date, "100 MB more available than on " + date},
        {-99'999'999, false, "", "", ""},
        {0, false, "", "", ""},
        {-3'200'000'000, true, "arrow.down.right", "3.2 GB since " + date, "3.2 GB less available than on " + date},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.difference);
        const auto copy =
            PanelCopy::freeSpace(sample(500 * GB, 100 * GB + c.difference), sample(500 * GB, 100 * GB, weekAgo));
        // ASSERT rather than EXPECT, because the checks below dereference weekly, which is
        // undefined when it is empty.
        ASSERT_EQ(copy.weekly.has_value(), c.shown);
        if (!c.shown) continue;
        EXPECT_EQ(copy.weekly->symbol, c.symbol);
        EXPECT_EQ(copy.weekly->title, c.title);
        EXPECT_EQ(copy.weekly->accessibility, c.accessibility);
        EXPECT_EQ(copy.weekly->tooltip, "On " + date + ", 100 GB was available.");
    }
}

// Signed overflow is undefined in C++, so the helpers stop at the ends of the 64-bit range. The
// magnitude of the minimum is given as the maximum, since its true value, 2^63, is one more than
// the type can hold.
TEST_F(PanelWording, DifferencesOfValuesReadFromTheHistorySaturate) {
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(PanelCopy::saturatingDifference(max, -1), max);
    EXPECT_EQ(PanelCopy::saturatingDifference(min, 1), min);
    EXPECT_EQ(PanelCopy::saturatingDifference(5, 7), -2);
    EXPECT_EQ(PanelCopy::magnitude(min), max);
    // The true difference, max less min, is 2^64 - 1. Wrapped to 64 bits it would be -1, far under
    // the 100 MB threshold, and no comparison would show; saturated, it is a large gain with the
    // arrow up.
    const auto copy = PanelCopy::freeSpace(sample(max, max), sample(max, min));
    ASSERT_TRUE(copy.weekly);
    EXPECT_EQ(copy.weekly->symbol, "arrow.up.right");
    const auto used = PanelCopy::freeSpace(sample(max, min), std::nullopt);
    EXPECT_EQ(used.gaugeValue, static_cast<double>(max));
}

// Builds a summary measured an hour before now. sinceAge is the age in seconds of the compared
// day; left out, since stays unset and there is nothing to compare with. Lines get the ids g1, g2
// and so on in the order given, so a row's id tells which change it came from.
history::DailySummary summary(std::optional<double> sinceAge, std::vector<std::int64_t> changes) {
    history::DailySummary daily;
    daily.measuredAt = now.adding(-3600);
    if (sinceAge) daily.since = now.adding(-*sinceAge);
    int i = 0;
    for (auto change : changes) {
        ++i;
        daily.lines.push_back({"g" + std::to_string(i), "Group " + std::to_string(i), change});
    }
    return daily;
}

TEST_F(PanelWording, WhatChangedShowsFourOfTheNotableLinesOrSaysWhyNot) {
    // Five of the seven reach 100 MB in one direction or the other, so the first four fill the
    // rows and -120 MB is left out although it is notable. The last two miss the threshold by one
    // byte.
    const auto seven =
        summary(86'400, {3'000'000'000, 500'000'000, 200'000'000, 150'000'000, -120'000'000, 99'999'999, -99'999'999});
    const auto copy = PanelCopy::whatChanged(seven, false, std::nullopt, "Pardle", now);
    EXPECT_EQ(copy.title, "Since Yesterday");
    EXPECT_FALSE(copy.subtitle);
    ASSERT_EQ(copy.rows.size(), 4u);
    EXPECT_EQ(copy.rows[0].change, "+3 GB");
    EXPECT_EQ(copy.rows[3].change, "+150 MB");
    EXPECT_EQ(copy.rows[3].id, "g4");
    // The age is reckoned from measuredAt to the now passed in, not to the real clock.
    EXPECT_EQ(copy.tooltip, "Measured 1 hour ago in caches, developer tools, AI models and backups.");

    const auto edges =
        PanelCopy::whatChanged(summary(86'400, {100'000'000, -100'000'000}), false, std::nullopt, "", now);
    ASSERT_EQ(edges.rows.size(), 2u);
    // A loss is written with the minus sign U+2212, not with a hyphen. Exactly 100 MB counts as
    // notable in both directions.
    EXPECT_EQ(edges.rows[1].change,
              "\u2212"
              "100 MB");

    struct Case {
        std::optional<history::DailySummary> daily;
        bool measuring;
        std::optional<std::string> problem;
        std::string subtitle;
    };
    // Reasons for having no rows. A change of 3 GB is not shown while since is unset, as it has no
    // day to be compared with, and a problem with the history hides even the rows that seven would
    // give.
    const Case cases[] = {
        {summary(86'400, {99'999'999}), false, std::nullopt, "Nothing changed by 100 MB or more."},
        {summary(std::nullopt, {3'000'000'000}), false, std::nullopt, "The first comparison comes tomorrow."},
        {summary(std::nullopt, {}), true, std::nullopt, "Measuring for the first time\u2026"},
        {std::nullopt, false, std::nullopt, "The first comparison comes tomorrow."},
        {seven, false, "The history couldn't be opened.", "The history couldn't be opened. Open Pardle to try again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subtitle);
        const auto result = PanelCopy::whatChanged(c.daily, c.measuring, c.problem, "Pardle", now);
        EXPECT_EQ(result.subtitle, c.subtitle);
        EXPECT_TRUE(result.rows.empty());
        // The tooltip goes with the summary, not with the rows: it tells when the measuring was
        // done, so it stays when no row shows.
        EXPECT_EQ(result.tooltip.empty(), !c.daily);
    }
    EXPECT_EQ(PanelCopy::whatChanged(summary(std::nullopt, {}), false, std::nullopt, "", now).title, "Since Yesterday");
}

// A measurement that could not start: the subtitle says so and when the next try is, in the
// locale's time of day; the rows of the last comparison stay. While the next one runs it is not
// said, and a history that cannot be opened is said first.
TEST_F(PanelWording, AMeasurementThatCouldNotStartSaysWhenItTriesAgain) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    const auto retry = now.adding(59 * 60 + 30);  // 00:59:30 UTC
    const auto daily = summary(86'400, {3'000'000'000});
    const auto failed = PanelCopy::whatChanged(daily, false, std::nullopt, "Pardle", now, retry);
    // The half minute is dropped, not rounded up to 1:00 AM.
    EXPECT_EQ(failed.subtitle, "The measurement couldn't start. It will try again at 12:59 AM.");
    EXPECT_EQ(failed.rows.size(), 1u);
    EXPECT_EQ(PanelCopy::whatChanged(std::nullopt, false, std::nullopt, "Pardle", now, retry).subtitle,
              "The measurement couldn't start. It will try again at 12:59 AM.");
    EXPECT_EQ(PanelCopy::whatChanged(daily, true, std::nullopt, "Pardle", now, retry).subtitle, std::nullopt);
    EXPECT_EQ(PanelCopy::whatChanged(daily, false, "The history couldn't be opened.", "Pardle", now, retry).subtitle,
              "The history couldn't be opened. Open Pardle to try again.");
    // A locale with a 24-hour clock shows that the format follows Qt's default locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(PanelCopy::timeOfDay(retry), "00:59");
}

TEST_F(PanelWording, TheTitleNamesTheComparedDay) {
    // Thirty hours before now is 18:00 two calendar days back in UTC, and it still reads as
    // yesterday.
    EXPECT_EQ(PanelCopy::whatChanged(summary(30 * 3600, {}), false, std::nullopt, "", now).title, "Since Yesterday");
    const auto weekday = PanelCopy::whatChanged(summary(40 * 3600, {}), false, std::nullopt, "", now).title;
    EXPECT_TRUE(weekday.starts_with("Since ") && weekday.ends_with("day")) << weekday;
    const auto day = PanelCopy::whatChanged(summary(7 * 86'400, {}), false, std::nullopt, "", now).title;
    EXPECT_EQ(day, "Since 24 Jan");  // 31 January 2027 less seven days
}

// The need is twice the download: 5 GB wants 10 GB free, so 9 GB warns and exactly 10 GB is
// enough. Without a reading of the free space the need is stated with no verdict. Without a size
// there is nothing to compare, so even 1 byte free raises no warning.
TEST_F(PanelWording, UpdateRoomNeedsTwiceTheDownload) {
    history::WaitingUpdate update;
    update.name = "System Update 2";
    update.downloadBytes = 5 * GB;
    struct Case {
        std::optional<std::int64_t> download;
        std::optional<std::int64_t> available;
        std::string symbol, detail;
        bool makeRoom;
    };
    const Case cases[] = {
        {5 * GB, 9 * GB, "exclamationmark.triangle.fill", "Needs about 10 GB. Not enough room.", true},
        {5 * GB, 10 * GB, "arrow.down", "Needs about 10 GB. There's room.", false},
        {5 * GB, std::nullopt, "arrow.down", "Needs about 10 GB.", false},
        {std::nullopt, 1, "arrow.down", "Its size isn't known yet.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.detail);
        update.downloadBytes = c.download;
        std::optional<SpaceSample> space;
        if (c.available) space = sample(500 * GB, *c.available);
        const auto copy = PanelCopy::updateRoom(update, space);
        EXPECT_EQ(copy.name, "System Update 2");
        EXPECT_EQ(copy.symbol, c.symbol);
        EXPECT_EQ(copy.detail, c.detail);
        EXPECT_EQ(copy.makeRoom, c.makeRoom);
        EXPECT_EQ(copy.tooltip,
                  c.download ? "A 5 GB download. Installing needs about twice that free (an estimate)." : "");
    }
}

TEST_F(PanelWording, LoadRowsWordTheReadings) {
    // Nothing read yet: the value is a dash, and the fraction is empty rather than 0, which would
    // look like an idle processor.
    const auto none = std::optional<AgentLoad>();
    EXPECT_EQ(PanelCopy::processorRow(none).value, "\u2014");
    EXPECT_FALSE(PanelCopy::processorRow(none).fraction);
    EXPECT_EQ(PanelCopy::memoryRow(none).value, "\u2014");
    EXPECT_EQ(PanelCopy::memoryRow(none).symbol, "memorychip");
    EXPECT_EQ(PanelCopy::memoryRow(none).detail, "The first reading takes a moment.");
    EXPECT_EQ(PanelCopy::processorRow(none).detail, PanelCopy::memoryRow(none).detail);

    AgentLoad load;
    load.cpu = system_monitor::CPULoad{0.372, 0.3, 0.072, {}};
    EXPECT_EQ(PanelCopy::processorRow(load).value, "37%");
    EXPECT_DOUBLE_EQ(*PanelCopy::processorRow(load).fraction, 0.372);
    // Only the processor has been read, so the memory row keeps its dash; either half of a load
    // can be there without the other.
    EXPECT_EQ(PanelCopy::memoryRow(load).value, "\u2014");

    MemoryUsage memory;
    // Memory in decimal units, as the disk's: 16 GiB is 17.2 GB.
    memory.physical = 16 * GiB;
    // These add up to 18 GiB of 16, or 19.3 GB of 17.2 GB. The text gives the sum as it is, while
    // the fraction, 1.125, is held at 1.
    memory.app = 6 * GiB;
    memory.wired = 3 * GiB;
    memory.compressed = 9 * GiB;
    load = AgentLoad{};
    load.memory = memory;
    EXPECT_EQ(PanelCopy::memoryRow(load).value, "19.3 GB of 17.2 GB");
    EXPECT_EQ(*PanelCopy::memoryRow(load).fraction, 1.0);
    EXPECT_EQ(PanelCopy::processorRow(load).value, "\u2014");
    // Dividing by no physical memory would give infinity; the fraction has to be 0 instead.
    load.memory->physical = 0;
    EXPECT_EQ(*PanelCopy::memoryRow(load).fraction, 0.0);
    EXPECT_TRUE(PanelCopy::memoryRow(load).value.find(" of ") != std::string::npos);
    // Counters that add up past 64 bits read as the most there is, never as a small wrapped sum.
    load.memory->physical = 16 * GiB;
    // With the 2 GiB wired below and the 9 GiB compressed from before, a wrapped sum would be 10
    // GiB less one byte and the fraction just under 0.625.
    load.memory->app = std::numeric_limits<std::uint64_t>::max() - GiB;
    load.memory->wired = 2 * GiB;
    EXPECT_EQ(*PanelCopy::memoryRow(load).fraction, 1.0);
    EXPECT_EQ(PanelCopy::memoryRow(load).value,
              system_monitor::LoadCopy::bytes(std::numeric_limits<std::uint64_t>::max()) + " of 17.2 GB");

    for (auto [pressure, symbol] : {std::pair{MemoryPressure::normal, "memorychip"},
                                    std::pair{MemoryPressure::warning, "exclamationmark.triangle.fill"},
                                    std::pair{MemoryPressure::critical, "exclamationmark.triangle.fill"}}) {
        load.memory->pressure = pressure;
        EXPECT_EQ(PanelCopy::memoryRow(load).symbol, symbol);
    }
}

// The sentence says the system swaps only while swap is in use; without it, a stall under pressure
// is apps waiting for memory.
TEST_F(PanelWording, TheMemorySentenceFollowsThePressureAndTheSwap) {
    const std::string normal =
        "Pressure is normal. The system keeps spare memory busy as a cache, so a high number is fine.";
    const std::string waiting =
        "Memory is tight: apps are waiting for memory now and then. Quitting apps you aren't using would help.";
    const std::string stalled =
        "Memory is very tight: apps keep waiting for memory to be freed. Quitting apps you aren't using would help "
        "most.";
    // Swap counts by what is used, not by its size, and only under pressure: 3 GB used at normal
    // pressure changes nothing, and 8 GB of unused swap reads the same as none.
    const struct {
        MemoryPressure pressure;
        std::uint64_t swapTotal, swapUsed;
        std::string sentence;
    } cases[] = {
        {MemoryPressure::normal, 0, 0, normal},
        {MemoryPressure::normal, 8 * GB, 0, normal},
        {MemoryPressure::normal, 8 * GB, 3 * GB, normal},
        {MemoryPressure::warning, 0, 0, waiting},
        {MemoryPressure::warning, 8 * GB, 0, waiting},
        {MemoryPressure::warning, 8 * GB, 3 * GB,
         "Memory is tight: the system is moving memory to swap. Quitting apps you aren't using would help."},
        {MemoryPressure::critical, 0, 0, stalled},
        {MemoryPressure::critical, 8 * GB, 0, stalled},
        {MemoryPressure::critical, 8 * GB, 3 * GB,
         "Memory is very tight: the system is moving memory to swap, which slows everything down. Quitting apps you "
         "aren't using would help most."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(system_monitor::toString(c.pressure)) + ", swap " + std::to_string(c.swapUsed) +
                     " of " + std::to_string(c.swapTotal));
        MemoryUsage memory;
        memory.physical = 16 * GB;
        // The same 15 of 16 GB in every case, so the sentences can differ only by pressure and
        // swap; nearly full memory at normal pressure is still called fine.
        memory.app = 15 * GB;
        memory.pressure = c.pressure;
        memory.swapTotal = c.swapTotal;
        memory.swapUsed = c.swapUsed;
        const std::string sentence = PanelCopy::memorySentence(memory);
        EXPECT_EQ(sentence, c.sentence);
        if (c.swapUsed == 0) {
            EXPECT_EQ(sentence.find("swap"), std::string::npos);
            EXPECT_EQ(sentence.find("disk"), std::string::npos);
        }
    }
}

TEST_F(PanelWording, TheBusiestProcessLeadsTheProcessorSentence) {
    AgentLoad load;
    load.cpu = system_monitor::CPULoad{0.9, 0.8, 0.1, {}};
    system_monitor::ProcessUsage busiest;
    // The sentence takes its wording from the family, so the name "WebKit" does not appear in it.
    busiest.family = system_monitor::ProcessFamily::webContent;
    busiest.name = "WebKit";
    busiest.cpu = 0.3;
    load.busiest = busiest;
    EXPECT_EQ(PanelCopy::processorRow(load).detail,
              "Busiest: Web content. Apps may feel slower, and the computer may warm up until the work is done.");
}

TEST_F(PanelWording, TheDisplayNameFallsBackToTheAgentsThenToNothing) {
    EXPECT_EQ(PanelCopy::displayName("Pardle", "Agent"), "Pardle");
    EXPECT_EQ(PanelCopy::displayName(std::nullopt, "Agent"), "Agent");
    EXPECT_EQ(PanelCopy::displayName(std::nullopt, std::nullopt), "");
    EXPECT_EQ(PanelCopy::systemMonitorTooltip(""), "CPU, memory, network, power and what each app uses, in ");
}

}  // namespace
}  // namespace agent
