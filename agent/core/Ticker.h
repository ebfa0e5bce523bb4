#pragma once
// A timer on an injectable clock: a thread of its own waits for the first delay, posts the tick to
// an executor, then (when repeating) waits one period after another. Destroying it stops the wait
// and joins the thread; ticks already posted stay posted.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "support/Clock.h"
#include "support/Executor.h"

namespace agent {

class Ticker {
public:
    Ticker(std::string name, support::Clock& clock, support::Executor& executor, support::Duration first,
           std::optional<support::Duration> period, std::function<void()> tick);
    ~Ticker();
    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;

private:
    std::jthread thread_;
};

}  // namespace agent

namespace agent {

/// A call due once, after a delay on an injectable clock: `schedule` (re)starts the delay, `cancel`
/// drops a call not yet due. The due call is posted to the executor from a thread of its own.
/// Destroying it cancels and joins.
class DelayedCall {
public:
    DelayedCall(std::string name, support::Clock& clock, support::Executor& executor, std::function<void()> call);
    ~DelayedCall();
    DelayedCall(const DelayedCall&) = delete;
    DelayedCall& operator=(const DelayedCall&) = delete;

    void schedule(support::Duration delay);
    void cancel();
    bool isScheduled() const;

private:
    support::Clock& clock_;
    support::Executor& executor_;
    std::function<void()> call_;
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    std::optional<support::SteadyTime> deadline_;
    std::uint64_t generation_ = 0;
    std::jthread thread_;
};

}  // namespace agent
