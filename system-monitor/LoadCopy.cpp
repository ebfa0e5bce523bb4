/*
 * Turns the readings of the meters into titles and details for the user. Each status function
 * first answers for a missing reading, then tests its cases in order, and the first that fits
 * decides. Fixed texts pass through words, while texts with a value are filled by
 * support::trFormat from parts already formatted for display. The small formatters at the end
 * supply those parts: network uses rate, and power uses duration, directly or through timeLeft. No
 * reading is remembered between calls.
 */
#include "system-monitor/LoadCopy.h"

#include <cmath>
#include <limits>
#include <vector>

#include "support/ByteCount.h"
#include "support/Translation.h"
#include "support/Unicode.h"
#include "system-monitor/LocaleNumbers.h"
#include "system-monitor/ProcessCatalog.h"
#include "system-monitor/SystemWording.h"

namespace system_monitor::LoadCopy {

namespace {

/// The text as this system says it, in the user's language (SystemWording.h).
std::string words(std::string_view source) {
    return SystemWording::shown(source);
}

/// Two sentences, one after the other.
std::string joined(const std::optional<std::string>& first, const std::optional<std::string>& second) {
    //: Two sentences of a meter's detail, one after the other.
    if (first && second) return support::trFormat("SystemMonitor", "{0} {1}")(*first, *second);
    // A lone sentence is returned without the format, so no stray blank remains; with neither, the
    // detail is empty.
    if (first) return *first;
    if (second) return *second;
    return {};
}

// Source texts rather than finished ones: each use has to pass them through words.
const char* const measuring = PARDLE_TR_NOOP("SystemMonitor", "Measuring\u2026");
const char* const firstReading = PARDLE_TR_NOOP("SystemMonitor", "The first reading takes a moment.");

}  // namespace

// The total is a share of 1 and picks one of four levels, which then choose both title and detail.
Status cpu(const std::optional<CPULoad>& load, const ProcessUsage* busiestProcess) {
    if (!load) return {words(measuring), words(firstReading)};
    const double total = load->total;
    int level = 3;  // also when the total is not a number
    // The bounds are exclusive: 0.15 is already level 1, 0.5 level 2 and 0.8 level 3.
    if (total < 0.15) {
        level = 0;
    } else if (total < 0.5) {
        level = 1;
    } else if (total < 0.8) {
        level = 2;
    }
    // Indexed by level, so order and number must match the levels above.
    static const char* const titles[] = {
        PARDLE_TR_NOOP("SystemMonitor", "Mostly idle"), PARDLE_TR_NOOP("SystemMonitor", "Lightly busy"),
        PARDLE_TR_NOOP("SystemMonitor", "Busy"), PARDLE_TR_NOOP("SystemMonitor", "Working hard")};
    const std::optional<std::string> busy = busiestProcess ? busiest(*busiestProcess) : std::nullopt;
    std::string detail;
    switch (level) {
        case 0:
        case 1:
            detail = joined(words(PARDLE_TR_NOOP("SystemMonitor", "There's processor time to spare.")), busy);
            break;
        case 2:
            // From here up the process is named first and the effect after it, as it's the likely
            // cause; the calm levels put it last. Without a busiest process the other sentence
            // stands alone.
            detail = joined(busy,
                            words(PARDLE_TR_NOOP("SystemMonitor", "Apps may respond a little slower while it lasts.")));
            break;
        default:
            detail = joined(busy, words("Apps may feel slower, and the Mac may warm up until the work is done."));
            break;
    }
    return {words(titles[level]), std::move(detail)};
}

std::optional<std::string> busiest(const ProcessUsage& process) {
    // Written as a negated >= so that NaN is refused too; a plain < 0.01 would let it through.
    if (!process.cpu || !(*process.cpu >= 0.01)) return std::nullopt;
    // A process in a family goes by the family's title. Otherwise its own name is repaired first,
    // since the system doesn't promise that process names are valid UTF-8.
    const std::string name =
        process.family ? ProcessFamilies::title(*process.family) : support::repairedUTF8(process.name);
    return support::trFormat("SystemMonitor", "Busiest: {0}.")(name);
}

// Pressure picks the title; swap only picks between two details when memory is tight, and is
// ignored at normal pressure.
Status memory(const std::optional<MemoryUsage>& usage) {
    if (!usage)
        return {words(PARDLE_TR_NOOP("SystemMonitor", "Memory couldn't be read")),
                words("macOS didn't say how memory is used.")};
    // Tight memory stalls the processes (the kernel's pressure figures); the system moves memory to
    // swap only where there is swap, so only then is that said.
    const bool swapping = usage->swapUsed > 0;
    switch (usage->pressure) {
        case MemoryPressure::warning:
            return {words(PARDLE_TR_NOOP("SystemMonitor", "Memory is tight")),
                    swapping ? words(PARDLE_TR_NOOP("SystemMonitor",
                                                    "The system is moving memory to swap to make room. Quitting apps "
                                                    "you aren't using would help."))
                             : words(PARDLE_TR_NOOP("SystemMonitor",
                                                    "Apps are waiting for memory now and then. Quitting apps you "
                                                    "aren't using would help."))};
        case MemoryPressure::critical:
            return {words(PARDLE_TR_NOOP("SystemMonitor", "Memory is very tight")),
                    swapping ? words(PARDLE_TR_NOOP("SystemMonitor",
                                                    "The system is moving memory to swap, which slows things down. "
                                                    "Quitting apps you aren't using would help most."))
                             : words(PARDLE_TR_NOOP("SystemMonitor",
                                                    "Apps keep waiting for memory to be freed, which slows things "
                                                    "down. Quitting apps you aren't using would help most."))};
        case MemoryPressure::normal:
            // Leaves the switch for the return below, which therefore also answers for a value
            // outside the enumeration.
            break;
    }
    return {words(PARDLE_TR_NOOP("SystemMonitor", "Memory pressure is normal")),
            words("macOS keeps spare memory busy as a cache, so a high Used number is fine. Pressure is what "
                  "matters.")};
}

Status network(const std::optional<NetworkRate>& rateReading, const std::optional<NetworkInterface>& interface) {
    // Tested before the rate, so a machine without a network reads "Not connected" instead of
    // measuring without end.
    if (!interface)
        return {words(PARDLE_TR_NOOP("SystemMonitor", "Not connected")), words("Your Mac isn't on a network.")};
    const std::string name = support::repairedUTF8(interface->displayName.value_or(interface->bsdName));
    if (!rateReading) return {words(measuring), support::trFormat("SystemMonitor", "Connected through {0}.")(name)};
    const double received = rateReading->received;
    const double sent = rateReading->sent;
    // Both directions have to be under 20,000 bytes per second. With 5,000 in and 30,000 out this
    // fails, and the larger one is reported: "Sending".
    if (received < 20000 && sent < 20000)
        return {words(PARDLE_TR_NOOP("SystemMonitor", "Quiet")),
                support::trFormat("SystemMonitor", "Little is going in or out, through {0}.")(name)};
    // Equal rates count as receiving.
    if (received >= sent)
        return {support::trFormat("SystemMonitor", "Receiving {0}")(rate(received)),
                support::trFormat("SystemMonitor", "Through {0}.")(name)};
    return {support::trFormat("SystemMonitor", "Sending {0}")(rate(sent)),
            support::trFormat("SystemMonitor", "Through {0}.")(name)};
}

// The order of the tests is the order of importance: heat hides everything about the battery, and
// a missing battery must be ruled out before it's dereferenced.
Status power(const std::optional<PowerState>& state) {
    if (!state) return {words(measuring), words(firstReading)};
    if (state->thermal == PowerState::Thermal::serious || state->thermal == PowerState::Thermal::critical) {
        return {words(PARDLE_TR_NOOP("SystemMonitor", "Running hot")),
                words("macOS is slowing your Mac down a little to cool it. It speeds up again once it's cooler.")};
    }
    if (!state->battery) return {words(PARDLE_TR_NOOP("SystemMonitor", "On power")), words("This Mac has no battery.")};
    const auto& battery = *state->battery;
    const std::string percentage = LocaleNumbers::percent(battery.level, 0);
    // Comes before the charging test, so on battery power the isCharging flag has no say.
    if (state->source == PowerState::Source::battery) {
        return {
            support::trFormat("SystemMonitor", "On battery, {0}")(percentage),
            battery.minutesToEmpty ? timeLeft(*battery.minutesToEmpty) : words("macOS is working out the time left.")};
    }
    if (battery.isCharging) {
        return {support::trFormat("SystemMonitor", "Charging, {0}")(percentage),
                battery.minutesToFull
                    ? support::trFormat("SystemMonitor", "Full in about {0}.")(duration(*battery.minutesToFull))
                    : words("macOS is working out when it'll be full.")};
    }
    // The percentage has no fraction digits, so from 0.995 on it rounds to 100%. Such a level
    // counts as charged even without the flag, which avoids "Not charging, 100%".
    if (battery.isCharged || battery.level >= 0.995) {
        std::string source = words(PARDLE_TR_NOOP("SystemMonitor", "On power."));
        if (state->adapter && state->adapter->name) {
            //: The power adapter's name as the system gives it ("On the USB-C Power Adapter.").
            source = support::trFormat("SystemMonitor", "On the {0}.")(support::repairedUTF8(*state->adapter->name));
        }
        return {support::trFormat("SystemMonitor", "Charged, {0}")(percentage), source};
    }
    // What remains is a battery on outside power that is neither charging nor full.
    return {support::trFormat("SystemMonitor", "Not charging, {0}")(percentage),
            words("On power. macOS may be holding the charge to look after the battery.")};
}

std::string timeLeft(std::int64_t minutes) {
    return support::trFormat("SystemMonitor", "About {0} left at this rate.")(duration(minutes));
}

std::string bytes(std::uint64_t count) {
    // Decimal units, as every size the programs show.
    const double gigabytes = static_cast<double>(count) / 1e9;
    // The unit depends on the exact count. From 100 GB on the fraction is dropped: 1,500,000,000
    // gives "1.5 GB", 120,400,000,000 gives "120 GB", and 2,000,000,000 gives "2 GB" because the
    // digit is optional.
    if (count >= 1'000'000'000ull)
        return support::trFormat("SystemMonitor",
                                 "{0} GB")(LocaleNumbers::decimal(gigabytes, 0, gigabytes < 100 ? 1 : 0));
    return support::trFormat("SystemMonitor", "{0} MB")(LocaleNumbers::decimal(static_cast<double>(count) / 1e6, 0, 0));
}

// Converting a double that the integer type can't hold is undefined in C++, so both ends are dealt
// with before the cast.
std::uint64_t wholeBytes(double value) {
    if (!(value > 0)) return 0;                      // NaN, zero and negatives
    constexpr double limit = 9223372036854775807.0;  // rounds to 2^63
    // The limit is 2^63, one more than the largest signed count, so >= is needed to catch 2^63
    // itself. Infinity ends here too.
    if (value >= limit) return static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::uint64_t>(value);
}

std::string rate(double bytesPerSecond) {
    // Built once, on the first call, and shared by later ones. Zero::digits asks for a zero in
    // figures.
    static const support::ByteCountFormat format{support::ByteCountFormat::Zero::digits};
    //: A size per second ("1.2 MB/s").
    return support::trFormat("SystemMonitor", "{0}/s")(format.format(wholeBytes(bytesPerSecond)));
}

// 65 minutes split into 65 / 60 = 1 hour and 65 % 60 = 5 minutes. Hours are the largest unit, so
// 1,500 minutes are 25 hours.
std::string duration(std::int64_t minutes) {
    const std::int64_t total = minutes < 0 ? 0 : minutes;
    std::vector<std::string> units;
    if (total / 60 > 0) units.push_back(LocaleNumbers::hours(total / 60));
    // 60 minutes give the hour alone. The empty test keeps 0, and negatives raised to 0, from
    // producing an empty list: they read as zero minutes.
    if (total % 60 > 0 || units.empty()) units.push_back(LocaleNumbers::minutes(total % 60));
    return LocaleNumbers::narrowList(units);
}

std::string pressure(MemoryPressure value) {
    switch (value) {
        case MemoryPressure::warning:
            return words(PARDLE_TR_NOOP("SystemMonitor", "Tight"));
        case MemoryPressure::critical:
            return words(PARDLE_TR_NOOP("SystemMonitor", "Very tight"));
        case MemoryPressure::normal:
            // Normal shares the final return with values outside the enumeration.
            break;
    }
    return words(PARDLE_TR_NOOP("SystemMonitor", "Normal"));
}

std::string thermal(PowerState::Thermal value) {
    switch (value) {
        case PowerState::Thermal::fair:
            return words(PARDLE_TR_NOOP("SystemMonitor", "Warm"));
        case PowerState::Thermal::serious:
            return words(PARDLE_TR_NOOP("SystemMonitor", "Hot: slowed to cool down"));
        case PowerState::Thermal::critical:
            return words(PARDLE_TR_NOOP("SystemMonitor", "Very hot: slowed to cool down"));
        // As in pressure, the nominal state and unknown values both end at "Normal".
        case PowerState::Thermal::nominal:
            break;
    }
    return words(PARDLE_TR_NOOP("SystemMonitor", "Normal"));
}

std::string watts(double value, bool fine) {
    // With `fine`, 7.25 is given one fraction digit, while 12.6 gets none and is shown as a whole
    // number.
    return LocaleNumbers::watts(value, fine && value < 10 ? 1 : 0);
}

}  // namespace system_monitor::LoadCopy
