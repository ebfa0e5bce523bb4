/*
 * Checks the journal store against real files in temporary folders, and the folding of journal
 * lines into a record both in memory and from disk. Small builders make one line per event with
 * fixed values, so each test spells out only what matters to it. The store tests follow a journal
 * from creation and locking through reopening to listing. The record tests feed line sequences to
 * `CleanupRecord::fromLines` or read a damaged file back. A file calls subclass injects lock and
 * write failures.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "cleanup/run/CleanupJournal.h"
#include "cleanup/run/tests/RunTestSupport.h"

namespace cleanup {
namespace {

using testing::TempDir;

// The lines built here are dated from this moment, which is also why the run identifiers made from
// it start with "20250601-083005-".
const support::Date kJournalDate = support::Date::fromUnix(1748766605.0);  // 2025-06-01T08:30:05Z

// The exact bytes expected in a journal file: one encoded line and its newline. The dereference
// presumes that the line can be encoded.
std::string lineText(const JournalLine& line) {
    return *encodeJournalLine(line) + "\n";
}

// Sets only the event and the date; the builders below add the payload that belongs to the event.
JournalLine at(JournalLine::Event event, double offset = 0) {
    return JournalLine::make(event, kJournalDate.adding(offset));
}

// Plans one item of 10 bytes; a test that needs other totals overwrites them.
JournalLine startedLine(CleanupKind kind, std::string source, std::optional<std::string> subject = {}) {
    auto line = at(JournalLine::Event::started);
    line.start = JournalLine::Start{kind, std::move(source), 1, 10, std::move(subject)};
    return line;
}
JournalLine movingLine(const std::string& path) {
    auto line = at(JournalLine::Event::moving);
    line.moving = PendingMove{path, path, "r", 10, 9, std::nullopt, std::nullopt};
    return line;
}
// The place in the Trash is "/t" plus the path, so "/a" lands at "/t/a". `restoreLine` builds the
// same place, which lets a put-back be matched to its item.
TrashedItem trashedItem(const std::string& path, std::uint64_t bytes = 10) {
    return TrashedItem{path, path, "/t" + path, "r", bytes, 9, std::nullopt, std::nullopt};
}
JournalLine trashedLine(const std::string& path, std::uint64_t bytes = 10) {
    auto line = at(JournalLine::Event::trashed);
    line.trashed = trashedItem(path, bytes);
    return line;
}
JournalLine skippedLine(const std::string& path) {
    auto line = at(JournalLine::Event::skipped);
    line.skipped = SkippedItem{path, path, "r", 10, CleanupProblem::missing, std::nullopt};
    return line;
}
// Without a value the line carries no finish payload at all, which differs from a payload saying
// false.
JournalLine finishedLine(std::optional<bool> cancelled, double offset) {
    auto line = at(JournalLine::Event::finished, offset);
    if (cancelled) line.finish = JournalLine::Finish{*cancelled};
    return line;
}
JournalLine restoreLine(const std::string& path, PutBackOutcome outcome) {
    auto line = at(JournalLine::Event::putBack);
    line.restore = JournalLine::Restore{"/t" + path, path, outcome};
    return line;
}

TEST(JournalStore, BeginCreatesTheFolderAndAnExclusiveLockedFileWithTheStartedLine) {
    TempDir dir;
    CleanupJournal journal{dir / "Support/Cleanups"};
    JournalLine::Start start{CleanupKind::uninstall, "Pardle 1.0", 3, 300, std::string("Foo.app")};
    auto writer = journal.begin(start, kJournalDate);
    ASSERT_TRUE(writer) << writer.error().description();
    const std::string runID = (*writer)->runID();
    EXPECT_TRUE(RunID::isValid(runID));
    // Eight date digits, a dash, six time digits and a dash make 16 characters; what follows
    // varies from run to run.
    EXPECT_EQ(runID.substr(0, 16), "20250601-083005-");

    struct stat status {};
    ASSERT_EQ(::stat(journal.path(runID).c_str(), &status), 0);
    // Only the owner may read or write the journal, which lists the user's paths.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    auto line = startedLine(CleanupKind::uninstall, "Pardle 1.0", "Foo.app");
    line.start->itemCount = 3;
    line.start->plannedBytes = 300;
    // Comparing the whole file shows that the started line is already written when `begin`
    // returns, and that nothing else is.
    EXPECT_EQ(testing::readFile(journal.path(runID)), lineText(line));
}

// The first two identifiers are occupied, one by a file and one by a link, so `begin` has to ask
// for a third.
TEST(JournalStore, BeginNeverTakesOverAnExistingFile) {
    TempDir dir;
    CleanupJournal journal{dir.path()};
    std::vector<std::string> ids{"20250601-083005-AAAAAA", "20250601-083005-BBBBBB"};
    size_t next = 0;
    // Captures the list by reference, so the identifier appended below is seen as well. Each call
    // uses up one entry.
    journal.newRunID = [&](support::Date) { return ids[next++]; };
    testing::writeFile(journal.path(ids[0]), "planted\n");
    // A link at the second name is an existing entry too.
    ids.push_back("20250601-083005-CCCCCC");
    // The link's target doesn't exist. An open that followed the link would create the target, so
    // the name counts as taken only if the link itself does.
    ASSERT_EQ(::symlink((dir / "elsewhere").c_str(), journal.path(ids[1]).c_str()), 0);

    auto writer = journal.begin(JournalLine::Start{}, kJournalDate);
    ASSERT_TRUE(writer);
    EXPECT_EQ((*writer)->runID(), ids[2]);
    EXPECT_EQ(testing::readFile(journal.path(ids[0])), "planted\n");
    // Proves that the link was not followed: its target was never created.
    EXPECT_FALSE(testing::exists(dir / "elsewhere"));
}

/// Real calls with a refused lock or a failing write.
class RefusingCalls : public JournalFileCalls {
public:
    bool refuseLock = false;
    bool failWrite = false;
    Result<void> lock(int fd) override {
        // The errno `flock` gives for a non-blocking request while another open file holds the
        // lock.
        if (refuseLock) return support::unexpected(platform::SystemError{"flock", {}, EWOULDBLOCK});
        return JournalFileCalls::lock(fd);
    }
    Result<std::size_t> write(int fd, std::string_view bytes) override {
        if (failWrite) return support::unexpected(platform::SystemError{"write", {}, EDQUOT});
        return JournalFileCalls::write(fd, bytes);
    }
};

// Whether the lock or the first write fails, `begin` must hand back that call's error and let go
// of the file.
TEST(JournalStore, BeginFailsWhenTheRunCannotBeStartedSafely) {
    struct Case {
        const char* name;
        bool refuseLock;
        bool failWrite;
        std::string call;
        int error;
    };
    const Case cases[] = {
        {"lock refused", true, false, "flock", EWOULDBLOCK},
        {"started line not written", false, true, "write", EDQUOT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        auto calls = std::make_shared<RefusingCalls>();
        calls->refuseLock = c.refuseLock;
        calls->failWrite = c.failWrite;
        CleanupJournal journal{dir.path(), calls};
        // A fixed identifier lets the test find the same file again after the failure.
        journal.newRunID = [](support::Date) { return std::string("20250601-083005-000001"); };
        auto writer = journal.begin(JournalLine::Start{}, kJournalDate);
        ASSERT_FALSE(writer);
        EXPECT_EQ(writer.error().system.operation, c.call);
        EXPECT_EQ(writer.error().system.code, c.error);
        // Nothing holds the file any more.
        auto again = CleanupJournal{dir.path()}.reopen("20250601-083005-000001");
        // The file of the failed start is still there and can be reopened with the real calls.
        ASSERT_TRUE(again);
        // An flock lock belongs to the open file and not to the process, so a descriptor left open
        // by the failed `begin` would still hold it and this lock would not be given.
        EXPECT_TRUE((*again)->lock());
    }
}

// A regular file stands where a parent folder is needed, so making the folder below it gives
// ENOTDIR.
TEST(JournalStore, BeginReportsAFolderThatCannotBeMade) {
    TempDir dir;
    testing::writeFile(dir / "file", "x");
    auto writer = CleanupJournal{dir / "file/Cleanups"}.begin(JournalLine::Start{}, kJournalDate);
    ASSERT_FALSE(writer);
    EXPECT_EQ(writer.error().system.operation, "mkdir");
    EXPECT_EQ(writer.error().system.code, ENOTDIR);
}

TEST(JournalStore, ReopenRefusesInvalidIdentifiersAndMissingFiles) {
    TempDir dir;
    CleanupJournal journal{dir.path()};
    // The first identifier is too short, the second ends in a letter that isn't accepted, and the
    // third is well formed but has no file.
    for (std::string id : {"2025", "20250601-083005-00000G", "20250601-083005-000001"}) {
        auto writer = journal.reopen(id);
        ASSERT_FALSE(writer);
        // All three give the same error, whose path is the identifier as passed and not the
        // journal's full path.
        EXPECT_EQ(writer.error(), TrashError::of({"open", id, ENOENT}));
    }
    testing::writeFile(journal.path("20250601-083005-000001"), lineText(startedLine(CleanupKind::cleanup, "s")));
    auto writer = journal.reopen("20250601-083005-000001");
    ASSERT_TRUE(writer);
    ASSERT_TRUE((*writer)->write(finishedLine(false, 5)));
    // Reading through the store shows that the line written after reopening ended up in the same
    // run's file.
    auto record = journal.record("20250601-083005-000001");
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->isFinished());
}

// Only the first three names are journals. The others have five characters at the end, a "G",
// another extension, something after the extension, or no identifier at all.
TEST(JournalStore, ListingKeepsOnlyJournalsNewestFirst) {
    TempDir dir;
    CleanupJournal journal{dir.path()};
    const std::string body = lineText(startedLine(CleanupKind::cleanup, "s"));
    for (std::string name :
         {"20250601-083005-00000A.jsonl", "20250601-083005-00000B.jsonl", "20250602-000000-000000.jsonl",
          "20250601-083005-00000.jsonl", "20250601-083005-00000G.jsonl", "20250601-083005-00000C.json",
          "20250601-083005-00000D.jsonl.bak", "notes.txt"}) {
        testing::writeFile(dir / name, body);
    }
    ::mkdir((dir / "20250603-000000-000000.jsonl.d").c_str(), 0700);
    std::vector<std::string> ids;
    for (const auto& record : journal.records()) ids.push_back(record.id);
    // The folder made above bears the latest date and would come first if it were let in. The two
    // runs of the same second are ordered by their last part, B before A.
    EXPECT_EQ(ids,
              (std::vector<std::string>{"20250602-000000-000000", "20250601-083005-00000B", "20250601-083005-00000A"}));
    // A folder that doesn't exist gives an empty list, not an error.
    EXPECT_TRUE(CleanupJournal{dir / "missing"}.records().empty());
    EXPECT_FALSE(journal.record("notes"));
}

// Each case folds its lines in memory and checks the result. In the last one the sizes are
// UINT64_MAX and 2, which plain unsigned addition would wrap round to 1; the sum has to stay at
// the maximum.
TEST(CleanupRecord, FoldsTheLinesOfARun) {
    struct Case {
        const char* name;
        std::vector<JournalLine> lines;
        std::function<void(const CleanupRecord&)> check;
    };
    const std::vector<Case> cases = {
        {"empty",
         {},
         [](const CleanupRecord& r) {
             // A record without lines still has usable defaults: an ordinary clean-up with an
             // empty source, neither started nor finished.
             EXPECT_EQ(r.kind, CleanupKind::cleanup);
             EXPECT_EQ(r.source, "");
             EXPECT_FALSE(r.subject || r.startedAt || r.finishedAt || r.emptied);
             EXPECT_FALSE(r.wasCancelled);
             EXPECT_TRUE(r.trashed.empty() && r.skipped.empty() && r.commands.empty() && r.restores.empty() &&
                         r.interrupted.empty());
         }},
        {"first started line counts",
         {startedLine(CleanupKind::uninstall, "one", "A.app"), startedLine(CleanupKind::emptyTrash, "two")},
         [](const CleanupRecord& r) {
             // The second started line names another kind and source, and none of it may show.
             EXPECT_EQ(r.kind, CleanupKind::uninstall);
             EXPECT_EQ(r.source, "one");
             EXPECT_EQ(r.subject, "A.app");
             EXPECT_EQ(r.startedAt, kJournalDate);
         }},
        {"last finished line counts",
         {finishedLine(true, 1), finishedLine(false, 2)},
         [](const CleanupRecord& r) {
             // The later line replaces both the date and the cancelled flag, which the first one
             // had set to true.
             EXPECT_EQ(r.finishedAt, kJournalDate.adding(2));
             EXPECT_FALSE(r.wasCancelled);
         }},
        {"finished without payload",
         {finishedLine(std::nullopt, 3)},
         [](const CleanupRecord& r) {
             // The event alone finishes the run; a missing payload reads as not cancelled.
             EXPECT_TRUE(r.isFinished());
             EXPECT_FALSE(r.wasCancelled);
         }},
        {"settled and unsettled moves",
         {trashedLine("/early"), movingLine("/early"), movingLine("/a"), movingLine("/b"), movingLine("/a"),
          trashedLine("/a"), movingLine("/c"), skippedLine("/c"), finishedLine(false, 4)},
         [](const CleanupRecord& r) {
             // Order matters: "/early" was trashed before its moving line, so that later move is
             // still open. One trashed line settles both moves of "/a", a skipped line settles
             // "/c", and "/b" has no outcome.
             ASSERT_EQ(r.interrupted.size(), 2u);
             EXPECT_EQ(r.interrupted[0].path, "/early");
             EXPECT_EQ(r.interrupted[1].path, "/b");
             // "/early" and "/a" both count as trashed, although "/early" is also listed as
             // interrupted.
             EXPECT_EQ(r.trashed.size(), 2u);
             EXPECT_EQ(r.skipped.size(), 1u);
         }},
        {"a second moving line of an item, with its .trashinfo, replaces the first",
         [] {
             auto withInfo = movingLine("/a");
             withInfo.moving->trashInfo = TrashInfoRecord{"/t/info/a.trashinfo", "[Trash Info]\n", FileIdentity{1, 2}};
             return std::vector<JournalLine>{movingLine("/a"), movingLine("/b"), withInfo};
         }(),
         [](const CleanupRecord& r) {
             ASSERT_EQ(r.interrupted.size(), 2u);
             // The repeated move of "/a" drops its first entry and goes to the end, so "/b" now
             // leads.
             EXPECT_EQ(r.interrupted[0].path, "/b");
             EXPECT_EQ(r.interrupted[1].path, "/a");
             ASSERT_TRUE(r.interrupted[1].trashInfo.has_value());
             EXPECT_EQ(r.interrupted[1].trashInfo->path, "/t/info/a.trashinfo");
         }},
        {"latest restore wins",
         {trashedLine("/a", 5), trashedLine("/b", 7), restoreLine("/a", PutBackOutcome::failed),
          restoreLine("/a", PutBackOutcome::restored), restoreLine("/b", PutBackOutcome::restored),
          restoreLine("/b", PutBackOutcome::occupied)},
         [](const CleanupRecord& r) {
             // "/a" failed and was then restored, so it is gone from the Trash. "/b" was restored
             // first but its latest outcome is occupied, so it still counts as there.
             ASSERT_EQ(r.remainingTrashed().size(), 1u);
             EXPECT_EQ(r.remainingTrashed()[0].path, "/b");
             // Items put back still count: 5 + 7 = 12.
             EXPECT_EQ(r.trashedBytes(), 12u);
         }},
        {"byte sums saturate",
         {trashedLine("/a", UINT64_MAX), trashedLine("/b", 2)},
         [](const CleanupRecord& r) { EXPECT_EQ(r.trashedBytes(), UINT64_MAX); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The identifier is only a label here; `fromLines` accepts it although it is no valid run
        // identifier.
        c.check(CleanupRecord::fromLines("id", c.lines));
    }
}

TEST(CleanupRecord, ATornLineCostsOnlyItself) {
    TempDir dir;
    CleanupJournal journal{dir.path()};
    const std::string id = "20250601-083005-000001";
    std::string full =
        lineText(startedLine(CleanupKind::cleanup, "s")) + lineText(movingLine("/a")) + lineText(trashedLine("/a"));
    std::string torn = lineText(skippedLine("/b"));
    // Two blank lines and half a line without a newline follow the complete ones, as a write cut
    // short could leave them.
    testing::writeFile(journal.path(id), full + "\n\n" + torn.substr(0, torn.size() / 2));
    auto record = journal.record(id);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->trashed.size(), 1u);
    // The half line is dropped, so "/b" doesn't appear as skipped.
    EXPECT_TRUE(record->skipped.empty());
    // The lines before the damage still work together: the trashed line settles the move of "/a".
    EXPECT_TRUE(record->interrupted.empty());
    EXPECT_EQ(record->source, "s");
}

}  // namespace
}  // namespace cleanup
