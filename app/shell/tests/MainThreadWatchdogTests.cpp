/*
 * Tests the main-thread watchdog by handing it a poster, the function that carries a call to the
 * "main thread", and a clock moved by hand, so stalls of seconds take no real time. A probe posts
 * a call and measures until it has run; the posters here run it at once, after a delay, or when
 * the test decides. Where the main thread must stay blocked, the probe or its loop runs on a
 * second thread, and the test waits for it to wait on the clock before moving the time. The last
 * two tests cover the start rules, in child processes where a thread is left running, and a real
 * Qt event loop.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/core/MainThreadWatchdog.h"
#include "app/testing/TestEnvironment.h"
#include "support/testing/TempFolder.h"

namespace app {
namespace {

using namespace std::chrono_literals;

/// Keeps the records and lets a test wait until a number of them arrived from another thread.
class AwaitableSink final : public platform::LogSink {
public:
    void write(const platform::LogRecord& record) override {
        {
            // The lock covers only the append and is released before the notify, so a woken waiter
            // can take the mutex at once.
            std::lock_guard lock(mutex_);
            records_.push_back(record);
        }
        arrived_.notify_all();
    }
    std::vector<platform::LogRecord> records() const {
        // Returns a copy made under the lock, so callers can go through it while another thread
        // still writes.
        std::lock_guard lock(mutex_);
        return records_;
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> messages;
        // Goes through the copy from records() and takes no lock here: the mutex is not recursive,
        // and holding it around that call would deadlock.
        for (const auto& record : records()) messages.push_back(record.message);
        return messages;
    }
    /// False when they did not arrive within a generous real-time limit (a hung test).
    bool awaitCount(std::size_t count) {
        std::unique_lock lock(mutex_);
        // The predicate is tested before the first sleep, so records that came before this call
        // count too. On a time-out the result is the predicate's last value.
        return arrived_.wait_for(lock, 20s, [&] { return records_.size() >= count; });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<platform::LogRecord> records_;
};

// Holds what each watchdog under test needs. The posters made below capture this harness, so it
// must outlive the watchdog and stay where it is; the tests declare it first. The sink is declared
// before the scoped installation that uses it, because members are built in that order.
struct WatchdogHarness {
    std::shared_ptr<support::ManualClock> clock = std::make_shared<support::ManualClock>();
    std::shared_ptr<AwaitableSink> sink = std::make_shared<AwaitableSink>();
    platform::ScopedLogSink scoped{sink};
    // The call last posted through holding(). It is empty until a probe posts, and calling it
    // while empty would throw.
    std::function<void()> pending;

    /// A main thread that takes `delay` to run each posted call.
    MainThreadWatchdog busyFor(support::Duration delay) {
        return MainThreadWatchdog(
            [this, delay](std::function<void()> call) {
                // The time moves before the call runs, so the whole delay falls between posting
                // and running, and the measured round trip equals it exactly.
                clock->advance(delay);
                call();
            },
            clock, platform::Logger("org.example.Pardle", "performance"));
    }
    /// A main thread that keeps the posted call until the test runs it.
    MainThreadWatchdog holding() {
        return MainThreadWatchdog([this](std::function<void()> call) { pending = std::move(call); }, clock,
                                  platform::Logger("org.example.Pardle", "performance"));
    }
};

TEST(MainThreadWatchdog, ReportsRoundTripsStrictlyLongerThan100MillisecondsInWholeMilliseconds) {
    struct Case {
        support::Duration roundTrip;
        std::vector<std::string> logged;
    };
    // The limit itself is not a stall: 100 ms logs nothing, while 100.7 ms does and is cut, not
    // rounded, to "100 ms". The last case stays one microsecond under 2000 ms, so it gives only
    // the final message, with 1999.999 ms cut to 1999.
    const std::vector<Case> cases{
        {0ms, {}},
        {100ms, {}},
        {100700us, {"Main thread stalled for 100 ms"}},
        {150ms, {"Main thread stalled for 150 ms"}},
        {1999999us, {"Main thread stalled for 1999 ms"}},
    };
    for (const auto& c : cases) {
        WatchdogHarness harness;
        auto watchdog = harness.busyFor(c.roundTrip);
        auto measured = watchdog.probe({});
        ASSERT_TRUE(measured);
        EXPECT_EQ(*measured, c.roundTrip);
        EXPECT_EQ(harness.sink->messages(), c.logged) << support::secondsOf(c.roundTrip);
        for (const auto& record : harness.sink->records()) {
            EXPECT_EQ(record.level, platform::LogLevel::error);
            EXPECT_EQ(record.category, "performance");
        }
    }
}

TEST(MainThreadWatchdog, AMainThreadBlockedForMoreThanTwoSecondsIsReportedOnceWhileBlockedAndAgainWhenFree) {
    WatchdogHarness harness;
    auto watchdog = harness.holding();
    std::optional<support::Duration> measured;
    std::thread probe([&] { measured = watchdog.probe({}); });
    // Time may move only once the probe waits on the clock; an earlier advance would not count
    // towards its wait.
    ASSERT_TRUE(harness.clock->awaitWaiters(1));
    harness.clock->advance(1999ms);
    EXPECT_TRUE(harness.sink->messages().empty());
    // 1999 + 2 = 2001 ms, just past the limit. The message is written on the probe's thread, hence
    // the wait for it in real time.
    harness.clock->advance(2ms);
    ASSERT_TRUE(harness.sink->awaitCount(1));
    EXPECT_EQ(harness.sink->messages(), std::vector<std::string>{"Main thread stalled for more than 2000 ms"});
    harness.clock->advance(5000ms);
    EXPECT_EQ(harness.sink->messages().size(), 1u);
    // Frees the main thread by running the held call here. The round trip is then 1999 + 2 + 5000
    // = 7001 ms, reported in a second message.
    harness.pending();
    probe.join();
    ASSERT_TRUE(measured);
    EXPECT_EQ(harness.sink->messages(), (std::vector<std::string>{"Main thread stalled for more than 2000 ms",
                                                                  "Main thread stalled for 7001 ms"}));
}

TEST(MainThreadWatchdog, AHangIsRecordedOnceWhileTheMainThreadIsStillBlocked) {
    for (const bool logsStalls : {false, true}) {
        WatchdogHarness harness;
        std::mutex mutex;
        std::condition_variable arrived;
        std::vector<support::Duration> recorded;
        // The callback runs on the probe's thread while the test reads the list, so both sides
        // take the mutex.
        MainThreadWatchdog::HangTracking hangs{1500ms, [&](support::Duration blocked) {
                                                   {
                                                       std::lock_guard lock(mutex);
                                                       recorded.push_back(blocked);
                                                   }
                                                   arrived.notify_all();
                                               }};
        const auto records = [&] {
            std::lock_guard lock(mutex);
            return recorded;
        };
        MainThreadWatchdog watchdog([&](std::function<void()> call) { harness.pending = std::move(call); },
                                    harness.clock, platform::Logger("org.example.Pardle", "performance"), hangs,
                                    logsStalls);
        std::optional<support::Duration> measured;
        std::thread probe([&] { measured = watchdog.probe({}); });
        ASSERT_TRUE(harness.clock->awaitWaiters(1));
        harness.clock->advance(1499ms);
        EXPECT_TRUE(records().empty());
        harness.clock->advance(2ms);
        {
            // The predicate reads the list directly because the wait already holds the mutex;
            // records() would lock it a second time.
            std::unique_lock lock(mutex);
            ASSERT_TRUE(arrived.wait_for(lock, 20s, [&] { return !recorded.empty(); }));  // a hung test's net
        }
        // The callback gets the time blocked so far, 1499 + 2 = 1501 ms, not the threshold of 1500
        // ms.
        EXPECT_EQ(records(), std::vector<support::Duration>{1501ms});
        harness.clock->advance(600ms);
        // Now 1501 + 600 = 2101 ms have passed, beyond the 2000 ms of the stall message. With
        // logging on, the test waits for that message before moving on; with logging off there is
        // nothing to wait for.
        if (logsStalls) {
            ASSERT_TRUE(harness.sink->awaitCount(1));
        }
        harness.clock->advance(5000ms);
        harness.pending();
        probe.join();
        ASSERT_TRUE(measured);
        // Still one entry after 7101 ms: neither the longer block nor its end records the hang
        // again.
        EXPECT_EQ(records(), std::vector<support::Duration>{1501ms});
        const std::vector<std::string> logged =
            logsStalls ? std::vector<std::string>{"Main thread stalled for more than 2000 ms",
                                                  "Main thread stalled for 7101 ms"}
                       : std::vector<std::string>{};
        EXPECT_EQ(harness.sink->messages(), logged) << logsStalls;
    }
}

TEST(MainThreadWatchdog, AMainThreadFreeBeforeTheThresholdIsNoHang) {
    WatchdogHarness harness;
    int recorded = 0;
    MainThreadWatchdog watchdog(
        [&](std::function<void()> call) {
            // Exactly the threshold, which must not count as a hang. The round trip is also far
            // over 100 ms, yet the sink stays empty because stall logging is off (the last
            // argument).
            harness.clock->advance(2000ms);
            call();
        },
        harness.clock, platform::Logger("org.example.Pardle", "performance"),
        MainThreadWatchdog::HangTracking{2000ms, [&](support::Duration) { ++recorded; }}, false);
    EXPECT_EQ(watchdog.probe({}), support::Duration(2000ms));
    EXPECT_EQ(recorded, 0);
    EXPECT_TRUE(harness.sink->messages().empty());
}

TEST(MainThreadWatchdog, StoppingEndsAProbeThatWaitsAndTheLoop) {
    WatchdogHarness harness;
    auto watchdog = harness.holding();
    std::stop_source stop;
    std::thread loop([&] { watchdog.run(stop.get_token()); });
    ASSERT_TRUE(harness.clock->awaitWaiters(1));
    // The posted call is never run and the clock never moves, so only the stop request can end the
    // wait; if it did not, join() would hang. The abandoned probe must log no stall either.
    stop.request_stop();
    loop.join();
    EXPECT_TRUE(harness.sink->messages().empty());
}

TEST(MainThreadWatchdog, ProbesOneAtATimeWithAPauseBetween) {
    WatchdogHarness harness;
    std::mutex mutex;
    std::condition_variable postedMore;
    int posted = 0;
    const auto postedCount = [&] {
        std::lock_guard lock(mutex);
        return posted;
    };
    MainThreadWatchdog watchdog(
        [&](std::function<void()> call) {
            {
                std::lock_guard lock(mutex);
                ++posted;
            }
            postedMore.notify_all();
            call();
        },
        harness.clock, platform::Logger("org.example.Pardle", "performance"));
    std::stop_source stop;
    std::thread loop([&] { watchdog.run(stop.get_token()); });
    ASSERT_TRUE(harness.clock->awaitWaiters(1));  // the pause after the first probe
    EXPECT_EQ(postedCount(), 1);
    // The pause is 50 ms: after 49 ms there is still one post, and the next millisecond brings the
    // second.
    harness.clock->advance(49ms);
    EXPECT_EQ(postedCount(), 1);
    harness.clock->advance(1ms);
    std::unique_lock lock(mutex);
    EXPECT_TRUE(postedMore.wait_for(lock, 20s, [&] { return posted == 2; }));
    // Released before the join: the poster needs this mutex, so a loop blocked on it could never
    // end.
    lock.unlock();
    stop.request_stop();
    loop.join();
}

TEST(MainThreadWatchdog, StartsOnlyWhenTheDefaultsAskForIt) {
    support::testing::TempFolder folder;
    auto sink = std::make_shared<platform::CapturingLogSink>();
    platform::ScopedLogSink scoped(sink);
    auto defaults = *platform::UserDefaults::suite("org.example.Pardle", folder.path());
    const auto runAtOnce = [](std::function<void()> call) { call(); };

    EXPECT_FALSE(MainThreadWatchdog::start(defaults, "org.example.Pardle", runAtOnce));
    // A flag set to false must act like a missing one: no start and no log entry.
    ASSERT_TRUE(defaults.setBool("MainThreadWatchdog", false));
    EXPECT_FALSE(MainThreadWatchdog::start(defaults, "org.example.Pardle", runAtOnce));
    EXPECT_TRUE(sink->records().empty());

    // Its thread runs for the rest of this process: checked in a child, so the tests that follow
    // see no watchdog.
    EXPECT_TRUE(testing::inChildProcess([&] {
        // A sink of the child's own, so the count below holds only what this start logs.
        auto own = std::make_shared<platform::CapturingLogSink>();
        platform::installLogSink(own);
        if (!defaults.setBool("MainThreadWatchdog", true)) return false;
        if (!MainThreadWatchdog::start(defaults, "org.example.Pardle", runAtOnce)) return false;
        const auto records = own->records();
        return records.size() == 1 && records[0].message == "Main thread watchdog on" &&
               records[0].level == platform::LogLevel::notice && records[0].category == "performance" &&
               records[0].subsystem == "org.example.Pardle";
    }));
    // Hang tracking starts the thread without the defaults' flag, and without its log entries.
    EXPECT_TRUE(testing::inChildProcess([&] {
        auto own = std::make_shared<platform::CapturingLogSink>();
        platform::installLogSink(own);
        if (!defaults.setBool("MainThreadWatchdog", false)) return false;
        if (!MainThreadWatchdog::start(defaults, "org.example.Pardle", runAtOnce,
                                       MainThreadWatchdog::HangTracking{2000ms, [](support::Duration) {}}))
            return false;
        return own->records().empty();
    }));
}

TEST(MainThreadWatchdog, ProbesARealMainThreadThroughItsEventLoop) {
    std::unique_ptr<QCoreApplication> application;
    int argc = 1;
    char name[] = "app_window_tests";
    char* argv[] = {name, nullptr};
    // Qt allows one application object per process, so one is made only when no earlier test left
    // one.
    if (!QCoreApplication::instance()) application = std::make_unique<QCoreApplication>(argc, argv);
    auto sink = std::make_shared<platform::CapturingLogSink>();
    platform::ScopedLogSink scoped(sink);

    // A queued call runs only when the main thread's event loop gets to it, even if posted before
    // the loop starts. The clock is a shared object this test does not own, so its pointer has a
    // deleter that does nothing.
    MainThreadWatchdog watchdog(
        [](std::function<void()> call) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(call), Qt::QueuedConnection);
        },
        std::shared_ptr<support::Clock>(&support::SystemClock::shared(), [](support::Clock*) {}),
        platform::Logger("org.example.Pardle", "performance"));
    QEventLoop loop;
    std::optional<support::Duration> measured;
    std::thread probe([&] {
        measured = watchdog.probe({});
        // Quitting is queued as well: a direct quit() before exec() has begun would be lost, and
        // the loop would then never end.
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    probe.join();
    ASSERT_TRUE(measured);
    // Real time varies with the machine's load, so only a lower bound is checked. The value is
    // read after the join, when the probe's thread can no longer write it.
    EXPECT_GE(measured->count(), 0);
}

}  // namespace
}  // namespace app
