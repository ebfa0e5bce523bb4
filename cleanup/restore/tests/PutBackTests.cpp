#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <latch>
#include <sstream>
#include <thread>

#include "cleanup/restore/CleanupRecovery.h"
#include "cleanup/restore/PutBack.h"
#include "cleanup/restore/tests/RestoreFixture.h"
#include "support/Clock.h"
#include "support/testing/AsNobody.h"

namespace RestoreTest {
namespace {

using cleanup::JournalLine;
using cleanup::PutBackOutcome;
using cleanup::TrashedItem;
namespace PutBack = cleanup::PutBack;

class PutBackTest : public TemporaryHome {};

TEST_F(PutBackTest, RunThenPutBackGivesEachOutcome) {
    fs::create_directories(home / "work" / "sub");
    fs::create_directories(home / "work" / "gone");
    fs::create_directories(home / "work" / "swapped");
    for (auto name : {"restored", "occupied", "replaced", "goneFromTrash"}) writeFile(home / "work" / name);
    writeFile(home / "work" / "gone" / "deep");
    writeFile(home / "work" / "swapped" / "item");
    auto [runID, items] = trashItems({home / "work" / "restored", home / "work" / "occupied",
                                      home / "work" / "replaced", home / "work" / "goneFromTrash",
                                      home / "work" / "gone" / "deep", home / "work" / "swapped" / "item"});
    ASSERT_EQ(items.size(), 6u);

    // Something takes the old place; another file lies at a Trash path (the trashed one kept
    // elsewhere, so its inode cannot be reused); a Trash entry is removed; a folder on the way back
    // is deleted; another is replaced by a link.
    writeFile(home / "work" / "occupied");
    fs::rename(items[2].trashPath, home / "kept");
    writeFile(items[2].trashPath);
    fs::remove(items[3].trashPath);
    fs::remove_all(home / "work" / "gone");
    fs::create_directories(home / "elsewhere");
    fs::remove_all(home / "work" / "swapped");
    fs::create_directory_symlink(home / "elsewhere", home / "work" / "swapped");

    auto results = PutBack::run(items, runID, journal, nullptr);
    const PutBackOutcome expected[] = {PutBackOutcome::restored,        PutBackOutcome::occupied,
                                       PutBackOutcome::replacedInTrash, PutBackOutcome::goneFromTrash,
                                       PutBackOutcome::restored,        PutBackOutcome::failed};
    ASSERT_EQ(results.size(), 6u);
    for (std::size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(items[i].path);
        EXPECT_EQ(results[i].item, items[i]);
        EXPECT_EQ(results[i].outcome, expected[i]);
    }

    EXPECT_TRUE(fs::exists(home / "work" / "restored"));
    EXPECT_FALSE(fs::exists(items[0].trashPath));
    EXPECT_FALSE(fs::exists(trash + "/info/restored.trashinfo"));  // the record goes with the item
    EXPECT_TRUE(fs::exists(items[1].trashPath));                   // occupied: stays in the Trash
    EXPECT_TRUE(fs::exists(trash + "/info/occupied.trashinfo"));
    EXPECT_TRUE(fs::exists(items[2].trashPath));  // the other file is not touched
    EXPECT_TRUE(fs::exists(home / "work" / "gone" / "deep"));
    EXPECT_TRUE(fs::exists(items[5].trashPath));  // the link was not followed
    EXPECT_FALSE(fs::exists(home / "elsewhere" / "item"));

    // One "putBack" line per item, in order, and the run's record knows what came back.
    std::vector<JournalLine::Restore> restores;
    for (const auto& line : lines(runID))
        if (line.event == JournalLine::Event::putBack && line.restore) restores.push_back(*line.restore);
    ASSERT_EQ(restores.size(), 6u);
    for (std::size_t i = 0; i < restores.size(); ++i) {
        EXPECT_EQ(restores[i].trashPath, items[i].trashPath);
        EXPECT_EQ(restores[i].path, items[i].path);
        EXPECT_EQ(restores[i].outcome, expected[i]);
    }
    auto record = journal.record(runID);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->remainingTrashed().size(), 4u);
}

TEST_F(PutBackTest, NamesThatAreNotUTF8ComeBackFromTheJournal) {
    // Two files whose names differ only in a byte that is not UTF-8: the journal keeps them apart,
    // so put back from the journal finds both in the Trash.
    fs::create_directories(home / "docs");
    const fs::path first = home / "docs" / "caf\xE9.txt";
    const fs::path second = home / "docs" / "caf\xE8.txt";
    writeFile(first, 10);
    writeFile(second, 20);
    auto [runID, items] = trashItems({first, second});
    ASSERT_EQ(items.size(), 2u);

    auto record = journal.record(runID);
    ASSERT_TRUE(record);
    auto remaining = record->remainingTrashed();
    ASSERT_EQ(remaining.size(), 2u);
    EXPECT_EQ(remaining[0].path, first.string());
    EXPECT_EQ(remaining[1].path, second.string());
    auto results = PutBack::run(remaining, runID, journal, nullptr);
    ASSERT_EQ(results.size(), 2u);
    for (const auto& result : results) EXPECT_EQ(result.outcome, PutBackOutcome::restored) << result.item.path;
    EXPECT_EQ(fs::file_size(first), 10u);
    EXPECT_EQ(fs::file_size(second), 20u);
    EXPECT_TRUE(journal.record(runID)->remainingTrashed().empty());
}

TEST_F(PutBackTest, AFolderAnotherUserMadeInASharedPlaceIsNotPutBackInto) {
    // The item's old folder in a sticky, world-writable place is gone; someone else made a folder of
    // that name there. The item stays in the Trash, with the reason.
    if (::getuid() == support::testing::nobody) GTEST_SKIP() << "runs as another user than nobody";
    const fs::path shared = home / "shared";
    fs::create_directories(shared);
    ::chmod(shared.c_str(), 01777);
    struct Case {
        const char* name;
        bool plantedByOther;
        mode_t mode;
        PutBackOutcome expected;
    };
    const Case cases[] = {
        {"another user's folder open to all", true, 0777, PutBackOutcome::failed},
        {"our own folder made again", false, 0777, PutBackOutcome::restored},
        {"made afresh by put back", false, 0, PutBackOutcome::restored},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = shared / "project";
        fs::create_directories(folder);
        writeFile(folder / "notes.txt", 5);
        auto [runID, items] = trashItems({folder / "notes.txt"});
        ASSERT_EQ(items.size(), 1u);
        fs::remove_all(folder);
        if (c.plantedByOther) {
            ASSERT_EQ(support::testing::exitCodeAsNobody([&] {
                          ::umask(0);
                          return ::mkdir(folder.c_str(), c.mode) == 0 ? 0 : 1;
                      }),
                      0);
        } else if (c.mode != 0) {
            fs::create_directories(folder);
            ::chmod(folder.c_str(), c.mode);
        }
        auto results = PutBack::run(items, runID, journal, nullptr);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].outcome, c.expected);
        if (c.expected == PutBackOutcome::failed) {
            ASSERT_TRUE(results[0].detail);
            EXPECT_NE(results[0].detail->find(folder.string()), std::string::npos) << *results[0].detail;
            EXPECT_TRUE(fs::exists(items[0].trashPath));
            EXPECT_FALSE(fs::exists(folder / "notes.txt"));
            auto restores = journal.record(runID)->restores;
            EXPECT_EQ(restores[items[0].trashPath], PutBackOutcome::failed);
        } else {
            EXPECT_EQ(fs::file_size(folder / "notes.txt"), 5u);
        }
        fs::remove_all(folder);
        fs::remove_all(trash);
    }
}

