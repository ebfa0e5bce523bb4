#include "app/monitor/MeterFacts.h"

#include <algorithm>

#include "support/ByteCount.h"
#include "support/Unicode.h"
#include "system-monitor/LocaleNumbers.h"
#include "system-monitor/SystemWording.h"

namespace app {

namespace {

namespace LoadCopy = system_monitor::LoadCopy;
namespace Numbers = system_monitor::LocaleNumbers;
using Fact = MeterFacts::Fact;

std::string words(std::string_view source) {
    return std::string(system_monitor::SystemWording::text(source));
}

std::uint64_t saturatingSum(std::initializer_list<std::uint64_t> counts) {
    std::uint64_t sum = 0;
    for (const auto count : counts) {
        if (__builtin_add_overflow(sum, count, &sum)) return UINT64_MAX;
    }
    return sum;
}

}  // namespace

std::vector<MemoryPart> MemoryPart::parts(const system_monitor::MemoryUsage& memory) {
    const std::uint64_t taken = saturatingSum({memory.app, memory.wired, memory.compressed, memory.cached});
    const std::uint64_t free = taken < memory.physical ? memory.physical - taken : 0;
    return {
        {"app", words("App memory"), words("What apps and processes hold for themselves."), memory.app, Style::accent},
        {"wired", words("Wired"), words("What the system keeps in memory for itself and can't compress or move."),
         memory.wired, Style::indigo},
        {"compressed", words("Compressed"),
         words("Memory the system squeezed to make room, instead of moving it to the disk."), memory.compressed,
         Style::purple},
        {"cached", words("Cached files"),
         words("Files kept in memory so they open faster. The system gives this up as soon as something needs room, so "
               "it doesn't count as used."),
         memory.cached, Style::secondaryHalf},
        {"free", words("Free"), words("Not used for anything right now."), free, Style::quaternary},
    };
}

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
        case SystemMonitorModel::Meter::cpu:
            break;
    }
    return cpuFacts(sample, monitor_.info(), monitor_.loadAverages());
}

std::vector<Fact> MeterFacts::cpuFacts(const std::optional<system_monitor::SystemSample>& sample,
                                       const system_monitor::CPUInfo& info,
                                       const std::optional<std::vector<double>>& loadAverages) {
    std::vector<Fact> facts;
    if (sample && sample->cpu) {
        const auto& cpu = *sample->cpu;
        facts.push_back({words("Apps"), Numbers::percent(cpu.user, 0), words("Apps' and processes' own work.")});
        facts.push_back(
            {words("System"), Numbers::percent(cpu.system, 0),
             words("The system's kernel working for them: reading files, the network, drawing the screen.")});
        // Not below 0; a total that is not a number counts as all busy.
        const double idle = 1 - cpu.total;
        facts.push_back({words("Idle"), Numbers::percent(idle > 0 ? idle : 0, 0), std::nullopt});
    }
    if (loadAverages && loadAverages->size() == 3) {
        std::string value;
        for (const double average : *loadAverages) {
            value += (value.empty() ? "" : ", ") + Numbers::decimal(average, 1, 1);
        }
        facts.push_back({words("Load average"), std::move(value),
                         words("How many processes were running or waiting for a core, on average, over the last 1, "
                               "5 and 15 minutes. Below ") +
                             Numbers::integer(info.logicalCores) +
                             words(", the number of cores, none had to wait long.")});
    }
    std::string cores;
    if (info.performanceCores && info.efficiencyCores) {
        cores = Numbers::integer(info.logicalCores) + ": " + Numbers::integer(*info.performanceCores) +
                words(" performance, ") + Numbers::integer(*info.efficiencyCores) + words(" efficiency");
    } else {
        cores = Numbers::integer(info.logicalCores);
    }
    facts.push_back({words("Cores"), std::move(cores),
                     words("Performance cores take the heavy work; efficiency cores take background work using less "
                           "power.")});
    return facts;
}

