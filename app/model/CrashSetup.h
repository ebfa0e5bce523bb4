#pragma once
// The application's start of crash reporting: the bundle's endpoint, this run's mode and places,
// and the user's caches folder.

namespace app {

/// Starts crash reporting for this process when its rules allow (an endpoint in the bundle, not a
/// test run, no fixture root, not yet running); gives whether it started now.
bool startCrashReporting();

}  // namespace app
