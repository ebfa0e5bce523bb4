#pragma once
// How deep a property list nests, found from its bytes before libplist parses them: libplist
// parses and frees nested arrays and dictionaries by recursion, so a list nested deep enough
// overflows the stack. Every reader of outside property lists asks here first (or parses through
// parsePlistBytes, which does).
//
// The XML form is scanned for its <array> and <dict> elements (comments, CDATA, processing
// instructions and the document type skipped); the binary form is walked from its top object
// through the references of its arrays, sets and dictionaries, counting every reference it
// follows: a list whose references would make more than one node per byte of the file (objects
// shared many times over, or a cycle) is refused as well, since libplist would copy each.

#include <plist/plist.h>

#include <cstddef>
#include <memory>
#include <string_view>

namespace platform {

/// The deepest nesting of arrays and dictionaries any reader of the project accepts.
inline constexpr std::size_t plistNestingLimit = 256;

/// Whether the bytes nest arrays and dictionaries no deeper than `limit` levels (the top container
/// is level 1). Bytes that are no property list pass: libplist refuses them itself.
bool plistNestingWithin(std::string_view bytes, std::size_t limit = plistNestingLimit);

struct PlistNodeFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistNode = std::unique_ptr<void, PlistNodeFree>;

/// The parsed list (XML or binary), or none: no property list, more than 4 GiB, or nested deeper
/// than plistNestingLimit.
PlistNode parsePlistBytes(std::string_view bytes);

/// Whether no dictionary key of the list can hold U+0000 once libplist parses the bytes, so that its
/// keys need no check each (see plistKey). Judged from the bytes, and false whenever unsure: XML
/// holding no NUL byte and no character reference ("&#"); binary whose every dictionary key is an
/// ASCII string without a NUL byte or a UTF-16 one without a zero unit and without a lone surrogate.
bool plistKeysFreeOfNul(std::string_view bytes);

}  // namespace platform
