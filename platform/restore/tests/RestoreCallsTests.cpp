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
        char pattern[] = "/tmp/pardle-restore-XXXXXX";
        path = ::mkdtemp(pattern);
    }
    ~TempFolder() {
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
        int error;  // 0: opened
    };
    const Case cases[] = {
        {"a/b/c", 0}, {"real", 0}, {"link/inside", ELOOP}, {"link", ELOOP}, {"file/below", ENOTDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.relative);
        errno = 0;
        int fd = platform::openOrCreateFolderChain((temp.path / c.relative).string());
        if (c.error == 0) {
            ASSERT_GE(fd, 0);
            ::close(fd);
            EXPECT_TRUE(fs::is_directory(temp.path / c.relative));
        } else {
            EXPECT_EQ(fd, -1);
            EXPECT_EQ(errno, c.error);
        }
    }
    // Nothing was created through the link.
    EXPECT_FALSE(fs::exists(temp.path / "real" / "inside"));
}

TEST(EmptyTrashRemoval, RemovesTreesWithoutFollowingLinks) {
    TempFolder temp;
    fs::create_directories(temp.path / "outside");
    writeFile(temp.path / "outside" / "keep");
    fs::create_directories(temp.path / "trash" / "tree" / "deep");
    writeFile(temp.path / "trash" / "tree" / "deep" / "f");
    fs::create_directory_symlink(temp.path / "outside", temp.path / "trash" / "tree" / "link");
    fs::create_directory_symlink(temp.path / "outside", temp.path / "trash" / "toplink");

    int trash = ::open((temp.path / "trash").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(trash, 0);
    EXPECT_EQ(platform::removeTreeAt(trash, "tree"), 0);
    EXPECT_EQ(platform::removeTreeAt(trash, "toplink"), 0);
    EXPECT_EQ(platform::removeTreeAt(trash, "absent"), ENOENT);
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
    platform::ObjectStamp file, folder;
    ASSERT_EQ(platform::stampAt(AT_FDCWD, (temp.path / "f").c_str(), file), 0);
    ASSERT_EQ(platform::stampAt(AT_FDCWD, (temp.path / "d").c_str(), folder), 0);
    struct stat status {};
    ASSERT_EQ(::lstat((temp.path / "f").c_str(), &status), 0);
    EXPECT_EQ(file.type, S_IFREG);
    EXPECT_EQ(folder.type, S_IFDIR);
    EXPECT_EQ(file.inode, status.st_ino);
    EXPECT_EQ(file.device, status.st_dev);
    EXPECT_GT(file.createdNoLaterThan(), 0);
    platform::ObjectStamp none;
    EXPECT_EQ(platform::stampAt(AT_FDCWD, (temp.path / "absent").c_str(), none), ENOENT);
}

}  // namespace
