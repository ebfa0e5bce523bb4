#pragma once
// The power reader: where the machine draws its power from, the internal battery (level, charging,
// time left, cycles, health), the system's draw in watts, the connected adapter, low power mode and
// the thermal state. Stateless.
//
// The reading is built in two steps. The Linux sources are first turned into the same
// dictionaries a power-source list and a battery controller give (`powerSources`,
// `batteryRegistry`); `state` and `battery` then read those dictionaries by their keys, so every
// rule about levels, times, capacity and adapters is one piece of code whatever the source.
//
// Linux sources (all under the root folder):
// - /sys/class/power_supply/<name>: a "Battery" whose scope is not "Device" (a mouse's battery)
//   is the internal battery; "Mains", "USB" and the other types are adapters, "online" when they
//   feed the machine. Energy is read in µWh and µW (energy_*, power_now) or, on machines that
//   report charge, in µAh and µA (charge_*, current_now).
// - /sys/firmware/acpi/platform_profile: "low-power" is low power mode.
// - /sys/class/thermal/thermal_zone*: the hottest zone against its trip points: at or past an
//   "active" trip (fans) is fair, a "passive" trip (throttling) serious, a "hot" or "critical" trip
//   critical; trip points at or below 0 are ignored.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/Fields.h"

namespace system_monitor {

/// A battery of the power state (`PowerState::Battery`). It stands outside the state so that its
/// member initializers are known where the state's own members need them (clang takes a nested
/// type with member initializers for not default-constructible inside its enclosing type).
struct PowerBattery {
    double level = 0;
    bool isCharging = false;
    bool isCharged = false;
    std::optional<std::int64_t> minutesToEmpty;
    std::optional<std::int64_t> minutesToFull;
    std::optional<std::int64_t> cycleCount;
    std::optional<double> capacity;
    friend bool operator==(const PowerBattery&, const PowerBattery&) = default;
};

struct PowerState {
    enum class Source { adapter, battery };
    enum class Thermal { nominal, fair, serious, critical };

    using Battery = PowerBattery;

    struct Adapter {
        std::optional<std::string> name;
        std::optional<std::int64_t> watts;
        friend bool operator==(const Adapter&, const Adapter&) = default;
    };

    Source source = Source::adapter;
    std::optional<Battery> battery;
    std::optional<double> systemWatts;
    std::optional<Adapter> adapter;
    bool isLowPowerMode = false;
    Thermal thermal = Thermal::nominal;

    friend bool operator==(const PowerState&, const PowerState&) = default;
};

std::string_view toString(PowerState::Source source);
std::string_view toString(PowerState::Thermal thermal);
/// JSON: the string values.
void to_json(nlohmann::json& j, PowerState::Source source);
void to_json(nlohmann::json& j, PowerState::Thermal thermal);
void from_json(const nlohmann::json& j, PowerState::Source& source);
void from_json(const nlohmann::json& j, PowerState::Thermal& thermal);

namespace PowerReader {

/// A power source description or the battery controller's properties: a JSON object whose values
/// are booleans, integers, strings or nested objects. A value of another type counts as missing.
using Dictionary = nlohmann::json;

struct Sources {
    std::vector<Dictionary> descriptions;
    std::optional<std::string> providingType;  // "AC Power" or "Battery Power"
};

/// One reading of the machine's power.
PowerState read(std::string_view root = "/");

/// The power supplies as descriptions, and the type of the source now providing power (absent
/// when the machine lists no power supply).
Sources powerSources(std::string_view root = "/");
/// The battery controller's properties ("CycleCount", "DesignCapacity", "NominalChargeCapacity",
/// "PowerTelemetryData" → "SystemLoad" in mW, "AdapterDetails" → "Name", "Watts"); absent when the
/// machine lists no power supply.
std::optional<Dictionary> batteryRegistry(std::string_view root = "/");
/// Whether the platform profile asks for low power.
bool lowPowerMode(std::string_view root = "/");
/// The thermal state's value, 0 (nominal) to 3 (critical).
int thermalStateValue(std::string_view root = "/");
/// The level of one zone: 0 to 3 from its temperature and its (type, temperature) trip points.
int thermalLevel(std::int64_t temperature, const std::vector<std::pair<std::string, std::int64_t>>& trips);

/// The battery as the description and the controller's properties tell it.
PowerState::Battery battery(const Dictionary& description, const std::optional<Dictionary>& registry);
/// The state from its sources; a thermal value outside 0 to 3 reads as nominal.
PowerState state(const std::vector<Dictionary>& descriptions, const std::optional<std::string>& providingType,
                 const std::optional<Dictionary>& registry, bool isLowPowerMode, int thermalValue);

}  // namespace PowerReader

}  // namespace system_monitor

PARDLE_FIELDS(system_monitor::PowerState::Battery, level, isCharging, isCharged, minutesToEmpty, minutesToFull,
              cycleCount, capacity);
PARDLE_FIELDS(system_monitor::PowerState::Adapter, name, watts);
PARDLE_FIELDS(system_monitor::PowerState, source, battery, systemWatts, adapter, isLowPowerMode, thermal);
