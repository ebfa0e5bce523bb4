/*
 * Checks that platform::replaceFile puts new contents in place whole or keeps the old ones, even
 * when a call fails or the process ends midway. FakeCalls sits between replaceFile and the system:
 * it fails where a test has set an errno or queued a write, and otherwise passes the call on, so
 * the outcome is checked on real files. Its state is static and shared by the tests, so the
 * fixture clears it around each one, and the loops that arrange failures clear it again for each
 * case.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/WriteFile.h"
#include "support/testing/AsNobody.h"
#include "support/testing/TempFolder.h"

namespace {

using platform::FileCalls;
using platform::FileSink;
using platform::SystemError;
using support::testing::TempFolder;

// A file that cannot be opened also gives an empty string, so comparing with "" does not prove
// that the file exists.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The real calls, logged, with failures a test arranges.
struct FakeCalls {
    using Write = std::function<ssize_t(int, const void*, std::size_t)>;
    // Writes are not logged, so an expected order does not depend on how many of them it took.
    static inline std::vector<std::string> log;
    static inline std::vector<Write> writes;  // used in turn, then the real write
    // Each holds the errno its call fails with, and 0 lets the real call run. Files and folders
    // are set apart because one replacement opens and syncs both.
    static inline int openFileError = 0, openFolderError = 0, fsyncFileError = 0, fsyncFolderError = 0, renameError = 0;

    // fsync is handed just a descriptor, so the kind has to be asked of the system. If fstat
    // fails, the descriptor counts as a file.
    static bool isFolder(int fd) {
        struct stat info {};
        return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
    }
    // Fails the way a system call does, with errno set and -1 returned. The fake writes use it
    // too, where the -1 widens to ssize_t.
    static int fail(int error) {
        errno = error;
        return -1;
    }
    // The O_DIRECTORY flag is what tells a folder from a file here. The call is logged before it
    // can fail, so failed attempts show in the log as well.
    static int open(const char* path, int flags, mode_t mode) {
        const bool folder = (flags & O_DIRECTORY) != 0;
        log.push_back(folder ? "open folder" : "open file");
        if (const int error = folder ? openFolderError : openFileError) return fail(error);
        return ::open(path, flags, mode);
    }
    static ssize_t write(int fd, const void* data, std::size_t size) {
        if (writes.empty()) return ::write(fd, data, size);
        // Copied out before the erase, which would otherwise destroy the function about to be
        // called.
        auto next = writes.front();
        writes.erase(writes.begin());
        return next(fd, data, size);
    }
    static int fsync(int fd) {
        const bool folder = isFolder(fd);
        log.push_back(folder ? "fsync folder" : "fsync file");
        if (const int error = folder ? fsyncFolderError : fsyncFileError) return fail(error);
        return ::fsync(fd);
    }
    static int rename(const char* from, const char* to) {
        log.push_back("rename");
        if (renameError) return fail(renameError);
        return ::rename(from, to);
    }
    // The table lives until the program ends, so the pointer that fake() puts into the options
    // stays valid.
    static const FileCalls& calls() {
        static const FileCalls table{&FakeCalls::open, &FakeCalls::write, &FakeCalls::fsync, &FakeCalls::rename};
        return table;
    }
    static void reset() {
        log.clear();
        writes.clear();
        openFileError = openFolderError = fsyncFileError = fsyncFolderError = renameError = 0;
    }
};

class ReplaceFile : public ::testing::Test {
protected:
    void SetUp() override { FakeCalls::reset(); }
    // This runs even when an ASSERT has left the test early, so an arranged failure does not reach
    // the next test.
    void TearDown() override { FakeCalls::reset(); }
    platform::ReplaceOptions fake(mode_t permissions = 0644) const {
        return {.permissions = permissions, .calls = &FakeCalls::calls(), .beforeReplacing = {}};
    }
    TempFolder folder{"pardle-replace"};
};

// The order is the point. Syncing the file first means the name never leads to contents that are
// not yet on disk, and syncing the folder last makes the rename itself survive a crash.
TEST_F(ReplaceFile, SyncsTheFileThenRenamesThenSyncsTheFolder) {
    const std::string path = folder.write("settings", "old");
    ASSERT_TRUE(platform::replaceFile(path, "new contents", fake(0600)));
    EXPECT_EQ(FakeCalls::log,
              (std::vector<std::string>{"open file", "fsync file", "rename", "open folder", "fsync folder"}));
    EXPECT_EQ(readBytes(path), "new contents");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"settings"});

    // A file that was not there is made; the real calls do the same.
    ASSERT_TRUE(platform::replaceFile(folder.file("fresh"), "",
                                      {.permissions = 0640, .calls = nullptr, .beforeReplacing = {}}));
    EXPECT_EQ(readBytes(folder.file("fresh")), "");
    // This also proves that the file was made, which the empty contents above do not.
    ASSERT_EQ(::stat(folder.file("fresh").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(ReplaceFile, AFailureBeforeTheRenameKeepsTheOldFileAndLeavesNoTemporaryOne) {
    const std::string path = folder.write("settings", "old");
    auto failWith = [](int error) {
        return [error](int, const void*, std::size_t) -> ssize_t { return FakeCalls::fail(error); };
    };
    // A write that returns 0 sets no errno. The cases below expect ENOSPC for it, where simply
    // trying again could go on forever.
    auto takesNothing = [](int, const void*, std::size_t) -> ssize_t { return 0; };
    auto realWrite = [](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); };
    struct Case {
        const char* what;
        std::function<void()> arrange;
        std::string operation;
        int code;
        bool temporaryPath;  // the error is about the temporary file, not the target
    };
    const Case cases[] = {
        {"the temporary file cannot be made", [] { FakeCalls::openFileError = EACCES; }, "open", EACCES, true},
        {"a failing write", [&] { FakeCalls::writes = {failWith(EIO)}; }, "write", EIO, true},
        {"a write that takes no byte", [&] { FakeCalls::writes = {takesNothing}; }, "write", ENOSPC, true},
        {"a later write that takes no byte",
         [&] {
             // The real write takes "new " and the second one meets "contents", so this failure
             // comes with bytes already in the temporary file.
             FakeCalls::writes = {realWrite, takesNothing};
         },
         "write", ENOSPC, true},
        {"a failing file sync", [] { FakeCalls::fsyncFileError = EDQUOT; }, "fsync", EDQUOT, true},
        {"a failing rename", [] { FakeCalls::renameError = EXDEV; }, "rename", EXDEV, false},
    };
    for (const Case& c : cases) {
        // Without this, the failed open of the first case would stay armed and stop the later
        // cases before they reached their own failure.
        FakeCalls::reset();
        c.arrange();
        // Two pieces, so that a later write can fail.
        auto result = platform::replaceFile(
            path,
            [](FileSink& out) -> support::Result<void, SystemError> {
                if (auto first = out.write("new "); !first) return first;
                return out.write("contents");
            },
            fake());
        ASSERT_FALSE(result) << c.what;
        EXPECT_EQ(result.error().operation, c.operation) << c.what;
        EXPECT_EQ(result.error().code, c.code) << c.what;
        if (c.temporaryPath) {
            EXPECT_NE(result.error().path, path) << c.what;
            // rfind from position 0 matches only at the start, so this asks for a prefix. The
            // temporary file has to be in the target's own folder, as a rename cannot cross file
            // systems.
            EXPECT_EQ(result.error().path.rfind(folder.file(".settings."), 0), 0u) << result.error().path;
        } else {
            EXPECT_EQ(result.error().path, path) << c.what;
        }
        EXPECT_EQ(readBytes(path), "old") << c.what;
        // Hidden names would be listed by the folder too if the temporary file stayed, so one
        // entry means it was removed.
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"settings"}) << c.what;
    }
}

TEST_F(ReplaceFile, TheWritersErrorFailsTheReplacement) {
    const std::string path = folder.write("scan", "old");
    // No call made here yields this error, so finding it in the result shows that the writer's own
    // error came back unchanged.
    const SystemError refused{"encode", "scan", EOVERFLOW};
    auto result = platform::replaceFile(
        path,
        [&](FileSink& out) -> support::Result<void, SystemError> {
            (void)out.write("half");
            return support::unexpected(refused);
        },
        fake());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), refused);
    EXPECT_EQ(readBytes(path), "old");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"scan"});
}

TEST_F(ReplaceFile, AFailedFolderSyncIsReportedWithTheNewFileInPlace) {
    const std::string path = folder.write("settings", "old");
    struct Case {
        // Points at one of the static errno fields, so that a case can choose which failure to
        // arm.
        int* error;
        const char* operation;
    };
    for (const Case& c :
         {Case{&FakeCalls::openFolderError, "open folder"}, Case{&FakeCalls::fsyncFolderError, "fsync folder"}}) {
        FakeCalls::reset();
        *c.error = EIO;
        // The operation's name doubles as the contents. Each round thus writes something
        // different, and the check below cannot pass on what the previous round left.
        auto result = platform::replaceFile(path, c.operation, fake());
        ASSERT_FALSE(result) << c.operation;
        // The rename is already done by now, so the error names the folder and not the file.
        EXPECT_EQ(result.error(), (SystemError{c.operation, folder.path(), EIO}));
        EXPECT_EQ(readBytes(path), c.operation) << "the rename happened";
        EXPECT_EQ(folder.entries(), std::vector<std::string>{"settings"});
    }
}

TEST_F(ReplaceFile, InterruptedAndPartialWritesAreContinued) {
    auto interrupted = [](int, const void*, std::size_t) -> ssize_t { return FakeCalls::fail(EINTR); };
    auto partial = [](int fd, const void* data, std::size_t size) -> ssize_t {
        return ::write(fd, data, std::min<std::size_t>(size, 3));
    };
    // Of the 16 bytes, the three partial writes take 3 each and the interrupted ones take none,
    // which makes 9. The queue is then empty, and the real write takes the remaining 7.
    FakeCalls::writes = {interrupted, partial, partial, interrupted, partial};
    const std::string path = folder.file("settings");
    std::uint64_t written = 0;
    ASSERT_TRUE(platform::replaceFile(
        path,
        [&](FileSink& out) {
            auto result = out.write("0123456789abcdef");
            // Read inside the writer, where the sink is at hand. The count must be the bytes
            // taken, not the sum of the sizes offered at each attempt.
            written = out.written();
            return result;
        },
        fake()));
    EXPECT_EQ(readBytes(path), "0123456789abcdef");
    EXPECT_EQ(written, 16u);
}

TEST_F(ReplaceFile, AProcessEndingInTheMiddleLeavesTheOldFile) {
    const std::string path = folder.write("settings", "old");
    // The writer dies after part of the bytes, or after all of them are flushed but before the rename.
    const std::function<void()> deaths[] = {
        [&] {
            (void)platform::replaceFile(path, [](FileSink& out) -> support::Result<void, SystemError> {
                (void)out.write("new, but only ha");
                ::_exit(0);
            });
        },
        [&] {
            (void)platform::replaceFile(path, "new contents",
                                        {.permissions = 0644, .calls = nullptr, .beforeReplacing = [] { ::_exit(0); }});
        },
    };
    for (const auto& die : deaths) {
        // Each death happens in a child, because _exit ends the whole process. It also skips
        // destructors, so no cleanup in the child can remove the temporary file.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The deaths exit with 0 from inside replaceFile. Coming back from it leads to exit
            // code 1, which tells the parent that the intended moment was never reached.
            die();
            ::_exit(1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // Both deaths come before the rename, so the target still has its old contents even when
        // the new ones were complete.
        EXPECT_EQ(readBytes(path), "old");
    }
    // What the dead writers left is hidden beside the file, and the next replacement still works.
    ASSERT_TRUE(platform::replaceFile(path, "new"));
    EXPECT_EQ(readBytes(path), "new");
}

TEST_F(ReplaceFile, AFolderTheUserCannotWriteKeepsTheOldFile) {
    const std::string path = folder.write("settings", "old");
    // Others may enter the folder but not create anything in it, so the failure must come from
    // opening the temporary file, before the target is touched.
    ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
    // The result object stays with the code run as the other user, so operation and errno are
    // checked there and come back as one exit code.
    EXPECT_EQ(support::testing::exitCodeAsNobody([&] {
                  auto result = platform::replaceFile(path, "new");
                  return !result && result.error().operation == "open" && result.error().code == EACCES ? 0 : 1;
              }),
              0);
    EXPECT_EQ(readBytes(path), "old");
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"settings"});
}

}  // namespace
