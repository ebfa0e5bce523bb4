#pragma once
// The application's side of the panel agent PardleAgent: its state (the login item's status, or
// under a fixture root the copies that run), turning it on and off, the one restart after an
// update, and the notice that tells it that the history settings changed.
//
// The agent's identifier is the application's identifier followed by ".agent" ("org.pardle.Pardle.agent"
// without one): the name of its login item, the session-bus name its running copy owns and the
// name of its defaults domain. The restart rule keeps two keys in the application's defaults:
// "lastLaunchedBuild" (the newest build recorded, it only moves forward) and
// "agentRestartPending" (a restart began and has not yet succeeded; the next launch tries again).

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/CoreEnvironment.h"
#include "app/panel-agent/PanelAgentEnvironment.h"
#include "platform/Logger.h"

namespace platform {
class NoticeCenter;
}

namespace app {

class FeatureServices;

/// The log of the agent and the history: subsystem the application's identifier ("org.pardle.Pardle"
/// without one), category "history".
platform::Logger agentHistoryLog(const FeatureServices& services);

/// "<app id>.agent", or "org.pardle.Pardle.agent" without an identifier.
std::string agentIdentifier(const std::optional<std::string>& bundleIdentifier);

/// Whether `build` is a newer build than `last`: `build` must be a whole decimal integer (an
/// optional sign, then digits only, within a signed 64-bit value); true without `last`; false
/// when `last` is not such an integer; else last < build.
bool isNewerBuild(std::string_view build, const std::optional<std::string>& last);

/// Fills the feature's four operation seams with the agent services' operations
/// (`PanelAgentFeature::readAgentState`, `switchAgent`, `restartAgentIfUpdated`) and the notice of changed
/// history settings ("<app id>.historySettingsChanged" on the notice center, ".historySettingsChanged"
/// without an identifier; nothing without a center). The system seams are left as given.
void useAgentServices(CoreEnvironment& environment, PanelAgentEnvironment& panelAgent,
                      std::shared_ptr<platform::NoticeCenter> notices);
/// The program's agent services: `useAgentServices`, the session bus's notice center, the login
/// item over XDG autostart, the running copies on the session bus, the embedded agent of the
/// bundle, the agent's defaults domain and the bundle's build number. Returns whether the bundle
/// holds the agent (its onboarding page is offered only then: `SettingsEnvironment::offersMenuBarPage`).
bool fillAgentServices(CoreEnvironment& environment, PanelAgentEnvironment& panelAgent);
/// The same with the agent program and the notice center given (tests).
bool fillAgentServices(CoreEnvironment& environment, PanelAgentEnvironment& panelAgent,
                       const std::string& agentExecutable, std::shared_ptr<platform::NoticeCenter> notices);
/// The embedded agent of the running program's bundle:
/// "<bundle>/Contents/Library/LoginItems/<executable>Agent.app/Contents/MacOS/<executable>Agent".
std::string embeddedAgentExecutable();

}  // namespace app
