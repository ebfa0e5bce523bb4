/*
 * Gives each test a real home folder on disk and fills its Trash through the same platform call
 * and journal writer that the code under test relies on. SetUp must run first, because the Trash
 * path, the journal folder and XDG_DATA_HOME all derive from the home it picks. trashItems then
 * leaves files and journal lines that agree with each other, and lines reads the journal back from
 * disk, so tests compare what was really written.
 */
#include "cleanup/restore/tests/RestoreFixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>

#include "cleanup/values/FileIdentity.h"
#include "platform/trash/TrashCalls.h"
#include "support/Clock.h"
#include "support/Paths.h"

namespace RestoreTest {

void TemporaryHome::SetUp() {
    if (const char* given = std::getenv(childHomeVariable)) {
        // A death-test child started afresh works in its parent's home.
        home = given;
    } else {
        // mkdtemp fills in the X's in place, so this must be a writable array. It creates the
        // folder with mode 0700; the chmod below lets a child running as another user reach
        // folders inside.
        char pattern[] = "/tmp/pardle-home-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        home = pattern;
    }
    ::chmod(home.c_str(), 0755);
    ::setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    // Has to stay XDG_DATA_HOME plus "/Trash", or tests would look beside the folder the items
    // land in.
    trash = (home / ".local/share/Trash").string();
    journal.directory = (home / "Cleanups").string();
}

void TemporaryHome::TearDown() {
    // With an error code, a failed removal does not throw out of the teardown.
    std::error_code ignored;
    fs::remove_all(home, ignored);
    ::unsetenv("XDG_DATA_HOME");
}

void TemporaryHome::writeFile(const fs::path& path, std::size_t bytes) {
    std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

std::pair<std::string, std::vector<cleanup::TrashedItem>> TemporaryHome::trashItems(const std::vector<fs::path>& paths,
                                                                                    bool finish) {
    using cleanup::JournalLine;
    auto now = [] { return support::SystemClock::shared().now(); };
    auto begun = journal.begin(
        JournalLine::Start{cleanup::CleanupKind::cleanup, "test", static_cast<std::int64_t>(paths.size()), 0, {}},
        now());
    EXPECT_TRUE(begun.has_value());
    auto writer = *begun;
    std::vector<cleanup::TrashedItem> items;
    for (const auto& path : paths) {
        // The identity is read before the move, while the path still names the file; the "trashed"
        // line reuses it.
        cleanup::PendingMove move{path.string(), path.string(), "rule", 1, 1, cleanup::FileIdentity::ofPath(path),
                                  std::nullopt};
        auto moving = JournalLine::make(JournalLine::Event::moving, now());
        moving.moving = move;
        EXPECT_TRUE(writer->write(moving).has_value());
        int parent = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        std::string name = path.filename().string();
        auto moved = platform::moveToTrash(
            parent, path.parent_path().string(), name,
            [&](int i) { return i < 2 ? name : name + " " + std::to_string(i); }, std::time(nullptr));
        ::close(parent);
        EXPECT_TRUE(moved.has_value()) << path;
        // A failed move leaves its "moving" line without a "trashed" one and adds no item, so
        // callers check the item count.
        if (!moved) continue;
        cleanup::TrashedItem item{move.path,  move.logicalPath,  *moved,        move.ruleID,
                                  move.bytes, move.logicalBytes, move.identity, std::nullopt};
        auto trashed = JournalLine::make(JournalLine::Event::trashed, now());
        trashed.trashed = item;
        EXPECT_TRUE(writer->write(trashed).has_value());
        items.push_back(item);
    }
    if (finish) {
        auto finished = JournalLine::make(JournalLine::Event::finished, now());
        finished.finish = JournalLine::Finish{false};
        EXPECT_TRUE(writer->write(finished).has_value());
    }
    return {writer->runID(), items};
}

std::vector<cleanup::JournalLine> TemporaryHome::lines(const std::string& runID) const {
    std::ifstream file(journal.path(runID), std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return cleanup::decodeJournalLines(bytes);
}

}  // namespace RestoreTest
