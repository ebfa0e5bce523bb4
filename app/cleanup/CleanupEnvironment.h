#pragma once
// What the cleanup feature takes from its surroundings. The standard environment fills each seam with this
// system's own; tests replace them.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "app/cleanup/CleanupReview.h"
#include "app/core/AppPlaces.h"
#include "app/core/ModelTypes.h"
#include "app/snapshots/SnapshotPage.h"
#include "cleanup/restore/PutBack.h"
#include "cleanup/restore/UserTrash.h"
#include "cleanup/run/CleanupRun.h"
#include "dev-data/ToolAction.h"

namespace app {

class CleanupFeature;

/// What the cleanup feature takes from its surroundings; each names who fills it.
struct CleanupEnvironment {
    /// Follows applications starting and ending (the cleanup flow fills it).
    std::function<void(CleanupFeature&)> observeWorkspaceApps;
    /// The identifiers of the user's running applications (platform/apps; the cleanup flow fills it).
    std::function<std::set<std::string>()> runningApplications;
    /// Asks every running application with the identifier to quit (platform/apps; the cleanup flow).
    std::function<void(const std::string&)> terminateApplications;
    /// Runs a cleanup's steps; blocking, stops when asked (the cleanup flow fills it with the engine's
    /// runner; tests replace it).
    std::function<cleanup::CleanupReport(const std::vector<cleanup::CleanupStep>&, const cleanup::CleanupEnvironment&,
                                         const std::function<void(const cleanup::CleanupProgress&)>&, std::stop_token)>
        runCleanupSteps;
    /// Whether this user can run a command step alone; empty: the cleanup engine's preflight test
    /// (tests, which run as root, say no to reach the administrator's path).
    std::function<bool(const cleanup::CleanupStep&)> canRunCommand;
};

}  // namespace app
