/*
 * Exercises crash capture from end to end and in parts. The crash tests fork a child that opens a
 * report, installs handlers and dies; the parent then checks how the child ended and parses the
 * file it left. Other tests stay in this process: they check that a held lock hides a report, feed
 * hand-written text to the parser, and take backtraces of the calling thread and of a second one.
 * The forked tests rely on the child's death releasing its lock, since only then does the folder
 * list the report.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "platform/crash/CrashCapture.h"
#include "platform/crash/testing/CrashingChild.h"
#include "support/testing/TempFolder.h"

namespace platform {
namespace {

using support::testing::TempFolder;
using testing::CrashKind;

struct CrashCase {
    CrashKind kind;
    int signal;
    std::string name;
};

// Gives nothing for no file, for several files and for text the parser rejects, so a caller that
// gets a value also knows that exactly one report was left.
std::optional<CrashReport> onlyReport(const std::string& folder) {
    const auto files = endedReportFiles(folder);
    if (files.size() != 1) return std::nullopt;
    return parseCrashReport(testing::fileText(files[0]));
}

TEST(CrashCapture, ACrashWritesItsSignalFramesAndMapThenEndsTheProcessByThatSignal) {
    // Without the unwinder a report has no frames, and the frame checks below would fail for a
    // reason unrelated to the handlers.
    ASSERT_TRUE(unwinderAvailable());
    const std::vector<CrashCase> cases = {
        {CrashKind::segmentationFault, SIGSEGV, "SIGSEGV"},
        {CrashKind::stackOverflow, SIGSEGV, "SIGSEGV"},  // reported from the alternate stack
        {CrashKind::abort, SIGABRT, "SIGABRT"},
        {CrashKind::uncaughtException, SIGABRT, "SIGABRT"},
    };
    for (const auto& c : cases) {
        // A new folder for each case, because onlyReport refuses a folder with more than one
        // report.
        TempFolder folder;
        const int ended = testing::signalOfCrashingChild(
            [&] {
                // Runs in the child after the fork, so the parent never holds this descriptor and
                // the lock goes when the child dies.
                auto fd = openReportFile(folder.path());
                if (!fd) return false;
                // Gives up ownership; otherwise the descriptor would be closed when the set-up
                // returns, before the crash that has to write to it.
                const int kept = fd->release();
                installTerminateHandler(kept);
                return installFatalSignalHandlers(kept);
            },
            c.kind);
        EXPECT_EQ(ended, c.signal) << c.name;
        const auto report = onlyReport(folder.path());
        ASSERT_TRUE(report.has_value()) << c.name;
        EXPECT_TRUE(report->complete) << c.name;
        EXPECT_EQ(report->signal, c.signal) << c.name;
        EXPECT_EQ(report->signalName, c.name);
        EXPECT_GT(report->thread, 0);
        ASSERT_FALSE(report->frames.empty()) << c.name;
        ASSERT_FALSE(report->images.empty()) << c.name;
        // Every frame of this program's own code lies in a mapped file of the report.
        EXPECT_NE(imageContaining(*report, report->frames.front().address), nullptr) << c.name;
        bool namesTheCrashingFunction = false;
        // An overflow has recurseForever in its innermost frames, with crashWith far below them at
        // the other end of the stack.
        const std::string crashing = c.kind == CrashKind::stackOverflow ? "recurseForever" : "crashWith";
        for (const auto& frame : report->frames)
            if (frame.symbol && demangledSymbol(*frame.symbol).find(crashing) != std::string::npos)
                namesTheCrashingFunction = true;
        EXPECT_TRUE(namesTheCrashingFunction) << c.name;
        if (c.kind == CrashKind::segmentationFault || c.kind == CrashKind::stackOverflow) {
            EXPECT_NE(report->address, 0u);
        }
        // The exception meets a noexcept function, so the terminate handler runs first and the
        // abort follows: one report holds both the exception and SIGABRT.
        if (c.kind == CrashKind::uncaughtException) {
            ASSERT_TRUE(report->exceptionType.has_value());
            EXPECT_NE(demangledSymbol(*report->exceptionType).find("runtime_error"), std::string::npos);
            EXPECT_EQ(report->exceptionWhat, "Couldn't read /home/robin/Private/plan.txt");
        } else {
            // A plain abort ends in SIGABRT too; the missing type is what tells it from an
            // uncaught exception.
            EXPECT_EQ(report->exceptionType, std::nullopt);
        }
    }
}

TEST(CrashCapture, AnUncaughtExceptionWithoutSignalHandlersStillWritesItsFrames) {
    TempFolder folder;
    const int ended = testing::signalOfCrashingChild(
        [&] {
            auto fd = openReportFile(folder.path());
            if (!fd) return false;
            installTerminateHandler(fd->release());
            return true;
        },
        CrashKind::uncaughtException);
    EXPECT_EQ(ended, SIGABRT);
    const auto report = onlyReport(folder.path());
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->signal, SIGABRT);
    EXPECT_FALSE(report->frames.empty());
    EXPECT_TRUE(report->complete);
}

TEST(CrashCapture, AReportFileOfARunningProcessIsNotTakenForAnEndedOne) {
    TempFolder folder;
    auto mine = openReportFile(folder.path() + "/Pending");
    ASSERT_TRUE(mine.has_value());
    EXPECT_TRUE(endedReportFiles(folder.path() + "/Pending").empty());
    // Nobody locks this file, so the count of one below shows that an unlocked file is not enough
    // to be listed.
    folder.write("Pending/notes.txt", "not a report");
    // Drops the lock while the process lives on: the lock decides whether a run has ended, not the
    // pid in the name.
    mine->reset();
    EXPECT_EQ(endedReportFiles(folder.path() + "/Pending").size(), 1u);
    EXPECT_TRUE(endedReportFiles(folder.path() + "/missing").empty());
}

TEST(CrashCapture, ReadingReports) {
    const std::string text =
        "exception St13runtime_error\n"
        "what bad thing\n"
        "signal 6 SIGABRT\n"
        "code -6\n"
        "address 0x0\n"
        "thread 4242\n"
        "frame 0x5555000010a0 _Z4workv+0x1a\n"
        "frame 0x5555000020b0\n"
        "frame nonsense\n"
        "maps\n"
        "555500000000-555500001000 r--p 00000000 08:01 12 /opt/Pardle/bin/Pardle\n"
        "555500001000-555500003000 r-xp 00001000 08:01 12 /opt/Pardle/bin/Pardle\n"
        "7f0000000000-7f0000001000 r-xp 00000000 00:00 0 [vdso]\n"
        "7f0000010000-7f0000020000 rw-p 00000000 00:00 0\n"
        "end\n"
        "frame 0x1\n";
    const auto report = parseCrashReport(text);
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->exceptionType, "St13runtime_error");
    EXPECT_EQ(report->exceptionWhat, "bad thing");
    EXPECT_EQ(report->signal, 6);
    EXPECT_EQ(report->code, -6);
    EXPECT_EQ(report->thread, 4242);
    // The malformed frame line is skipped without ending the parse, and the frame after "end" is
    // ignored, so two of the four remain.
    EXPECT_EQ(report->frames,
              (std::vector<BacktraceFrame>{{0x5555000010a0, "_Z4workv", 0x1a}, {0x5555000020b0, std::nullopt, 0}}));
    // One of four mappings is kept: the first is not executable, [vdso] is no file, and the last
    // has neither a path nor execute permission.
    EXPECT_EQ(report->images,
              (std::vector<MappedFile>{{0x555500001000, 0x555500003000, 0x1000, "/opt/Pardle/bin/Pardle"}}));
    EXPECT_TRUE(report->complete);
    // 0x5555000010a0 lies 0xa0 past the image's start at 0x555500001000; the address checked next
    // falls in [vdso], which was not kept.
    ASSERT_NE(imageContaining(*report, 0x5555000010a0), nullptr);
    EXPECT_EQ(imageContaining(*report, 0x7f0000000010), nullptr);
    EXPECT_EQ(demangledSymbol("_Z4workv"), "work()");
    EXPECT_EQ(demangledSymbol("main"), "main");

    // Cut off while being written: what was written is kept.
    const auto cut = parseCrashReport("signal 11 SIGSEGV\nframe 0x10\nfra");
    ASSERT_TRUE(cut.has_value());
    EXPECT_FALSE(cut->complete);
    EXPECT_EQ(cut->frames.size(), 1u);
    // Neither a signal nor an exception: not a report.
    EXPECT_EQ(parseCrashReport(""), std::nullopt);
    // Signal 0 does not count as a signal, and a frame alone makes no report; the next number
    // overflows an int and is refused too.
    EXPECT_EQ(parseCrashReport("signal 0 X\nframe 0x10\n"), std::nullopt);
    EXPECT_EQ(parseCrashReport("signal 99999999999999999999 X\n"), std::nullopt);
}

[[gnu::noinline]] std::vector<BacktraceFrame> backtraceFromHere() {
    auto frames = currentBacktrace();
    // Keeps work after the call, so it cannot become a tail call that would remove this function's
    // frame from the stack.
    asm volatile("" ::: "memory");
    return frames;
}

bool mentions(const std::vector<BacktraceFrame>& frames, const std::string& name) {
    for (const auto& frame : frames)
        if (frame.symbol && demangledSymbol(*frame.symbol).find(name) != std::string::npos) return true;
    return false;
}

TEST(CrashCapture, BacktracesOfThisThreadAndOfAnother) {
    const auto own = backtraceFromHere();
    EXPECT_TRUE(mentions(own, "backtraceFromHere"));
    EXPECT_FALSE(mentions(own, "currentBacktrace"));

    std::mutex mutex;
    std::condition_variable condition;
    bool release = false;
    std::promise<pid_t> id;
    std::thread waiting([&] {
        id.set_value(currentThreadId());
        std::unique_lock lock(mutex);
        condition.wait(lock, [&] { return release; });
    });
    // Blocks until the thread has published its kernel id; the thread then stays alive, waiting
    // for `release`, while its frames are taken.
    const pid_t thread = id.get_future().get();
    const auto frames = threadBacktrace(thread, std::chrono::seconds(10));
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    condition.notify_all();
    // Joined before the assertion below, since a failed ASSERT returns at once and destroying a
    // joinable std::thread terminates the process.
    waiting.join();
    ASSERT_TRUE(frames.has_value());
    EXPECT_FALSE(frames->empty());
    // A thread that no longer exists answers nothing, at once.
    EXPECT_EQ(threadBacktrace(thread, std::chrono::seconds(10)), std::nullopt);
}

}  // namespace
}  // namespace platform
