/*
 * Feeds small property lists through temporary files to the bundle reader, and checks that wrong
 * types, unusable files and an empty identifier all read as absent instead of failing.
 */
#include <gtest/gtest.h>

#include "platform/bundle/BundleInfo.h"
#include "support/testing/TempFolder.h"

namespace platform {
namespace {

using support::testing::TempFolder;

// Wraps the given keys and values in the smallest complete property list; the body goes in as it
// stands, so it must already be valid XML.
std::string plistWith(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body + "</dict></plist>\n";
}

// The version is an integer on purpose: string() must not turn 12 into "12", while object() still
// reaches the value itself.
TEST(BundleInfo, ReadsStringsAndTreatsOtherTypesAsAbsent) {
    TempFolder folder;
    const auto path =
        folder.write("Info.plist", plistWith("<key>CFBundleIdentifier</key><string>org.example.App</string>"
                                             "<key>CFBundleVersion</key><integer>12</integer>"
                                             "<key>CFBundleShortVersionString</key><string>1.2</string>"
                                             "<key>SiteURL</key><true/>"));
    const auto info = BundleInfo::read(path);
    EXPECT_EQ(info.identifier(), "org.example.App");
    EXPECT_EQ(info.string("CFBundleShortVersionString"), "1.2");
    EXPECT_EQ(info.string("CFBundleVersion"), std::nullopt);
    // Asserted, not just expected, because the next line dereferences the pointer.
    ASSERT_NE(info.object("CFBundleVersion"), nullptr);
    EXPECT_EQ(*info.object("CFBundleVersion")->integer(), 12);
    EXPECT_EQ(info.string("SiteURL"), std::nullopt);
    EXPECT_EQ(info.string("Missing"), std::nullopt);
}

TEST(BundleInfo, UnreadableFilesGiveAnEmptyBundle) {
    TempFolder folder;
    // The array is a well-formed property list without a dictionary at its top, so it takes
    // another way to the empty result than the garbage and the empty file do.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"garbage", "not a property list at all"},
        {"array", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>x</string></array></plist>"},
        {"empty", ""},
    };
    for (const auto& [name, bytes] : cases) {
        const auto info = BundleInfo::read(folder.write(name, bytes));
        EXPECT_EQ(info.identifier(), std::nullopt) << name;
        EXPECT_EQ(info.identifierOrFallback(), "org.pardle.Pardle") << name;
    }
    // Here the file cannot even be opened, unlike the cases above, which have a file with unusable
    // content.
    EXPECT_EQ(BundleInfo::read(folder.file("missing")).identifier(), std::nullopt);
}

// The key is present and is a string, so only the check for emptiness leads to the fallback.
TEST(BundleInfo, EmptyIdentifierFallsBack) {
    TempFolder folder;
    const auto info =
        BundleInfo::read(folder.write("Info.plist", plistWith("<key>CFBundleIdentifier</key><string></string>")));
    EXPECT_EQ(info.identifier(), std::nullopt);
    EXPECT_EQ(info.identifierOrFallback(), "org.pardle.Pardle");
}

TEST(BundleInfo, BundleOfAnExecutable) {
    EXPECT_EQ(bundlePathOfExecutable("/opt/Pardle.app/Contents/MacOS/Pardle"), "/opt/Pardle.app");
    EXPECT_EQ(bundlePathOfExecutable("/usr/bin/pardle"), "");
    // "Contents" as the direct parent is not enough without "MacOS" between it and the program.
    EXPECT_EQ(bundlePathOfExecutable("/opt/Contents/Pardle"), "");
    // A test program is not in a bundle.
    EXPECT_EQ(BundleInfo::main().identifier(), std::nullopt);
}

}  // namespace
}  // namespace platform
