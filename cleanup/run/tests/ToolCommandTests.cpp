/*
 * Runs small shell scripts as cleanup tools, mostly through runCommandStep and twice directly
 * through runToolCommand, and checks the problem, the exit code, the kept output, the sizes around
 * the command and the processes left behind. The fixture writes the scripts into its own bin
 * folder, points TMPDIR at a folder that must be empty again after a run, and supplies a clock
 * that moves only by hand. Tests that time out or cancel a command run it on a second thread and
 * wait for a ready file before they act.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "cleanup/run/ToolCommand.h"
#include "cleanup/run/tests/RunFixtures.h"
#include "cleanup/run/tests/RunTestSupport.h"

namespace cleanup {
namespace {

using testing::TempDir;

/// Waits until the condition holds (a file appears, a process is gone); the limit is a safety net
/// against a hung test, never a measurement.
bool eventually(const std::function<bool()>& condition) {
    // 20,000 tries with a sleep of 1 ms between them, so it gives up after 20 seconds at the
    // earliest.
    for (int i = 0; i < 20000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Looks once more, as the condition may have come true during the last sleep.
    return condition();
}

// Reads the state letter from /proc. It follows the command name, which stands in brackets and may
// hold a ')' itself, hence the search from the end: in "123 (sh) Z 1" the bracket is at index 7
// and the letter at 9. No file means no process. A zombie (Z) counts as gone too, since it has
// ended and only waits to be reaped.
bool processGone(pid_t pid) {
    std::string stat = testing::readFile("/proc/" + std::to_string(pid) + "/stat");
    if (stat.empty()) return true;
    auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

/// A fixture folder with the fake tools, a private temporary folder (TMPDIR) for the logs, and a
/// folder measured around the commands.
class ToolCommandTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string bin = dir / "bin";
    std::string tmp = dir / "tmp";
    std::string data = dir / "data";
    // Copied while the fixture is constructed, before SetUp replaces the variable, so that
    // TearDown can put the old value back.
    std::string savedTmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    support::ManualClock clock;

    void SetUp() override {
        ::mkdir(bin.c_str(), 0755);
        ::mkdir(tmp.c_str(), 0700);
        ::mkdir(data.c_str(), 0755);
        testing::writeFile(data + "/big", std::string(64 * 1024, 'x'));
        ::setenv("TMPDIR", tmp.c_str(), 1);
        tool("quiet", "exit 0");
        // Prints 98,890 bytes in all, far more than the 4096 that are kept.
        tool("chatty", "i=0; while [ $i -lt 10000 ]; do echo \"line $i\"; i=$((i+1)); done");
        tool("grumpy", "echo 'disk is full' >&2; exit 1");
        tool("cleaner", "rm -f '" + data + "/big'; echo \"PATH=$PATH\"; echo \"args: $*\"");
        // Kills its own shell, so it ends by a signal and has no exit code.
        tool("suicidal", "echo bye; kill -KILL $$");
        // The ready file is touched after the trap is set and the line is printed, so a test that
        // has seen the file can count on both.
        tool("stubborn",
             "trap '' TERM; echo started; touch '" + dir / "stubborn.ready" + "'; while :; do sleep 1; done");
        // Leaves a child in the background and waits for it. The child's process ID is written
        // before the ready file appears, so it can be read as soon as that file exists.
        tool("parent",
             "sleep 1000 & echo $! > '" + dir / "grandchild.pid" + "'; touch '" + dir / "parent.ready" + "'; wait");
    }
    void TearDown() override {
        if (savedTmp.empty()) {
            ::unsetenv("TMPDIR");
        } else {
            ::setenv("TMPDIR", savedTmp.c_str(), 1);
        }
    }

    void tool(const std::string& name, const std::string& body) {
        const std::string path = bin + "/" + name;
        testing::writeFile(path, "#!/bin/sh\n" + body + "\n");
        ::chmod(path.c_str(), 0755);
    }

    CleanupEnvironment environment() {
        auto env = fixtures::environment(std::make_shared<FolderTrash>(dir / "Trash"));
        env.tools = ToolLocator{{bin}};
        // One second on the manual clock below, so it passes only when a test advances that clock.
        env.commandTimeout = std::chrono::seconds(1);
        env.terminationGrace = std::chrono::milliseconds(200);
        // Points into the fixture, so the environment must not be used after the test has ended.
        env.clock = &clock;
        return env;
    }

    // Builds a step whose reported path is fixed and has nothing to do with the folder measured.
    // The logical path is what the denylist test matches, so a step that has to get past that list
    // passes another one.
    static CleanupStep step(std::vector<std::string> argv, std::optional<std::string> measurePath,
                            std::string logicalPath = "~/data") {
        CleanupStep s = fixtures::commandStep(std::move(argv), "/home/u/data", std::move(logicalPath));
        s.measurePath = std::move(measurePath);
        return s;
    }

    bool logsRemain() const { return !std::filesystem::is_empty(tmp); }
};

TEST_F(ToolCommandTest, OutcomesOfToolsThatEndByThemselves) {
    struct Case {
        const char* name;
        std::vector<std::string> argv;
        bool measured;
        std::optional<CleanupProblem> problem;
        // No value stands for a tool that was ended by a signal.
        std::optional<std::int32_t> exitCode;
        std::function<void(const CommandOutcome&)> check;
    };
    const Case cases[] = {
        {"prints nothing",
         {"quiet"},
         false,
         std::nullopt,
         0,
         [](const CommandOutcome& o) {
             EXPECT_EQ(o.outputTail, "");
             EXPECT_EQ(o.bytesBefore, 0u);
             EXPECT_EQ(o.bytesAfter, 0u);
             EXPECT_EQ(o.logicalBytesAfter, 0u);
             // Tells a step that had nothing to measure from one that measured 0 bytes.
             EXPECT_EQ(o.measured, false);
         }},
        {"prints 10,000 lines",
         {"chatty"},
         false,
         std::nullopt,
         0,
         [](const CommandOutcome& o) {
             EXPECT_LE(o.outputTail.size(), 4096u);
             // The last 4096 bytes hold about 409 lines of 10 bytes. Trimming white space at both
             // ends takes off the last newline and perhaps a little at the cut, so the size falls
             // just short of the limit.
             EXPECT_GT(o.outputTail.size(), 4000u);
             EXPECT_TRUE(o.outputTail.ends_with("line 9999"));
             EXPECT_FALSE(std::isspace(static_cast<unsigned char>(o.outputTail.front())));
             EXPECT_EQ(o.outputTail.find("line 100\n"), std::string::npos);
         }},
        {"standard error only, exit 1",
         {"grumpy"},
         false,
         CleanupProblem::commandFailed,
         1,
         [](const CommandOutcome& o) { EXPECT_EQ(o.outputTail, "disk is full"); }},
        {"ended by a signal",
         {"suicidal"},
         false,
         CleanupProblem::commandFailed,
         std::nullopt,
         [](const CommandOutcome& o) { EXPECT_EQ(o.outputTail, "bye"); }},
        {"frees what it measures",
         {"cleaner", "--all", "two words"},
         true,
         std::nullopt,
         0,
         [&](const CommandOutcome& o) {
             EXPECT_GE(o.bytesBefore, 64u * 1024u);
             EXPECT_LT(o.bytesAfter, o.bytesBefore);
             EXPECT_EQ(o.measured, true);
             // The first entry is the full path the name was resolved to. Only this list shows
             // that "two words" stayed one argument, as the script's own echo joins its arguments
             // with spaces.
             EXPECT_EQ(o.argv, (std::vector<std::string>{bin + "/cleaner", "--all", "two words"}));
             // The folder the tool was found in comes first in the PATH it is given.
             EXPECT_NE(o.outputTail.find("PATH=" + bin + ":"), std::string::npos) << o.outputTail;
             EXPECT_NE(o.outputTail.find("args: --all two words"), std::string::npos);
         }},
    };
    const auto env = environment();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written again for each case, because the cleaner deletes it.
        testing::writeFile(data + "/big", std::string(64 * 1024, 'x'));
        auto outcome =
            CleanupRunner::runCommandStep(step(c.argv, c.measured ? std::optional(data) : std::nullopt), false, env);
        EXPECT_EQ(outcome.problem, c.problem);
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        EXPECT_EQ(outcome.path, "/home/u/data");
        EXPECT_EQ(outcome.ruleID, "tool.rule");
        c.check(outcome);
        EXPECT_FALSE(logsRemain());
    }
}

TEST_F(ToolCommandTest, ACommandConfirmedForAnAdministratorRunsThroughTheLauncher) {
    // Fake launchers: one that runs what it is given (as a granted request does), one whose
    // request is dismissed, one whose rights are not given.
    const std::string launchers = dir / "launchers";
    ::mkdir(launchers.c_str(), 0755);
    auto launcher = [&](const std::string& name, const std::string& body) {
        const std::string path = launchers + "/" + name;
        testing::writeFile(path, "#!/bin/sh\n" + body + "\n");
        ::chmod(path.c_str(), 0755);
        return path;
    };
    // The exec replaces the launcher's shell with the tool, so the exit code the run sees is the
    // tool's own.
    const std::string granting = launcher("granting", "echo \"launched: $*\"; exec \"$@\"");
    // Exit code 126 is read as a dismissed request and 127, in the next script, as rights not
    // given; the second also keeps what the launcher wrote.
    const std::string dismissed = launcher("dismissed", "exit 126");
    const std::string refusing = launcher("refusing", "echo 'Not authorized.' >&2; exit 127");
    struct Case {
        const char* name;
        std::string launcher;
        std::optional<CleanupProblem> problem;
        std::string textStart;
    };
    const Case cases[] = {
        {"granted", granting, std::nullopt, "launched: " + bin + "/cleaner --all"},
        {"dismissed", dismissed, CleanupProblem::needsAdministrator, CleanupRunner::authorisationRefused},
        {"refused", refusing, CleanupProblem::needsAdministrator,
         std::string(CleanupRunner::authorisationFailed) + "\nNot authorized."},
        {"no launcher", launchers + "/missing", CleanupProblem::needsAdministrator,
         CleanupRunner::administratorRightsNeeded},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::writeFile(data + "/big", std::string(64 * 1024, 'x'));
        auto env = environment();
        env.administratorLauncher = c.launcher;
        auto s = step({"cleaner", "--all"}, data);
        // Sends the command through the launcher; without it the tool would be started directly.
        std::get<CleanupStep::Command>(s.action).asAdministrator = true;
        auto outcome = CleanupRunner::runCommandStep(s, false, env);
        EXPECT_EQ(outcome.problem, c.problem);
        // Only the start is compared, as the granted tool goes on to print its PATH and arguments.
        EXPECT_TRUE(outcome.outputTail.starts_with(c.textStart)) << outcome.outputTail;
        // The launcher does not appear here: the outcome names the tool's command whether or not
        // it ran.
        EXPECT_EQ(outcome.argv, (std::vector<std::string>{bin + "/cleaner", "--all"}));
        // Only a command that ran frees anything.
        EXPECT_EQ(std::filesystem::exists(data + "/big"), c.problem.has_value());
    }
}

TEST_F(ToolCommandTest, RefusedStepsRunAndMeasureNothing) {
    auto env = environment();
    // Matches the default logical path of step(), so the first step is protected.
    env.preflight.denylist = rules::Denylist({"~/data"}, {}, {}, {});
    auto protectedStep = step({"cleaner"}, data);
    protectedStep.sizes = node_model::NodeSizes{100, 90, 0};
    auto outcome = CleanupRunner::runCommandStep(protectedStep, true, env);
    EXPECT_EQ(outcome.problem, CleanupProblem::protected_);
    // Still the bare name, because a protected step is refused without its tool being resolved.
    EXPECT_EQ(outcome.argv, std::vector<std::string>{"cleaner"});
    // A protected step reports 0 and not the 100 bytes it was planned with.
    EXPECT_EQ(outcome.bytesBefore, 0u);
    EXPECT_EQ(outcome.logicalBytesAfter, 0u);
    // The flag passed in as the second argument comes back even when nothing ran.
    EXPECT_TRUE(outcome.partial);
    EXPECT_TRUE(testing::exists(data + "/big"));

    // "~/other" is not on the denylist, so this step gets as far as looking for its tool.
    auto missing = step({"no-such-tool", "prune"}, data, "~/other");
    missing.sizes = node_model::NodeSizes{100, 90, 0};
    outcome = CleanupRunner::runCommandStep(missing, false, env);
    EXPECT_EQ(outcome.problem, CleanupProblem::toolNotFound);
    EXPECT_EQ(outcome.argv, (std::vector<std::string>{"no-such-tool", "prune"}));
    EXPECT_EQ(outcome.bytesBefore, 100u);
    // The planned sizes stand on both sides, 100 before and 100 after, so the difference shows
    // nothing as freed.
    EXPECT_EQ(outcome.bytesAfter, 100u);
    EXPECT_EQ(outcome.logicalBytesAfter, 90u);
    EXPECT_FALSE(outcome.exitCode);

    // An empty command has no tool name to look for and is answered like an unknown tool, without
    // an access to its first element.
    outcome = CleanupRunner::runCommandStep(step({}, data, "~/other"), false, env);
    EXPECT_EQ(outcome.problem, CleanupProblem::toolNotFound);
}

TEST_F(ToolCommandTest, ATimeOutEndsAToolThatIgnoresSIGTERM) {
    const auto env = environment();
    CommandOutcome outcome;
    // The call blocks until the tool has ended, so it needs its own thread; outcome may be read
    // only after the join.
    std::jthread runner([&] { outcome = CleanupRunner::runCommandStep(step({"stubborn"}, std::nullopt), false, env); });
    // Before this file exists the trap may not be set, and a plain SIGTERM would end the script.
    ASSERT_TRUE(eventually([&] { return testing::exists(dir / "stubborn.ready"); }));
    // The run must already be waiting on the clock, or the time could be advanced before its limit
    // has begun.
    ASSERT_TRUE(clock.awaitWaiters(1));
    // Stops 1 ms short of the one-second limit; the next step reaches it exactly.
    clock.advance(0.999);
    clock.advance(0.001);  // the time-out on the clock, then SIGTERM (ignored), the grace period, SIGKILL
    runner.join();
    EXPECT_EQ(outcome.problem, CleanupProblem::commandFailed);
    // SIGKILL ended the tool, so there is no exit code.
    EXPECT_FALSE(outcome.exitCode);
    EXPECT_EQ(outcome.outputTail, "started");
    EXPECT_FALSE(logsRemain());
}

TEST_F(ToolCommandTest, CancellingTheRunEndsTheToolsWholeProcessGroup) {
    const auto env = environment();
    std::stop_source stop;
    CommandOutcome outcome;
    std::jthread runner(
        [&] { outcome = CleanupRunner::runCommandStep(step({"parent"}, data), false, env, stop.get_token()); });
    ASSERT_TRUE(eventually([&] { return testing::exists(dir / "parent.ready"); }));
    const pid_t grandchild = std::stoi(testing::readFile(dir / "grandchild.pid"));
    // Without this the check at the end would prove nothing, as the process might never have been
    // running.
    ASSERT_FALSE(processGone(grandchild));
    stop.request_stop();
    runner.join();
    EXPECT_EQ(outcome.problem, CleanupProblem::cancelled);
    EXPECT_FALSE(outcome.exitCode);
    // The parent script printed nothing, so the text is the run's own message.
    EXPECT_EQ(outcome.outputTail, "The command was cancelled.");
    EXPECT_GT(outcome.bytesAfter, 0u);  // measured after the cancelled command too
    // The grandchild is not a child of this program, so its disappearance depends on another
    // process reaping it; hence the wait.
    EXPECT_TRUE(eventually([&] { return processGone(grandchild); })) << "the grandchild outlived the run";
    EXPECT_FALSE(logsRemain());
}

TEST_F(ToolCommandTest, OutputIsBoundedAndNothingTheToolLeavesRunsOn) {
    // A tool writing 100 MB: only its last bytes are kept, and nothing grows on disk meanwhile.
    tool("flood", "head -c 104857600 /dev/zero | tr '\\0' 'x'; echo; echo 'the end'");
    // A tool that exits at once and leaves a process behind writing.
    tool("leaver", "(while :; do echo more; sleep 0.01; done) & echo $! > '" + dir / "stray.pid" + "'; exit 0");
    const auto env = environment();
    // The fixture's clock is not advanced here, so the one-second limit cannot end the tool
    // however long the 100 MB take.
    auto outcome = CleanupRunner::runCommandStep(step({"flood"}, std::nullopt), false, env);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_LE(outcome.outputTail.size(), 4096u);
    // The tail joins the end of the single long line to the last line, which shows that the newest
    // bytes are kept.
    EXPECT_TRUE(outcome.outputTail.ends_with("xxx\nthe end")) << outcome.outputTail.substr(0, 80);
    EXPECT_FALSE(logsRemain());

    outcome = CleanupRunner::runCommandStep(step({"leaver"}, std::nullopt), false, env);
    EXPECT_EQ(outcome.exitCode, 0);
    const pid_t stray = std::stoi(testing::readFile(dir / "stray.pid"));
    // Ended with the tool (SIGKILL to its group before the run returned; only reaping may lag).
    EXPECT_TRUE(eventually([&] { return processGone(stray); })) << "the stray process outlived the run";
}

TEST_F(ToolCommandTest, ToolsThatCannotRunFailTheStepWithTheReason) {
    // The output needs no temporary file: a temporary folder that does not exist changes nothing.
    ::setenv("TMPDIR", (dir / "missing").c_str(), 1);
    auto outcome = CleanupRunner::runCommandStep(step({"quiet"}, std::nullopt), false, environment());
    EXPECT_EQ(outcome.problem, std::nullopt);
    EXPECT_EQ(outcome.exitCode, 0);
    ::setenv("TMPDIR", tmp.c_str(), 1);

    // A tool that cannot be started.
    auto run = runToolCommand(dir / "nothing-here", {}, "/usr/bin", ToolRunOptions{}, {});
    // A tool that never started is an error with a kind and a description, not a result with an
    // exit code.
    ASSERT_FALSE(run);
    EXPECT_EQ(run.error().kind, ToolRunError::Kind::notStarted);
    EXPECT_FALSE(run.error().description.empty());
    EXPECT_FALSE(logsRemain());
}

TEST_F(ToolCommandTest, AnEnvironmentsCondaRunsAsTheFileThatWasChecked) {
    const std::string condaEnvironment = dir / "miniconda3";
    ::mkdir(condaEnvironment.c_str(), 0755);
    ::mkdir((condaEnvironment + "/bin").c_str(), 0755);
    ::mkdir((condaEnvironment + "/conda-meta").c_str(), 0755);
    const std::string conda = condaEnvironment + "/bin/conda";
    testing::writeFile(conda, "#!/bin/sh\necho \"checked conda: $*\"\n");
    ::chmod(conda.c_str(), 0755);

    auto env = environment();
    // The fixture's bin folder has no conda; it is found from the pkgs path, in the bin folder
    // beside it.
    auto tool = env.tools.open("conda", condaEnvironment + "/pkgs");
    ASSERT_TRUE(tool);
    EXPECT_EQ(tool->path, conda);
    ASSERT_TRUE(tool->file.valid());
    // Once checked, the name is swapped for a link to another program: the checked file still runs.
    ::unlink(conda.c_str());
    // The path now leads to another program, so only the descriptor kept in tool->file still
    // reaches the checked script.
    ASSERT_EQ(::symlink("/usr/bin/env", conda.c_str()), 0);
    // Uses the real clock, as no one advances a manual one here, and passes the open file as the
    // last field.
    ToolRunOptions options{std::chrono::seconds(5), std::chrono::milliseconds(200), &support::SystemClock::shared(),
                           tool->file.get()};
    auto run = runToolCommand(tool->path, {"clean", "--all", "--yes"}, env.tools.searchPath(tool->path), options);
    ASSERT_TRUE(run) << run.error().description;
    EXPECT_EQ(run->exitCode, 0);
    // This text comes from the checked script, although the path passed along is now the link.
    EXPECT_EQ(run->outputTail, "checked conda: clean --all --yes");
    // Looked for again, the linked conda is refused.
    EXPECT_FALSE(env.tools.open("conda", condaEnvironment + "/pkgs"));
}

TEST(ToolCommand, MeasuresFilesByTheirOwnBlocksAndFoldersByAScan) {
    TempDir dir;
    testing::writeFile(dir / "file", std::string(10000, 'x'));
    ::mkdir((dir / "folder").c_str(), 0755);
    testing::writeFile(dir / "folder/a", std::string(5000, 'x'));
    struct stat status {};
    ::lstat((dir / "file").c_str(), &status);
    auto file = CleanupRunner::measure(dir / "file");
    // st_blocks counts units of 512 bytes, whatever block size the file system uses.
    EXPECT_EQ(file.allocated, static_cast<std::uint64_t>(status.st_blocks) * 512u);
    EXPECT_EQ(file.logical, 10000u);
    auto folder = CleanupRunner::measure(dir / "folder");
    EXPECT_GE(folder.logical, 5000u);
    // No path and a path that does not exist both measure as zero instead of failing.
    EXPECT_EQ(CleanupRunner::measure(std::nullopt), node_model::NodeSizes::zero);
    EXPECT_EQ(CleanupRunner::measure(dir / "none"), node_model::NodeSizes::zero);
}

TEST(ToolCommand, OutputTailsAreTrimmedAndRepaired) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        std::string tail;
    };
    // The trimmed case ends in a no-break space (C2 A0), which counts as white space too. In the
    // cut case the first byte is the tail of a lost character and becomes the three-byte
    // replacement character, so the result has 4098 bytes, more than were read. In the last case
    // 9096 bytes are written and the 5000 at the start are dropped.
    const Case cases[] = {
        {"blank", " \n\t\n", ""},
        {"trimmed", "\n  done \xC2\xA0\n", "done"},
        {"cut inside a character", std::string(1, '\xA9') + std::string(4095, 'a'),
         "\xEF\xBF\xBD" + std::string(4095, 'a')},
        {"only the last 4096 bytes", std::string(5000, 'b') + std::string(4096, 'c'), std::string(4096, 'c')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::writeFile(dir / "log", c.bytes);
        EXPECT_EQ(readOutputTail(dir / "log"), c.tail);
    }
    // A missing log gives an empty text, not a failure.
    EXPECT_EQ(readOutputTail(dir / "missing"), "");
}

}  // namespace
}  // namespace cleanup