TEST_F(PutBackTest, APutBackStoppedAroundItsRenameIsSettledByRecovery) {
    // Each put back is announced by a "puttingBack" line; a put back that stopped after it is
    // settled at the next launch from where the item is.
    fs::create_directories(home / "work");
    for (auto name : {"done", "pending", "normal"}) writeFile(home / "work" / name);
    auto [runID, items] = trashItems({home / "work" / "done", home / "work" / "pending", home / "work" / "normal"});
    ASSERT_EQ(items.size(), 3u);
    auto results = PutBack::run({items[2]}, runID, journal, nullptr);
    ASSERT_EQ(results[0].outcome, PutBackOutcome::restored);
    std::vector<JournalLine::Event> tail;
    for (const auto& line : lines(runID)) tail.push_back(line.event);
    ASSERT_GE(tail.size(), 2u);
    EXPECT_EQ(tail[tail.size() - 2], JournalLine::Event::puttingBack);
    EXPECT_EQ(tail.back(), JournalLine::Event::putBack);

    {
        // A put back stopped right after its rename, and another right before it.
        auto writer = *journal.reopen(runID);
        for (const auto& item : {items[0], items[1]}) {
            auto line = JournalLine::make(JournalLine::Event::puttingBack, support::SystemClock::shared().now());
            line.puttingBack = JournalLine::PendingPutBack{item.trashPath, item.path};
            ASSERT_TRUE(writer->write(line));
        }
        fs::rename(items[0].trashPath, items[0].path);
    }
    auto record = journal.record(runID);
    ASSERT_EQ(record->interruptedPutBacks.size(), 2u);

    auto outcome = cleanup::CleanupRecovery::recover(journal.directory, {trash});
    ASSERT_EQ(outcome.putBack.size(), 1u);
    EXPECT_EQ(outcome.putBack[0].path, items[0].path);
    ASSERT_EQ(outcome.stillInTrash.size(), 1u);
    EXPECT_EQ(outcome.stillInTrash[0].path, items[1].path);
    EXPECT_TRUE(outcome.unresolvedPutBacks.empty());
    EXPECT_FALSE(fs::exists(trash + "/info/done.trashinfo"));

    record = journal.record(runID);
    EXPECT_TRUE(record->interruptedPutBacks.empty());
    auto remaining = record->remainingTrashed();
    ASSERT_EQ(remaining.size(), 1u);
    EXPECT_EQ(remaining[0].path, items[1].path);
    // The item still in the Trash can be put back later.
    EXPECT_EQ(PutBack::run(remaining, runID, journal, nullptr)[0].outcome, PutBackOutcome::restored);
}

