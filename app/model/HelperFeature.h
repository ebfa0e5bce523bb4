#pragma once
// The privileged helper's feature of the model: the helper's state as last read.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/model/ModelTypes.h"
#include "app/model/ObservedModel.h"

namespace app {

class AppModel;

/// The privileged helper's state, observed.
class HelperFeature final : public ObservedModel {
    Q_OBJECT

public:
    using ObservedModel::ObservedModel;

    const HelperState& helperState() const { return helperState_; }
    void setHelperState(HelperState value) {
        assign<true>(Property::helperState, helperState_, std::move(value), &HelperFeature::helperStateChanged);
    }
    template <class F>
    void mutateHelperState(F&& change) {
        mutate(Property::helperState, helperState_, std::forward<F>(change), &HelperFeature::helperStateChanged);
    }

Q_SIGNALS:
    void helperStateChanged();

private:
    HelperState helperState_;
};

}  // namespace app
