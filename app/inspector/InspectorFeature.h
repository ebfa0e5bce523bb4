#pragma once
// The inspector's feature of the model: the explanation being asked for, asking for one, and the
// local model's availability. The explainer services fill its seams.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/core/ModelTypes.h"
#include "app/core/ObservedModel.h"
#include "app/inspector/InspectorEnvironment.h"
#include "support/Executor.h"

namespace explainer {
class ExplainerModel;
}

namespace app {

class FeatureServices;
class ScanFeature;

// The observed properties of the inspector feature's model, in declaration order, numbered from 1000 (see
// ObservedModel.h).
// clang-format off
#define PARDLE_INSPECTOR_PROPERTIES(PROPERTY) \
    PROPERTY(explaining)
// clang-format on

/// What the inspector explains, observed.
class InspectorFeature final : public ObservedModel {
    Q_OBJECT
    PARDLE_OBSERVED_PROPERTIES(PARDLE_INSPECTOR_PROPERTIES, 1000)

public:
    /// The feature takes the application's services, its environment, the explainer services made
    /// from that environment (the model, the cache, the writer's queue), and reads the scan's
    /// document.
    InspectorFeature(FeatureServices& services, const InspectorEnvironment& environment,
                     const ExplainerServices& explainer, const ScanFeature& scan)
        : services_(services), environment_(environment), explainer_(explainer), scan_(scan) {}
    /// What the feature takes from its surroundings.
    const InspectorEnvironment& environment() const { return environment_; }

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
    FeatureServices& services_;
    const InspectorEnvironment& environment_;
    const ExplainerServices& explainer_;
    const ScanFeature& scan_;
    ExplainingState explaining_;
};

}  // namespace app
