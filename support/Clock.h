#pragma once
// The clock every time-out, timer and throttle reads, so that tests drive time by hand.
//
// - now(): wall time as a Date; steadyNow(): a monotonic instant for deadlines and intervals.
// - waitUntil(lock, cv, deadline, stop, ready): the one blocking wait. It behaves like
//   std::condition_variable_any::wait_until with a stop token, with the deadline on this clock:
//   it returns once ready() holds (checked under the lock), the stop token is stopped, or the
//   deadline has passed on this clock. Whoever makes ready() true changes the state under the
//   same mutex and notifies the same condition variable, as with any condition variable.
// - SystemClock::shared() is the real clock; ManualClock is the one for tests: advance() moves its
//   time and wakes every waiter whose deadline has passed, so no test sleeps to wait for time.
//
// A time-out:   auto result = clock.waitFor(lock, cv, durationFromSeconds(10), stop, [&] { return done; });
// A throttle:   if (clock.steadyNow() - lastReport >= durationFromSeconds(0.1)) ...
// A timer:      auto timer = clock.after(durationFromSeconds(0.2), lane, [] { search(); });  (timer.cancel() drops it)
// A loop:       while (clock.sleepUntil(deadline, stop) == WaitResult::timedOut) { fire(); deadline += period; }
//
// after() keeps no thread of its own per timer: the real clocks share one named timer thread that
// hands each due work to its executor; ManualClock hands it over inside advance(), on the test's thread.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <vector>

#include "support/Date.h"
#include "support/Executor.h"
#include "support/UniqueFunction.h"

namespace support {

using SteadyTime = std::chrono::steady_clock::time_point;
using Duration = std::chrono::steady_clock::duration;

/// Seconds (as the formats and settings write them) as a Duration; NaN and negatives give zero,
/// values beyond the range give the largest duration.
Duration durationFromSeconds(double seconds) noexcept;
/// A Duration in seconds.
double secondsOf(Duration duration) noexcept;

/// Why a wait returned, checked in this order: the condition held, the stop token was stopped,
/// or the deadline passed.
enum class WaitResult { ready, stopped, timedOut };

namespace detail {
/// One timer as the clocks keep it.
struct PendingTimer {
    SteadyTime deadline;
    std::uint64_t order = 0;
    std::weak_ptr<Executor> executor;
    Closure work;
    std::shared_ptr<std::atomic<bool>> cancelled;
};
/// Hands the timer's work to its executor unless it was cancelled or the executor is gone.
void fire(PendingTimer& timer);
}  // namespace detail

/// A timer set with Clock::after. cancel() drops its work if it has not been handed to its
/// executor yet; work already handed over runs (it checks its own stop token where that matters).
/// Copies share the timer; dropping the handle does not cancel it.
class Timer {
public:
    Timer() = default;
    void cancel() const noexcept {
        if (cancelled_) cancelled_->store(true);
    }
    bool isCancelled() const noexcept { return cancelled_ && cancelled_->load(); }

private:
    friend class Clock;
    friend class ManualClock;
    explicit Timer(std::shared_ptr<std::atomic<bool>> cancelled) : cancelled_(std::move(cancelled)) {}
    std::shared_ptr<std::atomic<bool>> cancelled_;
};

class Clock {
public:
    virtual ~Clock() = default;

    /// Wall time.
    virtual Date now() const = 0;
    /// Monotonic time, for deadlines and intervals.
    virtual SteadyTime steadyNow() const = 0;

    /// Waits on cv, with lock held on entry and on return (it is released while blocked), until
    /// ready() holds, stop is stopped, or steadyNow() reaches deadline. SteadyTime::max() waits
    /// without a deadline. ready() is always called with the lock held.
    virtual WaitResult waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable_any& cv,
                                 SteadyTime deadline, std::stop_token stop, const std::function<bool()>& ready) = 0;

    /// waitUntil with the deadline `timeout` from now.
    WaitResult waitFor(std::unique_lock<std::mutex>& lock, std::condition_variable_any& cv, Duration timeout,
                       std::stop_token stop, const std::function<bool()>& ready);

    /// Blocks until the deadline (timedOut) or until stop is stopped (stopped).
    WaitResult sleepUntil(SteadyTime deadline, std::stop_token stop = {});
    WaitResult sleepFor(Duration duration, std::stop_token stop = {});

    /// steadyNow() + duration, saturating at SteadyTime::max() (a negative duration counts as zero).
    SteadyTime deadlineAfter(Duration duration) const noexcept;

    /// Posts `work` to `executor` once `delay` has passed on this clock, unless the timer is
    /// cancelled first or the executor is gone by then (it is held weakly). Timers due at the same
    /// instant are handed over in the order they were set. No thread blocks for the wait: the real
    /// clocks share one timer thread ("clock.timers"); ManualClock hands work over in advance().
    virtual Timer after(Duration delay, std::weak_ptr<Executor> executor, Closure work) const;

protected:
    static Timer handleOf(const detail::PendingTimer& timer) { return Timer(timer.cancelled); }
};

/// The real clock: the system's wall clock and std::chrono::steady_clock.
class SystemClock final : public Clock {
public:
    /// The one instance the programs share.
    static SystemClock& shared();

    Date now() const override;
    SteadyTime steadyNow() const override;
    WaitResult waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable_any& cv, SteadyTime deadline,
                         std::stop_token stop, const std::function<bool()>& ready) override;
};

/// A clock for tests whose time moves only when told. Wall and steady time move together.
class ManualClock final : public Clock {
public:
    /// Starts at the given wall time (default 2026-01-01T00:00:00Z) and at an arbitrary steady instant.
    explicit ManualClock(Date start = Date{788918400.0});
    ~ManualClock() override;

    Date now() const override;
    SteadyTime steadyNow() const override;
    WaitResult waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable_any& cv, SteadyTime deadline,
                         std::stop_token stop, const std::function<bool()>& ready) override;

    /// Moves wall and steady time forward (a negative amount counts as zero) and wakes every waiter
    /// whose deadline has now passed. Call it without holding a mutex that a waiter waits with.
    void advance(Duration duration);
    void advance(double seconds) { advance(durationFromSeconds(seconds)); }
    /// Sets the wall time only (the user changed the clock); steady time is left as it is.
    void setNow(Date date);

    Timer after(Duration delay, std::weak_ptr<Executor> executor, Closure work) const override;
    /// How many timers set with after() are neither handed over nor cancelled.
    size_t pendingTimerCount() const;

    /// How many threads are blocked in waitUntil (and sleepUntil) of this clock right now.
    size_t waiterCount() const;
    /// Blocks until at least `count` threads wait on this clock, so that a test advances time only
    /// once the code under test has computed its deadline. Returns false when that has not happened
    /// within `limit` of real time (a safety net against a hung test, not a timing).
    bool awaitWaiters(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

private:
    struct Waiter {
        std::mutex* mutex;
        std::condition_variable_any* cv;
    };
    void moveTime(Duration duration);
    void fireDueTimers();
    void enroll(Waiter* waiter);
    void withdraw(Waiter* waiter);

    std::atomic<double> wall_;
    std::atomic<Duration::rep> steady_;
    mutable std::mutex registryMutex_;
    mutable std::condition_variable registryChanged_;
    std::vector<Waiter*> waiters_;
    mutable std::mutex timersMutex_;
    mutable std::vector<detail::PendingTimer> timers_;
    mutable std::uint64_t timerOrder_ = 0;
};

}  // namespace support
