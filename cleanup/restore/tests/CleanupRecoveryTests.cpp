/*
 * Plays the part of runs that stopped halfway: journal lines are written by hand or by the real
 * move code, files are put where such a run would have left them, and recovery is then called on
 * the journal folder and the Trash folders. Recovery sorts announced moves into not moved,
 * recovered and unresolved, and separately reports items that unfinished runs did record as
 * trashed. The tests compare that outcome with what the journal says afterwards, since a later
 * launch has just the journal to go by. An item's identity has to be taken before the item is
 * renamed, because it is looked up by path. Journal writers are destroyed before recovery is
 * called, as they would be once their process had ended.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cleanup/restore/CleanupRecovery.h"
#include "cleanup/restore/PutBack.h"
#include "cleanup/restore/UserTrash.h"
#include "cleanup/restore/tests/RestoreFixture.h"
#include "cleanup/run/CleanupRunner.h"
#include "platform/trash/tests/ScratchVolume.h"
#include "support/Clock.h"

namespace RestoreTest {
namespace {

using cleanup::CleanupProblem;
using cleanup::FileIdentity;
using cleanup::JournalLine;
using cleanup::PendingMove;
namespace CleanupRecovery = cleanup::CleanupRecovery;

/// Another process holding a journal's lock until released.
class LockHolder {
public:
    // Forks a child that takes the lock, and returns once the child has reported, so the lock is
    // already held when the test goes on. One pipe carries that report; the other keeps the child
    // waiting until its far end is closed.
    explicit LockHolder(const std::string& file) {
        int ready[2], release[2];
        EXPECT_EQ(::pipe(ready), 0);
        EXPECT_EQ(::pipe(release), 0);
        pid_ = ::fork();
        // The child must close its own copy of the release pipe's write end. Otherwise its read
        // below would never see end of file, and it would hold the lock forever.
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            // flock grants an exclusive lock on a read-only descriptor too. It waits for the lock,
            // and the lock goes away when the child exits.
            int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            char ok = (fd >= 0 && ::flock(fd, LOCK_EX) == 0) ? 'y' : 'n';
            (void)::write(ready[1], &ok, 1);
            char ignored;
            (void)::read(release[0], &ignored, 1);  // until the parent closes its end
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        releaseFd_ = release[1];
        char ok = 'n';
        // Blocks until the child has tried to lock. The parent's write end is closed by now, so a
        // child that died early gives a read of 0 bytes and a failed expectation, not a hang.
        EXPECT_EQ(::read(ready[0], &ok, 1), 1);
        EXPECT_EQ(ok, 'y');
        ::close(ready[0]);
    }
    // Closing the pipe ends the child's read and lets it exit. Waiting for it means that the lock
    // is gone by the time this returns.
    void release() {
        // A second call, such as the destructor's after an explicit release, finds -1 and does
        // nothing.
        if (releaseFd_ < 0) return;
        ::close(releaseFd_);
        releaseFd_ = -1;
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    ~LockHolder() { release(); }

private:
    pid_t pid_ = -1;
    int releaseFd_ = -1;
};

// Journals moves without touching any file; the tests do the renames themselves, and so decide how
// far the run got.
class CleanupRecoveryTest : public TemporaryHome {
protected:
    /// A run that wrote "moving" lines (dated `date`) for the moves and stopped there.
    std::string interruptedRun(const std::vector<PendingMove>& moves, support::Date date) {
        // The date is a parameter because recovery compares it with the age of the objects it
        // finds. The start line and the "moving" lines share it.
        auto begun = journal.begin(
            JournalLine::Start{cleanup::CleanupKind::cleanup, "test", static_cast<std::int64_t>(moves.size()), 0, {}},
            date);
        EXPECT_TRUE(begun.has_value());
        for (const auto& move : moves) {
            auto line = JournalLine::make(JournalLine::Event::moving, date);
            line.moving = move;
            EXPECT_TRUE((*begun)->write(line).has_value());
        }
        // The writer is destroyed on return with no "finished" line written, so the run stays open
        // in the journal.
        return (*begun)->runID();
    }
    // Both path fields get the same path and the numbers are fixed, so moves within a test differ
    // just by path and identity. Tests compare whole PendingMove values.
    PendingMove pending(const fs::path& path, std::optional<FileIdentity> identity) {
        return PendingMove{path.string(), path.string(), "rule", 5, 4, identity, std::nullopt};
    }
};

// Five announced moves cover the possible fates. The pass under a foreign lock must settle none;
// the pass after it settles three and leaves two open.
TEST_F(CleanupRecoveryTest, LockedRunIsLeftAloneThenSettled) {
    fs::create_directories(home / "w");
    for (auto name : {"stayed", "moved", "lost", "nested"}) writeFile(home / "w" / name);
    fs::create_directories(trash + "/files/folder");
    // Called while the list below is built, before the renames, when the files are still at their
    // paths.
    auto identity = [&](const char* name) { return FileIdentity::ofPath(home / "w" / name); };
    std::vector<PendingMove> moves{
        pending(home / "w" / "stayed", identity("stayed")),  // still in place
        pending(home / "w" / "moved", identity("moved")),    // reached the Trash under another name
        pending(home / "w" / "never", std::nullopt),         // no identity, nothing at the path
        pending(home / "w" / "lost", identity("lost")),      // gone, found nowhere
        pending(home / "w" / "nested", identity("nested")),  // moved into a folder inside the Trash
    };
    std::string runID = interruptedRun(moves, support::SystemClock::shared().now());
    // A rename keeps the inode, so the identity still fits although the name in the Trash is now
    // "moved 2". Matching by name would miss it.
    fs::rename(home / "w" / "moved", trash + "/files/moved 2");
    fs::rename(home / "w" / "lost", home / "lost-elsewhere");
    // This item is inside the Trash but one level below "files", and the test expects it to stay
    // unresolved.
    fs::rename(home / "w" / "nested", trash + "/files/folder/nested");
    std::size_t linesBefore = lines(runID).size();

    {
        // The lock lasts until the end of this block. Besides an empty outcome, the journal must
        // not grow, since another process may still be writing to it.
        LockHolder holder(journal.path(runID));
        auto outcome = CleanupRecovery::recover(journal.directory, {trash});
        EXPECT_TRUE(outcome.isEmpty());
        EXPECT_EQ(lines(runID).size(), linesBefore);
    }

    auto outcome = CleanupRecovery::recover(journal.directory, {trash});
    // Nothing at the path and no identity counts as not moved, just like an item still in place.
    // Both lists keep the order of the journal.
    EXPECT_EQ(outcome.notMoved, (std::vector<PendingMove>{moves[0], moves[2]}));
    EXPECT_EQ(outcome.unresolved, (std::vector<PendingMove>{moves[3], moves[4]}));
    ASSERT_EQ(outcome.recovered.size(), 1u);
    EXPECT_EQ(outcome.recovered[0].path, moves[1].path);
    EXPECT_EQ(outcome.recovered[0].trashPath, trash + "/files/moved 2");
    EXPECT_EQ(outcome.recovered[0].identity, moves[1].identity);

    auto record = journal.record(runID);
    ASSERT_TRUE(record.has_value());
    // The journal must tell the same story as the outcome: the two unresolved moves stay
    // interrupted, and settling the others does not mark the run as finished.
    EXPECT_EQ(record->interrupted, (std::vector<PendingMove>{moves[3], moves[4]}));
    EXPECT_FALSE(record->finishedAt.has_value());
    ASSERT_EQ(record->skipped.size(), 2u);
    // An item still in place is recorded as cancelled, one with nothing at its path as missing.
    EXPECT_EQ(record->skipped[0].problem, CleanupProblem::cancelled);
    EXPECT_EQ(record->skipped[1].problem, CleanupProblem::missing);
    EXPECT_EQ(record->skipped[0].detail, std::optional<std::string>("The run stopped before moving it."));
    ASSERT_EQ(record->trashed.size(), 1u);

    // Settled moves are not settled again; the recovered item can be put back.
    auto again = CleanupRecovery::recover(journal.directory, {trash});
    EXPECT_TRUE(again.notMoved.empty());
    EXPECT_TRUE(again.recovered.empty());
    // Unresolved moves got no settling line, so they come up again at the next launch.
    EXPECT_EQ(again.unresolved.size(), 2u);
    // Uses the items read back from the journal, which shows that the line written by recovery is
    // enough for a put back.
    auto results = cleanup::PutBack::run(record->trashed, runID, journal, nullptr);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].outcome, cleanup::PutBackOutcome::restored);
    EXPECT_TRUE(fs::exists(home / "w" / "moved"));
}

TEST_F(CleanupRecoveryTest, ReusedInodeIsNotTakenForTheMovedItem) {
    // The run announced its moves in 2001 with identities of an older journal (device and inode
    // alone); the objects that carry them now were created since, so they are other files that
    // reuse the inodes.
    fs::create_directories(home / "w");
    fs::create_directories(trash + "/files");
    writeFile(home / "w" / "here");
    writeFile(trash + "/files/there");
    // Drops kind and birth time, so the date of the run is all that can expose a reused inode.
    auto older = [](const fs::path& path) { return FileIdentity::ofPath(path).value().deviceAndInode(); };
    // The first move tests the check at the item's own place, the second the lookup in the Trash.
    std::vector<PendingMove> moves{
        pending(home / "w" / "here", older(home / "w" / "here")),
        pending(home / "w" / "absent", older(trash + "/files/there")),
    };
    // The date lies long before both files were created, so neither can be the object the run saw.
    std::string runID = interruptedRun(moves, support::Date{0});
    auto outcome = CleanupRecovery::recover(journal.directory, {trash});
    // A doubtful match is claimed neither way: the moves stay open even though an object with the
    // right device and inode exists.
    EXPECT_TRUE(outcome.notMoved.empty());
    EXPECT_TRUE(outcome.recovered.empty());
    EXPECT_EQ(outcome.unresolved, moves);
}

TEST_F(CleanupRecoveryTest, AnotherKindOrBirthTimeIsNotTheMovedItem) {
    // The run announced its moves just now, so the journal's date alone would accept every object
    // below; the identity's kind and birth time tell the reused inodes apart.
    fs::create_directories(home / "w");
    fs::create_directories(trash + "/files");
    // Where the object stands selects which of recovery's two checks is tested; Settled names the
    // list the move must end up in.
    enum class Where { place, trash };
    enum class Change { none, kind, birth };
    enum class Settled { notMoved, recovered, unresolved };
    struct Case {
        const char* name;
        Where where;
        Change change;
        Settled settled;
    };
    // Two places times three changes. Just the unchanged identity may settle a move: in place as
    // not moved, in the Trash as recovered.
    const Case all[] = {
        {"placeSame", Where::place, Change::none, Settled::notMoved},
        {"placeKind", Where::place, Change::kind, Settled::unresolved},
        {"placeBirth", Where::place, Change::birth, Settled::unresolved},
        {"trashSame", Where::trash, Change::none, Settled::recovered},
        {"trashKind", Where::trash, Change::kind, Settled::unresolved},
        {"trashBirth", Where::trash, Change::birth, Settled::unresolved},
    };
    std::vector<Case> cases;
    std::vector<PendingMove> moves;
    for (const auto& c : all) {
        fs::path object = c.where == Where::place ? home / "w" / c.name : fs::path(trash + "/files/" + c.name);
        writeFile(object);
        auto identity = FileIdentity::ofPath(object).value();
        // The journalled identity is altered, not the file, because a test cannot force the file
        // system to reuse an inode.
        if (c.change == Change::kind) identity.kind = cleanup::FileKind::socket;
        if (c.change == Change::birth) {
            // Without birth times the two birth cases are dropped, leaving four of the six.
            if (!identity.birthTime) continue;  // this file system records no birth time
            identity.birthTime = *identity.birthTime + 1;
        }
        // Kept in step with the moves, so index i means the same case in both lists even when some
        // were dropped.
        cases.push_back(c);
        // A move from the item's place; one found in the Trash left a place now empty.
        moves.push_back(
            pending(c.where == Where::place ? object : home / "w" / (std::string(c.name) + ".gone"), identity));
    }
    interruptedRun(moves, support::SystemClock::shared().now());
    auto outcome = CleanupRecovery::recover(journal.directory, {trash});

    std::vector<PendingMove> notMoved, unresolved;
    std::vector<std::string> recoveredPaths;
    // Builds the expected lists from the table in journal order, so the comparisons below check
    // order as well as content.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (cases[i].settled == Settled::notMoved) notMoved.push_back(moves[i]);
        if (cases[i].settled == Settled::unresolved) unresolved.push_back(moves[i]);
        if (cases[i].settled == Settled::recovered) recoveredPaths.push_back(moves[i].path);
    }
    EXPECT_EQ(outcome.notMoved, notMoved);
    EXPECT_EQ(outcome.unresolved, unresolved);
    // Compared by path alone, as a recovered item carries further fields that the table does not
    // list.
    std::vector<std::string> recovered;
    for (const auto& item : outcome.recovered) recovered.push_back(item.path);
    EXPECT_EQ(recovered, recoveredPaths);
}

// Two moves claim the same identity but there is one file. An entry may be used once, or a single
// object would be recorded as two trashed items.
TEST_F(CleanupRecoveryTest, OneTrashEntrySettlesOneMove) {
    fs::create_directories(home / "w");
    writeFile(home / "w" / "a");
    auto identity = FileIdentity::ofPath(home / "w" / "a");
    // Nothing is ever created at "b"; its move merely carries the identity of "a".
    std::vector<PendingMove> moves{pending(home / "w" / "a", identity), pending(home / "w" / "b", identity)};
    interruptedRun(moves, support::SystemClock::shared().now());
    fs::create_directories(trash + "/files");
    fs::rename(home / "w" / "a", trash + "/files/a");
    auto outcome = CleanupRecovery::recover(journal.directory, {trash});
    ASSERT_EQ(outcome.recovered.size(), 1u);
    // The move announced first gets the entry, and the later one stays unresolved.
    EXPECT_EQ(outcome.recovered[0].path, moves[0].path);
    EXPECT_EQ(outcome.unresolved, std::vector<PendingMove>{moves[1]});
}

TEST_F(CleanupRecoveryTest, WhatAKilledRunMovedIsFoundAtEachLaunchWhileItsPlaceIsEmpty) {
    fs::create_directories(home / "w");
    for (auto name : {"a", "b", "c"}) writeFile(home / "w" / name);
    // A run killed after its moves: "trashed" lines, no "finished".
    auto [runID, items] = trashItems({home / "w" / "a", home / "w" / "b"}, /*finish=*/false);
    ASSERT_EQ(items.size(), 2u);
    // A finished run's items are its own business.
    trashItems({home / "w" / "c"});
    // Something new now stands where "b" was.
    writeFile(home / "w" / "b");
    const auto before = lines(runID).size();
    // The second round shows that reporting an item does not use it up: the answer is the same
    // while the files stay as they are.
    for (int launch = 0; launch < 2; ++launch) {
        auto outcome = CleanupRecovery::recover(journal.directory, {trash});
        // Just "a" qualifies: the place of "b" is taken by the new file, and "c" belongs to a
        // finished run.
        EXPECT_EQ(outcome.trashedByUnfinishedRuns, std::vector<cleanup::TrashedItem>{items[0]}) << launch;
        // Such items alone make the outcome non-empty, although no move had to be recovered.
        EXPECT_FALSE(outcome.isEmpty());
        EXPECT_TRUE(outcome.recovered.empty());
        EXPECT_EQ(lines(runID).size(), before) << "nothing is written for them";
    }
    // Put back, it is no longer in the Trash.
    auto record = journal.record(runID);
    ASSERT_TRUE(record);
    // The put back fills the place and empties the Trash entry, so the next recovery has nothing
    // to report.
    auto results = cleanup::PutBack::run({items[0]}, runID, journal, nullptr);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(CleanupRecovery::recover(journal.directory, {trash}).trashedByUnfinishedRuns.empty());
}

