/*
 * Runs the restore file calls against real folders and checks both their results and what is left
 * on disk. Each test builds its own tree under a TempFolder, whose destructor deletes it when the
 * test ends. The folder chain tests cover creation, links and ownership; the others cover removing
 * trees and reading an entry's stamp.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/restore/RestoreCalls.h"

namespace fs = std::filesystem;

namespace {

struct TempFolder {
    fs::path path;
    TempFolder() {
        // mkdtemp writes the chosen name over the X characters, so the pattern must be a writable
        // array and not a string literal.
        char pattern[] = "/tmp/pardle-restore-XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~TempFolder() {
        // The error code overload keeps a failed removal from throwing out of the destructor,
        // which would end the program.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

void writeFile(const fs::path& path) {
    std::ofstream(path) << "x";
}

TEST(PutBackFolderChain, CreatesMissingFoldersAndRefusesLinks) {
    TempFolder temp;
    fs::create_directories(temp.path / "real");
    fs::create_directory_symlink(temp.path / "real", temp.path / "link");
    writeFile(temp.path / "file");

    struct Case {
        std::string relative;
        int error;           // 0: opened
        std::string failed;  // the folder the failure names
    };
    // An error names the component where the walk stopped, not the path asked for: "file/below"
    // fails with ENOTDIR on "file", and "link/inside" with ELOOP on "link".
    const Case cases[] = {
        {"a/b/c", 0, ""},
        {"real", 0, ""},
        {"link/inside", ELOOP, "link"},
        {"link", ELOOP, "link"},
        {"file/below", ENOTDIR, "file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.relative);
        auto folder = platform::openOrCreateFolderChain((temp.path / c.relative).string());
        if (c.error == 0) {
            ASSERT_TRUE(folder) << folder.error().description();
            EXPECT_TRUE(folder->valid());
            EXPECT_TRUE(fs::is_directory(temp.path / c.relative));
        } else {
            ASSERT_FALSE(folder);
            EXPECT_EQ(folder.error(), (platform::SystemError{"open", (temp.path / c.failed).string(), c.error}));
        }
    }
    // Nothing was created through the link.
    EXPECT_FALSE(fs::exists(temp.path / "real" / "inside"));
}

TEST(PutBackFolderChain, RefusesAnotherUsersFolderThatOthersMayWriteTo) {
    TempFolder temp;
    const uid_t other = 65534;
    fs::create_directories(temp.path / "shared" / "inside");
    ASSERT_EQ(::chown((temp.path / "shared").c_str(), other, other), 0);
    ASSERT_EQ(::chmod((temp.path / "shared").c_str(), 0777), 0);
    const std::string path = (temp.path / "shared" / "inside").string();

    // The user asked for is not the owner of "shared", and mode 0777 lets others write there, so
    // the walk must stop at that folder although "inside" exists below it.
    auto refused = platform::openOrCreateFolderChainFor(path, ::getuid() + 1);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), (platform::SystemError{"open", (temp.path / "shared").string(), EPERM}));
    // Its owner's own folder, and a folder others may not write to, are used.
    EXPECT_TRUE(platform::openOrCreateFolderChainFor(path, other));
    // Only the write bits for group and others are dropped, so the same user that was refused now
    // gets through.
    ASSERT_EQ(::chmod((temp.path / "shared").c_str(), 0755), 0);
    EXPECT_TRUE(platform::openOrCreateFolderChainFor(path, ::getuid() + 1));
}

TEST(EmptyTrashRemoval, RemovesTreesWithoutFollowingLinks) {
    TempFolder temp;
    fs::create_directories(temp.path / "outside");
    writeFile(temp.path / "outside" / "keep");
    fs::create_directories(temp.path / "trash" / "tree" / "deep");
    writeFile(temp.path / "trash" / "tree" / "deep" / "f");
    // Both links lead to "outside", one nested in the tree and one removed directly. Following
    // either could delete "keep", which the last check looks for.
    fs::create_directory_symlink(temp.path / "outside", temp.path / "trash" / "tree" / "link");
    fs::create_directory_symlink(temp.path / "outside", temp.path / "trash" / "toplink");

    int trash = ::open((temp.path / "trash").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(trash, 0);
    EXPECT_TRUE(platform::removeTreeAt(trash, "tree"));
    EXPECT_TRUE(platform::removeTreeAt(trash, "toplink"));
    // A name that does not exist is reported as an error and not taken as already removed.
    auto absent = platform::removeTreeAt(trash, "absent");
    ASSERT_FALSE(absent);
    EXPECT_EQ(absent.error().code, ENOENT);
    // An empty listing proves that the tree and the top link are gone as entries of the folder.
    auto names = platform::namesInFolder(trash);
    ::close(trash);
    ASSERT_TRUE(names.has_value());
    EXPECT_TRUE(names->empty());
    EXPECT_TRUE(fs::exists(temp.path / "outside" / "keep"));
}

TEST(CleanupRecoveryStamp, ReadsTypeInodeAndTimes) {
    TempFolder temp;
    writeFile(temp.path / "f");
    fs::create_directory(temp.path / "d");
    auto fileStamp = platform::stampAt(AT_FDCWD, (temp.path / "f").c_str());
    auto folderStamp = platform::stampAt(AT_FDCWD, (temp.path / "d").c_str());
    ASSERT_TRUE(fileStamp);
    ASSERT_TRUE(folderStamp);
    const platform::ObjectStamp& file = *fileStamp;
    const platform::ObjectStamp& folder = *folderStamp;
    // lstat gives a separate reading of the same file to compare the inode and device with.
    struct stat status {};
    ASSERT_EQ(::lstat((temp.path / "f").c_str(), &status), 0);
    EXPECT_EQ(file.type, S_IFREG);
    EXPECT_EQ(folder.type, S_IFDIR);
    EXPECT_EQ(file.inode, status.st_ino);
    EXPECT_EQ(file.device, status.st_dev);
    // Holds with or without a recorded birth time, since the change time takes its place.
    EXPECT_GT(file.createdNoLaterThan(), 0);
    auto none = platform::stampAt(AT_FDCWD, (temp.path / "absent").c_str());
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error(), (platform::SystemError{"statx", (temp.path / "absent").string(), ENOENT}));
}

}  // namespace
