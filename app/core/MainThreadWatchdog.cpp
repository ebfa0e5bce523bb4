/*
 * Measures how long the main thread takes to get to a small posted call, and reports when that is
 * too long. Each probe posts one call and sleeps on a condition until it has run, waking in
 * between to act on limits that pass while the main thread is still blocked. A loop repeats the
 * probes on a detached thread, so no second one starts before the first has ended.
 */
#include "app/core/MainThreadWatchdog.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ProcessResources.h"
#include "support/ThreadName.h"

namespace app {

MainThreadWatchdog::MainThreadWatchdog(Poster post, std::shared_ptr<support::Clock> clock, platform::Logger logger,
                                       std::optional<HangTracking> hangs, bool logsStalls)
    : post_(std::move(post)),
      clock_(std::move(clock)),
      logger_(std::move(logger)),
      hangs_(std::move(hangs)),
      logsStalls_(logsStalls) {}

std::optional<std::int64_t> MainThreadWatchdog::reportedMilliseconds(support::Duration roundTrip) {
    // Exactly 100 ms is not yet a stall.
    if (roundTrip <= stallThreshold) return std::nullopt;
    return std::chrono::duration_cast<std::chrono::milliseconds>(roundTrip).count();
}

std::optional<support::Duration> MainThreadWatchdog::probe(std::stop_token stop) {
    // The state the main thread's call and this thread share for one probe.
    struct Signal {
        std::mutex mutex;
        std::condition_variable_any condition;
        bool done = false;
    };
    // Shared with the posted call, which may still run after a stopped probe has returned.
    auto signal = std::make_shared<Signal>();
    auto& clock = *clock_;
    const auto start = clock.steadyNow();
    post_([signal] {
        {
            std::lock_guard lock(signal->mutex);
            signal->done = true;
        }
        signal->condition.notify_all();
    });
    // What is due while the main thread is still blocked, earliest first.
    struct Due {
        support::Duration after;
        std::function<void()> act;
    };
    std::vector<Due> dues;
    if (logsStalls_)
        dues.push_back({blockedThreshold, [this] {
                            logger_.error("Main thread stalled for more than {} ms", blockedThreshold.count());
                        }});
    if (hangs_ && hangs_->record)
        dues.push_back({hangs_->threshold, [this, &clock, start] { hangs_->record(clock.steadyNow() - start); }});
    // The waits below go through the limits in turn, so they must be in order of time: a hang
    // threshold of 1 s comes before the log entry at 2 s.
    std::stable_sort(dues.begin(), dues.end(), [](const Due& a, const Due& b) { return a.after < b.after; });
    std::unique_lock lock(signal->mutex);
    const auto ready = [&] { return signal->done; };
    auto waited = support::WaitResult::timedOut;
    for (const auto& due : dues) {
        waited = clock.waitUntil(lock, signal->condition, start + due.after, stop, ready);
        // Either the call has run or a stop was asked for; the later limits no longer matter.
        if (waited != support::WaitResult::timedOut) break;
        // Not under the lock: the main thread's call may come meanwhile and must not wait for this.
        lock.unlock();
        due.act();
        lock.lock();
    }
    // Every limit has passed, or there was none. The wait now has no deadline, so a long hang is
    // acted on once per limit and its full length is still measured.
    if (waited == support::WaitResult::timedOut)
        waited = clock.waitUntil(lock, signal->condition, support::SteadyTime::max(), stop, ready);
    if (waited != support::WaitResult::ready) return std::nullopt;
    lock.unlock();
    const auto roundTrip = clock.steadyNow() - start;
    if (auto milliseconds = reportedMilliseconds(roundTrip); milliseconds && logsStalls_)
        logger_.error("Main thread stalled for {} ms", *milliseconds);
    return roundTrip;
}

void MainThreadWatchdog::run(std::stop_token stop) {
    auto& clock = *clock_;
    while (!stop.stop_requested()) {
        // No round trip means the probe was stopped, so the loop ends too.
        if (!probe(stop)) return;
        if (clock.sleepFor(pause, stop) == support::WaitResult::stopped) return;
    }
}

bool MainThreadWatchdog::start(const platform::UserDefaults& defaults, const std::string& subsystem, Poster post,
                               std::optional<HangTracking> hangs) {
    const bool logsStalls = defaults.boolValue("MainThreadWatchdog") == true;
    if (!logsStalls && !hangs) return false;
    platform::Logger logger(subsystem, "performance");
    if (logsStalls) logger.notice("Main thread watchdog on");
    auto watchdog = std::make_shared<MainThreadWatchdog>(
        std::move(post), std::shared_ptr<support::Clock>(&support::SystemClock::shared(), [](support::Clock*) {}),
        std::move(logger), std::move(hangs), logsStalls);
    // Runs for the life of the process, like the main thread it watches.
    std::thread([watchdog] {
        support::detail::nameCurrentThread("main.watchdog");
        platform::lowerThreadPriority();
        // An empty stop token can never ask for a stop, so this call doesn't return.
        watchdog->run({});
    }).detach();
    return true;
}

}  // namespace app
