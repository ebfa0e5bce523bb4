/*
 * Passes the process's bundle, places and caches folder to the crash reporter, and builds the hang
 * record that ties the watchdog to it.
 */
#include "app/core/CrashSetup.h"

#include "app/core/AppPlaces.h"
#include "crash-reports/CrashReporting.h"
#include "platform/bundle/BundleInfo.h"
#include "platform/crash/CrashCapture.h"

namespace app {

bool startCrashReporting(bool outsideServices) {
    return crash_reports::startCrashReporting({&platform::BundleInfo::main(),
                                               !outsideServices,
                                               AppPlaces::shared().fixtureRoot.has_value(),
                                               userCachesFolder(processEnvironment),
                                               {}});
}

std::optional<MainThreadWatchdog::HangTracking> appHangTracking() {
    const auto threshold = crash_reports::appHangThreshold();
    if (!threshold) return std::nullopt;
    // Taken now and captured by value, because inside the record the same call would name
    // whichever thread runs the record, not the blocked one.
    const pid_t mainThread = platform::currentThreadId();
    return MainThreadWatchdog::HangTracking{
        *threshold, [mainThread](support::Duration blocked) {
            // The thread is blocked, not gone: it answers at once
            // unless it holds every signal back.
            auto frames = platform::threadBacktrace(mainThread, std::chrono::milliseconds(500));
            crash_reports::reportAppHang(std::chrono::duration_cast<std::chrono::milliseconds>(blocked), frames);
        }};
}

}  // namespace app
