#pragma once
// The processor reader: how busy the processor was between two tick readings (overall, user and
// system, per core), what the processor is, and the 1-, 5- and 15-minute load averages. Stateless:
// the sampler keeps the previous ticks.
//
// On Linux the ticks come from /proc/stat, one "cpuN" line per online processor in the kernel's
// order, mapped onto the four counters as:
//   user   = user            (guest time is already inside user)
//   nice   = nice
//   system = system + irq + softirq + steal
//   idle   = idle + iowait
// The kernel's counters are 64 bits wide; each sum is kept modulo 2^32, which is exactly what the
// wrapping subtraction of `load` needs (an interval shorter than 2^32 ticks is measured exactly).

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/Fields.h"

namespace system_monitor {

struct CoreTicks {
    std::uint32_t user = 0;
    std::uint32_t system = 0;
    std::uint32_t idle = 0;
    std::uint32_t nice = 0;
    friend bool operator==(const CoreTicks&, const CoreTicks&) = default;
};

struct CPULoad {
    double total = 0;
    double user = 0;
    double system = 0;
    std::vector<double> cores;
    friend bool operator==(const CPULoad&, const CPULoad&) = default;
};

struct CPUInfo {
    std::optional<std::string> name;
    std::int64_t logicalCores = 1;
    std::optional<std::int64_t> performanceCores;
    std::optional<std::int64_t> efficiencyCores;
    friend bool operator==(const CPUInfo&, const CPUInfo&) = default;
};

namespace CPUReader {

/// Per-core ticks from <root>/proc/stat; nothing when the file cannot be read or holds no core.
std::optional<std::vector<CoreTicks>> ticks(std::string_view root = "/");
/// The per-core lines of a /proc/stat text; nothing when a core line does not read.
std::optional<std::vector<CoreTicks>> parseStat(std::string_view text);

/// The load between two readings; nothing when the lists differ in length, previous is empty, or
/// no tick passed at all.
std::optional<CPULoad> load(const std::vector<CoreTicks>& previous, const std::vector<CoreTicks>& current);

/// Brand (the "model name" of /proc/cpuinfo), online processors (/sys/devices/system/cpu/online,
/// 1 when unreadable), and the performance and efficiency cores of a hybrid processor
/// (/sys/devices/cpu_core/cpus and /sys/devices/cpu_atom/cpus, absent where they do not exist).
CPUInfo info(std::string_view root = "/");

/// The 1-, 5- and 15-minute load averages from <root>/proc/loadavg (what getloadavg reads).
std::optional<std::vector<double>> loadAverages(std::string_view root = "/");

}  // namespace CPUReader

}  // namespace system_monitor

PARDLE_FIELDS(system_monitor::CPULoad, total, user, system, cores);
PARDLE_FIELDS(system_monitor::CPUInfo, name, logicalCores, performanceCores, efficiencyCores);
