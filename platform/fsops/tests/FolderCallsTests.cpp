/*
 * Tries the folder calls, and the status calls that follow links, on real files in a temporary
 * folder. Most tests run a table of cases or compare with a plain system call. The process is
 * expected to run as root, and the checks that depend on permissions are repeated as the user
 * nobody, whose answer comes back as an exit code. The listing test also checks who closes the
 * descriptor it hands over.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fsops/FileOps.h"
#include "platform/fsops/FolderCalls.h"
#include "support/testing/AsNobody.h"
#include "support/testing/TempFolder.h"

namespace platform {
namespace {

using support::testing::exitCodeAsNobody;
using support::testing::nobody;
using support::testing::TempFolder;

namespace fs = std::filesystem;

// The same paths are asked with and without following, so a link must answer for its target in one
// call and for itself in the other.
TEST(FolderCalls, StatusFollowingLinks) {
    TempFolder folder("folder-calls");
    ::chmod(folder.path().c_str(), 0755);
    folder.write("file", "12345");
    fs::create_directory(folder.file("dir"));
    fs::create_symlink(folder.file("dir"), folder.file("to-dir"));
    fs::create_symlink(folder.file("file"), folder.file("to-file"));
    fs::create_symlink(folder.file("absent"), folder.file("dangling"));
    fs::create_directory(folder.file("closed"));
    folder.write("closed/inside", "x");
    ::chmod(folder.file("closed").c_str(), 0700);

    struct Case {
        std::string name;
        // For a case with an error the type is not looked at, hence the empty braces in the table.
        int error;  // 0: found
        ItemStatus::Type type;
    } cases[] = {
        {"file", 0, ItemStatus::Type::regular},
        {"to-file", 0, ItemStatus::Type::regular},
        {"dir", 0, ItemStatus::Type::directory},
        {"to-dir", 0, ItemStatus::Type::directory},
        {"dangling", ENOENT, {}},
        {"absent", ENOENT, {}},
        {"file/below", ENOTDIR, {}},
    };
    for (const auto& c : cases) {
        const std::string path = folder.file(c.name);
        auto status = statusFollowingLinks(path);
        if (c.error == 0) {
            ASSERT_TRUE(status.has_value()) << c.name;
            EXPECT_EQ(status->type, c.type) << c.name;
            // Not following: a link is itself.
            if (c.name.starts_with("to-")) {
                EXPECT_EQ(statusAtPath(path)->type, ItemStatus::Type::symlink);
            }
        } else {
            ASSERT_FALSE(status.has_value()) << c.name;
            // The error names the path that was asked for, not the missing target of a dangling
            // link.
            EXPECT_EQ(status.error(), (SystemError{"statx", path, c.error})) << c.name;
        }
    }
    EXPECT_EQ(statusFollowingLinks(folder.file("to-file"))->size, 5);
    // A new file takes the effective group of the process that made it, unless its folder is
    // set-group-id.
    EXPECT_EQ(statusFollowingLinks(folder.file("file"))->group, ::getegid());

    // Another user cannot search a folder that is only its owner's.
    const std::string inside = folder.file("closed/inside");
    // The child exits with 0 only for EACCES, so a success or some other error, such as ENOENT,
    // fails the check too.
    EXPECT_EQ(exitCodeAsNobody([&] {
                  auto status = statusFollowingLinks(inside);
                  return !status && status.error().code == EACCES ? 0 : 1;
              }),
              0);
}

// Each file differs in one permission that matters: tool may be run by others, plain may only be
// read by them, and secret is closed to them. Root passes the read and write checks regardless of
// the bits.
TEST(FolderCalls, AccessAsTheRealUserAndTheEffectiveGroup) {
    TempFolder folder("folder-calls");
    ::chmod(folder.path().c_str(), 0755);
    const std::string tool = folder.write("tool", "#!/bin/sh\n", 0755);
    const std::string plain = folder.write("plain", "x", 0644);
    const std::string secret = folder.write("secret", "x", 0600);
    fs::create_symlink(tool, folder.file("to-tool"));

    struct Case {
        std::string path;
        int mode;
        bool root;    // as root (the tests' user)
        bool nobody;  // as the user nobody
    } cases[] = {
        {tool, X_OK, true, true},    {folder.file("to-tool"), X_OK, true, true},  // through the link
        {plain, X_OK, false, false},                                              // no execute bit: not even root
        {plain, R_OK, true, true},   {plain, W_OK, true, false},
        {secret, R_OK, true, false}, {folder.file("absent"), F_OK, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(realUserMayAccess(c.path, c.mode), c.root) << c.path << " " << c.mode;
        const std::string path = c.path;
        const int mode = c.mode;
        // The lambda answers 1 when access is granted, so the exit code is compared directly with
        // the nobody column.
        EXPECT_EQ(exitCodeAsNobody([&] { return realUserMayAccess(path, mode) ? 1 : 0; }), c.nobody ? 1 : 0)
            << c.path << " " << c.mode;
    }

    EXPECT_EQ(effectiveGroup(), ::getegid());
    // The same number serves as the user and the group of nobody, and the child must report it as
    // its effective group.
    EXPECT_EQ(exitCodeAsNobody([] { return effectiveGroup() == nobody ? 0 : 1; }), 0);
}

TEST(FolderCalls, SetBlocking) {
    int ends[2];
    // Both ends start without waiting, so that changing one can be told apart from changing both.
    ASSERT_EQ(::pipe2(ends, O_NONBLOCK | O_CLOEXEC), 0);
    UniqueFd reading(ends[0]), writing(ends[1]);
    ASSERT_TRUE(setBlocking(reading.get()).has_value());
    EXPECT_EQ(::fcntl(reading.get(), F_GETFL) & O_NONBLOCK, 0);
    EXPECT_NE(::fcntl(writing.get(), F_GETFL) & O_NONBLOCK, 0);  // the other end is left as it was
    // Close-on-exec belongs to the descriptor flags, which F_SETFL does not touch.
    EXPECT_EQ(::fcntl(reading.get(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);

    // No descriptor is ever -1, so already the reading of the flags fails, with EBADF.
    auto closed = setBlocking(-1);
    ASSERT_FALSE(closed.has_value());
    EXPECT_EQ(closed.error(), (SystemError{"fcntl", "", EBADF}));
}

TEST(FolderCalls, VisitFolderNames) {
    TempFolder folder("folder-calls");
    for (const char* name : {"a", "b", "c", "d"}) folder.write(name, "x");
    fs::create_directory(folder.file("sub"));
    fs::create_symlink(folder.file("sub"), folder.file("link"));

    auto visitAll = [&](const char* name) {
        std::vector<std::string> seen;
        auto opened = openFolderAt(workingFolder, folder.file(name).c_str());
        // EXPECT and an early return are used because ASSERT returns nothing and cannot stand in a
        // lambda that answers a vector.
        EXPECT_TRUE(opened.has_value()) << name;
        if (!opened) return seen;
        EXPECT_TRUE(visitFolderNames(std::move(*opened), [&](const char* entry) {
                        seen.emplace_back(entry);
                        return true;
                    }).has_value());
        // The order in which a folder lists its names is up to the file system, so they are sorted
        // before comparing.
        std::sort(seen.begin(), seen.end());
        return seen;
    };
    EXPECT_EQ(visitAll(""), (std::vector<std::string>{"a", "b", "c", "d", "link", "sub"}));  // no "." or ".."
    // An empty folder is a success with no visits.
    EXPECT_EQ(visitAll("sub"), std::vector<std::string>{});

    // The visit stops when the visitor answers false.
    int visited = 0;
    auto opened = openFolder(folder.path());
    ASSERT_TRUE(opened.has_value());
    // The first call counts to 1 and goes on, the second counts to 2 and stops with four of the
    // six entries unvisited. Stopping early is still a success.
    EXPECT_TRUE(visitFolderNames(std::move(*opened), [&](const char*) { return ++visited < 2; }).has_value());
    EXPECT_EQ(visited, 2);

    // Not a folder: nothing visited, and the descriptor is closed all the same.
    UniqueFd file(::open(folder.file("a").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(file.valid());
    // The number is kept aside because the descriptor is moved away in the next call.
    const int number = file.get();
    // The visitor fails the test if it is called at all; the comma then supplies the bool it has
    // to answer.
    auto notFolder = visitFolderNames(std::move(file), [&](const char*) { return ADD_FAILURE(), true; });
    ASSERT_FALSE(notFolder.has_value());
    EXPECT_EQ(notFolder.error(), (SystemError{"readdir", "", ENOTDIR}));
    // F_GETFD fails on a closed number, which proves that the descriptor was not leaked when the
    // listing could not start.
    EXPECT_EQ(::fcntl(number, F_GETFD), -1);

    // The folder a visit starts from is opened without following a planted link (the system answers
    // "not a folder" for a link to one opened as a folder).
    auto refused = openFolderAt(workingFolder, folder.file("link").c_str());
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().code == ENOTDIR || refused.error().code == ELOOP) << refused.error().code;
}

}  // namespace
}  // namespace platform
