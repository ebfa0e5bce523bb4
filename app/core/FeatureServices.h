#pragma once
// What a feature of the model takes from the application around it, and nothing more: the places,
// the clock, the executors and lanes and the announcer (`environment()`), the model's lifetime for
// the guards of background work, the log, reporting a failure on the status line, the settings
// and writing one, the revision numbers of documents and searches, and the privileged helper. `AppCore` gives it; a feature that takes only this sees no other feature.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/core/CoreEnvironment.h"
#include "app/core/ModelLanes.h"
#include "app/core/PrivilegedHelper.h"
#include "platform/Logger.h"
#include "platform/defaults/UserDefaults.h"
#include "support/Executor.h"
#include "support/Translation.h"

namespace app {

class FeatureServices {
public:
    virtual ~FeatureServices() = default;

    /// The places, the clock, the main and background executors, the lanes, the announcer.
    virtual const CoreEnvironment& environment() const = 0;
    /// The executor of a lane: its own, else the background executor.
    virtual const std::shared_ptr<support::Executor>& laneExecutor(Lane lane) const = 0;
    /// Expires when the model starts to end (the guards of background work follow it).
    virtual std::weak_ptr<const void> lifetime() const = 0;
    virtual const platform::Logger& logger() const = 0;
    /// Logs a failure the model caught and shows it on the status line until the next document.
    virtual void reportFailure(support::TextKey what, const std::string& reason) const = 0;
    /// The line the status line carries until the next document, and setting it.
    virtual const std::optional<std::string>& statusNotice() const = 0;
    virtual void setStatusNotice(std::optional<std::string> notice) = 0;
    /// The settings, and storing one (a failure is logged and noted).
    virtual const platform::UserDefaults& defaults() const = 0;
    virtual void writeSetting(std::string_view key, platform::PlistValue value) = 0;
    /// The next revision number of the program's documents and searches (the first is 1).
    virtual std::int64_t nextRevision() = 0;
    /// The privileged helper's handles, none where the program has none.
    virtual const std::optional<PrivilegedHelper>& privilegedHelper() const = 0;

protected:
    FeatureServices() = default;
    FeatureServices(const FeatureServices&) = default;
    FeatureServices& operator=(const FeatureServices&) = default;
};

}  // namespace app
