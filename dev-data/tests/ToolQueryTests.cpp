/*
 * Runs ToolQuery on small shell scripts written to a temporary folder and checks the output, the
 * kind of failure and that no process is left behind. In the tests of hanging tools the query
 * blocks on a second thread, the script reports through a named pipe that it runs, and the main
 * thread then moves a manual clock or requests a stop. Process ids that the scripts wrote to files
 * are examined after the query has returned. The last tests cover DevKitIO's file dates and its
 * serial queue.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <fstream>
#include <thread>

#include "dev-data/ToolQuery.h"
#include "support/testing/TempFolder.h"

namespace dev_data {
namespace {

using Failure = ToolQuery::Failure;
using support::testing::TempFolder;

// Replaces the search folders with the test's own, so a script is found by its bare name and tools
// installed on the machine play no part.
ToolQuery queryIn(const TempFolder& folder) {
    ToolQuery query;
    query.tools.folders = {folder.path()};
    return query;
}

/// Whether the process has ended (gone, or a zombie left to its new parent). A process that was
/// killed a moment ago may still be on its way out: its descriptor becomes readable once it has
/// ended, which is waited for (the limit is only a safety net).
bool hasEnded(pid_t pid) {
    // The descriptor stays tied to this one process, so a reused pid cannot mislead the poll
    // below. ESRCH means the process is already gone; any other error counts as not ended.
    int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return errno == ESRCH;
    pollfd ended{fd, POLLIN, 0};
    int ready = ::poll(&ended, 1, 20'000);
    ::close(fd);
    // Poll gives 0 when the 20 seconds run out and -1 on an error, and both count as not ended.
    return ready == 1;
}

// Returns 0 when the file is missing or holds no number. Callers must check for a positive value
// first, since kill with pid 0 would signal the test's own process group.
pid_t readPid(const std::string& path) {
    std::ifstream in(path);
    pid_t pid = 0;
    in >> pid;
    return pid;
}

TEST(ToolQuery, ToolsThatCannotBeFound) {
    TempFolder folder;
    auto query = queryIn(folder);
    folder.writeTool("present", "echo hi");
    struct Case {
        std::vector<std::string> argv;
        std::string name;
    };
    // No arguments at all gives a failure with an empty name. The last case names a tool that does
    // exist, but by its full path, which is refused: only bare names are looked up.
    const Case cases[] = {{{}, ""}, {{"absent"}, "absent"}, {{folder.file("present")}, folder.file("present")}};
    for (const auto& c : cases) {
        auto result = query.run(c.argv);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), Failure::notInstalled(c.name));
    }
}

TEST(ToolQuery, OutputAndFailuresOfTools) {
    TempFolder folder;
    auto query = queryIn(folder);
    // With the final x the tool writes 5001 bytes of error text. The expected failure holds 4095
    // e's and the x, so the last 4096 bytes are kept and the beginning is dropped.
    const std::string longError(5000, 'e');
    folder.writeTool("prints", "printf 'one line\\n'");
    folder.writeTool("args", "for a in \"$@\"; do printf '[%s]' \"$a\"; done; printf '%s' \"$PATH\"");
    folder.writeTool("status2", "printf 'out text'; exit 2");
    // Writes to both streams: the failure must carry the error text, while status2, which leaves
    // stderr empty, falls back to its standard output.
    folder.writeTool("both", "printf 'out'; printf 'err' >&2; exit 3");
    folder.writeTool("longerror", "printf '" + longError + "x' >&2; exit 1");
    folder.writeTool("killed", "kill -9 $$");

    auto printed = query.run({"prints"});
    ASSERT_TRUE(printed);
    EXPECT_EQ(*printed, "one line\n");

    // A space, an empty argument and shell characters must arrive untouched, which shows that no
    // shell interprets the arguments.
    auto args = query.run({"args", "a b", "", "$HOME;x"});
    ASSERT_TRUE(args);
    // The bracketed arguments take 5 + 2 + 9 = 16 characters, so the printed PATH starts at index
    // 16.
    EXPECT_EQ(args->substr(0, 15), "[a b][][$HOME;x");
    EXPECT_EQ(args->substr(16, folder.path().size() + 1), folder.path() + ":") << "its own folder first in PATH";

    struct Case {
        std::string tool;
        Failure expected;
    };
    const Case cases[] = {
        {"status2", Failure::failed(2, "out text")},
        {"both", Failure::failed(3, "err")},
        {"longerror", Failure::failed(1, std::string(4095, 'e') + "x")},
        {"killed", Failure::failed(std::nullopt, "")},
    };
    for (const auto& c : cases) {
        auto result = query.run({c.tool});
        ASSERT_FALSE(result) << c.tool;
        EXPECT_EQ(result.error(), c.expected) << c.tool;
    }
}

TEST(ToolQuery, OutputBeyondItsLimitFailsWithoutStatus) {
    TempFolder folder;
    auto query = queryIn(folder);
    // One byte more than 32 MiB (33,554,432).
    folder.writeTool("flood", "head -c 33554433 /dev/zero");
    auto result = query.run({"flood"});
    ASSERT_FALSE(result);
    auto* failed = std::get_if<Failure::Failed>(&result.error().value);
    ASSERT_NE(failed, nullptr);
    // The tool is not credited with an exit status here, but some explanation must be given; its
    // wording is left open.
    EXPECT_FALSE(failed->exitCode);
    EXPECT_FALSE(failed->output.empty());
}

/// A tool that ignores SIGTERM, starts a grandchild in its group, tells the test it runs (through a
/// named pipe) and then waits for ever.
struct StubbornTool {
    TempFolder folder;
    // Declared after the folder because its initial value is a path inside it.
    std::string ready = folder.file("ready");
    StubbornTool() {
        ::mkfifo(ready.c_str(), 0600);
        // An ignored signal stays ignored in child processes, so SIGTERM ends neither the script
        // nor its sleep. Both pids are written before "go", so the files are complete once
        // awaitStart returns. The loop keeps the script alive even if wait returns.
        folder.writeTool("stubborn",
                         "trap '' TERM\n"
                         "sleep 100000 &\n"
                         "echo $! > '" +
                             folder.file("grandchild") +
                             "'\n"
                             "echo $$ > '" +
                             folder.file("child") +
                             "'\n"
                             "echo go > '" +
                             ready +
                             "'\n"
                             "while :; do wait; done");
    }
    /// Blocks until the tool has started (opening the pipe waits for its writer).
    void awaitStart() {
        std::ifstream in(ready);
        std::string line;
        std::getline(in, line);
    }
    // Call this after the query has returned. A failed ASSERT leaves only this method, not the
    // test that called it.
    void expectGroupEnded() {
        pid_t child = readPid(folder.file("child"));
        pid_t grandchild = readPid(folder.file("grandchild"));
        ASSERT_GT(child, 0);
        ASSERT_GT(grandchild, 0);
        EXPECT_TRUE(hasEnded(child));
        EXPECT_TRUE(hasEnded(grandchild));
    }
};

TEST(ToolQuery, AQueryThatOutlivesItsTimeOutKillsAndReapsTheToolsGroup) {
    StubbornTool tool;
    support::ManualClock clock;
    auto query = queryIn(tool.folder);
    query.clock = &clock;
    query.timeout = std::chrono::seconds(20);
    query.terminationGrace = std::chrono::milliseconds(50);

    // Filled by the runner thread and read only after join, so it needs no lock.
    std::optional<support::Result<std::string, Failure>> result;
    std::thread runner([&] { result.emplace(query.run({"stubborn"})); });
    tool.awaitStart();
    // The clock may move only once the query is waiting on it; moved earlier, the 20 seconds could
    // pass before the query had set its deadline.
    ASSERT_TRUE(clock.awaitWaiters(1));
    clock.advance(20.0);
    runner.join();

    // The first check is that the optional was filled, the second that the query in it failed.
    ASSERT_TRUE(result && !*result);
    EXPECT_EQ(result->error(), Failure::timedOut());
    tool.expectGroupEnded();
}

TEST(ToolQuery, ACancelledQueryKillsAndReapsTheToolsGroup) {
    StubbornTool tool;
    auto query = queryIn(tool.folder);
    query.terminationGrace = std::chrono::milliseconds(50);
    std::stop_source stop;
    std::optional<support::Result<std::string, Failure>> result;
    std::thread runner([&] { result.emplace(query.run({"stubborn"}, stop.get_token())); });
    tool.awaitStart();
    stop.request_stop();
    runner.join();

    ASSERT_TRUE(result && !*result);
    // Cancelling has no failure kind of its own here: it shows as Failed without an exit code,
    // just like a tool killed by a signal.
    auto* failed = std::get_if<Failure::Failed>(&result->error().value);
    ASSERT_NE(failed, nullptr);
    EXPECT_FALSE(failed->exitCode);
    tool.expectGroupEnded();
}

TEST(ToolQuery, WhatAToolStartsInASessionOfItsOwnEndsWithTheQuery) {
    // A fake docker starts a process in a session of its own (setsid) and, once that one has told
    // its pid, tells the test it runs; then it hangs (its query times out or is cancelled) or exits.
    enum class End { timedOut, cancelled, exited };
    for (const End end : {End::timedOut, End::cancelled, End::exited}) {
        SCOPED_TRACE(end == End::timedOut ? "timed out" : end == End::cancelled ? "cancelled" : "exited");
        TempFolder folder;
        const std::string ready = folder.file("ready");
        const std::string escaped = folder.file("escaped");
        ASSERT_EQ(::mkfifo(ready.c_str(), 0600), 0);
        // The inner shell writes its pid to a side file and renames it, so the waiting loop never
        // sees a half-written one. Because of exec, that pid becomes the pid of the sleep. The
        // redirections keep the escaped process from holding the query's output pipe open, which
        // matters in the case where the tool exits normally.
        folder.writeTool("docker", "setsid sh -c 'echo $$ > \"$1.new\"; mv \"$1.new\" \"$1\"; exec sleep 100000' sh '" +
                                       escaped + "' </dev/null >/dev/null 2>&1 &\n" + "while [ ! -s '" + escaped +
                                       "' ]; do :; done\n" + "echo go > '" + ready + "'\n" +
                                       (end == End::exited ? "echo default\n" : "sleep 100000 & wait\n"));
        support::ManualClock clock;
        auto query = queryIn(folder);
        query.clock = &clock;
        query.timeout = std::chrono::seconds(20);
        query.terminationGrace = std::chrono::milliseconds(50);
        std::stop_source stop;
        std::optional<support::Result<std::string, Failure>> result;
        std::thread runner([&] { result.emplace(query.run({"docker", "context", "show"}, stop.get_token())); });
        {
            std::ifstream in(ready);  // opening waits for the tool to write
            std::string line;
            std::getline(in, line);
        }
        // The exited case needs neither push, as the script ends by itself after printing
        // "default".
        if (end == End::timedOut) {
            ASSERT_TRUE(clock.awaitWaiters(1));
            clock.advance(20.0);
        } else if (end == End::cancelled) {
            stop.request_stop();
        }
        runner.join();
        ASSERT_TRUE(result);
        if (end == End::exited) {
            // A failed query would turn into an empty string here and so fail the comparison.
            EXPECT_EQ(result->value_or(""), "default\n");
        } else if (end == End::timedOut) {
            EXPECT_EQ(result->error(), Failure::timedOut());
        }
        const pid_t session = readPid(escaped);
        ASSERT_GT(session, 0);
        // The process left the tool's group through setsid, so a signal to that group alone would
        // not reach it. The kill afterwards keeps a failed test from leaving a sleep behind.
        EXPECT_TRUE(hasEnded(session)) << "the process in a session of its own outlived the query";
        ::kill(session, SIGKILL);
    }
}

TEST(DevKitIO, ModificationDateDoesNotFollowALink) {
    TempFolder folder;
    auto target = folder.write("target", "x");
    ASSERT_EQ(::symlink(target.c_str(), folder.file("link").c_str()), 0);
    // The access time is left alone. The fraction is one nanosecond short of the next second, so
    // the expected date shows that fractions are cut off, not rounded.
    timespec times[2] = {{0, UTIME_OMIT}, {1'600'000'000, 999'999'999}};
    ASSERT_EQ(::utimensat(AT_FDCWD, target.c_str(), times, 0), 0);
    timespec linkTimes[2] = {{0, UTIME_OMIT}, {1'500'000'000, 5}};
    // Without AT_SYMLINK_NOFOLLOW this would overwrite the target's date instead of setting the
    // link's own.
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.file("link").c_str(), linkTimes, AT_SYMLINK_NOFOLLOW), 0);

    EXPECT_EQ(DevKitIO::modificationDate(target), support::Date::fromUnix(1'600'000'000));
    EXPECT_EQ(DevKitIO::modificationDate(folder.file("link")), support::Date::fromUnix(1'500'000'000));
    EXPECT_EQ(DevKitIO::modificationDate(folder.file("missing")), std::nullopt);
}

TEST(DevKitIO, WorkRunsOneItemAtATimeOnTheNamedQueue) {
    EXPECT_EQ(DevKitIO::queue().name(), "DevKit.io");
    std::atomic<int> running{0};
    std::atomic<bool> overlapped{false};
    std::vector<support::Future<int>> results;
    std::vector<std::thread> senders;
    std::mutex mutex;
    for (int t = 0; t < 4; ++t) {
        senders.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                auto future = DevKitIO::run([&running, &overlapped, t, i] {
                    // fetch_add returns the count before the addition, so anything but 0 means
                    // another item was in progress. The yield gives an overlap more chance to
                    // show.
                    if (running.fetch_add(1) != 0) overlapped = true;
                    std::this_thread::yield();
                    running.fetch_sub(1);
                    return t * 100 + i;
                });
                // The lock guards only the shared vector; the work itself is handed over outside
                // it, so the senders really compete for the queue.
                std::lock_guard lock(mutex);
                results.push_back(future);
            }
        });
    }
    for (auto& sender : senders) sender.join();
    // The queued work refers to local variables of this test, so every future must be waited for
    // before they go out of scope.
    for (auto& future : results) future.wait();
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(results.size(), 100u);
}

}  // namespace
}  // namespace dev_data
