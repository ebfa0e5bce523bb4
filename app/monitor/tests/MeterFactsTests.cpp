/*
 * Checks the label, value and help texts that the four meters list, together with the memory
 * parts, the status titles and the summary line built from the same readings. Tests either call
 * the static fact functions with hand-made readings or push samples through a real model with
 * apply() and read the facts back, so no test waits for a sampling loop. Expected texts are exact,
 * which ties them to English number formats and to the order of the facts. The last test gathers
 * the texts from a wide grid of readings and searches them for words that belong to another
 * platform.
 */
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <set>

#include "app/monitor/MeterFacts.h"
#include "app/monitor/tests/SystemMonitorFixtures.h"
#include "support/Translation.h"
#include "support/testing/Catalogs.h"
#include "system-monitor/LoadCopy.h"
#include "system-monitor/ProcessCatalog.h"

using namespace app;
using namespace app::monitor_tests;
using system_monitor::SystemSample;
using Meter = SystemMonitorModel::Meter;
using Fact = MeterFacts::Fact;
using PowerState = system_monitor::PowerState;

namespace {

// A fixed sample time, so that results don't depend on the day the tests run; the network test
// adds two seconds to it to get an interval of known length.
const support::Date when{800000000.0};

// Keeps the order of the facts, so comparing the result also checks which fact comes first and
// that none is listed twice.
std::vector<std::string> labels(const std::vector<Fact>& facts) {
    std::vector<std::string> out;
    for (const auto& fact : facts) out.push_back(fact.label);
    return out;
}

// Returns the first fact with this label as it is displayed, which means the translated one under
// a catalog, or null. The pointer goes into the caller's vector, so that vector must be a named
// variable that outlives it, not a temporary.
const Fact* find(const std::vector<Fact>& facts, const std::string& label) {
    for (const auto& fact : facts)
        if (fact.label == label) return &fact;
    return nullptr;
}

// The arguments are all plain byte counts, so two in the wrong order still compile: physical, app,
// wired, compressed, cached, swap. The pressure keeps its default, which the facts show as
// "Normal".
system_monitor::MemoryUsage memory(std::uint64_t physical, std::uint64_t app, std::uint64_t wired,
                                   std::uint64_t compressed, std::uint64_t cached, std::uint64_t swapUsed = 0) {
    system_monitor::MemoryUsage m;
    m.physical = physical;
    m.app = app;
    m.wired = wired;
    m.compressed = compressed;
    m.cached = cached;
    m.swapUsed = swapUsed;
    return m;
}

// With this unit 16 * GB reads "16 GB" and GB / 2 reads "500 MB"; powers of 1024 would give other
// numbers in the expected texts.
constexpr std::uint64_t GB = 1'000'000'000;  // memory is shown in decimal units

/// A model whose sample, processor facts and load averages the test chooses.
struct Monitor {
    // Members are destroyed in reverse order, so the model goes first, while the clock and the
    // averages that its environment refers to still exist. Keep the model last.
    support::ManualClock clock;
    std::optional<std::vector<double>> averages;
    std::unique_ptr<SystemMonitorModel> model;

    // The sampler's script is empty: samples reach the model only through apply() in the tests.
    // The default is a processor with no name and 8 cores.
    explicit Monitor(system_monitor::CPUInfo info = cpuInfo(std::nullopt, 8)) {
        SystemMonitorEnvironment environment;
        environment.sampler = std::make_shared<ScriptedSampler>(info, std::vector<SystemSample>{}, unowned(clock));
        // Captures this, so a Monitor must stay where it was built. The averages are read at each
        // call, which lets a test set them after construction and see them in the next facts.
        environment.loadAverages = [this] { return averages; };
        model = std::make_unique<SystemMonitorModel>(std::move(environment));
    }
    std::vector<Fact> facts(Meter meter) const { return MeterFacts(*model, meter).facts(); }
};

using support::testing::InstalledCatalog;

}  // namespace

class MeterFactsTest : public EnglishTest {};

