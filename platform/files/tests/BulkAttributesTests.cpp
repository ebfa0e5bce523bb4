/*
 * Checks bulk reading of folder entries against real folders, then the device-number, subfolder,
 * open-file-limit and clone calls. The bulk tests send one shared request and decode the packed
 * records by hand: a length, five masks, a reference to the name, then the fixed values. A
 * folder's descriptor carries the reading position from call to call, so a descriptor serves for
 * one full pass. Tests that need files make a folder under /tmp and remove it at their end.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/ProcessResources.h"
#include "platform/files/BulkAttributes.h"
#include "platform/files/DeviceNumbers.h"
#include "platform/files/FileCalls.h"

namespace platform {
namespace {

// The attributes asked for decide which values a record holds and where they stand. The mount test
// reads at a fixed distance behind the name reference, so a change here must be matched there.
AttributeList scannerRequest() {
    AttributeList r;
    r.common = 0xA204040B;
    r.directory = attr::dirMountStatus | attr::dirAllocSize;
    r.file = attr::fileLinkCount | attr::fileTotalSize | attr::fileAllocSize;
    r.extended = attr::extCloneID | attr::extExtFlags;
    return r;
}

// The names of the records, read with the given buffer size.
std::multiset<std::string> namesOf(int fd, std::size_t bufferSize, int* calls) {
    std::vector<std::uint8_t> buffer(bufferSize);
    std::multiset<std::string> names;
    *calls = 0;
    // Goes on until a call gives 0, the end of the folder; a failure is reported and ends the loop
    // too. The result is a multiset so that an entry delivered twice does not pass unnoticed.
    for (;;) {
        int n = getattrlistbulk(fd, scannerRequest(), buffer.data(), buffer.size(), attr::optionExtendedCommon);
        if (n <= 0) {
            EXPECT_EQ(n, 0) << std::strerror(errno);
            break;
        }
        ++*calls;
        std::size_t at = 0;
        for (int i = 0; i < n; ++i) {
            std::uint32_t length, masks[5];
            std::memcpy(&length, buffer.data() + at, 4);
            std::memcpy(masks, buffer.data() + at + 4, 20);
            EXPECT_TRUE(masks[0] & attr::cmnName);
            std::int32_t offset;
            std::uint32_t nameLength;
            std::memcpy(&offset, buffer.data() + at + 24, 4);
            std::memcpy(&nameLength, buffer.data() + at + 28, 4);
            // The offset counts from the name reference itself, at byte 24 of the record, not from
            // the record's start. The length includes the closing NUL, hence the minus one.
            names.insert(std::string(reinterpret_cast<const char*>(buffer.data() + at + 24 + offset), nameLength - 1));
            at += length;
        }
    }
    return names;
}

TEST(BulkAttributes, ASmallBufferGoesOnWhereTheLastCallStopped) {
    char templ[] = "/tmp/pardle-bulk.XXXXXX";
    ASSERT_TRUE(::mkdtemp(templ));
    std::multiset<std::string> expected;
    for (int i = 0; i < 500; ++i) {
        std::string name = "entry-with-a-longish-name-" + std::to_string(i);
        ::close(::open((std::string(templ) + "/" + name).c_str(), O_CREAT | O_WRONLY, 0644));
        expected.insert(name);
    }
    for (std::size_t size : {std::size_t(256), std::size_t(1000), std::size_t(4096), std::size_t(262144)}) {
        // Opened anew for each size, because the pass before left its descriptor at the end of the
        // folder.
        int fd = ::open(templ, O_RDONLY | O_DIRECTORY);
        int calls = 0;
        EXPECT_EQ(namesOf(fd, size, &calls), expected) << size;
        // A record has 24 bytes of length and masks and a name of at least 27 characters, so 500
        // records exceed 25,000 bytes and cannot fit one call with these sizes.
        if (size <= 4096) {
            EXPECT_GT(calls, 1) << size;
        }
        ::close(fd);
    }
    std::filesystem::remove_all(templ);
}

TEST(BulkAttributes, ABufferTooSmallForOneRecordFailsWithoutLosingIt) {
    char templ[] = "/tmp/pardle-bulk.XXXXXX";
    ASSERT_TRUE(::mkdtemp(templ));
    ::close(::open((std::string(templ) + "/only").c_str(), O_CREAT | O_WRONLY, 0644));
    int fd = ::open(templ, O_RDONLY | O_DIRECTORY);
    // Less than the 24 bytes that a record's length and masks take alone.
    std::vector<std::uint8_t> tiny(16);
    EXPECT_EQ(getattrlistbulk(fd, scannerRequest(), tiny.data(), tiny.size(), attr::optionExtendedCommon), -1);
    EXPECT_EQ(errno, ERANGE);
    int calls = 0;
    // The same descriptor is read again: the entry must still come, so the failed call may not
    // have moved past it.
    EXPECT_EQ(namesOf(fd, 4096, &calls), std::multiset<std::string>{"only"});
    ::close(fd);
    std::filesystem::remove_all(templ);
}

TEST(BulkAttributes, MarksTheRootsOfMountedFileSystems) {
    // /proc is mounted on every Linux system this runs on.
    int fd = ::open("/", O_RDONLY | O_DIRECTORY);
    std::vector<std::uint8_t> buffer(262144);
    bool sawProc = false;
    for (int n;
         (n = getattrlistbulk(fd, scannerRequest(), buffer.data(), buffer.size(), attr::optionExtendedCommon)) > 0;) {
        std::size_t at = 0;
        for (int i = 0; i < n; ++i) {
            std::uint32_t length, masks[5];
            std::memcpy(&length, buffer.data() + at, 4);
            std::memcpy(masks, buffer.data() + at + 4, 20);
            std::int32_t offset;
            std::memcpy(&offset, buffer.data() + at + 24, 4);
            std::string name(reinterpret_cast<const char*>(buffer.data() + at + 24 + offset));
            if (name == "proc") {
                sawProc = true;
                ASSERT_TRUE(masks[2] & attr::dirMountStatus);
                // Values after the name: device 4, type 4, time 16, flags 4, file id 8.
                std::uint32_t status;
                // The sum is 68: 32 bytes up to the end of the name reference, then 36 bytes of
                // common values.
                std::memcpy(&status, buffer.data() + at + 32 + 4 + 4 + 16 + 4 + 8, 4);
                EXPECT_EQ(status & attr::mountStatusMountPoint, attr::mountStatusMountPoint);
            }
            at += length;
        }
    }
    ::close(fd);
    // Without this the test would pass when no record named "proc" came at all.
    EXPECT_TRUE(sawProc);
}

TEST(FileCalls, OpenSubfolderStaysOnTheFolderMountAndFollowsNoLink) {
    std::string templ = "/tmp/pardle-subfolder-XXXXXX";
    ASSERT_TRUE(::mkdtemp(templ.data()));
    ASSERT_EQ(::mkdir((templ + "/inner").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("inner", (templ + "/link").c_str()), 0);
    ASSERT_EQ(::close(::open((templ + "/file").c_str(), O_CREAT | O_WRONLY, 0644)), 0);
    int folder = ::open(templ.c_str(), O_RDONLY | O_DIRECTORY);
    int root = ::open("/", O_RDONLY | O_DIRECTORY);
    struct Case {
        int folder;
        const char* name;
        int error;  // 0: opens
    } cases[] = {
        {folder, "inner", 0},        {folder, "link", ENOTDIR}, {folder, "file", ENOTDIR},
        {folder, "missing", ENOENT}, {root, "proc", EXDEV},  // /proc is mounted on every Linux system this runs on
    };
    // A link to a folder is expected to fail with ENOTDIR, just as a plain file does. The error's
    // path is the name as passed, relative to the folder.
    for (const auto& c : cases) {
        auto opened = openSubfolder(c.folder, c.name);
        if (c.error == 0) {
            ASSERT_TRUE(opened) << c.name;
            struct stat st;
            EXPECT_EQ(::fstat(opened->get(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            EXPECT_EQ(::fcntl(opened->get(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
        } else {
            ASSERT_FALSE(opened) << c.name;
            EXPECT_EQ(opened.error().code, c.error) << c.name;
            EXPECT_EQ(opened.error().path, c.name);
        }
    }
    ::close(root);
    ::close(folder);
    std::filesystem::remove_all(templ);
}

// Minor 300 is 0x12C: its low byte 0x2C stays at the bottom and the rest, 0x100, moves up 12 bits
// to 0x100000, giving 0x10002C. The major number starts at bit 8, so 8:1 becomes 0x801.
TEST(BulkAttributes, DeviceNumbersUseTheKernelsCompactForm) {
    struct Case {
        unsigned major, minor;
        std::int32_t encoded;
    } cases[] = {{0, 0, 0}, {8, 1, 0x801}, {253, 0, 0xFD00}, {0, 300, 0x10002C}, {259, 65536, 0x10010300}};
    for (auto c : cases) EXPECT_EQ(deviceNumber32(c.major, c.minor), c.encoded) << c.major << ":" << c.minor;
}

TEST(BulkAttributes, OpenFileLimitIsRaisedToTheTargetOnly) {
    struct Case {
        rlim_t soft, hard, expected;
    } cases[] = {{256, 8192, 4096}, {256, 1024, 1024}, {10240, 20000, 10240}, {4096, 8192, 4096}};
    // Each case runs in a child, since a lowered hard limit could not be raised again without
    // privilege. The child exits with 0 for the expected limit, 1 for another and 2 when the
    // case's limits cannot be set, as when the hard limit inherited is below 20000 and the process
    // has no privilege.
    for (auto c : cases) {
        pid_t pid = ::fork();
        if (pid == 0) {
            rlimit limit{c.soft, c.hard};
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(2);
            raiseOpenFileLimit(4096);
            ::getrlimit(RLIMIT_NOFILE, &limit);
            ::_exit(limit.rlim_cur == c.expected ? 0 : 1);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.soft << " " << c.hard;
    }
}

TEST(BulkAttributes, AFailedCloneLeavesNoCloneBehind) {
    char templ[] = "/tmp/pardle-clone.XXXXXX";
    ASSERT_TRUE(::mkdtemp(templ));
    std::string source = std::string(templ) + "/source", clone = std::string(templ) + "/clone";
    int fd = ::open(source.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_EQ(::write(fd, "data", 4), 4);
    ::close(fd);
    // Either outcome is accepted, as it depends on the file system under /tmp; what is checked is
    // that the clone exists exactly when the call reports success.
    auto cloned = cloneFile(source, clone);
    struct stat st;
    if (!cloned) {
        EXPECT_NE(::lstat(clone.c_str(), &st), 0);  // ext4 and overlay cannot clone
    } else {
        EXPECT_EQ(::lstat(clone.c_str(), &st), 0);
    }
    auto missing = cloneFile(source + "-missing", clone + "2");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().code, ENOENT);
    std::filesystem::remove_all(templ);
}

}  // namespace
}  // namespace platform
