// Clones on a real reflink file system: a small XFS image mounted through a loop device. Skips
// itself where the machine does not allow loop mounts (or has no mkfs.xfs).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/files/FileCalls.h"
#include "scanner/CloneSelfTest.h"
#include "scanner/DiskScanner.h"
#include "scanner/tests/Fixtures.h"

namespace scanner {
namespace {

using node_model::NodeFlags;

// A fatal assertion ends this helper only and the calling test carries on. The data is synced
// before the file is closed, because XFS may put off choosing blocks and the tests compare
// allocated sizes.
void writeFile(const std::string& path, const std::string& bytes) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::fsync(fd);
    ::close(fd);
}

// An XFS file system with reflinks, in a sparse image file, mounted below a temporary folder.
class XfsVolume {
public:
    // Works through the requirements in order and stops at the first one that fails, leaving the
    // reason in problem_. An empty problem_ therefore means that the volume is mounted and usable.
    explicit XfsVolume(const testing::TempTree& t) : image_(t.path("volume.img")), mountPoint_(t.path("mnt")) {
        if (::geteuid() != 0) {
            problem_ = "mounting a loop device needs root";
            return;
        }
        if (std::system("command -v mkfs.xfs >/dev/null 2>&1") != 0) {
            problem_ = "mkfs.xfs is not installed (the xfsprogs package)";
            return;
        }
        ::mkdir(mountPoint_.c_str(), 0755);
        // The image is sparse, so its 320 MiB take up little real space. The && keeps mkfs.xfs
        // from running when truncate fails, and reflink=1 turns on the block sharing that the
        // clones need.
        if (std::system(("truncate -s 320M '" + image_ + "' && mkfs.xfs -q -m reflink=1 '" + image_ + "'").c_str()) !=
            0) {
            problem_ = "mkfs.xfs could not make the image";
            return;
        }
        if (std::system(("mount -o loop '" + image_ + "' '" + mountPoint_ + "' 2>/dev/null").c_str()) != 0) {
            problem_ = "loop mounts are not allowed on this machine";
            return;
        }
        // Set only after the mount succeeded, so the destructor never unmounts something that this
        // object did not mount.
        mounted_ = true;
    }
    // Unmounts before the image is unlinked. In the test the volume is declared after the
    // temporary tree, so it is destroyed first, while the mount point's parent folder still
    // exists.
    ~XfsVolume() {
        if (mounted_) (void)std::system(("umount '" + mountPoint_ + "'").c_str());
        ::unlink(image_.c_str());
    }
    const std::string& problem() const { return problem_; }
    std::string path(const std::string& relative) const { return mountPoint_ + "/" + relative; }
    const std::string& root() const { return mountPoint_; }

private:
    std::string image_, mountPoint_, problem_;
    bool mounted_ = false;
};

TEST(CloneVolume, ReflinkedFilesOnXfsAreCountedOnce) {
    testing::TempTree t;
    XfsVolume volume(t);
    // The skip leaves the test at once, so nothing below writes into the bare mount point folder
    // when no volume is mounted there.
    if (!volume.problem().empty()) GTEST_SKIP() << "no XFS volume to test clones on: " << volume.problem();

    ::mkdir(volume.path("data").c_str(), 0755);
    writeFile(volume.path("data/original"), std::string(1 << 20, 'c'));
    // This file shares no blocks and serves as the control: its flag must stay clear and its size
    // must count in full in both modes.
    writeFile(volume.path("data/plain"), std::string(64 << 10, 'p'));
    ASSERT_TRUE(platform::cloneFile(volume.path("data/original"), volume.path("data/clone")));
    ::sync();

    // The self-test clones with FICLONE and reads the facts back through the scanner's reader.
    auto selfTest = CloneSelfTest::run(volume.root());
    EXPECT_TRUE(selfTest.passed) << selfTest.detail;

    ScanEnvironment environment = ScanEnvironment::standard();
    // Replaces one hook of the standard environment, so that the scanner's decision about clones
    // rests on the XFS volume being scanned. The lambda refers to volume, which outlives both
    // scans.
    environment.cloneSelfTestPassed = [&] { return CloneSelfTest::run(volume.root()).passed; };
    for (bool countsOnce : {true, false}) {
        ScanOptions options{.threadCount = 2, .countsClonesOnce = countsOnce};
        // Scans data rather than the root of the volume, so the totals below cover the three files
        // and nothing else on the file system.
        auto outcome = DiskScanner::scan(volume.path("data"), options, {}, environment);
        ASSERT_TRUE(outcome) << outcome.error().message();
        const auto& tree = outcome->tree;
        auto original = *tree.nodeAtPath(volume.path("data/original"));
        auto clone = *tree.nodeAtPath(volume.path("data/clone"));
        auto plain = *tree.nodeAtPath(volume.path("data/plain"));
        // The flag says that blocks are shared, not how they are counted, so it is expected in
        // both modes.
        EXPECT_TRUE(tree.flags(original).contains(NodeFlags::sharesBlocks));
        EXPECT_TRUE(tree.flags(clone).contains(NodeFlags::sharesBlocks));
        EXPECT_FALSE(tree.flags(plain).contains(NodeFlags::sharesBlocks));
        // The clone's size is fixed at 1 MiB, 1048576 bytes, but the plain file's allocation is
        // taken from the scan itself, so the totals do not depend on how XFS rounds it.
        const std::uint64_t one = 1u << 20, plainSize = tree.sizes(plain).allocated;
        const auto& counts = outcome->info.counts;
        if (countsOnce) {
            EXPECT_EQ(outcome->info.cloneAccounting, node_model::CloneAccounting::countedOnce);
            EXPECT_EQ(counts.cloneDuplicates, 1);
            EXPECT_EQ(counts.cloneBytesCountedOnce, one);
            // Whichever was met first carries the blocks; the other keeps its logical size only.
            std::uint64_t counted = tree.sizes(original).allocated + tree.sizes(clone).allocated;
            EXPECT_EQ(counted, one);
            // Comparing two booleans for inequality means that exactly one of the files is marked
            // as the duplicate, without saying which.
            EXPECT_NE(tree.flags(original).contains(NodeFlags::cloneDuplicate),
                      tree.flags(clone).contains(NodeFlags::cloneDuplicate));
            EXPECT_EQ(tree.sizes(clone).logical, one);
            // The total is 1048576 bytes plus the plain file. XFS keeps such a short folder
            // listing inside the inode, so the folder itself adds no blocks.
            EXPECT_EQ(tree.sizes(node_model::NodeID::root).allocated, one + plainSize);
        } else {
            EXPECT_EQ(outcome->info.cloneAccounting, node_model::CloneAccounting::countedPerPath);
            EXPECT_EQ(counts.cloneDuplicates, 0);
            EXPECT_EQ(tree.sizes(original).allocated, one);
            EXPECT_EQ(tree.sizes(clone).allocated, one);
            // Per path, both names carry the full megabyte: 2097152 bytes plus the plain file,
            // although the disk holds the shared blocks once.
            EXPECT_EQ(tree.sizes(node_model::NodeID::root).allocated, 2 * one + plainSize);
        }
    }
}

}  // namespace
}  // namespace scanner
