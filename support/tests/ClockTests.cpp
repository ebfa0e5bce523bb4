/*
 * Exercises waits and timers on a clock moved by hand, then repeats the basics on the real system
 * clock. Tests that sleep on another thread first wait until the sleep is registered, and only
 * then move time, so the results do not depend on scheduling. Timer tests mostly pair the clock
 * with an executor that is run by hand, which separates handing work over from running it. The
 * tests on the real clock use a serial queue and a promise to learn when the work has run.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <ctime>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "support/Clock.h"
#include "support/Executor.h"
#include "support/SerialQueue.h"
#include "support/Task.h"

namespace {

using namespace std::chrono_literals;
using support::Duration;
using support::ManualClock;
using support::Task;
using support::WaitResult;

// Inputs without an exact duration have fixed results: -1 and NaN give zero, while 1e300 and
// infinity saturate at Duration::max().
TEST(SupportClock, DurationsFromSeconds) {
    EXPECT_EQ(support::durationFromSeconds(0.1), std::chrono::duration_cast<Duration>(100ms));
    EXPECT_EQ(support::durationFromSeconds(15), std::chrono::duration_cast<Duration>(15s));
    EXPECT_EQ(support::durationFromSeconds(-1), Duration::zero());
    EXPECT_EQ(support::durationFromSeconds(std::nan("")), Duration::zero());
    EXPECT_EQ(support::durationFromSeconds(1e300), Duration::max());
    EXPECT_EQ(support::durationFromSeconds(std::numeric_limits<double>::infinity()), Duration::max());
    EXPECT_DOUBLE_EQ(support::secondsOf(2500ms), 2.5);
}

TEST(SupportClock, ManualTimeMovesOnlyWhenTold) {
    ManualClock clock(support::Date{1000});
    auto steady = clock.steadyNow();
    EXPECT_EQ(clock.now(), support::Date{1000});
    clock.advance(1.5);
    EXPECT_EQ(clock.now(), support::Date{1001.5});
    EXPECT_EQ(clock.steadyNow() - steady, support::durationFromSeconds(1.5));
    clock.setNow(support::Date{10});  // the wall clock jumps back; steady time does not
    EXPECT_EQ(clock.now(), support::Date{10});
    EXPECT_EQ(clock.steadyNow() - steady, support::durationFromSeconds(1.5));
    clock.advance(-5.0);  // time never runs backwards
    EXPECT_EQ(clock.steadyNow() - steady, support::durationFromSeconds(1.5));
    // The deadline saturates. A plain sum of the current steady time and Duration::max() would
    // overflow once that time is above its epoch.
    EXPECT_EQ(clock.deadlineAfter(Duration::max()), support::SteadyTime::max());
}

TEST(SupportClock, AdvancingWakesOnlyWaitersWhoseDeadlinePassed) {
    ManualClock clock;
    Task<WaitResult> short_([&](std::stop_token stop) { return clock.sleepFor(1s, stop); });
    Task<WaitResult> long_([&](std::stop_token stop) { return clock.sleepFor(10s, stop); });
    // Both sleeps must be registered before time moves. A sleep that started after the advance
    // would count its deadline from the later time, and the get() below could block for good.
    ASSERT_TRUE(clock.awaitWaiters(2));

    clock.advance(1.0);
    EXPECT_EQ(short_.future().get(), WaitResult::timedOut);
    EXPECT_FALSE(long_.future().isReady());

    clock.advance(8.9);
    EXPECT_FALSE(long_.future().isReady());
    // The steps 1.0 + 8.9 + 0.1 land exactly on the 10 s deadline, so a wait has to end at its
    // deadline and not only after it.
    clock.advance(0.1);
    EXPECT_EQ(long_.future().get(), WaitResult::timedOut);
}

TEST(SupportClock, WaitEndsWhenTheConditionIsSignalledOrTheTokenStopped) {
    ManualClock clock;
    std::mutex mutex;
    std::condition_variable_any cv;
    bool done = false;
    Task<WaitResult> waiter([&](std::stop_token stop) {
        std::unique_lock lock(mutex);
        return clock.waitFor(lock, cv, 10s, stop, [&] { return done; });
    });
    ASSERT_TRUE(clock.awaitWaiters(1));
    {
        // The flag changes under the waiter's mutex. Otherwise the change and the notification
        // could both fall between the waiter's check of the condition and its going to sleep, and
        // the wake-up would be lost.
        std::lock_guard lock(mutex);
        done = true;
    }
    cv.notify_all();
    EXPECT_EQ(waiter.future().get(), WaitResult::ready);

    Task<WaitResult> sleeper([&](std::stop_token stop) { return clock.sleepFor(1h, stop); });
    // The first waiter has already left the count, because its result exists only after waitFor
    // has returned. The one waiter seen here is therefore the sleeper.
    ASSERT_TRUE(clock.awaitWaiters(1));
    sleeper.cancel();
    EXPECT_EQ(sleeper.future().get(), WaitResult::stopped);
    EXPECT_EQ(clock.waiterCount(), 0u);
}

// The clock is never advanced here, so a call that really waited would hang. The last call settles
// the precedence: with a zero time-out, a stopped token and a true condition all at once, the
// condition wins and the result is ready. The lock is held again after each return.
TEST(SupportClock, NoWaitWhenTheAnswerIsAlreadyKnown) {
    ManualClock clock;
    std::mutex mutex;
    std::condition_variable_any cv;
    std::unique_lock lock(mutex);
    EXPECT_EQ(clock.waitFor(lock, cv, 0s, {}, [] { return false; }), WaitResult::timedOut);
    EXPECT_EQ(clock.waitFor(lock, cv, 1h, {}, [] { return true; }), WaitResult::ready);
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_EQ(clock.waitFor(lock, cv, 1h, stopped.get_token(), [] { return false; }), WaitResult::stopped);
    EXPECT_EQ(clock.waitFor(lock, cv, 0s, stopped.get_token(), [] { return true; }), WaitResult::ready);
    EXPECT_TRUE(lock.owns_lock());
}

TEST(SupportClock, RepeatingTimerFiresOncePerPeriod) {
    // An idle timer of 15 s driven by hand: each period gives one firing, then a stop ends it.
    ManualClock clock;
    std::mutex mutex;
    std::condition_variable firedChanged;
    int fired = 0;
    Task<void> timer([&](std::stop_token stop) {
        auto deadline = clock.deadlineAfter(15s);
        while (clock.sleepUntil(deadline, stop) == WaitResult::timedOut) {
            {
                std::lock_guard lock(mutex);
                ++fired;
            }
            firedChanged.notify_all();
            // The next deadline is counted from the previous one, not from the moment of waking,
            // which gives 15, 30 and 45 s however late the thread runs. If the test advances
            // before this thread sleeps again, the deadline has simply passed and the next sleep
            // returns at once.
            deadline += 15s;
        }
    });
    ASSERT_TRUE(clock.awaitWaiters(1));  // the first deadline is known
    for (int i = 1; i <= 3; ++i) {
        clock.advance(14.9);
        clock.advance(0.1);
        std::unique_lock lock(mutex);
        // Waiting for each firing keeps the test in step with the timer thread; the equality check
        // after it catches a period that fired twice.
        firedChanged.wait(lock, [&] { return fired >= i; });
        EXPECT_EQ(fired, i);
    }
    timer.cancel();
    // Once get() returns the loop has ended, so the counter can be read below without the mutex.
    timer.future().get();
    EXPECT_EQ(fired, 3);
}

TEST(SupportClock, TimersHandTheirWorkToTheExecutorOnceDueInDeadlineOrder) {
    ManualClock clock;
    auto executor = std::make_shared<support::ManualExecutor>();
    std::vector<std::string> ran;
    // The name is captured by value because the parameter is gone when the work runs; the result
    // list is captured by reference and must outlive the timers.
    auto note = [&](std::string name) { return [&ran, name] { ran.push_back(name); }; };
    clock.after(2s, executor, note("two seconds"));
    clock.after(1s, executor, note("one second, first"));
    clock.after(1s, executor, note("one second, second"));
    auto cancelled = clock.after(1s, executor, note("cancelled"));
    cancelled.cancel();
    EXPECT_TRUE(cancelled.isCancelled());
    // Four timers were set, and cancelling one takes it out of the count at once, without waiting
    // for its deadline.
    EXPECT_EQ(clock.pendingTimerCount(), 3u);

    clock.advance(999ms);
    EXPECT_EQ(executor->pendingCount(), 0u);  // nothing is due yet
    clock.advance(1ms);
    EXPECT_EQ(executor->pendingCount(), 2u);  // handed over, not run: the executor runs it
    EXPECT_TRUE(ran.empty());
    executor->runAll();
    // Timers with equal deadlines are handed over in the order in which they were set.
    EXPECT_EQ(ran, (std::vector<std::string>{"one second, first", "one second, second"}));
    clock.advance(5s);
    executor->runAll();
    EXPECT_EQ(ran.back(), "two seconds");
    EXPECT_EQ(ran.size(), 3u);
    EXPECT_EQ(clock.pendingTimerCount(), 0u);
}

TEST(SupportClock, ATimerSetByDueWorkFiresInTheSameAdvanceWhenAlreadyDue) {
    ManualClock clock;
    auto inline_ = std::make_shared<support::InlineExecutor>();
    std::vector<int> ran;
    // The inline executor runs this work inside advance(), so the clock must accept new timers
    // while it is handing work over. At 1 s the zero timer is due at 1 s and fires in the same
    // advance; the other is due at 2 s and waits for the next one.
    clock.after(1s, inline_, [&] {
        ran.push_back(1);
        clock.after(0s, inline_, [&] { ran.push_back(2); });  // due at once
        clock.after(1s, inline_, [&] { ran.push_back(3); });  // due a second later
    });
    clock.advance(1s);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    clock.advance(1s);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(SupportClock, ARepeatingTimerHandsItsWorkOverOncePerPeriodUntilCancelled) {
    ManualClock clock;
    auto executor = std::make_shared<support::ManualExecutor>();
    int ticks = 0;
    // The first wait (5 s) and the period (300 s) are separate arguments, so the first two firings
    // come at 5 s and 305 s.
    auto timer = clock.every(5s, 300s, executor, [&] { ++ticks; });
    const auto after = [&](Duration step) {
        clock.advance(step);
        executor->runAll();
        return ticks;
    };
    EXPECT_EQ(after(4900ms), 0);
    EXPECT_EQ(after(100ms), 1);  // the first wait
    EXPECT_EQ(after(299s), 1);
    EXPECT_EQ(after(1s), 2);  // a period after the first
    // A jump over several periods hands the work over once; the next is a period after the jump.
    EXPECT_EQ(after(1000s), 3);
    EXPECT_EQ(after(299s), 3);
    EXPECT_EQ(after(1s), 4);
    EXPECT_TRUE(timer.isPending());
    // A repeating timer counts as one pending timer between firings, however often it has fired.
    EXPECT_EQ(clock.pendingTimerCount(), 1u);
    timer.cancel();
    EXPECT_FALSE(timer.isPending());
    EXPECT_EQ(after(3600s), 4);
    EXPECT_EQ(clock.pendingTimerCount(), 0u);
}

TEST(SupportClock, AScopedTimerIsCancelledWhenReplacedOrGone) {
    ManualClock clock;
    auto executor = std::make_shared<support::ManualExecutor>();
    std::vector<std::string> ran;
    {
        support::ScopedTimer pending = clock.after(1s, executor, [&] { ran.push_back("first"); });
        EXPECT_TRUE(pending.isPending());
        pending = clock.after(2s, executor, [&] { ran.push_back("second"); });  // the first is dropped
        support::ScopedTimer tick = clock.every(1s, 1s, executor, [&] { ran.push_back("tick"); });
        clock.advance(2s);
        executor->runAll();
        EXPECT_FALSE(pending.isPending());  // handed over
        EXPECT_TRUE(tick.isPending());
    }
    // One jump of 2 s covers the tick due at 1 s and the work due at 2 s. They run in deadline
    // order, although the tick was set last, and the tick runs once despite its 1 s period.
    EXPECT_EQ(ran, (std::vector<std::string>{"tick", "second"}));
    clock.advance(10s);
    executor->runAll();
    EXPECT_EQ(ran.size(), 2u);  // the repeating one went with its owner
    EXPECT_EQ(clock.pendingTimerCount(), 0u);
}

TEST(SupportClock, AwaitingTimersReturnsOnceAnotherThreadHasSetThem) {
    ManualClock clock;
    auto executor = std::make_shared<support::ManualExecutor>();
    // The limit of 1 ms runs in real time, since nobody advances the manual clock, and the call
    // then gives false.
    EXPECT_FALSE(clock.awaitTimers(1, 1ms));
    std::thread setter([&] {
        clock.after(1s, executor, [] {});
        // Both returned handles are discarded, yet the timers stay pending: a plain handle does
        // not cancel on destruction, unlike a ScopedTimer.
        clock.every(1s, 1s, executor, [] {});
    });
    EXPECT_TRUE(clock.awaitTimers(2));
    setter.join();
    EXPECT_EQ(clock.pendingTimerCount(), 2u);
}

TEST(SupportClock, ATimerWhoseExecutorIsGoneDropsItsWork) {
    ManualClock clock;
    auto executor = std::make_shared<support::ManualExecutor>();
    auto alive = std::make_shared<int>(0);
    std::weak_ptr<int> watch = alive;
    clock.after(1s, executor, [alive] { ++*alive; });
    // The copy inside the timer's work is now the only owner, so the weak pointer expires exactly
    // when the clock destroys that work.
    alive.reset();
    executor.reset();  // the timer held the executor weakly: it is gone now
    clock.advance(1s);
    EXPECT_TRUE(watch.expired());  // the work was dropped, not kept
}

TEST(SupportClock, TheRealClockHandsDueTimersOverOnItsTimerThreadInOrder) {
    auto lane = std::make_shared<support::SerialQueue>("clock.test");
    std::vector<int> ran;
    std::promise<void> done;
    auto& clock = support::SystemClock::shared();
    auto never = clock.after(support::durationFromSeconds(3600), lane, [&] { ran.push_back(0); });
    never.cancel();
    clock.after(Duration::zero(), lane, [&] { ran.push_back(1); });
    clock.after(Duration::zero(), lane, [&] { ran.push_back(2); });
    // This timer is set last on the same serial queue, so the two pushes have finished when the
    // promise is fulfilled, and reading the list afterwards is not a race.
    clock.after(Duration::zero(), lane, [&] { done.set_value(); });
    done.get_future().wait();  // ctest's time-out is the limit
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST(SupportClock, TheRealClockRepeatsATimerOnItsTimerThread) {
    auto lane = std::make_shared<support::SerialQueue>("clock.test");
    // Shared with the work: a hand-over under way while the timer is cancelled may still run it.
    auto ticks = std::make_shared<std::atomic<int>>(0);
    auto third = std::make_shared<std::promise<void>>();
    auto& clock = support::SystemClock::shared();
    support::ScopedTimer tick = clock.every(Duration::zero(), 1ms, lane, [ticks, third] {
        // The test is for exactly 3, because fulfilling a promise a second time throws and more
        // ticks may follow before the cancel.
        if (++*ticks == 3) third->set_value();
    });
    third->get_future().wait();  // ctest's time-out is the limit
    tick.cancel();
    EXPECT_FALSE(tick.isPending());
    EXPECT_GE(ticks->load(), 3);
}

TEST(SupportClock, SystemClockReadsTheRealTime) {
    auto& clock = support::SystemClock::shared();
    // The tolerance covers the whole-second resolution of std::time and a slow run between the two
    // readings.
    EXPECT_NEAR(clock.now().unixTime(), static_cast<double>(std::time(nullptr)), 5.0);
    auto before = clock.steadyNow();
    std::mutex mutex;
    std::condition_variable_any cv;
    std::unique_lock lock(mutex);
    EXPECT_EQ(clock.waitFor(lock, cv, 1ms, {}, [] { return false; }), WaitResult::timedOut);
    EXPECT_GE(clock.steadyNow() - before, 1ms);
    EXPECT_EQ(clock.waitUntil(lock, cv, support::SteadyTime::max(), {}, [] { return true; }), WaitResult::ready);
}

}  // namespace
