#pragma once
// The privileged helper's feature of the model: the helper's state as last read, reading it,
// setting the helper up, turning it off, and asking for the administrator's right.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/core/ModelTypes.h"
#include "app/core/ObservedModel.h"
#include "platform/Logger.h"

namespace app {

class FeatureServices;

// The observed properties of the helper feature's model, in declaration order, numbered from 1100 (see
// ObservedModel.h).
// clang-format off
#define PARDLE_HELPER_PROPERTIES(PROPERTY) \
    PROPERTY(helperState)
// clang-format on

/// The privileged helper's state, observed.
class HelperFeature final : public ObservedModel {
    Q_OBJECT
    PARDLE_OBSERVED_PROPERTIES(PARDLE_HELPER_PROPERTIES, 1100)

public:
    /// The feature takes only the application's services (the helper's handles, the lanes, the
    /// announcer, the log).
    explicit HelperFeature(FeatureServices& services);

    const HelperState& helperState() const { return helperState_; }
    void setHelperState(HelperState value) {
        assign<true>(Property::helperState, helperState_, std::move(value), &HelperFeature::helperStateChanged);
    }
    template <class F>
    void mutateHelperState(F&& change) {
        mutate(Property::helperState, helperState_, std::forward<F>(change), &HelperFeature::helperStateChanged);
    }

    using Done = std::function<void()>;

    /// Reads the helper's status in the background; stores it only when it changed. Without a
    /// helper handle the status is `unavailable` at once.
    void refreshHelperStatus();
    /// Registers the helper in the background and stores the status that follows.
    void setUpHelper();
    /// Unregisters the helper, forgets the administrator authorization and the connection, and
    /// reads the status again; `done` runs when the status read has been started.
    void turnOffHelper(Done done = {});
    /// Asks for the administrator's right (one dialog at a time); `answer` gets whether it was
    /// granted, on the main thread.
    void authorizeAdministrator(std::optional<std::string> prompt, std::function<void(bool)> answer);

Q_SIGNALS:
    void helperStateChanged();

private:
    FeatureServices& services_;
    platform::Logger log_;
    HelperState helperState_;
};

}  // namespace app
