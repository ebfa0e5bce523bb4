#pragma once
// Reading values out of property lists (libplist nodes) safely. Every property-list reader of the
// project reads its strings and dictionary keys here: libplist's own string and key getters stop the
// program (an assertion) on a text that holds U+0000, which any binary property list can carry.

#include <plist/plist.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

/// The text of a string node, read by pointer and length; none when the node is absent, is not a
/// string, or its string holds a NUL character (such a string is taken for the wrong type).
std::optional<std::string> plistString(plist_t node);

/// The text of the string under `key` of a dictionary node; none as plistString, or when the node
/// is not a dictionary or has no such key.
std::optional<std::string> plistDictionaryString(plist_t dictionary, const char* key);

/// How a key is read: checked for a NUL character on its own (a costly step), or as one of a list
/// whose bytes plistKeysFreeOfNul (PlistNesting.h) cleared of keys with NUL.
enum class PlistKeyCheck { each, clearedWithTheList };

/// The text of a dictionary key node; none when the node is absent, is not a key, or its text holds
/// a NUL character.
std::optional<std::string> plistKey(plist_t key, PlistKeyCheck check = PlistKeyCheck::each);

/// The entries of a dictionary node in stored order, each key read as plistKey reads it; an entry
/// whose key holds a NUL character is left out. Empty when the node is not a dictionary.
std::vector<std::pair<std::string, plist_t>> plistDictionaryEntries(plist_t dictionary);

}  // namespace platform
