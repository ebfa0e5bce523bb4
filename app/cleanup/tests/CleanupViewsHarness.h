#pragma once
// What the cleanup views' tests share: the model harness with the locale pinned, a file manager
// that records what it is asked to show, and the cleanup flow's calls recorded instead of run.

#include <functional>
#include <string>
#include <vector>

#include "app/cleanup/CleanupFlowCalls.h"
#include "app/testing/ViewsHarness.h"

namespace app::testing {

/// The flow's calls land in `calls` ("confirm", "putBackReview", "setUpHelper", and "stop", which
/// also stops the model's cleanup); a past run's put back lands in `putBacks` and is answered with
/// `answer`. The table's defaults come back when the harness goes.
struct CleanupViewsHarness : ModelHarness {
    std::vector<std::string> revealed;
    std::vector<std::string> calls;
    std::vector<std::vector<cleanup::TrashedItem>> putBacks;
    CleanupFlowCalls::Results answer;

    CleanupViewsHarness();
    ~CleanupViewsHarness();
    CleanupViewsHarness(const CleanupViewsHarness&) = delete;
    CleanupViewsHarness& operator=(const CleanupViewsHarness&) = delete;

    /// Changes the model's helper state and lets the views follow.
    void setHelper(const std::function<void(HelperState&)>& change);
};

}  // namespace app::testing
