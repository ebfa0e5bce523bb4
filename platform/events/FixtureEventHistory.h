#pragma once
// A scripted event history for tests: a current identifier, the identifiers of devices, and a log
// of batches that every stream replays (the events whose identifier is after the stream's start,
// batch by batch), followed by a history-done event unless the script says the history never
// ends. Creation and start can be made to fail.

#include <atomic>
#include <map>
#include <mutex>

#include "platform/events/EventHistory.h"

namespace platform {

class FixtureEventHistory final : public EventHistory {
public:
    struct Script {
        std::uint64_t currentEventID = 0;
        std::map<std::int32_t, std::string> deviceIdentifiers;
        std::vector<std::vector<HistoryEvent>> batches;
        bool endsHistory = true;  ///< a last batch with one history-done event
        bool failsToCreate = false;
        bool failsToStart = false;
    };

    explicit FixtureEventHistory(Script script) : script_(std::move(script)) {}

    std::uint64_t currentEventID() override;
    std::optional<std::string> deviceIdentifier(std::int32_t device) override;
    std::unique_ptr<EventStream> createStream(const std::string& root, std::uint64_t sinceWhen,
                                              support::Executor& executor, EventBatchHandler handler) override;

    /// What the streams were asked for and how they were used, for the tests' checks.
    int streamsCreated() const { return created_.load(); }
    int streamsStopped() const { return stopped_.load(); }
    std::vector<std::string> roots() const;
    std::vector<std::uint64_t> sinceWhens() const;

private:
    class Stream;

    Script script_;
    std::atomic<int> created_{0};
    std::atomic<int> stopped_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> roots_;
    std::vector<std::uint64_t> sinceWhens_;
};

}  // namespace platform
