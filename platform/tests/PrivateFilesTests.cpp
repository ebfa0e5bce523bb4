// What the programs keep is this user's alone: folders made 0700 and files 0600 whatever the umask,
// and what an earlier version left open narrowed, never through a link and never another user's.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/PrivateFiles.h"
#include "platform/WriteFile.h"
#include "support/testing/AsNobody.h"
#include "support/testing/TempFolder.h"

namespace {

using support::testing::TempFolder;

mode_t modeOf(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

/// Sets the process's umask for one scope.
struct ScopedUmask {
    mode_t old;
    explicit ScopedUmask(mode_t mask) : old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(old); }
};

/// Whether another user can read anything of the paths: open a file, list a folder.
int readableAsNobody(const std::vector<std::string>& paths) {
    return support::testing::exitCodeAsNobody([&] {
        int readable = 0;
        for (const auto& path : paths) {
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
            if (fd >= 0) {
                ++readable;
                ::close(fd);
            }
        }
        return readable;
    });
}

TEST(PrivateFiles, FoldersAndFilesAreMadeTheUsersAloneWhateverTheUmask) {
    TempFolder folder{"pardle-private"};
    ::chmod(folder.path().c_str(), 0755);  // a home others may enter
    for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0777}}) {
        SCOPED_TRACE(mask);
        ScopedUmask umask(mask);
        const std::string top = folder.file("cache-" + std::to_string(mask));
        const std::string inner = top + "/org.example.Pardle/Scans";
        ASSERT_TRUE(platform::makePrivateFolders(inner + "/"));
        EXPECT_EQ(modeOf(top), 0700u);
        EXPECT_EQ(modeOf(top + "/org.example.Pardle"), 0700u);
        EXPECT_EQ(modeOf(inner), 0700u);
        ASSERT_TRUE(platform::replaceFile(inner + "/last.scan", "scan"));
        EXPECT_EQ(modeOf(inner + "/last.scan"), 0600u);
        ASSERT_TRUE(platform::makePrivateFile(inner + "/history.sqlite"));
        EXPECT_EQ(modeOf(inner + "/history.sqlite"), 0600u);
        EXPECT_EQ(readableAsNobody({top, inner, inner + "/last.scan", inner + "/history.sqlite"}), 0);
    }

    // A folder already there stays as it is; so does a file, with its bytes.
    ::mkdir(folder.file("open").c_str(), 0755);
    ::chmod(folder.file("open").c_str(), 0755);
    ASSERT_TRUE(platform::makePrivateFolders(folder.file("open/inner")));
    EXPECT_EQ(modeOf(folder.file("open")), 0755u);
    EXPECT_EQ(modeOf(folder.file("open/inner")), 0700u);
    const std::string kept = folder.write("open/inner/kept", "kept bytes", 0640);
    ASSERT_TRUE(platform::makePrivateFile(kept));
    EXPECT_EQ(modeOf(kept), 0640u);
    EXPECT_EQ(std::filesystem::file_size(kept), 10u);

    // A file where a folder goes, a link where the file goes: nothing is made through them (the
    // link is left to the one who put it there).
    folder.write("plain", "x");
    const auto blocked = platform::makePrivateFolders(folder.file("plain/inner"));
    ASSERT_FALSE(blocked);
    EXPECT_EQ(blocked.error().code, ENOTDIR);
    ::symlink(folder.file("target").c_str(), folder.file("link").c_str());
    EXPECT_TRUE(platform::makePrivateFile(folder.file("link")));
    EXPECT_FALSE(std::filesystem::exists(folder.file("target")));
}

TEST(PrivateFiles, WhatAnEarlierVersionLeftOpenIsNarrowedButNeverThroughALinkOrAnotherUsersItem) {
    TempFolder folder{"pardle-narrow"};
    ::chmod(folder.path().c_str(), 0755);
    ScopedUmask umask(0);
    const std::string root = folder.file("org.example.Pardle");
    const auto makeFolder = [](const std::string& path, mode_t mode) {
        ::mkdir(path.c_str(), mode);
        ::chmod(path.c_str(), mode);
    };
    makeFolder(root, 0755);
    makeFolder(root + "/Scans", 0775);
    makeFolder(root + "/Scans/deeper", 0777);
    makeFolder(root + "/Cleanups", 0700);
    const std::string scan = folder.write("org.example.Pardle/Scans/last.scan", "scan", 0644);
    const std::string growth = folder.write("org.example.Pardle/Scans/deeper/growth-current.plist", "plist", 0664);
    const std::string script = folder.write("org.example.Pardle/Scans/tool", "#!/bin/sh\n", 0755);
    const std::string journal = folder.write("org.example.Pardle/Cleanups/run.jsonl", "{}", 0600);
    // Not to be touched: what a link points to, another user's file, a pipe.
    const std::string outside = folder.write("outside", "outside", 0644);
    ::symlink(outside.c_str(), (root + "/link").c_str());
    makeFolder(folder.file("outside-folder"), 0755);
    ::symlink(folder.file("outside-folder").c_str(), (root + "/linked-folder").c_str());
    const std::string theirs = folder.write("org.example.Pardle/theirs", "theirs", 0644);
    ASSERT_EQ(::chown(theirs.c_str(), support::testing::nobody, support::testing::nobody), 0);
    ::mkfifo((root + "/pipe").c_str(), 0666);

    const auto narrowing = platform::narrowToOwner(root);
    EXPECT_EQ(narrowing.problems, std::vector<std::string>{});
    auto narrowed = narrowing.narrowed;
    std::sort(narrowed.begin(), narrowed.end());
    std::vector<std::string> expected{root, root + "/Scans", root + "/Scans/deeper", scan, growth, script};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(narrowed, expected);
    EXPECT_EQ(modeOf(root), 0700u);
    EXPECT_EQ(modeOf(root + "/Scans"), 0700u);
    EXPECT_EQ(modeOf(root + "/Scans/deeper"), 0700u);
    EXPECT_EQ(modeOf(scan), 0600u);
    EXPECT_EQ(modeOf(growth), 0600u);
    EXPECT_EQ(modeOf(script), 0700u) << "the owner's rights stay";
    EXPECT_EQ(modeOf(journal), 0600u);
    EXPECT_EQ(modeOf(outside), 0644u);
    EXPECT_EQ(modeOf(folder.file("outside-folder")), 0755u);
    EXPECT_EQ(modeOf(theirs), 0644u);
    EXPECT_EQ(modeOf(root + "/pipe"), 0666u);

    // Narrowed once: nothing more to do; nothing there: nothing to do.
    EXPECT_EQ(platform::narrowToOwner(root).narrowed, std::vector<std::string>{});
    const auto missing = platform::narrowToOwner(folder.file("missing"));
    EXPECT_TRUE(missing.narrowed.empty() && missing.problems.empty());
    // A single file is narrowed as well.
    const std::string loose = folder.write("loose.plist", "x", 0644);
    EXPECT_EQ(platform::narrowToOwner(loose).narrowed, std::vector<std::string>{loose});
    EXPECT_EQ(modeOf(loose), 0600u);
}

}  // namespace
