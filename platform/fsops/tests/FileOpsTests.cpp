/*
 * Checks the file calls against a real file system, comparing their answers with plain system
 * calls or fixed values. Each fixture test gets a fresh folder under /tmp, as a path for setting
 * things up and as an open descriptor for the calls that take names relative to a folder. Denied
 * access is tried as another user, because root passes write checks whatever the mode bits say.
 * Giving a file to another owner needs a privileged process.
 */
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/fsops/FileOps.h"
#include "support/testing/AsNobody.h"
#include "support/testing/InodeFlags.h"

namespace platform {
namespace {

using support::testing::exitCodeAsNobody;
using support::testing::setInodeFlags;

namespace fs = std::filesystem;

class FileOpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the Xs, so the pattern has to be a writable array and
        // not a literal.
        char pattern[] = "/tmp/fileops-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
        folder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder, 0);
    }
    void TearDown() override {
        // Immutable and append-only files cannot be deleted, so the flags go before remove_all.
        // Most tests make neither file, which is why the result is not looked at.
        for (const char* name : {"locked", "appending"}) setInodeFlags(root / name, 0);
        ::close(folder);
        fs::remove_all(root);
    }
    fs::path root;
    int folder = -1;
};

TEST_F(FileOpsTest, StatusOfEntriesWithoutFollowingLinks) {
    std::ofstream(root / "file") << "12345";
    fs::create_directory(root / "dir");
    // The link points to a folder, so a status that followed it would say directory and fail the
    // case below.
    fs::create_symlink(root / "dir", root / "link");
    ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0600), 0);
    // The access time is left alone. A quarter second is exact in binary, so modified() can be
    // compared with 1700000000.25 without rounding.
    timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 250000000}};
    ASSERT_EQ(::utimensat(folder, "file", times, 0), 0);

    struct Case {
        const char* name;
        ItemStatus::Type type;
    } cases[] = {{"file", ItemStatus::Type::regular},
                 {"dir", ItemStatus::Type::directory},
                 {"link", ItemStatus::Type::symlink},
                 {"fifo", ItemStatus::Type::other}};
    for (const auto& c : cases) {
        auto status = statusAt(folder, c.name);
        ASSERT_TRUE(status) << c.name;
        EXPECT_EQ(status->type, c.type) << c.name;
        EXPECT_FALSE(status->immutable || status->appendOnly || status->dataless) << c.name;
    }
    auto fileStatus = statusAt(folder, "file");
    ASSERT_TRUE(fileStatus);
    const ItemStatus& file = *fileStatus;
    EXPECT_EQ(file.size, 5);
    EXPECT_DOUBLE_EQ(file.modified(), 1700000000.25);
    // lstat serves as an independent witness for the inode and device numbers.
    struct stat st {};
    ASSERT_EQ(::lstat((root / "file").c_str(), &st), 0);
    EXPECT_EQ(file.inode, st.st_ino);
    EXPECT_EQ(file.device, st.st_dev);

    EXPECT_EQ(statusAt(folder, "absent").error(), (SystemError{"statx", "absent", ENOENT}));
    // A regular file stands where a folder is needed, which gives ENOTDIR and not ENOENT.
    EXPECT_EQ(statusAt(folder, "file/below").error(), (SystemError{"statx", "file/below", ENOTDIR}));

    auto self = statusOf(folder);
    ASSERT_TRUE(self);
    EXPECT_EQ(self->type, ItemStatus::Type::directory);
    // mkdtemp makes its folder with mode 0700.
    EXPECT_EQ(self->permissions, 0700);
}

TEST_F(FileOpsTest, ImmutableAndAppendOnlyAttributes) {
    std::ofstream(root / "locked") << "x";
    std::ofstream(root / "appending") << "x";
    // Setting these flags takes privilege and a file system that keeps them. If just the first one
    // could be set, TearDown still runs after the skip and clears it.
    if (!setInodeFlags(root / "locked", FS_IMMUTABLE_FL) || !setInodeFlags(root / "appending", FS_APPEND_FL)) {
        GTEST_SKIP() << "this file system or process cannot set inode flags";
    }
    auto lockedStatus = statusAt(folder, "locked");
    auto appendingStatus = statusAt(folder, "appending");
    ASSERT_TRUE(lockedStatus);
    ASSERT_TRUE(appendingStatus);
    const ItemStatus& locked = *lockedStatus;
    const ItemStatus& appending = *appendingStatus;
    // Each file is checked for the flag it has and for the one it lacks, so two swapped attribute
    // bits would show.
    EXPECT_TRUE(locked.immutable);
    EXPECT_FALSE(locked.appendOnly);
    EXPECT_TRUE(appending.appendOnly);
    EXPECT_FALSE(appending.immutable);
}

