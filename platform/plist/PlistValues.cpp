#include "platform/plist/PlistValues.h"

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

}  // namespace platform
