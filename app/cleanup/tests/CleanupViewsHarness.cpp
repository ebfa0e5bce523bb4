/*
 * Points the shared table of flow calls at recorders for as long as a harness lives, so a click in
 * a view leaves a trace instead of starting work.
 */
#include "app/cleanup/tests/CleanupViewsHarness.h"

#include "app/cleanup/tests/CleanupViewsFixtures.h"
#include "app/helper/HelperFeature.h"

namespace app::testing {

CleanupViewsHarness::CleanupViewsHarness()
    : ModelHarness([this](AppModelEnvironment& environment) {
          pinLocale();
          // Called only once the harness is made.
          environment.revealInFileManager = [this](const std::string& url) { revealed.push_back(url); };
      }) {
    auto& table = cleanupFlowCalls();
    table = defaultCleanupFlowCalls();
    auto record = [this](const char* name) { return [this, name](auto&) { calls.push_back(name); }; };
    table.confirmCleanup = record("confirm");
    table.putBackReview = record("putBackReview");
    table.setUpHelper = record("setUpHelper");
    // The default stop is captured before the entry is overwritten, so the new entry can record
    // the call and still pass it on.
    table.stopCleanup = [this, stop = table.stopCleanup](CleanupFeature& cleanup) {
        calls.push_back("stop");
        stop(cleanup);
    };
    table.putBackRun = [this](CleanupFeature&, std::vector<cleanup::TrashedItem> items, std::string,
                              std::function<void(CleanupFlowCalls::Results)> done) {
        putBacks.push_back(std::move(items));
        // Answers before the call returns, so a test must set `answer` before its click and can
        // read the results right after it.
        done(answer);
    };
}

CleanupViewsHarness::~CleanupViewsHarness() {
    cleanupFlowCalls() = defaultCleanupFlowCalls();
}

void CleanupViewsHarness::setHelper(const std::function<void(HelperState&)>& change) {
    auto helper = model->helper().helperState();
    change(helper);
    model->helper().setHelperState(helper);
    processEvents();
}

}  // namespace app::testing
