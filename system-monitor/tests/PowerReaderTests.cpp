/*
 * Checks how battery descriptions, a registry object and Linux power supply files become one
 * PowerState. The first tests hand JSON straight to PowerReader::state and PowerReader::battery,
 * and a separate table covers the thermal level. The later ones write sysfs files below a fixture
 * root and call PowerReader::read, with PowerReader::powerSources checked on its own as the step
 * that names the providing source and lists the batteries. Much of the checking is about which
 * source wins and which figures must stay empty instead of being invented.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "system-monitor/PowerReader.h"
#include "system-monitor/tests/Fixture.h"

using namespace system_monitor;
using system_monitor_tests::FixtureRoot;
using Json = nlohmann::json;

namespace {

// Builds a half-charged internal battery, 50 of 100. Entries in extra replace defaults with the
// same key and add the others, so a case names just what it is about. There is no power source
// state by default, which matters for the time to empty.
Json battery(Json extra = Json::object()) {
    Json d = {{"Type", "InternalBattery"}, {"Current Capacity", 50}, {"Max Capacity", 100}};
    d.update(extra);
    return d;
}

// Builds the expected battery from positional values, so the argument order must match the field
// order of PowerState::Battery. The level is a fraction from 0 to 1, the times are minutes, and
// capacity is the health fraction, not the charge.
PowerState::Battery b(double level, bool charging = false, bool charged = false,
                      std::optional<std::int64_t> toEmpty = std::nullopt,
                      std::optional<std::int64_t> toFull = std::nullopt,
                      std::optional<std::int64_t> cycles = std::nullopt,
                      std::optional<double> capacity = std::nullopt) {
    return PowerState::Battery{level, charging, charged, toEmpty, toFull, cycles, capacity};
}

}  // namespace

TEST(PowerReader, StateFromDescriptions) {
    // SystemLoad is in milliwatts, so 12500 is expected as 12.5 W.
    const Json registry = {{"CycleCount", 321},
                           {"BatteryData", {{"DesignCapacity", 5000}, {"NominalChargeCapacity", 4500}}},
                           {"DesignCapacity", 1},
                           {"PowerTelemetryData", {{"SystemLoad", 12500}}},
                           {"AdapterDetails", {{"Name", "96W USB-C Power Adapter"}, {"Watts", 96}}}};
    using Source = PowerState::Source;
    // One set of inputs with the parts of the state it must produce. An empty providing or
    // registry means that the system gave no such answer, which is different from an object that
    // lacks the wanted entries.
    struct Case {
        const char* name;
        std::vector<Json> descriptions;
        std::optional<std::string> providing;
        std::optional<Json> registry;
        Source source;
        bool hasBattery;
        std::optional<double> watts;
        std::optional<PowerState::Adapter> adapter;
    };
    const PowerState::Adapter adapter{"96W USB-C Power Adapter", 96};
    // The source is taken from the providing type first, then from the battery's own state, and is
    // the adapter if neither speaks. The adapter details are reported just while the adapter is
    // the source: the two battery rows use the same registry and expect no adapter. System watts
    // don't depend on the source. A mistyped entry such as Watts "many" is dropped while the name
    // beside it is kept, and details with neither entry give no adapter at all.
    const std::vector<Case> cases = {
        {"desktop without battery or providing type",
         {},
         std::nullopt,
         registry,
         Source::adapter,
         false,
         12.5,
         adapter},
        {"desktop without registry",
         {},
         std::nullopt,
         std::nullopt,
         Source::adapter,
         false,
         std::nullopt,
         std::nullopt},
        {"providing type wins over the battery's own state",
         {battery({{"Power Source State", "AC Power"}})},
         "Battery Power",
         registry,
         Source::battery,
         true,
         12.5,
         std::nullopt},
        {"without providing type the battery's state decides",
         {battery({{"Power Source State", "Battery Power"}})},
         std::nullopt,
         registry,
         Source::battery,
         true,
         12.5,
         std::nullopt},
        {"on adapter", {battery()}, "AC Power", registry, Source::adapter, true, 12.5, adapter},
        {"a battery that is not present is skipped",
         {battery({{"Is Present", false}})},
         "AC Power",
         registry,
         Source::adapter,
         false,
         12.5,
         adapter},
        {"an adapter with only a name",
         {},
         "AC Power",
         Json{{"AdapterDetails", {{"Name", "AC"}, {"Watts", "many"}}}},
         Source::adapter,
         false,
         std::nullopt,
         PowerState::Adapter{"AC", std::nullopt}},
        {"adapter details with neither entry",
         {},
         "AC Power",
         Json{{"AdapterDetails", {{"Other", 1}}}},
         Source::adapter,
         false,
         std::nullopt,
         std::nullopt},
        {"no system load below 1 mW",
         {},
         "AC Power",
         Json{{"PowerTelemetryData", {{"SystemLoad", 0}}}},
         Source::adapter,
         false,
         std::nullopt,
         std::nullopt},
    };
    for (const auto& c : cases) {
        // Low power mode and the thermal value 2 are the same for each row, so the checks below
        // also show that neither depends on the battery, the source or the registry.
        const auto state = PowerReader::state(c.descriptions, c.providing, c.registry, true, 2);
        EXPECT_EQ(state.source, c.source) << c.name;
        EXPECT_EQ(state.battery.has_value(), c.hasBattery) << c.name;
        EXPECT_EQ(state.systemWatts, c.watts) << c.name;
        EXPECT_EQ(state.adapter, c.adapter) << c.name;
        EXPECT_TRUE(state.isLowPowerMode) << c.name;
        EXPECT_EQ(state.thermal, PowerState::Thermal::serious) << c.name;
    }
    // A later present battery is used when the first is not present.
    const auto state = PowerReader::state(
        {battery({{"Is Present", false}, {"Current Capacity", 10}}), battery({{"Current Capacity", 80}})}, "AC Power",
        std::nullopt, false, 0);
    ASSERT_TRUE(state.battery);
    EXPECT_DOUBLE_EQ(state.battery->level, 0.8);
    // Values just outside 0 to 3, and one far outside, fall back to nominal instead of being cast
    // to a level that does not exist.
    for (const int value : {-1, 4, 99}) {
        EXPECT_EQ(PowerReader::state({}, std::nullopt, std::nullopt, false, value).thermal,
                  PowerState::Thermal::nominal);
    }
}

TEST(PowerReader, BatteryFromDescriptionAndRegistry) {
    struct Case {
        const char* name;
        Json description;
        std::optional<Json> registry;
        PowerState::Battery expected;
    };
    const Json onBattery = {{"Power Source State", "Battery Power"}};
    // The level is current / max, held within 0 and 1: 120 / 100 gives 1.0, and a max of 0 gives
    // 0.0 instead of a division by zero. Time to empty needs the battery as source, and time to
    // full needs charging, so a stale figure for the other direction is dropped. Health is nominal
    // / design capacity, 3000 / 4000 = 0.75, with the battery data preferred over the top level.
    // There 5000 / 4000 = 1.25 is capped at 1.0, and a design capacity of 0 gives no health.
    const std::vector<Case> cases = {
        {"charge above max is capped", battery({{"Current Capacity", 120}}), std::nullopt, b(1.0)},
        {"max capacity 0", battery({{"Max Capacity", 0}}), std::nullopt, b(0.0)},
        {"missing max counts as 100", Json{{"Current Capacity", 25}}, std::nullopt, b(0.25)},
        {"time to empty on battery",
         battery({{"Power Source State", "Battery Power"}, {"Time to Empty", 90}, {"Time to Full Charge", 30}}),
         std::nullopt, b(0.5, false, false, 90)},
        {"time to empty while on the adapter is dropped", battery({{"Time to Empty", 90}}), std::nullopt, b(0.5)},
        {"time to full while charging", battery({{"Is Charging", true}, {"Time to Full Charge", 30}}), std::nullopt,
         b(0.5, true, false, std::nullopt, 30)},
        {"times of 0 or less give neither",
         battery({{"Power Source State", "Battery Power"},
                  {"Is Charging", true},
                  {"Time to Empty", 0},
                  {"Time to Full Charge", -1}}),
         std::nullopt, b(0.5, true)},
        {"mistyped keys count as missing", battery({{"Is Charging", "yes"}, {"Current Capacity", "50"}}), std::nullopt,
         b(0.0)},
        {"health from the battery data", battery(),
         Json{{"CycleCount", 12}, {"BatteryData", {{"DesignCapacity", 4000}, {"NominalChargeCapacity", 3000}}}},
         b(0.5, false, false, std::nullopt, std::nullopt, 12, 0.75)},
        {"top-level capacities when the battery data lacks them", battery(),
         Json{{"BatteryData", Json::object()}, {"DesignCapacity", 4000}, {"NominalChargeCapacity", 5000}},
         b(0.5, false, false, std::nullopt, std::nullopt, std::nullopt, 1.0)},
        {"design capacity 0 gives no health", battery(), Json{{"DesignCapacity", 0}, {"NominalChargeCapacity", 5000}},
         b(0.5)},
    };
    for (const auto& c : cases) EXPECT_EQ(PowerReader::battery(c.description, c.registry), c.expected) << c.name;
}

TEST(PowerReader, ThermalLevelFromTripPoints) {
    // Temperatures are in thousandths of a degree Celsius, as sysfs gives them. The last trip
    // point, active at 0, must be ignored: otherwise 30000 would already count as level 1.
    const std::vector<std::pair<std::string, std::int64_t>> trips = {
        {"active", 60000}, {"passive", 80000}, {"hot", 95000}, {"critical", 105000}, {"active", 0}};
    // A trip point is reached at its exact value, so 79999 is still level 1 and 80000 is level 2.
    // The highest point reached decides, and critical adds nothing above hot: 120000 gives 3, just
    // like 95000.
    const std::vector<std::pair<std::int64_t, int>> cases = {{30000, 0}, {60000, 1},  {79999, 1}, {80000, 2},
                                                             {95000, 3}, {120000, 3}, {-5000, 0}};
    for (const auto& [temperature, level] : cases) {
        EXPECT_EQ(PowerReader::thermalLevel(temperature, trips), level) << temperature;
    }
}

TEST(PowerReader, LaptopOnBatteryFromPowerSupplies) {
    FixtureRoot root;
    // Writes one attribute of a power supply with a newline at its end, as sysfs does.
    const auto write = [&](const std::string& supply, const std::string& file, const std::string& value) {
        root.write("/sys/class/power_supply/" + supply + "/" + file, value + "\n");
    };
    write("AC", "type", "Mains");
    // The adapter is listed but offline, so the battery must be named as the source.
    write("AC", "online", "0");
    write("BAT0", "type", "Battery");
    write("BAT0", "present", "1");
    write("BAT0", "status", "Discharging");
    // The percentage agrees with the energy figures below, 32 / 50 = 0.64, so the expected level
    // does not depend on which of the two is used.
    write("BAT0", "capacity", "64");
    write("BAT0", "energy_now", "32000000");  // µWh
    write("BAT0", "energy_full", "50000000");
    write("BAT0", "energy_full_design", "57000000");
    write("BAT0", "power_now", "8000000");  // µW
    write("BAT0", "cycle_count", "210");
    write("hid-mouse-battery", "type", "Battery");  // a peripheral: never the internal battery
    // The scope marks this as the battery of a device. Taken for the internal one, it would give a
    // level of 0.05.
    write("hid-mouse-battery", "scope", "Device");
    write("hid-mouse-battery", "capacity", "5");
    root.write("/sys/firmware/acpi/platform_profile", "low-power\n");
    // 85000 lies above the passive trip point at 80000, which gives level 2, serious.
    root.write("/sys/class/thermal/thermal_zone0/temp", "85000\n");
    root.write("/sys/class/thermal/thermal_zone0/trip_point_0_temp", "80000\n");
    root.write("/sys/class/thermal/thermal_zone0/trip_point_0_type", "passive\n");
    // This zone has no trip points, so its temperature can't raise or lower the result of the
    // other zone.
    root.write("/sys/class/thermal/thermal_zone1/temp", "40000\n");

    const auto state = PowerReader::read(root.path());
    EXPECT_EQ(state.source, PowerState::Source::battery);
    ASSERT_TRUE(state.battery);
    EXPECT_DOUBLE_EQ(state.battery->level, 0.64);
    EXPECT_FALSE(state.battery->isCharging);
    EXPECT_EQ(state.battery->minutesToEmpty, 240);  // 32 Wh at 8 W
    // The battery is discharging, so a time to full would have no meaning.
    EXPECT_EQ(state.battery->minutesToFull, std::nullopt);
    EXPECT_EQ(state.battery->cycleCount, 210);
    ASSERT_TRUE(state.battery->capacity);
    // Health compares the full energy with the design energy, not with the present charge. 50 / 57
    // has no exact double, hence the tolerance.
    EXPECT_NEAR(*state.battery->capacity, 50.0 / 57.0, 1e-9);
    // While discharging, the battery feeds the whole machine, so its 8000000 µW are the system's
    // draw.
    EXPECT_EQ(state.systemWatts, 8.0);
    EXPECT_EQ(state.adapter, std::nullopt);
    EXPECT_TRUE(state.isLowPowerMode);
    EXPECT_EQ(state.thermal, PowerState::Thermal::serious);
}

TEST(PowerReader, LaptopChargingAndDesktop) {
    FixtureRoot root;
    const auto write = [&](const std::string& supply, const std::string& file, const std::string& value) {
        root.write("/sys/class/power_supply/" + supply + "/" + file, value + "\n");
    };
    // A USB supply that is online counts as the adapter, with no Mains entry needed.
    write("ucsi-source-psy-1", "type", "USB");
    write("ucsi-source-psy-1", "online", "1");
    write("ucsi-source-psy-1", "voltage_max", "20000000");  // µV
    write("ucsi-source-psy-1", "current_max", "3250000");   // µA
    write("BAT1", "type", "Battery");
    write("BAT1", "status", "Charging");
    // This battery reports charge instead of energy and has neither a capacity nor a present file.
    // The level then comes from 2000000 / 4000000 = 0.5, and the missing present file does not
    // make it absent.
    write("BAT1", "charge_now", "2000000");  // µAh
    write("BAT1", "charge_full", "4000000");
    write("BAT1", "current_now", "1000000");  // µA
    const auto charging = PowerReader::read(root.path());
    EXPECT_EQ(charging.source, PowerState::Source::adapter);
    ASSERT_TRUE(charging.battery);
    EXPECT_DOUBLE_EQ(charging.battery->level, 0.5);
    EXPECT_TRUE(charging.battery->isCharging);
    // The 2000000 µAh still to charge, at 1000000 µA, take 2 hours.
    EXPECT_EQ(charging.battery->minutesToFull, 120);
    // The watts are the product of the two maxima, 20 V times 3.25 A = 65 W, and the name is that
    // of the supply's folder.
    EXPECT_EQ(charging.adapter, (PowerState::Adapter{"ucsi-source-psy-1", 65}));
    EXPECT_EQ(charging.systemWatts, std::nullopt) << "the adapter feeds the machine; its draw is unknown";

    FixtureRoot desktop;
    // An empty root must give exactly the default state, so missing files may not leave a trace in
    // any compared field.
    EXPECT_EQ(PowerReader::read(desktop.path()), PowerState{});
}

// A machine without a battery is never on battery power, whatever its offline supplies say.
TEST(PowerReader, NoBatteryIsNeverBatteryPower) {
    using Supplies = std::vector<std::tuple<std::string, std::string, std::string>>;  // supply, type, online
    // One set of supplies with what powerSources and read must make of it. An empty online text
    // means that the file is not written, which is a different input from "0". An Adapter with {}
    // as its second value has a name but no known watts.
    const struct {
        const char* label;
        Supplies supplies;
        std::optional<std::string> providingType;
        std::optional<PowerState::Adapter> adapter;
    } cases[] = {
        {"an offline USB port", {{"ucsi-source-psy-1", "USB", "0"}}, std::nullopt, std::nullopt},
        {"offline Mains and USB", {{"AC", "Mains", "0"}, {"usb0", "USB", "0"}}, std::nullopt, std::nullopt},
        {"Mains online", {{"AC", "Mains", "1"}, {"usb0", "USB", "0"}}, "AC Power", PowerState::Adapter{"AC", {}}},
        {"a supply without an online file", {{"usb0", "USB", ""}}, std::nullopt, std::nullopt},
        {"no supplies at all", {}, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        FixtureRoot root;
        // Creates the power supply folder even for the row without supplies, so that row tests an
        // empty list and not a missing folder. The .keep entry is a plain file without a type and
        // must not be taken for a supply.
        root.write("/sys/class/power_supply/.keep", "");
        for (const auto& [supply, type, online] : c.supplies) {
            root.write("/sys/class/power_supply/" + supply + "/type", type + "\n");
            if (!online.empty()) root.write("/sys/class/power_supply/" + supply + "/online", online + "\n");
        }
        // The intermediate result is checked too, because read alone could not show whether the
        // adapter was really found online or is just the fallback for an empty providing type.
        // Offline supplies must leave the type empty here instead of naming the battery.
        const auto sources = PowerReader::powerSources(root.path());
        EXPECT_EQ(sources.providingType, c.providingType) << c.label;
        // Descriptions are made for batteries, so Mains and USB supplies add none.
        EXPECT_TRUE(sources.descriptions.empty()) << c.label;
        const auto state = PowerReader::read(root.path());
        EXPECT_EQ(state.source, PowerState::Source::adapter) << c.label;
        EXPECT_EQ(state.battery, std::nullopt) << c.label;
        // An offline supply is not reported as an adapter, although the source is the adapter in
        // each row.
        EXPECT_EQ(state.adapter, c.adapter) << c.label;
    }

    // With a battery, offline adapters still mean the battery feeds the machine.
    FixtureRoot laptop;
    laptop.write("/sys/class/power_supply/usb0/type", "USB\n");
    laptop.write("/sys/class/power_supply/usb0/online", "0\n");
    laptop.write("/sys/class/power_supply/BAT0/type", "Battery\n");
    // This status says neither charging nor discharging, so the battery as source has to follow
    // from the offline USB supply together with the presence of a battery.
    laptop.write("/sys/class/power_supply/BAT0/status", "Unknown\n");
    EXPECT_EQ(PowerReader::powerSources(laptop.path()).providingType, std::optional<std::string>("Battery Power"));
    // The same answer has to survive the whole path: powerSources names the battery, and read
    // turns that into the source.
    EXPECT_EQ(PowerReader::read(laptop.path()).source, PowerState::Source::battery);
}
