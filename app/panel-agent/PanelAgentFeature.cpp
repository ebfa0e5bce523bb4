/*
 * Runs the panel agent's operations through optional seams, each a no-op when unset, and opens the
 * history store for whoever asks. A request either gets the kept store at once, within the call,
 * or joins a queue; the first in the queue starts a background opening, whose completion answers
 * them all.
 */
#include "app/panel-agent/PanelAgentFeature.h"

#include "app/core/FeatureServices.h"
#include "app/core/ModelAsync.h"

namespace app {

void SharedHistoryStore::request(std::function<void(const Opened&)> done) {
    if (store_) {
        const Opened opened{store_};
        if (done) done(opened);
        return;
    }
    // An empty callback is queued as well, because a non-empty list is what marks an opening as
    // under way.
    waiting_.push_back(std::move(done));
    if (waiting_.size() > 1) return;  // the opening under way answers this request too
    const auto folder = services_.environment().places.supportFolder / "History";
    auto open = environment_.openHistoryStore;
    inBackground(
        &services_,
        [folder, open = std::move(open)]() -> Opened {
            if (open) return open(folder);
            return history::HistoryStore::open(folder);
        },
        [this](Opened opened) {
            if (opened) store_ = *opened;
            // The list is emptied before any answer runs, so an answer that requests again after a
            // failure starts a new opening instead of joining this finished one.
            auto waiting = std::move(waiting_);
            waiting_.clear();
            for (auto& answer : waiting)
                if (answer) answer(opened);
        });
}

void PanelAgentFeature::refreshAgentState() {
    if (environment_.refreshAgentState) environment_.refreshAgentState(*this);
}

void PanelAgentFeature::setAgentEnabled(bool on) {
    if (environment_.setAgentEnabled) environment_.setAgentEnabled(*this, on);
}

void PanelAgentFeature::restartAgentAfterUpdate() {
    if (environment_.restartAgentAfterUpdate) environment_.restartAgentAfterUpdate(*this);
}

}  // namespace app

#include "moc_PanelAgentFeature.cpp"
