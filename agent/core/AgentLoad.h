#pragma once
// The agent's latest load reading, shown by its panel item when load is on.

#include <memory>
#include <optional>

#include "support/Future.h"
#include "system-monitor/CPUReader.h"
#include "system-monitor/MemoryReader.h"
#include "system-monitor/ProcessUsage.h"
#include "system-monitor/SystemSampler.h"

namespace agent {

struct AgentLoad {
    std::optional<system_monitor::CPULoad> cpu;
    std::optional<system_monitor::MemoryUsage> memory;
    /// The process that used the most processor time in the latest process reading.
    std::optional<system_monitor::ProcessUsage> busiest;

    friend bool operator==(const AgentLoad&, const AgentLoad&) = default;
};

/// Where the load readings come from: made once per model and kept, so that each reading's rates
/// are measured against the previous one.
class LoadSampler {
public:
    virtual ~LoadSampler() = default;
    /// One reading of the asked parts; resolves on any thread.
    virtual support::Future<system_monitor::SystemSample> sample(system_monitor::SystemSampler::Parts parts) = 0;
};

/// The system's own sampler.
std::shared_ptr<LoadSampler> makeSystemLoadSampler();

}  // namespace agent
