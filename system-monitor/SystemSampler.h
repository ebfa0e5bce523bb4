#pragma once
// The sampler: the one entry point of the system monitor. It combines the readers (processor,
// memory, network, power, processes) into one sample at a time, on its own serial queue
// "SystemMonitor.sampler", and keeps between samples what turns counters into rates: the last
// processor ticks, the last network counters with their instant, the process tracker, the
// described primary interface and a cache of application display names.
//
// Samples run one after the other on the queue, the process reading included. Intervals are
// measured on the injected clock's monotonic time, sample dates on its wall time. A sample of both
// the processor and the processes reads the processor's ticks right before the processes, so that
// both cover the same interval; the rows' shares, each measured on its own, never add up to more
// than the machine's total of that sample. The processes' memory is their share of it (see
// ProcessReader.h), and never adds up to more than the memory of processes in use.
//
//     system_monitor::SystemSampler sampler;
//     auto first = sampler.sample(SystemSampler::Parts::all()).get();

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/Clock.h"
#include "support/Date.h"
#include "support/Future.h"
#include "support/SerialQueue.h"
#include "system-monitor/CPUReader.h"
#include "system-monitor/MemoryReader.h"
#include "system-monitor/NetworkReader.h"
#include "system-monitor/PowerReader.h"
#include "system-monitor/ProcessReader.h"
#include "system-monitor/ProcessUsage.h"

namespace system_monitor {

struct SystemSample {
    support::Date date;
    std::optional<CPULoad> cpu;
    std::optional<MemoryUsage> memory;
    std::optional<NetworkRate> network;
    std::optional<NetworkInterface> interface;
    std::optional<PowerState> power;
    std::optional<std::vector<ProcessUsage>> processes;

    friend bool operator==(const SystemSample&, const SystemSample&) = default;
};

void to_json(nlohmann::json& j, const SystemSample& value);
/// Reads the form to_json writes (recorded samples replayed in pictures and tests); throws
/// support::json::DecodeError.
void from_json(const nlohmann::json& j, SystemSample& value);

class SystemSampler {
public:
    /// Which readers a sample runs.
    struct Parts {
        std::int64_t value = 0;

        static constexpr Parts cpu() { return Parts{1}; }
        static constexpr Parts memory() { return Parts{2}; }
        static constexpr Parts network() { return Parts{4}; }
        static constexpr Parts power() { return Parts{8}; }
        static constexpr Parts processes() { return Parts{16}; }
        static constexpr Parts all() { return Parts{31}; }

        static Parts of(std::initializer_list<Parts> options) {
            Parts result;
            for (const Parts option : options) result.value |= option.value;
            return result;
        }
        constexpr bool contains(Parts option) const { return (value & option.value) == option.value; }
        friend constexpr bool operator==(Parts, Parts) = default;
    };

    /// Where the readers read from and what the sampler depends on; the defaults read this machine.
    struct Environment {
        /// Root folder of /proc and /sys.
        std::string root = "/";
        /// Wall time of sample dates and monotonic time of rates; the system clock when none.
        support::Clock* clock = nullptr;
        /// How the processes are read (their root is the sampler's).
        ProcessReader::Options processReader;
        /// The display name of a path, as a file manager shows it; the last path component when none.
        std::function<std::string(const std::string&)> displayName;
        /// The user whose processes are the current user's; the program's own (getuid) when absent.
        std::optional<std::uint32_t> currentUser;
        /// The home folder whose desktop entries name applications' processes; $HOME when absent.
        std::optional<std::string> home;
    };

    SystemSampler();
    explicit SystemSampler(Environment environment);
    /// Finishes the samples already asked for, then ends the queue.
    ~SystemSampler();
    SystemSampler(const SystemSampler&) = delete;
    SystemSampler& operator=(const SystemSampler&) = delete;

    /// The processor's facts, read once at construction; safe from any thread.
    const CPUInfo& info() const noexcept { return info_; }

    /// One sample of the asked parts; never fails: a part that cannot be read is absent.
    support::Future<SystemSample> sample(Parts parts);
    /// Forgets previous ticks, counters and process times, and reads the desktop's applications
    /// again, so that the next sample starts afresh.
    support::Future<void> reset();
    /// The display name of an application bundle (without ".app"), looked up once per path.
    support::Future<std::string> appName(std::string path);

    /// Scales the rows' shares down to add up to `total` when they add up to more.
    static void fitToTotal(std::vector<ProcessUsage>& rows, double total);
    /// Scales the processes' memory down to add up to `inUse` (the memory of processes the system
    /// counts in use) when it adds up to more: first the estimates, which count shared pages more
    /// than once, to what the shares leave, then the shares.
    static void fitMemoryToUse(std::vector<ProcessReading>& readings, std::uint64_t inUse);

private:
    static ProcessReader::Options readerOptions(const Environment& environment);
    SystemSample sampleOnQueue(Parts parts);
    void sampleNetwork(SystemSample& sample);
    std::string appNameOnQueue(const std::string& path);

    Environment environment_;
    support::Clock& clock_;
    std::uint32_t currentUser_;
    CPUInfo info_;
    // Touched only on the queue.
    std::optional<std::vector<CoreTicks>> ticks_;
    struct Counters {
        NetworkCounters value;
        support::SteadyTime instant;
    };
    std::optional<Counters> counters_;
    ProcessReader reader_;
    ProcessTracker tracker_;
    std::optional<DesktopApps> apps_;  // read on the first process listing and after a reset
    std::map<std::string, std::string> appNames_;
    std::optional<NetworkInterface> interface_;
    support::SerialQueue queue_;  // last: destroyed first, while everything it touches still exists
};

}  // namespace system_monitor
