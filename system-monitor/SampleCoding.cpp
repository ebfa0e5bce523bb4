// Reading samples back from the JSON form the sampler writes.

#include <array>
#include <nlohmann/json.hpp>

#include "support/Json.h"
#include "system-monitor/ProcessFamily.h"
#include "system-monitor/SystemSampler.h"

namespace system_monitor {

namespace {

namespace json = support::json;

/// The case whose string value the JSON holds.
template <class Enum, std::size_t N>
Enum readCase(const nlohmann::json& j, const std::array<Enum, N>& cases) {
    const auto text = json::read<std::string>(j);
    for (const Enum value : cases) {
        // Matching goes through toString, so the spellings live in one place for writing and
        // reading. A case left out of the list can be written but not read back.
        if (toString(value) == text) return value;
    }
    json::fail("unknown value \"" + text + "\"");
}

/// The case at a required key.
template <class Enum, std::size_t N>
Enum caseField(const nlohmann::json& j, std::string_view key, const std::array<Enum, N>& cases) {
    // On a value that is no object, find would just return the end, and the error would speak of a
    // missing key.
    if (!j.is_object()) json::fail("expected an object");
    const auto found = j.find(key);
    if (found == j.end() || found->is_null()) throw json::DecodeError(std::string(key), "missing key");
    try {
        return readCase(*found, cases);
    } catch (const json::DecodeError& inner) {
        // Rethrown under the key's name with the inner reason kept, so the error tells which field
        // held the bad value.
        throw json::DecodeError(std::string(key), inner.reason);
    }
}

}  // namespace

void from_json(const nlohmann::json& j, MemoryPressure& pressure) {
    // A pressure level added to the enumeration has to be added to this list as well.
    pressure = readCase(j, std::array{MemoryPressure::normal, MemoryPressure::warning, MemoryPressure::critical});
}

void from_json(const nlohmann::json& j, PowerState::Source& source) {
    source = readCase(j, std::array{PowerState::Source::adapter, PowerState::Source::battery});
}

void from_json(const nlohmann::json& j, PowerState::Thermal& thermal) {
    thermal = readCase(j, std::array{PowerState::Thermal::nominal, PowerState::Thermal::fair,
                                     PowerState::Thermal::serious, PowerState::Thermal::critical});
}

void from_json(const nlohmann::json& j, NetworkInterface& value) {
    value.bsdName = json::field<std::string>(j, "bsdName");
    value.displayName = json::optionalField<std::string>(j, "displayName");
    // Unlike the display name, the kind is required: a missing or unknown one throws.
    value.kind = caseField(
        j, "kind",
        std::array{NetworkInterface::Kind::wifi, NetworkInterface::Kind::ethernet, NetworkInterface::Kind::other});
}

void from_json(const nlohmann::json& j, ProcessUsage& value) {
    value.id = json::field<std::string>(j, "id");
    // Samples written before the system's processes were called so hold "macOS" for them.
    if (const auto kind = j.find("kind"); kind != j.end() && kind->is_string() && *kind == "macOS") {
        // caseField would reject the old spelling, since no kind has it as its string.
        value.kind = ProcessUsage::Kind::system;
    } else {
        value.kind = caseField(
            j, "kind", std::array{ProcessUsage::Kind::app, ProcessUsage::Kind::system, ProcessUsage::Kind::other});
    }
    // Cleared first because value may hold the family of an earlier row, and an absent key must
    // leave none.
    value.family.reset();
    if (const auto family = json::optionalField<std::string>(j, "family")) {
        value.family = ProcessFamilies::fromRawValue(*family);
        // A family that cannot be matched fails the decoding; treating it as absent would silently
        // change what the row stands for.
        if (!value.family) throw json::DecodeError("family", "unknown value \"" + *family + "\"");
    }
    value.name = json::field<std::string>(j, "name");
    value.bundlePath = json::optionalField<std::string>(j, "bundlePath");
    value.path = json::field<std::string>(j, "path");
    value.processNames = json::field<std::vector<std::string>>(j, "processNames");
    value.processCount = json::field<std::int64_t>(j, "processCount");
    // Absent in rows made without an interval to measure, such as those of a tracker's first
    // listing.
    value.cpu = json::optionalField<double>(j, "cpu");
    value.memory = json::field<std::uint64_t>(j, "memory");
    value.icon = json::optionalField<std::string>(j, "icon");
}

void from_json(const nlohmann::json& j, SystemSample& value) {
    // Only the date is required. A sample holds just the parts that were asked for and could be
    // measured, and to_json leaves the others out.
    value.date = json::field<support::Date>(j, "date");
    value.cpu = json::optionalField<CPULoad>(j, "cpu");
    value.memory = json::optionalField<MemoryUsage>(j, "memory");
    value.network = json::optionalField<NetworkRate>(j, "network");
    value.interface = json::optionalField<NetworkInterface>(j, "interface");
    value.power = json::optionalField<PowerState>(j, "power");
    value.processes = json::optionalField<std::vector<ProcessUsage>>(j, "processes");
}

}  // namespace system_monitor
