#pragma once
// Pictures of the System Monitor page over a busy scripted machine: each meter selected, an empty
// search and the page before the first process list; and over a fixture machine read by the real
// sampler, whose kernel threads rename themselves between readings; in light and dark.

#include <filesystem>
#include <vector>

#include "app/monitor/SystemMonitorModel.h"

namespace app_bench {

/// Eight cores, 16 GB of memory, a battery that drains while the machine draws 10 to 30 W, and a
/// dozen busy apps and process groups: 91 samples two seconds apart.
struct BusyMachine {
    system_monitor::CPUInfo info;
    std::vector<system_monitor::SystemSample> samples;
};
BusyMachine busyMachine(support::Date start);

bool writeMonitorScreenshots(const std::filesystem::path& out);

}  // namespace app_bench
