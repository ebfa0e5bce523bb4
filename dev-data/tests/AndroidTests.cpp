/*
 * Checks how Android platform strings become readable labels, how ini text and files are read, and
 * how virtual devices and system images are listed. The listing test draws on two sources that
 * share one root path: real settings files in a temporary folder, and a node tree built from a
 * table that supplies sizes, times and nodes. Devices are listed first and then handed to the
 * image listing, so that an image can name the devices using it. Changing the table does not
 * change what is read from disk, nor the reverse.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "dev-data/Android.h"
#include "rules/tests/TestSupport.h"
#include "support/testing/TempFolder.h"

namespace dev_data {
namespace {

using rules::testing::dir;
using rules::testing::file;
using support::testing::TempFolder;

TEST(AndroidInventory, VersionLabels) {
    struct Case {
        std::string platform;
        std::string label;
    };
    // API 23 and 36 have a release name while 22 and 37 fall back to a plain "API n". Empty pieces
    // between dashes do not count, so "android--34-" reads like "android-34", but a real third
    // piece such as "ext12" leaves the text unchanged. "+34" and "034" pass as numbers yet keep
    // their spelling and miss the release name of 34. Twenty nines overflow 64 bits, so that text
    // is not taken as a number and comes back as it was.
    const Case cases[] = {
        {"android-34", "Android 14 (API 34)"},
        {"android-32", "Android 12L (API 32)"},
        {"android-35", "Android 15 (API 35)"},
        {"android-23", "Android 6.0 (API 23)"},
        {"android-36", "Android 16 (API 36)"},
        {"android-22", "API 22"},
        {"android-37", "API 37"},
        {"34", "Android 14 (API 34)"},
        {"android-Baklava", "android-Baklava"},
        {"android-34-ext12", "android-34-ext12"},
        {"android-UpsideDownCake", "android-UpsideDownCake"},
        {"Google Inc.:Google APIs:30", "Google Inc.:Google APIs:30"},
        {"", ""},
        {"---", "---"},
        {"android--34-", "Android 14 (API 34)"},
        {"android-+34", "API +34"},
        {"android-034", "API 034"},
        {"android-99999999999999999999", "android-99999999999999999999"},
    };
    for (const auto& c : cases) EXPECT_EQ(AndroidInventory::versionLabel(c.platform), c.label) << c.platform;
}

TEST(IniFile, Rules) {
    // The bytes E2 80 A8 are the Unicode line separator U+2028. It ends a line too: "u2028" stands
    // alone without an equals sign and is dropped, and "u2029 = x" starts afresh.
    const std::string text =
        "  avd.ini.encoding = UTF-8  \r\n"
        "[section]\n"
        "empty=\n"
        "=no key\n"
        "# comment = skipped\n"
        "   #indented = comment\n"
        "url = a=b=c\n"
        "url = second\n"
        "note = value # not a comment\n"
        "; semicolon = ordinary\n"
        "\t tabbed\t=\tvalue\t\n"
        "no equals sign\n"
        "u2028\xE2\x80\xA8"
        "u2029 = x\n";
    auto values = IniFile::parse(text);
    // A line splits at its first equals sign, so "url" keeps "a=b=c", and the second "url" does
    // not replace it. An empty value is kept but an empty key is not. A "#" starts a comment only
    // as the first character after the blanks; later in a line it belongs to the value.
    const IniFile::Values expected = {
        {"avd.ini.encoding", "UTF-8"}, {"empty", ""},       {"url", "a=b=c"}, {"note", "value # not a comment"},
        {"; semicolon", "ordinary"},   {"tabbed", "value"}, {"u2029", "x"},
    };
    EXPECT_EQ(values, expected);
}

TEST(IniFile, InvalidBytesAreRepairedAndMissingFilesAreNone) {
    TempFolder folder;
    // The literal is broken after \xFF because "b" is a hex digit and would otherwise be read as
    // part of the escape.
    folder.write("bad.ini",
                 "name = a\xFF"
                 "b\n");
    auto values = IniFile::read(folder.file("bad.ini"));
    ASSERT_TRUE(values);
    // FF can't occur in UTF-8, so it is replaced by U+FFFD, whose bytes are EF BF BD, and the text
    // around it survives.
    EXPECT_EQ(values->at("name"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_FALSE(IniFile::read(folder.file("missing.ini")));
    // Only regular files are read: a folder gives none, and so does a named pipe, without waiting
    // for a writer that never comes.
    std::filesystem::create_directories(folder.file("folder.ini"));
    EXPECT_FALSE(IniFile::read(folder.file("folder.ini")));
    // This must be an ASSERT: if the pipe were not created, the next check would still pass, as
    // for a missing file.
    ASSERT_EQ(::mkfifo(folder.file("pipe.ini").c_str(), 0600), 0);
    EXPECT_FALSE(IniFile::read(folder.file("pipe.ini")));
}

TEST(AndroidInventory, VirtualDevicesAndSystemImages) {
    TempFolder root;
    const std::string avd = root.path() + "/avd";
    std::filesystem::create_directories(avd + "/Pixel_7_API_34.avd");
    std::filesystem::create_directories(avd + "/My_Phone.avd");
    std::filesystem::create_directories(avd + "/Folders_Only.avd/sub");
    std::filesystem::create_directories(avd + "/Tablet.avd");
    std::filesystem::create_directories(avd + "/Tablet.ini");  // a folder named like the settings file
    // The target here differs from the 33 in the file beside the folder, so the result shows which
    // one was used. The image path ends in one slash, which the device's path must lose.
    root.write("avd/Pixel_7_API_34.avd/config.ini",
               "avd.ini.displayname = Pixel 7\ntarget = android-34\ntag.display = Google Play\n"
               "abi.type = arm64-v8a\nimage.sysdir.1 = system-images/android-34/google_apis_playstore/arm64-v8a/\n");
    root.write("avd/Pixel_7_API_34.ini", "target = android-33\npath = x\n");
    // Two slashes at the end: one is removed and one stays, so this path differs from the Pixel's
    // although both name the same folder.
    root.write("avd/Tablet.avd/config.ini",
               "image.sysdir.1 = system-images/android-34/google_apis_playstore/arm64-v8a//\n");
    root.write("avd/Folders_Only.ini", "target=android-Baklava\n");

    // The numbers are size, then time. Tablet's config.ini is on disk but not in this table, and
    // its image path is still found, so settings are read without a node for them.
    auto tree = rules::testing::buildTree(
        root.path(), {dir("avd/Pixel_7_API_34.avd", 0, 50),
                      file("avd/Pixel_7_API_34.avd/userdata.img", 100, 700),
                      file("avd/Pixel_7_API_34.avd/config.ini", 1, 900),
                      dir("avd/Pixel_7_API_34.avd/snapshots", 0, 5000),
                      file("avd/Pixel_7_API_34.ini", 1),
                      dir("avd/My_Phone.avd"),
                      file("avd/My_Phone.avd/x", 20, 0),
                      dir("avd/Folders_Only.avd/sub", 0, 800),
                      file("avd/Folders_Only.avd/sub/big", 20, 9000),
                      file("avd/Folders_Only.ini", 1),
                      dir("avd/Tablet.avd"),
                      dir("avd/Tablet.ini"),
                      dir("sdk/system-images/android-34/google_apis_playstore/arm64-v8a", 0, 1234),
                      file("sdk/system-images/android-34/google_apis_playstore/arm64-v8a/system.img", 300),
                      dir("sdk/system-images/android-34/my_custom_tag/x86_64"),
                      file("sdk/system-images/android-34/my_custom_tag/x86_64/i", 5),
                      dir("sdk/system-images/android-34/GOOGLE_APIS/x86"),
                      file("sdk/system-images/android-34/GOOGLE_APIS/x86/i", 5),
                      file("sdk/system-images/android-34/stray", 1),
                      dir("sdk/system-images/android-35/default/x86_64/deeper")});

    std::vector<node_model::NodeID> folders;
    for (auto name : {"Pixel_7_API_34.avd", "My_Phone.avd", "Folders_Only.avd", "Tablet.avd"})
        folders.push_back(*tree.nodeAtPath(avd + "/" + name));
    // Devices come back largest first: 101, 20, 20 and 0. The checks below index by that order.
    auto devices = AndroidInventory::virtualDevices(folders, tree).get();
    ASSERT_EQ(devices.size(), 4u);

    const auto& pixel = devices[0];
    EXPECT_EQ(pixel.name, "Pixel 7");
    EXPECT_EQ(pixel.target, "Android 14 (API 34)") << "config.ini wins over the file beside the folder";
    EXPECT_EQ(pixel.variant, "Google Play");
    EXPECT_EQ(pixel.abi, "arm64-v8a");
    EXPECT_EQ(pixel.systemImage, "system-images/android-34/google_apis_playstore/arm64-v8a");
    // Of the direct files, config.ini at 900 beats userdata.img at 700; the snapshots folder at
    // 5000 is passed over.
    EXPECT_EQ(pixel.lastUsed, support::Date::fromUnix(900)) << "files only, not sub-folders";
    ASSERT_TRUE(pixel.settingsNode);
    EXPECT_EQ(tree.path(*pixel.settingsNode), avd + "/Pixel_7_API_34.ini");
    EXPECT_EQ(pixel.sizes.allocated, 101u);

    // Equal sizes (20) keep the given order: My_Phone, then Folders_Only.
    const auto& phone = devices[1];
    // With no settings at all, the name comes from the folder: ".avd" is cut and the underscore
    // becomes a space.
    EXPECT_EQ(phone.name, "My Phone");
    EXPECT_EQ(phone.target, std::nullopt);
    EXPECT_EQ(phone.variant, std::nullopt);
    EXPECT_EQ(phone.systemImage, std::nullopt);
    EXPECT_EQ(phone.settingsNode, std::nullopt);
    EXPECT_EQ(phone.lastUsed, std::nullopt) << "a file time of 0";

    const auto& foldersOnly = devices[2];
    EXPECT_EQ(foldersOnly.name, "Folders Only");
    EXPECT_EQ(foldersOnly.target, "android-Baklava") << "from the file beside the folder";
    // The file at 9000 lies one folder deeper, in "sub", and files at that depth are not looked
    // at.
    EXPECT_EQ(foldersOnly.lastUsed, std::nullopt);

    const auto& tablet = devices[3];
    EXPECT_EQ(tablet.settingsNode, std::nullopt) << "a folder is not the settings file";
    EXPECT_EQ(tablet.systemImage, "system-images/android-34/google_apis_playstore/arm64-v8a/");

    auto images = AndroidInventory::systemImages(*tree.nodeAtPath(root.path() + "/sdk/system-images"), tree, devices);
    // An image is a folder three levels down: platform, tag, ABI. The file "stray" is skipped, and
    // "deeper" lies below an image without being one. Sizes 300, 5, 5 and 0 give the order, with
    // the two equal ones as listed in the table, not by name.
    ASSERT_EQ(images.size(), 4u);
    EXPECT_EQ(images[0].relativePath, "system-images/android-34/google_apis_playstore/arm64-v8a");
    EXPECT_EQ(images[0].version, "Android 14 (API 34)");
    EXPECT_EQ(images[0].variant, "Google Play");
    EXPECT_EQ(images[0].abi, "arm64-v8a");
    // Tablet is absent because its path kept a slash and so does not equal this one.
    EXPECT_EQ(images[0].usedBy, std::vector<std::string>{"Pixel 7"});
    EXPECT_EQ(images[0].modified, support::Date::fromUnix(1234));
    // Tags without a label of their own only have underscores turned into spaces; their case
    // stays.
    EXPECT_EQ(images[1].variant, "my custom tag");
    EXPECT_EQ(images[2].variant, "GOOGLE APIS");
    EXPECT_EQ(images[3].relativePath, "system-images/android-35/default/x86_64");
    EXPECT_EQ(images[3].variant, "AOSP");
    EXPECT_EQ(images[3].modified, std::nullopt);

    EXPECT_TRUE(AndroidInventory::virtualDevices({}, tree).get().empty());
    EXPECT_TRUE(AndroidInventory::systemImages(*tree.nodeAtPath(avd + "/Tablet.avd"), tree, devices).empty());
}

}  // namespace
}  // namespace dev_data