// The meters' titles, the facts, the process kinds and the summary line in the user's language:
// each text with its numbers as one sentence the catalog words; a text it lacks reads in English.
TEST_F(MeterFactsTest, InTheUsersLanguage) {
    // Each entry leads from a context and an English text to the German one. Placeholders are part
    // of the key, so a sentence is found before its numbers are filled in. "CPU" has no entry, and
    // its title is expected to stay English.
    const InstalledCatalog german({
        {{"Monitor", "Memory"}, "Arbeitsspeicher"},
        {{"Monitor", "Used"}, "Belegt"},
        {{"Monitor", "{0} of {1}"}, "{0} von {1}"},
        {{"Monitor", "Cores"}, "Kerne"},
        {{"Monitor", "{0}: {1} performance, {2} efficiency"}, "{0}: {1} Leistung, {2} Effizienz"},
        {{"Monitor", "Power saver"}, "Energiesparmodus"},
        {{"Monitor", "On"}, "An"},
        {{"Monitor", "App"}, "Programm"},
        {{"Monitor", "{0, plural, one {# core} other {# cores}}"}, "{0, plural, one {# Kern} other {# Kerne}}"},
    });
    EXPECT_EQ(SystemMonitorModel::title(Meter::memory), "Arbeitsspeicher");
    EXPECT_EQ(SystemMonitorModel::title(Meter::cpu), "CPU");

    const auto usage = memory(16 * GB, 6 * GB, 2 * GB, GB, 4 * GB);
    const auto memoryFacts = MeterFacts::memoryFacts(usage);
    const Fact* used = find(memoryFacts, "Belegt");
    ASSERT_TRUE(used);
    // The amounts go through the same formatter as the facts, so what is tested here is the
    // sentence around them: "von" in place of "of". Used is app, wired and compressed, 6 + 2 + 1 =
    // 9 GB.
    EXPECT_EQ(used->value, system_monitor::LoadCopy::bytes(usage.used()) + " von " +
                               system_monitor::LoadCopy::bytes(usage.physical));
    // The counts are 12 cores in all, 4 for performance and 8 for efficiency. Without a load and
    // without averages the cores are still listed.
    const auto cpuFacts = MeterFacts::cpuFacts(std::nullopt, cpuInfo(std::nullopt, 12, 4, 8), std::nullopt);
    const Fact* cores = find(cpuFacts, "Kerne");
    ASSERT_TRUE(cores);
    EXPECT_EQ(cores->value, "12: 4 Leistung, 8 Effizienz");
    PowerState saving;
    saving.isLowPowerMode = true;
    const auto powerFacts = MeterFacts::powerFacts(saving);
    const Fact* saver = find(powerFacts, "Energiesparmodus");
    ASSERT_TRUE(saver);
    EXPECT_EQ(saver->value, "An");
    ProcessRow app;
    app.kind = system_monitor::ProcessUsage::Kind::app;
    EXPECT_EQ(app.kindTitle(), "Programm");

    // The count chooses the plural form inside the translated text: 1 takes the "one" branch and
    // gives "Kern", 6 takes "other" and gives "Kerne". The name and the count are joined by a
    // middle dot.
    for (const auto& [count, line] :
         std::vector<std::pair<std::int64_t, std::string>>{{1, "P \u00B7 1 Kern"}, {6, "P \u00B7 6 Kerne"}}) {
        Monitor monitor(cpuInfo("P", count));
        EXPECT_EQ(monitor.model->summaryLine(), line);
    }
}

