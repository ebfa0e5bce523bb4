/*
 * Wraps the platform's property-list parser and folder calls so that failures come back as empty
 * results. A file passes through readPropertyList, which bounds the read, and then
 * parsePropertyList, which accepts only a dictionary at the top level. The lookup helpers build on
 * plistItem, and each narrows what it accepts, from any value to a string to a non-empty string.
 */
#include "app-evidence/PropertyList.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <variant>

#include "app-evidence/DesktopEntry.h"
#include "platform/fsops/FileOps.h"
#include "platform/paths/FolderNames.h"

namespace app_evidence {

std::optional<std::vector<std::string>> plistStringList(const PlistValue& value) {
    const auto* items = value.array();
    if (items == nullptr) return std::nullopt;
    std::vector<std::string> out;
    out.reserve(items->size());
    for (const auto& item : *items) {
        // One element of another type rejects the whole list instead of being skipped. An empty
        // array still gives an empty list, not nothing.
        if (item.string() == nullptr) return std::nullopt;
        out.push_back(*item.string());
    }
    return out;
}

const PlistValue* plistItem(const PlistDictionary& dictionary, std::string_view key) {
    auto it = dictionary.find(key);
    // The pointer is borrowed from the dictionary and must not be used after that entry or the
    // dictionary is gone.
    return it == dictionary.end() ? nullptr : &it->second;
}

std::optional<std::string> plistString(const PlistDictionary& dictionary, std::string_view key) {
    const PlistValue* item = plistItem(dictionary, key);
    if (item == nullptr || item->string() == nullptr) return std::nullopt;
    return *item->string();
}

std::optional<std::string> plistNonEmptyString(const PlistDictionary& dictionary, std::string_view key) {
    auto text = plistString(dictionary, key);
    if (!text || text->empty()) return std::nullopt;
    return text;
}

std::optional<PlistDictionary> parsePropertyList(std::string_view bytes) {
    // The limit is tested here too, since callers can pass bytes that did not come through
    // readPropertyList.
    if (bytes.empty() || bytes.size() > propertyListReadLimit) return std::nullopt;
    auto value = platform::parsePropertyList(bytes);
    auto* dictionary = value ? std::get_if<PlistDictionary>(&value->value) : nullptr;
    if (dictionary == nullptr) return std::nullopt;
    // Moving out is fine because the parsed value is local and ends here.
    return std::move(*dictionary);
}

std::optional<PlistDictionary> readPropertyList(const std::string& path) {
    auto bytes = readSmallFile(path, propertyListReadLimit);
    if (!bytes || bytes->empty()) return std::nullopt;
    return parsePropertyList(*bytes);
}

std::vector<std::string> sortedFolderEntries(const std::string& folder) {
    auto names = platform::sortedNamesInFolder(folder);
    return names ? std::move(*names) : std::vector<std::string>{};
}

bool itemExists(const std::string& path) {
    return platform::statusAtPath(path).has_value();
}

}  // namespace app_evidence
