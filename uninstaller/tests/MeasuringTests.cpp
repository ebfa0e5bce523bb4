/*
 * Measures real files and folders and compares the results with what lstat reports, then checks
 * the background work queues. The measuring test covers plain files, a nested folder with a hard
 * link, an empty folder, a symbolic link and a missing path. The queue test uses latches to hold
 * one lane while the other is tried, so its outcome does not rest on sleeps.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <latch>

#include "support/testing/TempFolder.h"
#include "uninstaller/ItemMeasurer.h"

namespace uninstaller {
namespace {

using node_model::NodeKind;
using node_model::NodeSizes;
using support::testing::TempFolder;

// Gives the sizes of one item alone, without contents and without following a link. st_blocks
// counts units of 512 bytes, so 8 blocks are 4096 allocated bytes.
NodeSizes own(const std::string& path) {
    struct stat info = {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return {static_cast<std::uint64_t>(info.st_blocks) * 512, static_cast<std::uint64_t>(info.st_size), 0};
}

TEST(ItemMeasurer, MeasuresItemsByThemselvesOrWithTheirContents) {
    TempFolder folder;
    const auto file = folder.write("file", std::string(3000, 'x'));
    struct stat info = {};
    ASSERT_EQ(::lstat(file.c_str(), &info), 0);
    // Allocation depends on the file system, so the fixed figures are compared only where 3000
    // bytes take exactly 8 blocks.
    if (info.st_blocks == 8) {
        // For a plain file the kind passed in makes no difference to the result.
        for (auto kind : {NodeKind::file, NodeKind::directory, NodeKind::other})
            EXPECT_EQ(ItemMeasurer::measure(file, kind, true), (NodeSizes{4096, 3000, 0}));
    }
    std::filesystem::create_directories(folder.file("dir/sub"));
    const auto a = folder.write("dir/a", std::string(5000, 'a'));
    const auto b = folder.write("dir/sub/b", std::string(100, 'b'));
    ASSERT_EQ(::link(a.c_str(), folder.file("dir/sub/a-again").c_str()), 0);  // counted once
    const auto dir = folder.file("dir");
    const NodeSizes expected{
        own(dir).allocated + own(folder.file("dir/sub")).allocated + own(a).allocated + own(b).allocated,
        // The walk gives a folder inside no logical bytes of its own, as the scanner does.
        own(dir).logical + 5000 + 100, 0};
    EXPECT_EQ(ItemMeasurer::measure(dir, NodeKind::directory, false), expected);
    // Here the kind does matter: passed as a file, the folder is measured alone and its contents
    // are not added.
    EXPECT_EQ(ItemMeasurer::measure(dir, NodeKind::file, false), own(dir));  // a folder passed as a file

    std::filesystem::create_directories(folder.file("empty"));
    EXPECT_EQ(ItemMeasurer::measure(folder.file("empty"), NodeKind::directory, true), own(folder.file("empty")));

    ASSERT_EQ(::symlink(dir.c_str(), folder.file("link").c_str()), 0);
    // The link itself is measured even when called a directory, so the contents of dir are not
    // counted through it.
    EXPECT_EQ(ItemMeasurer::measure(folder.file("link"), NodeKind::directory, true), own(folder.file("link")));
    // A path that cannot be found gives no value, which differs from a size of zero.
    EXPECT_FALSE(ItemMeasurer::measure(folder.file("missing"), NodeKind::file, true));
}

TEST(UninstallerIO, LanesRunInOrderOneAtATimeAndIndependently) {
    using UninstallerIO::Lane;
    // The first latch reports that the background closure is running; the second keeps it there
    // until the test lets it go.
    std::latch firstStarted(1), release(1);
    std::atomic<bool> firstRunning{false};
    std::atomic<bool> overlapped{false};
    auto first = UninstallerIO::run(Lane::background, [&] {
        firstRunning = true;
        firstStarted.count_down();
        release.wait();
        firstRunning = false;
        return 1;
    });
    auto second = UninstallerIO::run(Lane::background, [&] {
        // Samples whether the first closure is still inside its body. That would be true if the
        // lane let two closures run together.
        overlapped = firstRunning.load();
        return 2;
    });
    // Without this wait the other lane might be tried before the background lane is blocked, and
    // the check would prove nothing.
    firstStarted.wait();
    // The other lane is not held up by the blocked background closure.
    EXPECT_EQ(UninstallerIO::run(Lane::waitedFor, [] { return std::string("done"); }).get(), "done");
    // Must come before first.get(), which would otherwise wait for ever on a closure that is
    // itself waiting for this latch.
    release.count_down();
    EXPECT_EQ(first.get(), 1);
    EXPECT_EQ(second.get(), 2);
    EXPECT_FALSE(overlapped.load());
    EXPECT_EQ(UninstallerIO::queue(Lane::waitedFor).name(), "Uninstaller.io");
    EXPECT_EQ(UninstallerIO::queue(Lane::background).name(), "Uninstaller.io.background");
}

}  // namespace
}  // namespace uninstaller
