#pragma once
// A diagnostic of the main thread's responsiveness, off unless the user defaults hold
// "MainThreadWatchdog" = true. A background thread keeps posting a tiny call to the main thread and
// measures how long it takes to run: every round trip strictly longer than 100 ms is logged at the
// error level as "Main thread stalled for N ms" (whole milliseconds, truncated) once the main
// thread is free again. A main thread that stays blocked for more than 2000 ms is also logged once,
// while it is still blocked, as "Main thread stalled for more than 2000 ms", so that a main thread
// that never frees is reported too. Probes start at least 0.05 s apart, one at a time.
//
// The same probes serve crash reporting's hang tracking: a main thread blocked for longer than the
// tracking's threshold is recorded once per hang, while it is still blocked. The thread then runs
// even when the defaults do not ask for the log entries, and writes none of them.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "platform/Logger.h"
#include "platform/defaults/UserDefaults.h"
#include "support/Clock.h"

namespace app {

class MainThreadWatchdog {
public:
    /// Runs a call on the main thread, later and in order with the main thread's other work.
    using Poster = std::function<void(std::function<void()>)>;

    static constexpr auto stallThreshold = std::chrono::milliseconds(100);
    static constexpr auto blockedThreshold = std::chrono::milliseconds(2000);
    static constexpr auto pause = std::chrono::milliseconds(50);

    /// What is done with a main thread that stays blocked too long.
    struct HangTracking {
        support::Duration threshold{};
        /// Called on the watchdog's thread with how long the main thread has been blocked so far.
        std::function<void(support::Duration blocked)> record;
    };

    MainThreadWatchdog(Poster post, std::shared_ptr<support::Clock> clock, platform::Logger logger,
                       std::optional<HangTracking> hangs = std::nullopt, bool logsStalls = true);

    /// The length to report for a round trip: none up to 100 ms, else its whole milliseconds.
    static std::optional<std::int64_t> reportedMilliseconds(support::Duration roundTrip);

    /// One probe: posts the call, waits for it (logging once when it takes more than 2000 ms and
    /// recording a hang once past the tracking's threshold), logs a stall over 100 ms and gives the
    /// round trip; none when stopped before the call ran.
    std::optional<support::Duration> probe(std::stop_token stop);
    /// Probes until stopped, pausing 0.05 s after each probe.
    void run(std::stop_token stop);

    /// The program's start: when "MainThreadWatchdog" is true in the defaults, logs "Main thread
    /// watchdog on" in the category "performance" and starts the watchdog's thread for the rest of
    /// the process, probing through the poster on the real clock. With hang tracking the thread is
    /// started in any case, and logs only when the defaults ask for it. Gives whether it started.
    static bool start(const platform::UserDefaults& defaults, const std::string& subsystem, Poster post,
                      std::optional<HangTracking> hangs = std::nullopt);

private:
    Poster post_;
    std::shared_ptr<support::Clock> clock_;
    platform::Logger logger_;
    std::optional<HangTracking> hangs_;
    bool logsStalls_;
};

}  // namespace app
