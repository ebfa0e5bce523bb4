#pragma once
// The helper's idle bookkeeping: open connections, requests in flight and the moment either last
// changed (or a greeting arrived), on a clock that keeps running while the machine sleeps. Every
// 15 seconds a tick checks; the helper is idle once it has no connection, nothing in flight and
// more than 60 seconds since the last activity. Counts never go below 0.

#include <cstdint>
#include <functional>
#include <mutex>
#include <stop_token>

#include "support/Clock.h"

namespace helper {

class IdleExit {
public:
    static constexpr support::Duration defaultLimit = std::chrono::seconds(60);
    static constexpr support::Duration tickInterval = std::chrono::seconds(15);

    explicit IdleExit(support::Clock& clock, support::Duration limit = defaultLimit);

    void connectionOpened();
    void connectionClosed();
    void requestStarted();
    void requestFinished();
    void noteActivity();

    /// No connection, nothing in flight and strictly more than the limit since the last activity.
    bool isIdle() const;

    /// Ticks every 15 seconds from now until a tick finds the helper idle and `mayQuit` agrees
    /// (with socket activation: no connection waits in the queue); then returns true. Returns false
    /// when `stop` is requested first.
    bool waitUntilIdle(std::stop_token stop, const std::function<bool()>& mayQuit);

    std::int64_t connections() const;
    std::int64_t inFlight() const;

private:
    void change(std::int64_t& count, std::int64_t delta);

    support::Clock& clock_;
    const support::Duration limit_;
    mutable std::mutex mutex_;
    std::int64_t connections_ = 0;
    std::int64_t inFlight_ = 0;
    support::SteadyTime lastActivity_;
};

}  // namespace helper
