/*
 * Checks resolved paths, folder handles, new temporary folders and positioned reads on a small
 * tree that each test builds for itself. Tables pair an input with its result or errno, and most
 * failures are compared as whole SystemError values, so the operation and the path reported are
 * part of what is fixed. One test repeats calls as another user, because permissions may not stop
 * the user who runs the tests.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/files/FileCalls.h"
#include "platform/files/PathCalls.h"
#include "support/testing/AsNobody.h"
#include "support/testing/TempFolder.h"

namespace platform {
namespace {

// A folder "dir" with a file, a folder only its owner may enter ("closed/inner"), one nobody may
// enter but not list ("unlisted"), and links to "dir" (as the last component and in the middle).
struct Tree {
    support::testing::TempFolder folder{"pardle-path-calls"};
    std::string at(const std::string& relative) const { return folder.path() + "/" + relative; }
    // Parents are made before what they hold. The top folder is opened to other users with 0755,
    // so that a refusal seen by another user comes from the entry under test and not from the way
    // to it.
    Tree() {
        ::chmod(folder.path().c_str(), 0755);
        ::mkdir(at("dir").c_str(), 0755);
        ::mkdir(at("dir/sub").c_str(), 0755);
        folder.write("dir/file", "0123456789");
        ::mkdir(at("closed").c_str(), 0700);
        ::mkdir(at("closed/inner").c_str(), 0755);
        ::mkdir(at("unlisted").c_str(), 0311);
        (void)::symlink(at("dir").c_str(), at("link").c_str());
    }
};

TEST(PathCalls, ResolvedPathAndFolderHandle) {
    Tree t;
    // Two codes are allowed for a handle because a link standing last gives ELOOP from openat2 but
    // ENOTDIR from the plain open used on older kernels. The resolved paths are compared with the
    // temporary folder's path as given, so that path must itself contain no link.
    struct Case {
        std::string path;
        int resolveError;  // 0: resolves to `resolved`
        std::string resolved;
        int handleError;  // 0: a handle opens; else one of the two codes
        int otherHandleError;
    } cases[] = {
        {t.at("dir"), 0, t.at("dir"), 0, 0},
        {t.at("dir/./sub/.."), 0, t.at("dir"), 0, 0},
        {t.at("missing"), ENOENT, "", ENOENT, ENOENT},
        {t.at("dir/file/x"), ENOTDIR, "", ENOTDIR, ENOTDIR},
        {t.at("dir/file"), 0, t.at("dir/file"), ENOTDIR, ENOTDIR},
        // A link is resolved by realpath, never followed by the handle.
        {t.at("link"), 0, t.at("dir"), ELOOP, ENOTDIR},
        {t.at("link/sub"), 0, t.at("dir/sub"), ELOOP, ELOOP},
    };
    for (const auto& c : cases) {
        auto resolved = resolvedPath(c.path);
        if (c.resolveError == 0) {
            ASSERT_TRUE(resolved) << c.path << ": " << resolved.error().description();
            EXPECT_EQ(*resolved, c.resolved);
        } else {
            ASSERT_FALSE(resolved) << c.path;
            EXPECT_EQ(resolved.error(), (SystemError{"realpath", c.path, c.resolveError}));
        }
        auto handle = openFolderHandle(c.path);
        if (c.handleError == 0) {
            ASSERT_TRUE(handle) << c.path << ": " << handle.error().description();
            struct stat viaHandle {
            }, viaPath{};
            ASSERT_EQ(::fstat(handle->get(), &viaHandle), 0);
            ASSERT_EQ(::stat(c.path.c_str(), &viaPath), 0);
            // The same inode by both ways shows that the handle stands for the folder named.
            EXPECT_EQ(viaHandle.st_ino, viaPath.st_ino) << c.path;
            // The folder is listed through the handle.
            EXPECT_TRUE(openSubfolder(handle->get(), ".")) << c.path;
        } else {
            ASSERT_FALSE(handle) << c.path;
            EXPECT_EQ(handle.error().operation, "open");
            EXPECT_EQ(handle.error().path, c.path);
            EXPECT_TRUE(handle.error().code == c.handleError || handle.error().code == c.otherHandleError)
                << c.path << ": " << handle.error().description();
        }
    }
}

TEST(PathCalls, AsAnotherUserAFolderBehindAClosedOneIsRefusedAndAnUnlistableOneOpensOnlyAsAHandle) {
    Tree t;
    // Each step returns its own number, so a status that is not 0 tells which expectation failed:
    // 3, for example, means that the folder with mode 0311 gave no handle.
    const int status = support::testing::exitCodeAsNobody([&] {
        auto resolved = resolvedPath(t.at("closed/inner"));
        if (resolved || resolved.error().code != EACCES) return 1;
        auto handle = openFolderHandle(t.at("closed/inner"));
        if (handle || handle.error().code != EACCES) return 2;
        // Entering is allowed, listing is not: the handle opens, reading the folder through it fails.
        auto unlisted = openFolderHandle(t.at("unlisted"));
        if (!unlisted) return 3;
        auto listed = openSubfolder(unlisted->get(), ".");
        if (listed || listed.error().code != EACCES) return 4;
        // "dir" has mode 0755, so another user may enter and list it but not create anything in
        // it.
        auto made = makeTemporaryFolder(t.at("dir"), "x.");
        if (made || made.error() != (SystemError{"mkdtemp", t.at("dir"), EACCES})) return 5;
        return 0;
    });
    EXPECT_EQ(status, 0);
}

TEST(PathCalls, TemporaryFolders) {
    Tree t;
    auto first = makeTemporaryFolder(t.at("dir"), "test.");
    // The slash at the end must not be doubled: "dir//test." would fail the prefix check below.
    auto second = makeTemporaryFolder(t.at("dir") + "/", "test.");
    ASSERT_TRUE(first) << first.error().description();
    ASSERT_TRUE(second) << second.error().description();
    EXPECT_NE(*first, *second);
    for (const auto& made : {*first, *second}) {
        EXPECT_EQ(made.rfind(t.at("dir/test."), 0), 0u) << made;
        EXPECT_EQ(made.size(), t.at("dir/test.").size() + 6);
        struct stat st {};
        ASSERT_EQ(::lstat(made.c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    struct Case {
        std::string folder;
        int error;
    } failures[] = {{t.at("missing"), ENOENT}, {t.at("dir/file"), ENOTDIR}};
    for (const auto& c : failures) {
        auto made = makeTemporaryFolder(c.folder, "test.");
        ASSERT_FALSE(made) << c.folder;
        // The error names the folder as passed, not the pattern with the X's that mkdtemp was
        // given.
        EXPECT_EQ(made.error(), (SystemError{"mkdtemp", c.folder, c.error}));
    }
}

TEST(PathCalls, PositionedReads) {
    Tree t;
    const int fd = ::open(t.at("dir/file").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    struct Case {
        std::uint64_t offset;
        std::size_t size;
        std::string expected;
    } cases[] = {{0, 4, "0123"}, {6, 10, "6789"}, {10, 4, ""}, {1000, 4, ""}, {3, 0, ""}};
    // Ten bytes are in the file: 10 asked for at offset 6 give the 4 that remain, while offset 10,
    // right at the end, and offset 1000 give a count of 0 and no error.
    for (const auto& c : cases) {
        // One byte more than asked for, so that the buffer is not empty even for size 0.
        std::vector<char> buffer(c.size + 1, '\0');
        auto got = readAt(fd, buffer.data(), c.size, c.offset);
        ASSERT_TRUE(got) << c.offset;
        EXPECT_EQ(std::string(buffer.data(), *got), c.expected) << c.offset;
    }
    ::close(fd);
    char byte;
    // The descriptor's number is used after its close on purpose. Nothing may be opened in
    // between, or the number could belong to another file and the read succeed.
    auto closed = readAt(fd, &byte, 1, 0);
    ASSERT_FALSE(closed);
    EXPECT_EQ(closed.error(), (SystemError{"pread", {}, EBADF}));
    const int folder = ::open(t.at("dir").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder opens for reading, but pread on it fails; that must come back as an error and not
    // as the end of a file.
    auto fromFolder = readAt(folder, &byte, 1, 0);
    ::close(folder);
    ASSERT_FALSE(fromFolder);
    EXPECT_EQ(fromFolder.error().code, EISDIR);
}

}  // namespace
}  // namespace platform
