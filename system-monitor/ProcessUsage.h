#pragma once
// Rows of the process table: applications, families of known processes and single executables,
// each standing for one or more processes, with their share of the machine's processor capacity
// computed from two successive listings by the tracker.
//
// On a Linux desktop (when the desktop's applications are given) a listing is grouped as a user of
// it expects: the kernel's threads are one row, "Kernel"; a process running in an application's
// own scope (started from its desktop entry, a Flatpak sandbox) or a process of the user running
// the program an entry starts is that application's row ("app:" and the entry's file), named and
// iconned by the entry; programs of the system folders are the system's (kind `system`, shown as
// System) when they are services or belong to another user, and the user's own otherwise.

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
#include "support/Translation.h"
#include "system-monitor/DesktopApps.h"
#include "system-monitor/ProcessFamily.h"
#include "system-monitor/ProcessReader.h"

namespace system_monitor {

/// The display name of an application bundle, from its path.
using DisplayNameFunction = std::function<std::string(const std::string&)>;

struct ProcessUsage {
    enum class Kind { app, system, other };

    struct Identity {
        std::string id;
        Kind kind = Kind::other;
        std::optional<ProcessFamily> family;
        std::optional<std::string> bundlePath;
        std::optional<std::string> name = std::nullopt;  ///< the row's name when the identity gives one
        std::optional<std::string> icon = std::nullopt;
        friend bool operator==(const Identity&, const Identity&) = default;
    };

    /// The id and name of the row of the kernel's threads.
    static constexpr std::string_view kernelId = "system:kernel";
    /// Kept in the samples as it is; shown translated (`support::translated("SystemMonitor", …)`).
    static constexpr std::string_view kernelName = PARDLE_TR_NOOP("SystemMonitor", "Kernel");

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
    /// The icon of an application's row from its desktop entry: a theme icon name or a file path.
    std::optional<std::string> icon = std::nullopt;

    friend bool operator==(const ProcessUsage&, const ProcessUsage&) = default;

    static const std::vector<std::string>& systemPathPrefixes();
    static bool isSystemPath(std::string_view path);
    static Identity identify(std::string_view path, bool belongsToCurrentUser);
    /// The identity of a reading on a Linux desktop with these applications (see above).
    static Identity identify(const ProcessReading& reading, bool belongsToCurrentUser, const DesktopApps& apps);

    /// The rows of a listing, in display order. `shares` maps process ids to their processor share;
    /// without shares no row has a `cpu`. With the desktop's applications, readings are identified
    /// as on a Linux desktop.
    static std::vector<ProcessUsage> group(const std::vector<ProcessReading>& readings,
                                           const std::optional<std::unordered_map<std::int32_t, double>>& shares,
                                           const DisplayNameFunction& displayName, std::uint32_t currentUser,
                                           const DesktopApps* apps = nullptr);
    /// Caps `cpu` at 1 and keeps the five names with the highest scores (ties by name).
    static ProcessUsage finish(ProcessUsage row, const std::vector<std::pair<std::string, double>>& namesWithScores);
    /// Display order: higher cpu (absent as 0), then more memory, then the smaller id.
    static bool ranksBefore(const ProcessUsage& a, const ProcessUsage& b);
};

std::string_view toString(ProcessUsage::Kind kind);

/// The memory between readings: every process's processor time from the last one, each process
/// known by its id and its start time (a process that took over a reused id is another process and
/// is measured from its own start), and when the reading was taken (on the monotonic clock).
struct ProcessTracker {
    struct Key {
        std::int32_t pid = 0;
        std::uint64_t startTime = 0;
        friend bool operator==(const Key&, const Key&) = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const noexcept {
            return std::hash<std::uint64_t>()((static_cast<std::uint64_t>(key.pid) << 40) ^ key.startTime);
        }
    };
    struct Seen {
        double cpuTime = 0;
    };
    std::unordered_map<Key, Seen, KeyHash> previous;
    std::optional<support::SteadyTime> previousInstant;
    /// The share of each process id in the last update (empty when it had no interval).
    std::unordered_map<std::int32_t, double> shares;

    /// The rows of a reading taken at `now` (instants must not go backwards), with processor shares
    /// over the interval since the previous reading: a process's processor time since then divided
    /// by the processor time the machine had (the interval times the cores); none on the first.
    std::vector<ProcessUsage> update(const std::vector<ProcessReading>& readings, support::SteadyTime now,
                                     std::int64_t cores, const DisplayNameFunction& displayName,
                                     std::uint32_t currentUser, const DesktopApps* apps = nullptr);
};

void to_json(nlohmann::json& j, const ProcessUsage& value);
void from_json(const nlohmann::json& j, ProcessUsage& value);

}  // namespace system_monitor
