#pragma once
// What the applications feature takes from its surroundings. The standard environment fills each seam with this
// system's own; tests replace them.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "app/core/ModelTypes.h"
#include "cleanup/run/CleanupRunner.h"
#include "history/HistoryStore.h"
#include "support/Clock.h"
#include "uninstaller/BackgroundItems.h"

namespace app {

class ApplicationsFeature;

/// What the applications feature takes from its surroundings (each default answers nothing).
struct ApplicationsEnvironment {
    // The shell's questions and requests of the feature (the page's command, the presentation, the
    // routes); each is handed the feature it asks.
    /// The id of the selected row of the Applications page's installed and removed tabs; that page.
    std::function<std::optional<std::string>(const ApplicationsFeature&)> selectedApplication;
    std::function<std::optional<std::string>(const ApplicationsFeature&)> selectedRemovedApp;
    /// The uninstall pages: whether an uninstall may begin, whether an installed application is
    /// blocked (the system's own, this program), and opening the uninstall or leftover review.
    std::function<bool(const ApplicationsFeature&)> canBeginUninstall;
    std::function<bool(const ApplicationsFeature&, const std::string&)> isApplicationBlocked;
    std::function<void(ApplicationsFeature&, const std::string&)> beginUninstall;
    std::function<void(ApplicationsFeature&, const std::string&)> beginLeftoverReview;
    /// Reloads the Applications page (forced); the uninstall pages.
    std::function<void(ApplicationsFeature&)> reloadApplications;
    /// Loads the Applications page (again when forced, else only when not loaded or loading),
    /// then calls `done` on the main thread; the uninstall pages.
    std::function<void(ApplicationsFeature&, bool force, std::function<void()> done)> loadApplications;

    // What the operations take from the system (fillApplications fills each; tests replace them).
    /// A process of the user that belongs to an application: its identifier and, when it runs from
    /// one, the application bundle or AppImage file (the file it runs, or the one its APPIMAGE names).
    struct RunningInstance {
        int pid = 0;
        std::string identifier;
        std::string bundlePath;
        friend bool operator==(const RunningInstance&, const RunningInstance&) = default;
    };
    /// The user's application processes. Blocking.
    std::function<std::vector<RunningInstance>()> runningInstances;
    /// Asks one process to quit (SIGTERM), or ends it (SIGKILL) when `force`.
    std::function<void(const RunningInstance&, bool force)> terminateInstance;
    /// Stops and starts the user's background jobs around a run (none with a fixture root).
    std::function<std::vector<uninstaller::BackgroundItems::Outcome>(
        const std::vector<uninstaller::BackgroundItems::UserJob>&)>
        stopJobs;
    std::function<int(const std::vector<uninstaller::BackgroundItems::Outcome>&)> startJobs;
    /// The engine's run of the groups and then the commands (the engine's own when empty).
    /// Blocking; stops when asked.
    std::function<cleanup::CleanupReport(const std::vector<cleanup::TrashGroup>&, cleanup::CleanupKind,
                                         const std::optional<std::string>& subject, const cleanup::CleanupEnvironment&,
                                         const cleanup::CleanupRunner::ProgressCallback&, std::stop_token,
                                         const std::vector<cleanup::CleanupStep>& commands)>
        runGroups;
};

}  // namespace app
