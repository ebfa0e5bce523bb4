/*
 * Exercises checkPathExists and sortedNamesInFolder against real files on disk. Each test builds
 * its own Fixture, whose tree holds the cases that matter: plain entries, links that resolve, a
 * link that does not, and a closed folder. Failures are compared as errno values through codeOf,
 * together with the operation and path the error carries. The permission test must start as root,
 * since it needs the calls to succeed first and then to fail for another user.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/UniqueFd.h"
#include "platform/paths/FolderNames.h"
#include "support/testing/AsNobody.h"
#include "support/testing/TempFolder.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using support::testing::exitCodeAsNobody;
using support::testing::TempFolder;

// A folder with a file, a sub-folder, a link to each, a dangling link, and a folder only its owner
// (root) may enter.
struct Fixture {
    TempFolder folder{"path-calls"};
    Fixture() {
        folder.write("file", "x");
        fs::create_directory(folder.file("dir"));
        folder.write("dir/inner", "y");
        fs::create_symlink(folder.file("dir"), folder.file("dirlink"));
        // The relative target resolves from the folder that holds the link, so "file" here means
        // the sibling written above.
        fs::create_symlink("file", folder.file("filelink"));
        fs::create_symlink("missing", folder.file("dangling"));
        // The chmod calls below work as a pair: the outer folder becomes passable for other users,
        // so that EACCES comes from the 0700 on this one.
        fs::create_directory(folder.file("closed"));
        folder.write("closed/inside", "z");
        ::chmod(folder.file("closed").c_str(), 0700);
        ::chmod(folder.path().c_str(), 0755);
    }
};

// The errno of a failed call, 0 for a success.
template <class T>
int codeOf(const support::Result<T, SystemError>& result) {
    return result ? 0 : result.error().code;
}

TEST(FolderNames, ExistenceFollowsLinks) {
    Fixture f;
    struct Case {
        const char* name;
        int code;
    } cases[] = {{"file", 0},          {"dirlink", 0},      {"filelink", 0},
                 {"dangling", ENOENT}, {"missing", ENOENT}, {"file/x", ENOTDIR}};
    // "file/x" gives ENOTDIR rather than ENOENT because a plain file stands where the path needs a
    // folder.
    for (const auto& c : cases) {
        auto exists = checkPathExists(f.folder.file(c.name));
        EXPECT_EQ(codeOf(exists), c.code) << c.name;
        if (!exists) {
            EXPECT_EQ(exists.error().operation, "stat");
            EXPECT_EQ(exists.error().path, f.folder.file(c.name));
        }
    }
}

TEST(FolderNames, SortedNamesOfAFolder) {
    Fixture f;
    // The dangling link is listed too, since a name needs no target, and "inner" is absent because
    // sub-folders are not descended into.
    const std::vector<std::string> all{"closed", "dangling", "dir", "dirlink", "file", "filelink"};
    EXPECT_EQ(sortedNamesInFolder(f.folder.path()).value(), all);
    EXPECT_EQ(sortedNamesInFolder(f.folder.file("dirlink")).value(), std::vector<std::string>{"inner"});

    // An open folder is listed from its start and keeps its own position for the caller.
    UniqueFd open(::open(f.folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(open.valid());
    EXPECT_EQ(sortedNamesInFolder(open.get()).value(), all);
    // The second listing would come back empty if the first had left the descriptor's position at
    // the end.
    EXPECT_EQ(sortedNamesInFolder(open.get()).value(), all);

    struct Case {
        const char* name;
        int code;
    } cases[] = {{"missing", ENOENT}, {"file", ENOTDIR}, {"dangling", ENOENT}};
    for (const auto& c : cases) {
        auto names = sortedNamesInFolder(f.folder.file(c.name));
        EXPECT_EQ(codeOf(names), c.code) << c.name;
        if (!names) {
            EXPECT_EQ(names.error().operation, "open");
            EXPECT_EQ(names.error().path, f.folder.file(c.name));
        }
    }
}

TEST(FolderNames, AFolderTheUserMayNotEnterFailsWithPermissionDenied) {
    Fixture f;
    const std::string closed = f.folder.file("closed");
    const std::string inside = closed + "/inside";
    struct Case {
        const char* what;
        std::function<int()> call;
    } cases[] = {
        {"listing", [&] { return codeOf(sortedNamesInFolder(closed)); }},
        {"existence", [&] { return codeOf(checkPathExists(inside)); }},
    };
    for (const auto& c : cases) {
        // Success as root proves that the paths exist, so the failure below can be blamed on the
        // change of user.
        EXPECT_EQ(c.call(), 0) << c.what << " as root";
        // The lambda turns EACCES into 0 and any other outcome, success included, into 1.
        EXPECT_EQ(exitCodeAsNobody([&] { return c.call() == EACCES ? 0 : 1; }), 0) << c.what << " as nobody";
    }
}

}  // namespace
}  // namespace platform
