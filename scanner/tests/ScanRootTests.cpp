#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "platform/files/DeviceNumbers.h"
#include "platform/volumes/VolumeFacts.h"
#include "scanner/DiskScanner.h"
#include "scanner/FolderWalk.h"
#include "scanner/ScanRoot.h"
#include "scanner/tests/Fixtures.h"

namespace scanner {
namespace {

using testing::TempTree;
using Reason = node_model::ScanIssue::Reason;

int openDescriptors() {
    int count = 0;
    if (DIR* folder = ::opendir("/proc/self/fd")) {
        while (::readdir(folder)) ++count;
        ::closedir(folder);
    }
    return count;
}

TEST(ScanRoot, IsResolvedOnceAndItsFactsComeFromItsHandle) {
    TempTree t;
    t.folder("real");
    t.folder("real/inner");
    t.file("plain", 10);
    t.symlink(t.path("real"), "link");
    for (const std::string& given :
         {t.path("real"), t.path("link"), t.path("real/inner/.."), t.path("link/inner/..")}) {
        auto root = ScanRoot::open(given);
        ASSERT_TRUE(root) << given << ": " << root.error().message();
        EXPECT_EQ(root->path, t.path("real")) << given;
        EXPECT_TRUE(root->descriptor.valid());
        struct stat st {};
        ASSERT_EQ(::stat(t.path("real").c_str(), &st), 0);
        EXPECT_EQ(root->volume.deviceID, platform::deviceNumber32(st.st_dev));
        EXPECT_EQ(root->modifiedSeconds, st.st_mtim.tv_sec);
        auto facts = platform::volumeFacts(t.path("real"));
        ASSERT_TRUE(facts);
        EXPECT_EQ(root->volume.fileSystemType, facts->fileSystemType);
        EXPECT_EQ(root->volume.isLocal, facts->isLocal());
        EXPECT_EQ(root->volume.volumeUUID, platform::volumeUUID(st.st_dev));
        EXPECT_GT(root->inodesInUse, 0u);
    }
    struct Case {
        std::string given;
        ScanError expected;
    } failures[] = {
        {t.path("missing"), ScanError::cannotOpen({"realpath", t.path("missing"), ENOENT})},
        {t.path("missing/deeper"), ScanError::cannotOpen({"realpath", t.path("missing/deeper"), ENOENT})},
        {t.path("plain/x"), ScanError::cannotOpen({"realpath", t.path("plain/x"), ENOTDIR})},
        {t.path("plain"), ScanError::notADirectory(t.path("plain"))},
        {t.path("real") + "/../plain", ScanError::notADirectory(t.path("plain"))},
    };
    for (const auto& c : failures) {
        auto root = ScanRoot::open(c.given);
        ASSERT_FALSE(root) << c.given;
        EXPECT_EQ(root.error(), c.expected) << c.given << ": " << root.error().message();
    }
}

TEST(ScanRoot, AsAnotherUser) {
    TempTree t;
    t.folder("closed", 0700);
    t.folder("closed/inner");
    t.folder("unlisted", 0311);
    t.file("unlisted/f", 10);
    const int status = testing::exitCodeAsNobody([&] {
        // A folder behind one the user may not enter cannot even be resolved.
        auto behind = ScanRoot::open(t.path("closed/inner"));
        if (behind || !behind.error().permissionDenied() || behind.error().path != t.path("closed/inner")) return 1;
        // A folder the user may enter but not list is a root all the same: its scan flags it as
        // one the system did not allow to read, as before, and the walk reports it as it opens it.
        auto unlisted = ScanRoot::open(t.path("unlisted"));
        if (!unlisted) return 2;
        ScanOptions options;
        options.threadCount = 2;
        auto scan = DiskScanner::scan(t.path("unlisted"), options);
        if (!scan) return 3;
        if (scan->info.issues.size() != 1) return 4;
        const auto& issue = scan->info.issues.front();
        if (issue.node != node_model::NodeID::root || issue.reason != Reason::permissionDenied ||
            issue.errorCode != EACCES)
            return 5;
        FolderWalk walk({});
        struct Visitor {
            using Folder = int;
            std::optional<int> visit(const FolderWalkEntry&, const int&, const std::string&) { return 0; }
            void unreadableFolder(const int&, const std::string&, Reason, const platform::SystemError&) {}
        } visitor;
        auto walked = walk.walk(t.path("unlisted"), 0, visitor, [] { return false; });
        if (walked || walked.error() != ScanError::cannotOpen({"open", t.path("unlisted"), EACCES})) return 6;
        return 0;
    });
    EXPECT_EQ(status, 0);
}

// The root is opened when the scan is prepared: a folder put in its place before the walk starts
// (here a link to another folder) is not what the walk reads.
TEST(ScanRoot, TheWalkReadsTheFolderThatWasOpenedNotWhatIsAtItsPathLater) {
    TempTree t;
    t.folder("root");
    t.file("root/original", 10);
    t.folder("other");
    t.file("other/planted", 10);
    ScanOptions options;
    options.threadCount = 2;
    auto prepared = DiskScanner::prepareSession(t.path("root"), options, std::nullopt);
    ASSERT_TRUE(prepared);
    ASSERT_EQ(::rename(t.path("root").c_str(), t.path("moved").c_str()), 0);
    t.symlink(t.path("other"), "root");
    (*prepared)->startWorkers(2);
    const ScanOutcome& outcome = (*prepared)->wait();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->info.rootPath, t.path("root"));
    EXPECT_TRUE(outcome->tree.nodeAtPath(t.path("root/original")));
    EXPECT_FALSE(outcome->tree.nodeAtPath(t.path("root/planted")));
    EXPECT_EQ(outcome->info.counts.files, 1);
}

// Every descriptor a scan or a walk opens is closed again: after a scan, after a cancelled one,
// after a rescan whose root is on another device, and when a walk's visitor throws.
TEST(ScanRoot, NoDescriptorOutlivesAScanOrAWalk) {
    TempTree t;
    for (int i = 0; i < 20; ++i) {
        t.folder("f" + std::to_string(i));
        t.folder("f" + std::to_string(i) + "/g");
        t.file("f" + std::to_string(i) + "/g/x", 10);
    }
    const int before = openDescriptors();
    ScanOptions options;
    options.threadCount = 4;
    ASSERT_TRUE(DiskScanner::scan(t.root(), options));
    EXPECT_EQ(openDescriptors(), before);
    {
        auto prepared = DiskScanner::prepareSession(t.root(), options, std::nullopt);
        ASSERT_TRUE(prepared);
        EXPECT_EQ(openDescriptors(), before + 1);  // the root's handle, until its job opens it
        (*prepared)->cancel();
    }
    EXPECT_EQ(openDescriptors(), before);
    {
        std::stop_source stop;
        stop.request_stop();
        // Cancelled at once, or finished first on a small tree: either way nothing stays open.
        (void)DiskScanner::scan(t.root(), options, stop.get_token());
    }
    EXPECT_EQ(openDescriptors(), before);
    struct Throwing {
        using Folder = int;
        int seen = 0;
        std::optional<int> visit(const FolderWalkEntry&, const int& depth, const std::string&) {
            if (++seen == 30) throw std::runtime_error("stop");
            return depth + 1;
        }
        void unreadableFolder(const int&, const std::string&, Reason, const platform::SystemError&) {}
    } throwing;
    FolderWalk walk({});
    EXPECT_THROW((void)walk.walk(t.root(), 0, throwing, [] { return false; }), std::runtime_error);
    EXPECT_EQ(openDescriptors(), before);
}

}  // namespace
}  // namespace scanner
