/*
 * Checks how Xcode's folders are read: project names, device support names and their order,
 * derived data folders and archives. The two name parsers are fed plain strings in tables. The
 * folder tests build a node table by hand for sizes and dates, and where property lists matter
 * they also write real files below the same root path, because the lists are read from disk.
 * Results that arrive as futures are awaited with get before they are checked.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "dev-data/Xcode.h"
#include "rules/tests/TestSupport.h"
#include "support/testing/TempFolder.h"

namespace dev_data {
namespace {

using rules::testing::dir;
using rules::testing::file;
using support::testing::TempFolder;
using XcodeInventory::DeviceSupportName;

// The alphabet plus "ab", the length and letters that make a folder suffix count as generated.
const std::string letters28 = "abcdefghijklmnopqrstuvwxyzab";

TEST(XcodeInventory, ProjectNames) {
    struct Case {
        std::string folder;
        std::string name;
    };
    // The suffix is cut only when exactly 28 lower-case letters follow the last hyphen and a name
    // remains before it; otherwise the whole folder name comes back. So "My-App-" keeps its inner
    // hyphen, and 27 letters, capitals or an empty name change nothing. In the last case é takes
    // two bytes but counts as one letter: 1 + 27 = 28.
    const Case cases[] = {
        {"MyApp-" + letters28, "MyApp"},
        {"My-App-" + letters28, "My-App"},
        {"ModuleCache.noindex", "ModuleCache.noindex"},
        {"My-App-ABCDEFGHIJKLMNOPQRSTUVWXYZAB", "My-App-ABCDEFGHIJKLMNOPQRSTUVWXYZAB"},
        {"MyApp-" + letters28.substr(1), "MyApp-" + letters28.substr(1)},
        {"MyApp-abcdefghijklmnopqrstuvwxy1", "MyApp-abcdefghijklmnopqrstuvwxy1"},
        {"-" + letters28, "-" + letters28},
        {"\xC3\xA9-" + std::string("\xC3\xA9") + letters28.substr(1), "\xC3\xA9"},  // lower-case letters of any script
    };
    for (const auto& c : cases) EXPECT_EQ(XcodeInventory::projectName(c.folder), c.name) << c.folder;
}

TEST(XcodeInventory, DeviceSupportNames) {
    struct Case {
        std::string name;
        std::optional<DeviceSupportName> parsed;
    };
    // The version is the word right before the parenthesis and must look like a number, so "beta"
    // fails. The model is the one word before that: "Watch Series 10.0" gives "Series". Extra
    // spaces and text after the closing parenthesis are ignored, and an empty build is allowed,
    // but a missing or unclosed parenthesis is not.
    const Case cases[] = {
        {"iPhone15,2 17.0 (21A329)", DeviceSupportName{"iPhone15,2", "17.0", "21A329"}},
        {"17.0 (21A329)", DeviceSupportName{std::nullopt, "17.0", "21A329"}},
        {"17.0 (21A329) arm64e", DeviceSupportName{std::nullopt, "17.0", "21A329"}},
        {"iPhone 17.0 (21A329)", DeviceSupportName{"iPhone", "17.0", "21A329"}},
        {"Watch Series 10.0 (21R355)", DeviceSupportName{"Series", "10.0", "21R355"}},
        {"  17.0   ()  ", DeviceSupportName{std::nullopt, "17.0", ""}},
        {"17.0", std::nullopt},
        {"(21A329) 17.0", std::nullopt},
        {"beta (21A329)", std::nullopt},
        {"17.0 (21A329", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(DeviceSupportName::parse(c.name), c.parsed) << c.name;
}

TEST(XcodeInventory, DeviceSupportFoldersNewestVersionFirst) {
    // Five children, one of them a plain file that must be skipped, which leaves the four folders
    // expected below.
    auto tree =
        rules::testing::buildTree("/x", {dir("iOS DeviceSupport/iPhone15,2 17.2 (21C62)", 0, 1000),
                                         file("iOS DeviceSupport/iPhone15,2 17.2 (21C62)/f", 5),
                                         dir("iOS DeviceSupport/17.10 (21X1)"), file("iOS DeviceSupport/stray.log", 9),
                                         dir("iOS DeviceSupport/16.4"), dir("iOS DeviceSupport/16.4 (20E247)")});
    auto platformFolder = *tree.nodeAtPath("/x/iOS DeviceSupport");
    auto folders = XcodeInventory::deviceSupportFolders(platformFolder, tree);
    ASSERT_EQ(folders.size(), 4u);
    // Versions compare number by number: 10 is greater than 2, so 17.10 comes before 17.2, where a
    // text comparison would put 17.2 first.
    EXPECT_EQ(folders[0].version, "17.10");
    EXPECT_EQ(folders[0].build, "21X1");
    EXPECT_EQ(folders[1].version, "17.2");
    EXPECT_EQ(folders[1].model, "iPhone15,2");
    EXPECT_EQ(folders[1].platform, "iOS");
    EXPECT_EQ(folders[1].modified, support::Date::fromUnix(1000));
    // The size is that of the file inside the folder, added up by the tree.
    EXPECT_EQ(folders[1].sizes.allocated, 5u);
    // "16.4" does not parse: its version is the whole name; equal versions keep the child order.
    EXPECT_EQ(folders[2].version, "16.4");
    EXPECT_EQ(folders[2].build, std::nullopt);
    EXPECT_EQ(folders[3].version, "16.4");
    EXPECT_EQ(folders[3].build, "20E247");
}

// The returned pointer refers to one static string and is valid only until the next call, so
// callers must use it at once. The date element goes in as raw XML, which lets a test pass a value
// of the wrong type.
const char* infoPlist(const std::string& workspace, const std::string& dateElement) {
    static std::string text;
    text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>WorkspacePath</key><string>" +
        workspace + "</string>" + dateElement + "</dict></plist>";
    return text.c_str();
}

TEST(XcodeInventory, DerivedDataFolders) {
    TempFolder root;
    const std::string dd = root.path();
    std::filesystem::create_directories(dd + "/MyApp-" + letters28);
    std::filesystem::create_directories(dd + "/App-" + letters28);
    std::filesystem::create_directories(dd + "/Gone-" + letters28);
    std::filesystem::create_directories(dd + "/Odd-" + letters28);
    std::filesystem::create_directories(dd + "/Code/App/App.xcodeproj");
    // This workspace path exists on disk, and the access date differs from the date given to the
    // tree, so the test can tell which one wins.
    root.write(
        "App-" + letters28 + "/info.plist",
        infoPlist(dd + "/Code/App/App.xcodeproj", "<key>LastAccessedDate</key><date>2024-05-01T10:20:30Z</date>"));
    root.write("Gone-" + letters28 + "/info.plist",
               infoPlist("/nowhere/Gone.xcworkspace", "<key>LastAccessedDate</key><string>yesterday</string>"));
    root.write("Odd-" + letters28 + "/info.plist", "not a property list");

    // The tree must have the same root as the files on disk, as the property lists are looked up
    // by the nodes' paths. Its sizes of 30, 10, 10 and 0 set the order of the results; loose.txt
    // is the largest entry but no folder, so it is left out.
    auto tree = rules::testing::buildTree(
        dd, {dir("MyApp-" + letters28, 0, 2000), file("MyApp-" + letters28 + "/a", 10),
             dir("App-" + letters28, 0, 3000), file("App-" + letters28 + "/a", 30), dir("Gone-" + letters28, 0, 4000),
             file("Gone-" + letters28 + "/a", 10), dir("Odd-" + letters28, 0, 0), file("loose.txt", 99)});
    auto folders = XcodeInventory::derivedDataFolders(node_model::NodeID::root,
                                                      std::make_shared<const node_model::NodeTable>(tree))
                       .get();
    ASSERT_EQ(folders.size(), 4u);

    EXPECT_EQ(folders[0].name, "App");
    EXPECT_EQ(folders[0].workspacePath, dd + "/Code/App/App.xcodeproj");
    EXPECT_TRUE(folders[0].workspaceExists);
    // The date in the property list takes precedence over the folder's scanned date of 3000.
    EXPECT_EQ(folders[0].lastUsed, support::parseISO8601("2024-05-01T10:20:30Z"));

    // Equal sizes keep the table order.
    EXPECT_EQ(folders[1].name, "MyApp");
    // This folder has no info.plist, so the workspace stays unknown and the scanned date is used.
    EXPECT_EQ(folders[1].workspacePath, std::nullopt);
    EXPECT_FALSE(folders[1].workspaceExists);
    EXPECT_EQ(folders[1].lastUsed, support::Date::fromUnix(2000));
    EXPECT_EQ(folders[1].path, dd + "/MyApp-" + letters28);

    EXPECT_EQ(folders[2].name, "Gone");
    EXPECT_FALSE(folders[2].workspaceExists);
    EXPECT_EQ(folders[2].lastUsed, support::Date::fromUnix(4000)) << "a text date falls back to the scan's";

    EXPECT_EQ(folders[3].name, "Odd");
    // The unreadable list gives no date, and a scanned time of 0 counts as none, so nothing is
    // left to fall back on.
    EXPECT_EQ(folders[3].lastUsed, std::nullopt);
}

TEST(XcodeInventory, Archives) {
    TempFolder root;
    std::filesystem::create_directories(root.file("Full.xcarchive"));
    std::filesystem::create_directories(root.file("Bare 2.xcarchive"));
    std::filesystem::create_directories(root.file("Broken.xcarchive"));
    root.write("Full.xcarchive/Info.plist",
               "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Name</key><string>My App</string>"
               "<key>CreationDate</key><date>2024-02-03T04:05:06Z</date><key>ApplicationProperties</key><dict>"
               "<key>CFBundleShortVersionString</key><string>1.2</string><key>CFBundleVersion</key><string>45</string>"
               "<key>CFBundleIdentifier</key><string>com.example.app</string></dict></dict></plist>");
    // Both values have the wrong type. Each is ignored by itself instead of spoiling the whole
    // result, and the name falls back to the folder name without its extension.
    root.write("Bare 2.xcarchive/Info.plist",
               "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Name</key><integer>3</integer>"
               "<key>ApplicationProperties</key><string>x</string></dict></plist>");
    // This list is well formed, but its root is an array where a dictionary is needed, so there is
    // no result, just as for an archive that does not exist.
    root.write("Broken.xcarchive/Info.plist", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>");

    auto full = XcodeInventory::archiveInfo(root.file("Full.xcarchive")).get();
    ASSERT_TRUE(full);
    EXPECT_EQ(*full,
              (ArchiveInfo{"My App", "1.2", "45", "com.example.app", support::parseISO8601("2024-02-03T04:05:06Z")}));
    auto bare = XcodeInventory::archiveInfo(root.file("Bare 2.xcarchive")).get();
    ASSERT_TRUE(bare);
    EXPECT_EQ(*bare, (ArchiveInfo{"Bare 2", std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_FALSE(XcodeInventory::archiveInfo(root.file("Broken.xcarchive")).get());
    EXPECT_FALSE(XcodeInventory::archiveInfo(root.file("Missing.xcarchive")).get());
}

}  // namespace
}  // namespace dev_data
