#include "platform/plist/PropertyList.h"

#include <plist/plist.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/plist/PlistNesting.h"
#include "platform/plist/PlistValues.h"

namespace platform {

namespace {

constexpr int maximumDepth = static_cast<int>(plistNestingLimit);

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

struct FreeIterator {
    void operator()(void* iterator) const { std::free(iterator); }
};

std::optional<PlistValue> convert(plist_t node, int depth, PlistKeyCheck keys) {
    if (depth > maximumDepth) return std::nullopt;
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return PlistValue{b != 0};
        }
        case PLIST_UINT: {
            uint64_t v = 0;
            plist_get_uint_val(node, &v);
            // Negative integers come back as their two's-complement bit pattern.
            return PlistValue{static_cast<std::int64_t>(v)};
        }
        case PLIST_REAL: {
            double d = 0;
            plist_get_real_val(node, &d);
            return PlistValue{d};
        }
        case PLIST_STRING: {
            auto s = plistString(node);
            if (!s) return PlistValue{PlistUnreadableString{}};
            return PlistValue{std::move(*s)};
        }
        case PLIST_DATA: {
            uint64_t length = 0;
            const char* bytes = plist_get_data_ptr(node, &length);
            return PlistValue{PlistData{std::string(bytes ? bytes : "", bytes ? static_cast<std::size_t>(length) : 0)}};
        }
        case PLIST_DATE: {
            int32_t sec = 0, usec = 0;
            plist_get_date_val(node, &sec, &usec);
            // libplist hands out the fraction of a date before 2001 without its sign (and of one
            // less than a second before, with no sign left anywhere).
            const double fraction = static_cast<double>(usec) / 1e6;
            return PlistValue{PlistDate{static_cast<double>(sec) + (sec < 0 ? -fraction : fraction)}};
        }
        case PLIST_ARRAY: {
            PlistArray items;
            uint32_t n = plist_array_get_size(node);
            items.reserve(n);
            for (uint32_t i = 0; i < n; ++i) {
                auto item = convert(plist_array_get_item(node, i), depth + 1, keys);
                if (!item) return std::nullopt;
                items.push_back(std::move(*item));
            }
            return PlistValue{std::move(items)};
        }
        case PLIST_DICT: {
            // Keys are read through the safe reader: an entry whose key holds U+0000 is left out
            // (its value unread).
            PlistDictionary entries;
            plist_dict_iter opened = nullptr;
            plist_dict_new_iter(node, &opened);
            const std::unique_ptr<void, FreeIterator> iterator(opened);
            if (opened == nullptr) return PlistValue{std::move(entries)};
            for (;;) {
                plist_t child = nullptr;
                plist_dict_next_item(node, opened, nullptr, &child);  // no key: the library's getter would assert
                if (child == nullptr) break;
                auto key = plistKey(plist_dict_item_get_key(child), keys);
                if (!key) continue;
                auto value = convert(child, depth + 1, keys);
                if (!value) return std::nullopt;
                // Keys mostly arrive in order (as written from a sorted map): each then goes at the
                // end at once. Of a key written twice the last counts.
                if (entries.empty() || entries.rbegin()->first < *key)
                    entries.emplace_hint(entries.end(), std::move(*key), std::move(*value));
                else
                    entries.insert_or_assign(std::move(*key), std::move(*value));
            }
            return PlistValue{std::move(entries)};
        }
        default:
            return std::nullopt;
    }
}

plist_t build(const PlistValue& value) {
    return std::visit(
        [](const auto& v) -> plist_t {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) {
                return plist_new_bool(v ? 1 : 0);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return plist_new_uint(static_cast<uint64_t>(v));
            } else if constexpr (std::is_same_v<T, double>) {
                return plist_new_real(v);
            } else if constexpr (std::is_same_v<T, std::string>) {
                return plist_new_string(v.c_str());
            } else if constexpr (std::is_same_v<T, PlistData>) {
                return plist_new_data(v.bytes.data(), v.bytes.size());
            } else if constexpr (std::is_same_v<T, PlistDate>) {
                // The list keeps whole seconds in 32 bits: a date beyond them (or not a number) is
                // written at the nearest end of that range.
                constexpr double lowest = std::numeric_limits<int32_t>::min();
                constexpr double highest = std::numeric_limits<int32_t>::max();
                const double date = std::isnan(v.sinceReferenceDate) ? 0 : v.sinceReferenceDate;
                if (date < lowest) return plist_new_date(std::numeric_limits<int32_t>::min(), 0);
                if (date >= highest + 1) return plist_new_date(std::numeric_limits<int32_t>::max(), 0);
                // The written form keeps whole seconds only: the second at or before the date (a
                // fraction handed on would move a date before 2001 one second later).
                return plist_new_date(static_cast<int32_t>(std::floor(date)), 0);
            } else if constexpr (std::is_same_v<T, PlistArray>) {
                plist_t array = plist_new_array();
                for (const auto& item : v) plist_array_append_item(array, build(item));
                return array;
            } else if constexpr (std::is_same_v<T, PlistDictionary>) {
                plist_t dict = plist_new_dict();
                for (const auto& [key, item] : v) plist_dict_set_item(dict, key.c_str(), build(item));
                return dict;
            } else {
                return plist_new_string("");
            }
        },
        value.value);
}

}  // namespace

std::optional<PlistValue> parsePropertyList(std::string_view bytes) {
    auto root = parsePlistBytes(bytes);
    if (!root) return std::nullopt;
    // Checking each key on its own costs more than all the rest: the bytes are looked at once.
    const auto keys = plistKeysFreeOfNul(bytes) ? PlistKeyCheck::clearedWithTheList : PlistKeyCheck::each;
    return convert(root.get(), 0, keys);
}

std::optional<std::string> plistStringOfKey(const PlistValue& dictionary, std::string_view key) {
    const auto* entries = dictionary.dictionary();
    if (entries == nullptr) return std::nullopt;
    const auto found = entries->find(key);
    if (found == entries->end() || found->second.string() == nullptr) return std::nullopt;
    return *found->second.string();
}

std::string xmlPropertyList(const PlistValue& value) {
    PlistPtr root(build(value));
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    std::string out(xml ? xml : "", xml ? length : 0);
    std::free(xml);
    return out;
}

}  // namespace platform
