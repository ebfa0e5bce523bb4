/*
 * Checks FileIdentity from two sides: what it reads from real directory entries, and how it is
 * written to and read from JSON, compared and hashed. The fixture tests build files, folders,
 * links and a fifo in a temporary folder and take their expected values straight from stat, lstat
 * and statx, so the class is measured against the system and not against itself. The plain tests
 * need no disk and work on literal identities. Kind and birth time are optional throughout, and
 * deviceAndInode() gives the identity without them.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "cleanup/values/FileIdentity.h"
#include "platform/files/DeviceNumbers.h"

namespace cleanup {
namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture for each test, so each one gets its own empty folder, removed
// with its contents afterwards.
class FileIdentityTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp overwrites the six X characters in place with the name
        // it chose.
        char pattern[] = "/tmp/file-identity-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root = pattern;
    }
    void TearDown() override { fs::remove_all(root); }
    fs::path root;
};

TEST_F(FileIdentityTest, OfPathIsTheEntrysOwnAndNotALinksTarget) {
    std::ofstream(root / "target") << "x";
    fs::create_symlink(root / "target", root / "link");
    struct stat target {
    }, link{};
    // stat follows links and lstat does not, so the two calls give the inodes of two different
    // entries to compare with.
    ASSERT_EQ(::stat((root / "target").c_str(), &target), 0);
    ASSERT_EQ(::lstat((root / "link").c_str(), &link), 0);

    auto ofTarget = FileIdentity::ofPath(root / "target");
    auto ofLink = FileIdentity::ofPath(root / "link");
    ASSERT_TRUE(ofTarget && ofLink);
    EXPECT_EQ(ofTarget->inode, target.st_ino);
    EXPECT_EQ(ofTarget->device, platform::deviceNumber32(target.st_dev));
    EXPECT_EQ(ofLink->inode, link.st_ino);
    EXPECT_NE(*ofLink, *ofTarget);

    // A dangling link still has an identity; a missing path or one through a file has none.
    fs::remove(root / "target");
    EXPECT_TRUE(FileIdentity::ofPath(root / "link").has_value());
    EXPECT_EQ(FileIdentity::ofPath(root / "target"), std::nullopt);
    std::ofstream(root / "file") << "x";
    // The parent here is a regular file, so the lookup fails with ENOTDIR rather than ENOENT; both
    // have to read as no identity.
    EXPECT_EQ(FileIdentity::ofPath(root / "file" / "below"), std::nullopt);
}

TEST(FileIdentity, JsonHasDeviceThenInodeAndChecksRanges) {
    // The device is signed and may be negative, while the inode uses the full unsigned 64 bits:
    // the value here is 2^64 - 1, which a signed or floating-point step would damage.
    FileIdentity identity{-16777215, 18446744073709551615ULL};
    EXPECT_EQ(support::json::encode(identity).value(), R"({"device":-16777215,"inode":18446744073709551615})");
    EXPECT_EQ(support::json::decode<FileIdentity>(R"({"inode":7,"device":3})").value(), (FileIdentity{3, 7}));
    // Each text breaks one rule: a missing key, a wrong type, or a number just out of range.
    // 2147483648 is one above the largest signed 32-bit device and 9223372036854775808 one above
    // the largest signed 64-bit birth time. Kinds match by exact case, so "File" is refused, and a
    // birth time has to be a whole number, not a date string or 1.5.
    for (const char* bad :
         {R"({"device":3})", R"({"inode":3})", R"({"device":2147483648,"inode":1})", R"({"device":1,"inode":-1})",
          R"({"device":"1","inode":1})", "[]", R"({"device":1,"inode":1,"kind":"File"})",
          R"({"device":1,"inode":1,"kind":2})", R"({"device":1,"inode":1,"birthTime":"2025-06-01T08:30:05Z"})",
          R"({"device":1,"inode":1,"birthTime":1.5})", R"({"device":1,"inode":1,"birthTime":9223372036854775808})"}) {
        EXPECT_FALSE(support::json::decode<FileIdentity>(bad).has_value()) << bad;
    }
}

TEST(FileIdentity, KindAndBirthTimeAreWrittenOnlyWhenKnown) {
    // Without them the bytes are what older journals and helper messages hold; with them each key
    // takes its place in byte order; a null or an unknown key reads as nothing.
    struct Case {
        FileIdentity identity;
        const char* json;
    };
    // Known and zero differ from unknown: a birth time of 0 is written, an absent one leaves no
    // key. -86400 is one day before the 1970 epoch, so negative times have to survive too.
    const Case cases[] = {
        {{3, 7}, R"({"device":3,"inode":7})"},
        {{3, 7, FileKind::file}, R"({"device":3,"inode":7,"kind":"file"})"},
        {{3, 7, std::nullopt, 1748766605}, R"({"birthTime":1748766605,"device":3,"inode":7})"},
        {{3, 7, FileKind::symlink, -86400}, R"({"birthTime":-86400,"device":3,"inode":7,"kind":"symlink"})"},
        {{-1, 0, FileKind::characterDevice, 0}, R"({"birthTime":0,"device":-1,"inode":0,"kind":"characterDevice"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(support::json::encode(c.identity).value(), c.json);
        EXPECT_EQ(support::json::decode<FileIdentity>(c.json).value(), c.identity);
    }
    EXPECT_EQ(support::json::decode<FileIdentity>(R"({"birthTime":null,"device":3,"inode":7,"kind":null})").value(),
              (FileIdentity{3, 7}));
    EXPECT_EQ(support::json::decode<FileIdentity>(R"({"device":3,"inode":7,"kind":"fifo","more":{"x":1}})").value(),
              (FileIdentity{3, 7, FileKind::fifo}));

    for (auto kind : {FileKind::file, FileKind::directory, FileKind::symlink, FileKind::fifo, FileKind::socket,
                      FileKind::characterDevice, FileKind::blockDevice}) {
        EXPECT_EQ(fileKindFromString(toString(kind)), kind);
    }
    EXPECT_EQ(fileKindFromString("Directory"), std::nullopt);
}

TEST_F(FileIdentityTest, OfPathRecordsTheKindAndTheWholeSecondsOfTheBirthTime) {
    std::ofstream(root / "file") << "x";
    fs::create_directory(root / "folder");
    fs::create_symlink(root / "folder", root / "link");
    ASSERT_EQ(::mkfifo((root / "fifo").c_str(), 0600), 0);
    struct Case {
        const char* name;
        FileKind kind;
    };
    for (const Case& c : {Case{"file", FileKind::file}, Case{"folder", FileKind::directory},
                          Case{"link", FileKind::symlink}, Case{"fifo", FileKind::fifo}}) {
        SCOPED_TRACE(c.name);
        auto identity = FileIdentity::ofPath(root / c.name);
        ASSERT_TRUE(identity.has_value());
        EXPECT_EQ(identity->kind, c.kind);
        struct statx status {};
        // Without AT_SYMLINK_NOFOLLOW the "link" case would describe the folder it points to, and
        // its inode would not match.
        ASSERT_EQ(::statx(AT_FDCWD, (root / c.name).c_str(), AT_SYMLINK_NOFOLLOW, STATX_BTIME | STATX_INO, &status), 0);
        EXPECT_EQ(identity->inode, status.stx_ino);
        // Not every filesystem stores a birth time. statx reports in stx_mask whether it filled
        // the field, and where it did not, the identity has to leave it absent instead of
        // recording 0.
        if ((status.stx_mask & STATX_BTIME) != 0)
            EXPECT_EQ(identity->birthTime, std::optional<std::int64_t>(status.stx_btime.tv_sec));
        else
            EXPECT_EQ(identity->birthTime, std::nullopt);
        // The same entry through its open folder gives the same identity.
        int folder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder, 0);
        EXPECT_EQ(FileIdentity::ofEntry(folder, c.name), identity);
        ::close(folder);
        EXPECT_EQ(identity->deviceAndInode(), (FileIdentity{identity->device, identity->inode}));
    }
}

TEST(FileIdentity, EqualityAndHashUseEveryField) {
    std::hash<FileIdentity> hash;
    EXPECT_EQ(FileIdentity({1, 2}), FileIdentity({1, 2}));
    EXPECT_NE(FileIdentity({1, 2}), FileIdentity({2, 1}));
    EXPECT_NE(FileIdentity({1, 2}), FileIdentity({1, 3}));
    EXPECT_EQ(hash({1, 2}), hash({1, 2}));
    EXPECT_NE(hash({1, 2}), hash({2, 1}));
    const FileIdentity full{1, 2, FileKind::file, 100};
    // Each of these differs from full only in its kind, its birth time or both, so they are
    // unequal to it yet agree once reduced to device and inode. Code that wants "same entry,
    // stamps aside" has to compare the reduced forms.
    for (const FileIdentity& other : {FileIdentity{1, 2}, FileIdentity{1, 2, FileKind::directory, 100},
                                      FileIdentity{1, 2, FileKind::file, 101}, FileIdentity{1, 2, std::nullopt, 100}}) {
        EXPECT_NE(full, other);
        EXPECT_EQ(full.deviceAndInode(), other.deviceAndInode());
    }
    EXPECT_EQ(hash(full), hash(FileIdentity{1, 2, FileKind::file, 100}));
    EXPECT_NE(hash(full), hash(full.deviceAndInode()));
}

}  // namespace
}  // namespace cleanup
