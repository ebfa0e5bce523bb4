/*
 * Runs FolderWalk over small trees built on disk and checks what it hands to a visitor. A visitor
 * names a Folder type; its visit returns the value that the folder's own entries will receive as
 * their parent's, or nullopt to keep the walk out, and unreadableFolder takes the folders that
 * couldn't be opened. The tests here start the root at 0, so a visitor that adds one per level
 * measures depth. Checks that need another user or a lower limit run in a child process, whose
 * exit code tells which check failed.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "platform/ProcessResources.h"
#include "scanner/FolderWalk.h"
#include "scanner/tests/Fixtures.h"

namespace scanner {
namespace {

using node_model::NodeKind;
using node_model::NodeSizes;
using Reason = node_model::ScanIssue::Reason;

struct Seen {
    NodeKind kind;
    NodeSizes sizes;
    std::optional<Reason> notEntered;
    int depth;
};

// Records every entry by its path; its per-folder value is the folder's depth.
struct Recorder {
    using Folder = int;
    // Keys end in the entry's raw name, but the parent part is the text path the walk supplies. An
    // odd byte therefore stays in a folder's own key and reads as U+FFFD in the keys of its
    // contents.
    std::map<std::string, Seen> entries;
    std::vector<std::tuple<std::string, Reason, platform::SystemError>> unreadable;
    std::string refuse;  ///< a folder name not to descend into

    std::optional<int> visit(const FolderWalkEntry& e, const int& depth, const std::string& parentPath) {
        std::string path = parentPath + "/" + std::string(e.name);
        // Recorded before the refusal below, so a refused folder is in the map while its contents
        // are not.
        entries[path] = {e.kind, e.sizes, e.notEntered, depth + 1};
        if (e.name == refuse) return std::nullopt;
        return depth + 1;
    }
    void unreadableFolder(const int&, const std::string& path, Reason reason, const platform::SystemError& error) {
        unreadable.emplace_back(path, reason, error);
    }
};

const std::function<bool()> never = [] { return false; };

TEST(FolderWalk, SizesEntriesAndDecidesWhichFoldersToEnter) {
    testing::TempTree t;
    t.folder("a");
    t.file("a/f", 5000);
    t.hardLink("a/f", "g");
    t.folder(".fseventsd");
    t.file(".fseventsd/x", 10);
    t.folder("skip");
    t.file("skip/x", 10);
    t.folder("refused");
    t.file("refused/x", 10);
    t.folder("bad-\xff");
    t.file("bad-\xff/inner", 10);
    t.symlink("a", "link");
    // ".fseventsd" is also in the list of paths to stay out of, so the reason expected below shows
    // that the rule on its name comes before the list.
    FolderWalk walk(FolderWalkOptions{false, {t.path("skip"), t.path(".fseventsd")}, false});
    Recorder r;
    r.refuse = "refused";
    ASSERT_TRUE(walk.walk(t.root(), 0, r, never));
    const auto& e = r.entries;
    // Directory order decides which name of the shared file is met first, so only the sum is
    // fixed: 5000 + 0 or 0 + 5000.
    EXPECT_EQ(e.at(t.path("a/f")).sizes.logical + e.at(t.path("g")).sizes.logical, 5000u);  // one link counted
    // Removing one of two hard links frees nothing, as the other still holds the blocks.
    EXPECT_EQ(e.at(t.path("a/f")).sizes.freeable, 0u);
    EXPECT_EQ(e.at(t.path(".fseventsd")).notEntered, Reason::managedByMacOS);
    EXPECT_EQ(e.at(t.path("skip")).notEntered, Reason::needsPermission);
    EXPECT_FALSE(e.count(t.path(".fseventsd/x")));
    EXPECT_FALSE(e.count(t.path("skip/x")));
    EXPECT_FALSE(e.count(t.path("refused/x")));
    EXPECT_EQ(e.at(t.path("link")).kind, NodeKind::symlink);
    EXPECT_FALSE(e.count(t.path("link/f")));
    // A folder whose name is not UTF-8 is opened by its own bytes.
    // Paths are text: the odd byte reads as U+FFFD there.
    EXPECT_TRUE(e.count(t.path("bad-\xff")));
    ASSERT_TRUE(e.count(t.path("bad-\xef\xbf\xbd/inner")));
    // The root's value is 0, the odd folder gets 1 and its file 2.
    EXPECT_EQ(e.at(t.path("bad-\xef\xbf\xbd/inner")).depth, 2);
    EXPECT_TRUE(r.unreadable.empty());
    // Entries that are not entered count as read, the root does not. Since the map keeps one item
    // per path, equality also shows that no path was visited twice.
    EXPECT_EQ(walk.entriesRead(), static_cast<std::int64_t>(e.size()));
    EXPECT_EQ(walk.directoriesRead(), 3);  // the root, "a" and the odd name
}

TEST(FolderWalk, CancellationAndRootErrors) {
    testing::TempTree t;
    t.file("f", 10);
    FolderWalk walk(FolderWalkOptions{});
    Recorder r;
    // The check answers true from its first call, so the walk must stop before it visits an entry.
    auto stopped = walk.walk(t.root(), 0, r, [] { return true; });
    ASSERT_FALSE(stopped);
    EXPECT_EQ(stopped.error(), ScanError::cancelled());
    EXPECT_TRUE(r.entries.empty());
    EXPECT_EQ(walk.walk(t.path("f"), 0, r, never).error(), ScanError::notADirectory(t.path("f")));
    EXPECT_EQ(walk.walk(t.path("none"), 0, r, never).error(), ScanError::cannotOpen({"open", t.path("none"), ENOENT}));
}

// Mode 0700 wouldn't stop a test run as root, so the walk runs as nobody. A closed folder below
// the root doesn't fail the walk: it goes to unreadableFolder with the call, path and errno.
TEST(FolderWalk, ReportsFoldersItCannotOpen) {
    testing::TempTree t;
    t.folder("closed", 0700);
    t.file("closed/x", 10);
    t.folder("open");
    int status = testing::exitCodeAsNobody([&] {
        FolderWalk walk(FolderWalkOptions{});
        Recorder r;
        if (!walk.walk(t.root(), 0, r, never)) return 1;
        if (r.unreadable.size() != 1) return 2;
        auto [path, reason, error] = r.unreadable[0];
        if (path != t.path("closed") || reason != Reason::permissionDenied) return 3;
        if (error != platform::SystemError{"open", t.path("closed"), EACCES}) return 4;
        return 0;
    });
    EXPECT_EQ(status, 0);
}

// Builds a chain of `depth` nested folders "d" below the root, with a file at the bottom.
void chain(const testing::TempTree& t, int depth) {
    // Each step names one folder relative to its parent's descriptor. The full path of 2000 levels
    // would be about 4000 characters plus the root, close to the usual Linux limit of 4096.
    int fd = ::open(t.root().c_str(), O_RDONLY | O_DIRECTORY);
    for (int i = 0; i < depth; ++i) {
        ::mkdirat(fd, "d", 0755);
        int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
    }
    ::close(::openat(fd, "bottom", O_CREAT | O_WRONLY, 0644));
    ::close(fd);
}

struct DepthCounter {
    using Folder = int;
    int deepest = 0;
    std::vector<std::pair<Reason, int>> unreadable;
    std::optional<int> visit(const FolderWalkEntry& e, const int& depth, const std::string&) {
        // The value passed here is that of the folder holding "bottom", so a chain of n folders
        // gives n. It stays 0 if the file is never reached.
        if (e.name == "bottom") deepest = depth;
        return depth + 1;
    }
    void unreadableFolder(const int&, const std::string&, Reason reason, const platform::SystemError& error) {
        unreadable.emplace_back(reason, error.code);
    }
};

TEST(FolderWalk, AVeryDeepTreeNeedsNoDeepStack) {
    testing::TempTree t;
    chain(t, 2000);
    FolderWalk walk(FolderWalkOptions{});
    DepthCounter counter;
    ASSERT_TRUE(walk.walk(t.root(), 0, counter, never));
    EXPECT_EQ(counter.deepest, 2000);
    EXPECT_TRUE(counter.unreadable.empty());
}

TEST(FolderWalk, RunningOutOfDescriptorsIsAReadError) {
    testing::TempTree t;
    chain(t, 200);
    // The limit is lowered in a child so that the test process keeps its own.
    pid_t pid = ::fork();
    if (pid == 0) {
        // The hard limit drops with the soft one, so an unprivileged child can't raise it again.
        // 64 descriptors are too few for the 200 levels.
        rlimit limit{64, 64};
        ::setrlimit(RLIMIT_NOFILE, &limit);
        FolderWalk walk(FolderWalkOptions{});
        DepthCounter counter;
        // _exit leaves without running destructors, so the child's copy of the tree object does no
        // clean-up.
        if (!walk.walk(t.root(), 0, counter, never)) ::_exit(1);
        // Each level has a single folder, so the first one that fails to open ends the descent:
        // one report, and "bottom" is never seen.
        if (counter.unreadable.size() != 1) ::_exit(2);
        if (counter.unreadable[0] != std::pair(Reason::readError, EMFILE)) ::_exit(3);
        ::_exit(counter.deepest == 0 ? 0 : 4);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal has no exit status to read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(FolderWalk, ThrottlesTheThreadOnlyWhileItWalks) {
    testing::TempTree t;
    t.folder("a");
    int before = platform::threadDiskPriority();
    struct Probe {
        using Folder = int;
        int seen = -1;
        std::optional<int> visit(const FolderWalkEntry&, const int&, const std::string&) {
            // Sampled inside the callback, as the priority is back to its old value once walk
            // returns. The folder "a" makes sure there is a visit.
            seen = platform::threadDiskPriority();
            return 0;
        }
        void unreadableFolder(const int&, const std::string&, Reason, const platform::SystemError&) {}
    } probe;
    FolderWalk walk(FolderWalkOptions{false, {}, true});
    ASSERT_TRUE(walk.walk(t.root(), 0, probe, never));
    EXPECT_EQ(probe.seen, platform::throttledDiskPriority());
    EXPECT_EQ(platform::threadDiskPriority(), before);
}

}  // namespace
}  // namespace scanner
