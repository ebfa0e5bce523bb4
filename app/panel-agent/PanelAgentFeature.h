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

class AppCore;

/// The one space-history store of the process: opened on first request off the main thread; the
/// requests that arrive while it opens share that opening; a failed opening is not kept, so the
/// next request opens again; an opened store is kept for the life of the model.
class SharedHistoryStore {
public:
    using Opened = history::Result<std::shared_ptr<history::HistoryStore>>;
    /// Hands the store, or the error of its opening, to `done` on the main thread. Main thread only.
    void request(AppCore& model, std::function<void(const Opened&)> done);
    /// Whether an opening runs now.
    bool isOpening() const { return !waiting_.empty(); }

private:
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
    explicit PanelAgentFeature(const PanelAgentEnvironment& environment) : environment_(environment) {}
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

Q_SIGNALS:
    void agentChanged();

private:
    const PanelAgentEnvironment& environment_;
    AgentState agent_;
    /// The process's one store, handed to whoever asks: asking changes nothing the agent shows.
    mutable SharedHistoryStore historyStore_;
};

}  // namespace app
