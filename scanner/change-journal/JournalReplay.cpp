#include "scanner/change-journal/JournalReplay.h"

#include "platform/Logger.h"

namespace scanner::ChangeJournal {

namespace {

const platform::Logger& logger() {
    static const platform::Logger instance{platform::processSubsystem(), "changeJournal"};
    return instance;
}

// A folder named with and without a trailing "/" is one folder; "/" stays "/".
std::string withoutTrailingSlash(const std::string& path) {
    if (path.size() >= 2 && path.back() == '/') return path.substr(0, path.size() - 1);
    return path;
}

}  // namespace

JournalReplay::JournalReplay(std::string root, platform::EventHistory& history)
    : root_(std::move(root)), history_(history), queue_("ScanEngine.ChangeJournal") {}

JournalReplay::~JournalReplay() {
    std::unique_ptr<platform::EventStream> stream;
    {
        std::lock_guard lock(mutex_);
        stream = std::move(state_.stream);
    }
    if (stream) stream->stop();
    // queue_ is destroyed next and runs what it still holds while the state exists.
}

support::Future<Changes> JournalReplay::start(std::uint64_t since) {
    support::Promise<Changes> promise;
    {
        std::lock_guard lock(mutex_);
        PARDLE_PRECONDITION_MSG(!state_.started, "a replay is started once");
        state_.started = true;
        state_.continuation = promise;
    }
    auto stream = history_.createStream(
        root_, since, queue_, [this](const std::vector<platform::HistoryEvent>& events) { handleEvents(events); });
    if (!stream) {
        logger().error("The event history could not be replayed: the stream could not be created.");
        finish(FullRescanNeeded{RescanReason::unavailable});
        return promise.future();
    }
    // The stream stays ours until its start returns: a batch delivered meanwhile may already finish the
    // replay, and the stream must not be stopped and freed while it is still posting its batches.
    const bool streamStarted = stream->start();
    {
        std::lock_guard lock(mutex_);
        if (state_.continuation) state_.stream = std::move(stream);
    }
    if (stream) {
        queue_.post([stream = std::move(stream)] { stream->stop(); });  // finished during its start
    }
    if (!streamStarted) {
        logger().error("The event history could not be replayed: the stream did not start.");
        finish(FullRescanNeeded{RescanReason::unavailable});
    }
    return promise.future();
}

Changes JournalReplay::run(std::uint64_t since, support::Duration timeout, support::Clock& clock) {
    auto result = start(since);
    const auto deadline = clock.deadlineAfter(timeout);
    if (result.waitUntil(clock, deadline) == support::WaitResult::timedOut) {
        finish(FullRescanNeeded{RescanReason::timedOut});
    }
    Changes value = result.get();
    drainQueue();  // the stream has been stopped once this returns
    return value;
}

void JournalReplay::finish(Changes value) {
    std::optional<support::Promise<Changes>> continuation;
    std::unique_ptr<platform::EventStream> stream;
    {
        std::lock_guard lock(mutex_);
        continuation = std::move(state_.continuation);
        state_.continuation.reset();
        stream = std::move(state_.stream);
    }
    if (stream) {
        // Never stopped inside a delivery: the queue does it after the current batch.
        queue_.post([stream = std::move(stream)] { stream->stop(); });
    }
    if (continuation) continuation->resolve(std::move(value));
}

void JournalReplay::handleEvents(const std::vector<platform::HistoryEvent>& events) {
    namespace Flag = platform::EventFlag;
    for (const auto& event : events) {
        if (event.flags & Flag::historyDone) {
            Changed changed;
            {
                std::lock_guard lock(mutex_);
                changed.directories = state_.directories;
                changed.latestEventID = state_.latestEventID;
            }
            finish(std::move(changed));
        } else if (event.flags & Flag::rootChanged) {
            finish(FullRescanNeeded{RescanReason::rootChanged});
        } else if (event.flags & Flag::eventIdsWrapped) {
            finish(FullRescanNeeded{RescanReason::eventIDsWrapped});
        } else if (event.flags & (Flag::mustScanSubDirs | Flag::userDropped | Flag::kernelDropped)) {
            finish(FullRescanNeeded{RescanReason::eventsDropped});
        } else {
            std::lock_guard lock(mutex_);
            state_.directories.insert(withoutTrailingSlash(event.path));
            if (event.id > state_.latestEventID) state_.latestEventID = event.id;
        }
    }
}

void JournalReplay::drainQueue() {
    queue_.sync([] {});
}

}  // namespace scanner::ChangeJournal
