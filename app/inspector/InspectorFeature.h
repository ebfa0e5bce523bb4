#pragma once
// The inspector's feature of the model: the explanation being asked for, asking for one, and the
// local model's availability. The explainer services fill its seams.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/core/ModelTypes.h"
#include "app/core/ObservedModel.h"
#include "support/Executor.h"

namespace explainer {
class ExplainerModel;
}

namespace app {

class AppModel;

/// What the inspector feature takes from its surroundings (each default answers nothing).
struct InspectorEnvironment {
    /// Asks the explainer for its availability again (filled by the explainer services).
    std::function<void(AppModel&)> refreshExplainerAvailability;
    /// The explanation model; none: the local model server (with a 60-second time-out).
    std::shared_ptr<const explainer::ExplainerModel> explainerModel;
    /// Where requests are written (blocking work); none: a queue of their own.
    std::shared_ptr<support::Executor> explainerWriter;
    /// The display name of the installed application with an identifier, none when none is installed.
    std::function<std::optional<std::string>(const std::string& identifier)> installedApplication;
};

/// What the inspector explains, observed.
class InspectorFeature final : public ObservedModel {
    Q_OBJECT

public:
    explicit InspectorFeature(AppModel& model) : model_(model) {}

    const ExplainingState& explaining() const { return explaining_; }
    void setExplaining(ExplainingState value) {
        assign<false>(Property::explaining, explaining_, std::move(value), &InspectorFeature::explainingChanged);
    }
    template <class F>
    void mutateExplaining(F&& change) {
        mutate(Property::explaining, explaining_, std::forward<F>(change), &InspectorFeature::explainingChanged);
    }

    /// Reads the model's availability on the explainer's lane and keeps it once the answer is back
    /// on the main thread; an ask made while a read runs is answered by one more read after it.
    void refreshExplainerAvailability();
    /// Asks for an explanation of a node of the current document; nothing while another is
    /// written, without a document, or for a node outside it.
    void explain(NodeID node);
    /// Shows the cached explanation of a path when the run has none for it yet.
    void loadStoredExplanation(const std::string& pathKey);
    /// Shows a partial answer for the path.
    void showExplanationDraft(explainer::ExplanationDraft draft, const std::string& pathKey);
    /// Ends the request being written.
    void endExplaining();

Q_SIGNALS:
    void explainingChanged();

private:
    AppModel& model_;
    ExplainingState explaining_;
};

}  // namespace app
