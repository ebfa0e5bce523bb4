// The readers of device backups and installers over fixture folders whose property lists libplist
// writes in both encodings; attachment kinds, backup details and software image names as tables.

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/hubs/AppleDataReaders.h"
#include "platform/plist/PropertyList.h"
#include "support/testing/TempFolder.h"

namespace app {
namespace {

using platform::PlistDictionary;
using platform::PlistValue;
using support::testing::TempFolder;

PlistValue text(std::string value) {
    return PlistValue{std::move(value)};
}
PlistValue number(std::int64_t value) {
    return PlistValue{value};
}
// Takes seconds counted from the property list's reference date, not from the Unix epoch; the
// tests expect the same number back in the loaded backup.
PlistValue date(double sinceReferenceDate) {
    return PlistValue{platform::PlistDate{sinceReferenceDate}};
}
PlistValue dictionary(PlistDictionary entries) {
    return PlistValue{std::move(entries)};
}

/// The value's bytes as an XML or a binary property list, written by libplist.
std::string encoded(const PlistValue& value, bool binary) {
    // The XML text is the starting point for both encodings: the binary form is made by parsing it
    // into libplist's tree and writing that tree out again, so both carry the same value.
    const std::string xml = platform::xmlPropertyList(value);
    if (!binary) return xml;
    plist_t root = nullptr;
    plist_from_xml(xml.data(), static_cast<std::uint32_t>(xml.size()), &root);
    EXPECT_NE(root, nullptr);
    char* bytes = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    // The length is passed along because a binary list may contain zero bytes, at which a plain C
    // string would end.
    std::string out(bytes, length);
    // The string has its own copy by now. The buffer and the tree are separate allocations, so
    // each is released by itself.
    std::free(bytes);
    plist_free(root);
    return out;
}

// Makes the parent folders first, since a stream can't create them. The unnamed stream closes at
// the end of its statement, so the bytes are written out before a reader opens the file.
void writeFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Writes each case's files into a fresh folder, loads the backup and compares all its facts at
// once. The table runs once per encoding; files given as raw bytes are the same in both rounds.
TEST(DeviceBackupReader, SourcesInOrderTypesAndBadFiles) {
    struct File {
        std::string name;
        std::optional<PlistValue> value;  // none: the raw bytes below
        std::string raw;
    };
    struct Case {
        const char* what;
        std::vector<File> files;
        DeviceBackup expected;
    };
    const PlistValue lockdown = dictionary(
        {{"DeviceName", text("Lock Phone")}, {"ProductType", text("iPhone15,2")}, {"ProductVersion", text("17.5")}});
    // The expected facts stand in the order name, product type, system version, date, encrypted.
    // The look-up goes fact by fact: a key missing from Info.plist is looked for in
    // Manifest.plist, but a key present with the wrong type ends the search for that fact alone.
    // So the numeric device name leaves the name empty, while type and version still come from the
    // lockdown dictionary. The padding of 5 MiB puts the last case's list over the limit in either
    // encoding.
    const Case cases[] = {
        {"an empty folder", {}, {}},
        {"only a manifest: its lockdown's facts and its date",
         {{"Manifest.plist",
           dictionary({{"Lockdown", lockdown}, {"Date", date(700'000'000)}, {"IsEncrypted", PlistValue{true}}}), ""}},
         {"Lock Phone", "iPhone15,2", "17.5", support::Date{700'000'000}, true}},
        {"the info list comes first",
         {{"Info.plist",
           dictionary({{"Device Name", text("Info Phone")},
                       {"Product Type", text("iPad8,1")},
                       {"Product Version", text("16.0")},
                       {"Last Backup Date", date(1)}}),
           ""},
          {"Manifest.plist", dictionary({{"Lockdown", lockdown}, {"Date", date(2)}}), ""}},
         {"Info Phone", "iPad8,1", "16.0", support::Date{1}, std::nullopt}},
        {"the display name when there is no device name",
         {{"Info.plist", dictionary({{"Display Name", text("Shown")}}), ""}},
         {"Shown", std::nullopt, std::nullopt, std::nullopt, std::nullopt}},
        {"a number as device name stops the look-up, though a display name is there",
         {{"Info.plist", dictionary({{"Device Name", number(7)}, {"Display Name", text("Shown")}}), ""},
          {"Manifest.plist", dictionary({{"Lockdown", lockdown}}), ""}},
         {std::nullopt, "iPhone15,2", "17.5", std::nullopt, std::nullopt}},
        {"values of other types",
         {{"Manifest.plist",
           dictionary({{"Date", text("yesterday")}, {"IsEncrypted", number(1)}, {"Lockdown", text("no dictionary")}}),
           ""}},
         {}},
        {"not a property list, and a top level that is no dictionary",
         {{"Info.plist", std::nullopt, "just text"},
          {"Manifest.plist", PlistValue{platform::PlistArray{lockdown}}, ""}},
         {}},
        {"an empty file", {{"Info.plist", std::nullopt, ""}}, {}},
        {"a list over 4 MiB counts as absent",
         {{"Info.plist",
           dictionary({{"Device Name", text("Huge")}, {"Padding", text(std::string(5 * 1024 * 1024, 'x'))}}), ""},
          {"Manifest.plist", dictionary({{"Lockdown", lockdown}}), ""}},
         {"Lock Phone", "iPhone15,2", "17.5", std::nullopt, std::nullopt}},
    };
    for (const bool binary : {false, true}) {
        for (const Case& c : cases) {
            TempFolder folder;
            for (const File& file : c.files)
                writeFile(folder.file("backup/" + file.name), file.value ? encoded(*file.value, binary) : file.raw);
            // Needed for the case without files, where no write has made the folder; for the
            // others it changes nothing.
            std::filesystem::create_directories(folder.file("backup"));
            EXPECT_EQ(DeviceBackup::load(folder.file("backup")), c.expected) << c.what << (binary ? " (binary)" : "");
        }
    }
    // A folder that does not exist, and lists that are folders or pipes, read as nothing.
    TempFolder folder;
    EXPECT_EQ(DeviceBackup::load(folder.file("missing")), DeviceBackup{});
    std::filesystem::create_directories(folder.file("odd/Info.plist"));
    // Opening a pipe for reading normally waits until somebody writes to it. Nobody does here, so
    // a reader that opened this one like a plain file would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(folder.file("odd/Manifest.plist").c_str(), 0600), 0);
    EXPECT_EQ(DeviceBackup::load(folder.file("odd")), DeviceBackup{});
}

// The detail joins the known parts with middle dots. A product type starting with iPad gives
// "iPadOS", while an iPhone or a missing type gives "iOS". Unknown encryption adds no text, but a
// known false adds "Not encrypted". Name and date add nothing, so a backup with just those has no
// detail at all.
TEST(DeviceBackupReader, Details) {
    struct Case {
        DeviceBackup backup;
        std::optional<std::string> detail;
    };
    const Case cases[] = {
        {{std::nullopt, "iPad8,1", "17.5", std::nullopt, true}, "iPad8,1 \u00B7 iPadOS 17.5 \u00B7 Encrypted"},
        {{std::nullopt, "iPhone15,2", "17.5", std::nullopt, std::nullopt}, "iPhone15,2 \u00B7 iOS 17.5"},
        {{std::nullopt, std::nullopt, "17.5", std::nullopt, std::nullopt}, "iOS 17.5"},
        {{std::nullopt, std::nullopt, std::nullopt, std::nullopt, false}, "Not encrypted"},
        {{"Name only", std::nullopt, std::nullopt, support::Date{1}, std::nullopt}, std::nullopt},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(DeviceBackup::detail(c.backup), c.detail);
}

// The version counts only when it is a string: the number 15 is not turned into "15". A bundle
// without Info.plist gives no version either, and no version gives no title.
TEST(InstallerReader, PlatformVersionAndTitle) {
    struct Case {
        const char* what;
        std::optional<PlistValue> info;
        std::optional<std::string> version;
    };
    const Case cases[] = {
        {"a version", dictionary({{"DTPlatformVersion", text("15.0")}}), "15.0"},
        {"a number", dictionary({{"DTPlatformVersion", number(15)}}), std::nullopt},
        {"no key", dictionary({{"CFBundleName", text("Install")}}), std::nullopt},
        {"no Info.plist", std::nullopt, std::nullopt},
    };
    for (const bool binary : {false, true}) {
        for (const Case& c : cases) {
            TempFolder folder;
            const std::string bundle = folder.file("Install macOS.app");
            // Made for each case, so that the one without a list still has a bundle with a
            // Contents folder.
            std::filesystem::create_directories(bundle + "/Contents");
            if (c.info) writeFile(bundle + "/Contents/Info.plist", encoded(*c.info, binary));
            EXPECT_EQ(installerPlatformVersion(bundle), c.version) << c.what;
        }
    }
    EXPECT_EQ(macOSInstallerTitle(std::nullopt), std::nullopt);
    EXPECT_EQ(macOSInstallerTitle("15.0"), "Version 15.0");
}

// The folder and the extension are dropped and the rest is split at underscores. The last piece
// must be exactly "Restore", the two before it are version and build, and the first is the device.
// In "iPad_64bit_TouchID_ASTC_17.5_21F79_Restore" the pieces between "iPad" and "17.5" are
// therefore passed over. A name that doesn't fit yields no parts, hence no title.
TEST(RestoreImages, NamesAndTitles) {
    struct Case {
        std::string name;
        RestoreImageName parts;
        std::optional<std::string> title;
    };
    const Case cases[] = {
        {"iPhone15,2_17.5_21F79_Restore.ipsw", {"iPhone15,2", "17.5", "21F79"}, "iOS 17.5 (21F79)"},
        {"iPad_64bit_TouchID_ASTC_17.5_21F79_Restore.ipsw", {"iPad", "17.5", "21F79"}, "iPadOS 17.5 (21F79)"},
        {"iPod9,1_15.7_19H12_Restore.ipsw", {"iPod9,1", "15.7", "19H12"}, "iOS 15.7 (19H12)"},
        {"UniversalMac_14.5_23F79_Restore.ipsw", {"UniversalMac", "14.5", "23F79"}, "Software 14.5 (23F79)"},
        {"iPhone15,2__17.5__21F79_Restore.ipsw", {"iPhone15,2", "17.5", "21F79"}, "iOS 17.5 (21F79)"},
        {"/Downloads/iPhone15,2_17.5_21F79_Restore.ipsw", {"iPhone15,2", "17.5", "21F79"}, "iOS 17.5 (21F79)"},
        {"iPhone15,2_17.5_21F79.ipsw", {}, std::nullopt},
        {"iPhone15,2_17.5_21F79_Restored.ipsw", {}, std::nullopt},
        {"", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseRestoreImageName(c.name), c.parts) << c.name;
        EXPECT_EQ(restoreImageTitle(parseRestoreImageName(c.name)), c.title) << c.name;
    }
    // Doubled underscores parse like single ones, also without an extension.
    EXPECT_EQ(parseRestoreImageName("iPhone__17.5_21F79_Restore"), parseRestoreImageName("iPhone_17.5_21F79_Restore"));
    // A missing device still gives a title, with the neutral word "Software", but a missing build
    // gives none.
    EXPECT_EQ(restoreImageTitle({std::nullopt, "1.0", "A1"}), "Software 1.0 (A1)");
    EXPECT_EQ(restoreImageTitle({"iPhone", "1.0", std::nullopt}), std::nullopt);
}

TEST(AttachmentKinds, RawTextsAndTitles) {
    struct Case {
        AttachmentKind kind;
        std::string raw;
        std::string title;
    };
    const Case cases[] = {{AttachmentKind::photos, "photos", "Photos"},
                          {AttachmentKind::videos, "videos", "Videos"},
                          {AttachmentKind::audio, "audio", "Audio"},
                          {AttachmentKind::other, "other", "Other Files"}};
    // Steps through the list of kinds alongside the table, so the order of the cases is checked
    // too, not just their texts.
    std::size_t i = 0;
    for (const Case& c : cases) {
        EXPECT_EQ(allAttachmentKinds[i++], c.kind);
        EXPECT_EQ(toString(c.kind), c.raw);
        EXPECT_EQ(attachmentKindFromString(c.raw), c.kind);
        EXPECT_EQ(title(c.kind), c.title);
    }
    // Matching is exact: the title "Photos" is not the raw text "photos".
    EXPECT_EQ(attachmentKindFromString("Photos"), std::nullopt);
    EXPECT_EQ(attachmentKindFromString(""), std::nullopt);
}

}  // namespace
}  // namespace app
