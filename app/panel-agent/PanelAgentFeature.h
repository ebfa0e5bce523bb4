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
#include "app/panel-agent/PanelAgentEnvironment.h"
#include "history/HistoryStore.h"

namespace platform {
class LoginItem;
}

namespace app {

class FeatureServices;

/// The one space-history store of the process: opened on first request off the main thread; the
/// requests that arrive while it opens share that opening; a failed opening is not kept, so the
/// next request opens again; an opened store is kept for the life of the model.
class SharedHistoryStore {
public:
    using Opened = history::Result<std::shared_ptr<history::HistoryStore>>;
    /// The store "History" of the services' support folder, opened with the environment's
    /// `openHistoryStore` (else the history module's own).
    SharedHistoryStore(FeatureServices& services, const PanelAgentEnvironment& environment)
        : services_(services), environment_(environment) {}
    /// Hands the store, or the error of its opening, to `done` on the main thread. Main thread only.
    void request(std::function<void(const Opened&)> done);
    /// Whether an opening runs now.
    bool isOpening() const { return !waiting_.empty(); }

private:
    FeatureServices& services_;
    const PanelAgentEnvironment& environment_;
    std::shared_ptr<history::HistoryStore> store_;
    std::vector<std::function<void(const Opened&)>> waiting_;
};

// The observed properties of the panel agent feature's model, in declaration order, numbered from 900 (see
// ObservedModel.h).
// clang-format off
#define PARDLE_PANEL_AGENT_PROPERTIES(PROPERTY) \
    PROPERTY(agent)
// clang-format on

/// The panel agent's state, observed, and the shared history store.
class PanelAgentFeature final : public ObservedModel {
    Q_OBJECT
    PARDLE_OBSERVED_PROPERTIES(PARDLE_PANEL_AGENT_PROPERTIES, 900)

public:
    /// The feature takes the application's services (the places, the lanes, the settings, the log)
    /// and its environment.
    PanelAgentFeature(FeatureServices& services, const PanelAgentEnvironment& environment)
        : services_(services), environment_(environment), historyStore_(services, environment) {}
    /// What the feature takes from its surroundings.
    const PanelAgentEnvironment& environment() const { return environment_; }

    const AgentState& agent() const { return agent_; }
    void setAgent(AgentState value) {
        assign<true>(Property::agent, agent_, std::move(value), &PanelAgentFeature::agentChanged);
    }
    template <class F>
    void mutateAgent(F&& change) {
        mutate(Property::agent, agent_, std::forward<F>(change), &PanelAgentFeature::agentChanged);
    }

    /// The space-history store shared by every page of the application.
    SharedHistoryStore& historyStore() const { return historyStore_; }

    /// Reads the agent's state again, turns the agent on or off, restarts it once after an update:
    /// each through its seam of the environment (in the program the agent services' operations
    /// below), nothing without one.
    void refreshAgentState();
    void setAgentEnabled(bool on);
    void restartAgentAfterUpdate();

    // ---- the agent services (AgentServices.cpp), which the program's seams run ----

    /// Reads the agent's state: the history settings from the defaults, whether the panel hides its
    /// item, and the status (under a fixture root: running when a copy runs; otherwise from the login
    /// item: 1 running, 2 needs approval, anything else off), read on the agent's lane and kept on the
    /// main thread. The problem keeps its value.
    void readAgentState();
    /// Turns the agent on or off: clears the problem and any pending restart; under a fixture root
    /// starts the embedded agent (running at once; a failed start sets the problem, then the state is
    /// read) or asks every running copy to quit (off at once); otherwise registers or unregisters the
    /// login item on the agent's lane (turning off waits there for the running copy to leave the
    /// bus; a failure is logged, reported and shown as the problem) and reads the state. The main
    /// thread never waits for the bus.
    void switchAgent(bool on);
    /// Once after an update: when a restart is pending, or the agent runs and this build is newer
    /// than the recorded one, unregisters and registers the login item again (on the agent's lane,
    /// once the status read before has landed), recording the build when that succeeded; otherwise
    /// records a newer build. Nothing under a fixture root.
    void restartAgentIfUpdated();

Q_SIGNALS:
    void agentChanged();

private:
    FeatureServices& services_;
    const PanelAgentEnvironment& environment_;
    AgentState agent_;
    /// The process's one store, handed to whoever asks: asking changes nothing the agent shows.
    mutable SharedHistoryStore historyStore_;
};

}  // namespace app