/// The journal file calls of a put back that stops after its first "puttingBack" line is written,
/// until let go.
class StopAfterPuttingBack : public cleanup::JournalFileCalls {
public:
    std::latch stopped{1};
    std::latch letGo{1};

    Result<std::size_t> write(int descriptor, std::string_view line) override {
        auto written = cleanup::JournalFileCalls::write(descriptor, line);
        if (!once_ && line.find("\"puttingBack\"") != std::string_view::npos) {
            once_ = true;
            stopped.count_down();
            letGo.wait();
        }
        return written;
    }

private:
    bool once_ = false;
};

/// The real clock, but the first question for the date stops until let go.
class StopAtFirstDate : public support::Clock {
public:
    mutable std::latch stopped{1};
    mutable std::latch letGo{1};

    support::Date now() const override {
        if (!once_.exchange(true)) {
            stopped.count_down();
            letGo.wait();
        }
        return support::SystemClock::shared().now();
    }
    support::SteadyTime steadyNow() const override { return support::SystemClock::shared().steadyNow(); }
    support::WaitResult waitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable_any& cv,
                                  support::SteadyTime deadline, std::stop_token stop,
                                  const std::function<bool()>& ready) override {
        return support::SystemClock::shared().waitUntil(lock, cv, deadline, stop, ready);
    }

private:
    mutable std::atomic<bool> once_{false};
};

/// The journal's raw lines after the first `skip`, each as "event trashPath [outcome]"; a line that
/// does not decode whole is "torn: <bytes>".
std::vector<std::string> journalTail(const std::string& file, std::size_t skip) {
    std::ifstream in(file);
    std::vector<std::string> out;
    std::string raw;
    for (std::size_t i = 0; std::getline(in, raw); ++i) {
        if (i < skip) continue;
        const auto decoded = cleanup::decodeJournalLines(raw);
        if (decoded.size() != 1) {
            out.push_back("torn: " + raw);
            continue;
        }
        const auto& line = decoded.front();
        if (line.puttingBack)
            out.push_back("puttingBack " + line.puttingBack->trashPath);
        else if (line.restore)
            out.push_back("putBack " + line.restore->trashPath + " " + std::string(toString(line.restore->outcome)));
        else
            out.push_back("other");
    }
    return out;
}

