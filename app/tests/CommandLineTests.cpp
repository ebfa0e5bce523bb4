// The application's command line: folders to scan and addresses to open, --help, --version and
// wrong arguments answered in the terminal with no window, no scan and nothing written.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/core/LaunchArguments.h"
#include "platform/ProcessLauncher.h"
#include "support/testing/RunProgram.h"
#include "support/testing/TempFolder.h"

namespace app {
namespace {

using Action = LaunchArguments::Action;
const std::string id = "org.example.Pardle";

TEST(AppCommandLine, FoldersAndAddressesByTheirExactBytes) {
    support::testing::TempFolder folder;
    const std::string latin1 = folder.path() + "/caf\xe9";
    std::filesystem::create_directory(latin1);
    std::filesystem::create_directory(folder.path() + "/sub");

    const auto launch =
        LaunchArguments::read({"Pardle", "sub", latin1 + "/", "org.example.Pardle://what-changed", "-FixtureRoot",
                               "/fx", fileAddress(latin1).toStdString(), "file://" + folder.path() + "/sub", "--", "-"},
                              id, folder.path());
    // "-" after "--" is a folder name like any other: it does not exist here.
    EXPECT_EQ(launch.action, Action::wrong);
    EXPECT_EQ(launch.problem, "'" + folder.path() + "/-' is not a folder");

    const auto good =
        LaunchArguments::read({"Pardle", "sub", latin1 + "/", "ORG.EXAMPLE.PARDLE://what-changed", "-FixtureRoot",
                               "/fx", fileAddress(latin1).toStdString(), "file://" + folder.path() + "/sub"},
                              id, folder.path());
    ASSERT_EQ(good.action, Action::run) << good.problem;
    EXPECT_EQ(good.folders, (std::vector<std::string>{folder.path() + "/sub", latin1, latin1, folder.path() + "/sub"}));
    EXPECT_EQ(good.addresses, QStringList{QStringLiteral("ORG.EXAMPLE.PARDLE://what-changed")});
    // A file address carries a name that is not UTF-8 whole.
    EXPECT_EQ(localPathOf(fileAddress(latin1)), latin1);
    EXPECT_EQ(localPathOf(QStringLiteral("file:///home/robin/caf%C3%A9")), "/home/robin/caf\xc3\xa9");
    EXPECT_EQ(localPathOf(QStringLiteral("file://elsewhere/x")), std::nullopt);
    EXPECT_EQ(localPathOf(QStringLiteral("org.example.Pardle://what-changed")), std::nullopt);
}

TEST(AppCommandLine, NamesWhatIsWrong) {
    support::testing::TempFolder folder;
    folder.write("file", "x");
    struct Case {
        std::vector<std::string> arguments;
        Action action;
        std::string problem;
    };
    const Case cases[] = {
        {{"Pardle"}, Action::run, ""},
        {{"Pardle", "--help", "--bogus"}, Action::wrong, "unknown option '--bogus'"},
        {{"Pardle", "--help"}, Action::help, ""},
        {{"Pardle", "-h"}, Action::help, ""},
        {{"Pardle", "--version"}, Action::version, ""},
        {{"Pardle", "-V"}, Action::version, ""},
        {{"Pardle", "-v"}, Action::wrong, "unknown option '-v'"},
        {{"Pardle", "-x"}, Action::wrong, "unknown option '-x'"},
        {{"Pardle", "-FixtureRoot"}, Action::wrong, "missing value after '-FixtureRoot'"},
        {{"Pardle", "file"}, Action::wrong, "'" + folder.path() + "/file' is not a folder"},
        {{"Pardle", "/nonexistent"}, Action::wrong, "'/nonexistent' is not a folder"},
        {{"Pardle", "https://example.com/"}, Action::wrong, "can't open 'https://example.com/'"},
    };
    for (const auto& c : cases) {
        const auto launch = LaunchArguments::read(c.arguments, id, folder.path());
        EXPECT_EQ(launch.action, c.action) << c.arguments.back();
        EXPECT_EQ(launch.problem, c.problem) << c.arguments.back();
    }
}

TEST(AppCommandLine, TheProgramAnswersWithoutAWindowOrAScan) {
    support::testing::TempFolder home;
    const std::vector<std::string> environment{"QT_QPA_PLATFORM=offscreen", "HOME=" + home.path(),
                                               "XDG_RUNTIME_DIR=" + home.path(),
                                               "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"};
    const std::string program = PARDLE_APP_EXECUTABLE;
    const auto help = support::testing::runProgram({program, "--help"}, {environment, -1, {}});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.output, LaunchArguments::helpText(PARDLE_APP_IDENTIFIER));
    EXPECT_EQ(help.errors, "");

