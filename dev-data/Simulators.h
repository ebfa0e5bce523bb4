#pragma once
// Simulated devices and simulator runtimes as the simulator tool ("xcrun simctl") reports them in
// JSON, and that tool's own delete commands as tool actions. Nothing here reads the disk.

#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "dev-data/ToolAction.h"
#include "dev-data/ToolQuery.h"
#include "support/Date.h"
#include "support/Result.h"

namespace dev_data {

struct SimulatorDevice {
    std::string udid;
    std::string name;
    std::string runtimeIdentifier;  ///< the key of the runtime group the device stands in
    std::string runtimeName;        ///< SimulatorParser::runtimeName of runtimeIdentifier
    std::string state;              ///< as written; empty when missing
    bool isAvailable = true;        ///< true when missing
    std::optional<std::string> availabilityError;
    std::optional<support::Date> lastUsed;
    std::optional<std::string> dataPath;
    std::optional<std::uint64_t> dataSize;

    bool isBooted() const { return state == "Booted"; }
    /// dataPath without its last component (the device's own folder).
    std::optional<std::string> folder() const;
    /// "xcrun simctl delete <udid>" for a device that is not booted, has a data path and a
    /// well-formed identifier. Bytes: the given count, else dataSize, else 0.
    std::optional<ToolAction> deleteAction(std::optional<std::uint64_t> measuredBytes) const;

    friend bool operator==(const SimulatorDevice&, const SimulatorDevice&) = default;
};

struct SimulatorRuntime {
    std::string identifier;
    std::optional<std::string> runtimeIdentifier;
    std::string platform;
    std::string version;
    std::optional<std::string> build;
    std::optional<std::string> kind;
    std::optional<std::string> state;
    bool isDeletable = false;
    std::optional<std::uint64_t> bytes;
    std::optional<support::Date> lastUsed;
    std::optional<std::string> imagePath;
    std::optional<std::string> mountPath;

    /// platform, " ", version ("iOS 17.5").
    std::string title() const;
    /// "xcrun simctl runtime delete <identifier>" for a deletable runtime with a well-formed identifier.
    std::optional<ToolAction> deleteAction() const;

    friend bool operator==(const SimulatorRuntime&, const SimulatorRuntime&) = default;
};

struct Simulators {
    std::vector<SimulatorDevice> devices;
    std::vector<SimulatorRuntime> runtimes;

    std::vector<SimulatorDevice> unavailableDevices() const;
    /// How many devices run on the runtime (by runtimeIdentifier; 0 when the runtime has none).
    std::int64_t deviceCount(const SimulatorRuntime& runtime) const;
    /// "xcrun simctl delete unavailable" when some device is unavailable.
    static std::optional<ToolAction> deleteUnavailableAction(
        const std::vector<SimulatorDevice>& devices, const std::string& path, const std::string& title,
        const std::function<std::optional<std::uint64_t>(const SimulatorDevice&)>& size);

    friend bool operator==(const Simulators&, const Simulators&) = default;
};

namespace SimulatorParser {

/// Why a document could not be read: not JSON at all, or JSON of another shape.
struct Error {
    enum class Kind { notJSON, malformed };
    Kind kind = Kind::malformed;
    std::string message;
    friend bool operator==(const Error&, const Error&) = default;
};

/// The devices of "simctl list devices --json", sorted by runtime name, name, udid.
support::Result<std::vector<SimulatorDevice>, Error> devices(std::string_view bytes);
/// The runtimes of "simctl runtime list --json", sorted by platform, version (as text), identifier.
support::Result<std::vector<SimulatorRuntime>, Error> runtimes(std::string_view bytes);
/// One entry of the runtime document; never fails (a value of the wrong type counts as missing).
SimulatorRuntime runtime(const std::string& key, const nlohmann::json& object);
/// "com.apple.CoreSimulator.SimRuntime.iOS-17-5" → "iOS 17.5"; "xrOS" reads "visionOS".
std::string runtimeName(std::string_view identifier);
/// The platform name from a platform identifier, else from the runtime identifier, else "Simulator".
std::string platform(const std::optional<std::string>& platformIdentifier,
                     const std::optional<std::string>& runtimeIdentifier);
/// A date in the form 2024-05-01T10:20:30Z (with a time-zone designator, no fraction); none for
/// anything else.
std::optional<support::Date> date(const nlohmann::json* value);

}  // namespace SimulatorParser

/// Lists devices, then runtimes. A failed device run is passed on; output that cannot be read
/// becomes `failed` with exit code 0 and the first 4096 characters of the output. A failed or
/// unreadable runtime list leaves the runtimes empty.
support::Result<Simulators, ToolQuery::Failure> simulators(const ToolQuery& query, std::stop_token stop = {});

}  // namespace dev_data
