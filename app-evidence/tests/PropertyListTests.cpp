/*
 * Checks how `readPropertyList` and `parsePropertyList` turn XML and binary property lists into a
 * dictionary, and how `sortedFolderEntries` lists a folder. The file tests build their input in a
 * fresh `TempFolder` through the fixture writers, while the parser tests pass bytes straight in.
 * Input that can't be used has to come back as an empty result, so each test asserts that a result
 * exists before it dereferences it.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "app-evidence/PropertyList.h"
#include "app-evidence/tests/Fixtures.h"
#include "support/testing/TempFolder.h"

namespace app_evidence {
namespace {

using fixtures::Json;
using support::testing::TempFolder;

TEST(PropertyList, ReadsXMLAndBinaryDictionaries) {
    TempFolder folder;
    const Json info = {{"CFBundleIdentifier", "com.example.app"},
                       {"List", Json::array({"a", "b"})},
                       {"Mixed", Json::array({"a", 3})},
                       {"Count", 7},
                       {"Flag", true},
                       {"Inner", {{"Key", "value"}}}};
    // The same assertions run on both encodings, so a value type that only one of them kept would
    // fail here; the path in the message at the first assertion tells which encoding it was.
    for (bool binary : {false, true}) {
        const auto path = folder.file(binary ? "info.bin" : "info.xml");
        fixtures::writePlist(path, info, binary);
        auto plist = readPropertyList(path);
        ASSERT_TRUE(plist) << path;
        EXPECT_EQ(plistString(*plist, "CFBundleIdentifier"), "com.example.app");
        EXPECT_EQ(plistStringList(*plistItem(*plist, "List")), (std::vector<std::string>{"a", "b"}));
        // One integer among the strings makes the whole list no string list: ["a", 3] gives
        // nothing, not a shortened {"a"}.
        EXPECT_FALSE(plistStringList(*plistItem(*plist, "Mixed")));
        // The typed getters return a pointer that is null for another type, so the type is
        // asserted first and the value read after it.
        ASSERT_NE(plistItem(*plist, "Count")->integer(), nullptr);
        EXPECT_EQ(*plistItem(*plist, "Count")->integer(), 7);
        ASSERT_NE(plistItem(*plist, "Flag")->boolean(), nullptr);
        EXPECT_TRUE(*plistItem(*plist, "Flag")->boolean());
        // A value of the wrong type and an absent key answer alike: the integer 7 isn't turned
        // into the text "7".
        EXPECT_FALSE(plistString(*plist, "Count"));
        EXPECT_FALSE(plistString(*plist, "Missing"));
        ASSERT_NE(plistItem(*plist, "Inner")->dictionary(), nullptr);
        EXPECT_EQ(plistString(*plistItem(*plist, "Inner")->dictionary(), "Key"), "value");
    }
}

TEST(PropertyList, BadInputGivesNothing) {
    TempFolder folder;
    std::filesystem::create_directories(folder.file("dir"));
    const char garbage[] = "\x01\x02bplist00\xff\xfe garbage";  // written with its final NUL, 21 bytes
    fixtures::writeFile(folder.file("garbage"), std::string(garbage, sizeof garbage));
    fixtures::writeFile(folder.file("empty"), "");
    fixtures::writePlist(folder.file("array"), Json::array({"a"}));
    fixtures::writePlist(folder.file("string"), "just text");
    // A binary list needs its 8-byte header and its 32-byte trailer, so a cut to 20 bytes keeps
    // the header but can't hold a whole trailer.
    fixtures::writeFile(folder.file("truncated"), fixtures::plistBytes(Json{{"A", "b"}}, true).substr(0, 20));
    fixtures::writePlist(folder.file("real"), {{"A", "b"}});
    // The link's target is a good document, which the last line of the test reads. Only its being
    // a link can therefore explain the refusal.
    ASSERT_EQ(::symlink(folder.file("real").c_str(), folder.file("link").c_str()), 0);
    // No process writes to this FIFO. A plain blocking open for reading would wait for a writer
    // and hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(folder.file("fifo").c_str(), 0600), 0);
    // An otherwise valid document past the 4 MiB read limit.
    fixtures::writePlist(folder.file("huge"), {{"A", std::string(propertyListReadLimit, 'x')}});

    const struct {
        const char* name;
    } cases[] = {{"missing"}, {"dir"},       {"garbage"}, {"empty"}, {"array"},
                 {"string"},  {"truncated"}, {"link"},    {"fifo"},  {"huge"}};
    // "missing" is the one name that nothing above creates. The name is printed on failure because
    // all cases share this line.
    for (const auto& c : cases) EXPECT_FALSE(readPropertyList(folder.file(c.name))) << c.name;
    EXPECT_TRUE(readPropertyList(folder.file("real")));
}

TEST(PropertyList, BinaryStringsHoldingNulAreNoStrings) {
    // UTF-16 strings holding U+0000 stop libplist's own getters; the platform's reader reads them
    // without a stop as strings no reader takes, and leaves out a dictionary entry whose key holds one.
    // {"CFBundleIdentifier": "com.example.app", "CFBundleName": "\u00e9\0b", "Nested": ["x", "\u00e9\0"]}
    static const char value[] =
        "\x62\x70\x6c\x69\x73\x74\x30\x30\xd3\x01\x02\x03\x04\x05\x06\x5f\x10\x12\x43\x46\x42\x75\x6e\x64\x6c\x65"
        "\x49\x64\x65\x6e\x74\x69\x66\x69\x65\x72\x5c\x43\x46\x42\x75\x6e\x64\x6c\x65\x4e\x61\x6d\x65\x56\x4e\x65"
        "\x73\x74\x65\x64\x5f\x10\x0f\x63\x6f\x6d\x2e\x65\x78\x61\x6d\x70\x6c\x65\x2e\x61\x70\x70\x63\x00\xe9\x00"
        "\x00\x00\x62\xa2\x07\x08\x51\x78\x62\x00\xe9\x00\x00\x08\x0f\x24\x31\x38\x4a\x51\x54\x56\x00\x00\x00\x00"
        "\x00\x00\x01\x01\x00\x00\x00\x00\x00\x00\x00\x09\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
        "\x00\x5b";
    // {"\u00e9\0b": "x", "CFBundleIdentifier": "c"}: the key itself.
    static const char key[] =
        "\x62\x70\x6c\x69\x73\x74\x30\x30\xd2\x01\x02\x03\x04\x5f\x10\x12\x43\x46\x42\x75\x6e\x64\x6c\x65\x49\x64"
        "\x65\x6e\x74\x69\x66\x69\x65\x72\x63\x00\xe9\x00\x00\x00\x62\x51\x63\x51\x78\x08\x0d\x22\x29\x2b\x00\x00"
        "\x00\x00\x00\x00\x01\x01\x00\x00\x00\x00\x00\x00\x00\x05\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
        "\x00\x00\x00\x2d";
    // {"K": twenty "\u00e9" and "\0"}: a string whose length is written as an integer object.
    static const char longForm[] =
        "\x62\x70\x6c\x69\x73\x74\x30\x30\xd1\x01\x02\x51\x4b\x6f\x10\x15\x00\xe9\x00\xe9\x00\xe9\x00\xe9\x00\xe9"
        "\x00\xe9\x00\xe9\x00\xe9\x00\xe9\x00\xe9\x00\xe9\x00\xe9\x00\xe9\x00\xe9\x00\xe9\x00\xe9\x00\xe9\x00\xe9"
        "\x00\xe9\x00\xe9\x00\x00\x08\x0b\x0d\x00\x00\x00\x00\x00\x00\x01\x01\x00\x00\x00\x00\x00\x00\x00\x03\x00"
        "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x3a";
    // The length is given explicitly because the bytes contain zeros, where a C string would end.
    // The 1 taken off is the literal's own NUL: the trailer is found from the end, so an extra
    // byte would shift it.
    const auto values = parsePropertyList(std::string_view(value, sizeof(value) - 1));
    ASSERT_TRUE(values);
    // One unusable string must not cost the rest of the document: its neighbour still reads, and
    // the array "Nested" is still there although it gives no string list.
    EXPECT_EQ(plistString(*values, "CFBundleIdentifier"), "com.example.app");
    EXPECT_FALSE(plistString(*values, "CFBundleName"));
    ASSERT_NE(plistItem(*values, "Nested"), nullptr);
    EXPECT_FALSE(plistStringList(*plistItem(*values, "Nested")));
    const auto keys = parsePropertyList(std::string_view(key, sizeof(key) - 1));
    ASSERT_TRUE(keys);
    // Here the unusable string is the key, so its whole entry goes and one of the two remains.
    EXPECT_EQ(keys->size(), 1u);
    EXPECT_EQ(plistString(*keys, "CFBundleIdentifier"), "c");
    const auto long16 = parsePropertyList(std::string_view(longForm, sizeof(longForm) - 1));
    ASSERT_TRUE(long16);
    EXPECT_FALSE(plistString(*long16, "K"));
    // The same shapes without U+0000 read.
    std::string clean(longForm, sizeof(longForm) - 1);
    // UTF-16 units are stored high byte first here, so changing the low byte alone turns U+0000
    // into U+0041. The length stays the same, which keeps the offsets and the trailer valid.
    clean[57] = '\x41';  // the last unit becomes "A"
    auto plist = parsePropertyList(clean);
    ASSERT_TRUE(plist);
    EXPECT_TRUE(plistString(*plist, "K"));
    // A trailer pointing outside the document.
    std::string broken(key, sizeof(key) - 1);
    // The trailer ends with the big-endian position of the offset table. Its lowest byte set to
    // 0x7f moves that position to 127, past the end of these 82 bytes.
    broken[broken.size() - 1] = '\x7f';
    EXPECT_FALSE(parsePropertyList(broken));
}

TEST(PropertyList, AKeyWrittenTwiceReadsAsThePlatformReadsIt) {
    // The platform's one value model: of a key written twice the last counts.
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
        "<key>CFBundleIdentifier</key><string>com.example.first</string>"
        "<key>CFBundleIdentifier</key><string>com.example.last</string></dict></plist>\n";
    const auto plist = parsePropertyList(xml);
    ASSERT_TRUE(plist);
    EXPECT_EQ(plistString(*plist, "CFBundleIdentifier"), "com.example.last");
    const auto platformValue = platform::parsePropertyList(xml);
    // The platform's reader returns a value of any type, so the root is checked to be a dictionary
    // before the two results are compared as a whole.
    ASSERT_TRUE(platformValue && platformValue->dictionary());
    EXPECT_EQ(*platformValue->dictionary(), *plist);
}

TEST(PropertyList, TooDeepANestingGivesNothing) {
    // Wraps "leaf" in `depth` arrays under one key: nested(2) is {"Deep": [["leaf"]]}.
    auto nested = [](int depth) {
        Json value = "leaf";
        for (int i = 0; i < depth; ++i) value = Json::array({value});
        return Json{{"Deep", value}};
    };
    EXPECT_TRUE(parsePropertyList(fixtures::plistBytes(nested(200), true)));
    // The limit lies somewhere between 200 and 400 arrays; the test doesn't fix the exact depth.
    // Past it the whole document is refused, not just the deep part.
    EXPECT_FALSE(parsePropertyList(fixtures::plistBytes(nested(400), true)));
}

TEST(SortedFolderEntries, ListsNamesInByteOrderWithoutDotEntries) {
    TempFolder folder;
    for (const char* name : {"b", "A", ".hidden", "a", "Z.app"}) fixtures::writeFile(folder.file(name), "");
    std::filesystem::create_directories(folder.file("sub"));
    // Byte order puts '.' (0x2E) before 'A' (0x41), 'Z' (0x5A) and 'a' (0x61), so capitals precede
    // small letters whatever the locale. Hidden files and subfolders are listed too.
    EXPECT_EQ(sortedFolderEntries(folder.path()), (std::vector<std::string>{".hidden", "A", "Z.app", "a", "b", "sub"}));
    EXPECT_TRUE(sortedFolderEntries(folder.file("missing")).empty());
    // A path that is a regular file answers like a missing one: an empty list.
    EXPECT_TRUE(sortedFolderEntries(folder.file("b")).empty());
}

}  // namespace
}  // namespace app_evidence
