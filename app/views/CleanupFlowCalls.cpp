/*
 * Holds the cleanup actions the views call as replaceable functions, filled first with simple
 * defaults that work on AppModel alone. The one shared table is built on first use, and callers
 * get a reference to it, so a function assigned later takes effect at the next call.
 */
#include "app/views/CleanupFlowCalls.h"

#include "app/model/MapTools.h"

namespace app {

CleanupFlowCalls defaultCleanupFlowCalls() {
    CleanupFlowCalls calls;
    calls.confirmCleanup = [](AppModel&) {};
    calls.closeCleanupReview = [](AppModel& model) {
        // A running cleanup keeps its review, since the work still reports through it; checking,
        // ready and finished reviews are cleared.
        if (model.review() && model.review()->phase.kind != CleanupReview::Phase::Kind::running)
            model.setReview(std::nullopt);
    };
    calls.stopCleanup = [](AppModel& model) {
        if (model.cleanupTask) model.cleanupTask->request_stop();
    };
    calls.putBackReview = [](AppModel&) {};
    calls.setUpHelper = [](AppModel& model) { model.setUpHelper(); };
    // Left empty rather than set to a no-op, because the review sheet tests it to learn whether
    // settings can be opened.
    calls.openHelperSettings = {};
    calls.quitApps = [](AppModel& model, const std::optional<std::string>& bundleID) {
        if (bundleID) model.mutateQuittingApps([&](std::set<std::string>& apps) { apps.insert(*bundleID); });
    };
    // Answers with empty results before the call returns, so answer must be callable.
    calls.putBackRun = [](AppModel&, std::vector<cleanup::TrashedItem>, std::string,
                          std::function<void(CleanupFlowCalls::Results)> answer) { answer({}); };
    calls.isMovingItems = [](const AppModel& model) { return model.itemSheet() && model.itemSheet()->isMoving; };
    calls.hasPendingReview = [](const AppModel& model) {
        return model.review() && (model.review()->phase.kind == CleanupReview::Phase::Kind::checking ||
                                  model.review()->phase.kind == CleanupReview::Phase::Kind::ready);
    };
    calls.reveal = [](AppModel& model, const std::vector<std::string>& paths) {
        const auto& reveal = model.environment().revealInFileManager;
        if (!reveal) return;
        for (const auto& path : paths) reveal(fileURL(path, false));
    };
    return calls;
}

CleanupFlowCalls& cleanupFlowCalls() {
    static CleanupFlowCalls calls = defaultCleanupFlowCalls();
    return calls;
}

}  // namespace app
