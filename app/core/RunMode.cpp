/*
 * Decides from the environment whether a test host runs the program; the rule takes its look-up as
 * a function, and the process-wide answer applies it to `getenv` once.
 */
#include "app/core/RunMode.h"

#include <cstdlib>
#include <string_view>

namespace app {

bool runsUnderTestHost(const std::function<const char*(const char*)>& environment) {
    if (environment("XCTestConfigurationFilePath") != nullptr) return true;
    if (environment("XCTestBundlePath") != nullptr) return true;
    const char* run = environment("PARDLE_TEST_RUN");
    return run != nullptr && std::string_view(run) != "" && std::string_view(run) != "0";
}

bool isRunningTests() {
    static const bool value = runsUnderTestHost([](const char* name) { return std::getenv(name); });
    return value;
}

}  // namespace app
