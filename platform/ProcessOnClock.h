#pragma once
// A child process whose time-out runs on the injectable clock (so that tests drive it with a manual
// clock): the launcher runs on a thread of its own while the calling thread waits on the clock.

#include <stop_token>

#include "platform/ProcessLauncher.h"
#include "support/Clock.h"

namespace platform {

// How a run that waited on a clock ended: `waited` is ready when the child ended by itself,
// timedOut when the time-out passed, stopped when the caller stopped; `result` is the launcher's
// answer in every case (a launch stopped early fails with `cancelled`).
struct ClockedProcessResult {
    support::WaitResult waited;
    support::Result<ProcessResult, LaunchError> result;
};

namespace ProcessLauncher {

// `run` on a thread of its own while the calling thread waits on `clock` for at most `timeout`.
// When the time-out passes or `stop` is triggered first, the launcher is stopped: it tears the
// child's process group down (SIGTERM, the request's grace period, SIGKILL) and reaps the child
// before this returns. The thread is always joined.
ClockedProcessResult runOnClock(const ProcessRequest& request, support::Clock& clock, support::Duration timeout,
                                std::stop_token stop = {});

}  // namespace ProcessLauncher
}  // namespace platform