// The edge cases of the four lists, as (label, value) pairs.
TEST_F(MeterFactsTest, EdgeCases) {
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // The total is given apart from the user and system shares, so a case can make them disagree
    // and show which fact is taken from which number.
    const auto cpu = [](double total, double user, double system) {
        auto s = sampleAt(when);
        s.cpu = system_monitor::CPULoad{total, user, system, {}};
        return s;
    };
    const auto withMemory = [](system_monitor::MemoryUsage usage) {
        auto s = sampleAt(when);
        s.memory = usage;
        return s;
    };
    // Starts from a default PowerState without a battery, which is why these cases expect no
    // battery facts, "Off" for the power saver and "Normal" for the temperature.
    const auto withPower = [](std::optional<double> watts, std::optional<PowerState::Adapter> adapter) {
        auto s = sampleAt(when);
        s.power = PowerState{};
        s.power->systemWatts = watts;
        s.power->adapter = adapter;
        return s;
    };
    // An empty sample means that nothing is applied, which leaves the model as it is before its
    // first reading.
    struct Case {
        const char* name;
        std::optional<SystemSample> sample;
        system_monitor::CPUInfo info;
        Meter meter;
        Pairs expected;
    };
    // The two processor facts that need no sample. The load averages match the 1, 2 and 0.5 that
    // the loop below gives every monitor.
    const Pairs cores8 = {{"Load average", "1.0, 2.0, 0.5"}, {"Cores", "8"}};
    // Idle is what the total leaves of 1 and stops at 0: a total of 1.3 would leave -0.3 and reads
    // "0%", as does a total that is not a number, while Apps and System keep their own shares. The
    // kinds of cores appear only when both counts are known. Used memory may exceed the installed
    // amount, 3 + 1 + 1 = 5 GB of 4 GB. A charger with neither name nor watts keeps its line with
    // an empty value.
    const std::vector<Case> cases = {
        {"before the first sample", std::nullopt, cpuInfo(std::nullopt, 8), Meter::cpu, cores8},
        {"before the first sample", std::nullopt, cpuInfo(std::nullopt, 8), Meter::memory, {}},
        {"before the first sample", std::nullopt, cpuInfo(std::nullopt, 8), Meter::power, {}},
        {"before the first sample; a zero total spelled out",
         std::nullopt,
         cpuInfo(std::nullopt, 8),
         Meter::network,
         {{"Total received", "Zero KB"}, {"Total sent", "Zero KB"}, {"Connection", "None"}}},
        {"a sample without readings", sampleAt(when), cpuInfo(std::nullopt, 8), Meter::cpu, cores8},
        {"a total above 1 leaves nothing idle",
         cpu(1.3, 1.0, 0.3),
         cpuInfo(std::nullopt, 8),
         Meter::cpu,
         {{"Apps", "100%"}, {"System", "30%"}, {"Idle", "0%"}, cores8[0], cores8[1]}},
        {"a total that is not a number",
         cpu(std::numeric_limits<double>::quiet_NaN(), 0.5, 0.1),
         cpuInfo(std::nullopt, 8),
         Meter::cpu,
         {{"Apps", "50%"}, {"System", "10%"}, {"Idle", "0%"}, cores8[0], cores8[1]}},
        {"cores without their kinds",
         sampleAt(when),
         cpuInfo(std::nullopt, 12, std::nullopt, 8),
         Meter::cpu,
         {{"Load average", "1.0, 2.0, 0.5"}, {"Cores", "12"}}},
        {"cores of two kinds",
         sampleAt(when),
         cpuInfo(std::nullopt, 12, 4, 8),
         Meter::cpu,
         {{"Load average", "1.0, 2.0, 0.5"}, {"Cores", "12: 4 performance, 8 efficiency"}}},
        {"parts above physical memory; nothing free; no swap",
         withMemory(memory(4 * GB, 3 * GB, GB, GB, GB)),
         cpuInfo(std::nullopt, 8),
         Meter::memory,
         {{"Used", "5 GB of 4 GB"},
          {"App memory", "3 GB"},
          {"Wired", "1 GB"},
          {"Compressed", "1 GB"},
          {"Cached files", "1 GB"},
          {"Swap", "None"},
          {"Pressure", "Normal"}}},
        {"a desktop without battery",
         withPower(45.6, std::nullopt),
         cpuInfo(std::nullopt, 8),
         Meter::power,
         {{"Drawing", "46 W"}, {"Power saver", "Off"}, {"Temperature", "Normal"}}},
        {"a charger without name or watts",
         withPower(std::nullopt, PowerState::Adapter{}),
         cpuInfo(std::nullopt, 8),
         Meter::power,
         {{"Charger", ""}, {"Power saver", "Off"}, {"Temperature", "Normal"}}},
    };
    // Each case gets its own monitor, so network totals and earlier samples can't leak into the
    // next one. Only labels and values are compared; the help texts are checked in the tests
    // below.
    for (const auto& c : cases) {
        Monitor monitor(c.info);
        monitor.averages = std::vector<double>{1, 2, 0.5};
        if (c.sample) monitor.model->apply(*c.sample);
        Pairs facts;
        for (const auto& fact : monitor.facts(c.meter)) facts.emplace_back(fact.label, fact.value);
        EXPECT_EQ(facts, c.expected) << c.name << " (" << SystemMonitorModel::rawValue(c.meter) << ")";
    }
}

