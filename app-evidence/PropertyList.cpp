#include "app-evidence/PropertyList.h"

#include <plist/plist.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

#include "app-evidence/DesktopEntry.h"
#include "platform/fsops/FileOps.h"
#include "platform/paths/PathCalls.h"
#include "platform/plist/PlistNesting.h"
#include "platform/plist/PlistValues.h"

namespace app_evidence {
namespace {

constexpr int maximumDepth = 256;

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using OwnedPlist = std::unique_ptr<void, PlistFree>;

std::uint64_t bigEndian(std::string_view bytes, std::size_t at, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Whether a binary property list is safe to hand to libplist: libplist stops the program when a
// dictionary key stored as UTF-16 holds U+0000, so a document with such a string (key or value) or
// with an object table that cannot be followed is refused before parsing. Other documents pass.
bool binaryPlistIsSafe(std::string_view bytes) {
    if (!bytes.starts_with("bplist00")) return true;
    constexpr std::size_t trailerSize = 32;
    if (bytes.size() < 8 + trailerSize) return false;
    const std::size_t trailer = bytes.size() - trailerSize;
    const std::size_t offsetSize = static_cast<unsigned char>(bytes[trailer + 6]);
    const std::uint64_t objectCount = bigEndian(bytes, trailer + 8, 8);
    const std::uint64_t tableOffset = bigEndian(bytes, trailer + 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || tableOffset >= trailer || objectCount > trailer ||
        objectCount * offsetSize > trailer - tableOffset)
        return false;
    for (std::uint64_t i = 0; i < objectCount; ++i) {
        const std::uint64_t offset =
            bigEndian(bytes, static_cast<std::size_t>(tableOffset + i * offsetSize), offsetSize);
        if (offset < 8 || offset >= trailer) return false;
        std::size_t at = static_cast<std::size_t>(offset);
        const auto marker = static_cast<unsigned char>(bytes[at++]);
        if ((marker >> 4) != 0x6) continue;
        std::uint64_t units = marker & 0x0F;
        if (units == 0x0F) {
            if (at >= trailer) return false;
            const auto intMarker = static_cast<unsigned char>(bytes[at++]);
            if ((intMarker >> 4) != 0x1 || (intMarker & 0x0F) > 3) return false;
            const std::size_t width = std::size_t{1} << (intMarker & 0x0F);
            if (at + width > trailer) return false;
            units = bigEndian(bytes, at, width);
            at += width;
        }
        if (units > (trailer - at) / 2) return false;
        for (std::uint64_t u = 0; u < units; ++u)
            if (bytes[at + 2 * u] == 0 && bytes[at + 2 * u + 1] == 0) return false;
    }
    return true;
}

std::optional<PlistValue> convert(plist_t node, int depth) {
    if (node == nullptr || depth > maximumDepth) return std::nullopt;
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            std::uint8_t value = 0;
            plist_get_bool_val(node, &value);
            return PlistValue::makeBoolean(value != 0);
        }
        case PLIST_UINT: {
            std::uint64_t value = 0;
            plist_get_uint_val(node, &value);
            // libplist keeps signed integers in the same slot; the bits are the signed value.
            return PlistValue::makeInteger(static_cast<std::int64_t>(value));
        }
        case PLIST_REAL:
            return PlistValue::makeOther(PlistValue::Kind::real);
        case PLIST_DATE:
            return PlistValue::makeOther(PlistValue::Kind::date);
        case PLIST_DATA:
            return PlistValue::makeOther(PlistValue::Kind::data);
        case PLIST_STRING: {
            auto text = platform::plistString(node);
            if (!text) return PlistValue::makeOther(PlistValue::Kind::unreadableString);
            return PlistValue::makeString(std::move(*text));
        }
        case PLIST_ARRAY: {
            PlistValue::Array items;
            const std::uint32_t count = plist_array_get_size(node);
            items.reserve(count);
            for (std::uint32_t i = 0; i < count; ++i) {
                auto item = convert(plist_array_get_item(node, i), depth + 1);
                if (!item) return std::nullopt;
                items.push_back(std::move(*item));
            }
            return PlistValue::makeArray(std::move(items));
        }
        case PLIST_DICT: {
            PlistValue::Dictionary entries;
            plist_dict_iter iterator = nullptr;
            plist_dict_new_iter(node, &iterator);
            if (iterator == nullptr) return std::nullopt;
            bool failed = false;
            for (;;) {
                plist_t value = nullptr;
                plist_dict_next_item(node, iterator, nullptr, &value);
                if (value == nullptr) break;
                // The key node belongs to the dictionary; its text is copied out and freed.
                plist_t keyNode = plist_dict_item_get_key(value);
                char* key = nullptr;
                if (keyNode != nullptr) plist_get_key_val(keyNode, &key);
                if (key == nullptr) {
                    failed = true;
                    break;
                }
                std::string keyText(key);
                std::free(key);
                auto converted = convert(value, depth + 1);
                if (!converted) {
                    failed = true;
                    break;
                }
                // The first of two equal keys wins.
                entries.emplace(std::move(keyText), std::move(*converted));
            }
            std::free(iterator);
            if (failed) return std::nullopt;
            return PlistValue::makeDictionary(std::move(entries));
        }
        default:
            // Keys, UIDs, null and unknown node types are not property-list values here.
            return std::nullopt;
    }
}

}  // namespace