    const auto version = support::testing::runProgram({program, "--version"}, {environment, -1, {}});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output, std::string("Pardle ") + PARDLE_VERSION + "\n");
    EXPECT_EQ(version.errors, "");

    for (const std::string wrong : {"--bogus", "/nonexistent"}) {
        const auto run = support::testing::runProgram({program, wrong}, {environment, -1, {}});
        EXPECT_EQ(run.status, 2) << wrong;
        EXPECT_EQ(run.output, "") << wrong;
        const std::string named = wrong == "--bogus" ? "unknown option '--bogus'" : "'/nonexistent' is not a folder";
        EXPECT_EQ(run.errors, "Pardle: " + named + " (try 'Pardle --help')\n");
    }
    // Nothing was started: no settings, no scan, no lock file.
    EXPECT_TRUE(std::filesystem::is_empty(home.path()));
}

// The catalog of the language LANG names is read at launch, before the command line is answered:
// in the pseudo-locale every text of the answer is its accented, bracketed form.
TEST(AppCommandLine, TheProgramAnswersInTheLanguageLangNames) {
    support::testing::TempFolder home;
    std::vector<std::string> environment{"QT_QPA_PLATFORM=offscreen", "HOME=" + home.path(),
                                         "XDG_RUNTIME_DIR=" + home.path(),
                                         "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent", "LANG=en_XA.UTF-8"};
    const std::string program = PARDLE_APP_EXECUTABLE;
    const auto help = support::testing::runProgram({program, "--help"}, {environment, -1, {}});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.output.starts_with("[\u00DB\u0161\u00E5\u011D\u00E9: Pardle ")) << help.output;
    const auto wrong = support::testing::runProgram({program, "--bogus"}, {environment, -1, {}});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_TRUE(wrong.errors.starts_with("[Pardle: [\u00FB\u00F1\u0137\u00F1\u00F6\u0175\u00F1 ")) << wrong.errors;
    // English where nothing names another language, or where the catalog is missing.
    environment.back() = "LANG=de_DE.UTF-8";
    EXPECT_EQ(support::testing::runProgram({program, "--help"}, {environment, -1, {}}).output,
              LaunchArguments::helpText(PARDLE_APP_IDENTIFIER));
}

// Without a session bus, and with a lock file that can't be made, the program can't tell whether
// another copy runs: it says why and ends with a failure, with no window (a limit for safety ends
// one that runs as if it were alone).
TEST(AppCommandLine, TheProgramThatCantTellWhetherItRunsAlreadySaysWhyAndEnds) {
    support::testing::TempFolder home;
    const std::string runtime = home.write("file", "x") + "/run";
    platform::ProcessRequest request;
    request.executable = PARDLE_APP_EXECUTABLE;
    request.inheritsEnvironment = false;
    request.environment = {{"QT_QPA_PLATFORM", "offscreen"},
                           {"HOME", home.path()},
                           {"XDG_RUNTIME_DIR", runtime},
                           {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent"},
                           {"PARDLE_TEST_RUN", "1"}};
    request.standardOutput = platform::OutputTarget::captured(1 << 20);
    request.standardError = platform::OutputTarget::captured(1 << 20);
    request.timeout = std::chrono::seconds(60);
    const auto run = platform::ProcessLauncher::run(request);
    ASSERT_TRUE(run) << run.error().description();
    EXPECT_FALSE(run->timedOut) << "it ran as if it were the only copy";
    EXPECT_EQ(run->termination, platform::Termination::exited(1)) << run->standardError;
    EXPECT_NE(
        run->standardError.find("Pardle can't tell whether it is already running in this session, so it doesn't "
                                "start: the lock file " +
                                runtime + "/" PARDLE_APP_IDENTIFIER ".lock could not be opened: Not a directory.\n"),
        std::string::npos)
        << run->standardError;
}

}  // namespace
}  // namespace app
