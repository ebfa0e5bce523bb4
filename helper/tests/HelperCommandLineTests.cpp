// The helper's command line: help, version and wrong options answered before anything else, and
// the choice between listening and checking the configuration.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helper/core/HelperProgram.h"
#include "support/testing/RunProgram.h"

namespace {

using helper::CommandLine;
using Action = CommandLine::Action;

TEST(HelperCommandLine, ChoosesTheActionFromTheOptionsBeforeTheFirstOtherArgument) {
    struct Case {
        std::vector<std::string> arguments;
        Action action;
    };
    const Case cases[] = {
        {{"PardleHelper"}, Action::listen},
        {{"PardleHelper", "--check-configuration"}, Action::checkConfiguration},
        {{"PardleHelper", "--check-configuration", "--bogus", "more"}, Action::checkConfiguration},
        {{"PardleHelper", "more", "--check-configuration"}, Action::listen},
        {{"PardleHelper", "--help"}, Action::help},
        {{"PardleHelper", "-h"}, Action::help},
        {{"PardleHelper", "--version"}, Action::version},
        {{"PardleHelper", "-V", "--check-configuration"}, Action::version},
        {{"PardleHelper", "--check-configuration=1"}, Action::wrong},
        {{"PardleHelper", "-check-configuration"}, Action::wrong},
        {{"PardleHelper", "--bogus"}, Action::wrong},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& argument : c.arguments) shown += argument + " ";
        EXPECT_EQ(helper::readCommandLine(c.arguments).action, c.action) << shown;
    }
    EXPECT_EQ(helper::readCommandLine({"PardleHelper", "--bogus"}).problem,
              "unknown option '--bogus' (try 'PardleHelper --help')");
}

TEST(HelperCommandLine, TheInstalledProgramAnswersWithoutAnIdentity) {
    // The build's program has no identity manifest: only the check needs one.
    const std::string program = PARDLE_HELPER_INSTALLED_PROGRAM;
    const auto help = support::testing::runProgram({program, "--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output.rfind("Usage: PardleHelper [--check-configuration]\n", 0), 0u) << help.output;
    EXPECT_EQ(help.errors, "");

    const auto version = support::testing::runProgram({program, "--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, std::string("PardleHelper ") + PARDLE_VERSION + "\n");

    const auto wrong = support::testing::runProgram({program, "--bogus"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.output, "");
    EXPECT_EQ(wrong.errors, "PardleHelper: unknown option '--bogus' (try 'PardleHelper --help')\n");

    const auto check = support::testing::runProgram({program, "--check-configuration"});
    EXPECT_EQ(check.status, 78);
    EXPECT_EQ(check.output, "");
}

}  // namespace