PlistValue PlistValue::makeString(std::string text) {
    PlistValue value;
    value.kind_ = Kind::string;
    value.text_ = std::move(text);
    return value;
}
PlistValue PlistValue::makeArray(Array items) {
    PlistValue value;
    value.kind_ = Kind::array;
    value.items_ = std::move(items);
    return value;
}
PlistValue PlistValue::makeDictionary(Dictionary entries) {
    PlistValue value;
    value.kind_ = Kind::dictionary;
    value.entries_ = std::move(entries);
    return value;
}
PlistValue PlistValue::makeInteger(std::int64_t number) {
    PlistValue value;
    value.kind_ = Kind::integer;
    value.number_ = number;
    return value;
}
PlistValue PlistValue::makeBoolean(bool flag) {
    PlistValue value;
    value.kind_ = Kind::boolean;
    value.number_ = flag ? 1 : 0;
    return value;
}
PlistValue PlistValue::makeOther(Kind kind) {
    PlistValue value;
    value.kind_ = kind;
    return value;
}

std::optional<std::vector<std::string>> PlistValue::stringList() const {
    if (kind_ != Kind::array) return std::nullopt;
    std::vector<std::string> out;
    out.reserve(items_.size());
    for (const auto& item : items_) {
        if (!item.isString()) return std::nullopt;
        out.push_back(item.text_);
    }
    return out;
}

const PlistValue* plistItem(const PlistDictionary& dictionary, std::string_view key) {
    auto it = dictionary.find(key);
    return it == dictionary.end() ? nullptr : &it->second;
}

std::optional<std::string> plistString(const PlistDictionary& dictionary, std::string_view key) {
    const PlistValue* item = plistItem(dictionary, key);
    if (item == nullptr || !item->isString()) return std::nullopt;
    return *item->string();
}

std::optional<std::string> plistNonEmptyString(const PlistDictionary& dictionary, std::string_view key) {
    auto text = plistString(dictionary, key);
    if (!text || text->empty()) return std::nullopt;
    return text;
}

std::optional<PlistDictionary> parsePropertyList(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > propertyListReadLimit || !binaryPlistIsSafe(bytes) ||
        !platform::plistNestingWithin(bytes))
        return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    if (root == nullptr) return std::nullopt;
    OwnedPlist owned(root);
    if (plist_get_node_type(root) != PLIST_DICT) return std::nullopt;
    auto converted = convert(root, 0);
    if (!converted || converted->dictionary() == nullptr) return std::nullopt;
    return *converted->dictionary();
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
