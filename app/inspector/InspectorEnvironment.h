#pragma once
// What the inspector feature takes from its surroundings. The standard environment fills each seam with this
// system's own; tests replace them.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "app/core/ModelTypes.h"
#include "explainer/ExplanationStore.h"
#include "support/Executor.h"

namespace app {

class InspectorFeature;

/// Whether the explainer's availability is being read, and whether another read was asked meanwhile
/// (read and written on the main thread only).
struct ExplainerAvailabilityCheck {
    bool reading = false;
    bool again = false;
};

/// The explanation model, the explanation cache and the queue on which requests are written, kept
/// for the life of the application model (ExplainRequests.h makes them).
struct ExplainerServices {
    double generationTimeout = 60;
    std::filesystem::path storeURL;
    std::int64_t storeLimit = 500;
    std::shared_ptr<const explainer::ExplainerModel> model;
    std::shared_ptr<explainer::ExplanationStore> store;
    std::shared_ptr<support::Executor> writer;
    /// Stopped when the writer's own queue shuts down: the request being written ends at once.
    std::stop_token writerStopped;
    /// One availability read at a time; the asks made during it are answered by one more read.
    std::shared_ptr<ExplainerAvailabilityCheck> availabilityCheck = std::make_shared<ExplainerAvailabilityCheck>();
};

/// What the inspector feature takes from its surroundings (each default answers nothing).
struct InspectorEnvironment {
    /// Asks the explainer for its availability again (filled by the explainer services).
    std::function<void(InspectorFeature&)> refreshExplainerAvailability;
    /// The explanation model; none: the local model server (with a 60-second time-out).
    std::shared_ptr<const explainer::ExplainerModel> explainerModel;
    /// Where requests are written (blocking work); none: a queue of their own.
    std::shared_ptr<support::Executor> explainerWriter;
    /// The display name of the installed application with an identifier, none when none is installed.
    std::function<std::optional<std::string>(const std::string& identifier)> installedApplication;
};

}  // namespace app
