/*
 * Converts raw byte counts, dates and load readings into localized sentences, symbol names and
 * gauge values. Nothing is kept between calls: each section's function builds its struct from its
 * arguments alone, apart from the process's default locale, and takes `now` as an argument where
 * an age matters. Signed byte differences are split into a direction and a magnitude, because
 * bytes() words a negative count as zero. A missing optional input picks its own wording or leaves
 * a field unset. The meter rows call the same sentence functions for the current detail and for
 * the list of possible details, so the two stay in step.
 */
#include "agent/core/PanelCopy.h"

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <QDateTime>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

#include "agent/core/AgentModel.h"
#include "support/ByteCount.h"
#include "support/Translation.h"
#include "system-monitor/LoadCopy.h"
#include "system-monitor/LocaleNumbers.h"

namespace agent::PanelCopy {

namespace {

// In bytes, 100 MB in decimal units. It decides both whether the weekly comparison appears and
// which change rows do, and the subtitle "Nothing changed by 100 MB or more." spells the figure
// out, so the two have to change together.
constexpr std::int64_t notable = 100'000'000;
// 20 GB. It outweighs the tenth of the capacity on volumes smaller than 200 GB.
constexpr std::int64_t lowSpaceFloor = 20'000'000'000;
const std::string dash = "\u2014";

// The date's seconds become milliseconds for Qt, which yields local time. The pattern fixes the
// order as day, then month; only the month's name follows the locale.
std::string dayMonth(support::Date date) {
    const auto when = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(date.unixTime() * 1000));
    return QLocale().toString(when, "d MMM").toStdString();
}

}  // namespace

// A negative count is shown as zero. Cast directly, -1 would become 18,446,744,073,709,551,615
// bytes.
std::string bytes(std::int64_t count) {
    return support::formatFileByteCount(count < 0 ? 0 : static_cast<std::uint64_t>(count));
}

std::int64_t magnitude(std::int64_t value) {
    // The most negative value has no positive counterpart in 64 bits, so negating it would be
    // undefined behaviour.
    if (value == std::numeric_limits<std::int64_t>::min()) return std::numeric_limits<std::int64_t>::max();
    return value < 0 ? -value : value;
}

