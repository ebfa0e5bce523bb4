/*
 * Checks that an identity is the device and inode number of the entry a path names, taken without
 * following a final link, that it goes to and from JSON with range checks, and that equality and
 * hashing use both numbers. The path test works on real files in a temporary folder made before it
 * and removed after it, while the others need only values.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "cleanup/FileIdentity.h"
#include "platform/files/FileSystem.h"

namespace DezozOvi {
namespace {

namespace fs = std::filesystem;

class FileIdentityTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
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
    ASSERT_EQ(::stat((root / "target").c_str(), &target), 0);
    ASSERT_EQ(::lstat((root / "link").c_str(), &link), 0);

    auto ofTarget = FileIdentity::ofPath(root / "target");
    auto ofLink = FileIdentity::ofPath(root / "link");
    ASSERT_TRUE(ofTarget && ofLink);
    EXPECT_EQ(ofTarget->inode, target.st_ino);
    // The identity holds the 32-bit form of the device number, so the raw st_dev goes through the
    // same conversion before the comparison.
    EXPECT_EQ(ofTarget->device, platform::deviceNumber32(target.st_dev));
    EXPECT_EQ(ofLink->inode, link.st_ino);
    EXPECT_NE(*ofLink, *ofTarget);

    // A dangling link still has an identity; a missing path or one through a file has none.
    fs::remove(root / "target");
    EXPECT_TRUE(FileIdentity::ofPath(root / "link").has_value());
    EXPECT_EQ(FileIdentity::ofPath(root / "target"), std::nullopt);
    // A lookup below a plain file fails with ENOTDIR instead of ENOENT, and both must end as
    // nullopt.
    std::ofstream(root / "file") << "x";
    EXPECT_EQ(FileIdentity::ofPath(root / "file" / "below"), std::nullopt);
}

TEST(FileIdentity, JsonHasDeviceThenInodeAndChecksRanges) {
    // The inode is 2^64 - 1, which a detour through a signed or floating-point number would alter.
    FileIdentity identity{-16777215, 18446744073709551615ULL};
    EXPECT_EQ(support::json::encode(identity).value(), R"({"device":-16777215,"inode":18446744073709551615})");
    EXPECT_EQ(support::json::decode<FileIdentity>(R"({"inode":7,"device":3})").value(), (FileIdentity{3, 7}));
    // In turn: each field missing, a device one above the signed 32-bit maximum 2147483647, a
    // negative inode, a number given as a string, and an array in place of an object.
    for (const char* bad : {R"({"device":3})", R"({"inode":3})", R"({"device":2147483648,"inode":1})",
                            R"({"device":1,"inode":-1})", R"({"device":"1","inode":1})", "[]"}) {
        EXPECT_FALSE(support::json::decode<FileIdentity>(bad).has_value()) << bad;
    }
}

TEST(FileIdentity, EqualityAndHashUseBothFields) {
    std::hash<FileIdentity> hash;
    EXPECT_EQ(FileIdentity({1, 2}), FileIdentity({1, 2}));
    EXPECT_NE(FileIdentity({1, 2}), FileIdentity({2, 1}));
    EXPECT_NE(FileIdentity({1, 2}), FileIdentity({1, 3}));
    EXPECT_EQ(hash({1, 2}), hash({1, 2}));
    // The swapped pair fails for a hash that merely combines the two fields symmetrically, such as
    // a plain XOR.
    EXPECT_NE(hash({1, 2}), hash({2, 1}));
}

}  // namespace
}  // namespace DezozOvi
