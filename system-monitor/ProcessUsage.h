#pragma once
// Rows of the process table: applications, families of known processes and single executables,
// each standing for one or more processes, with their share of the machine's processor capacity
// computed from two successive listings by the tracker.

#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "support/Clock.h"
#include "system-monitor/ProcessFamily.h"
#include "system-monitor/ProcessReader.h"

namespace system_monitor {

/// The display name of an application bundle, from its path.
using DisplayNameFunction = std::function<std::string(const std::string&)>;

struct ProcessUsage {
    enum class Kind { app, macOS, other };

    struct Identity {
        std::string id;
        Kind kind = Kind::other;
        std::optional<ProcessFamily> family;
        std::optional<std::string> bundlePath;
        friend bool operator==(const Identity&, const Identity&) = default;
    };

    std::string id;
    Kind kind = Kind::other;
    std::optional<ProcessFamily> family;
    std::string name;
    std::optional<std::string> bundlePath;
    std::string path;
    std::vector<std::string> processNames;
    std::int64_t processCount = 0;
    std::optional<double> cpu;
    std::uint64_t memory = 0;

    friend bool operator==(const ProcessUsage&, const ProcessUsage&) = default;

    static const std::vector<std::string>& systemPathPrefixes();
    static bool isSystemPath(std::string_view path);
    static Identity identify(std::string_view path, bool belongsToCurrentUser);

    /// The rows of a listing, in display order. `shares` maps process ids to their processor share;
    /// without shares no row has a `cpu`.
    static std::vector<ProcessUsage> group(const std::vector<ProcessReading>& readings,
                                           const std::optional<std::unordered_map<std::int32_t, double>>& shares,
                                           const DisplayNameFunction& displayName, std::uint32_t currentUser);
    /// Caps `cpu` at 1 and keeps the five names with the highest scores (ties by name).
    static ProcessUsage finish(ProcessUsage row, const std::vector<std::pair<std::string, double>>& namesWithScores);
    /// Display order: higher cpu (absent as 0), then more memory, then the smaller id.
    static bool ranksBefore(const ProcessUsage& a, const ProcessUsage& b);
};

std::string_view toString(ProcessUsage::Kind kind);

/// The memory between listings: every process's processor time and path from the last one, and
/// when it was taken (on the monotonic clock).
struct ProcessTracker {
    struct Seen {
        double cpuTime = 0;
        std::string path;
    };
    std::unordered_map<std::int32_t, Seen> previous;
    std::optional<support::SteadyTime> previousInstant;

    /// The rows of a listing taken at `now` (instants must not go backwards), with processor shares
    /// over the interval since the previous listing; none on the first.
    std::vector<ProcessUsage> update(const std::vector<ProcessReading>& readings, support::SteadyTime now,
                                     std::int64_t cores, const DisplayNameFunction& displayName,
                                     std::uint32_t currentUser);
};

void to_json(nlohmann::json& j, const ProcessUsage& value);

}  // namespace system_monitor
