/*
 * Checks that strings and keys holding U+0000 are turned away without stopping the program, and
 * that ordinary ones come through whole. libplist's own constructors take C strings, which end at
 * the first NUL, so such lists are built here as binary bytes and then parsed. The same bytes go
 * through the node readers and through parsePropertyList, whose keys must agree. The last test
 * looks up strings in the value model, both built by hand and parsed, including keys written
 * twice.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/plist/PlistValues.h"
#include "platform/plist/PropertyList.h"

namespace platform {
namespace {

// Eight bytes, the width of the last three numbers in a binary list's trailer.
std::string bigEndian(std::uint64_t value) {
    std::string bytes(8, '\0');
    for (int i = 7; i >= 0; --i, value >>= 8) bytes[static_cast<size_t>(i)] = static_cast<char>(value & 0xFF);
    return bytes;
}

/// A binary property list whose only object is the UTF-16 string of the given code units.
std::string binaryUTF16String(const std::u16string& units) {
    // The low half of the marker holds the number of units, so three units give 63. This form
    // serves up to 14 units, since 15 would announce a count stored separately.
    std::string objects(1, static_cast<char>(0x60 | units.size()));
    for (char16_t unit : units) {
        objects.push_back(static_cast<char>(unit >> 8));
        objects.push_back(static_cast<char>(unit & 0xFF));
    }
    std::string bytes = "bplist00" + objects;
    bytes.push_back(8);  // the offset table: object 0 at byte 8
    // One-byte offsets and references, one object, object 0 on top, and the offset table right
    // after the object. For "A", NUL, "B" the object takes 7 bytes, so the table is at 15.
    bytes += std::string(6, '\0') + "\x01\x01" + bigEndian(1) + bigEndian(0) + bigEndian(8 + objects.size());
    return bytes;
}

/// A binary property list of one dictionary: "ok" → "yes", and a key of the given UTF-16 code units
/// (at most 14) → true.
std::string binaryDictionaryWithKey(const std::u16string& units) {
    std::string key(1, static_cast<char>(0x60 | units.size()));
    for (char16_t unit : units) {
        key.push_back(static_cast<char>(unit >> 8));
        key.push_back(static_cast<char>(unit & 0xFF));
    }
    // Objects: 0 the dictionary (keys 1, 2; values 3, 4), 1 "ok", 2 the key, 3 "yes", 4 true.
    const std::string objects[] = {std::string("\xD2\x01\x02\x03\x04"), std::string("\x52ok"), key,
                                   std::string("\x53yes"), std::string("\x09")};
    std::string bytes = "bplist00";
    std::string offsets;
    for (const std::string& object : objects) {
        // One byte is enough for an offset: even with a key of 14 units (29 bytes) the objects end
        // at byte 50. For the key "ab" the offsets are 8, 13, 16, 21 and 25.
        offsets.push_back(static_cast<char>(bytes.size()));
        bytes += object;
    }
    const std::size_t offsetTable = bytes.size();
    bytes += offsets;
    bytes += std::string(6, '\0') + "\x01\x01" + bigEndian(5) + bigEndian(0) + bigEndian(offsetTable);
    return bytes;
}

// Owns a root node and frees it, with everything below it, at the end of the scope. Nodes fetched
// from it must not be used after that, nor be wrapped in a Node of their own. A copy would free
// the same tree twice, so it is kept in place.
struct Node {
    plist_t node = nullptr;
    explicit Node(const std::string& bytes) {
        // The node stays null when the bytes cannot be parsed, which is why the tests check it
        // first.
        plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &node);
    }
    explicit Node(plist_t n) : node(n) {}
    ~Node() {
        if (node) plist_free(node);
    }
};

TEST(PlistValues, StringsAreReadByLengthAndANulIsTheWrongType) {
    struct Case {
        const char* name;
        std::u16string units;
        std::optional<std::string> expected;
    };
    // The strings with a NUL are given their length, as a literal alone would end at the first NUL
    // and the case would test nothing.
    const Case cases[] = {
        {"plain", u"Ab", std::string("Ab")},
        {"non-ASCII", u"\u00E9t\u00E9", std::string("\xC3\xA9t\xC3\xA9")},
        {"NUL inside", std::u16string(u"A\0B", 3), std::nullopt},
        {"NUL at the end", std::u16string(u"A\0", 2), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Node root(binaryUTF16String(c.units));
        // Without this stop a list that failed to parse would pass the NUL cases for the wrong
        // reason, since plistString gives none for a null node too.
        ASSERT_NE(root.node, nullptr);
        EXPECT_EQ(plistString(root.node), c.expected);
    }
}

TEST(PlistValues, OtherNodesAreNotStrings) {
    Node dictionary(plist_new_dict());
    // The dictionary takes over the nodes set in it, so freeing the root frees them as well.
    plist_dict_set_item(dictionary.node, "name", plist_new_string("Pardle"));
    plist_dict_set_item(dictionary.node, "empty", plist_new_string(""));
    plist_dict_set_item(dictionary.node, "count", plist_new_uint(3));
    EXPECT_EQ(plistDictionaryString(dictionary.node, "name"), "Pardle");
    // An empty string is still a string: the result holds "" and is not none.
    EXPECT_EQ(plistDictionaryString(dictionary.node, "empty"), "");
    EXPECT_EQ(plistDictionaryString(dictionary.node, "count"), std::nullopt);
    EXPECT_EQ(plistDictionaryString(dictionary.node, "missing"), std::nullopt);
    EXPECT_EQ(plistString(nullptr), std::nullopt);
    // Here a string node stands where a dictionary is expected.
    EXPECT_EQ(plistDictionaryString(plist_dict_get_item(dictionary.node, "name"), "name"), std::nullopt);
}

TEST(PlistValues, KeysAreReadSafelyAndAKeyWithNulIsLeftOut) {
    struct Case {
        const char* name;
        std::u16string key;
        std::vector<std::string> expectedKeys;
    };
    const Case cases[] = {
        {"plain", u"ab", {"ok", "ab"}},
        {"non-ASCII", u"\u00E9", {"ok", "\xC3\xA9"}},
        // libplist's own key getter stops the program on these.
        {"NUL inside", std::u16string(u"a\0b", 3), {"ok"}},
        {"NUL alone", std::u16string(u"\0", 1), {"ok"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Node root(binaryDictionaryWithKey(c.key));
        ASSERT_NE(root.node, nullptr);
        std::vector<std::string> keys;
        // Entries come in stored order, so "ok", the first key of the list, leads in the expected
        // keys.
        for (const auto& [key, value] : plistDictionaryEntries(root.node)) {
            keys.push_back(key);
            // libplist finds the key from the entry's value node. It is read here with the default
            // check, on its own.
            EXPECT_EQ(plistKey(plist_dict_item_get_key(value)), key);
        }
        EXPECT_EQ(keys, c.expectedKeys);
        // Leaving out the entry with the bad key must not disturb its neighbour.
        EXPECT_EQ(plistDictionaryString(root.node, "ok"), "yes");
        // The value model leaves out the same entries (and reads the others as fast as it can).
        const auto parsed = parsePropertyList(binaryDictionaryWithKey(c.key));
        ASSERT_TRUE(parsed);
        std::vector<std::string> parsedKeys;
        for (const auto& [key, value] : *parsed->dictionary()) parsedKeys.push_back(key);
        // The value model is a sorted map, while these keys are in stored order: "ok", "ab" has to
        // become "ab", "ok" before the two can be compared.
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(parsedKeys, keys);
    }
    Node dictionary(plist_new_dict());
    plist_dict_set_item(dictionary.node, "name", plist_new_string("Pardle"));
    EXPECT_TRUE(plistDictionaryEntries(plist_dict_get_item(dictionary.node, "name")).empty());
    // The value of an entry is a string node, not a key node, so plistKey gives none although it
    // holds text.
    EXPECT_EQ(plistKey(plist_dict_get_item(dictionary.node, "name")), std::nullopt);
    EXPECT_EQ(plistKey(nullptr), std::nullopt);
}

TEST(PlistValues, TheStringOfAKeyOfADictionaryValue) {
    const PlistValue dictionary{PlistDictionary{{"Name", PlistValue{std::string("Notes")}},
                                                {"Count", PlistValue{std::int64_t{3}}},
                                                {"Broken", PlistValue{PlistUnreadableString{}}}}};
    const struct {
        const PlistValue* value;
        const char* key;
        std::optional<std::string> string;
    } cases[] = {
        {&dictionary, "Name", "Notes"},
        {&dictionary, "Count", std::nullopt},
        {&dictionary, "Broken", std::nullopt},
        {&dictionary, "Missing", std::nullopt},
    };
    // "Count" and "Broken" are present but hold no string, and give the same none as a missing
    // key.
    for (const auto& c : cases) EXPECT_EQ(plistStringOfKey(*c.value, c.key), c.string) << c.key;
    EXPECT_EQ(plistStringOfKey(PlistValue{std::string("Name")}, "Name"), std::nullopt);  // no dictionary
    // Parsed: of a key written twice the last counts.
    const auto parsed = parsePropertyList(
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>K</key><string>first</string>"
        "<key>K</key><string>last</string></dict></plist>");
    ASSERT_TRUE(parsed);
    // The second K is not greater than the last key in the map, so convert takes its
    // insert_or_assign branch, which replaces "first".
    EXPECT_EQ(plistStringOfKey(*parsed, "K"), "last");
    // Keys out of order, the one written twice not next to itself.
    const auto unordered = parsePropertyList(
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>B</key><string>first</string>"
        "<key>C</key><string>c</string><key>A</key><string>a</string><key>B</key><string>last</string>"
        "</dict></plist>");
    ASSERT_TRUE(unordered);
    // B and C are appended at the end. A sorts before C, so it is inserted in its place, and the
    // second B then overwrites the value of the first, leaving three entries.
    EXPECT_EQ(*unordered, (PlistValue{PlistDictionary{{"A", PlistValue{std::string("a")}},
                                                      {"B", PlistValue{std::string("last")}},
                                                      {"C", PlistValue{std::string("c")}}}}));
}

}  // namespace
}  // namespace platform
