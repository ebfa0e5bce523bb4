/*
 * Checks the words shown for processor, memory, network and power, and the numbers inside them.
 * Most tests are tables of an input and its exact text, with values set just on and beside the
 * limits where the wording changes, and with missing, negative, infinite and not-a-number
 * readings. The tests share a fixture that fixes the ICU default locale, because the same number
 * is written differently elsewhere; the last test changes that locale itself.
 */
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <cmath>
#include <limits>

#include "system-monitor/LoadCopy.h"
#include "system-monitor/ProcessCatalog.h"
#include "system-monitor/tests/EnglishLocale.h"

using namespace system_monitor;
using system_monitor_tests::EnglishLocale;
using Status = LoadCopy::Status;

namespace {

// Readings that compare false with everything or exceed every integer; the tables use them to pin
// down what the text says then.
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double endless = std::numeric_limits<double>::infinity();

// Only the total matters to these tests; the other parts are filled in just to make a valid load.
CPULoad load(double total) {
    return CPULoad{total, total, 0, {}};
}

// The default name, renderer, is what the sentences show when no family is given. A cpu of nullopt
// stands for a process whose share isn't known.
ProcessUsage process(std::optional<double> cpu, std::optional<ProcessFamily> family = std::nullopt,
                     std::string name = "renderer") {
    ProcessUsage p;
    // The id must be built before the next line moves the name away.
    p.id = "exe:/opt/" + name;
    p.name = std::move(name);
    p.family = family;
    p.cpu = cpu;
    return p;
}

}  // namespace

// Gives each test US English number formatting. The ICU default locale belongs to the whole
// process, so the base class sets it before each test and restores it afterwards.
class LoadCopyTest : public EnglishLocale {};

// The levels begin at 0.15, 0.5 and 0.8, each limit belonging to the higher level: 0.1499 is still
// mostly idle and 0.15 is lightly busy.
TEST_F(LoadCopyTest, ProcessorLevelsAndSentences) {
    const std::string spare = "There's processor time to spare.";
    const std::string slower = "Apps may respond a little slower while it lasts.";
    const std::string hard = "Apps may feel slower, and the computer may warm up until the work is done.";
    // The table below keeps pointers to these processes, so they must outlive it.
    const auto spotlight = process(0.02, ProcessFamily::spotlight);
    const auto tiny = process(0.0099, ProcessFamily::spotlight);
    const auto unknown = process(std::nullopt, ProcessFamily::spotlight);
    const auto unnamed = process(0.3);
    const auto web = process(0.3, ProcessFamily::webContent);
    struct Case {
        std::optional<CPULoad> load;
        const ProcessUsage* busiest;
        Status expected;
    };
    // The busiest process follows the advice at the two calm levels and comes before it at the two
    // busy ones. It is left out when its share is unknown or below 0.01, as with tiny at 0.0099. A
    // load above 1 or not a number reads as the highest level, a negative one as the lowest, and
    // without a load the busiest process isn't mentioned at all.
    const std::vector<Case> cases = {
        {std::nullopt, &spotlight, {"Measuring\u2026", "The first reading takes a moment."}},
        {load(0), nullptr, {"Mostly idle", spare}},
        {load(0.1499), &spotlight, {"Mostly idle", spare + " Busiest: Spotlight."}},
        {load(0.15), nullptr, {"Lightly busy", spare}},
        {load(0.4999), &unnamed, {"Lightly busy", spare + " Busiest: renderer."}},
        {load(0.5), &spotlight, {"Busy", "Busiest: Spotlight. " + slower}},
        {load(0.5), nullptr, {"Busy", slower}},
        {load(0.8), &tiny, {"Working hard", hard}},
        {load(0.8), &unknown, {"Working hard", hard}},
        {load(0.9), &web, {"Working hard", "Busiest: Web content. " + hard}},
        {load(1.7), nullptr, {"Working hard", hard}},
        {load(notANumber), nullptr, {"Working hard", hard}},
        {load(-0.2), nullptr, {"Mostly idle", spare}},
    };
    for (const auto& c : cases) {
        // The -99 only marks a case without a load in the failure message.
        EXPECT_EQ(LoadCopy::cpu(c.load, c.busiest), c.expected) << (c.load ? c.load->total : -99);
    }
}

