#pragma once
// The module's bounded property-list reader and its sorted folder listing.
//
// readPropertyList opens a file without following a link in its last component, reads at most
// 4 MiB of it, and parses XML or binary property lists with the platform's one reader into its
// values. Anything that goes wrong (no file, a link, an empty or oversized read, a parse error, a
// top level that is not a dictionary, nesting deeper than 256 levels) gives nothing. A string
// holding U+0000 is kept as an unreadable string, which is no string to its readers (a value of
// the wrong type); a dictionary entry whose key holds one is left out.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/plist/PropertyList.h"

namespace app_evidence {

inline constexpr std::size_t propertyListReadLimit = 4 * 1024 * 1024;

/// Property-list values are the platform's (dictionaries keep their keys in byte order; of a key
/// written twice the last counts).
using PlistValue = platform::PlistValue;
using PlistDictionary = platform::PlistDictionary;

/// The value of a key of a dictionary, when present.
const PlistValue* plistItem(const PlistDictionary& dictionary, std::string_view key);
/// The key's value when it is a string.
std::optional<std::string> plistString(const PlistDictionary& dictionary, std::string_view key);
/// The key's value when it is a non-empty string.
std::optional<std::string> plistNonEmptyString(const PlistDictionary& dictionary, std::string_view key);
/// The list of strings, when the value is an array whose every element is a string.
std::optional<std::vector<std::string>> plistStringList(const PlistValue& value);

/// Parses bytes (XML or binary) into a dictionary; nothing on any failure.
std::optional<PlistDictionary> parsePropertyList(std::string_view bytes);

/// Reads a property-list file as described above.
std::optional<PlistDictionary> readPropertyList(const std::string& path);

/// The names in the folder (not recursive, hidden names included, "." and ".." left out), sorted
/// in byte order; an unreadable or missing folder gives an empty list.
std::vector<std::string> sortedFolderEntries(const std::string& folder);

/// Whether an item exists at the path (a link counts, whatever it points to).
bool itemExists(const std::string& path);

}  // namespace app_evidence
