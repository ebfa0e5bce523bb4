#pragma once
// What the panel agent feature takes from its surroundings. The standard environment fills each seam with this
// system's own; tests replace them.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/ModelTypes.h"
#include "history/HistoryStore.h"
#include "platform/services/LoginItem.h"

namespace app {

class PanelAgentFeature;

/// What the panel agent feature takes from its surroundings (each default answers nothing).
struct PanelAgentEnvironment {
    /// Reads the panel agent's state again (filled by the agent services).
    std::function<void(PanelAgentFeature&)> refreshAgentState;
    /// Restarts a running agent once after an update (filled by the agent services).
    std::function<void(PanelAgentFeature&)> restartAgentAfterUpdate;
    /// Turns the panel agent on or off, then reads its state again (filled by the agent services).
    std::function<void(PanelAgentFeature&, bool on)> setAgentEnabled;
    /// Tells the agent that the history settings changed (filled by the agent services).
    std::function<void()> historySettingsChanged;

    // The system the agent services work with (the program's environment fills them; tests
    // replace them). Each is used on the agent's lane, which may wait for the session bus, except
    // launchAgent, used on the main thread.
    /// The agent's login item (XDG autostart here); none: the agent reads as off and cannot be
    /// turned on outside a fixture run.
    std::shared_ptr<platform::LoginItem> loginItem;
    /// The running copies of the agent (the owners of its name on the session bus), in the
    /// order listed.
    std::function<std::vector<std::string>()> runningAgentApps;
    /// Asks one running copy to quit (its `Quit` method), without waiting.
    std::function<void(const std::string& copy)> terminateAgentApp;
    /// Starts the embedded agent detached with "-FixtureRoot" and the root; the error's text when it
    /// could not be started.
    std::function<std::optional<std::string>(const std::string& fixtureRoot)> launchAgent;
    /// Whether the agent says that the panel does not show its item ("menuBarItemHidden" of the
    /// agent's defaults domain).
    std::function<bool()> isMenuBarItemHidden;
    /// The application's build number ("CFBundleVersion" when it is a string).
    std::optional<std::string> buildVersion;
    /// Opens the space-history database in a folder; blocking, run off the main thread.
    std::function<history::Result<std::shared_ptr<history::HistoryStore>>(const std::filesystem::path&)>
        openHistoryStore;
};

}  // namespace app
