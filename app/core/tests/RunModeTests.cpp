/*
 * Pins down how the program tells that it runs under a test host. One test hands the decision rule
 * a made-up environment, so no real variable matters. The other sets real variables and runs each
 * scenario through inChildProcess, because the answer is fixed for a process at its first read and
 * one scenario would otherwise settle the next.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "app/core/RunMode.h"
#include "app/testing/TestEnvironment.h"

namespace app {
namespace {

using testing::inChildProcess;

TEST(RunMode, TestHostRuleOverAnEnvironment) {
    struct Case {
        std::map<std::string, std::string> environment;
        bool expected;
    };
    const std::vector<Case> cases = {
        {{}, false},
        {{{"XCTestConfigurationFilePath", ""}}, true},
        {{{"XCTestBundlePath", ""}}, true},
        {{{"XCTestBundlePath", "/x"}}, true},
        {{{"PARDLE_TEST_RUN", "1"}}, true},
        {{{"PARDLE_TEST_RUN", "yes"}}, true},
        {{{"PARDLE_TEST_RUN", "0"}}, false},
        {{{"PARDLE_TEST_RUN", ""}}, false},
        {{{"HOME", "/root"}}, false},
    };
    for (const auto& c : cases) {
        // The lookup returns nullptr for an unset name and a pointer to "" for an empty one. The
        // rule needs that difference: an empty XCTestBundlePath counts, while PARDLE_TEST_RUN set
        // to "" or "0" does not.
        const bool answer = runsUnderTestHost([&](const char* name) -> const char* {
            auto it = c.environment.find(name);
            return it == c.environment.end() ? nullptr : it->second.c_str();
        });
        EXPECT_EQ(answer, c.expected) << (c.environment.empty() ? "(empty)" : c.environment.begin()->first);
    }
}

// Has to run before the first isRunningTests() call in a scenario, or a variable inherited from
// the surrounding test run would decide the answer.
void clearTestVariables() {
    ::unsetenv("PARDLE_TEST_RUN");
    ::unsetenv("XCTestBundlePath");
    ::unsetenv("XCTestConfigurationFilePath");
}

TEST(RunMode, ProcessFlagIsFixedAtFirstRead) {
    // A plain run stays a plain run after a test variable appears.
    EXPECT_TRUE(inChildProcess([] {
        clearTestVariables();
        if (isRunningTests()) return false;
        ::setenv("XCTestBundlePath", "", 1);
        ::setenv("PARDLE_TEST_RUN", "1", 1);
        return !isRunningTests();
    }));
    // An empty XCTestBundlePath counts, and removing it later changes nothing.
    EXPECT_TRUE(inChildProcess([] {
        clearTestVariables();
        ::setenv("XCTestBundlePath", "", 1);
        if (!isRunningTests()) return false;
        ::unsetenv("XCTestBundlePath");
        return isRunningTests();
    }));
    // The test runner's variable.
    EXPECT_TRUE(inChildProcess([] {
        clearTestVariables();
        ::setenv("PARDLE_TEST_RUN", "1", 1);
        return isRunningTests();
    }));
}

}  // namespace
}  // namespace app