TEST_F(MeterFactsTest, ProcessorFacts) {
    // No averages are set yet, so the load average is left out rather than shown empty.
    Monitor before;
    EXPECT_EQ(labels(before.facts(Meter::cpu)), std::vector<std::string>{"Cores"}) << "load averages unknown";
    // One decimal is shown. 1.25 is exact in binary and lies halfway, and the tie goes to the even
    // digit, "1.2"; 0.04 rounds down to "0.0".
    before.averages = std::vector<double>{1.25, 0.5, 0.04};
    const auto facts = before.facts(Meter::cpu);
    EXPECT_EQ(labels(facts), (std::vector<std::string>{"Load average", "Cores"}));
    EXPECT_EQ(facts[0].value, "1.2, 0.5, 0.0");
    // The number of cores is part of the sentence: the 8 comes from the monitor's default
    // processor.
    EXPECT_EQ(facts[0].help,
              "How many processes were running or waiting for a core, on average, over the last 1, 5 "
              "and 15 minutes. Below 8, the number of cores, none had to wait long.");
    EXPECT_EQ(facts[1], (Fact{"Cores", "8",
                              "Performance cores take the heavy work; efficiency cores take background "
                              "work using less power."}));

    struct Case {
        system_monitor::CPULoad load;
        system_monitor::CPUInfo info;
        std::vector<std::string> values;  // Apps, System, Idle, Cores
    };
    // Idle is 1 minus the total, so 0.25 leaves "75%" and a load of zero leaves "100%". The last
    // processor knows only its 4 performance cores, and so shows the plain count "12".
    const std::vector<Case> cases = {
        {{0.25, 0.2, 0.05, {}}, cpuInfo(std::nullopt, 8), {"20%", "5%", "75%", "8"}},
        {{0.0, 0.0, 0.0, {}}, cpuInfo(std::nullopt, 2), {"0%", "0%", "100%", "2"}},
        {{0.5, 0.4, 0.1, {}}, cpuInfo(std::nullopt, 12, 4), {"40%", "10%", "50%", "12"}},
    };
    for (const auto& c : cases) {
        Monitor monitor(c.info);
        auto s = sampleAt(when);
        s.cpu = c.load;
        monitor.model->apply(s);
        const auto facts = monitor.facts(Meter::cpu);
        // Must stop the test on a mismatch, since the lines below index into the facts. The
        // averages are unset here, so the list has four entries and Idle is the third.
        ASSERT_EQ(labels(facts), (std::vector<std::string>{"Apps", "System", "Idle", "Cores"}));
        std::vector<std::string> values;
        for (const auto& fact : facts) values.push_back(fact.value);
        EXPECT_EQ(values, c.values) << c.load.total;
        EXPECT_EQ(facts[1].help,
                  "The system's kernel working for them: reading files, the network, drawing the screen.");
        EXPECT_FALSE(facts[2].help);
    }
}

