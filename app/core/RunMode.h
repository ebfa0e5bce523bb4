#pragma once
// Whether the program runs inside an automated test host. The program asks once, at start-up,
// and leaves out of its environment what such a run must not reach (`leaveOutUnderTestHost`:
// crash reporting, usage statistics, the privileged helper, the agent's registration and restart,
// the updater, the model's launch task and the history's recording and reading); no other code
// asks how the program runs.

#include <functional>

namespace app {

/// True when the environment names a test host: "XCTestConfigurationFilePath" or
/// "XCTestBundlePath" is defined (whatever its value, the empty text included), or
/// "PARDLE_TEST_RUN" (which the test runner sets) holds a value other than "" and "0".
/// Computed once, on first use, under a thread-safe one-time initialisation; later changes of the
/// environment do not change it.
bool isRunningTests();

/// The rule above over an environment look-up (nullptr for an undefined variable).
bool runsUnderTestHost(const std::function<const char*(const char*)>& environment);

}  // namespace app
