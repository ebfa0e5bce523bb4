/*
 * Checks what JournalWriter leaves in a file when lines are written normally, after a torn line
 * and through faults. FaultyCalls sits between the writer and the real file calls and fails at a
 * chosen point; the tests then read the file back, both as raw text and decoded into lines. The
 * last test goes through CleanupJournal instead and checks that one writer at a time can hold a
 * run's lock.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "cleanup/run/CleanupJournal.h"
#include "cleanup/run/JournalWriter.h"
#include "cleanup/run/tests/RunTestSupport.h"

namespace cleanup {
namespace {

using testing::TempDir;

// This is 2025-06-01T08:30:05Z, the date spelled out in the expected lines below; change them
// together.
const support::Date kDate = support::Date::fromUnix(1748766605.0);

/// Real calls, except the faults a test arms: the Nth write fails with an errno, writes only part
/// of the bytes, or is interrupted before writing anything; fsync fails.
class FaultyCalls : public JournalFileCalls {
public:
    enum class Fault { none, fail, shortWrite, interrupted };
    // Counts attempts from 1, including those that fail, so it also shows whether the writer tried
    // again.
    int writeNumber = 0;
    int faultAt = -1;
    Fault fault = Fault::none;
    // Used by Fault::fail alone; the other faults bring their own result.
    int faultErrno = EIO;
    // Stays in force until cleared, whereas a write fault hits one numbered call.
    bool failSync = false;
    int syncCount = 0;

    Result<std::size_t> write(int fd, std::string_view bytes) override {
        ++writeNumber;
        if (writeNumber == faultAt) {
            switch (fault) {
                case Fault::fail:
                    return support::unexpected(platform::SystemError{"write", {}, faultErrno});
                case Fault::shortWrite:
                    // Half of the bytes really reach the file and the call reports success with
                    // the smaller count. The writer can only notice by comparing that count with
                    // the length it asked for.
                    return JournalFileCalls::write(fd, bytes.substr(0, bytes.size() / 2));
                case Fault::interrupted:
                    return support::unexpected(platform::SystemError{"write", {}, EINTR});
                case Fault::none:
                    break;
            }
        }
        return JournalFileCalls::write(fd, bytes);
    }
    Result<void> fsync(int fd) override {
        // Counted before the fault is checked, so a failed fsync counts too.
        ++syncCount;
        if (failSync) return support::unexpected(platform::SystemError{"fsync", {}, EIO});
        return JournalFileCalls::fsync(fd);
    }
};

// O_APPEND puts each write at the end of the file, so text that a test placed there beforehand is
// kept.
platform::UniqueFd openJournal(const std::string& path) {
    return platform::UniqueFd(::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
}

// The date is fixed, so two lines with the same flag compare equal and encode to the same text.
JournalLine finished(bool cancelled) {
    auto line = JournalLine::make(JournalLine::Event::finished, kDate);
    line.finish = JournalLine::Finish{cancelled};
    return line;
}
// Compared byte for byte, so the order of the keys and the lack of spaces matter as well as the
// values.
const std::string kFinishedFalse = R"({"date":"2025-06-01T08:30:05Z","event":"finished","finish":{"cancelled":false}})";
const std::string kFinishedTrue = R"({"date":"2025-06-01T08:30:05Z","event":"finished","finish":{"cancelled":true}})";

TEST(JournalWriter, LinesAreAppendedWholeWithALeadingFeedOnlyAfterATornLine) {
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    };
    // Only the torn line gets a feed in front, which closes the broken piece and gives the new
    // line a row of its own. An empty file must not begin with a blank row.
    const Case cases[] = {
        {"empty file", "", kFinishedFalse + "\n"},
        {"ends with a line feed", "{}\n", "{}\n" + kFinishedFalse + "\n"},
        {"torn last line", "{\"event\":\"mov", "{\"event\":\"mov\n" + kFinishedFalse + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto file = dir / "20250601-083005-000001.jsonl";
        testing::writeFile(file, c.before);
        {
            // The inner block destroys the writer, so the file is read after it has been closed.
            JournalWriter writer("20250601-083005-000001", openJournal(file));
            ASSERT_TRUE(writer.write(finished(false)));
        }
        EXPECT_EQ(testing::readFile(file), c.after);
        auto lines = decodeJournalLines(testing::readFile(file));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), finished(false));
    }
}

TEST(JournalWriter, FailuresFailTheLineAndLeaveTheWriterUsable) {
    struct Case {
        const char* name;
        FaultyCalls::Fault fault;
        bool failSync;
        std::string call;
        int error;
        int syncs;  ///< fsync calls made by the failing line
    };
    // Every case arms ENOSPC, but only the first reports it: a short write carries no errno and is
    // expected as EIO, and the fsync fault has its own EIO. When the write fails, the line must
    // not get as far as fsync, hence 0 syncs.
    const Case cases[] = {
        {"write fails", FaultyCalls::Fault::fail, false, "write", ENOSPC, 0},
        {"short write", FaultyCalls::Fault::shortWrite, false, "write", EIO, 0},
        {"fsync fails", FaultyCalls::Fault::none, true, "fsync", EIO, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto file = dir / "run.jsonl";
        auto calls = std::make_shared<FaultyCalls>();
        JournalWriter writer("20250601-083005-00000A", openJournal(file), calls);
        ASSERT_TRUE(writer.write(finished(false)));  // write 1
        calls->faultAt = 2;
        calls->fault = c.fault;
        calls->faultErrno = ENOSPC;
        calls->failSync = c.failSync;
        // The first line may already have synced, so only the difference belongs to the failing
        // line.
        const int syncsBefore = calls->syncCount;

        auto failed = writer.write(finished(true));  // write 2
        ASSERT_FALSE(failed);
        // The error names the run ID as its subject, although the faulty calls leave the subject
        // empty.
        EXPECT_EQ(failed.error(), TrashError::of({c.call, "20250601-083005-00000A", c.error}));
        EXPECT_EQ(calls->syncCount - syncsBefore, c.syncs);
        EXPECT_NE(failed.error().description().find(c.call + " failed for 20250601-083005-00000A: "),
                  std::string::npos);

        // Only the fsync fault needs clearing; the write fault was tied to call 2, which has
        // passed.
        calls->failSync = false;
        ASSERT_TRUE(writer.write(finished(false)));  // write 3: the writer goes on
        auto lines = decodeJournalLines(testing::readFile(file));
        // The number depends on the case: a failed write leaves nothing of the middle line, while
        // a failed fsync comes after the whole line was written and leaves three.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines.front(), finished(false));
        EXPECT_EQ(lines.back(), finished(false));
        // A torn piece (the short write) stays on a line of its own and never damages the next line.
        const std::string text = testing::readFile(file);
        EXPECT_EQ(text.substr(text.size() - kFinishedFalse.size() - 2), "\n" + kFinishedFalse + "\n");
    }
}

TEST(JournalWriter, AnInterruptedWriteIsTriedAgain) {
    TempDir dir;
    const auto file = dir / "run.jsonl";
    auto calls = std::make_shared<FaultyCalls>();
    calls->faultAt = 1;
    calls->fault = FaultyCalls::Fault::interrupted;
    JournalWriter writer("r", openJournal(file), calls);
    ASSERT_TRUE(writer.write(finished(true)));
    // One line took two calls, the interrupted one and the repeat; the exact text below shows that
    // it was written just once.
    EXPECT_EQ(calls->writeNumber, 2);
    EXPECT_EQ(testing::readFile(file), kFinishedTrue + "\n");
}

TEST(JournalWriter, TheLockIsHeldUntilTheWriterIsReleased) {
    TempDir dir;
    CleanupJournal journal{dir.path()};
    // The writer returned by begin already holds the lock, which is why the second writer below is
    // refused.
    auto first = journal.begin(JournalLine::Start{}, kDate);
    ASSERT_TRUE(first);
    const std::string runID = (*first)->runID();
    {
        auto second = journal.reopen(runID);
        ASSERT_TRUE(second);
        // Reopening the run works while it is live; only taking the lock fails.
        EXPECT_FALSE((*second)->lock());
    }
    // Overwriting the result with an error destroys the writer it held, and the lock goes with it.
    first = support::unexpected(TrashError{});  // releases the run's writer
    auto third = journal.reopen(runID);
    ASSERT_TRUE(third);
    EXPECT_TRUE((*third)->lock());
}

}  // namespace
}  // namespace cleanup
