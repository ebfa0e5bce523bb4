#pragma once
// Reading values out of property lists (libplist nodes) safely. Every property-list reader of the
// project reads its strings here: libplist's own string getter stops the program (an assertion)
// on a string that holds U+0000, which any binary property list can carry.

#include <plist/plist.h>

#include <optional>
#include <string>

namespace platform {

/// The text of a string node, read by pointer and length; none when the node is absent, is not a
/// string, or its string holds a NUL character (such a string is taken for the wrong type).
std::optional<std::string> plistString(plist_t node);

/// The text of the string under `key` of a dictionary node; none as plistString, or when the node
/// is not a dictionary or has no such key.
std::optional<std::string> plistDictionaryString(plist_t dictionary, const char* key);

}  // namespace platform
