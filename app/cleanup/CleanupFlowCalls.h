#pragma once
// The cleanup flow's operations as the cleanup views call them (confirming, closing, stopping and
// putting back a review, setting up the helper, quitting applications, putting back a past run, the
// busy states that keep a put back waiting, showing items in the file manager). Each default is the
// model's own operation; tests replace entries to record the calls.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cleanup/restore/PutBack.h"

namespace app {

class CleanupFeature;
class FeatureServices;
class HelperFeature;

struct CleanupFlowCalls {
    using Results = std::vector<cleanup::PutBack::Result>;
    /// Starts the run of the ready review.
    std::function<void(CleanupFeature&)> confirmCleanup;
    /// Closes the review (nothing while it runs).
    std::function<void(CleanupFeature&)> closeCleanupReview;
    /// Stops the running cleanup after the current item.
    std::function<void(CleanupFeature&)> stopCleanup;
    /// Puts back what the finished review's run moved.
    std::function<void(CleanupFeature&)> putBackReview;
    /// Registers the helper.
    std::function<void(HelperFeature&)> setUpHelper;
    /// Opens the settings page where the helper is allowed; empty where the system has none.
    std::function<void(HelperFeature&)> openHelperSettings;
    /// Asks the applications with the bundle identifier to quit.
    std::function<void(CleanupFeature&, const std::optional<std::string>&)> quitApps;
    /// Puts back items of a past run; `answer` gets one result per item (none when refused).
    std::function<void(CleanupFeature&, std::vector<cleanup::TrashedItem>, std::string runID,
                       std::function<void(Results)>)>
        putBackRun;
    std::function<bool(const CleanupFeature&)> isMovingItems;
    std::function<bool(const CleanupFeature&)> hasPendingReview;
    /// Selects the paths in the file manager (the environment's).
    std::function<void(const FeatureServices&, const std::vector<std::string>& paths)> reveal;
};

/// The table the views use; starts with the defaults.
CleanupFlowCalls& cleanupFlowCalls();
/// The defaults (tests restore them).
CleanupFlowCalls defaultCleanupFlowCalls();

}  // namespace app