TEST_F(PutBackTest, APutBackAndARecoveryOfOneRunTakeTurns) {
    fs::create_directories(home / "work");
    for (auto name : {"a", "b"}) writeFile(home / "work" / name);
    auto [runID, items] = trashItems({home / "work" / "a", home / "work" / "b"});
    ASSERT_EQ(items.size(), 2u);
    const std::string file = journal.path(runID);
    std::size_t before = lines(runID).size();

    {
        // The put back stops between announcing its first item and moving it; the recovery comes
        // meanwhile, finds the announcement unsettled and leaves the run to the put back.
        auto calls = std::make_shared<StopAfterPuttingBack>();
        auto stopping = journal;
        stopping.calls = calls;
        std::vector<PutBack::Result> results;
        std::thread putBack(
            [&, &items = items, &runID = runID] { results = PutBack::run(items, runID, stopping, nullptr); });
        calls->stopped.wait();
        ASSERT_EQ(journal.record(runID)->interruptedPutBacks.size(), 1u);
        const auto outcome = cleanup::CleanupRecovery::recover(journal.directory, {trash});
        calls->letGo.count_down();
        putBack.join();
        EXPECT_TRUE(outcome.putBack.empty());
        EXPECT_TRUE(outcome.stillInTrash.empty());
        EXPECT_TRUE(outcome.unresolvedPutBacks.empty());
        ASSERT_EQ(results.size(), 2u);
        EXPECT_EQ(results[0].outcome, PutBackOutcome::restored);
        EXPECT_EQ(results[1].outcome, PutBackOutcome::restored);
        EXPECT_EQ(journalTail(file, before),
                  (std::vector<std::string>{
                      "puttingBack " + items[0].trashPath, "putBack " + items[0].trashPath + " restored",
                      "puttingBack " + items[1].trashPath, "putBack " + items[1].trashPath + " restored"}));
    }

    // Both back in the Trash (as another run would leave them), then a put back stopped before
    // moving the first one, as a crash leaves it.
    auto [again, trashedAgain] = trashItems({home / "work" / "a", home / "work" / "b"});
    ASSERT_EQ(trashedAgain.size(), 2u);
    const std::string fileAgain = journal.path(again);
    {
        auto writer = *journal.reopen(again);
        auto line = JournalLine::make(JournalLine::Event::puttingBack, support::SystemClock::shared().now());
        line.puttingBack = JournalLine::PendingPutBack{trashedAgain[0].trashPath, trashedAgain[0].path};
        ASSERT_TRUE(writer->write(line));
    }
    before = lines(again).size();
    {
        // The recovery holds the run while it settles that line; a put back meanwhile waits its turn:
        // nothing moves, nothing is written, and it says why.
        StopAtFirstDate clock;
        cleanup::CleanupRecovery::Outcome outcome;
        std::thread recovery([&] { outcome = cleanup::CleanupRecovery::recover(journal.directory, {trash}, clock); });
        clock.stopped.wait();
        const auto results = PutBack::run(trashedAgain, again, journal, nullptr);
        clock.letGo.count_down();
        recovery.join();
        ASSERT_EQ(results.size(), 2u);
        for (const auto& result : results) {
            EXPECT_EQ(result.outcome, PutBackOutcome::failed);
            EXPECT_EQ(result.detail, "Its cleanup's journal is in use right now. Try again in a moment.");
            EXPECT_TRUE(fs::exists(result.item.trashPath));
        }
        ASSERT_EQ(outcome.stillInTrash.size(), 1u);
        EXPECT_EQ(journalTail(fileAgain, before),
                  (std::vector<std::string>{"putBack " + trashedAgain[0].trashPath + " failed"}));
    }
    // Once the recovery is done, the put back goes through.
    const auto results = PutBack::run(trashedAgain, again, journal, nullptr);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].outcome, PutBackOutcome::restored);
    EXPECT_EQ(results[1].outcome, PutBackOutcome::restored);
}

