#pragma once
// The application's start of crash reporting: the bundle's endpoint, whether the run reaches outside services, its places,
// and the user's caches folder; and the hang tracking the main-thread watchdog does for it.

#include <optional>

#include "app/core/MainThreadWatchdog.h"

namespace app {

/// Starts crash reporting for this process when its rules allow (an endpoint in the bundle, a run
/// that reaches the outside services, no fixture root, not yet running); gives whether it started now.
bool startCrashReporting(bool outsideServices);

/// When the running crash client tracks hangs: its threshold, and a record that takes the frames of
/// the thread that asked for it (so ask on the main thread) and reports the hang. None otherwise.
std::optional<MainThreadWatchdog::HangTracking> appHangTracking();

}  // namespace app
