/*
 * Runs the serial queue, futures, tasks, executors and the side-by-side loop on real threads and
 * checks ordering, results, errors, cancellation and shutdown. Time-outs use a manual clock, moved
 * forward only once a waiter is known to be on it, so their outcome does not depend on real
 * delays. Closures capture locals by reference, so the tests rely on joins, sync and get to finish
 * the work before those locals are read or destroyed.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <pthread.h>
#endif

#include "support/Clock.h"
#include "support/Executor.h"
#include "support/Future.h"
#include "support/SerialQueue.h"
#include "support/SideBySide.h"
#include "support/Task.h"
#include "support/ThreadName.h"

namespace {

using namespace std::chrono_literals;
using support::Future;
using support::ManualClock;
using support::ManualExecutor;
using support::Promise;
using support::SerialQueue;
using support::Task;
using support::WaitResult;

TEST(SupportAsync, SerialQueueRunsClosuresOneAtATimeInOrder) {
    SerialQueue queue("test.order");
    std::vector<int> seen;  // touched only on the queue
    std::atomic<int> running = 0, overlapped = 0;
    constexpr int perThread = 500;
    std::vector<std::jthread> posters;
    for (int t = 0; t < 4; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < perThread; ++i) {
                // One number carries both poster and position: closure 7 of poster 2 gets 2 * 500
                // + 7 = 1007, which the loop at the end splits back into 2 and 7.
                queue.async([&, value = t * perThread + i] {
                    // fetch_add returns the count before the increment, so anything but 0 means
                    // another closure was still between its two counter updates.
                    if (running.fetch_add(1) != 0) ++overlapped;
                    seen.push_back(value);
                    running.fetch_sub(1);
                });
            }
        });
    }
    // All 2000 closures must be queued before the sync below; its own closure then runs behind
    // them and copies the complete list.
    posters.clear();  // joined
    std::vector<int> result = queue.sync([&] { return seen; });
    EXPECT_EQ(overlapped.load(), 0);
    ASSERT_EQ(result.size(), 4u * perThread);
    // Each poster's closures ran in the order it posted them.
    std::vector<int> next(4, 0);
    for (int value : result) {
        int t = value / perThread;
        EXPECT_EQ(value % perThread, next[t]++);
    }
}

TEST(SupportAsync, SyncReturnsTheResultOrThrowsTheError) {
    SerialQueue queue("test.sync");
    EXPECT_EQ(queue.sync([] { return 6 * 7; }), 42);
    // A unique_ptr cannot be copied, so this compiles only if sync moves the result out to the
    // caller.
    auto owned = queue.sync([] { return std::make_unique<std::string>("moved out"); });
    EXPECT_EQ(*owned, "moved out");
    EXPECT_TRUE(queue.sync([&] { return queue.isCurrent(); }));
    EXPECT_FALSE(queue.isCurrent());
    EXPECT_THROW(queue.sync([]() -> int { throw std::runtime_error("failed"); }), std::runtime_error);
    EXPECT_EQ(queue.submit([] { return std::string("later"); }).get(), "later");  // still running
    // A move-only closure.
    auto box = std::make_unique<int>(5);
    // The init-capture makes this lambda move-only, which a std::function could not hold.
    Future<int> boxed = queue.submit([box = std::move(box)] { return *box; });
    EXPECT_EQ(boxed.get(), 5);
}

TEST(SupportAsync, ThreadNamesFitTheKernelLimit) {
    struct Case {
        const char* name;
        const char* shortName;
    };
    // Linux keeps 15 bytes of a thread name plus a terminating zero. Leading dotted parts are
    // dropped until the rest fits: the 25 bytes of "Uninstaller.io.background" become the 13 of
    // "io.background". When even the last part is too long, the whole name is cut at its end. The
    // last case has nine two-byte characters (18 bytes) and keeps seven (14), since a 15th byte
    // would split one.
    const Case cases[] = {
        {"helper.changes", "helper.changes"},
        {"Uninstaller.io.background", "io.background"},
        {"com.example.pardle.scanner.io", "scanner.io"},  // whole parts only, never "rdle.scanner.io"
        {"averyveryverylongname", "averyveryverylo"},
        {"a.bcdefghijklmnopqrstuvwxyz", "a.bcdefghijklmn"},
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},  // cut between characters
    };
    for (const auto& c : cases) EXPECT_EQ(support::shortThreadName(c.name), c.shortName) << c.name;

    SerialQueue queue("Uninstaller.io.background");
    EXPECT_EQ(queue.name(), "Uninstaller.io.background");
    EXPECT_EQ(queue.threadName(), "io.background");
#if defined(__linux__)
    std::string kernelName = queue.sync([] {
        // Asked from inside the queue, so that pthread_self is the queue's own thread; 16 bytes
        // hold the longest name and its zero.
        char buffer[16] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        return std::string(buffer);
    });
    EXPECT_EQ(kernelName, "io.background");
#endif
}

TEST(SupportAsync, DestructionDrainsOrCancels) {
    std::atomic<int> ran = 0;
    {
        SerialQueue draining("test.drain", SerialQueue::Shutdown::drain);
        for (int i = 0; i < 100; ++i) draining.async([&] { ++ran; });
        // A closure posted by a closure while draining runs too.
        draining.async([&] { draining.async([&] { ++ran; }); });
    }
    // The 100 plain closures plus the one posted from within another; the closure that posts it
    // does not count itself.
    EXPECT_EQ(ran.load(), 101);

    ran = 0;
    auto captured = std::make_shared<int>(0);
    Promise<void> started;
    std::atomic<bool> sawStop = false;
    {
        SerialQueue cancelling("test.cancel", SerialQueue::Shutdown::cancel);
        cancelling.async([&] {
            started.resolve();
            // Long work that ends when the queue is cancelled.
            Promise<void> never;
            // Nothing resolves this promise, so only the queue's stop token can end the wait.
            sawStop = never.future().wait(cancelling.stopToken()) == WaitResult::stopped;
        });
        // These wait behind the blocked closure, so none can have started when the destructor
        // cancels the queue.
        for (int i = 0; i < 10; ++i) cancelling.async([&, captured] { ++ran; });
        // Holds the destructor back until the long closure is running; otherwise it could be
        // dropped unstarted and sawStop would stay false.
        started.future().get();
    }
    EXPECT_TRUE(sawStop.load());
    EXPECT_EQ(ran.load(), 0);
    EXPECT_EQ(captured.use_count(), 1);  // the dropped closures were destroyed
}

TEST(SupportAsyncDeathTest, SyncOntoItsOwnQueueIsAPreconditionFailure) {
    // The threadsafe style runs the test program afresh for the death statement instead of only
    // forking, which suits a statement that starts a thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            SerialQueue queue("test.deadlock");
            queue.sync([&] { queue.sync([] {}); });
        },
        "sync onto the serial queue");
}

TEST(SupportAsync, FutureServesSeveralWaitersAndContinuations) {
    Promise<int> promise;
    Future<int> future = promise.future();
    std::vector<Task<int>> waiters;
    // Each task holds its own copy of the future, and all four share the one result: 41 + 1 = 42.
    for (int i = 0; i < 4; ++i) waiters.emplace_back([future](std::stop_token) { return future.get() + 1; });

    std::vector<std::string> order;  // continuations before the value run on the resolving thread, in order
    auto doubled = future.then([&](const int& v) {
        order.push_back("first");
        return v * 2;
    });
    // Chained on the result of doubled, not on the original value: 41 becomes 82, then "value 82".
    auto described = doubled.then([&](int v) { return "value " + std::to_string(v); });
    Future<void> done = future.then([&](int) { order.push_back("second"); });
    std::atomic<bool> voidContinuationRan = false;
    done.then([&] { voidContinuationRan = true; });

    EXPECT_FALSE(future.isReady());
    EXPECT_EQ(future.tryGet(), nullptr);
    EXPECT_TRUE(promise.resolve(41));
    EXPECT_FALSE(promise.resolve(99));  // the first value stays
    EXPECT_EQ(future.get(), 41);
    for (auto& waiter : waiters) EXPECT_EQ(waiter.future().get(), 42);
    EXPECT_EQ(described.get(), "value 82");
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(voidContinuationRan.load());

    // Added after the value exists: runs at once, on this thread.
    auto caller = std::this_thread::get_id();
    std::thread::id ranOn;
    future.then([&](int) { ranOn = std::this_thread::get_id(); });
    EXPECT_EQ(ranOn, caller);
    ASSERT_NE(future.tryGet(), nullptr);
    EXPECT_EQ(*future.tryGet(), 41);
    EXPECT_EQ(support::makeReadyFuture(std::string("x")).get(), "x");
}

TEST(SupportAsync, ContinuationsHopThroughAnExecutor) {
    ManualExecutor main;
    Promise<int> promise;
    bool ran = false;
    Future<std::string> shown = promise.future().then(main, [&](int v) {
        ran = true;
        return std::to_string(v);
    });
    SerialQueue worker("test.worker");
    // sync returns only after resolve has run on the worker, so the checks below see a settled
    // state: the continuation is queued on main but has not run.
    worker.sync([&] { promise.resolve(7); });
    EXPECT_FALSE(ran);  // not until the "main thread" runs its queue
    EXPECT_EQ(main.pendingCount(), 1u);
    EXPECT_EQ(main.runAll(), 1u);
    EXPECT_TRUE(ran);
    EXPECT_EQ(shown.get(), "7");

    int inlineValue = 0;
    // The promise already has its value and the executor runs inline, so inlineValue is set before
    // then returns.
    promise.future().then(support::InlineExecutor::shared(), [&](int v) { inlineValue = v; });
    EXPECT_EQ(inlineValue, 7);
}

TEST(SupportAsync, WaitingForAFutureEndsAtADeadlineOrAStop) {
    // A replay with a 10-second time-out, driven by a manual clock.
    ManualClock clock;
    Promise<int> slow;
    Task<WaitResult> waiter([&](std::stop_token stop) { return slow.future().waitFor(clock, 10s, stop); });
    // Advancing before the task waits on the clock could start its 10 seconds from a later time,
    // and the 9 + 1 seconds below would then not reach the deadline.
    ASSERT_TRUE(clock.awaitWaiters(1));
    clock.advance(9.0);
    EXPECT_FALSE(waiter.future().isReady());
    clock.advance(1.0);
    EXPECT_EQ(waiter.future().get(), WaitResult::timedOut);

    Promise<int> fast;
    Task<WaitResult> patient([&](std::stop_token stop) { return fast.future().waitFor(clock, 10s, stop); });
    ASSERT_TRUE(clock.awaitWaiters(1));
    // The clock stands still during this wait, so the deadline cannot be what ends it.
    fast.resolve(1);
    EXPECT_EQ(patient.future().get(), WaitResult::ready);

    std::stop_source source;
    Promise<int> never;
    // Waits on an outside token and ignores the task's own, so the stop comes from source and not
    // from cancelling the task.
    Task<WaitResult> stoppable([&, token = source.get_token()](std::stop_token) { return never.future().wait(token); });
    source.request_stop();
    EXPECT_EQ(stoppable.future().get(), WaitResult::stopped);
}

TEST(SupportAsync, TaskCancellationReachesItsBody) {
    ManualClock clock;
    Task<int> counting(
        [&](std::stop_token stop) {
            // Counts sleeps that ran their full second. The clock is never advanced here, so
            // cancel ends the first sleep and the body returns -0 - 1 = -1.
            int rounds = 0;
            while (clock.sleepFor(1s, stop) == WaitResult::timedOut) ++rounds;
            return -rounds - 1;  // cancelled after `rounds` rounds
        },
        "test.task");
    ASSERT_TRUE(clock.awaitWaiters(1));
    counting.cancel();
    EXPECT_EQ(counting.future().get(), -1);

    // Destroying a running task stops and joins it.
    std::atomic<bool> ended = false;
    {
        // Only the task's stop token can end this wait, and ended is set after it, so the check
        // after the block fails if the destructor does not both stop and join.
        Task<void> endless([&](std::stop_token stop) {
            Promise<void>().future().wait(stop);
            ended = true;
        });
    }
    EXPECT_TRUE(ended.load());
}

// Every piece runs once, whatever the threads given; with more than one, on more than one thread
// when the pieces wait for one another.
TEST(SupportAsync, SideBySideRunsEveryPieceOnce) {
    // Includes zero threads, no pieces, and more threads than pieces.
    for (const std::size_t threads : {0u, 1u, 3u, 64u}) {
        for (const std::size_t count : {0u, 1u, 5u, 1000u}) {
            // The counters are atomic because pieces may run on several threads, and they start at
            // zero.
            std::vector<std::atomic<int>> runs(count);
            support::sideBySide(count, threads, [&](std::size_t i) { ++runs[i]; });
            for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(runs[i].load(), 1) << threads << " " << count << " " << i;
        }
    }
    // Two pieces that each wait for the other can only end on two threads.
    std::atomic<int> arrived = 0;
    // If one thread ran both pieces in turn, the first would spin forever, so a failure here shows
    // as a hang and not as a failed check.
    support::sideBySide(2, 2, [&](std::size_t) {
        ++arrived;
        while (arrived.load() < 2) std::this_thread::yield();
    });
    EXPECT_EQ(arrived.load(), 2);
    EXPECT_GE(support::processorsUpTo(8), 1u);
    EXPECT_LE(support::processorsUpTo(8), 8u);
    // A limit of 0 still gives 1, so the result can serve directly as a thread count.
    EXPECT_EQ(support::processorsUpTo(0), 1u);
}

}  // namespace
