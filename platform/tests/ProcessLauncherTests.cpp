/*
 * Starts real programs, mostly short /bin/sh scripts, and checks what comes back: output,
 * termination, or the reason for a failure. Where a run must be ended from outside, the script
 * starts a grandchild and tells its pid, and the test then checks through /proc that this process
 * is dead too. Calls that block until a stop go on a thread of their own, and the test waits for a
 * sign from the child before it asks for the stop. The long sleeps and time-outs are bounds that a
 * passing run doesn't wait for.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "platform/ProcessLauncher.h"
#include "platform/ProcessOnClock.h"
#include "support/testing/TempFolder.h"

namespace {

using namespace std::chrono_literals;
using platform::LaunchErrorKind;
using platform::OutputTarget;
using platform::ProcessRequest;
using platform::Termination;
using platform::ProcessLauncher::run;

using support::testing::TempFolder;

// After -c and the script, "sh" becomes $0, so the extra arguments start at $1 and needn't be
// quoted into the script. Output is captured up to 1 MiB; callers change the rest of the request
// as they need.
ProcessRequest shell(const std::string& script, std::vector<std::string> extra = {}) {
    ProcessRequest request;
    request.executable = "/bin/sh";
    request.arguments = {"-c", script, "sh"};
    request.arguments.insert(request.arguments.end(), extra.begin(), extra.end());
    request.standardOutput = OutputTarget::captured(1 << 20);
    return request;
}

// Waits (for an event, bounded) until a process is dead: gone, or a zombie nobody reaps.
bool processEnds(pid_t pid) {
    // The bound of ten seconds is well under the thirty that the test processes sleep, so one that
    // was never ended can't pass by finishing on its own.
    const auto giveUp = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < giveUp) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        if (!stat) return true;
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // The program's name stands in parentheses and may itself hold spaces and parentheses, so
        // the last one is taken. The state follows after a space: "42 (a) b) S 1" gives S.
        const auto close = text.rfind(')');
        // The process can vanish between opening and reading the file; text too short to hold a
        // state counts as dead.
        if (close == std::string::npos || close + 2 >= text.size()) return true;
        const char state = text[close + 2];
        if (state == 'Z' || state == 'X') return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

// Reads the first line that a tool writes into a FIFO; empty when none comes within a bound.
std::string readLineFromFifo(int fd) {
    std::string text;
    const auto giveUp = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < giveUp) {
        // With no writer yet the wait may pass empty or the read may give 0 bytes. Both just lead
        // to another round until the bound.
        pollfd polled{fd, POLLIN, 0};
        if (::poll(&polled, 1, 50) > 0) {
            char buffer[256];
            const ssize_t count = ::read(fd, buffer, sizeof(buffer));
            // Kept over the rounds, as a line may arrive in pieces.
            if (count > 0) text.append(buffer, static_cast<std::size_t>(count));
            const auto newline = text.find('\n');
            if (newline != std::string::npos) return text.substr(0, newline);
        }
    }
    return {};
}

TEST(ProcessLauncher, ReportsOutputAndTermination) {
    struct Case {
        const char* script;
        Termination termination;
        const char* output;
    };
    // The rows tell an exit status from a signal, up to the highest status, 255, and show that
    // output written before a kill is kept.
    const Case cases[] = {
        {"printf 'hello\\nworld'", Termination::exited(0), "hello\nworld"},
        {"printf partial; exit 3", Termination::exited(3), "partial"},
        {"exit 255", Termination::exited(255), ""},
        {"printf before; kill -TERM $$", Termination::signaled(SIGTERM), "before"},
        {"kill -KILL $$", Termination::signaled(SIGKILL), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const auto result = run(shell(c.script));
        ASSERT_TRUE(result) << result.error().description();
        EXPECT_EQ(result->termination, c.termination);
        EXPECT_EQ(result->standardOutput, c.output);
        EXPECT_FALSE(result->timedOut);
        EXPECT_FALSE(result->standardOutputTruncated);
    }
    EXPECT_EQ(Termination::exited(1).description(), "exited(1)");
    EXPECT_EQ(Termination::signaled(15).description(), "signaled(15)");
}

TEST(ProcessLauncher, ArgumentsReachTheProgramVerbatim) {
    TempFolder folder;
    // The tool prints its own name and each argument with a zero byte after it. An argument can't
    // contain that byte, so spaces, line breaks and empty arguments stay distinct.
    const auto tool = folder.writeTool("args", "printf '%s\\0' \"$0\" \"$@\"");
    // Two of the arguments would create this file if any shell evaluated them.
    const auto canary = folder.file("canary");
    const std::vector<std::string> arguments = {
        "two words",
        "it's",
        "\"quoted\"",
        "x; touch " + canary,
        "$(touch " + canary + ")",
        "`id`",
        "$HOME",
        "*",
        "",
        "line\nbreak",
        "back\\slash",
        "--flag=1 2",
    };
    ProcessRequest request;
    request.executable = tool;
    request.arguments = arguments;
    request.standardOutput = OutputTarget::captured(1 << 16);
    const auto result = run(request);
    ASSERT_TRUE(result) << result.error().description();
    EXPECT_TRUE(result->termination.succeeded());

    std::string expected = tool + std::string(1, '\0');
    // The zero byte is built by count, since a "\0" literal would be taken as an empty string.
    for (const auto& argument : arguments) expected += argument + std::string(1, '\0');
    EXPECT_EQ(result->standardOutput, expected);
    EXPECT_NE(::access(canary.c_str(), F_OK), 0) << "an argument was interpreted by a shell";
}

TEST(ProcessLauncher, CaptureStopsAtItsLimit) {
    // `kept` and `truncated` describe a run that succeeds; where `fails` is set there is no result
    // and they aren't looked at.
    struct Case {
        int written;
        std::size_t limit;
        OutputTarget::Overflow overflow;
        bool fails;
        std::size_t kept;
        bool truncated;
    };
    // 300000 bytes is several times a pipe's buffer: the child only ends if the pipe keeps draining.
    const Case cases[] = {
        {0, 1000, OutputTarget::Overflow::truncate, false, 0, false},
        {1000, 1000, OutputTarget::Overflow::truncate, false, 1000, false},
        {1001, 1000, OutputTarget::Overflow::truncate, false, 1000, true},
        {300000, 1000, OutputTarget::Overflow::truncate, false, 1000, true},
        {300000, 0, OutputTarget::Overflow::truncate, false, 0, true},
        {1000, 1000, OutputTarget::Overflow::fail, false, 1000, false},
        {300000, 1000, OutputTarget::Overflow::fail, true, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.written << " bytes, limit " << c.limit);
        // Status 4 comes from the script's last command, so seeing it shows that the child reached
        // its own end and was not killed over the limit.
        auto request = shell("head -c " + std::to_string(c.written) + " /dev/zero; exit 4");
        request.standardOutput = OutputTarget::captured(c.limit, c.overflow);
        request.timeout = 20s;  // only a safety net: every case ends by itself
        const auto result = run(request);
        // With Overflow::fail, going past the limit turns the whole run into an error; reaching it
        // exactly, 1000 of 1000 bytes, does not.
        if (c.fails) {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error().kind, LaunchErrorKind::outputLimitExceeded);
            continue;
        }
        ASSERT_TRUE(result) << result.error().description();
        EXPECT_FALSE(result->timedOut);
        EXPECT_EQ(result->termination, Termination::exited(4));
        // The bytes come from /dev/zero, so the expected text is `kept` zero bytes: 1001 written
        // with a limit of 1000 leaves 1000 and sets the mark for truncation.
        EXPECT_EQ(result->standardOutput, std::string(c.kept, '\0'));
        EXPECT_EQ(result->standardOutputTruncated, c.truncated);
    }
}

TEST(ProcessLauncher, StandardErrorIsCapturedMergedDiscardedOrSentToADescriptor) {
    const std::string script = "printf out; printf err >&2";
    {
        auto request = shell(script);
        request.standardError = OutputTarget::captured(100);
        const auto result = run(request);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->standardOutput, "out");
        EXPECT_EQ(result->standardError, "err");
    }
    {
        auto request = shell(script);
        // Both streams go to one target, so the text appears in the order it was written and the
        // separate error text stays empty.
        request.standardError = OutputTarget::mergedWithStandardOutput();
        const auto result = run(request);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->standardOutput, "outerr");
        EXPECT_EQ(result->standardError, "");
    }
    {
        auto request = shell(script);
        const auto result = run(request);  // standard error discarded by default
        ASSERT_TRUE(result);
        EXPECT_EQ(result->standardOutput, "out");
        EXPECT_EQ(result->standardError, "");
    }
    {
        TempFolder folder;
        const auto logPath = folder.file("log");
        // Opened close-on-exec, yet the child must be able to write to it as its standard output.
        const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(log, 0);
        auto request = shell(script);
        request.standardOutput = OutputTarget::toDescriptor(log);
        // Merging follows standard output wherever it goes, here to the caller's file.
        request.standardError = OutputTarget::mergedWithStandardOutput();
        const auto result = run(request);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->standardOutput, "");
        // The descriptor is only lent to the run, so it must still be open here; the "+" written
        // next also has to land after the child's text.
        EXPECT_NE(::fcntl(log, F_GETFD), -1) << "the caller's descriptor was closed";
        ASSERT_EQ(::write(log, "+", 1), 1);
        ::close(log);
        std::ifstream in(logPath);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "outerr+");
    }
}

// cat copies its input until the end, so a child that got an open terminal or pipe from the test
// would wait there until the time-out.
TEST(ProcessLauncher, StandardInputIsEmpty) {
    ProcessRequest request;
    request.executable = "/bin/cat";
    request.standardOutput = OutputTarget::captured(100);
    request.timeout = 20s;  // only a safety net: cat ends at once on an empty input
    const auto result = run(request);
    ASSERT_TRUE(result) << result.error().description();
    EXPECT_FALSE(result->timedOut);
    EXPECT_EQ(result->termination, Termination::exited(0));
    EXPECT_EQ(result->standardOutput, "");
}

TEST(ProcessLauncher, EnvironmentAndWorkingDirectory) {
    TempFolder folder;
    ::setenv("PARDLE_INHERITED", "kept", 1);
    ::setenv("PARDLE_REPLACED", "old", 1);
    // The final count must be 1: a replaced variable may appear only once in the child's
    // environment, not with its old value beside the new.
    auto request = shell(
        "printf '%s|%s|%s|%s|' \"$PATH\" \"$PARDLE_INHERITED\" \"$PARDLE_REPLACED\" \"$PARDLE_ADDED\"; "
        "/bin/pwd -P; env | grep -c '^PARDLE_REPLACED='");
    // These entries are laid over the inherited variables. "a=b" shows that a value may itself
    // hold an equals sign.
    request.environment = {
        {"PATH", "/opt/tool/bin:/usr/bin:/bin"}, {"PARDLE_REPLACED", "new value"}, {"PARDLE_ADDED", "a=b"}};
    request.workingDirectory = folder.path();
    const auto result = run(request);
    ::unsetenv("PARDLE_INHERITED");
    ::unsetenv("PARDLE_REPLACED");
    // Checked only after the test's own variables are removed, so a failure here doesn't leave
    // them to later tests.
    ASSERT_TRUE(result) << result.error().description();
    char real[PATH_MAX];
    // `pwd -P` prints the path with its links resolved, and the temporary folder may lie behind
    // one, so the expectation is resolved too.
    ASSERT_NE(::realpath(folder.path().c_str(), real), nullptr);
    EXPECT_EQ(result->standardOutput, "/opt/tool/bin:/usr/bin:/bin|kept|new value|a=b|" + std::string(real) + "\n1\n");
}

TEST(ProcessLauncher, AMinimalEnvironmentReplacesTheInheritedOne) {
    ::setenv("PARDLE_SECRET", "leaked", 1);
    ::setenv("PARDLE_SESSION", "bus", 1);
    ::unsetenv("PARDLE_UNSET");
    ProcessRequest request;
    request.executable = "/usr/bin/env";
    request.standardOutput = OutputTarget::captured(1 << 16);
    // Without inheritance the child sees the listed variables alone; PARDLE_SECRET is set in this
    // process and must not show.
    request.inheritsEnvironment = false;
    // The names are those to carry over if set: PARDLE_SESSION comes through and PARDLE_UNSET is
    // left out. PATH keeps the fixed value although it is named here.
    request.environment = platform::minimalEnvironment({"PARDLE_SESSION", "PARDLE_UNSET", "PATH"});
    const auto result = run(request);
    ::unsetenv("PARDLE_SECRET");
    ::unsetenv("PARDLE_SESSION");
    ASSERT_TRUE(result) << result.error().description();
    EXPECT_EQ(result->standardOutput, "PATH=/usr/bin:/bin:/usr/sbin:/sbin\nLC_ALL=C\nPARDLE_SESSION=bus\n");
}

TEST(ProcessLauncher, ChildInheritsNoOtherDescriptorsAndDefaultSignals) {
    const int leaked = ::open("/dev/null", O_RDONLY);  // deliberately not close-on-exec
    // 0, 1 and 2 are the child's own streams, so a leak can only be told from them with a higher
    // number.
    ASSERT_GE(leaked, 3);
    // An ignored signal stays ignored across exec and the blocked mask is inherited as well, so
    // the launcher has to reset both for the child. Both are put back after the run, before
    // anything is asserted.
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    sigset_t previousMask;
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &previousMask), 0);

    // tr turns the listing's line breaks into spaces, so the first SigBlk line follows on the same
    // line. grep reads its own status, which it has inherited from the shell.
    auto request = shell("ls /proc/self/fd | sort -n | tr '\\n' ' '; grep -E '^Sig(Ign|Blk)' /proc/self/status");
    const auto result = run(request);
    ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    std::signal(SIGPIPE, previous);
    ::close(leaked);
    ASSERT_TRUE(result) << result.error().description();
    // 0, 1, 2 and the descriptor ls itself opens for the listing.
    const auto& output = result->standardOutput;
    // A fourth inherited descriptor would push the number that ls opens past 3 or add one to the
    // list.
    ASSERT_EQ(output.rfind("0 1 2 3 SigBlk:\t", 0), 0u) << output;
    // No standard signal blocked or ignored. (The C library's own internal real-time signals are
    // its business: its posix_spawn leaves them ignored.)
    const auto maskAfter = [&](const std::string& label) {
        // Skips the label, the colon and the tab, then reads the 16 hex digits. A missing label
        // gives all bits set, so the checks fail instead of passing on nothing.
        const auto at = output.find(label + ":\t");
        return at == std::string::npos ? ~0ULL : std::stoull(output.substr(at + label.size() + 2, 16), nullptr, 16);
    };
    // Signal n is bit n - 1 of the mask: SIGUSR1, which is 10 on common Linux machines, would show
    // as 0x200.
    const unsigned long long standardSignals = (1ULL << 31) - 1;  // signals 1 to 31
    EXPECT_EQ(maskAfter("SigBlk") & standardSignals, 0u) << output;
    EXPECT_EQ(maskAfter("SigIgn") & standardSignals, 0u) << output;
}

TEST(ProcessLauncher, AProgramRunByDescriptorIsTheFileThatWasOpened) {
    TempFolder folder;
    // A "#!" script: its interpreter reads it through the descriptor the child keeps.
    const std::string path = folder.write("tool", "#!/bin/sh\necho checked \"$0\" \"$1\"\n", 0755);
    const int opened = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    ASSERT_GE(opened, 0);
    // The name now holds another program: the opened file still runs.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    // Same path, new file: from here on, running by path and running by descriptor give different
    // output.
    folder.write("tool", "#!/bin/sh\necho planted\n", 0755);

    ProcessRequest request;
    request.executable = path;
    request.arguments = {"argument"};
    // The descriptor decides what runs; the path in the request now names the other program.
    request.executableDescriptor = opened;
    request.standardOutput = OutputTarget::captured(1 << 20);
    auto result = run(request);
    ASSERT_TRUE(result) << result.error().description();
    // The script sees the descriptor's path as $0, because its interpreter is handed that path to
    // read. The number 3 is the descriptor's number in the child.
    EXPECT_EQ(result->standardOutput, "checked /proc/self/fd/3 argument\n");
    // Run by path, the name's new program runs; the borrowed descriptor stays the caller's.
    request.executableDescriptor = -1;
    result = run(request);
    ASSERT_TRUE(result) << result.error().description();
    EXPECT_EQ(result->standardOutput, "planted\n");
    // The exact flag is compared, so the run must neither close the caller's descriptor nor leave
    // it inheritable.
    EXPECT_EQ(::fcntl(opened, F_GETFD), FD_CLOEXEC);
    ::close(opened);
}

TEST(ProcessLauncher, ReportsWhyAProgramCouldNotStart) {
    TempFolder folder;
    const auto plainFile = folder.write("plain", "#!/bin/sh\nexit 0\n", 0644);
    // The script itself exists and is executable, but its interpreter does not. The system reports
    // that as a missing file too, so the launcher has to tell it from a program that wasn't found.
    const auto noInterpreter = folder.write("orphan", "#!/nonexistent/interpreter\n", 0755);
    struct Case {
        std::string executable;
        std::vector<std::string> arguments;
        std::optional<std::string> workingDirectory;
        LaunchErrorKind kind;
    };
    // The length 10 is given so that the string keeps its inner zero byte. Program arguments end
    // at the first such byte, so the request is refused rather than passed on shortened.
    const Case cases[] = {
        {folder.file("missing-tool"), {}, std::nullopt, LaunchErrorKind::notFound},
        {folder.file("missing-folder/tool"), {}, std::nullopt, LaunchErrorKind::notFound},
        {plainFile + "/below-a-file", {}, std::nullopt, LaunchErrorKind::notFound},
        {plainFile, {}, std::nullopt, LaunchErrorKind::notExecutable},
        {folder.path(), {}, std::nullopt, LaunchErrorKind::notExecutable},
        {noInterpreter, {}, std::nullopt, LaunchErrorKind::startFailed},
        {"/bin/true", {}, folder.file("no-such-folder"), LaunchErrorKind::startFailed},
        {"", {}, std::nullopt, LaunchErrorKind::invalidRequest},
        {"/bin/true", {std::string("nul\0inside", 10)}, std::nullopt, LaunchErrorKind::invalidRequest},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.executable);
        ProcessRequest request;
        request.executable = c.executable;
        request.arguments = c.arguments;
        request.workingDirectory = c.workingDirectory;
        const auto result = run(request);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind, c.kind) << result.error().description();
        // The error names the program as requested, even where the working folder was the cause.
        EXPECT_EQ(result.error().path, c.executable);
        EXPECT_FALSE(result.error().description().empty());
    }
    ProcessRequest missingTool;
    missingTool.executable = "/nonexistent/diskutil";
    const auto missing = run(missingTool);
    ASSERT_FALSE(missing);
    // The whole sentence is compared, so a change of its wording has to be made here too.
    EXPECT_EQ(missing.error().description(), "The program /nonexistent/diskutil was not found.");
}

TEST(ProcessLauncher, TimeOutKillsTheChildAndEverythingItStarted) {
    // The child starts a grandchild in its process group, tells its pid, and waits for it.
    auto request = shell("sleep 30 & echo $!; wait");
    request.timeout = 300ms;
    // No grace period is set here, and the child ends by SIGKILL.
    const auto result = run(request);
    ASSERT_TRUE(result) << result.error().description();
    EXPECT_TRUE(result->timedOut);
    EXPECT_EQ(result->termination, Termination::signaled(SIGKILL));
    // What was captured before the time-out is still returned, and it begins with the grandchild's
    // pid.
    const pid_t grandchild = static_cast<pid_t>(std::atoi(result->standardOutput.c_str()));
    ASSERT_GT(grandchild, 0) << "output: " << result->standardOutput;
    // Killing the shell alone would leave the sleep running; it ends in time only if the rest of
    // the group is ended too.
    EXPECT_TRUE(processEnds(grandchild));
}

TEST(ProcessLauncher, TimeOutAsksFirstWhenAGracePeriodIsSet) {
    struct Case {
        const char* script;
        std::chrono::milliseconds grace;
        Termination termination;
    };
    // In the first row the grace is far longer than needed, so status 7 shows that the child was
    // left to finish. In the second the shell ignores SIGTERM, and the sleep inherits that, so
    // only SIGKILL remains.
    const Case cases[] = {
        // Ends by itself on SIGTERM, well within a long grace period.
        {"trap 'exit 7' TERM; sleep 30 & wait", 30s, Termination::exited(7)},
        // Ignores SIGTERM (and so does its grandchild): SIGKILL once the grace period is over.
        {"trap '' TERM; sleep 30 & echo $!; wait", 200ms, Termination::signaled(SIGKILL)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        auto request = shell(c.script);
        request.timeout = 200ms;
        request.terminationGrace = c.grace;
        const auto result = run(request);
        ASSERT_TRUE(result) << result.error().description();
        // The mark for the time-out stays set even when the child then exits in an orderly way.
        EXPECT_TRUE(result->timedOut);
        EXPECT_EQ(result->termination, c.termination);
        // The first script prints nothing, so atoi gives 0 and the check is passed over; the
        // second prints its grandchild's pid.
        if (const pid_t grandchild = static_cast<pid_t>(std::atoi(result->standardOutput.c_str())); grandchild > 0) {
            EXPECT_TRUE(processEnds(grandchild));
        }
    }
}

TEST(ProcessLauncher, AGrandchildThatOutlivesTheChildDoesNotHoldUpTheCaller) {
    // The grandchild keeps the output pipe open after the child has exited.
    auto request = shell("sleep 30 & echo $!");
    // Has to return when the child exits. Waiting for the end of the output would take as long as
    // the sleep, which holds the pipe's other end.
    const auto result = run(request);
    ASSERT_TRUE(result) << result.error().description();
    EXPECT_EQ(result->termination, Termination::exited(0));
    const pid_t grandchild = static_cast<pid_t>(std::atoi(result->standardOutput.c_str()));
    ASSERT_GT(grandchild, 0);
    // Signal 0 sends nothing and only asks whether the process exists. It must be alive here and
    // is then killed by the test, so that it doesn't linger.
    EXPECT_EQ(::kill(grandchild, 0), 0) << "a child that ended by itself leaves the rest of its group alone";
    ::kill(grandchild, SIGKILL);
}

TEST(ProcessLauncher, ARunThatEndsItsGroupAlsoEndsWhatLeftTheGroup) {
    // The child starts a process in a session of its own (setsid), which tells its pid once it
    // runs; the child then ends by itself, or is stopped.
    for (bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped" : "ended by itself");
        TempFolder folder;
        const std::string told = folder.file("pid");
        // The pid is written under another name and moved into place, so a reader never finds a
        // half-written file. `exec` keeps that pid for the sleep. The outer shell waits until the
        // file is there, so the process has surely left the group before the child ends.
        auto request = shell(
            "setsid sh -c 'echo $$ > \"$1.new\"; mv \"$1.new\" \"$1\"; exec sleep 30' sh \"$1\" </dev/null >/dev/null "
            "2>&1 & while [ ! -s \"$1\" ]; do :; done; " +
                std::string(stopped ? "sleep 30" : "exit 0"),
            {told});
        // By default a child that ends by itself leaves its group running; this asks for the rest
        // to be ended as well, which here must include a process outside the group.
        request.endsGroupOnExit = true;
        std::stop_source source;
        std::optional<support::Result<platform::ProcessResult, platform::LaunchError>> outcome;
        // The run blocks until the child ends, so it has a thread of its own and this one is free
        // to ask for the stop.
        std::thread runner([&] { outcome.emplace(run(request, source.get_token())); });
        if (stopped) {
            // Stopped once the escaped process has told its pid.
            const auto giveUp = std::chrono::steady_clock::now() + 10s;
            // The file appears under this name only once it is complete, so its existence is
            // enough.
            while (std::chrono::steady_clock::now() < giveUp && !std::ifstream(told).good())
                std::this_thread::sleep_for(5ms);
            source.request_stop();
        }
        runner.join();
        ASSERT_TRUE(outcome.has_value());
        std::ifstream pidFile(told);
        pid_t escaped = 0;
        pidFile >> escaped;
        // Reading a missing or empty file leaves 0 here, and kill() with 0 would signal the test's
        // own process group.
        ASSERT_GT(escaped, 0);
        // Moving to a new session also leaves the process group, so a signal to the group alone
        // would not reach this process.
        EXPECT_TRUE(processEnds(escaped)) << "the process in its own session outlived the run";
        ::kill(escaped, SIGKILL);
    }
}

TEST(ProcessLauncher, StopTokenEndsTheRun) {
    TempFolder folder;
    const auto fifo = folder.file("ready");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening without blocking succeeds before there is a writer. With this end open, the script's
    // own opening for writing doesn't block either.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);

    std::stop_source source;
    auto request = shell("sleep 30 & echo $! > '" + fifo + "'; wait");
    request.terminationGrace = 5s;
    std::optional<support::Result<platform::ProcessResult, platform::LaunchError>> outcome;
    std::thread runner([&] { outcome.emplace(run(request, source.get_token())); });
    // The line arrives only after the grandchild has started, so the stop hits a run in progress
    // and not one still starting.
    const std::string line = readLineFromFifo(reader);
    source.request_stop();
    runner.join();
    ::close(reader);

    ASSERT_TRUE(outcome.has_value());
    // A stopped run gives an error and no result, unlike a time-out, which gives a result with its
    // mark set.
    ASSERT_FALSE(*outcome);
    EXPECT_EQ(outcome->error().kind, LaunchErrorKind::cancelled);
    const pid_t grandchild = static_cast<pid_t>(std::atoi(line.c_str()));
    ASSERT_GT(grandchild, 0);
    EXPECT_TRUE(processEnds(grandchild));
}

TEST(ProcessLauncher, StopBeforeTheStartRunsNothing) {
    TempFolder folder;
    const auto marker = folder.file("ran");
    std::stop_source source;
    // Requested before the call, so the run must see it without having started the program; the
    // missing marker file shows that it did.
    source.request_stop();
    const auto result = run(shell("touch '" + marker + "'"), source.get_token());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, LaunchErrorKind::cancelled);
    EXPECT_NE(::access(marker.c_str(), F_OK), 0);
}

// The wait on an injectable clock: the child's own end, the clock's time-out and the caller's stop,
// the last two ending the child's whole group.
TEST(ProcessLauncher, RunOnClockEndsWithTheChildTheTimeOutOrAStop) {
    using support::WaitResult;
    // This clock moves only when the test advances it, so the twenty seconds pass at once and at a
    // chosen moment.
    support::ManualClock clock;
    // Nobody advances the clock here, so only the child's own end can finish the wait.
    const auto ended = platform::ProcessLauncher::runOnClock(shell("echo done"), clock, 20s);
    EXPECT_EQ(ended.waited, WaitResult::ready);
    ASSERT_TRUE(ended.result) << ended.result.error().description();
    EXPECT_EQ(ended.result->standardOutput, "done\n");

    for (const bool timesOut : {true, false}) {
        SCOPED_TRACE(timesOut ? "time-out" : "stop");
        TempFolder folder;
        const auto started = folder.file("started");
        auto request = shell("sleep 30 & echo $! > '" + started + "'; wait");
        std::stop_source source;
        std::optional<platform::ClockedProcessResult> outcome;
        std::thread runner(
            [&] { outcome.emplace(platform::ProcessLauncher::runOnClock(request, clock, 20s, source.get_token())); });
        // The run must already be waiting on the clock; an advance made earlier would not count
        // towards its time-out.
        ASSERT_TRUE(clock.awaitWaiters(1));
        pid_t grandchild = 0;
        const auto giveUp = std::chrono::steady_clock::now() + 10s;
        // The file can exist before the pid is in it, so an empty read means another try. The
        // bound uses the real clock, as the manual one stands still.
        while (grandchild <= 0 && std::chrono::steady_clock::now() < giveUp) {
            std::ifstream file(started);
            std::string line;
            if (std::getline(file, line)) grandchild = static_cast<pid_t>(std::atoi(line.c_str()));
            if (grandchild <= 0) std::this_thread::yield();
        }
        if (timesOut) {
            // 19 seconds are one short of the limit, so the run must still be waiting; the next
            // one makes 20 and ends it.
            clock.advance(19.0);
            EXPECT_EQ(clock.waiterCount(), 1u);  // not yet
            clock.advance(1.0);
        } else {
            source.request_stop();
        }
        runner.join();
        ASSERT_TRUE(outcome.has_value());
        EXPECT_EQ(outcome->waited, timesOut ? WaitResult::timedOut : WaitResult::stopped);
        ASSERT_FALSE(outcome->result);
        // Both ways end in the same error, so `waited` is what tells a time-out from a stop.
        EXPECT_EQ(outcome->result.error().kind, LaunchErrorKind::cancelled);
        ASSERT_GT(grandchild, 0);
        EXPECT_TRUE(processEnds(grandchild));
    }
}

TEST(ProcessLauncher, CallsMayOverlap) {
    std::vector<std::jthread> threads;
    // Sized before the threads start and never resized, so each thread can write its own element
    // without a lock.
    std::vector<std::string> outputs(6);
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        threads.emplace_back([&outputs, i] {
            // 200000 bytes are more than a pipe usually holds, so the runs have to drain their
            // pipes side by side. The number at the end shows whose output it is.
            const auto result = run(shell("head -c 200000 /dev/zero | tr '\\0' 'a'; printf " + std::to_string(i)));
            outputs[i] = result ? result->standardOutput : "failed";
        });
    }
    // Destroying the jthreads joins them, so the outputs are complete before they are read.
    threads.clear();
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        EXPECT_EQ(outputs[i], std::string(200000, 'a') + std::to_string(i));
    }
}

// The search must go on past a match that can't be run: the first folder holds a "tool" without
// the right to execute, and the second one's is found.
TEST(FindExecutable, SearchesTheFoldersInOrder) {
    TempFolder first;
    TempFolder second;
    first.write("tool", "#!/bin/sh\n", 0644);  // not executable: passed over
    const auto wanted = second.writeTool("tool", "");
    ::mkdir(first.file("folder-tool").c_str(), 0755);  // a folder: passed over
    // The list also holds an empty entry and a folder with a closing slash; neither may keep the
    // tool from being found or change the path that is returned.
    EXPECT_EQ(platform::findExecutable("tool", {"", first.path(), second.path() + "/"}), wanted);
    EXPECT_EQ(platform::findExecutable("folder-tool", {first.path()}), std::nullopt);
    EXPECT_EQ(platform::findExecutable("absent", {first.path(), second.path()}), std::nullopt);
    EXPECT_EQ(platform::findExecutable("../tool", {second.path() + "/sub"}), std::nullopt);
    EXPECT_TRUE(platform::isExecutableFile(wanted));
    EXPECT_FALSE(platform::isExecutableFile(first.file("tool")));
}

}  // namespace