std::vector<Fact> MeterFacts::memoryFacts(const system_monitor::MemoryUsage& memory) {
    std::vector<Fact> facts;
    facts.push_back({words("Used"), LoadCopy::bytes(memory.used()) + words(" of ") + LoadCopy::bytes(memory.physical),
                     words("App memory, wired and compressed together, as other system monitors count used memory.")});
    for (auto& part : MemoryPart::parts(memory)) {
        if (part.id == "free") continue;
        facts.push_back({std::move(part.title), LoadCopy::bytes(part.bytes), std::move(part.explanation)});
    }
    facts.push_back({words("Swap"),
                     memory.swapUsed > 0 ? LoadCopy::bytes(memory.swapUsed) + words(" on the disk") : words("None"),
                     words("Memory the system moved to the system disk when it ran short. It's part of System Data, "
                           "and the system removes it by itself; restarting clears it.")});
    facts.push_back(
        {words("Pressure"), LoadCopy::pressure(memory.pressure),
         words("How hard the system is working to find memory: the system's own measure of whether there's enough.")});
    return facts;
}

std::vector<Fact> MeterFacts::networkFacts(const std::optional<system_monitor::SystemSample>& sample,
                                           const SystemMonitorModel::Transferred& transferred) {
    std::vector<Fact> facts;
    if (sample && sample->network) {
        facts.push_back({words("Receiving"), LoadCopy::rate(sample->network->received), std::nullopt});
        facts.push_back({words("Sending"), LoadCopy::rate(sample->network->sent), std::nullopt});
    }
    const std::string since = words("Since this page opened.");
    facts.push_back(
        {words("Total received"), support::formatFileByteCount(LoadCopy::wholeBytes(transferred.received)), since});
    facts.push_back({words("Total sent"), support::formatFileByteCount(LoadCopy::wholeBytes(transferred.sent)), since});
    facts.push_back({words("Connection"),
                     sample && sample->interface ? connectionText(*sample->interface) : words("None"),
                     words("The connection the system uses first. VPNs' traffic counts once, on the connection it goes "
                           "out through.")});
    return facts;
}

std::vector<Fact> MeterFacts::powerFacts(const system_monitor::PowerState& power) {
    std::vector<Fact> facts;
    const auto& battery = power.battery;
    if (battery) {
        facts.push_back({words("Battery"), Numbers::percent(battery->level, 0), std::nullopt});
        if (battery->minutesToEmpty) {
            facts.push_back({words("Time left"), LoadCopy::duration(*battery->minutesToEmpty), std::nullopt});
        }
        if (battery->minutesToFull) {
            facts.push_back({words("Full in"), LoadCopy::duration(*battery->minutesToFull), std::nullopt});
        }
    }
    if (power.systemWatts) {
        facts.push_back({words("Drawing"), LoadCopy::watts(*power.systemWatts, true),
                         words("What this whole computer draws right now, from the charger or the battery, as its "
                               "battery measures it.")});
    }
    if (power.adapter) {
        std::string value;
        if (power.adapter->name) {
            value = support::repairedUTF8(*power.adapter->name);
        } else if (power.adapter->watts) {
            value = std::to_string(*power.adapter->watts) + " W";
        }
        facts.push_back({words("Charger"), std::move(value), std::nullopt});
    }
    if (battery && battery->capacity) {
        facts.push_back({words("Capacity"), Numbers::percent(*battery->capacity, 0) + words(" of new"),
                         words("How much charge the battery holds now, against when it was new.")});
    }
    if (battery && battery->cycleCount) {
        facts.push_back({words("Charge cycles"), Numbers::integer(*battery->cycleCount),
                         words("One cycle is a full battery's worth of charge used, over one charge or several.")});
    }
    facts.push_back({words("Low Power Mode"), power.isLowPowerMode ? words("On") : words("Off"), std::nullopt});
    facts.push_back(
        {words("Temperature"), LoadCopy::thermal(power.thermal),
         words("The system's own reading. When it's hot, the system slows the computer down a little to cool it.")});
    return facts;
}

std::string MeterFacts::connectionText(const system_monitor::NetworkInterface& interface) {
    const std::string name = support::repairedUTF8(interface.bsdName);
    if (interface.displayName) return support::repairedUTF8(*interface.displayName) + " (" + name + ")";
    return name;
}

}  // namespace app
