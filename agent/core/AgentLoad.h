#pragma once
// The agent's latest load reading, shown by its panel item when load is on.

#include <optional>

#include "system-monitor/CPUReader.h"
#include "system-monitor/MemoryReader.h"

namespace agent {

struct AgentLoad {
    std::optional<system_monitor::CPULoad> cpu;
    std::optional<system_monitor::MemoryUsage> memory;

    friend bool operator==(const AgentLoad&, const AgentLoad&) = default;
};

}  // namespace agent