TEST_F(FileOpsTest, AccessIsJudgedForTheEffectiveUser) {
    std::ofstream(root / "mine") << "x";
    // The folder starts as 0700, which would keep the other user from reaching anything in it;
    // 0755 lets others search it but not write.
    ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
    ASSERT_EQ(::chmod((root / "mine").c_str(), 0644), 0);
    fs::create_symlink("/nonexistent", root / "dangling");
    EXPECT_TRUE(effectiveAccessAt(folder, ".", W_OK | X_OK, false));
    EXPECT_TRUE(effectiveAccessAt(folder, "mine", W_OK, true));
    // Following the link leads to nothing, so access is refused although the link itself exists.
    EXPECT_FALSE(effectiveAccessAt(folder, "dangling", R_OK, false));
    EXPECT_FALSE(effectiveAccessAt(folder, "absent", R_OK, true));

    // Another user may search but not write the folder, and may read but not write the file.
    int fd = folder;
    // The exit code 0 stands for the expected answer: where access must be refused the lambda
    // turns true into 1, and where it must be granted it turns true into 0.
    EXPECT_EQ(exitCodeAsNobody([fd] { return effectiveAccessAt(fd, ".", W_OK | X_OK, false) ? 1 : 0; }), 0);
    EXPECT_EQ(exitCodeAsNobody([fd] { return effectiveAccessAt(fd, ".", X_OK, false) ? 0 : 1; }), 0);
    EXPECT_EQ(exitCodeAsNobody([fd] { return effectiveAccessAt(fd, "mine", W_OK, true) ? 1 : 0; }), 0);
    EXPECT_EQ(exitCodeAsNobody([fd] { return effectiveAccessAt(fd, "mine", R_OK, true) ? 0 : 1; }), 0);
}

// A link is refused both as the last component and in the middle of the path; O_NOFOLLOW alone
// would catch just the last. The paths begin with /tmp, so the opening cases also need /tmp itself
// to be a real folder.
TEST_F(FileOpsTest, OpeningAFolderRefusesLinksAnywhereInThePath) {
    fs::create_directories(root / "real/inner");
    std::ofstream(root / "file") << "x";
    fs::create_symlink(root / "real", root / "link");
    struct Case {
        fs::path path;
        int error;  // 0: opens
    } cases[] = {
        {root / "real/inner", 0},       {root / "real", 0},        {root / "link", ELOOP},
        {root / "link/inner", ELOOP},   {root / "absent", ENOENT}, {root / "file", ENOTDIR},
        {root / "file/below", ENOTDIR},
    };
    for (const auto& c : cases) {
        auto opened = openFolderRefusingLinks(c.path.string());
        if (c.error == 0) {
            ASSERT_TRUE(opened) << c.path;
            EXPECT_TRUE(::fcntl(opened->get(), F_GETFD) & FD_CLOEXEC) << c.path;
        } else {
            ASSERT_FALSE(opened) << c.path;
            // The error carries the whole path as given, not the component that stopped the walk.
            EXPECT_EQ(opened.error(), (SystemError{"open", c.path.string(), c.error}));
        }
    }
}

TEST_F(FileOpsTest, NewFilesAreMadeExclusivelyAndLinesAppendedWhole) {
    // 65534 differs from the user running the test, so the owner check below proves that the file
    // was really given away.
    auto made = writeNewFileAt(folder, "record", "text", 0600, FileOwner{65534, 65534});
    ASSERT_TRUE(made) << made.error().description();
    struct stat status {};
    ASSERT_EQ(::stat((root / "record").c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    auto again = writeNewFileAt(folder, "record", "other", 0600);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), (SystemError{"open", "record", EEXIST}));
    ASSERT_EQ(::symlink("record", (root / "link").c_str()), 0);
    // Exclusive creation does not look through a link: the name is taken, so the answer is EEXIST
    // whatever the link points to.
    auto overLink = writeNewFileAt(folder, "link", "x", 0600);
    ASSERT_FALSE(overLink);
    EXPECT_EQ(overLink.error().code, EEXIST);

    // A line cut short stays on a line of its own; a whole last line is followed directly.
    std::ofstream(root / "journal") << "{\"cut";
    auto journal = openForAppending(folder, "journal", 0600);
    ASSERT_TRUE(journal);
    ASSERT_TRUE(appendLine(journal->get(), "one\n"));
    ASSERT_TRUE(appendLine(journal->get(), "two\n"));
    std::ifstream read(root / "journal");
    const std::string text((std::istreambuf_iterator<char>(read)), std::istreambuf_iterator<char>());
    // The torn piece ends in "t", so a line feed goes before "one"; after that the last byte is a
    // line feed and "two" follows directly.
    EXPECT_EQ(text, "{\"cut\none\ntwo\n");
    // An empty file gets no line feed before its first line.
    auto empty = openForAppending(folder, "empty", 0600);
    ASSERT_TRUE(empty);
    EXPECT_EQ(lastByteOf(empty->get()), std::optional<char>());
    ASSERT_TRUE(appendLine(empty->get(), "first\n"));
    EXPECT_EQ(lastByteOf(empty->get()), std::optional<char>('\n'));
    // writeOnce adds no line feed of its own, so the last byte becomes the "d" of "second".
    EXPECT_EQ(writeOnce(empty->get(), "second"), std::size_t{6});
    EXPECT_EQ(lastByteOf(empty->get()), std::optional<char>('d'));
    // The link's target exists, so an open that followed it would succeed; ELOOP shows that the
    // link itself was refused.
    auto throughLink = openForAppending(folder, "link", 0600);
    ASSERT_FALSE(throughLink);
    EXPECT_EQ(throughLink.error().code, ELOOP);
}

TEST(FileOps, NoCloudItemsHere) {
    EXPECT_FALSE(isUbiquitousItem("/tmp"));
}

}  // namespace
}  // namespace platform
