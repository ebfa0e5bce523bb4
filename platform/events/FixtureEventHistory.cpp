/*
 * Replays a scripted log through the interface of a real event history. createStream notes the
 * request and hands out a stream, whose start filters the script and posts the batches to the
 * executor, where the handler runs. Stream and posted closures share one state block, so a closure
 * that runs after the stream is gone still finds the stopped flag. The stream itself refers to the
 * history, which must outlive it.
 */
#include "platform/events/FixtureEventHistory.h"

namespace platform {

class FixtureEventHistory::Stream final : public EventStream {
public:
    Stream(FixtureEventHistory& owner, std::uint64_t sinceWhen, support::Executor& executor, EventBatchHandler handler)
        : owner_(owner), sinceWhen_(sinceWhen), executor_(executor), handler_(std::make_shared<Shared>()) {
        handler_->handler = std::move(handler);
    }
    ~Stream() override { stop(); }

    bool start() override {
        if (owner_.script_.failsToStart) return false;
        std::vector<std::vector<HistoryEvent>> batches;
        for (const auto& batch : owner_.script_.batches) {
            std::vector<HistoryEvent> replayed;
            for (const auto& event : batch) {
                // Strictly after: with a start of 5, event 5 is left out and event 6 replayed.
                if (event.id > sinceWhen_) replayed.push_back(event);
            }
            // A batch left empty by the filter is still posted, so the handler is called once per
            // scripted batch.
            batches.push_back(std::move(replayed));
        }
        if (owner_.script_.endsHistory) {
            // Added past the filter, so it arrives even when the current identifier is not after
            // the start.
            batches.push_back({HistoryEvent{"", EventFlag::historyDone, owner_.script_.currentEventID}});
        }
        for (auto& batch : batches) {
            executor_.post([shared = handler_, batch = std::move(batch)] {
                std::lock_guard lock(shared->mutex);
                if (!shared->stopped) shared->handler(batch);
            });
        }
        return true;
    }

    void stop() override {
        {
            std::lock_guard lock(handler_->mutex);  // waits for a delivery in progress
            // The destructor stops too, so this keeps a stream stopped by hand from counting
            // twice.
            if (handler_->stopped) return;
            handler_->stopped = true;
        }
        owner_.stopped_.fetch_add(1);
    }

private:
    struct Shared {
        std::recursive_mutex mutex;  // a stop from inside a delivery is allowed
        bool stopped = false;
        EventBatchHandler handler;
    };

    FixtureEventHistory& owner_;
    std::uint64_t sinceWhen_;
    support::Executor& executor_;
    std::shared_ptr<Shared> handler_;
};

std::uint64_t FixtureEventHistory::currentEventID() {
    return script_.currentEventID;
}

std::optional<std::string> FixtureEventHistory::deviceIdentifier(std::int32_t device) {
    auto it = script_.deviceIdentifiers.find(device);
    if (it == script_.deviceIdentifiers.end()) return std::nullopt;
    return it->second;
}

std::unique_ptr<EventStream> FixtureEventHistory::createStream(const std::string& root, std::uint64_t sinceWhen,
                                                               support::Executor& executor, EventBatchHandler handler) {
    {
        // Noted before the failure check, so a refused request shows in roots() but not in
        // streamsCreated().
        std::lock_guard lock(mutex_);
        roots_.push_back(root);
        sinceWhens_.push_back(sinceWhen);
    }
    if (script_.failsToCreate) return nullptr;
    created_.fetch_add(1);
    return std::make_unique<Stream>(*this, sinceWhen, executor, std::move(handler));
}

std::vector<std::string> FixtureEventHistory::roots() const {
    std::lock_guard lock(mutex_);
    return roots_;
}

std::vector<std::uint64_t> FixtureEventHistory::sinceWhens() const {
    std::lock_guard lock(mutex_);
    return sinceWhens_;
}

}  // namespace platform