std::int64_t saturatingDifference(std::int64_t a, std::int64_t b) {
    std::int64_t result = 0;
    if (!__builtin_sub_overflow(a, b, &result)) return result;
    // A subtraction overflows only when a and b have opposite signs, so the sign of b tells the
    // direction. The largest value minus -1 stays at the largest; the smallest value minus 1 stays
    // at the smallest.
    return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

FreeSpace freeSpace(const std::optional<history::SpaceSample>& space,
                    const std::optional<history::SpaceSample>& weekAgo, std::optional<std::int64_t> inUse) {
    FreeSpace result;
    // Without a sample the other fields keep their defaults, and only the message is filled in.
    if (!space) {
        result.unreadable = support::trText("Agent", "Available space couldn't be read.");
        return result;
    }
    // A given count is held between 0 and the capacity, and a negative capacity counts as 0, since
    // std::clamp needs its lower bound not to exceed the upper. Without a count, a capacity of 500
    // GB with 40 GB available gives 460 GB used, and more available than the capacity gives 0.
    const std::int64_t used = inUse
                                  ? std::clamp<std::int64_t>(*inUse, 0, std::max<std::int64_t>(space->capacity, 0))
                                  : std::max<std::int64_t>(saturatingDifference(space->capacity, space->available), 0);
    result.available = support::trFormat("Agent", "{0} available")(bytes(space->available));
    // At least 1, so the gauge's range isn't empty when the capacity is reported as 0.
    result.gaugeTop = static_cast<double>(std::max<std::int64_t>(space->capacity, 1));
    result.gaugeValue = static_cast<double>(used);
    result.usage = support::trFormat("Agent", "{0} of {1} used")(bytes(used), bytes(space->capacity));
    // The limit is the larger of 20 GB and a tenth of the capacity. A 500 GB volume is low below
    // 50 GB, a 100 GB volume below 20 GB rather than 10 GB. Exactly at the limit isn't low.
    result.low = space->available < std::max<std::int64_t>(lowSpaceFloor, space->capacity / 10);
    if (weekAgo) {
        const std::int64_t difference = saturatingDifference(space->available, weekAgo->available);
        const std::int64_t amount = magnitude(difference);
        // Smaller differences leave `weekly` unset. With 40 GB available now and 43 GB a week ago,
        // the difference is -3 GB, the amount 3 GB and `up` false. The title carries no sign, so
        // the arrow and the accessibility text have to tell the direction.
        if (amount >= notable) {
            WeeklyComparison weekly;
            const std::string date = dayMonth(weekAgo->date);
            weekly.up = difference >= 0;
            weekly.symbol = weekly.up ? "arrow.up.right" : "arrow.down.right";
            weekly.title = support::trFormat("Agent", "{0} since {1}")(bytes(amount), date);
            weekly.tooltip = support::trFormat("Agent", "On {0}, {1} was available.")(date, bytes(weekAgo->available));
            weekly.accessibility =
                weekly.up ? support::trFormat("Agent", "{0} more available than on {1}")(bytes(amount), date)
                          : support::trFormat("Agent", "{0} less available than on {1}")(bytes(amount), date);
            result.weekly = std::move(weekly);
        }
    }
    return result;
}

// The sign is written here and the digits come from the magnitude, since bytes() would turn a
// negative change into zero. No change at all gets a plus.
std::string signedChange(std::int64_t change) {
    return (change >= 0 ? "+" : "\u2212") + bytes(magnitude(change));
}

// The age is positive for a date in the past. The unit is chosen by its size, so dates ahead of
// now pass through the same steps. For example, 12,000 seconds is under a day, 12,000 / 3600
// rounds to 3, and the formatter is given -3 hours.
std::string relativeDate(support::Date date, support::Date now) {
    const double age = now.secondsSince(date);
    double offset = 0;
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    const double magnitude = std::abs(age);
    if (magnitude < 60) {
        offset = std::round(age);
    } else if (magnitude < 3600) {
        offset = std::round(age / 60), unit = UDAT_REL_UNIT_MINUTE;
    } else if (magnitude < 86'400) {
        offset = std::round(age / 3600), unit = UDAT_REL_UNIT_HOUR;
    } else if (magnitude < 7 * 86'400) {
        offset = std::round(age / 86'400), unit = UDAT_REL_UNIT_DAY;
    } else if (magnitude < 30 * 86'400) {
        offset = std::round(age / (7 * 86'400)), unit = UDAT_REL_UNIT_WEEK;
    } else {
        // A month counts as 30 days and there is no larger unit, so 400 days become 13 months.
        offset = std::round(age / (30 * 86'400)), unit = UDAT_REL_UNIT_MONTH;
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(icu::Locale::getDefault(), nullptr, UDAT_STYLE_LONG,
                                             UDISPCTX_CAPITALIZATION_NONE, status);
    // ICU reports errors through the status rather than by throwing. A failure to set up the
    // formatter or to format gives an empty string.
    if (U_FAILURE(status)) return {};
    icu::UnicodeString text;
    // ICU takes negative offsets for the past, the reverse of the age computed above. This call
    // also prefers words where the language has them, so one day back can read "yesterday" rather
    // than "1 day ago".
    formatter.format(-offset, unit, text, status);
    if (U_FAILURE(status)) return {};
    std::string result;
    text.toUTF8String(result);
    return result;
}

// Only the clock time in the local zone is kept, so the text doesn't tell whether the moment is
// today or tomorrow.
std::string timeOfDay(support::Date date) {
    const auto when = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(date.unixTime() * 1000));
    return QLocale().toString(when.time(), QLocale::ShortFormat).toStdString();
}

// At most one subtitle is chosen, in order of urgency: a history problem, a measurement waiting
// for its retry, no comparison yet, then a comparison without notable changes. When notable rows
// exist and neither of the first two applies, the subtitle stays unset.
WhatChanged whatChanged(const std::optional<history::DailySummary>& daily, bool isMeasuring,
                        const std::optional<std::string>& historyProblem, const std::string& appName, support::Date now,
                        const std::optional<support::Date>& measurementRetry) {
    WhatChanged result;
    // A summary may exist without `since`; it then has nothing to compare with and is treated like
    // a missing one, except that the tooltip still tells what was measured.
    const bool compared = daily && daily->since;
    result.title = compared ? AgentModel::sinceLabel(AgentModel::sincePhrase(*daily->since, now))
                            : support::trText("Agent", "Since Yesterday");
    std::vector<ChangeRow> visible;
    if (!historyProblem && compared) {
        // Both signs are tested directly, so the most negative change needs no negation. A change
        // of 99,999,999 bytes is left out, and one of -100,000,000 is kept.
        for (const auto& line : daily->lines)
            if (line.change >= notable || line.change <= -notable)
                visible.push_back({line.id, support::translated("Rules", line.title), signedChange(line.change)});
    }
    // A history problem also leaves the rows empty, while a pending retry keeps them. A retry is
    // mentioned only while no measurement is running.
    if (historyProblem) {
        result.subtitle = support::trFormat("Agent", "{0} Open {1} to try again.")(*historyProblem, appName);
    } else if (measurementRetry && !isMeasuring) {
        //: The daily measurement of the space caches and tools take could not be started; {0} is a time of day.
        result.subtitle = support::trFormat(
            "Agent", "The measurement couldn't start. It will try again at {0}.")(timeOfDay(*measurementRetry));
    } else if (!compared) {
        result.subtitle = isMeasuring ? support::trText("Agent", "Measuring for the first time\u2026")
                                      : support::trText("Agent", "The first comparison comes tomorrow.");
    } else if (visible.empty()) {
        result.subtitle = support::trText("Agent", "Nothing changed by 100 MB or more.");
    }
    // The first four rows are kept in the order of the summary's lines; nothing is sorted here, so
    // that order decides which ones show.
    if (visible.size() > 4) visible.resize(4);
    result.rows = std::move(visible);
    if (daily)
        result.tooltip = support::trFormat("Agent", "Measured {0} in caches, developer tools, AI models and backups.")(
            relativeDate(daily->measuredAt, now));
    return result;
}

UpdateRoom updateRoom(const history::WaitingUpdate& update, const std::optional<history::SpaceSample>& space) {
    UpdateRoom result;
    result.name = update.name;
    const std::optional<std::int64_t> needed = update.requiredBytes();
    // Room counts as short only when both the need and the available space are known. Space
    // exactly equal to the need is enough.
    const bool short_ = needed && space && space->available < *needed;
    result.symbol = short_ ? "exclamationmark.triangle.fill" : "arrow.down";
    // The order matters: without a known need there is no figure to show, and the check for
    // missing space has to come before the last branch, which claims there is room.
    if (!needed)
        result.detail = support::trText("Agent", "Its size isn't known yet.");
    else if (short_)
        result.detail = support::trFormat("Agent", "Needs about {0}. Not enough room.")(bytes(*needed));
    else if (!space)
        result.detail = support::trFormat("Agent", "Needs about {0}.")(bytes(*needed));
    else
        result.detail = support::trFormat("Agent", "Needs about {0}. There's room.")(bytes(*needed));
    result.makeRoom = short_;
    if (update.downloadBytes)
        result.tooltip =
            support::trFormat("Agent", "A {0} download. Installing needs about twice that free (an estimate).")(
                bytes(*update.downloadBytes));
    return result;
}

MeterRow processorRow(const std::optional<AgentLoad>& load) {
    MeterRow row;
    row.symbol = "cpu";
    row.title = support::trText("Agent", "CPU");
    // A missing load and a load without a CPU reading end up the same: a dash as the value and no
    // fraction, which is different from a fraction of 0.
    const auto cpu = load ? load->cpu : std::nullopt;
    row.value = cpu ? system_monitor::LocaleNumbers::percent(cpu->total, 0) : dash;
    if (cpu) row.fraction = cpu->total;
    // Points into the caller's `load`, so it is good only during this call.
    const auto* busiest = load && load->busiest ? &*load->busiest : nullptr;
    row.detail = system_monitor::LoadCopy::cpu(cpu, busiest).detail;
    // Each level's sentence, with the busiest process of now or, before one, a family's name.
    system_monitor::ProcessUsage standIn;
    standIn.family = system_monitor::ProcessFamily::compiler;
    standIn.cpu = 1;
    const auto* named = busiest && system_monitor::LoadCopy::busiest(*busiest) ? busiest : &standIn;
    // The sentence for no reading comes first, then one for each of the three loads, which makes
    // four entries.
    row.details.push_back(system_monitor::LoadCopy::cpu(std::nullopt, nullptr).detail);
    for (const double level : {0.1, 0.6, 0.9})
        row.details.push_back(
            system_monitor::LoadCopy::cpu(system_monitor::CPULoad{level, level, 0, {}}, named).detail);
    return row;
}

MeterRow memoryRow(const std::optional<AgentLoad>& load) {
    MeterRow row;
    row.title = support::trText("Agent", "Memory");
    const auto memory = load ? load->memory : std::nullopt;
    // A missing reading isn't treated as pressure, so the warning symbol waits for a real one.
    const bool pressed = memory && memory->pressure != system_monitor::MemoryPressure::normal;
    row.symbol = pressed ? "exclamationmark.triangle.fill" : "memorychip";
    if (memory) {
        // Counters read from the system: their sum saturates rather than wraps.
        std::uint64_t used = 0;
        // On overflow the builtin stores the wrapped sum, which is replaced by the maximum at
        // once. Adding a further part overflows again or adds 0, so the sum stays at the maximum.
        for (const std::uint64_t part : {memory->app, memory->wired, memory->compressed})
            used = __builtin_add_overflow(used, part, &used) ? std::numeric_limits<std::uint64_t>::max() : used;
        row.value = support::trFormat("Agent", "{0} of {1}")(system_monitor::LoadCopy::bytes(used),
                                                             system_monitor::LoadCopy::bytes(memory->physical));
        // A physical size of 0 would mean dividing by zero, so it gives an empty gauge. Parts
        // adding up to more than the physical memory fill the gauge and no more; 8 GB of 16 GB
        // gives 0.5.
        row.fraction = memory->physical == 0
                           ? 0.0
                           : std::min(1.0, static_cast<double>(used) / static_cast<double>(memory->physical));
    } else {
        row.value = dash;
    }
    row.detail = memorySentence(memory);
    row.details.push_back(memorySentence(std::nullopt));
    for (const auto pressure : {system_monitor::MemoryPressure::normal, system_monitor::MemoryPressure::warning,
                                system_monitor::MemoryPressure::critical}) {
        // memorySentence only asks whether swap use is above 0, so 1 byte stands for any amount.
        // Three pressures with two swap states, plus the sentence for no reading, make seven
        // entries; the two for normal pressure are the same.
        for (const std::uint64_t swapUsed : {0, 1}) {
            system_monitor::MemoryUsage form;
            form.pressure = pressure;
            form.swapUsed = swapUsed;
            row.details.push_back(memorySentence(form));
        }
    }
    return row;
}

// Swap use changes the wording only under warning or critical pressure. Under normal pressure,
// swap in use isn't mentioned.
std::string memorySentence(const std::optional<system_monitor::MemoryUsage>& memory) {
    if (!memory) return support::trText("Agent", "The first reading takes a moment.");
    // The kernel's pressure figures tell how long processes stall for memory; the system moves
    // memory to swap only where there is swap, so only then is that said.
    const bool swapping = memory->swapUsed > 0;
    switch (memory->pressure) {
        case system_monitor::MemoryPressure::normal:
            return support::trText(
                "Agent",
                "Pressure is normal. The system keeps spare memory busy as a cache, so a high number is fine.");
        case system_monitor::MemoryPressure::warning:
            return swapping ? support::trText("Agent",
                                              "Memory is tight: the system is moving memory to swap. Quitting apps "
                                              "you aren't using would help.")
                            : support::trText("Agent",
                                              "Memory is tight: apps are waiting for memory now and then. Quitting "
                                              "apps you aren't using would help.");
        case system_monitor::MemoryPressure::critical:
            return swapping ? support::trText("Agent",
                                              "Memory is very tight: the system is moving memory to swap, which "
                                              "slows everything down. Quitting apps you aren't using would help most.")
                            : support::trText("Agent",
                                              "Memory is very tight: apps keep waiting for memory to be freed. "
                                              "Quitting apps you aren't using would help most.");
    }
    // Reached only with a pressure value that has no case above. A new pressure level needs a case
    // here and a place in memoryRow's list.
    return {};
}

std::string systemMonitorTooltip(const std::string& appName) {
    return support::trFormat("Agent", "CPU, memory, network, power and what each app uses, in {0}")(appName);
}

// Only presence is tested: a bundle name that is present but empty is returned as it is, and the
// agent's own name isn't tried.
std::string displayName(const std::optional<std::string>& appBundleName, const std::optional<std::string>& ownName) {
    if (appBundleName) return *appBundleName;
    if (ownName) return *ownName;
    return {};
}

}  // namespace agent::PanelCopy