TEST_F(MeterFactsTest, MemoryFactsAndParts) {
    // The free part is what remains of physical memory: 16 - 6 - 2 - 1 - 4 = 3 GB. Swap lies on
    // the disk and takes no part in that sum.
    const auto usage = memory(16 * GB, 6 * GB, 2 * GB, GB, 4 * GB, GB / 2);
    auto parts = MemoryPart::parts(usage);
    std::vector<std::string> ids;
    for (const auto& part : parts) ids.push_back(part.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"app", "wired", "compressed", "cached", "free"}));
    // The order checked above makes index 4 the free part and index 3 the cached files.
    EXPECT_EQ(parts[4].bytes, 3 * GB);
    EXPECT_EQ(parts[3].explanation,
              "Files kept in memory so they open faster. The system gives this up as soon as "
              "something needs room, so it doesn't count as used.");

    const auto facts = MeterFacts::memoryFacts(usage);
    EXPECT_EQ(labels(facts), (std::vector<std::string>{"Used", "App memory", "Wired", "Compressed", "Cached files",
                                                       "Swap", "Pressure"}));
    // Cached files are left out of the used amount: 6 + 2 + 1 = 9 GB, although only 3 GB are free.
    EXPECT_EQ(facts[0].value, "9 GB of 16 GB");
    EXPECT_EQ(facts[0].help, "App memory, wired and compressed together, as other system monitors count used memory.");
    EXPECT_EQ(facts[1].value, "6 GB");
    EXPECT_EQ(facts[5].value, "500 MB on the disk");
    EXPECT_EQ(facts[6].value, "Normal");

    // Parts over physical memory: nothing is free, and nothing wraps.
    constexpr auto most = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        system_monitor::MemoryUsage usage;
        std::uint64_t free;
        std::string used;
        std::string swap;
    };
    // The second case holds the largest 64-bit counts: free stays 0, and used shows 2^64 - 1
    // bytes, about 18,446,744,073.7 GB, rounded up. The last case has a single byte of swap: its
    // amount rounds to "0 MB", but it isn't "None", because that word depends on the count being
    // zero and not on the rounded text.
    const std::vector<Case> cases = {
        {memory(4 * GB, 3 * GB, GB, GB, GB), 0, "5 GB of 4 GB", "None"},
        {memory(4 * GB, most, most, 1, most), 0, "18,446,744,074 GB of 4 GB", "None"},
        {memory(0, 0, 0, 0, 0), 0, "0 MB of 0 MB", "None"},
        {memory(4 * GB, 0, 0, 0, 0, 1), 4 * GB, "0 MB of 4 GB", "0 MB on the disk"},
    };
    for (const auto& c : cases) {
        // The free part stays in the list even when it is 0 bytes, so index 4 exists in each case.
        // The bar draws it, but the facts leave it out.
        EXPECT_EQ(MemoryPart::parts(c.usage)[4].bytes, c.free);
        const auto listed = MeterFacts::memoryFacts(c.usage);
        EXPECT_EQ(find(listed, "Used")->value, c.used);
        EXPECT_EQ(find(listed, "Swap")->value, c.swap);
        EXPECT_FALSE(find(listed, "Free")) << "never listed";
    }
}

TEST_F(MeterFactsTest, NetworkFacts) {
    // Before any sample there are no rates, so the list starts with the totals; "Receiving" and
    // "Sending" join it once a sample has a network reading.
    Monitor monitor;
    const std::string since = "Since this page opened.";
    EXPECT_EQ(monitor.facts(Meter::network),
              (std::vector<Fact>{{"Total received", "Zero KB", since},
                                 {"Total sent", "Zero KB", since},
                                 {"Connection", "None",
                                  "The connection the system uses first. VPNs' traffic counts once, on the connection "
                                  "it goes out through."}}))
        << "before the first sample; a zero total is spelled out";

    auto s = sampleAt(when);
    // The negative sending rate is on purpose: it has to read "0 bytes/s" and must not pull the
    // total sent below zero.
    s.network = system_monitor::NetworkRate{1500000, -3};
    s.interface = system_monitor::NetworkInterface{"wlp2s0", "Home", system_monitor::NetworkInterface::Kind::wifi};
    monitor.model->apply(s);
    // The same rates two seconds later. 1,500,000 bytes a second over 2 seconds make the expected
    // 3 MB, so the first sample adds nothing by itself: a total needs the interval between two
    // samples.
    auto next = s;
    next.date = when.adding(2);
    monitor.model->apply(next);
    const auto facts = monitor.facts(Meter::network);
    EXPECT_EQ(labels(facts),
              (std::vector<std::string>{"Receiving", "Sending", "Total received", "Total sent", "Connection"}));
    EXPECT_EQ(facts[0].value, "1.5 MB/s");
    EXPECT_EQ(facts[1].value, "0 bytes/s");
    EXPECT_EQ(facts[2].value, "3 MB");
    EXPECT_EQ(facts[3].value, "Zero KB");
    EXPECT_EQ(facts[4].value, "Home (wlp2s0)");

    // Totals that are not finite or do not fit a signed 64-bit count.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN counts as zero. 1e30 is held at the largest signed 64-bit number,
    // 9,223,372,036,854,775,807, which reads "9.22 EB". 999.9 loses its fraction and is not
    // rounded up to 1,000.
    const std::vector<std::pair<SystemMonitorModel::Transferred, std::string>> totals = {
        {{nan, -1}, "Zero KB"},
        {{1e30, 0}, "9.22 EB"},
        {{999.9, 0}, "999 bytes"},
    };
    // Without a sample no rates come first, so index 0 is "Total received".
    for (const auto& [transferred, expected] : totals)
        EXPECT_EQ(MeterFacts::networkFacts(std::nullopt, transferred)[0].value, expected);
    // The byte 0xFF can't occur in UTF-8 and is replaced by U+FFFD. With no network name the
    // interface stands alone, without the parentheses of "Home (wlp2s0)".
    EXPECT_EQ(MeterFacts::connectionText({"eth\xFF", std::nullopt, {}}), "eth\uFFFD");
}

