/*
 * Runs trashItem and moveByAdministrator against real files and a real journal, and checks the
 * answer (Trashed, Skipped or NotLogged) together with the lines that reached the journal file.
 * The fixture begins one run for each test and hands its writer to the calls. The journal writes
 * through an object that can fail from a chosen write on, while the mover and the administrator
 * follow a script. Together the tests pin down one order: the moving line, then the move, then a
 * trashed or skipped line, with no move at all if the first line fails.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "cleanup/run/CleanupRunner.h"
#include "cleanup/run/tests/RunFixtures.h"
#include "cleanup/run/tests/RunTestSupport.h"
#include "support/Paths.h"

namespace cleanup {
namespace {

using namespace CleanupRunner;
using testing::TempDir;

const support::Date kNow = support::Date::fromUnix(4102444800.0);  // far after every file's change

/// A mover that answers a fixed failure, or runs a step before handing over to a folder Trash.
class ScriptedTrash : public Trash {
public:
    // When set, moveAt answers it at once: beforeMove is not run and no file is touched.
    std::optional<TrashError> failure;
    // Runs inside moveAt, when the caller has already passed its parent descriptor, so a test can
    // change the folders between the check and the move.
    std::function<void()> beforeMove;
    // Mutable because moveAt is const. Refused calls count too, so 0 means the mover was not
    // reached at all.
    mutable int calls = 0;
    FolderTrash inner;
    explicit ScriptedTrash(std::string folder) : inner(std::move(folder)) {}
    support::Result<std::string, TrashError> moveAt(int parent, const std::string& parentPath,
                                                    const std::string& name) const override {
        ++calls;
        if (failure) return support::unexpected(*failure);
        if (beforeMove) beforeMove();
        return inner.moveAt(parent, parentPath, name);
    }
};

/// Journal calls whose writes fail from the Nth on.
class FailingFrom : public JournalFileCalls {
public:
    // Higher than a test's count of writes gets, so writes succeed until a test lowers it.
    int failFrom = 1 << 30;
    int count = 0;
    Result<std::size_t> write(int fd, std::string_view bytes) override {
        // The count goes up before the comparison: from a count of 0, failFrom = 1 fails the next
        // write and failFrom = 2 lets one through first. A failing write returns before the base
        // class is called, so it leaves no bytes in the file.
        if (++count >= failFrom) return support::unexpected(platform::SystemError{"write", {}, ENOSPC});
        return JournalFileCalls::write(fd, bytes);
    }
};

class SettleTrashTest : public ::testing::Test {
protected:
    TempDir dir;
    // Shared with the journal, so that a test can change failFrom after the journal has been
    // built. Members are initialised in the order they are declared, so dir and calls must stay
    // above journal, which uses both.
    std::shared_ptr<FailingFrom> calls = std::make_shared<FailingFrom>();
    CleanupJournal journal{dir / "Cleanups", calls};
    std::shared_ptr<JournalWriter> writer;
    Preflight preflight = fixtures::preflight();

    void SetUp() override {
        ::mkdir((dir / "items").c_str(), 0755);
        auto begun = journal.begin(JournalLine::Start{}, kNow);
        ASSERT_TRUE(begun);
        writer = *begun;
        // Forgets the writes that began the run, so that failFrom counts from the first line
        // written for an item.
        calls->count = 0;
    }
    // Decodes the file on disk instead of asking the writer, so a line counts only if it really
    // got there. The run's own started line is left out, which lets tests list just the lines of
    // their items.
    std::vector<JournalLine::Event> events() const {
        std::vector<JournalLine::Event> out;
        for (const auto& line : decodeJournalLines(testing::readFile(journal.path(writer->runID())))) {
            if (line.event != JournalLine::Event::started) out.push_back(line.event);
        }
        return out;
    }
    TrashTarget item(const std::string& name, const std::string& content = "x") {
        testing::writeFile(dir / "items/" + name, content);
        return fixtures::target(dir / "items/" + name);
    }
};

using Event = JournalLine::Event;

TEST_F(SettleTrashTest, AMovedItemKeepsTheIdentityItHadBeforeTheMove) {
    ::mkdir((dir / "Trash").c_str(), 0755);
    // Takes the plain name in the Trash, so the moved item has to land as "a 2.txt".
    testing::writeFile(dir / "Trash/a.txt", "already there");
    auto target = item("a.txt");
    struct stat before {};
    ::lstat(target.path.c_str(), &before);
    // Both readings come before the move, because afterwards this path no longer leads to the
    // item.
    auto identityBefore = FileIdentity::ofPath(target.path);
    ScriptedTrash trash(dir / "Trash");

    auto attempt = trashItem(preflight, target, "r", false, writer.get(), trash, kNow);
    auto* trashed = std::get_if<TrashAttempt::Trashed>(&attempt.value);
    ASSERT_NE(trashed, nullptr);
    EXPECT_TRUE(trashed->logged);
    EXPECT_EQ(trashed->item.trashPath, dir / "Trash/a 2.txt");
    // Device and inode, and the kind and birth time too, so that a reused inode is not taken for it later.
    ASSERT_TRUE(trashed->item.identity && identityBefore);
    EXPECT_EQ(trashed->item.identity->deviceAndInode(), FileIdentity::ofStatus(before.st_dev, before.st_ino));
    EXPECT_EQ(trashed->item.identity->kind, cleanup::FileKind::file);
    EXPECT_EQ(trashed->item.identity, identityBefore);
    EXPECT_FALSE(trashed->item.byAdministrator);
    EXPECT_EQ(events(), (std::vector<Event>{Event::moving, Event::trashed}));
    auto record = journal.record(writer->runID());
    ASSERT_TRUE(record);
    // A moving line followed by its trashed line is settled, so the record must not list the item
    // as interrupted.
    EXPECT_TRUE(record->interrupted.empty());
    EXPECT_EQ(record->trashed.front(), trashed->item);
}

TEST_F(SettleTrashTest, TheMovedItemIsTheCheckedOneEvenWhenItsFolderIsSwapped) {
    ::mkdir((dir / "items/sub").c_str(), 0755);
    testing::writeFile(dir / "items/sub/f", "checked");
    auto target = fixtures::target(dir / "items/sub/f");
    ScriptedTrash trash(dir / "Trash");
    trash.beforeMove = [&] {
        // Between the check and the move, the folder is replaced by another holding a decoy.
        ::rename((dir / "items/sub").c_str(), (dir / "items/moved-away").c_str());
        ::mkdir((dir / "items/sub").c_str(), 0755);
        testing::writeFile(dir / "items/sub/f", "decoy");
    };
    auto attempt = trashItem(preflight, target, "r", false, writer.get(), trash, kNow);
    auto* trashed = std::get_if<TrashAttempt::Trashed>(&attempt.value);
    ASSERT_NE(trashed, nullptr);
    // The open parent descriptor still leads to the folder now called moved-away, so the checked
    // file is the one taken. A move that looked up the path again would have taken the decoy.
    EXPECT_EQ(testing::readFile(trashed->item.trashPath), "checked");
    EXPECT_EQ(testing::readFile(dir / "items/sub/f"), "decoy");
}

TEST_F(SettleTrashTest, ItemsLeftInPlaceGetTheirReasonAndTheRightLines) {
    struct Case {
        const char* name;
        // Empty keeps the logical path that the fixture gave the target.
        std::string logicalPath;
        std::optional<TrashError> moverFailure;
        // Says whether the file is created before the call and, as nothing may be moved here, also
        // whether it must exist afterwards.
        bool exists;
        CleanupProblem problem;
        std::optional<std::string> detail;
        std::vector<Event> lines;
        int moverCalls;
    };
    const TrashError denied = TrashError::of({"rename", "/x", EACCES});
    const std::vector<Case> cases = {
        {"protected", "/protected", std::nullopt, true, CleanupProblem::protected_, std::nullopt, {Event::skipped}, 0},
        {"gone before its last check",
         "",
         std::nullopt,
         false,
         CleanupProblem::missing,
         std::nullopt,
         {Event::skipped},
         0},
        {"mover refused with EACCES: not sent to an administrator",
         "",
         denied,
         true,
         CleanupProblem::needsAdministrator,
         denied.description(),
         {Event::moving, Event::skipped},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Begins a new run for each case, so that events() sees only this case's lines, and sets
        // the write count back to 0. The test framework has already called it once, so the items
        // folder exists by now and the repeated mkdir changes nothing.
        SetUp();
        // The target is made before the file, and in the missing case the file is never written,
        // so the last check finds nothing at the path.
        auto target = fixtures::target(dir / "items/thing");
        if (c.exists) testing::writeFile(target.path, "x");
        if (!c.logicalPath.empty()) target.logicalPath = c.logicalPath;
        ScriptedTrash trash(dir / "Trash");
        trash.failure = c.moverFailure;
        auto attempt = trashItem(preflight, target, "r", true, writer.get(), trash, kNow);
        auto* skipped = std::get_if<TrashAttempt::Skipped>(&attempt.value);
        ASSERT_NE(skipped, nullptr);
        EXPECT_EQ(skipped->item.problem, c.problem);
        EXPECT_EQ(skipped->item.detail, c.detail);
        // A skipped item still reports the allocated size its target carried, even when the file
        // is gone.
        EXPECT_EQ(skipped->item.bytes, target.sizes.allocated);
        EXPECT_EQ(events(), c.lines);
        EXPECT_EQ(trash.calls, c.moverCalls);
        EXPECT_EQ(testing::exists(target.path), c.exists);
        ::unlink(target.path.c_str());
    }
}

TEST_F(SettleTrashTest, AnItemWhoseMovingLineFailsIsNeverTouched) {
    auto target = item("keep");
    ScriptedTrash trash(dir / "Trash");
    // Counting starts after SetUp, so write 1 is the moving line.
    calls->failFrom = 1;
    auto attempt = trashItem(preflight, target, "r", false, writer.get(), trash, kNow);
    auto* notLogged = std::get_if<TrashAttempt::NotLogged>(&attempt.value);
    ASSERT_NE(notLogged, nullptr);
    EXPECT_EQ(notLogged->item.problem, CleanupProblem::failed);
    EXPECT_EQ(notLogged->item.detail, "The log couldn't be written.");
    // The mover must not be reached: an item moved without a moving line would leave no trace in
    // the journal.
    EXPECT_EQ(trash.calls, 0);
    EXPECT_TRUE(testing::exists(target.path));
    EXPECT_EQ(calls->count, 1);  // no "skipped" line was tried
}

TEST_F(SettleTrashTest, AFailedTrashedLineStillAnswersTrashed) {
    auto target = item("gone");
    ScriptedTrash trash(dir / "Trash");
    // Write 1, the moving line, succeeds; write 2, the trashed line, fails when the item has
    // already been moved.
    calls->failFrom = 2;
    auto attempt = trashItem(preflight, target, "r", false, writer.get(), trash, kNow);
    auto* trashed = std::get_if<TrashAttempt::Trashed>(&attempt.value);
    ASSERT_NE(trashed, nullptr);
    // The item is gone from its place, so the answer has to stay Trashed; logged = false is how
    // the caller learns that the line is missing.
    EXPECT_FALSE(trashed->logged);
    EXPECT_FALSE(testing::exists(target.path));
    EXPECT_EQ(events(), std::vector<Event>{Event::moving});
}

TEST_F(SettleTrashTest, WithoutAJournalItemsAreMovedTheSameWay) {
    auto target = item("plain");
    ScriptedTrash trash(dir / "Trash");
    auto attempt = trashItem(preflight, target, "r", false, nullptr, trash, kNow);
    auto* trashed = std::get_if<TrashAttempt::Trashed>(&attempt.value);
    ASSERT_NE(trashed, nullptr);
    // Without a writer there is no line that could fail, so logged stays true.
    EXPECT_TRUE(trashed->logged);
    // The fixture's own run is still open, and it must not have received lines from a call that
    // was given no writer.
    EXPECT_TRUE(events().empty());
}

/// An administrator that answers as scripted and remembers what it was asked, and when.
class FakeAdministrator : public AdministratorTrash {
public:
    std::optional<AdministratorFailure> failure;
    std::vector<std::string> asked;
    std::function<void()> onMove;
    support::Result<AdministratorMove, AdministratorFailure> move(const TrashTarget& target,
                                                                  const std::string&) override {
        // Recorded before the scripted failure is looked at, so refused requests are counted as
        // well.
        asked.push_back(target.path);
        if (onMove) onMove();
        if (failure) return support::unexpected(*failure);
        return AdministratorMove{"/root-trash/" + support::lastPathComponent(target.path), FileIdentity{7, 8}};
    }
    PutBackOutcome putBack(const TrashedItem&) override { return PutBackOutcome::failed; }
    AdministratorErasure eraseItemsInTrash() override { return {}; }
};

TEST_F(SettleTrashTest, AdministratorMovesAreAnnouncedBeforeTheRequest) {
    auto target = item("root-owned");
    FakeAdministrator admin;
    std::vector<Event> seenAtRequest;
    // Reads the journal file at the moment of the request, so a moving line written only
    // afterwards would not be seen.
    admin.onMove = [&] { seenAtRequest = events(); };
    auto attempt = moveByAdministrator(target, "r", admin, writer.get());
    auto* trashed = std::get_if<TrashAttempt::Trashed>(&attempt.value);
    ASSERT_NE(trashed, nullptr);
    EXPECT_EQ(seenAtRequest, std::vector<Event>{Event::moving});
    EXPECT_EQ(trashed->item.trashPath, "/root-trash/root-owned");
    EXPECT_EQ(trashed->item.identity, (FileIdentity{7, 8}));
    EXPECT_EQ(trashed->item.byAdministrator, true);
    auto lines = decodeJournalLines(testing::readFile(journal.path(writer->runID())));
    // Decoded directly, so the started line is included: started, moving, trashed. That puts the
    // moving line at index 1.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].moving->byAdministrator, true);

    admin.failure = AdministratorFailure{CleanupProblem::needsAdministrator, "The administrator cancelled."};
    // The same target can be used again, because the scripted administrator moves no file.
    attempt = moveByAdministrator(target, "r", admin, writer.get());
    auto* skipped = std::get_if<TrashAttempt::Skipped>(&attempt.value);
    ASSERT_NE(skipped, nullptr);
    EXPECT_EQ(skipped->item.problem, CleanupProblem::needsAdministrator);
    EXPECT_EQ(skipped->item.detail, "The administrator cancelled.");

    // Makes the very next write fail, however many the two attempts above have used; that write is
    // the third attempt's moving line.
    calls->failFrom = calls->count + 1;
    attempt = moveByAdministrator(target, "r", admin, writer.get());
    EXPECT_TRUE(std::holds_alternative<TrashAttempt::NotLogged>(attempt.value));
    EXPECT_EQ(admin.asked.size(), 2u);  // not asked after a failed "moving" line
}

}  // namespace
}  // namespace cleanup
