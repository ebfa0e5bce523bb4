// A cleanup of 50 items, and the put back of them, each killed with SIGKILL at every journal line
// (right before the line is written, and right after it reached the disk); recovery at the next
// launch then settles the run. Every item must be in exactly one place: at its own path, or in the
// Trash and recorded there. A cleanup killed at a rename (its .trashinfo written and journalled, the
// item not yet moved) must leave no .trashinfo without its item in the Trash. The work runs in forked children (no thread of this process is ever
// started, so each child starts its own io queue); this process only recovers and checks.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "cleanup/restore/CleanupRecovery.h"
#include "cleanup/restore/PutBack.h"
#include "cleanup/run/CleanupRunner.h"
#include "cleanup/run/tests/RunFixtures.h"
#include "platform/trash/tests/ScratchVolume.h"

namespace cleanup {
namespace {

namespace fs = std::filesystem;

constexpr int itemCount = 50;

/// Every how many lines a kill is tried: every line with PARDLE_KILL_TABLE_FULL=1 (minutes), else a
/// stride that still meets every kind of line and both ends of the run.
int stride(int usual) {
    const char* full = std::getenv("PARDLE_KILL_TABLE_FULL");
    return full && std::string(full) == "1" ? 1 : usual;
}

/// Journal calls that kill the process at one line: before its write, or after its fsync.
class KillingCalls : public JournalFileCalls {
public:
    KillingCalls(int line, bool afterSync) : line_(line), afterSync_(afterSync) {}
    Result<std::size_t> write(int descriptor, std::string_view bytes) override {
        if (!afterSync_ && ++writes_ == line_) ::raise(SIGKILL);
        return JournalFileCalls::write(descriptor, bytes);
    }
    Result<void> fsync(int descriptor) override {
        auto result = JournalFileCalls::fsync(descriptor);
        if (afterSync_ && ++syncs_ == line_) ::raise(SIGKILL);
        return result;
    }

private:
    int line_;
    bool afterSync_;
    int writes_ = 0;
    int syncs_ = 0;
};

std::string readWhole(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

/// Runs the body in a forked child; true when the child was killed by SIGKILL or exited with 0.
bool inChild(const std::function<void()>& body) {
    pid_t child = ::fork();
    if (child == 0) {
        body();
        ::_exit(0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return false;
    return (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) || (WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

class KillTable : public ::testing::Test {
protected:
    // The table runs on a scratch tmpfs: hundreds of runs of 400 synced lines each.
    platform::testing::ScratchVolume volume{"0755", "64m"};
    std::string items = volume.path() + "/items";
    std::string trash = volume.path() + "/data/Trash";
    std::string journalFolder = volume.path() + "/Cleanups";

    void SetUp() override {
        if (!volume.mounted()) GTEST_SKIP() << "mounting a scratch volume is not allowed here";
        ::setenv("XDG_DATA_HOME", (volume.path() + "/data").c_str(), 1);
    }
    void TearDown() override { ::unsetenv("XDG_DATA_HOME"); }

    std::string itemPath(int i) const {
        char name[32];
        std::snprintf(name, sizeof name, "/item-%03d", i);
        return items + name;
    }
    std::string content(int i) const { return "content of item " + std::to_string(i); }

    void freshItems() {
        std::error_code ignored;
        fs::remove_all(items, ignored);
        fs::remove_all(trash, ignored);
        fs::remove_all(journalFolder, ignored);
        fs::create_directories(items);
        for (int i = 0; i < itemCount; ++i) std::ofstream(itemPath(i), std::ios::binary) << content(i);
    }

    CleanupJournal journal(std::shared_ptr<JournalFileCalls> calls = JournalFileCalls::system()) const {
        return CleanupJournal{journalFolder, std::move(calls), {}};
    }

    /// The cleanup of every item as one group (in a child).
    void runCleanup(std::shared_ptr<JournalFileCalls> calls) const {
        CleanupEnvironment environment = fixtures::environment(std::make_shared<SystemTrash>());
        environment.journal = journal(std::move(calls));
        TrashGroup group{"group", "Everything", {}, std::nullopt};
        for (int i = 0; i < itemCount; ++i)
            group.targets.push_back(fixtures::target(itemPath(i), static_cast<std::uint32_t>(i + 1), 4096));
        (void)CleanupRunner::runGroups({group}, CleanupKind::cleanup, std::nullopt, environment, {});
    }

    std::string onlyRun() const {
        auto records = journal().records();
        return records.size() == 1 ? records[0].id : std::string();
    }

    /// The .trashinfo files of the Trash without an entry in "files", and the entries without one.
    std::vector<std::string> unmatchedTrashEntries() const {
        std::vector<std::string> unmatched;
        std::error_code ignored;
        const std::string suffix = ".trashinfo";
        for (const auto& info : fs::directory_iterator(trash + "/info", ignored)) {
            std::string name = info.path().filename().string();
            std::string entry = name.substr(0, name.size() - suffix.size());
            if (!fs::exists(fs::symlink_status(trash + "/files/" + entry))) unmatched.push_back(info.path().string());
        }
        for (const auto& file : fs::directory_iterator(trash + "/files", ignored)) {
            if (!fs::exists(trash + "/info/" + file.path().filename().string() + suffix))
                unmatched.push_back(file.path().string());
        }
        return unmatched;
    }

    /// Recovers, then checks that every item is in exactly one place and the run has nothing open.
    void recoverAndCheck(const std::string& trace) {
        SCOPED_TRACE(trace);
        (void)CleanupRecovery::recover(journalFolder, {trash});
        auto records = journal().records();
        ASSERT_EQ(records.size(), 1u);
        const auto& record = records[0];
        EXPECT_TRUE(record.interrupted.empty());
        EXPECT_TRUE(record.interruptedPutBacks.empty());
        auto remaining = record.remainingTrashed();
        for (int i = 0; i < itemCount; ++i) {
            const bool inPlace = readWhole(itemPath(i)) == content(i);
            int recordedInTrash = 0;
            for (const auto& item : remaining)
                if (item.path == itemPath(i) && readWhole(item.trashPath) == content(i)) ++recordedInTrash;
            EXPECT_EQ(int(inPlace) + recordedInTrash, 1) << itemPath(i);
            if (int(inPlace) + recordedInTrash != 1) return;
        }
    }
};

// Per item: "moving", "moving" again with the .trashinfo written, and "trashed".
constexpr int linesPerItem = 3;

TEST_F(KillTable, ACleanupKilledAtAnyJournalLineLosesNothing) {
    const int lines = 1 + linesPerItem * itemCount + 1;  // started, the items' lines, finished
    for (bool afterSync : {false, true}) {
        for (int line = 2; line <= lines; ++line) {
            // Right before an item's first "moving" line is the same state as right after the line before it.
            if (!afterSync && (line - 2) % linesPerItem == 0 && line != lines) continue;
            if (line % stride(3) != 0 && line > 4 && line < lines - 2) continue;
            freshItems();
            ASSERT_TRUE(inChild([&] { runCleanup(std::make_shared<KillingCalls>(line, afterSync)); }));
            recoverAndCheck((afterSync ? "after line " : "before line ") + std::to_string(line));
            if (HasFailure()) return;
        }
    }
}

TEST_F(KillTable, ACleanupKilledAtAnyRenameLeavesNoPhantomTrashEntry) {
    // Right after the line that journals an item's .trashinfo reached the disk: the next step is the
    // item's rename.
    for (int item = 0; item < itemCount; ++item) {
        if (item % stride(5) != 0 && item > 2 && item < itemCount - 2) continue;
        const int line = 1 + linesPerItem * item + 2;
        freshItems();
        ASSERT_TRUE(inChild([&] { runCleanup(std::make_shared<KillingCalls>(line, true)); }));
        std::error_code ignored;
        ASSERT_EQ(std::distance(fs::directory_iterator(trash + "/info", ignored), fs::directory_iterator()),
                  item + 1);  // the kill came after the item's .trashinfo was written
        recoverAndCheck("at the rename of item " + std::to_string(item));
        EXPECT_EQ(unmatchedTrashEntries(), std::vector<std::string>{}) << "item " << item;
        if (HasFailure()) return;
    }
}

TEST_F(KillTable, APutBackKilledAtAnyJournalLineLosesNothing) {
    const int lines = 2 * itemCount;  // puttingBack and putBack per item
    for (bool afterSync : {false, true}) {
        for (int line = 1; line <= lines; ++line) {
            // Right before a "puttingBack" line is the same state as right after the line before it.
            if (!afterSync && line % 2 == 1) continue;
            if (line % stride(7) != 0 && line > 4 && line < lines - 2) continue;
            freshItems();
            ASSERT_TRUE(inChild([&] { runCleanup(JournalFileCalls::system()); }));
            const std::string runID = onlyRun();
            ASSERT_FALSE(runID.empty());
            ASSERT_TRUE(inChild([&] {
                auto killing = journal(std::make_shared<KillingCalls>(line, afterSync));
                auto record = killing.record(runID);
                (void)PutBack::run(record->remainingTrashed(), runID, killing, nullptr);
            }));
            recoverAndCheck((afterSync ? "after put-back line " : "before put-back line ") + std::to_string(line));
            if (HasFailure()) return;
            // Whatever is still in the Trash comes back afterwards.
            ASSERT_TRUE(inChild([&] {
                auto record = journal().record(runID);
                auto results = PutBack::run(record->remainingTrashed(), runID, journal(), nullptr);
                for (const auto& result : results)
                    if (result.outcome != PutBackOutcome::restored) ::_exit(1);
            }));
            for (int i = 0; i < itemCount; ++i) ASSERT_EQ(readWhole(itemPath(i)), content(i)) << line;
        }
    }
}

}  // namespace
}  // namespace cleanup
