#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/plist/PlistValues.h"

namespace platform {
namespace {

std::string bigEndian(std::uint64_t value) {
    std::string bytes(8, '\0');
    for (int i = 7; i >= 0; --i, value >>= 8) bytes[static_cast<size_t>(i)] = static_cast<char>(value & 0xFF);
    return bytes;
}

/// A binary property list whose only object is the UTF-16 string of the given code units.
std::string binaryUTF16String(const std::u16string& units) {
    std::string objects(1, static_cast<char>(0x60 | units.size()));
    for (char16_t unit : units) {
        objects.push_back(static_cast<char>(unit >> 8));
        objects.push_back(static_cast<char>(unit & 0xFF));
    }
    std::string bytes = "bplist00" + objects;
    bytes.push_back(8);  // the offset table: object 0 at byte 8
    bytes += std::string(6, '\0') + "\x01\x01" + bigEndian(1) + bigEndian(0) + bigEndian(8 + objects.size());
    return bytes;
}

struct Node {
    plist_t node = nullptr;
    explicit Node(const std::string& bytes) {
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
    const Case cases[] = {
        {"plain", u"Ab", std::string("Ab")},
        {"non-ASCII", u"\u00E9t\u00E9", std::string("\xC3\xA9t\xC3\xA9")},
        {"NUL inside", std::u16string(u"A\0B", 3), std::nullopt},
        {"NUL at the end", std::u16string(u"A\0", 2), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Node root(binaryUTF16String(c.units));
        ASSERT_NE(root.node, nullptr);
        EXPECT_EQ(plistString(root.node), c.expected);
    }
}

TEST(PlistValues, OtherNodesAreNotStrings) {
    Node dictionary(plist_new_dict());
    plist_dict_set_item(dictionary.node, "name", plist_new_string("Pardle"));
    plist_dict_set_item(dictionary.node, "empty", plist_new_string(""));
    plist_dict_set_item(dictionary.node, "count", plist_new_uint(3));
    EXPECT_EQ(plistDictionaryString(dictionary.node, "name"), "Pardle");
    EXPECT_EQ(plistDictionaryString(dictionary.node, "empty"), "");
    EXPECT_EQ(plistDictionaryString(dictionary.node, "count"), std::nullopt);
    EXPECT_EQ(plistDictionaryString(dictionary.node, "missing"), std::nullopt);
    EXPECT_EQ(plistString(nullptr), std::nullopt);
    EXPECT_EQ(plistDictionaryString(plist_dict_get_item(dictionary.node, "name"), "name"), std::nullopt);
}

}  // namespace
}  // namespace platform