TEST_F(MeterFactsTest, PowerFacts) {
    Monitor monitor;
    PowerState laptop;
    laptop.source = PowerState::Source::battery;
    // The fields go by position: charge, charging, charged, minutes left, minutes until full,
    // charge cycles, and capacity against new. So 0.8 reads "80%", 135 reads "2 hr, 15 min" and
    // 0.91 reads "91% of new".
    laptop.battery = PowerState::Battery{0.8, false, false, 135, std::nullopt, 412, 0.91};
    laptop.systemWatts = 7.34;
    laptop.isLowPowerMode = true;
    laptop.thermal = PowerState::Thermal::fair;
    PowerState charging;
    // The unset fields drop their facts: no time left, cycles or capacity, and no "Drawing",
    // because the state has no watts. The charger has no name, so its 65 watts are the whole
    // value.
    charging.battery = PowerState::Battery{0.5, true, false, std::nullopt, 50, std::nullopt, std::nullopt};
    charging.adapter = PowerState::Adapter{std::nullopt, 65};
    struct Case {
        PowerState state;
        std::vector<std::pair<std::string, std::string>> facts;
    };
    const std::vector<Case> cases = {
        {laptop,
         {{"Battery", "80%"},
          {"Time left", "2 hr, 15 min"},
          {"Drawing", "7.3 W"},
          {"Capacity", "91% of new"},
          {"Charge cycles", "412"},
          {"Power saver", "On"},
          {"Temperature", "Warm"}}},
        {charging,
         {{"Battery", "50%"},
          {"Full in", "50 min"},
          {"Charger", "65 W"},
          {"Power saver", "Off"},
          {"Temperature", "Normal"}}},
    };
    // Both states go through one monitor, so the second round also checks that nothing of the
    // first battery stays behind in the facts.
    for (const auto& c : cases) {
        monitor.model->apply([&] {
            auto s = sampleAt(when);
            s.power = c.state;
            return s;
        }());
        std::vector<std::pair<std::string, std::string>> facts;
        for (const auto& fact : monitor.facts(Meter::power)) facts.emplace_back(fact.label, fact.value);
        EXPECT_EQ(facts, c.facts);
    }
    const auto facts = MeterFacts::powerFacts(laptop);
    EXPECT_EQ(find(facts, "Capacity")->help, "How much charge the battery holds now, against when it was new.");
    EXPECT_EQ(find(facts, "Drawing")->help,
              "What this whole computer draws right now, from the charger or the battery, as its battery measures it.");
}

