#pragma once
// The words of the system monitor: for each meter (processor, memory, network, power) a status
// with a short title and a one- or two-sentence detail, and the number forms the monitor's views
// share (sizes, rates, durations, watts, the pressure and thermal words). Pure functions of their
// arguments; numbers follow the process's current locale (ICU's default), texts are this system's
// (SystemWording.h). The main program and the panel agent both use this one copy.
//
//     LoadCopy::cpu(CPULoad{0.2, ...}, nullptr).title == "Lightly busy"
//     LoadCopy::bytes(1'500'000'000) == "1.5 GB"

#include <cstdint>
#include <optional>
#include <string>

#include "system-monitor/CPUReader.h"
#include "system-monitor/MemoryReader.h"
#include "system-monitor/NetworkReader.h"
#include "system-monitor/PowerReader.h"
#include "system-monitor/ProcessUsage.h"

namespace system_monitor::LoadCopy {

struct Status {
    std::string title;
    std::string detail;
    friend bool operator==(const Status&, const Status&) = default;
};

/// The processor's status; `busiest` is the process using most of it, or null.
Status cpu(const std::optional<CPULoad>& load, const ProcessUsage* busiest);
/// "Busiest: <name>." for a process using at least 1% of the machine; none otherwise.
std::optional<std::string> busiest(const ProcessUsage& process);
/// The memory's status: by the pressure, and whether swap is in use.
Status memory(const std::optional<MemoryUsage>& usage);
Status network(const std::optional<NetworkRate>& rate, const std::optional<NetworkInterface>& interface);
Status power(const std::optional<PowerState>& state);

/// "About <duration> left at this rate."
std::string timeLeft(std::int64_t minutes);
/// A size of memory in decimal units, as sizes of files are: GB (10^9 bytes) with up to one fraction
/// digit under 100 from 1 GB on, else whole MB (10^6 bytes).
std::string bytes(std::uint64_t count);
/// A file-style byte count per second ("0 bytes/s" for zero, negatives and NaN).
std::string rate(double bytesPerSecond);
/// Hours and minutes, abbreviated, zero units left out ("1 hr, 5 min").
std::string duration(std::int64_t minutes);
std::string pressure(MemoryPressure pressure);
std::string thermal(PowerState::Thermal thermal);
/// Watts in the short unit; one fraction digit when `fine` and under 10 W.
std::string watts(double value, bool fine);

/// A count of bytes from a double: NaN and negatives give 0, values past the range the largest
/// signed 64-bit count; the fraction is dropped.
std::uint64_t wholeBytes(double value);

}  // namespace system_monitor::LoadCopy
