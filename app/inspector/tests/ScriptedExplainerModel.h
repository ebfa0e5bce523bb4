#pragma once
// An explanation model that answers from a script, for the model's and the views' tests.

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "explainer/ExplainerModel.h"

namespace app::testing {

/// A model that answers from a script: its availability, context size and, per request, drafts
/// and an end (normal or a failure). It records the facts it was asked about.
class ScriptedModel final : public explainer::ExplainerModel {
public:
    explainer::ExplainerAvailability answer = explainer::ExplainerAvailability::available;
    std::int64_t context = 4096;
    std::vector<explainer::ExplanationDraft> drafts;
    std::optional<explainer::ExplainerFailure> failure;
    mutable std::vector<explainer::ItemFacts> asked;
    mutable std::atomic<int> availabilityReads{0};

    explainer::ExplainerAvailability availability() const override {
        ++availabilityReads;
        return answer;
    }
    std::int64_t contextSize() const override { return context; }
    explainer::DraftStream explain(const explainer::ItemFacts& facts) const override {
        asked.push_back(facts);
        if (failure) return explainer::DraftStream::failing(*failure);
        auto channel = std::make_shared<explainer::DraftChannel>();
        auto script = drafts;
        std::vector<std::jthread> tasks;
        tasks.emplace_back([channel, script] {
            for (const auto& draft : script) {
                while (!channel->wantsDraft() && !channel->stopToken().stop_requested()) std::this_thread::yield();
                channel->yield(draft);
            }
            channel->finish();
        });
        return explainer::DraftStream(channel, std::move(tasks));
    }
};

inline explainer::ExplanationDraft draft(std::optional<std::string> summary, bool complete = false) {
    explainer::ExplanationDraft d;
    d.summary = std::move(summary);
    if (complete) {
        d.kind = explainer::Explanation::Kind::cache;
        d.recreation = explainer::Explanation::Recreation::likely;
        d.details = "";
    }
    return d;
}

}  // namespace app::testing
