/*
 * Measures how promptly the main thread answers. run() loops on a thread of its own: each probe()
 * posts a tiny call through the poster, waits for it to run and logs a round trip over the
 * threshold, then the loop rests for a pause. start() sets this going only when the stored default
 * is true.
 */
#include "app/model/MainThreadWatchdog.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace app {

MainThreadWatchdog::MainThreadWatchdog(Poster post, std::shared_ptr<support::Clock> clock, platform::Logger logger)
    : post_(std::move(post)), clock_(std::move(clock)), logger_(std::move(logger)) {}

std::optional<std::int64_t> MainThreadWatchdog::reportedMilliseconds(support::Duration roundTrip) {
    // A round trip exactly at the threshold is not reported.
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
    // Ownership is shared because a stopped probe returns while its posted call may still be
    // waiting to run.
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
    std::unique_lock lock(signal->mutex);
    const auto ready = [&] { return signal->done; };
    auto waited = clock.waitUntil(lock, signal->condition, start + blockedThreshold, stop, ready);
    // A long stall is logged while it lasts, so a hang that never ends leaves a trace too. The
    // second wait has no deadline: it ends with the reply or a stop.
    if (waited == support::WaitResult::timedOut) {
        logger_.error("Main thread stalled for more than {} ms", blockedThreshold.count());
        waited = clock.waitUntil(lock, signal->condition, support::SteadyTime::max(), stop, ready);
    }
    if (waited != support::WaitResult::ready) return std::nullopt;
    lock.unlock();
    const auto roundTrip = clock.steadyNow() - start;
    if (auto milliseconds = reportedMilliseconds(roundTrip))
        logger_.error("Main thread stalled for {} ms", *milliseconds);
    return roundTrip;
}

void MainThreadWatchdog::run(std::stop_token stop) {
    auto& clock = *clock_;
    while (!stop.stop_requested()) {
        if (!probe(stop)) return;
        if (clock.sleepFor(pause, stop) == support::WaitResult::stopped) return;
    }
}

bool MainThreadWatchdog::start(const platform::UserDefaults& defaults, const std::string& subsystem, Poster post) {
    if (defaults.boolValue("MainThreadWatchdog") != true) return false;
    platform::Logger logger(subsystem, "performance");
    logger.notice("Main thread watchdog on");
    // The shared system clock is not owned here, hence the deleter that does nothing.
    auto watchdog = std::make_shared<MainThreadWatchdog>(
        std::move(post), std::shared_ptr<support::Clock>(&support::SystemClock::shared(), [](support::Clock*) {}),
        std::move(logger));
    // Runs for the life of the process, like the main thread it watches.
    std::thread([watchdog] { watchdog->run({}); }).detach();
    return true;
}

}  // namespace app
