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
// A tick:       auto tick = clock.every(durationFromSeconds(5), durationFromSeconds(300), lane, [] { read(); });
// An owner's:   ScopedTimer pending_;  pending_ = clock.after(...);  (replaced or destroyed: cancelled)
//
// Timers are the one way to have work done later: no thread of its own per timer, no loop that
// sleeps. The real clocks share one named timer thread that hands each due work to its executor;
// ManualClock hands it over inside advance(), on the test's thread, so a test that moves the clock
// past a deadline has the work posted when advance() returns.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <utility>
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
/// Where a timer stands: set and waiting, done (a one-off handed over, or its executor gone), or
/// cancelled.
enum class TimerPhase : int { pending, done, cancelled };
/// One timer as the clocks keep it. A repeating one (period above zero) is kept again after each
/// hand-over, due a period after it.
struct PendingTimer {
    SteadyTime deadline;
    std::uint64_t order = 0;
    Duration period = Duration::zero();
    std::weak_ptr<Executor> executor;
    std::shared_ptr<Closure> work;
    std::shared_ptr<std::atomic<TimerPhase>> phase;
};
/// Hands the timer's work to its executor unless it was cancelled or the executor is gone; true
/// when the timer is to be kept again, a period later.
bool fire(PendingTimer& timer);
}  // namespace detail

/// A timer set with Clock::after or Clock::every. cancel() drops its work if it has not been handed
/// to its executor yet (a repeating timer: every later hand-over); work already handed over runs
/// (it checks its own stop token where that matters). Copies share the timer; dropping the handle
/// does not cancel it (a ScopedTimer does).
class Timer {
public:
    Timer() = default;
    void cancel() const noexcept {
        if (!phase_) return;
        auto expected = detail::TimerPhase::pending;
        phase_->compare_exchange_strong(expected, detail::TimerPhase::cancelled);
    }
    bool isCancelled() const noexcept { return phase_ && phase_->load() == detail::TimerPhase::cancelled; }
    /// Whether its work is still to be handed over: set, not cancelled, and (a one-off) not due yet.
    bool isPending() const noexcept { return phase_ && phase_->load() == detail::TimerPhase::pending; }

private:
    friend class Clock;
    explicit Timer(std::shared_ptr<std::atomic<detail::TimerPhase>> phase) : phase_(std::move(phase)) {}
    std::shared_ptr<std::atomic<detail::TimerPhase>> phase_;
};

/// The timer of an owner that must not outlive it: holds one Timer at a time and cancels it when it
/// is destroyed or given another.
class ScopedTimer {
public:
    ScopedTimer() = default;
    ScopedTimer(Timer timer) noexcept : timer_(std::move(timer)) {}  // NOLINT: takes a timer as it is set
    ScopedTimer(ScopedTimer&& other) noexcept : timer_(std::exchange(other.timer_, Timer{})) {}
    ScopedTimer& operator=(ScopedTimer&& other) noexcept {
        if (this != &other) {
            timer_.cancel();
            timer_ = std::exchange(other.timer_, Timer{});
        }
        return *this;
    }
    ScopedTimer& operator=(Timer timer) noexcept {
        timer_.cancel();
        timer_ = std::move(timer);
        return *this;
    }
    ScopedTimer(const ScopedTimer&) = delete;
    ScopedTimer& operator=(const ScopedTimer&) = delete;
    ~ScopedTimer() { timer_.cancel(); }

    void cancel() const noexcept { timer_.cancel(); }
    bool isPending() const noexcept { return timer_.isPending(); }

private:
    Timer timer_;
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
    Timer after(Duration delay, std::weak_ptr<Executor> executor, Closure work) const;
    /// As after(), then again each `period` after the previous hand-over (a period of zero or less
    /// counts as one nanosecond), until the timer is cancelled or the executor is gone. A clock that
    /// jumps past several periods hands the work over once, and the next is a period after that.
    Timer every(Duration first, Duration period, std::weak_ptr<Executor> executor, Closure work) const;

protected:
    /// Keeps the timer until `delay` has passed on this clock, then fires it (detail::fire) and,
    /// when that says so, keeps it again a period later. The real clocks' default measures the
    /// delay on the steady clock, with their shared timer thread.
    virtual void schedule(Duration delay, detail::PendingTimer timer) const;

private:
    Timer set(Duration delay, Duration period, std::weak_ptr<Executor> executor, Closure work) const;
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

    /// Moves wall and steady time forward (a negative amount counts as zero), wakes every waiter
    /// whose deadline has now passed and hands every timer now due to its executor. Call it without
    /// holding a mutex that a waiter waits with.
    void advance(Duration duration);
    void advance(double seconds) { advance(durationFromSeconds(seconds)); }
    /// Sets the wall time only (the user changed the clock); steady time is left as it is.
    void setNow(Date date);

    /// How many timers set with after() or every() are neither done nor cancelled.
    size_t pendingTimerCount() const;
    /// Blocks until at least `count` timers are pending, so that a test (or a program driven by one)
    /// moves time only once the code under test has set its timers. Returns false when that has not
    /// happened within `limit` of real time (a safety net against a hung test, not a timing).
    bool awaitTimers(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

    /// How many threads are blocked in waitUntil (and sleepUntil) of this clock right now.
    size_t waiterCount() const;
    /// Blocks until at least `count` threads wait on this clock, so that a test advances time only
    /// once the code under test has computed its deadline. Returns false when that has not happened
    /// within `limit` of real time (a safety net against a hung test, not a timing).
    bool awaitWaiters(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(20)) const;

protected:
    void schedule(Duration delay, detail::PendingTimer timer) const override;

private:
    struct Waiter {
        std::mutex* mutex;
        std::condition_variable_any* cv;
    };
    void moveTime(Duration duration);
    void fireDueTimers();
    void keep(detail::PendingTimer timer) const;
    size_t countPending() const;  // with timersMutex_ held
    void enroll(Waiter* waiter);
    void withdraw(Waiter* waiter);

    std::atomic<double> wall_;
    std::atomic<Duration::rep> steady_;
    mutable std::mutex registryMutex_;
    mutable std::condition_variable registryChanged_;
    std::vector<Waiter*> waiters_;
    mutable std::mutex timersMutex_;
    mutable std::condition_variable timersChanged_;
    mutable std::vector<detail::PendingTimer> timers_;
    mutable std::uint64_t timerOrder_ = 0;
};

}  // namespace support
