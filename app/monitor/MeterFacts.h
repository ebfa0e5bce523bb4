#pragma once
// The facts listed beside a meter's chart: short pairs of a label and a value, most with a help
// text on what the number means, computed from the monitor's latest sample, its processor facts and
// its network totals; and the split of memory into five parts that the memory facts and the memory
// bar share. Nothing is kept: the lists are computed again whenever the monitor changes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/monitor/SystemMonitorModel.h"

namespace app {

/// One of the five parts of memory, in the fixed order of `parts`.
struct MemoryPart {
    /// How the part is filled in the memory bar.
    enum class Style { accent, indigo, purple, secondaryHalf, quaternary };

    std::string id;
    std::string title;
    std::string explanation;
    std::uint64_t bytes = 0;
    Style style = Style::accent;

    /// App memory, wired, compressed, cached files and free (what is left of physical memory, 0
    /// when the others reach it).
    static std::vector<MemoryPart> parts(const system_monitor::MemoryUsage& memory);

    friend bool operator==(const MemoryPart&, const MemoryPart&) = default;
};

/// The facts of one meter of a monitor.
class MeterFacts {
public:
    struct Fact {
        std::string label;
        std::string value;
        std::optional<std::string> help;
        friend bool operator==(const Fact&, const Fact&) = default;
    };

    MeterFacts(const SystemMonitorModel& monitor, SystemMonitorModel::Meter meter) : monitor_(monitor), meter_(meter) {}

    /// The meter's facts from the monitor's latest sample: the memory and power lists are empty
    /// without their reading.
    std::vector<Fact> facts() const;

    static std::vector<Fact> cpuFacts(const std::optional<system_monitor::SystemSample>& sample,
                                      const system_monitor::CPUInfo& info,
                                      const std::optional<std::vector<double>>& loadAverages);
    static std::vector<Fact> memoryFacts(const system_monitor::MemoryUsage& memory);
    static std::vector<Fact> networkFacts(const std::optional<system_monitor::SystemSample>& sample,
                                          const SystemMonitorModel::Transferred& transferred);
    static std::vector<Fact> powerFacts(const system_monitor::PowerState& power);
    /// "<display name> (<system name>)", or the system name alone.
    static std::string connectionText(const system_monitor::NetworkInterface& interface);

private:
    const SystemMonitorModel& monitor_;
    SystemMonitorModel::Meter meter_;
};

}  // namespace app
