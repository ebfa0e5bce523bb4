#pragma once
// What the settings and access feature takes from its surroundings. The standard environment fills each seam with this
// system's own; tests replace them.

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/core/AppAppearance.h"
#include "app/core/Labels.h"
#include "app/core/MapColors.h"
#include "app/core/ModelTypes.h"
#include "history/HistorySettings.h"

namespace app {

/// What the settings and access feature takes from its surroundings (the standard environment
/// fills each with this system's own; tests replace them).
struct SettingsEnvironment {
    /// Whether this program may read the home's privacy-protected folders (granted where the
    /// system has no such gate).
    std::function<FullDiskAccessStatus(const std::string& home)> accessProbe;
    /// Opens a system settings address; false when it could not. None where the system has no
    /// such settings (the controls that would open them are left out).
    std::function<bool(const std::string&)> openSettingsURL;
    /// Whether the build carries the panel agent program (its onboarding page is offered only then).
    bool offersMenuBarPage = false;
    /// Calls `activated` on the main thread each time the application becomes active (filled by the
    /// shell: the application state changing to active).
    std::function<void(std::function<void()> activated)> watchAppActivation;
};

}  // namespace app