TEST_F(LoadCopyTest, BusiestSentence) {
    struct Case {
        ProcessUsage process;
        std::optional<std::string> expected;
    };
    // A share of exactly 0.01 is enough for a sentence. A family's wording wins over the process
    // name, so cc1plus reads as Building code. The lone byte E9 is not valid UTF-8 and must come
    // out as the replacement character instead of reaching the text as it is.
    const std::vector<Case> cases = {
        {process(0.01), "Busiest: renderer."},
        {process(0.0099), std::nullopt},
        {process(std::nullopt), std::nullopt},
        {process(notANumber), std::nullopt},
        {process(0.5, ProcessFamily::malwareProtection), "Busiest: XProtect."},
        {process(0.5, ProcessFamily::compiler, "cc1plus"), "Busiest: Building code."},
        {process(0.5, std::nullopt, "caf\xE9"), "Busiest: caf\uFFFD."},
    };
    for (const auto& c : cases) EXPECT_EQ(LoadCopy::busiest(c.process), c.expected) << c.process.name;
}

// Swapping is said only when swap is in use; without it, a stall is apps waiting for memory.
TEST_F(LoadCopyTest, MemoryByPressureAndSwap) {
    const std::string normal =
        "The system keeps spare memory busy as a cache, so a high Used number is fine. Pressure is what matters.";
    // Under normal pressure the text is the same whatever the swap. Under the other two, used swap
    // decides and not its size: 8 GB of untouched swap reads like none at all, while 4096 used
    // bytes already bring the sentence about swap.
    const struct {
        MemoryPressure pressure;
        std::uint64_t swapTotal, swapUsed;
        Status expected;
    } cases[] = {
        {MemoryPressure::normal, 0, 0, {"Memory pressure is normal", normal}},
        {MemoryPressure::normal, 8'000'000'000, 0, {"Memory pressure is normal", normal}},
        {MemoryPressure::normal, 8'000'000'000, 2'000'000'000, {"Memory pressure is normal", normal}},
        {MemoryPressure::warning,
         0,
         0,
         {"Memory is tight", "Apps are waiting for memory now and then. Quitting apps you aren't using would help."}},
        {MemoryPressure::warning,
         8'000'000'000,
         0,
         {"Memory is tight", "Apps are waiting for memory now and then. Quitting apps you aren't using would help."}},
        {MemoryPressure::warning,
         8'000'000'000,
         4096,
         {"Memory is tight",
          "The system is moving memory to swap to make room. Quitting apps you aren't using would help."}},
        {MemoryPressure::critical,
         0,
         0,
         {"Memory is very tight",
          "Apps keep waiting for memory to be freed, which slows things down. Quitting apps you aren't using would "
          "help most."}},
        {MemoryPressure::critical,
         8'000'000'000,
         0,
         {"Memory is very tight",
          "Apps keep waiting for memory to be freed, which slows things down. Quitting apps you aren't using would "
          "help most."}},
        {MemoryPressure::critical,
         8'000'000'000,
         6'000'000'000,
         {"Memory is very tight",
          "The system is moving memory to swap, which slows things down. Quitting apps you aren't using would help "
          "most."}},
    };
    for (const auto& c : cases) {
        // Title and detail are compared separately below, so this names the case that failed.
        SCOPED_TRACE(std::string(toString(c.pressure)) + ", swap " + std::to_string(c.swapUsed) + " of " +
                     std::to_string(c.swapTotal));
        MemoryUsage usage;
        usage.physical = 16'000'000'000;
        usage.pressure = c.pressure;
        usage.swapTotal = c.swapTotal;
        usage.swapUsed = c.swapUsed;
        const Status status = LoadCopy::memory(usage);
        EXPECT_EQ(status.title, c.expected.title);
        EXPECT_EQ(status.detail, c.expected.detail);
        // Guards the rule on its own, apart from the exact texts: with no swap in use, the word
        // must not appear.
        if (c.swapUsed == 0) {
            EXPECT_EQ(status.detail.find("swap"), std::string::npos);
        }
    }
    EXPECT_EQ(LoadCopy::memory(std::nullopt),
              (Status{"Memory couldn't be read", "The system didn't say how memory is used."}));
}

TEST_F(LoadCopyTest, NetworkRows) {
    // An interface without a display name is called by its device name, enp3s0; one with a name is
    // called by that, Home Wi-Fi.
    const NetworkInterface wired{"enp3s0", std::nullopt, NetworkInterface::Kind::ethernet};
    const NetworkInterface named{"wlp2s0", "Home Wi-Fi", NetworkInterface::Kind::wifi};
    struct Case {
        std::optional<NetworkRate> rate;
        std::optional<NetworkInterface> interface;
        Status expected;
    };
    // A missing interface decides first, even when a rate was measured. Below 20,000 bytes a
    // second in both directions the row is quiet, and at equal rates receiving is named. A
    // negative or not-a-number rate counts as nothing, so the other direction can still be shown,
    // and an infinite one is capped at the largest signed 64-bit count, about 9.22 EB.
    const std::vector<Case> cases = {
        {std::nullopt, std::nullopt, {"Not connected", "This computer isn't on a network."}},
        {NetworkRate{50000, 0}, std::nullopt, {"Not connected", "This computer isn't on a network."}},
        {std::nullopt, wired, {"Measuring\u2026", "Connected through enp3s0."}},
        {NetworkRate{19999, 19999}, named, {"Quiet", "Little is going in or out, through Home Wi-Fi."}},
        {NetworkRate{19999, 20000}, wired, {"Sending 20 KB/s", "Through enp3s0."}},
        {NetworkRate{20000, 20000}, wired, {"Receiving 20 KB/s", "Through enp3s0."}},
        {NetworkRate{1500000, 3000}, wired, {"Receiving 1.5 MB/s", "Through enp3s0."}},
        {NetworkRate{-5, -5}, wired, {"Quiet", "Little is going in or out, through enp3s0."}},
        {NetworkRate{notANumber, 30000}, wired, {"Sending 30 KB/s", "Through enp3s0."}},
        {NetworkRate{endless, 0}, wired, {"Receiving 9.22 EB/s", "Through enp3s0."}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LoadCopy::network(c.rate, c.interface), c.expected)
            << (c.rate ? c.rate->received : -1) << " " << (c.rate ? c.rate->sent : -1);
    }
}

TEST_F(LoadCopyTest, PowerRows) {
    using Thermal = PowerState::Thermal;
    using Source = PowerState::Source;
    // Heat and adapter have defaults so that most rows name only the source and the battery.
    auto state = [](Source source, std::optional<PowerState::Battery> battery, Thermal thermal = Thermal::nominal,
                    std::optional<PowerState::Adapter> adapter = std::nullopt) {
        PowerState s;
        s.source = source;
        s.battery = battery;
        s.thermal = thermal;
        s.adapter = adapter;
        return s;
    };
    // The level is a fraction of one, and a missing time means the system has no estimate yet.
    auto battery = [](double level, bool charging = false, bool charged = false,
                      std::optional<std::int64_t> toEmpty = std::nullopt,
                      std::optional<std::int64_t> toFull = std::nullopt) {
        PowerState::Battery b;
        b.level = level;
        b.isCharging = charging;
        b.isCharged = charged;
        b.minutesToEmpty = toEmpty;
        b.minutesToFull = toFull;
        return b;
    };
    const PowerState::Adapter usbC{"USB-C Power Adapter", 65};
    struct Case {
        std::optional<PowerState> state;
        Status expected;
    };
    // Heat comes first: serious and critical hide the battery and adapter text, fair doesn't. A
    // level of 0.995 on the adapter counts as charged and shows 100%, while 0.994 shows 99% and is
    // not charging. The charged flag alone is enough too, so 80% can read as charged. An adapter
    // without a name gives just "On power."
    const std::vector<Case> cases = {
        {std::nullopt, {"Measuring\u2026", "The first reading takes a moment."}},
        {state(Source::battery, battery(0.5), Thermal::serious),
         {"Running hot",
          "The system is slowing this computer down a little to cool it. It speeds up again once it's "
          "cooler."}},
        {state(Source::adapter, std::nullopt, Thermal::critical),
         {"Running hot",
          "The system is slowing this computer down a little to cool it. It speeds up again once it's "
          "cooler."}},
        {state(Source::adapter, std::nullopt, Thermal::fair), {"On power", "This computer has no battery."}},
        {state(Source::battery, battery(0.5, false, false, 95)),
         {"On battery, 50%", "About 1 hr, 35 min left at this rate."}},
        {state(Source::battery, battery(0.5)), {"On battery, 50%", "The system is working out the time left."}},
        {state(Source::adapter, battery(0.42, true, false, std::nullopt, 60)),
         {"Charging, 42%", "Full in about 1 hr."}},
        {state(Source::adapter, battery(0.42, true)),
         {"Charging, 42%", "The system is working out when it'll be full."}},
        {state(Source::adapter, battery(0.995), Thermal::nominal, usbC),
         {"Charged, 100%", "On the USB-C Power Adapter."}},
        {state(Source::adapter, battery(0.8, false, true), Thermal::nominal, PowerState::Adapter{}),
         {"Charged, 80%", "On power."}},
        {state(Source::adapter, battery(0.994)),
         {"Not charging, 99%", "On power. The system may be holding the charge to look after the battery."}},
    };
    for (const auto& c : cases) EXPECT_EQ(LoadCopy::power(c.state), c.expected) << c.expected.title;
}

// Memory in decimal units, as the sizes of files beside it: a machine's 24,680,700 KiB read 25 GB.
TEST_F(LoadCopyTest, Bytes) {
    // Below 1,000,000,000 the text is in whole megabytes. The unit is chosen before rounding, so
    // 999,999,999 reads 1,000 MB and not 1 GB. Gigabytes have one decimal until they would round
    // to 100, then none. 24,680,700 KiB are 25,273,036,800 bytes, thus 25.3 GB; the ull keeps that
    // product from overflowing an int.
    const std::vector<std::pair<std::uint64_t, std::string>> cases = {
        {0, "0 MB"},
        {500000, "0 MB"},  // half a megabyte rounds half to even
        {1000000, "1 MB"},
        {1048576, "1 MB"},
        {999999999, "1,000 MB"},
        {1000000000, "1 GB"},
        {1500000000, "1.5 GB"},
        {1610612736, "1.6 GB"},
        {24680700ull * 1024, "25.3 GB"},
        {99900000000, "99.9 GB"},
        {99950000000, "100 GB"},  // 99.95 rounds up
        {100000000000, "100 GB"},
        {101000000000, "101 GB"},
        {std::numeric_limits<std::uint64_t>::max(), "18,446,744,074 GB"},
    };
    for (const auto& [count, expected] : cases) EXPECT_EQ(LoadCopy::bytes(count), expected) << count;
}

TEST_F(LoadCopyTest, RatesAndWholeBytes) {
    // A rate is cut to whole bytes before it is worded, so 999.9 stays 999 bytes/s and doesn't
    // become 1 KB/s. Units step by 1,000.
    const std::vector<std::pair<double, std::string>> cases = {
        {0, "0 bytes/s"},       {-5, "0 bytes/s"},      {notANumber, "0 bytes/s"}, {-endless, "0 bytes/s"},
        {999.9, "999 bytes/s"}, {1000, "1 KB/s"},       {20000, "20 KB/s"},        {1500000, "1.5 MB/s"},
        {1e30, "9.22 EB/s"},    {endless, "9.22 EB/s"},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(LoadCopy::rate(value), expected) << value;

    // The cap is the signed maximum, 9,223,372,036,854,775,807, although the result is unsigned.
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // Fractions are cut, not rounded: 0.9 gives 0 and 2.5 gives 2. Converting a double that
    // doesn't fit the integer type is undefined in C++, so not-a-number, negative and too large
    // values need an answer of their own. 9.2e18 still fits and passes unchanged; 9.3e18 is
    // capped.
    const std::vector<std::pair<double, std::uint64_t>> whole = {
        {notANumber, 0},   {-1, 0},         {0.9, 0},           {2.5, 2}, {9.2e18, 9200000000000000000ull},
        {9.3e18, largest}, {1e30, largest}, {endless, largest},
    };
    for (const auto& [value, expected] : whole) EXPECT_EQ(LoadCopy::wholeBytes(value), expected) << value;
}

TEST_F(LoadCopyTest, DurationsAndTimeLeft) {
    // A part that is zero is left out, so 60 is 1 hr, but a total of zero still reads 0 min. Hours
    // don't turn into days: 1500 = 25 × 60 reads 25 hr. A negative duration counts as zero.
    const std::vector<std::pair<std::int64_t, std::string>> cases = {
        {0, "0 min"},        {1, "1 min"},          {59, "59 min"},  {60, "1 hr"},
        {61, "1 hr, 1 min"}, {150, "2 hr, 30 min"}, {1500, "25 hr"}, {-5, "0 min"},
    };
    for (const auto& [minutes, expected] : cases) EXPECT_EQ(LoadCopy::duration(minutes), expected) << minutes;
    EXPECT_EQ(LoadCopy::timeLeft(61), "About 1 hr, 1 min left at this rate.");
}

TEST_F(LoadCopyTest, WattsPressureAndThermalWords) {
    // The flag asks for one decimal, given only below 10 W. That is decided on the unrounded
    // value, so 9.99 reads 10.0 W while 10 reads 10 W. A half goes to the even number, which makes
    // 12.5 read 12 W.
    const std::vector<std::tuple<double, bool, std::string>> cases = {
        {4.26, true, "4.3 W"}, {4.26, false, "4 W"}, {9.99, true, "10.0 W"}, {10, true, "10 W"},
        {12.5, true, "12 W"},  {0, true, "0.0 W"},   {65.4, false, "65 W"},
    };
    for (const auto& [value, fine, expected] : cases) EXPECT_EQ(LoadCopy::watts(value, fine), expected) << value;

    EXPECT_EQ(LoadCopy::pressure(MemoryPressure::normal), "Normal");
    EXPECT_EQ(LoadCopy::pressure(MemoryPressure::warning), "Tight");
    EXPECT_EQ(LoadCopy::pressure(MemoryPressure::critical), "Very tight");
    EXPECT_EQ(LoadCopy::thermal(PowerState::Thermal::nominal), "Normal");
    EXPECT_EQ(LoadCopy::thermal(PowerState::Thermal::fair), "Warm");
    // Serious and critical have words of their own here, while the power row above gives both the
    // same title, Running hot.
    EXPECT_EQ(LoadCopy::thermal(PowerState::Thermal::serious), "Hot: slowed to cool down");
    EXPECT_EQ(LoadCopy::thermal(PowerState::Thermal::critical), "Very hot: slowed to cool down");
}

TEST_F(LoadCopyTest, NumbersFollowTheCurrentLocale) {
    // ICU calls do nothing when handed a status that already holds a failure, so it must start as
    // U_ZERO_ERROR; both locale changes share it.
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale::getGermany(), status);
    EXPECT_EQ(LoadCopy::bytes(1500000000), "1,5 GB");
    EXPECT_EQ(LoadCopy::bytes(999999999), "1.000 MB");
    // The same count is worded again after switching back, which shows that the locale is looked
    // up at each call and not kept from the first one.
    icu::Locale::setDefault(icu::Locale::getUS(), status);
    EXPECT_EQ(LoadCopy::bytes(1500000000), "1.5 GB");
}
