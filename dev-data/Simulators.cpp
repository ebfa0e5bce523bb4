/*
 * Lists simulator devices and runtimes by running "xcrun simctl" through a ToolQuery and parsing
 * its JSON, and describes the commands that would delete them. simulators needs the device listing
 * but treats the runtime listing as optional. The parsers check the shape of the whole document
 * before they build a record, then read single fields leniently through the small member helpers.
 * The delete functions return a ToolAction, or none when a precondition fails; they run nothing
 * themselves.
 */
#include "dev-data/Simulators.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "dev-data/Text.h"
#include "support/Paths.h"

namespace dev_data {

using nlohmann::json;

namespace {

// The pointer leads into object and lasts only as long as it does. A key whose value is JSON null
// gives a non-null pointer, so callers can tell it from a missing key.
const json* member(const json& object, const char* key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// A value of another type is treated like a missing key, so one odd field does not spoil the
// record.
std::optional<std::string> textMember(const json& object, const char* key) {
    const json* value = member(object, key);
    if (!value || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<bool> boolMember(const json& object, const char* key) {
    const json* value = member(object, key);
    if (!value || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

/// A JSON number as an unsigned 64-bit byte count: integers as they are (negatives 0), fractions
/// cut toward zero and held inside the range.
std::optional<std::uint64_t> byteCountMember(const json& object, const char* key) {
    const json* value = member(object, key);
    // None stands for an unknown size, which differs from a known size of 0, such as the one
    // returned for negative numbers.
    if (!value || !value->is_number()) return std::nullopt;
    // Tested first because is_number_integer also accepts unsigned numbers, and those above
    // INT64_MAX would turn negative in the signed branch.
    if (value->is_number_unsigned()) return value->get<std::uint64_t>();
    if (value->is_number_integer()) {
        auto v = value->get<std::int64_t>();
        return v < 0 ? 0 : static_cast<std::uint64_t>(v);
    }
    double d = value->get<double>();
    if (!(d > 0)) return 0;
    // 2^64 is the first value that does not fit; the cast below would be undefined from there on.
    if (d >= 18446744073709551616.0) return UINT64_MAX;
    return static_cast<std::uint64_t>(d);
}

support::Result<json, SimulatorParser::Error> readDocument(std::string_view bytes) {
    json document = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    // A bare value such as 42 is valid JSON but is refused as notJSON. An array passes here and is
    // then reported as malformed by devices and runtimes, which both want an object.
    if (document.is_discarded() || !(document.is_object() || document.is_array())) {
        return support::unexpected(SimulatorParser::Error{SimulatorParser::Error::Kind::notJSON, "not JSON"});
    }
    return document;
}

support::Unexpected<SimulatorParser::Error> malformed() {
    return support::unexpected(SimulatorParser::Error{SimulatorParser::Error::Kind::malformed, "Malformed"});
}

// Leaves out empty pieces, so "a..b" gives "a" and "b", and empty text gives no pieces at all. The
// views point into text, which must outlive them.
std::vector<std::string_view> splitDropping(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find(separator, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

}  // namespace

std::optional<std::string> SimulatorDevice::folder() const {
    if (!dataPath) return std::nullopt;
    return support::deletingLastPathComponent(*dataPath);
}

std::optional<ToolAction> SimulatorDevice::deleteAction(std::optional<std::uint64_t> measuredBytes) const {
    // No action without a proper UUID, since it becomes a command argument, nor while the device
    // is booted. The dataPath test also guarantees that folder() has a value, which *place below
    // relies on.
    if (!ToolAction::isUUID(udid) || state == "Booted" || !dataPath) return std::nullopt;
    auto place = folder();
    return ToolAction{{"xcrun", "simctl", "delete", udid},
                      std::string(RuleIDs::simulatorDevices),
                      name + " (" + runtimeName + ")",
                      *place,
                      place,
                      measuredBytes ? *measuredBytes : dataSize.value_or(0),
                      rules::Rule::Safety::caveat};
}

std::string SimulatorRuntime::title() const {
    return platform + " " + version;
}

std::optional<ToolAction> SimulatorRuntime::deleteAction() const {
    // isDeletable is false unless the listing said otherwise, so a runtime with no such field gets
    // no action.
    if (!isDeletable || !ToolAction::isUUID(identifier)) return std::nullopt;
    // Shows the mount point if there is one, else the image, else the general volumes folder.
    // imagePath is also passed on separately and may be empty.
    std::string path = mountPath ? *mountPath : imagePath ? *imagePath : "/Library/Developer/CoreSimulator/Volumes";
    std::string name = title();
    if (build) name += " (" + *build + ")";
    return ToolAction{{"xcrun", "simctl", "runtime", "delete", identifier},
                      std::string(RuleIDs::simulatorRuntimes),
                      std::move(name),
                      std::move(path),
                      imagePath,
                      bytes.value_or(0),
                      rules::Rule::Safety::caveat};
}

std::vector<SimulatorDevice> Simulators::unavailableDevices() const {
    std::vector<SimulatorDevice> result;
    for (const auto& device : devices)
        if (!device.isAvailable) result.push_back(device);
    return result;
}

// Compares the runtime's runtimeIdentifier, not its identifier, because devices carry the former
// as the key of their group. A runtime without one counts no devices.
std::int64_t Simulators::deviceCount(const SimulatorRuntime& runtime) const {
    if (!runtime.runtimeIdentifier) return 0;
    return std::count_if(devices.begin(), devices.end(), [&](const SimulatorDevice& device) {
        return device.runtimeIdentifier == *runtime.runtimeIdentifier;
    });
}

// The command names no device: simctl itself picks those that are unavailable. The list given here
// decides only whether the action is offered and what size it shows.
std::optional<ToolAction> Simulators::deleteUnavailableAction(
    const std::vector<SimulatorDevice>& devices, const std::string& path, const std::string& title,
    const std::function<std::optional<std::uint64_t>(const SimulatorDevice&)>& size) {
    // Kept apart from bytes because unavailable devices may add up to 0 bytes and must still lead
    // to an action.
    bool any = false;
    std::uint64_t bytes = 0;
    for (const auto& device : devices) {
        if (device.isAvailable) continue;
        any = true;
        // The size function may be empty. Then, or when it has no answer for a device, the
        // reported dataSize is used.
        std::optional<std::uint64_t> measured = size ? size(device) : std::nullopt;
        std::uint64_t add = measured ? *measured : device.dataSize.value_or(0);
        // Stops at UINT64_MAX instead of wrapping round to a small total.
        bytes = add > UINT64_MAX - bytes ? UINT64_MAX : bytes + add;
    }
    if (!any) return std::nullopt;
    return ToolAction{{"xcrun", "simctl", "delete", "unavailable"},
                      std::string(RuleIDs::simulatorDevices),
                      title,
                      path,
                      path,
                      bytes,
                      rules::Rule::Safety::caveat};
}

namespace SimulatorParser {

// Takes the part after the last dot and reads its first dash as a space and later ones as dots:
// "com.apple.CoreSimulator.SimRuntime.iOS-17-2" becomes "iOS-17-2" and then "iOS 17.2". "xrOS-1-0"
// becomes "visionOS 1.0".
std::string runtimeName(std::string_view identifier) {
    auto dotted = splitDropping(identifier, '.');
    std::string_view last = dotted.empty() ? identifier : dotted.back();
    auto pieces = splitDropping(last, '-');
    // Reached when the part is empty or made of dashes only; it is returned as it is, since there
    // is no front piece to read.
    if (pieces.empty()) return std::string(last);
    std::string name(pieces.front());
    if (name == "xrOS") name = "visionOS";
    if (pieces.size() == 1) return name;
    name += ' ';
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        if (i > 1) name += '.';
        name += pieces[i];
    }
    return name;
}

// A known platform identifier decides. Otherwise the first word of the runtime's name is used, so
// an identifier ending in "tvOS-17-0" gives "tvOS", and without a runtime identifier the answer is
// "Simulator".
std::string platform(const std::optional<std::string>& platformIdentifier,
                     const std::optional<std::string>& runtimeIdentifier) {
    if (platformIdentifier) {
        static const std::pair<std::string_view, std::string_view> table[] = {
            {"com.apple.platform.iphonesimulator", "iOS"},
            {"com.apple.platform.appletvsimulator", "tvOS"},
            {"com.apple.platform.watchsimulator", "watchOS"},
            {"com.apple.platform.xrsimulator", "visionOS"},
        };
        for (const auto& [identifier, name] : table)
            if (*platformIdentifier == identifier) return std::string(name);
    }
    if (!runtimeIdentifier) return "Simulator";
    std::string name = runtimeName(*runtimeIdentifier);
    auto pieces = splitDropping(name, ' ');
    if (pieces.empty()) return *runtimeIdentifier;
    return std::string(pieces.front());
}

// Accepts a null pointer so that the result of member can be passed straight in. The shortest form
// let through, such as "2024-05-01T10:20:30Z", has 20 characters.
std::optional<support::Date> date(const json* value) {
    if (!value || !value->is_string()) return std::nullopt;
    const auto& textValue = value->get_ref<const std::string&>();
    // The default internet date-time form: no fractional seconds.
    if (textValue.find('.') != std::string::npos || textValue.size() < 20) return std::nullopt;
    return support::parseISO8601(textValue);
}

support::Result<std::vector<SimulatorDevice>, Error> devices(std::string_view bytes) {
    auto read = readDocument(bytes);
    if (!read) return support::unexpected(read.error());
    const json& document = *read;
    if (!document.is_object()) return malformed();
    auto groups = document.find("devices");
    if (groups == document.end() || !groups->is_object()) return malformed();
    // Checks every group and device before any is converted, so a single entry of the wrong type
    // makes the whole listing malformed and no partial list is returned.
    for (const auto& [key, group] : groups->items()) {
        if (!group.is_array()) return malformed();
        for (const auto& device : group)
            if (!device.is_object()) return malformed();
    }
    std::vector<SimulatorDevice> result;
    for (const auto& [key, group] : groups->items()) {
        for (const auto& object : group) {
            auto udid = textMember(object, "udid");
            auto name = textMember(object, "name");
            // A device without an identifier or a name is left out, unlike a wrongly shaped one,
            // which fails the listing.
            if (!udid || !name) continue;
            SimulatorDevice device;
            device.udid = *udid;
            device.name = *name;
            // The runtime comes from the key of the group that holds the device.
            device.runtimeIdentifier = key;
            device.runtimeName = runtimeName(key);
            device.state = textMember(object, "state").value_or("");
            // Missing means available, so a device counts as unavailable only when the listing
            // says so.
            device.isAvailable = boolMember(object, "isAvailable").value_or(true);
            device.availabilityError = textMember(object, "availabilityError");
            const json* used = member(object, "lastUsedAt");
            // Falls back to the last boot only when "lastUsedAt" is absent. If it is present but
            // null or unreadable, the device has no date.
            device.lastUsed = used ? date(used) : date(member(object, "lastBootedAt"));
            device.dataPath = textMember(object, "dataPath");
            device.dataSize = byteCountMember(object, "dataPathSize");
            result.push_back(std::move(device));
        }
    }
    // Names compare as plain text, so "iOS 17.2" comes before "iOS 9.0"; the udid settles devices
    // that share runtime and name.
    std::stable_sort(result.begin(), result.end(), [](const SimulatorDevice& a, const SimulatorDevice& b) {
        if (a.runtimeName != b.runtimeName) return a.runtimeName < b.runtimeName;
        if (a.name != b.name) return a.name < b.name;
        return a.udid < b.udid;
    });
    return result;
}

SimulatorRuntime runtime(const std::string& key, const json& object) {
    SimulatorRuntime runtime;
    // The key of the outer object stands in when the entry has no identifier. Whichever is used
    // must pass the UUID check in deleteAction.
    runtime.identifier = textMember(object, "identifier").value_or(key);
    runtime.runtimeIdentifier = textMember(object, "runtimeIdentifier");
    runtime.platform = platform(textMember(object, "platformIdentifier"), runtime.runtimeIdentifier);
    runtime.version = textMember(object, "version").value_or("");
    runtime.build = textMember(object, "build");
    runtime.kind = textMember(object, "kind");
    runtime.state = textMember(object, "state");
    runtime.isDeletable = boolMember(object, "deletable").value_or(false);
    runtime.bytes = byteCountMember(object, "sizeBytes");
    runtime.lastUsed = date(member(object, "lastUsedAt"));
    runtime.imagePath = textMember(object, "path");
    runtime.mountPath = textMember(object, "mountPath");
    return runtime;
}

support::Result<std::vector<SimulatorRuntime>, Error> runtimes(std::string_view bytes) {
    auto read = readDocument(bytes);
    if (!read) return support::unexpected(read.error());
    const json& document = *read;
    if (!document.is_object()) return malformed();
    // Each top-level value must be an object, or the listing is refused as a whole. An empty
    // document is fine and gives an empty list.
    for (const auto& [key, value] : document.items())
        if (!value.is_object()) return malformed();
    std::vector<SimulatorRuntime> result;
    for (const auto& [key, value] : document.items()) result.push_back(runtime(key, value));
    std::stable_sort(result.begin(), result.end(), [](const SimulatorRuntime& a, const SimulatorRuntime& b) {
        if (a.platform != b.platform) return a.platform < b.platform;
        if (a.version != b.version) return a.version < b.version;
        return a.identifier < b.identifier;
    });
    return result;
}

}  // namespace SimulatorParser

support::Result<Simulators, ToolQuery::Failure> simulators(const ToolQuery& query, std::stop_token stop) {
    auto listed = query.run({"xcrun", "simctl", "list", "devices", "--json"}, stop);
    if (!listed) return support::unexpected(listed.error());
    auto devices = SimulatorParser::devices(*listed);
    // The command ran but its output could not be used, so the failure carries the beginning of
    // that output to show what came back.
    if (!devices) {
        return support::unexpected(
            ToolQuery::Failure::failed(0, text::firstCharacters(*listed, ToolQuery::tailCharacters)));
    }
    Simulators result;
    result.devices = std::move(devices).value();
    auto runtimeList = query.run({"xcrun", "simctl", "runtime", "list", "--json"}, stop);
    // A failed or unreadable runtime listing leaves runtimes empty and keeps the devices, so an
    // empty list does not prove that no runtime is installed.
    if (runtimeList) {
        if (auto runtimes = SimulatorParser::runtimes(*runtimeList)) result.runtimes = std::move(runtimes).value();
    }
    return result;
}

}  // namespace dev_data