TEST_F(CleanupRecoveryTest, NothingPendingWritesNothing) {
    // A journal folder that does not exist counts as nothing to do, not as a failure.
    EXPECT_TRUE(CleanupRecovery::recover((home / "absent").string(), {trash}).isEmpty());
    fs::create_directories(home / "w");
    writeFile(home / "w" / "a");
    auto [runID, items] = trashItems({home / "w" / "a"});
    auto before = lines(runID).size();
    // The run is finished, so its item is not reported although it lies in the Trash and its place
    // is empty.
    EXPECT_TRUE(CleanupRecovery::recover(journal.directory, {trash}).isEmpty());
    EXPECT_EQ(lines(runID).size(), before);
}

}  // namespace
}  // namespace RestoreTest

namespace RestoreTest {
namespace {

TEST_F(CleanupRecoveryTest, AMoveIntoATrashOnATmpfsVolumeIsFoundAgain) {
    // A run stopped right after moving an item into the Trash folder of a tmpfs volume: recovery,
    // the summary and emptying all look in the folder the move chose.
    platform::testing::ScratchVolume volume;
    // Mounting may be refused where the tests run; the test is then skipped, as it says nothing
    // without a second volume.
    if (!volume.mounted()) GTEST_SKIP() << "mounting a scratch volume is not allowed here";
    const fs::path item = fs::path(volume.path()) / "build-cache";
    writeFile(item, 3000);
    auto now = [] { return support::SystemClock::shared().now(); };
    std::string runID;
    {
        auto writer =
            *journal.begin(cleanup::JournalLine::Start{cleanup::CleanupKind::cleanup, "test", 1, 0, {}}, now());
        runID = writer->runID();
        auto moving = JournalLine::make(JournalLine::Event::moving, now());
        // The line goes out before the move, with the identity read while the item is still at its
        // path. Recovery has nothing else to find it by.
        moving.moving = PendingMove{item.string(), item.string(), "rule", 4096, 3000, FileIdentity::ofPath(item), {}};
        ASSERT_TRUE(writer->write(moving));
        auto moved = cleanup::SystemTrash().move(item.string());
        ASSERT_TRUE(moved) << moved.error().description();
        // The result has the form volume/.Trash-UID/files/build-cache, so going up two levels
        // gives the Trash folder itself.
        ASSERT_EQ(fs::path(*moved).parent_path().parent_path().filename(), ".Trash-" + std::to_string(::getuid()));
    }  // the run ends here, without its "trashed" line

    const auto folders = cleanup::UserTrash::folders(home.string());
    const std::string volumeTrash = volume.path() + "/.Trash-" + std::to_string(::getuid());
    // The folder was created by the move above, so the listing has to be made after it. Recovery
    // sees just the folders it is given.
    ASSERT_NE(std::find(folders.begin(), folders.end(), volumeTrash), folders.end());

    auto outcome = CleanupRecovery::recover(journal.directory, folders);
    ASSERT_EQ(outcome.recovered.size(), 1u);
    EXPECT_EQ(outcome.recovered[0].trashPath, volumeTrash + "/files/build-cache");
    EXPECT_TRUE(outcome.unresolved.empty());
    // The recovered move must be settled in the journal too, not merely reported.
    EXPECT_TRUE(journal.record(runID)->interrupted.empty());

    // The sum runs over all listed folders, so 1 also means that the other ones hold no items.
    EXPECT_EQ(cleanup::UserTrash::summary(folders).itemCount, 1);
    auto emptied = cleanup::UserTrash::empty(folders, home.string(), std::nullopt, "test", nullptr);
    EXPECT_EQ(emptied.removedCount, 1);
    EXPECT_FALSE(fs::exists(volumeTrash + "/files/build-cache"));
}

}  // namespace
}  // namespace RestoreTest

