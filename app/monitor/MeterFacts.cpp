/*
 * Turns the monitor's readings into the lists of label, value and help text shown for a meter.
 * `facts` picks a builder by meter and passes it just the readings it needs; the builders are
 * static and take those readings as arguments, so they can be called without a monitor. An
 * optional reading that is missing usually drops its fact instead of showing a zero, so a list's
 * length varies from sample to sample. The order of the `push_back` calls is the order of the
 * facts, and the labels and help texts are translated while the list is built.
 */
#include "app/monitor/MeterFacts.h"

#include <algorithm>

#include "support/ByteCount.h"
#include "support/Translation.h"
#include "support/Unicode.h"
#include "system-monitor/LocaleNumbers.h"

namespace app {

namespace {

namespace LoadCopy = system_monitor::LoadCopy;
namespace Numbers = system_monitor::LocaleNumbers;
using Fact = MeterFacts::Fact;

// Adds the counts and stops at the largest 64-bit value instead of wrapping. The builtin stores
// the wrapped sum in `sum` even when it reports an overflow, so the function has to return at once
// and not read `sum` again.
std::uint64_t saturatingSum(std::initializer_list<std::uint64_t> counts) {
    std::uint64_t sum = 0;
    for (const auto count : counts) {
        if (__builtin_add_overflow(sum, count, &sum)) return UINT64_MAX;
    }
    return sum;
}

}  // namespace

std::vector<MemoryPart> MemoryPart::parts(const system_monitor::MemoryUsage& memory) {
    // The sum saturates because a wrapped one would come out small and make nearly all memory look
    // free.
    const std::uint64_t taken = saturatingSum({memory.app, memory.wired, memory.compressed, memory.cached});
    // The comparison comes before the subtraction because the numbers are unsigned. With 16 GB
    // physical and 6 + 2 + 1 + 4 = 13 GB taken, 3 GB are free; with 17 GB taken the result is 0,
    // not a huge wrapped number.
    const std::uint64_t free = taken < memory.physical ? memory.physical - taken : 0;
    // The ids are plain strings outside the translation, so code can look for a part such as
    // "free" in any language. A part of 0 bytes stays in the list, which therefore has the same
    // five entries for any reading.
    return {
        {"app", support::trText("Monitor", "App memory"),
         support::trText("Monitor", "What apps and processes hold for themselves."), memory.app, Style::accent},
        {"wired", support::trText("Monitor", "Wired"),
         support::trText("Monitor", "What the system keeps in memory for itself and can't compress or move."),
         memory.wired, Style::indigo},
        {"compressed", support::trText("Monitor", "Compressed"),
         support::trText("Monitor", "Memory the system squeezed to make room, instead of moving it to the disk."),
         memory.compressed, Style::purple},
        {"cached", support::trText("Monitor", "Cached files"),
         support::trText(
             "Monitor",
             "Files kept in memory so they open faster. The system gives this up as soon as something needs room, so "
             "it doesn't count as used."),
         memory.cached, Style::secondaryHalf},
        {"free", support::trText("Monitor", "Free"), support::trText("Monitor", "Not used for anything right now."),
         free, Style::quaternary},
    };
}

// The processor and network builders take the optional sample itself, since they have facts to
// show without one: the cores, the totals and the connection. The memory and power builders need a
// reading, so its presence is checked here before it is dereferenced.
std::vector<Fact> MeterFacts::facts() const {
    const auto& sample = monitor_.sample();
    switch (meter_) {
        case SystemMonitorModel::Meter::memory:
            if (sample && sample->memory) return memoryFacts(*sample->memory);
            return {};
        case SystemMonitorModel::Meter::network:
            return networkFacts(sample, monitor_.transferred());
        case SystemMonitorModel::Meter::power:
            if (sample && sample->power) return powerFacts(*sample->power);
            return {};
        // Leaves the switch for the return below it, so the function also returns a list on the
        // path where no case matches.
        case SystemMonitorModel::Meter::cpu:
            break;
    }
    return cpuFacts(sample, monitor_.info(), monitor_.loadAverages());
}

// Combines three sources that can be missing independently: the shares come from the sample, the
// load from its own optional list, and the cores from `info`. The cores fact is added
// unconditionally, so this list is not empty even before the first sample.
std::vector<Fact> MeterFacts::cpuFacts(const std::optional<system_monitor::SystemSample>& sample,
                                       const system_monitor::CPUInfo& info,
                                       const std::optional<std::vector<double>>& loadAverages) {
    std::vector<Fact> facts;
    if (sample && sample->cpu) {
        const auto& cpu = *sample->cpu;
        facts.push_back({support::trText("Monitor", "Apps"), Numbers::percent(cpu.user, 0),
                         support::trText("Monitor", "Apps' and processes' own work.")});
        facts.push_back(
            {support::trText("Monitor", "System"), Numbers::percent(cpu.system, 0),
             support::trText("Monitor",
                             "The system's kernel working for them: reading files, the network, drawing the screen.")});
        // Not below 0; a total that is not a number counts as all busy.
        const double idle = 1 - cpu.total;
        // A total of 0.37 leaves 0.63 idle. A total of 1.02, as rounding may give, leaves -0.02
        // and is shown as 0.
        facts.push_back({support::trText("Monitor", "Idle"), Numbers::percent(idle > 0 ? idle : 0, 0), std::nullopt});
    }
    // The help text names three periods, so a list of another length is left out rather than shown
    // under the wrong explanation.
    if (loadAverages && loadAverages->size() == 3) {
        std::string value;
        for (const double average : *loadAverages) {
            // `value` is empty just before the first number, so the separator goes between the
            // numbers and not in front of them.
            value += (value.empty() ? "" : ", ") + Numbers::decimal(average, 1, 1);
        }
        facts.push_back({support::trText("Monitor", "Load average"), std::move(value),
                         support::trFormat("Monitor",
                                           "How many processes were running or waiting for a core, on average, over "
                                           "the last 1, 5 and 15 minutes. Below {0}, the number of cores, none had "
                                           "to wait long.")(info.logicalCores)});
    }
    std::string cores;
    // The split is shown when both kinds of core are known; with one of them missing, the total
    // stands alone.
    if (info.performanceCores && info.efficiencyCores) {
        cores = support::trFormat("Monitor", "{0}: {1} performance, {2} efficiency")(
            info.logicalCores, *info.performanceCores, *info.efficiencyCores);
    } else {
        cores = Numbers::integer(info.logicalCores);
    }
    facts.push_back(
        {support::trText("Monitor", "Cores"), std::move(cores),
         support::trText("Monitor",
                         "Performance cores take the heavy work; efficiency cores take background work using less "
                         "power.")});
    return facts;
}

std::vector<Fact> MeterFacts::memoryFacts(const system_monitor::MemoryUsage& memory) {
    std::vector<Fact> facts;
    facts.push_back(
        {support::trText("Monitor", "Used"),
         support::trFormat("Monitor", "{0} of {1}")(LoadCopy::bytes(memory.used()), LoadCopy::bytes(memory.physical)),
         support::trText("Monitor",
                         "App memory, wired and compressed together, as other system monitors count used memory.")});
    // `parts` returns a fresh vector that lives as long as the loop, so its strings can be moved
    // out instead of copied. That is why the loop variable is a non-const reference.
    for (auto& part : MemoryPart::parts(memory)) {
        // The free part is for the bar; the list gives the physical total in its first fact
        // instead.
        if (part.id == "free") continue;
        facts.push_back({std::move(part.title), LoadCopy::bytes(part.bytes), std::move(part.explanation)});
    }
    // Zero swap is a reading like any other and is worded as "None", so the fact stays in the
    // list.
    facts.push_back(
        {support::trText("Monitor", "Swap"),
         memory.swapUsed > 0 ? support::trFormat("Monitor", "{0} on the disk")(LoadCopy::bytes(memory.swapUsed))
                             : support::trText("Monitor", "None"),
         support::trText("Monitor",
                         "Memory the system moved to the system disk when it ran short. It's part of System Data, "
                         "and the system removes it by itself; restarting clears it.")});
    facts.push_back(
        {support::trText("Monitor", "Pressure"), LoadCopy::pressure(memory.pressure),
         support::trText(
             "Monitor",
             "How hard the system is working to find memory: the system's own measure of whether there's enough.")});
    return facts;
}

// The two rates need a network reading in the latest sample. The totals come from `transferred`,
// apart from the sample, and so stay visible when a reading is missing.
std::vector<Fact> MeterFacts::networkFacts(const std::optional<system_monitor::SystemSample>& sample,
                                           const SystemMonitorModel::Transferred& transferred) {
    std::vector<Fact> facts;
    if (sample && sample->network) {
        facts.push_back(
            {support::trText("Monitor", "Receiving"), LoadCopy::rate(sample->network->received), std::nullopt});
        facts.push_back({support::trText("Monitor", "Sending"), LoadCopy::rate(sample->network->sent), std::nullopt});
    }
    // Shared by both totals, so it is copied into each fact and must not be moved into the first.
    const std::string since = support::trText("Monitor", "Since this page opened.");
    facts.push_back({support::trText("Monitor", "Total received"),
                     support::formatFileByteCount(LoadCopy::wholeBytes(transferred.received)), since});
    facts.push_back({support::trText("Monitor", "Total sent"),
                     support::formatFileByteCount(LoadCopy::wholeBytes(transferred.sent)), since});
    // The fact is present in either case: no sample and a sample without an interface both read
    // "None".
    facts.push_back(
        {support::trText("Monitor", "Connection"),
         sample && sample->interface ? connectionText(*sample->interface) : support::trText("Monitor", "None"),
         support::trText("Monitor",
                         "The connection the system uses first. VPNs' traffic counts once, on the connection it goes "
                         "out through.")});
    return facts;
}

// Each optional reading is tested by itself, so a computer without a battery can still show its
// draw and its charger. Power saver and temperature need no test, which keeps the list from being
// empty.
std::vector<Fact> MeterFacts::powerFacts(const system_monitor::PowerState& power) {
    std::vector<Fact> facts;
    const auto& battery = power.battery;
    if (battery) {
        facts.push_back({support::trText("Monitor", "Battery"), Numbers::percent(battery->level, 0), std::nullopt});
        // The two times are tested separately; neither rules out the other here, and with both
        // missing just the level is shown.
        if (battery->minutesToEmpty) {
            facts.push_back(
                {support::trText("Monitor", "Time left"), LoadCopy::duration(*battery->minutesToEmpty), std::nullopt});
        }
        if (battery->minutesToFull) {
            facts.push_back(
                {support::trText("Monitor", "Full in"), LoadCopy::duration(*battery->minutesToFull), std::nullopt});
        }
    }
    if (power.systemWatts) {
        facts.push_back(
            {support::trText("Monitor", "Drawing"), LoadCopy::watts(*power.systemWatts, true),
             support::trText("Monitor",
                             "What this whole computer draws right now, from the charger or the battery, as its "
                             "battery measures it.")});
    }
    if (power.adapter) {
        std::string value;
        // A charger's name takes precedence over its wattage, which is the fallback when there is
        // no name.
        if (power.adapter->name) {
            value = support::repairedUTF8(*power.adapter->name);
        } else if (power.adapter->watts) {
            value = support::trFormat("Monitor", "{0} W")(*power.adapter->watts);
        }
        facts.push_back({support::trText("Monitor", "Charger"), std::move(value), std::nullopt});
    }
    // The battery is tested again here, not in the block above, because these two facts belong
    // after the draw and the charger in the list.
    if (battery && battery->capacity) {
        facts.push_back(
            {support::trText("Monitor", "Capacity"),
             support::trFormat("Monitor", "{0} of new")(Numbers::percent(*battery->capacity, 0)),
             support::trText("Monitor", "How much charge the battery holds now, against when it was new.")});
    }
    if (battery && battery->cycleCount) {
        facts.push_back(
            {support::trText("Monitor", "Charge cycles"), Numbers::integer(*battery->cycleCount),
             support::trText("Monitor",
                             "One cycle is a full battery's worth of charge used, over one charge or several.")});
    }
    facts.push_back({support::trText("Monitor", "Power saver"),
                     power.isLowPowerMode ? support::trText("Monitor", "On") : support::trText("Monitor", "Off"),
                     std::nullopt});
    facts.push_back(
        {support::trText("Monitor", "Temperature"), LoadCopy::thermal(power.thermal),
         support::trText(
             "Monitor",
             "The system's own reading. When it's hot, the system slows the computer down a little to cool it.")});
    return facts;
}

// Both names pass through `repairedUTF8` before they are put into text. A display name "Wi-Fi"
// with the system name "en0" gives "Wi-Fi (en0)" in the English pattern.
std::string MeterFacts::connectionText(const system_monitor::NetworkInterface& interface) {
    const std::string name = support::repairedUTF8(interface.bsdName);
    if (interface.displayName)
        return support::trFormat("Monitor", "{0} ({1})")(support::repairedUTF8(*interface.displayName), name);
    return name;
}

}  // namespace app
