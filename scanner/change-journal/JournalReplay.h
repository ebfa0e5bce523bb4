#pragma once
// One replay of the event history (inside the change journal; tests drive it directly). It owns a
// serial queue "ScanEngine.ChangeJournal" on which the stream's batches are handled, and delivers
// its result exactly once, whichever of history-done, a flag of incomplete history, the time-out
// or a failure to create or start the stream comes first. Later triggers do nothing.

#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/events/EventHistory.h"
#include "scanner/change-journal/ChangeJournal.h"
#include "support/Clock.h"
#include "support/Future.h"
#include "support/SerialQueue.h"

namespace scanner::ChangeJournal {

class JournalReplay {
public:
    JournalReplay(std::string root, platform::EventHistory& history);
    /// Stops a stream that is still live and runs what its queue holds.
    ~JournalReplay();
    JournalReplay(const JournalReplay&) = delete;
    JournalReplay& operator=(const JournalReplay&) = delete;

    const std::string& root() const { return root_; }

    /// Starts the replay from an event identifier and gives the future of its result (once only).
    support::Future<Changes> start(std::uint64_t since);
    /// start, then waits for the result until the time-out passes on the clock (then the result is
    /// timedOut), then waits until the stream has been stopped.
    Changes run(std::uint64_t since, support::Duration timeout, support::Clock& clock);

    /// The single completion: the first call delivers its value and hands the stream to the queue
    /// to be stopped; every later call does nothing. Safe from any thread.
    void finish(Changes value);
    /// The stream's batches, on the queue (tests call it directly).
    void handleEvents(const std::vector<platform::HistoryEvent>& events);

    /// Waits until everything posted to the queue so far has run (not from the queue itself).
    void drainQueue();

private:
    struct State {
        std::set<std::string> directories;
        std::uint64_t latestEventID = 0;
        std::optional<support::Promise<Changes>> continuation;
        std::unique_ptr<platform::EventStream> stream;
        bool started = false;
    };

    std::string root_;
    platform::EventHistory& history_;
    std::mutex mutex_;
    State state_;
    support::SerialQueue queue_;  // last: destroyed first, running what it holds while the rest exists
};

}  // namespace scanner::ChangeJournal