namespace RestoreTest {
namespace {

/// A helper that moves the item into the Trash but whose answer never arrives in time.
class LateAdministrator : public FakeAdministrator {
public:
    // Must be set before the move is called, as the item is renamed into its "files" folder.
    std::string trashFolder;
    // Does the rename first and reports failure afterwards, so the caller's answer contradicts
    // what is on disk.
    support::Result<cleanup::AdministratorMove, cleanup::AdministratorFailure> move(const cleanup::TrashTarget& target,
                                                                                    const std::string&) override {
        fs::create_directories(trashFolder + "/files");
        fs::rename(target.path, trashFolder + "/files/" + fs::path(target.path).filename().string());
        return support::unexpected(cleanup::AdministratorFailure{
            CleanupProblem::needsAdministrator, std::string("The helper isn't available: timed out"), true});
    }
};

// The caller is told that the item was skipped, while the journal keeps the move open. A "skipped"
// line would settle it, and recovery would then not look for an item that is in the Trash.
TEST_F(CleanupRecoveryTest, AMoveWhoseAnswerCameTooLateStaysOpenUntilRecoverySettlesIt) {
    const fs::path item = home / "system-cache";
    writeFile(item, 100);
    cleanup::TrashTarget target;
    target.path = item.string();
    target.logicalPath = item.string();
    LateAdministrator administrator;
    administrator.trashFolder = trash;
    std::string runID;
    {
        auto writer = *journal.begin(cleanup::JournalLine::Start{cleanup::CleanupKind::cleanup, "test", 1, 0, {}},
                                     support::SystemClock::shared().now());
        runID = writer->runID();
        // This call is given the writer, so it journals the move itself; the test writes no
        // "moving" line.
        auto attempt = cleanup::CleanupRunner::moveByAdministrator(target, "r", administrator, writer.get());
        EXPECT_TRUE(std::holds_alternative<cleanup::CleanupRunner::TrashAttempt::Skipped>(attempt.value));
    }
    // Nothing settles the move: no "skipped" line claims the item was not moved.
    auto record = journal.record(runID);
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->skipped.empty());
    ASSERT_EQ(record->interrupted.size(), 1u);
    // The mark comes from the open journal line, and the checks below expect recovery to carry it
    // over to the trashed item.
    EXPECT_EQ(record->interrupted[0].byAdministrator, true);

    auto outcome = CleanupRecovery::recover(journal.directory, {trash});
    ASSERT_EQ(outcome.recovered.size(), 1u);
    EXPECT_EQ(outcome.recovered[0].trashPath, trash + "/files/system-cache");
    EXPECT_EQ(outcome.recovered[0].byAdministrator, true);
    // Once recovered, the item counts among those that can still be put back.
    EXPECT_EQ(journal.record(runID)->remainingTrashed().size(), 1u);
}

}  // namespace
}  // namespace RestoreTest
