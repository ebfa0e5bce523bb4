// The agent's command line: --help, --version and wrong options answered in the terminal with no
// panel item, no bus name and nothing written; the child modes and the fixture root pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "agent/core/AgentArguments.h"
#include "support/testing/RunProgram.h"
#include "support/testing/TempFolder.h"

namespace agent {
namespace {

using Action = AgentCommandLine::Action;

TEST(AgentCommandLine, AcceptsItsOptionsAndNamesWhatIsWrong) {
    struct Case {
        std::vector<std::string> arguments;
        Action action;
        std::string problem;
    };
    const Case cases[] = {
        {{"PardleAgent"}, Action::run, ""},
        {{"PardleAgent", "-FixtureRoot", "/fx"}, Action::run, ""},
        {{"PardleAgent", "--FixtureRoot=/fx"}, Action::run, ""},
        {{"PardleAgent", "--help"}, Action::help, ""},
        {{"PardleAgent", "-h"}, Action::help, ""},
        {{"PardleAgent", "--version"}, Action::version, ""},
        {{"PardleAgent", "-V"}, Action::version, ""},
        {{"PardleAgent", "-v"}, Action::wrong, "unknown option '-v'"},
        {{"PardleAgent", "--bogus"}, Action::wrong, "unknown option '--bogus'"},
        {{"PardleAgent", "-FixtureRoot"}, Action::wrong, "missing value after '-FixtureRoot'"},
        {{"PardleAgent", "-FixtureRoot", "/fx", "--measure"}, Action::wrong, "unknown option '--measure'"},
        {{"PardleAgent", "stray"}, Action::wrong, "unexpected argument 'stray'"},
    };
    for (const auto& c : cases) {
        const auto line = AgentCommandLine::read(c.arguments);
        EXPECT_EQ(line.action, c.action) << c.arguments.back();
        EXPECT_EQ(line.problem, c.problem) << c.arguments.back();
    }
    // The child modes are chosen before the agent's own options are read.
    EXPECT_EQ(LaunchMode::of({"PardleAgent", "--measure", "-FixtureRoot", "/fx"}).mode, LaunchMode::Mode::measure);
    EXPECT_EQ(LaunchMode::of({"PardleAgent", "--leftovers", "com.example.Gone"}).mode, LaunchMode::Mode::leftovers);
}

TEST(AgentCommandLine, TheProgramAnswersWithoutStarting) {
    support::testing::TempFolder home;
    // No session bus and no display: a program that started would say so or fail.
    const std::vector<std::string> environment{"QT_QPA_PLATFORM=offscreen", "HOME=" + home.path(),
                                               "XDG_RUNTIME_DIR=" + home.path(),
                                               "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"};
    const std::string program = PARDLE_AGENT_EXECUTABLE;
    const auto help = support::testing::runProgram({program, "--help"}, {environment, -1, {}});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output, AgentCommandLine::helpText());
    EXPECT_EQ(help.errors, "");

    const auto version = support::testing::runProgram({program, "--version"}, {environment, -1, {}});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, std::string("PardleAgent ") + PARDLE_VERSION + "\n");
    EXPECT_EQ(version.errors, "");

    const auto wrong = support::testing::runProgram({program, "--bogus"}, {environment, -1, {}});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_EQ(wrong.output, "");
    EXPECT_EQ(wrong.errors, "PardleAgent: unknown option '--bogus' (try 'PardleAgent --help')\n");

    // Nothing was started: no settings, history or lock file.
    EXPECT_TRUE(std::filesystem::is_empty(home.path()));
}

// The agent reads its application's catalog, in the bundle its own bundle lies in, when LANG names
// the language: in the pseudo-locale its answers are accented and bracketed.
TEST(AgentCommandLine, TheProgramAnswersInTheLanguageLangNames) {
    support::testing::TempFolder home;
    const std::vector<std::string> environment{"QT_QPA_PLATFORM=offscreen", "HOME=" + home.path(),
                                               "XDG_RUNTIME_DIR=" + home.path(),
                                               "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent", "LANG=en_XA.UTF-8"};
    const std::string program = PARDLE_AGENT_EXECUTABLE;
    const auto help = support::testing::runProgram({program, "--help"}, {environment, -1, {}});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.output.starts_with("[\u00DB\u0161\u00E5\u011D\u00E9: PardleAgent ")) << help.output;
    const auto wrong = support::testing::runProgram({program, "--bogus"}, {environment, -1, {}});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_TRUE(wrong.errors.starts_with("[PardleAgent: [\u00FB\u00F1\u0137\u00F1\u00F6\u0175\u00F1 ")) << wrong.errors;
}

}  // namespace
}  // namespace agent
