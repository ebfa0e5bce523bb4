/*
 * Keeps two counters and the time of their last change under one mutex, and derives from them
 * whether the helper may quit. The event methods all pass through change(), while waitUntilIdle()
 * sleeps from tick to tick and asks isIdle() at each one.
 */
#include "helper/core/IdleExit.h"

#include <algorithm>

namespace helper {

IdleExit::IdleExit(support::Clock& clock, support::Duration limit)
    : clock_(clock), limit_(limit), lastActivity_(clock.steadyNow()) {}

void IdleExit::change(std::int64_t& count, std::int64_t delta) {
    const auto now = clock_.steadyNow();
    std::lock_guard lock(mutex_);
    // An unmatched close or finish stops at 0 rather than going to -1, which isIdle() would take
    // for a connection or request still there.
    count = std::max<std::int64_t>(0, count + delta);
    lastActivity_ = now;
}

void IdleExit::connectionOpened() {
    change(connections_, 1);
}
void IdleExit::connectionClosed() {
    change(connections_, -1);
}
void IdleExit::requestStarted() {
    change(inFlight_, 1);
}
void IdleExit::requestFinished() {
    change(inFlight_, -1);
}
void IdleExit::noteActivity() {
    change(inFlight_, 0);
}

bool IdleExit::isIdle() const {
    const auto now = clock_.steadyNow();
    std::lock_guard lock(mutex_);
    if (connections_ != 0 || inFlight_ != 0) return false;
    // With the default limit, a tick exactly 60 seconds after the last change still says no; the
    // one at 75 says yes.
    return now - lastActivity_ > limit_;
}

bool IdleExit::waitUntilIdle(std::stop_token stop, const std::function<bool()>& mayQuit) {
    auto deadline = clock_.steadyNow() + tickInterval;
    for (;;) {
        if (clock_.sleepUntil(deadline, stop) == support::WaitResult::stopped) return false;
        // A clock moved on by more than one period ticks once, not once per missed period.
        const auto now = clock_.steadyNow();
        while (deadline <= now) deadline += tickInterval;
        if (isIdle() && (!mayQuit || mayQuit())) return true;
    }
}

std::int64_t IdleExit::connections() const {
    std::lock_guard lock(mutex_);
    return connections_;
}
std::int64_t IdleExit::inFlight() const {
    std::lock_guard lock(mutex_);
    return inFlight_;
}

}  // namespace helper
