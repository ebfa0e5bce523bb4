#pragma once
// The agent's child programs run for real (the built PardleAgent): a temporary fixture root with a
// home in it, the XDG folders set for this process and its children, and a way to run the child.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "agent/core/AgentPlaces.h"
#include "platform/ProcessLauncher.h"
#include "support/testing/TempFolder.h"

namespace agent::testing {

struct ChildFixture {
    support::testing::TempFolder temp;
    std::string root = temp.path() + "/root";
    std::string home = root + "/Users/tester";
    AgentPlaces places;

    /// A fixture in a temporary folder named after `name`; `ownHome` also sets HOME to a folder of
    /// its own (for children that look at the real home when not given a fixture root).
    explicit ChildFixture(const std::string& name, bool ownHome = false) : temp(name) {
        std::filesystem::create_directories(home);
        if (ownHome) {
            std::filesystem::create_directories(temp.path() + "/home");
            ::setenv("HOME", (temp.path() + "/home").c_str(), 1);
        }
        ::setenv("XDG_DATA_HOME", (temp.path() + "/data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (temp.path() + "/config").c_str(), 1);
        places = AgentPlaces::make("org.pardle.Pardle.agent", {}, {"-FixtureRoot", root});
    }

    /// Runs the program (the built agent unless told otherwise) with the arguments, its output and
    /// errors captured.
    platform::ProcessResult runChild(std::vector<std::string> arguments,
                                     const std::string& executable = PARDLE_AGENT_EXECUTABLE) {
        platform::ProcessRequest request;
        request.executable = executable;
        request.arguments = std::move(arguments);
        request.standardOutput = platform::OutputTarget::captured(1 << 20);
        request.standardError = platform::OutputTarget::captured(1 << 20);
        auto result = platform::ProcessLauncher::run(request);
        EXPECT_TRUE(result) << result.error().description();
        return result ? *result : platform::ProcessResult{};
    }
};

}  // namespace agent::testing
