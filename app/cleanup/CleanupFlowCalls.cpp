#include "app/cleanup/CleanupFlowCalls.h"

#include "app/cleanup/CleanupFeature.h"
#include "app/core/FeatureServices.h"
#include "app/core/MapTools.h"
#include "app/helper/HelperFeature.h"

namespace app {

CleanupFlowCalls defaultCleanupFlowCalls() {
    CleanupFlowCalls calls;
    calls.confirmCleanup = [](CleanupFeature& cleanup) { cleanup.confirmCleanup(); };
    calls.closeCleanupReview = [](CleanupFeature& cleanup) { cleanup.closeCleanupReview(); };
    calls.stopCleanup = [](CleanupFeature& cleanup) { cleanup.stopCleanup(); };
    calls.putBackReview = [](CleanupFeature& cleanup) { cleanup.putBackReview(); };
    calls.setUpHelper = [](HelperFeature& helper) { helper.setUpHelper(); };
    // The helper's approval page has no address on this system: the button is left out.
    calls.openHelperSettings = {};
    calls.quitApps = [](CleanupFeature& cleanup, const std::optional<std::string>& bundleID) {
        cleanup.quitApps(bundleID);
    };
    calls.putBackRun = [](CleanupFeature& cleanup, std::vector<cleanup::TrashedItem> items, std::string runID,
                          std::function<void(CleanupFlowCalls::Results)> answer) {
        // A refused put back answers no results, which the history reads as "0 items of 0".
        cleanup.putBackRun(std::move(items), std::move(runID),
                           [answer = std::move(answer)](CleanupFeature::PutBackAnswer reply) {
                               if (answer) answer(std::move(reply.results));
                           });
    };
    calls.isMovingItems = [](const CleanupFeature& cleanup) { return cleanup.isMovingItems(); };
    calls.hasPendingReview = [](const CleanupFeature& cleanup) { return cleanup.hasPendingReview(); };
    calls.reveal = [](const FeatureServices& services, const std::vector<std::string>& paths) {
        if (paths.empty()) return;
        std::vector<std::string> urls;
        for (const auto& path : paths) urls.push_back(fileURL(path, false));
        // One request with every item, so that the file manager shows them together.
        if (const auto& revealAll = services.environment().revealItemsInFileManager) return revealAll(urls);
        if (const auto& reveal = services.environment().revealInFileManager)
            for (const auto& url : urls) reveal(url);
    };
    return calls;
}

CleanupFlowCalls& cleanupFlowCalls() {
    static CleanupFlowCalls calls = defaultCleanupFlowCalls();
    return calls;
}

}  // namespace app