TEST_F(PutBackTest, ReusedInodeIsNotTakenForTheTrashedItem) {
    // What lies at the Trash path now carries the recorded device and inode. The journal says the
    // item was trashed in 2001: an identity without kind and birth time (an older journal) is judged
    // by that date, so the object, created long after, is another file that reuses the inode. An
    // identity with a kind or birth time that differs is refused even without a journal.
    fs::create_directories(home / "Trash");
    const fs::path now = home / "Trash" / "now";
    writeFile(now);
    auto current = cleanup::FileIdentity::ofPath(now);
    ASSERT_TRUE(current.has_value());
    ASSERT_EQ(current->kind, cleanup::FileKind::file);
    auto begun = journal.begin(JournalLine::Start{cleanup::CleanupKind::cleanup, "test", 2, 0, {}}, support::Date{0});
    ASSERT_TRUE(begun.has_value());
    auto writer = std::move(*begun);  // the run ends when it is released
    auto itemWith = [&](const char* name, std::optional<cleanup::FileIdentity> identity) {
        return TrashedItem{(home / name).string(), std::string("~/") + name, now.string(), "r", 1, 1, identity, {}};
    };
    auto line = JournalLine::make(JournalLine::Event::trashed, support::Date{0});
    line.trashed = itemWith("a", current->deviceAndInode());
    ASSERT_TRUE(writer->write(line).has_value());
    std::string runID = writer->runID();
    writer.reset();

    cleanup::FileIdentity otherKind = *current;
    otherKind.kind = cleanup::FileKind::directory;
    struct Case {
        TrashedItem item;
        bool withJournal;
        PutBackOutcome outcome;
    };
    std::vector<Case> cases{
        {itemWith("older", current->deviceAndInode()), true, PutBackOutcome::replacedInTrash},
        {itemWith("none", std::nullopt), true, PutBackOutcome::replacedInTrash},
        {itemWith("otherKind", otherKind), false, PutBackOutcome::replacedInTrash},
        {itemWith("otherKind", otherKind), true, PutBackOutcome::replacedInTrash},
    };
    if (current->birthTime) {
        cleanup::FileIdentity otherBirth = *current;
        otherBirth.birthTime = *current->birthTime - 1;
        cases.push_back({itemWith("otherBirth", otherBirth), false, PutBackOutcome::replacedInTrash});
        // The recorded kind and birth time: the very object, whatever the journal's old date says.
        cases.push_back({itemWith("same", current), true, PutBackOutcome::restored});
    }
    // No journal and no identity: nothing is known to compare with, the entry is moved back.
    cases.push_back({itemWith("unknown", std::nullopt), false, PutBackOutcome::restored});

    for (const auto& c : cases) {
        SCOPED_TRACE(c.item.path + (c.withJournal ? " with journal" : " without journal"));
        auto results = c.withJournal ? PutBack::run({c.item}, runID, journal, nullptr)
                                     : PutBack::run({c.item}, std::nullopt, std::nullopt, nullptr);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results[0].outcome, c.outcome);
        if (results[0].outcome == PutBackOutcome::restored) {
            EXPECT_TRUE(fs::exists(c.item.path));
            fs::rename(c.item.path, now);  // back into the Trash, same inode, for the next case
        } else {
            EXPECT_FALSE(fs::exists(c.item.path));
            EXPECT_TRUE(fs::exists(now));
        }
    }
}

TEST_F(PutBackTest, AdministratorItemsComeAfterOwnOnesAndKeepTheirPlace) {
    fs::create_directories(home / "w");
    writeFile(home / "w" / "own");
    auto [runID, items] = trashItems({home / "w" / "own"});
    ASSERT_EQ(items.size(), 1u);
    TrashedItem helperMoved{"/System/x", "/System/x", trash + "/files/x", "r", 1, 1, std::nullopt, true};
    std::vector<TrashedItem> given{helperMoved, items[0]};

    FakeAdministrator administrator;
    administrator.putBackAnswer = PutBackOutcome::occupied;
    struct Case {
        FakeAdministrator* administrator;
        PutBackOutcome helperOutcome;
    };
    const Case cases[] = {{nullptr, PutBackOutcome::needsAdministrator}, {&administrator, PutBackOutcome::occupied}};
    for (const auto& c : cases) {
        auto results = PutBack::run(given, runID, journal, c.administrator);
        ASSERT_EQ(results.size(), 2u);
        EXPECT_EQ(results[0].item, helperMoved);
        EXPECT_EQ(results[0].outcome, c.helperOutcome);
        EXPECT_EQ(results[1].item, items[0]);
    }
    EXPECT_EQ(administrator.putBackPaths, std::vector<std::string>{helperMoved.trashPath});

    // Lines: own item first, then the helper's, for each of the two put backs.
    std::vector<std::string> order;
    for (const auto& line : lines(runID))
        if (line.restore) order.push_back(line.restore->trashPath + ":" + std::string(toString(line.restore->outcome)));
    EXPECT_EQ(order,
              (std::vector<std::string>{items[0].trashPath + ":restored", helperMoved.trashPath + ":needsAdministrator",
                                        items[0].trashPath + ":goneFromTrash", helperMoved.trashPath + ":occupied"}));
}

TEST_F(PutBackTest, WithoutJournalItemsAreStillPutBack) {
    fs::create_directories(home / "w");
    writeFile(home / "w" / "a");
    auto [runID, items] = trashItems({home / "w" / "a"});
    auto before = lines(runID).size();
    EXPECT_TRUE(PutBack::run({}, runID, journal, nullptr).empty());
    auto results = PutBack::run(items, std::string("not-a-run-identifier"), journal, nullptr);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].outcome, PutBackOutcome::restored);
    EXPECT_EQ(lines(runID).size(), before);
}

}  // namespace
}  // namespace RestoreTest
