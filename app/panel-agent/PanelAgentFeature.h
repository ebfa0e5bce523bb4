#pragma once
// The panel agent's management feature of the model: the agent's state, the system it is managed
// through (the login item, the running copies on the session bus, the build number, the notice of
// changed settings), and the one space-history store the application opens per process. The agent
// services (AgentServices.h) fill its seams with their operations.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/ModelTypes.h"
#include "app/core/ObservedModel.h"
#include "history/HistoryStore.h"

namespace platform {
class LoginItem;
}

namespace app {

class AppModel;

/// What the panel agent feature takes from its surroundings (each default answers nothing).
struct PanelAgentEnvironment {
    /// Reads the panel agent's state again (filled by the agent services).
    std::function<void(AppModel&)> refreshAgentState;
    /// Restarts a running agent once after an update (filled by the agent services).
    std::function<void(AppModel&)> restartAgentAfterUpdate;
    /// Turns the panel agent on or off, then reads its state again (filled by the agent services).
    std::function<void(AppModel&, bool on)> setAgentEnabled;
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

/// The one space-history store of the process: opened on first request off the main thread; the
/// requests that arrive while it opens share that opening; a failed opening is not kept, so the
/// next request opens again; an opened store is kept for the life of the model.
class SharedHistoryStore {
public:
    using Opened = history::Result<std::shared_ptr<history::HistoryStore>>;
    /// Hands the store, or the error of its opening, to `done` on the main thread. Main thread only.
    void request(AppModel& model, std::function<void(const Opened&)> done);
    /// Whether an opening runs now.
    bool isOpening() const { return !waiting_.empty(); }

private:
    std::shared_ptr<history::HistoryStore> store_;
    std::vector<std::function<void(const Opened&)>> waiting_;
};

/// The panel agent's state, observed, and the shared history store.
class PanelAgentFeature final : public ObservedModel {
    Q_OBJECT

public:
    using ObservedModel::ObservedModel;

    const AgentState& agent() const { return agent_; }
    void setAgent(AgentState value) {
        assign<true>(Property::agent, agent_, std::move(value), &PanelAgentFeature::agentChanged);
    }
    template <class F>
    void mutateAgent(F&& change) {
        mutate(Property::agent, agent_, std::forward<F>(change), &PanelAgentFeature::agentChanged);
    }

    /// The space-history store shared by every page of the application.
    SharedHistoryStore& historyStore() { return historyStore_; }

Q_SIGNALS:
    void agentChanged();

private:
    AgentState agent_;
    SharedHistoryStore historyStore_;
};

}  // namespace app
