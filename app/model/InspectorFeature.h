#pragma once
// The inspector's feature of the model: the explanation being asked for. The explainer services fill
// its seams.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/model/ModelTypes.h"
#include "app/model/ObservedModel.h"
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
    using ObservedModel::ObservedModel;

    const ExplainingState& explaining() const { return explaining_; }
    void setExplaining(ExplainingState value) {
        assign<false>(Property::explaining, explaining_, std::move(value), &InspectorFeature::explainingChanged);
    }
    template <class F>
    void mutateExplaining(F&& change) {
        mutate(Property::explaining, explaining_, std::forward<F>(change), &InspectorFeature::explainingChanged);
    }

Q_SIGNALS:
    void explainingChanged();

private:
    ExplainingState explaining_;
};

}  // namespace app
