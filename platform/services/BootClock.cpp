/*
 * Reads steady time from CLOCK_BOOTTIME, takes wall time from the system clock, and builds waits
 * with a deadline on the boot time.
 */
#include "platform/services/BootClock.h"

#include <time.h>

#include <algorithm>

namespace platform {

BootClock& BootClock::shared() {
    static BootClock clock;
    return clock;
}

support::Date BootClock::now() const {
    return support::SystemClock::shared().now();
}

support::SteadyTime BootClock::steadyNow() const {
    timespec value{};
    ::clock_gettime(CLOCK_BOOTTIME, &value);
    return support::SteadyTime(std::chrono::duration_cast<support::Duration>(std::chrono::seconds(value.tv_sec) +
                                                                             std::chrono::nanoseconds(value.tv_nsec)));
}

support::WaitResult BootClock::waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable_any& cv,
                                         support::SteadyTime deadline, std::stop_token stop,
                                         const std::function<bool()>& ready) {
    for (;;) {
        // The order settles ties: a true condition wins over a stop request, and a stop request
        // over a passed deadline.
        if (ready && ready()) return support::WaitResult::ready;
        if (stop.stop_requested()) return support::WaitResult::stopped;
        const auto now = steadyNow();
        if (now >= deadline) return support::WaitResult::timedOut;
        const auto step = std::min<support::Duration>(deadline - now, std::chrono::seconds(1));
        // The result can be dropped because the loop tests everything again. With 2.5 seconds
        // left, the steps are about 1, 1 and 0.5 seconds.
        cv.wait_for(lock, stop, step, [&] { return ready && ready(); });
    }
}

}  // namespace platform
