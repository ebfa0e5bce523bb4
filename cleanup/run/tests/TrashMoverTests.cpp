/*
 * Moves real files with FolderTrash and SystemTrash and checks where they land, which error a
 * failed move names and what it leaves behind. FolderTrash fills a plain folder, while SystemTrash
 * uses the desktop's Trash, which the tests redirect through XDG_DATA_HOME. Tests of refused moves
 * fork a child that gives up its rights, so they have to start as root. A failed check in the
 * child would not reach the parent's test result, so the child reports by exit status.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cleanup/run/TrashMover.h"
#include "cleanup/run/tests/RunTestSupport.h"
#include "cleanup/values/CleanupProblem.h"
#include "platform/trash/tests/ScratchVolume.h"
#include "support/Paths.h"
#include "support/Unicode.h"

namespace cleanup {
namespace {

using testing::TempDir;

// For 0 and 1 the name stays as it is; from 2 on the number goes before the last extension only,
// so "archive.tar.gz" with 2 becomes "archive.tar 2.gz". A name without an extension gets it at
// the end.
TEST(FolderTrash, CandidateNamesKeepTheLastExtension) {
    struct Case {
        std::string name;
        int i;
        std::string expected;
    };
    const Case cases[] = {
        {"report.pdf", 1, "report.pdf"}, {"report.pdf", 2, "report 2.pdf"},         {"report.pdf", 3, "report 3.pdf"},
        {"Makefile", 2, "Makefile 2"},   {"archive.tar.gz", 2, "archive.tar 2.gz"}, {"x", 0, "x"},
    };
    for (const auto& c : cases) EXPECT_EQ(FolderTrash::candidateName(c.name, c.i), c.expected) << c.name << " " << c.i;
}

TEST(FolderTrash, MovesIntoANewFolderWithoutEverReplacing) {
    TempDir dir;
    // None of the three folders exists yet; the first move has to create them all.
    FolderTrash trash(dir / "deep/er/Trash");
    std::vector<std::string> landed;
    for (const char* folder : {"a", "b", "c"}) {
        ::mkdir((dir / folder).c_str(), 0700);
        // Each file holds the name of its folder, which tells the three apart once they share a
        // name in the Trash.
        testing::writeFile(dir / folder + "/a.txt", folder);
        auto moved = trash.move(dir / folder + "/a.txt");
        ASSERT_TRUE(moved) << moved.error().description();
        landed.push_back(*moved);
    }
    EXPECT_EQ(landed, (std::vector<std::string>{dir / "deep/er/Trash/a.txt", dir / "deep/er/Trash/a 2.txt",
                                                dir / "deep/er/Trash/a 3.txt"}));
    // The first file still has its own bytes after two more of the same name arrived.
    EXPECT_EQ(testing::readFile(landed[0]), "a");
    EXPECT_EQ(testing::readFile(landed[2]), "c");
}

TEST(TrashMover, FailuresNameTheCallThePathAndTheErrno) {
    TempDir dir;
    ::mkdir((dir / "real").c_str(), 0700);
    ::mkdir((dir / "real/sub").c_str(), 0700);
    testing::writeFile(dir / "real/sub/item", "x");
    testing::writeFile(dir / "real/item", "x");
    ASSERT_EQ(::symlink((dir / "real").c_str(), (dir / "link").c_str()), 0);
    FolderTrash trash(dir / "Trash");

    auto throughLink = trash.move(dir / "link/sub/item");
    ASSERT_FALSE(throughLink);
    // The link is in the middle of the path and not its last folder, yet opening the parent still
    // fails with ELOOP. The error names that parent, because the item itself was never reached.
    EXPECT_EQ(throughLink.error(), TrashError::of({"open", dir / "link/sub", ELOOP}));
    EXPECT_TRUE(testing::exists(dir / "real/sub/item"));
    EXPECT_FALSE(trash.move(dir / "link/item"));  // a link as the parent itself
    EXPECT_TRUE(testing::exists(dir / "real/item"));

    auto missing = trash.move(dir / "real/none");
    ASSERT_FALSE(missing);
    // Here the parent opens, so the failure comes from the rename and names the item.
    EXPECT_EQ(missing.error(), TrashError::of({"rename", dir / "real/none", ENOENT}));

    // The description joins the call, the path and the system's own text for the errno.
    EXPECT_EQ(TrashError::of({"rename", "/x", EEXIST}).description(), "rename failed for /x: File exists");
    EXPECT_EQ(TrashError::of({"rename", "/a/b", EACCES}).description(), "rename failed for /a/b: Permission denied");
}

/// Runs the body as the user nobody in a forked child; answers the child's exit status.
int asNobody(const std::function<int()>& body) {
    pid_t pid = ::fork();
    // The child must leave through _exit: a return would carry on with the parent's tests and
    // remove its temporary folders.
    if (pid == 0) {
        // The group has to change first, as the process may no longer do so once it has given up
        // root. 99 reports that the change of user failed.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(99);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // 98 stands for a child ended by a signal, so a body should not answer 98 or 99 itself.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

TEST(TrashMover, ARenameRefusedByPermissionsMovesNothing) {
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    ::mkdir((dir / "locked").c_str(), 0755);  // root's: nobody cannot take entries out
    testing::writeFile(dir / "locked/item", "x");
    ::mkdir((dir / "trash").c_str(), 0777);
    // The temporary folder was set to 0755 above so that the child can pass through it, which
    // leaves the locked folder as the one obstacle.
    int status = asNobody([&] {
        auto moved = FolderTrash(dir / "trash").move(dir / "locked/item");
        // Answers 0 only if the move failed with exactly this error; another failure gives 1 as
        // well.
        return !moved && moved.error() == TrashError::of({"rename", dir / "locked/item", EACCES}) ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(testing::exists(dir / "locked/item"));
}

TEST(SystemTrash, MovesIntoTheDesktopTrashWhichListsTheItem) {
    TempDir dir;
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    ::mkdir((dir / "data").c_str(), 0700);
    ::mkdir((dir / "work").c_str(), 0700);
    ::mkdir((dir / "work/other").c_str(), 0700);
    // The space and the '#' have to be escaped in the .trashinfo, while the file in the Trash
    // keeps them as they are.
    testing::writeFile(dir / "work/My File #1.txt", "one");
    testing::writeFile(dir / "work/other/My File #1.txt", "two");

    SystemTrash trash;
    auto first = trash.move(dir / "work/My File #1.txt");
    auto second = trash.move(dir / "work/other/My File #1.txt");
    ASSERT_TRUE(first) << first.error().description();
    ASSERT_TRUE(second) << second.error().description();
    EXPECT_EQ(*first, dir / "data/Trash/files/My File #1.txt");
    EXPECT_EQ(*second, dir / "data/Trash/files/My File #1 2.txt");
    EXPECT_EQ(testing::readFile(*second), "two");
    const std::string info = testing::readFile(dir / "data/Trash/info/My File #1.txt.trashinfo");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // It ends before the date, whose value changes with each run.
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=" + dir.path() + "/work/My%20File%20%231.txt\nDeletionDate=", 0), 0u)
        << info;

    // The desktop's own Trash tool sees both items under their original paths.
    std::string command = "XDG_DATA_HOME='" + dir.path() + "/data' trash-list 2>/dev/null";
    std::string listing;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) listing.append(buffer, n);
        ::pclose(pipe);
    }
    // Needs trash-list on the machine: its error output is thrown away, so a missing tool shows up
    // as an empty listing here.
    EXPECT_NE(listing.find(dir / "work/My File #1.txt"), std::string::npos) << listing;
    EXPECT_NE(listing.find(dir / "work/other/My File #1.txt"), std::string::npos) << listing;
    ::unsetenv("XDG_DATA_HOME");
}

TEST(SystemTrash, LongNamesGetAShorterNameInTheTrash) {
    TempDir dir;
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    ::mkdir((dir / "data").c_str(), 0700);
    ::mkdir((dir / "work").c_str(), 0700);
    struct Case {
        const char* name;
        std::string file;
    };
    const std::string accented = "\xC3\xA9";  // two bytes
    // These names are valid as files, but each is too long once ".trashinfo" is added: 250 + 10 is
    // already 260 bytes. In the third, the leading "c" puts the two-byte characters at odd
    // offsets, so a cut at an even length would split one.
    const Case cases[] = {
        {"250 bytes with an extension", std::string(246, 'a') + ".txt"},
        {"255 bytes without one", std::string(255, 'b')},
        {"a cut that would split a character", std::string(1, 'c') +
                                                   [&] {
                                                       std::string s;
                                                       while (s.size() < 248) s += accented;
                                                       return s;
                                                   }() +
                                                   ".log"},
    };
    SystemTrash trash;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LE(c.file.size(), 255u);
        testing::writeFile(dir / ("work/" + c.file), "kept");
        auto moved = trash.move(dir / ("work/" + c.file));
        ASSERT_TRUE(moved) << moved.error().description();
        const std::string entry = support::lastPathComponent(*moved);
        // A file name may have 255 bytes and the suffix takes 10, which leaves at most 245 for the
        // entry.
        EXPECT_LE(entry.size() + std::strlen(".trashinfo"), 255u);
        // All three names are valid UTF-8, so in practice the shortened entry has to be valid too.
        EXPECT_TRUE(support::isValidUTF8(entry) || !support::isValidUTF8(c.file));
        // The extension survives, so the bytes come off the part before it.
        EXPECT_EQ(support::pathExtension(entry), support::pathExtension(c.file));
        EXPECT_EQ(testing::readFile(*moved), "kept");
        // The .trashinfo keeps the original path; a second item of the same name gets its own.
        const std::string info = testing::readFile(dir / ("data/Trash/info/" + entry + ".trashinfo"));
        EXPECT_NE(info.find("/work/"), std::string::npos);
        // The first move took the file away, so it is written again. Its shortened name is now
        // taken in the Trash, and a different one must be found.
        testing::writeFile(dir / ("work/" + c.file), "again");
        auto second = trash.move(dir / ("work/" + c.file));
        ASSERT_TRUE(second) << second.error().description();
        EXPECT_NE(*second, *moved);
    }
    ::unsetenv("XDG_DATA_HOME");
}

TEST(SystemTrash, AFailedMoveLeavesNoTrashInfoBehind) {
    TempDir dir;
    ::chmod(dir.path().c_str(), 0755);
    ::mkdir((dir / "data").c_str(), 0700);
    // Gives the data folder to the child's user, so that the Trash can be set up there, while the
    // locked folder stays root's and refuses the move.
    ASSERT_EQ(::chown((dir / "data").c_str(), 65534, 65534), 0);
    ::mkdir((dir / "locked").c_str(), 0755);
    testing::writeFile(dir / "locked/item", "x");
    int status = asNobody([&] {
        ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
        auto moved = SystemTrash().move(dir / "locked/item");
        if (moved || moved.error() != TrashError::of({"trashItem", dir / "locked/item", EACCES})) return 1;
        // 1 means the move succeeded or failed differently, 2 that a .trashinfo was left for an
        // item that never arrived.
        return testing::exists(dir / "data/Trash/info/item.trashinfo") ? 2 : 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(testing::exists(dir / "locked/item"));
    // Shows that the mover got as far as creating the info folder, so the absent .trashinfo is not
    // just the result of stopping earlier.
    EXPECT_TRUE(testing::exists(dir / "data/Trash/info"));
}

TEST(SystemTrash, AVolumeTrashFolderAnotherUserMadeIsNamedAsTheReason) {
    // On a volume anyone may write to, another user made the mover's ".Trash-<uid>" in advance:
    // the item is left where it is, and the failure says which folder stopped it and why.
    platform::testing::ScratchVolume volume("1777");
    if (!volume.mounted()) GTEST_SKIP() << "mounting a scratch volume is not allowed here";
    const std::string top = volume.path();
    // The number in the name is the user ID that asNobody switches to, so this is the folder the
    // child's mover would use on the volume.
    const std::string planted = top + "/.Trash-65534";
    ASSERT_EQ(::mkdir(planted.c_str(), 0777), 0);  // root's, open to everyone
    ::chmod(planted.c_str(), 0777);
    ::mkdir((top + "/work").c_str(), 0777);
    ::chmod((top + "/work").c_str(), 0777);
    TempDir home;
    ::chmod(home.path().c_str(), 0777);
    int status = asNobody([&] {
        ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        // Written by the child itself, so the item belongs to the user who moves it and only the
        // planted folder stands in the way.
        testing::writeFile(top + "/work/item", "x");
        auto moved = SystemTrash().move(top + "/work/item");
        if (moved) return 1;
        // A prefix test, as the path named may be the planted folder or something inside it.
        if (moved.error().system.path.rfind(planted, 0) != 0) {
            std::fprintf(stderr, "got %s\n", moved.error().description().c_str());
            return 2;
        }
        return testing::exists(top + "/work/item") ? 0 : 3;
    });
    EXPECT_EQ(status, 0) << "1: moved, 2: the reason does not name the folder, 3: the item was lost";
}

TEST(SystemTrash, AMissingItemIsReportedAsMissing) {
    TempDir dir;
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    // The variable is unset right after the move and before the first ASSERT, which leaves the
    // test at once on failure and would otherwise keep it set for later tests.
    auto moved = SystemTrash().move(dir / "none");
    ::unsetenv("XDG_DATA_HOME");
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error(), TrashError::of({"trashItem", dir / "none", ENOENT}));
    // The ENOENT kept in the error is what maps to the missing problem.
    EXPECT_EQ(cleanupProblemOf(moved.error().system), CleanupProblem::missing);
}

}  // namespace
}  // namespace cleanup