// Every text a user of this system can meet, over a table of readings, speaks of this computer.
TEST_F(MeterFactsTest, NoTextNamesTheMac) {
    std::vector<std::string> texts;
    const auto add = [&](const system_monitor::LoadCopy::Status& status) {
        texts.push_back(status.title);
        texts.push_back(status.detail);
    };
    // The grid is 3 pressures by 4 temperatures by 6 power steps, 72 samples, after a first one
    // without any readings, for which the meters need texts too.
    std::vector<SystemSample> samples = {sampleAt(when)};
    for (const auto pressure : {system_monitor::MemoryPressure::normal, system_monitor::MemoryPressure::warning,
                                system_monitor::MemoryPressure::critical}) {
        for (const auto thermal : {PowerState::Thermal::nominal, PowerState::Thermal::fair,
                                   PowerState::Thermal::serious, PowerState::Thermal::critical}) {
            // One counter varies several readings at once, with different periods, so that they
            // meet in many combinations without a loop for each. Changing a formula can lose a
            // wording that the end of the test expects.
            for (int power = 0; power < 6; ++power) {
                SystemSample s = sampleAt(when);
                // Runs from 0.1 to 1.6, so the last two steps also go past a full load.
                s.cpu = system_monitor::CPULoad{0.1 + 0.3 * power, 0.1, 0.1, {}};
                s.memory = memory(8 * GB, GB, GB, GB, GB, power % 2 ? GB : 0);
                s.memory->pressure = pressure;
                // Received grows with the cube: 5,000, 40,000, 320,000 and 625,000 at steps 1, 2,
                // 4 and 5, and no rates at 0 and 3. Only at step 1 is the 30,000 sent the larger
                // one, which "Sending 30 KB/s" at the end needs.
                if (power % 3) s.network = system_monitor::NetworkRate{5000.0 * power * power * power, 30000};
                if (power % 2) s.interface = system_monitor::NetworkInterface{"eth0", std::nullopt, {}};
                PowerState state;
                state.thermal = thermal;
                state.systemWatts = 3.0 * power;
                state.isLowPowerMode = power == 2;
                // Step 0 has no battery. The others hold 20% more each: 1 runs on battery at 20%,
                // 2 charges at 40%, 3 is plugged in at 60% without charging, 4 runs on battery at
                // 80%, and 5 is charged at 100%. The percentages in the expected titles come from
                // here.
                if (power > 0) {
                    state.battery = PowerState::Battery{0.2 * power,
                                                        power == 2,
                                                        power == 5,
                                                        power == 1 ? std::optional<std::int64_t>(90) : std::nullopt,
                                                        power == 3 ? std::optional<std::int64_t>(20) : std::nullopt,
                                                        100,
                                                        0.9};
                    state.source = power == 1 || power == 4 ? PowerState::Source::battery : PowerState::Source::adapter;
                }
                if (power >= 3) state.adapter = PowerState::Adapter{std::nullopt, 60};
                s.power = state;
                s.processes = std::vector{usage("x", "x", 0.2, 1, system_monitor::ProcessFamily::python)};
                samples.push_back(s);
            }
        }
    }
    Monitor monitor(cpuInfo("Processor", 4, 2, 2));
    monitor.averages = std::vector<double>{1, 2, 3};
    // The texts are collected after every apply(), because the model reports on its current sample
    // only.
    for (const auto& s : samples) {
        monitor.model->apply(s);
        for (const auto meter : SystemMonitorModel::meters()) {
            add(monitor.model->status(meter));
            texts.push_back(SystemMonitorModel::title(meter));
            for (const auto& fact : monitor.facts(meter)) {
                texts.push_back(fact.label);
                texts.push_back(fact.value);
                if (fact.help) texts.push_back(*fact.help);
            }
        }
        texts.push_back(monitor.model->summaryLine());
        // The first sample has no memory reading, and reading an empty optional would be
        // undefined.
        if (s.memory) {
            for (const auto& part : MemoryPart::parts(*s.memory)) {
                texts.push_back(part.title);
                texts.push_back(part.explanation);
            }
        }
    }
    // These titles depend on no sample, so they are gathered once, outside the grid.
    for (const auto kind : {system_monitor::ProcessUsage::Kind::app, system_monitor::ProcessUsage::Kind::system,
                            system_monitor::ProcessUsage::Kind::other}) {
        ProcessRow row;
        row.kind = kind;
        texts.push_back(row.kindTitle());
    }
    for (const auto family : {system_monitor::ProcessFamily::compiler, system_monitor::ProcessFamily::javaScript,
                              system_monitor::ProcessFamily::python, system_monitor::ProcessFamily::java,
                              system_monitor::ProcessFamily::ollama, system_monitor::ProcessFamily::virtualMachine}) {
        texts.emplace_back(system_monitor::ProcessFamilies::title(family));
        texts.emplace_back(system_monitor::ProcessFamilies::explanation(family));
    }
    // Guards the search below against passing on a nearly empty list, for example if the meters
    // stopped yielding facts.
    EXPECT_GT(texts.size(), 2000u);
    // Many samples repeat the same texts; as a set, each wording is searched and reported once.
    // The check for reached titles at the end looks them up here as well.
    std::set<std::string> seen(texts.begin(), texts.end());
    for (const auto& text : seen) {
        // A plain search that minds case and not word limits: "machine" passes, but a text with
        // "Machine" would fail on "Mac".
        for (const char* word : {"Mac", "macOS", "Apple", "Finder", "Activity Monitor", "System Settings"})
            EXPECT_EQ(text.find(word), std::string::npos) << text;
    }
    // Each wording of the four meters was reached.
    for (const char* title :
         {"Running hot", "On power", "Charged, 100%", "Not charging, 60%", "Charging, 40%", "On battery, 20%",
          "Memory is very tight", "Sending 30 KB/s", "Not connected", "Working hard", "Measuring\u2026"})
        EXPECT_TRUE(seen.count(title)) << title;
}
