#pragma once
// The cleanup flow's state beside the observed properties: the run's worker, the put backs waiting
// for the scan's edit gate, and the running applications' refresh. Private to the app model's sources.

#include <functional>
#include <memory>
#include <stop_token>
#include <thread>
#include <vector>

#include "app/cleanup/CleanupFeature.h"
#include "app/cleanup/CleanupReview.h"
#include "app/core/AppPlaces.h"
#include "cleanup/Preflight.h"
#include "cleanup/ToolLocator.h"

namespace app {

struct CleanupFeature::CleanupFlow {
    /// The running cleanup's worker (its thread is named "cleanup.run"); replaced by the next run
    /// (it has ended by then).
    std::unique_ptr<std::jthread> worker;
    /// The one-second refresh of the running applications: the reading each timer of the model's
    /// clock runs (held here only), stopped with the flow.
    struct AppsRefresh {
        std::shared_ptr<std::function<void()>> refresh;
        std::stop_source stop;
    };
    std::unique_ptr<AppsRefresh> appsTimer;
    /// How many progress values reached the main thread (for the benchmark's count).
    std::int64_t progressDeliveries = 0;

    ~CleanupFlow() {
        // Stop the refresh and the run before the threads are joined.
        if (appsTimer) appsTimer->stop.request_stop();
        if (worker) worker->request_stop();
    }
};

/// The preflight of the application's checks and runs: the built-in never-remove lists, changes
/// in the last five minutes count as use, 20000 entries of a folder looked at.
cleanup::Preflight applicationPreflight(const AppPlaces& places);
/// The tool folders: "<fixture>/usr/local/bin" with a fixture root, else the standard folders of the home.
cleanup::ToolLocator applicationTools(const AppPlaces& places);

}  // namespace app
