/*
 * Builds a PowerState from sysfs by way of dictionaries. `powerSources` describes the batteries
 * and decides what feeds the machine; `batteryRegistry` gathers the wear, load and adapter
 * figures; `state` joins both with the low-power flag and the thermal level, reading no files
 * itself. The dictionary keys tie the two halves together: a key that is missing or holds another
 * type reads as absent, so a renamed key must change on both sides. Each call reads everything
 * afresh.
 */
#include "system-monitor/PowerReader.h"

#include <cmath>
#include <limits>

#include "support/Json.h"
#include "support/Unicode.h"
#include "system-monitor/SystemFiles.h"

namespace system_monitor {

std::string_view toString(PowerState::Source source) {
    return source == PowerState::Source::battery ? "battery" : "adapter";
}

std::string_view toString(PowerState::Thermal thermal) {
    switch (thermal) {
        case PowerState::Thermal::nominal:
            return "nominal";
        case PowerState::Thermal::fair:
            return "fair";
        case PowerState::Thermal::serious:
            return "serious";
        case PowerState::Thermal::critical:
            return "critical";
    }
    return "nominal";
}

namespace PowerReader {

namespace {

// Returns a pointer into the dictionary, not a copy, so it holds only while that dictionary lives
// and is not changed.
const Dictionary* entry(const Dictionary& dictionary, const char* key) {
    if (!dictionary.is_object()) return nullptr;
    const auto found = dictionary.find(key);
    return found == dictionary.end() ? nullptr : &*found;
}

// nlohmann keeps signed and unsigned integers apart, so unsigned values above the signed maximum
// are capped instead of turning negative. Floating-point numbers and booleans give nothing.
std::optional<std::int64_t> integer(const Dictionary& dictionary, const char* key) {
    const Dictionary* value = entry(dictionary, key);
    if (!value || !value->is_number_integer()) return std::nullopt;
    if (value->is_number_unsigned()) {
        const auto u = value->get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : static_cast<std::int64_t>(u);
    }
    return value->get<std::int64_t>();
}

std::optional<bool> boolean(const Dictionary& dictionary, const char* key) {
    const Dictionary* value = entry(dictionary, key);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

std::optional<std::string> string(const Dictionary& dictionary, const char* key) {
    const Dictionary* value = entry(dictionary, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

const Dictionary* dictionary(const Dictionary& parent, const char* key) {
    const Dictionary* value = entry(parent, key);
    return value && value->is_object() ? value : nullptr;
}

// Only an explicit false rules a battery out; a description without "Is Present" counts as
// present.
bool isBatteryDescription(const Dictionary& description) {
    return string(description, "Type") == std::optional<std::string>("InternalBattery") &&
           boolean(description, "Is Present") != std::optional<bool>(false);
}

// ---- the Linux power supplies ----

struct Supply {
    std::string name;
    std::string folder;
    std::string type;
};

std::optional<std::string> text(const std::string& path) {
    auto line = files::readLine(path);
    if (!line) return std::nullopt;
    return std::move(*line);
}

std::optional<std::int64_t> number(const Supply& supply, const char* file) {
    return files::readInteger(supply.folder + "/" + file);
}

// Lists the supplies that bear on the machine itself. An entry without a readable type is dropped,
// and a battery without a scope file is kept. The order is that of `listFolder`, and it decides
// which battery or adapter later counts as the first. The rest of the code treats every type other
// than "Battery" as an adapter.
std::vector<Supply> supplies(std::string_view root) {
    std::vector<Supply> result;
    const std::string base = files::rooted(root, "/sys/class/power_supply");
    const auto names = files::listFolder(base);
    if (!names) return result;
    for (const auto& name : *names) {
        Supply supply{name, base + "/" + name, text(base + "/" + name + "/type").value_or("")};
        if (supply.type.empty()) continue;
        if (supply.type == "Battery" && text(supply.folder + "/scope") == std::optional<std::string>("Device")) {
            continue;  // a peripheral's battery, not the machine's
        }
        result.push_back(std::move(supply));
    }
    return result;
}

// A supply without an "online" file counts as offline. The test is for above 0, not equal to 1,
// because the kernel also uses 2 for an online supply with a programmable voltage.
bool isOnline(const Supply& supply) {
    return number(supply, "online").value_or(0) > 0;
}

// Describes the first online supply that is not a battery, and gives nothing if there is none. The
// folder name stands in for a missing model name, and "Watts" is left out unless both maxima are
// positive.
std::optional<Dictionary> adapterDetails(const std::vector<Supply>& all) {
    for (const auto& supply : all) {
        if (supply.type == "Battery" || !isOnline(supply)) continue;
        Dictionary details = Dictionary::object();
        details["Name"] = support::repairedUTF8(text(supply.folder + "/model_name").value_or(supply.name));
        const auto volts = number(supply, "voltage_max");  // µV
        const auto amps = number(supply, "current_max");   // µA
        if (volts && amps && *volts > 0 && *amps > 0) {
            // Microvolts times microamperes are 1e-12 watts: 20,000,000 and 3,250,000 give 65 W.
            // The factors are made double first, so the product cannot overflow a 64-bit integer.
            const double watts = static_cast<double>(*volts) * static_cast<double>(*amps) / 1e12;
            details["Watts"] = files::clampToInt64(std::round(watts));
        }
        return details;
    }
    return std::nullopt;
}

// Energy-based (µWh, µW) or charge-based (µAh, µA) figures of a battery.
struct Charge {
    std::optional<std::int64_t> now, full, design, rate;
};

// Takes all four figures from one family, so energy and charge units do not mix. One of
// `energy_now` and `energy_full` is enough to choose energy, even if its other figures are
// missing. The callers use ratios of these figures, which come out the same in either unit.
Charge charge(const Supply& battery) {
    Charge energy{number(battery, "energy_now"), number(battery, "energy_full"), number(battery, "energy_full_design"),
                  number(battery, "power_now")};
    if (energy.now || energy.full) return energy;
    return Charge{number(battery, "charge_now"), number(battery, "charge_full"), number(battery, "charge_full_design"),
                  number(battery, "current_now")};
}

// Amount over rate is in hours, so 30,000,000 µWh at 12,000,000 µW gives 150 minutes. The absolute
// value is there because some drivers report a negative current while discharging. A missing or
// zero rate, or an amount not above 0, gives no estimate.
std::optional<std::int64_t> minutes(double amount, std::optional<std::int64_t> rate) {
    if (!rate || *rate == 0 || !(amount > 0)) return std::nullopt;
    return files::clampToInt64(std::round(amount / std::fabs(static_cast<double>(*rate)) * 60.0));
}

}  // namespace

// Goes over the supplies twice: the first pass settles what feeds the machine, because each
// battery's "Power Source State" in the second pass repeats that one answer. Without supplies the
// result stays empty and the providing type unset.
Sources powerSources(std::string_view root) {
    Sources result;
    const auto all = supplies(root);
    if (all.empty()) return result;
    bool anyBattery = false;
    bool anyAdapter = false;
    bool adapterOnline = false;
    bool discharging = false;
    for (const auto& supply : all) {
        if (supply.type == "Battery") {
            anyBattery = true;
            if (text(supply.folder + "/status") == std::optional<std::string>("Discharging")) discharging = true;
        } else {
            anyAdapter = true;
            adapterOnline = adapterOnline || isOnline(supply);
        }
    }
    // Only a battery can feed the machine when no adapter does. A machine without one (a desktop
    // whose USB ports are listed as offline supplies) is on AC when an adapter is online, and
    // otherwise names no providing source.
    const bool onBattery = anyBattery && !adapterOnline && (discharging || anyAdapter);
    // An online adapter wins even over a battery that reports "Discharging". With an adapter
    // listed but offline the battery is the source whatever its status, while a lone battery with
    // no adapter listed must say "Discharging" to count as the source.
    if (onBattery) {
        result.providingType = "Battery Power";
    } else if (anyBattery || adapterOnline) {
        result.providingType = "AC Power";
    }

    for (const auto& supply : all) {
        if (supply.type != "Battery") continue;
        Dictionary description = Dictionary::object();
        description["Type"] = "InternalBattery";
        if (const auto present = number(supply, "present")) description["Is Present"] = *present != 0;
        const Charge figures = charge(supply);
        // The kernel's own percentage is preferred. Otherwise it is worked out: 2,400,000 of
        // 4,800,000 gives 50.
        if (const auto capacity = number(supply, "capacity")) {
            description["Current Capacity"] = *capacity;
        } else if (figures.now && figures.full && *figures.full > 0) {
            description["Current Capacity"] = files::clampToInt64(
                std::round(static_cast<double>(*figures.now) * 100.0 / static_cast<double>(*figures.full)));
        }
        // "Current Capacity" is already a percentage, so the scale `battery` divides by is fixed
        // at 100.
        description["Max Capacity"] = 100;
        const std::string status = text(supply.folder + "/status").value_or("");
        description["Is Charging"] = status == "Charging";
        description["Is Charged"] = status == "Full";
        description["Power Source State"] = onBattery ? "Battery Power" : "AC Power";
        // The kernel gives seconds and the key holds whole minutes, so 5430 becomes 90. Anything
        // under a minute becomes 0, which `battery` then leaves out. The estimate from the present
        // rate is used only when the driver has no figure of its own.
        if (const auto seconds = number(supply, "time_to_empty_now")) {
            description["Time to Empty"] = *seconds / 60;
        } else if (status == "Discharging" && figures.now) {
            if (auto m = minutes(static_cast<double>(*figures.now), figures.rate)) description["Time to Empty"] = *m;
        }
        if (const auto seconds = number(supply, "time_to_full_now")) {
            description["Time to Full Charge"] = *seconds / 60;
        } else if (status == "Charging" && figures.now && figures.full) {
            // If the present figure is at or above the full one, the difference is not positive
            // and `minutes` gives nothing.
            if (auto m =
                    minutes(static_cast<double>(*figures.full) - static_cast<double>(*figures.now), figures.rate)) {
                description["Time to Full Charge"] = *m;
            }
        }
        result.descriptions.push_back(std::move(description));
    }
    return result;
}

// Gives nothing only when no supplies are listed. A machine with adapters but no battery still
// gets a registry, holding at most the adapter's details.
std::optional<Dictionary> batteryRegistry(std::string_view root) {
    const auto all = supplies(root);
    if (all.empty()) return std::nullopt;
    Dictionary registry = Dictionary::object();
    for (const auto& supply : all) {
        if (supply.type != "Battery") continue;
        if (const auto cycles = number(supply, "cycle_count")) registry["CycleCount"] = *cycles;
        const Charge figures = charge(supply);
        // Micro-units become milli-units, 5,000,000 to 5000. Whether these are watt-hours or
        // ampere-hours depends on the driver, but `battery` uses only the ratio of the two
        // capacities.
        if (figures.design) registry["DesignCapacity"] = *figures.design / 1000;
        if (figures.full) registry["NominalChargeCapacity"] = *figures.full / 1000;
        // While the battery feeds the machine, what it gives is what the whole system draws.
        const bool discharging = text(supply.folder + "/status") == std::optional<std::string>("Discharging");
        std::optional<double> milliwatts;
        // Both branches end in milliwatts. A driver without `power_now` is covered by current
        // times voltage: 1,500,000 µA at 12,000,000 µV is 1.8e13, and divided by 1e9 that is
        // 18,000 mW.
        if (const auto power = number(supply, "power_now")) {
            milliwatts = std::fabs(static_cast<double>(*power)) / 1000.0;
        } else if (const auto current = number(supply, "current_now"), volts = number(supply, "voltage_now");
                   current && volts) {
            milliwatts = std::fabs(static_cast<double>(*current) * static_cast<double>(*volts)) / 1e9;
        }
        if (discharging && milliwatts) {
            Dictionary telemetry = Dictionary::object();
            telemetry["SystemLoad"] = files::clampToInt64(std::round(*milliwatts));
            registry["PowerTelemetryData"] = std::move(telemetry);
        }
        break;  // the first internal battery
    }
    // Stands after the loop so that the adapter is looked up whether or not a battery was found.
    if (auto details = adapterDetails(all)) registry["AdapterDetails"] = std::move(*details);
    return registry;
}

// A machine without the platform profile file reads as not being in low-power mode.
bool lowPowerMode(std::string_view root) {
    const auto profile = files::readLine(files::rooted(root, "/sys/firmware/acpi/platform_profile"));
    return profile && *profile == "low-power";
}

// Returns the highest level among the trip points reached, whatever their order; a temperature
// equal to the trip counts as reached. Both values must be in the same unit. At 85000 with
// "passive" at 80000 and "critical" at 100000 the level is 2. Trips at or below 0 are ignored, and
// types not named here add nothing.
int thermalLevel(std::int64_t temperature, const std::vector<std::pair<std::string, std::int64_t>>& trips) {
    int level = 0;
    for (const auto& [type, trip] : trips) {
        if (trip <= 0 || temperature < trip) continue;
        int reached = 0;
        if (type == "active") reached = 1;
        if (type == "passive") reached = 2;
        if (type == "hot" || type == "critical") reached = 3;
        if (reached > level) level = reached;
    }
    return level;
}

// The worst zone decides the level for the whole machine. A zone whose temperature cannot be read
// is skipped, and without any zones the level is 0.
int thermalStateValue(std::string_view root) {
    const std::string base = files::rooted(root, "/sys/class/thermal");
    const auto names = files::listFolder(base);
    if (!names) return 0;
    int level = 0;
    for (const auto& name : *names) {
        if (name.rfind("thermal_zone", 0) != 0) continue;
        const std::string zone = base + "/" + name;
        const auto temperature = files::readInteger(zone + "/temp");
        if (!temperature) continue;
        std::vector<std::pair<std::string, std::int64_t>> trips;
        // Trip points are numbered from 0, so the first index lacking a temperature or a type ends
        // the list. The bound of 64 keeps the number of file reads per zone finite.
        for (int i = 0; i < 64; ++i) {
            const std::string prefix = zone + "/trip_point_" + std::to_string(i);
            const auto trip = files::readInteger(prefix + "_temp");
            const auto type = files::readLine(prefix + "_type");
            if (!trip || !type) break;
            trips.emplace_back(*type, *trip);
        }
        level = std::max(level, thermalLevel(*temperature, trips));
    }
    return level;
}

// Turns one description, and the registry if there is one, into battery figures. Missing values
// fall back to 0 of 100 and to false, while the optional figures stay unset.
PowerState::Battery battery(const Dictionary& description, const std::optional<Dictionary>& registry) {
    PowerState::Battery result;
    const std::int64_t current = integer(description, "Current Capacity").value_or(0);
    const std::int64_t max = integer(description, "Max Capacity").value_or(100);
    if (max >= 1) {
        const double level = static_cast<double>(current) / static_cast<double>(max);
        result.level = level > 1 ? 1 : level;
    }
    result.isCharging = boolean(description, "Is Charging").value_or(false);
    result.isCharged = boolean(description, "Is Charged").value_or(false);
    const bool onBattery = string(description, "Power Source State") == std::optional<std::string>("Battery Power");
    // Each time is kept only where it has a meaning: to empty while on battery, to full while
    // charging. Values below 1 are dropped, so a remainder rounded down to 0 is not shown as a
    // time.
    if (const auto m = integer(description, "Time to Empty"); m && *m >= 1 && onBattery) result.minutesToEmpty = m;
    if (const auto m = integer(description, "Time to Full Charge"); m && *m >= 1 && result.isCharging) {
        result.minutesToFull = m;
    }
    if (registry) {
        result.cycleCount = integer(*registry, "CycleCount");
        // The nested "BatteryData" figures take precedence, and each one falls back separately to
        // the top-level key, which is where `batteryRegistry` writes it.
        const Dictionary* data = dictionary(*registry, "BatteryData");
        auto design = data ? integer(*data, "DesignCapacity") : std::nullopt;
        if (!design) design = integer(*registry, "DesignCapacity");
        auto nominal = data ? integer(*data, "NominalChargeCapacity") : std::nullopt;
        if (!nominal) nominal = integer(*registry, "NominalChargeCapacity");
        if (design && nominal && *design >= 1 && *nominal >= 1) {
            // The share of the design capacity that is left: 4500 of 5000 gives 0.9. A battery
            // that holds more than its design figure is capped at 1.
            const double capacity = static_cast<double>(*nominal) / static_cast<double>(*design);
            result.capacity = capacity > 1 ? 1 : capacity;
        }
    }
    return result;
}

// Works from its arguments alone, so it can be run on made-up dictionaries. The first battery not
// marked absent is the one reported.
PowerState state(const std::vector<Dictionary>& descriptions, const std::optional<std::string>& providingType,
                 const std::optional<Dictionary>& registry, bool isLowPowerMode, int thermalValue) {
    PowerState result;
    const Dictionary* batteryDescription = nullptr;
    for (const auto& description : descriptions) {
        if (isBatteryDescription(description)) {
            batteryDescription = &description;
            break;
        }
    }
    if (batteryDescription) result.battery = battery(*batteryDescription, registry);

    // The providing type has the last word; the battery's own state is asked only when that is
    // unset. With neither, the source is the adapter, which suits a desktop that lists no
    // supplies.
    bool onBattery = false;
    if (providingType) {
        onBattery = *providingType == "Battery Power";
    } else if (batteryDescription) {
        onBattery = string(*batteryDescription, "Power Source State") == std::optional<std::string>("Battery Power");
    }
    result.source = onBattery ? PowerState::Source::battery : PowerState::Source::adapter;

    if (registry) {
        if (const Dictionary* telemetry = dictionary(*registry, "PowerTelemetryData")) {
            // "SystemLoad" is in milliwatts, so 8500 becomes 8.5 W. A load below 1 leaves the
            // figure unset.
            if (const auto load = integer(*telemetry, "SystemLoad"); load && *load >= 1) {
                result.systemWatts = static_cast<double>(*load) / 1000.0;
            }
        }
        const Dictionary* details = dictionary(*registry, "AdapterDetails");
        // Either key is enough to report an adapter. This test only looks for presence; the typed
        // readers on the next line leave a field empty if its value has the wrong type.
        if (!onBattery && details && (entry(*details, "Name") || entry(*details, "Watts"))) {
            result.adapter = PowerState::Adapter{string(*details, "Name"), integer(*details, "Watts")};
        }
    }
    result.isLowPowerMode = isLowPowerMode;
    // The range check comes before the cast, so a value outside 0 to 3 becomes nominal. The cast
    // ties the numbers from `thermalLevel` to the order of the Thermal enumerators.
    result.thermal = thermalValue >= 0 && thermalValue < 4 ? static_cast<PowerState::Thermal>(thermalValue)
                                                           : PowerState::Thermal::nominal;
    return result;
}

PowerState read(std::string_view root) {
    auto sources = powerSources(root);
    const auto registry = batteryRegistry(root);
    return state(sources.descriptions, sources.providingType, registry, lowPowerMode(root), thermalStateValue(root));
}

}  // namespace PowerReader

void to_json(nlohmann::json& j, PowerState::Source source) {
    j = std::string(toString(source));
}

void to_json(nlohmann::json& j, PowerState::Thermal thermal) {
    j = std::string(toString(thermal));
}

}  // namespace system_monitor
