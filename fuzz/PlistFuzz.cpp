// The property-list readers on arbitrary bytes (XML or binary, as libplist parses them): the safe
// string and key readers on every string, key and dictionary entry of the tree (no key left out of
// a list whose bytes cleared its keys of NUL), and the reader of applications' property lists (the
// platform's value model under a read limit).
#include <plist/plist.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "app-evidence/PropertyList.h"
#include "platform/plist/PlistNesting.h"
#include "platform/plist/PlistValues.h"

namespace {

void walk(plist_t node, int depth, bool keysCleared) {
    if (node == nullptr || depth > 64) return;
    if (auto text = platform::plistString(node); text && std::memchr(text->data(), '\0', text->size()))
        std::abort();  // a string with NUL is never handed out
    switch (plist_get_node_type(node)) {
        case PLIST_ARRAY: {
            const std::uint32_t n = plist_array_get_size(node);
            for (std::uint32_t i = 0; i < n; ++i) walk(plist_array_get_item(node, i), depth + 1, keysCleared);
            break;
        }
        case PLIST_DICT: {
            const auto entries = platform::plistDictionaryEntries(node);
            // A key with NUL in a list cleared of them: the value model would have stopped on it.
            if (keysCleared && entries.size() != plist_dict_get_size(node)) std::abort();
            for (const auto& [key, child] : entries) {
                if (key.find('\0') != std::string::npos) std::abort();
                (void)platform::plistDictionaryString(node, key.c_str());
                walk(child, depth + 1, keysCleared);
            }
            break;
        }
        default:
            (void)platform::plistDictionaryString(node, "CFBundleIdentifier");
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > std::numeric_limits<std::uint32_t>::max()) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (auto info = app_evidence::parsePropertyList(bytes)) {
        (void)app_evidence::plistString(*info, "CFBundleIdentifier");
        if (const auto* item = app_evidence::plistItem(*info, "Items")) (void)app_evidence::plistStringList(*item);
    }
    // The reader of the settings store and the readers of single values take libplist's tree.
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(size), &root);
    if (!root) return 0;
    walk(root, 0, platform::plistKeysFreeOfNul(bytes));
    plist_free(root);
    return 0;
}
