/*
 * Checks the two looks taken at a property list's raw bytes, one for how deep it nests and one for
 * whether a key could hold U+0000, and the parse that refuses lists nested too deeply. The binary
 * lists are put together byte by byte from object strings, so that a test can also make ones an
 * ordinary writer would not, such as an array that contains itself. XML lists are plain text built
 * by level. Both builders count the innermost container as a level, which lets the tests hit the
 * limit exactly and pass it by one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/plist/PlistNesting.h"

namespace platform {
namespace {

// Fills the string from its last byte back, taking the low eight bits each time: 258 in width 4
// gives 00 00 01 02. Higher bits that do not fit the width are dropped.
std::string bigEndian(std::uint64_t value, std::size_t width) {
    std::string bytes(width, '\0');
    for (std::size_t i = width; i-- > 0; value >>= 8) bytes[i] = static_cast<char>(value & 0xFF);
    return bytes;
}

/// A binary list of the given objects (object 0 the top), with four-byte offsets and references.
std::string binaryList(const std::vector<std::string>& objects) {
    std::string bytes = "bplist00";
    std::string offsets;
    for (const std::string& object : objects) {
        // The offset has to be taken before the object is appended: the first is 8, just after the
        // header.
        offsets += bigEndian(bytes.size(), 4);
        bytes += object;
    }
    const std::size_t table = bytes.size();
    bytes += offsets;
    // The 32-byte trailer: six zero bytes, the widths of offsets and references (4 and 4), then
    // the object count, the top object's number and the start of the offset table, eight bytes
    // each.
    bytes += std::string(6, '\0') + "\x04\x04" + bigEndian(objects.size(), 8) + bigEndian(0, 8) + bigEndian(table, 8);
    return bytes;
}

/// An array of the given references (fewer than 15).
std::string arrayOf(const std::vector<std::uint32_t>& references) {
    // The low half of the marker byte holds the count, so two references give A2. A value of 15
    // there would announce a count stored separately.
    std::string object(1, static_cast<char>(0xA0 | references.size()));
    for (auto reference : references) object += bigEndian(reference, 4);
    return object;
}

/// Arrays nested `depth` deep, the innermost empty.
std::string binaryNested(std::size_t depth) {
    std::vector<std::string> objects;
    // Object i refers to object i + 1: depth 3 gives 0 → 1 → 2, with object 2 the empty array
    // added after the loop.
    for (std::size_t i = 0; i + 1 < depth; ++i) objects.push_back(arrayOf({static_cast<std::uint32_t>(i + 1)}));
    objects.push_back(arrayOf({}));
    return binaryList(objects);
}

// Levels alternate between array and dictionary, starting with an array, and `innermost` is the
// last level: depth 3 gives array, dictionary, empty array. The comment in the head holds an
// <array> that must not be counted.
std::string xmlNested(std::size_t depth, const std::string& innermost = "<array/>") {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- <array> -->\n<plist version=\"1.0\">";
    for (std::size_t i = 1; i < depth; ++i) text += i % 2 ? "<array>" : "<dict><key>k</key>";
    text += innermost;
    // Closes in reverse, from level depth - 1 down to 1, with the same odd and even rule as the
    // opening loop.
    for (std::size_t i = depth; i-- > 1;) text += i % 2 ? "</array>" : "</dict>";
    return text + "</plist>\n";
}

TEST(PlistNesting, ListsDeeperThanTheLimitAreRefusedBeforeParsing) {
    struct Case {
        const char* name;
        std::string bytes;
        bool within;
    };
    const Case cases[] = {
        {"XML at the limit", xmlNested(plistNestingLimit), true},
        {"XML one deeper", xmlNested(plistNestingLimit + 1), false},
        {"XML whose innermost is empty and self-closed", xmlNested(plistNestingLimit, "<dict/>"), true},
        {"XML with containers in comments and CDATA",
         "<plist><array><!-- <array><array> --><string><![CDATA[<array><array>]]></string></array></plist>", true},
        {"binary at the limit", binaryNested(plistNestingLimit), true},
        {"binary one deeper", binaryNested(plistNestingLimit + 1), false},
        {"binary that refers to itself", binaryList({arrayOf({0})}), false},
        // Each level refers twice to the next: few bytes, but 2^40 nodes once copied out.
        {"binary that shares objects many times over",
         [] {
             std::vector<std::string> objects;
             // Forty pairs and one empty array are only 41 levels, so it is the doubling at each
             // level that gets this list refused, not its depth.
             for (std::uint32_t i = 0; i < 40; ++i) objects.push_back(arrayOf({i + 1, i + 1}));
             objects.push_back(arrayOf({}));
             return binaryList(objects);
         }(),
         false},
        {"bytes that are no list", "not a list", true},
    };
    // A true result does not mean that the bytes are a list: "not a list" passes too, as it has no
    // nesting to refuse.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plistNestingWithin(c.bytes), c.within);
    }
    // A limit handed in replaces the default one: 10 levels pass a limit of 10, 11 do not.
    EXPECT_TRUE(plistNestingWithin(xmlNested(10), 10));
    EXPECT_FALSE(plistNestingWithin(xmlNested(11), 10));
}

// Code that recurses once per level could run out of stack at 200,000 levels, so it matters here
// that the call returns at all, and with null.
TEST(PlistNesting, ParsingRefusesAVeryDeepListInEitherFormAndReadsAShallowOne) {
    EXPECT_EQ(parsePlistBytes(xmlNested(200'000)), nullptr);
    EXPECT_EQ(parsePlistBytes(binaryNested(200'000)), nullptr);
    EXPECT_EQ(parsePlistBytes(""), nullptr);
    auto shallow = parsePlistBytes(xmlNested(3));
    ASSERT_NE(shallow, nullptr);
    EXPECT_EQ(plist_get_node_type(shallow.get()), PLIST_ARRAY);
    auto binary = parsePlistBytes(binaryNested(3));
    ASSERT_NE(binary, nullptr);
    EXPECT_EQ(plist_get_node_type(binary.get()), PLIST_ARRAY);
}

/// A binary dictionary of one key object (a string of the given marker and bytes) to true.
std::string binaryDictionaryWithKey(char marker, const std::string& keyBytes) {
    // Object 0 is a dictionary of one entry (D1) whose key is object 1 and whose value is object
    // 2, the byte 09 for true. The marker's low half states the key's length, in bytes for 5x and
    // in two-byte units for 6x.
    return binaryList({"\xD1" + bigEndian(1, 4) + bigEndian(2, 4), marker + keyBytes, "\x09"});
}

// parsePropertyList skips the check of each key when this function returns true, so a wrong true
// would let a key with NUL through unchecked, while a wrong false only costs time. That is why
// doubtful input is expected to give false: "a&#65;b" holds no NUL, yet a character reference is
// enough. In UTF-16 a zero byte alone does not count: 00 61 00 E9 is cleared, 00 61 00 00 has a
// zero unit and is not.
TEST(PlistNesting, KeysAreClearedOfNulOnlyWhenTheBytesShowNoneCanHoldOne) {
    struct Case {
        const char* name;
        std::string bytes;
        bool cleared;
    };
    const std::string xmlHead = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>";
    const std::string xmlTail = "</key><true/></dict></plist>";
    const Case cases[] = {
        {"XML", xmlHead + "name" + xmlTail, true},
        {"XML with a NUL byte", xmlHead + std::string("a\0b", 3) + xmlTail, false},
        {"XML with a character reference", xmlHead + "a&#65;b" + xmlTail, false},
        {"XML after a byte-order mark and blank lines", "\xEF\xBB\xBF\n " + xmlHead + "name" + xmlTail, true},
        {"a text form other than XML", "{\"a\\u0000b\": true}", false},
        {"no text at all", " \n", false},
        {"binary ASCII key", binaryDictionaryWithKey('\x52', "ab"), true},
        {"binary ASCII key with a NUL byte", binaryDictionaryWithKey('\x52', std::string("a\0", 2)), false},
        {"binary UTF-16 key", binaryDictionaryWithKey('\x62', std::string("\0a\0\xE9", 4)), true},
        {"binary UTF-16 key with a surrogate pair", binaryDictionaryWithKey('\x62', "\xD8\x3D\xDE\x00"), true},
        {"binary UTF-16 key with a zero unit", binaryDictionaryWithKey('\x62', std::string("\0a\0\0", 4)), false},
        {"binary UTF-16 key with a lone surrogate", binaryDictionaryWithKey('\x62', std::string("\xDC\0\0a", 4)),
         false},
        {"binary UTF-16 key ending in a lead surrogate", binaryDictionaryWithKey('\x61', "\xD8\x00"), false},
        {"binary UTF-16 key longer than the objects", binaryDictionaryWithKey('\x6E', "\0a"), false},
        {"binary key that is no string", binaryDictionaryWithKey('\x10', "\x05"), false},
        {"binary with a broken trailer", "bplist00" + std::string(40, '\x01'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plistKeysFreeOfNul(c.bytes), c.cleared);
    }
}

}  // namespace
}  // namespace platform
