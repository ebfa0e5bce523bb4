#include "platform/plist/PlistValues.h"

#include <cstdlib>
#include <cstring>

namespace platform {

std::optional<std::string> plistString(plist_t node) {
    if (node == nullptr || plist_get_node_type(node) != PLIST_STRING) return std::nullopt;
    uint64_t length = 0;
    const char* bytes = plist_get_string_ptr(node, &length);
    if (bytes == nullptr) return length == 0 ? std::optional<std::string>(std::string()) : std::nullopt;
    if (std::memchr(bytes, '\0', static_cast<size_t>(length)) != nullptr) return std::nullopt;
    return std::string(bytes, static_cast<size_t>(length));
}

std::optional<std::string> plistDictionaryString(plist_t dictionary, const char* key) {
    if (dictionary == nullptr || plist_get_node_type(dictionary) != PLIST_DICT) return std::nullopt;
    return plistString(plist_dict_get_item(dictionary, key));
}

std::optional<std::string> plistKey(plist_t key, PlistKeyCheck check) {
    if (key == nullptr || plist_get_node_type(key) != PLIST_KEY) return std::nullopt;
    if (check == PlistKeyCheck::each) {
        // libplist has no key getter that gives the length, and the one it has asserts that the
        // text holds no NUL. Its XML writer writes a key's every byte, so a NUL inside shows there
        // first.
        char* xml = nullptr;
        uint32_t xmlLength = 0;
        plist_to_xml(key, &xml, &xmlLength);
        if (xml == nullptr) return std::nullopt;
        const bool holdsNul = std::memchr(xml, '\0', xmlLength) != nullptr;
        std::free(xml);
        if (holdsNul) return std::nullopt;
    }
    char* text = nullptr;
    plist_get_key_val(key, &text);
    if (text == nullptr) return std::string();
    std::string out(text);
    std::free(text);
    return out;
}

std::vector<std::pair<std::string, plist_t>> plistDictionaryEntries(plist_t dictionary) {
    std::vector<std::pair<std::string, plist_t>> entries;
    if (dictionary == nullptr || plist_get_node_type(dictionary) != PLIST_DICT) return entries;
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(dictionary, &it);
    if (it == nullptr) return entries;
    for (;;) {
        plist_t value = nullptr;
        plist_dict_next_item(dictionary, it, nullptr, &value);  // no key: the library's getter would assert
        if (value == nullptr) break;
        if (auto key = plistKey(plist_dict_item_get_key(value))) entries.emplace_back(std::move(*key), value);
    }
    std::free(it);
    return entries;
}

}  // namespace platform
