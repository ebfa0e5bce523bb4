#pragma once
// The panel agent's management feature of the model: the agent's state. The agent services fill its
// seams and add its operations.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/model/ModelTypes.h"
#include "app/model/ObservedModel.h"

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
};

/// The panel agent's state, observed.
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

Q_SIGNALS:
    void agentChanged();

private:
    AgentState agent_;
};

}  // namespace app
