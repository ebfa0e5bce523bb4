#pragma once
// The state the model's cleanup services keep beside the observed properties, and the small tools
// their sources share.

#include <optional>
#include <utility>

#include "app/core/AppCore.h"
#include "app/core/ModelAsync.h"
#include "platform/Logger.h"
#include "rules/RuleCatalog.h"

namespace app {

struct CleanupServices {
    platform::Logger cleanupLog;
    platform::Logger helperLog;
    platform::Logger snapshotsLog;

    explicit CleanupServices(const std::string& subsystem)
        : cleanupLog(subsystem, "cleanup"), helperLog(subsystem, "helper"), snapshotsLog(subsystem, "snapshots") {}
};

inline void run(const AppCore::Done& done) {
    if (done) done();
}

}  // namespace app
