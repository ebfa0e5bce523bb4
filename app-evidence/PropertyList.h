#pragma once
// The module's bounded property-list reader and its sorted folder listing.
//
// readPropertyList opens a file without following a link in its last component, reads at most
// 4 MiB of it, and parses XML or binary property lists into a small value tree. Anything that
// goes wrong (no file, a link, an empty or oversized read, a parse error, a top level that is not
// a dictionary, nesting deeper than 256 levels, a binary document with a UTF-16 string holding
// U+0000, which the parser cannot take) gives nothing. Any other string holding U+0000 is kept as
// an unreadable string, which is no string to its readers (a value of the wrong type).

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app_evidence {

inline constexpr std::size_t propertyListReadLimit = 4 * 1024 * 1024;

/// One property-list value. Dictionaries keep their keys in byte order.
class PlistValue {
public:
    enum class Kind { boolean, integer, real, string, date, data, array, dictionary, unreadableString };

    using Array = std::vector<PlistValue>;
    using Dictionary = std::map<std::string, PlistValue, std::less<>>;

    static PlistValue makeString(std::string text);
    static PlistValue makeArray(Array items);
    static PlistValue makeDictionary(Dictionary entries);
    static PlistValue makeInteger(std::int64_t value);
    static PlistValue makeBoolean(bool value);
    static PlistValue makeOther(Kind kind);  ///< a real, date, data or unreadable string, value not kept

    Kind kind() const noexcept { return kind_; }
    bool isString() const noexcept { return kind_ == Kind::string; }

    /// The string, when this is one.
    const std::string* string() const noexcept { return kind_ == Kind::string ? &text_ : nullptr; }
    const Array* array() const noexcept { return kind_ == Kind::array ? &items_ : nullptr; }
    const Dictionary* dictionary() const noexcept { return kind_ == Kind::dictionary ? &entries_ : nullptr; }
    std::optional<std::int64_t> integer() const noexcept {
        return kind_ == Kind::integer ? std::optional<std::int64_t>(number_) : std::nullopt;
    }
    std::optional<bool> boolean() const noexcept {
        return kind_ == Kind::boolean ? std::optional<bool>(number_ != 0) : std::nullopt;
    }

    /// The list of strings, when this is an array whose every element is a string.
    std::optional<std::vector<std::string>> stringList() const;

    friend bool operator==(const PlistValue&, const PlistValue&) = default;

private:
    Kind kind_ = Kind::string;
    std::string text_;
    std::int64_t number_ = 0;
    Array items_;
    Dictionary entries_;
};

using PlistDictionary = PlistValue::Dictionary;

/// The value of a key of a dictionary, when present.
const PlistValue* plistItem(const PlistDictionary& dictionary, std::string_view key);
/// The key's value when it is a string.
std::optional<std::string> plistString(const PlistDictionary& dictionary, std::string_view key);
/// The key's value when it is a non-empty string.
std::optional<std::string> plistNonEmptyString(const PlistDictionary& dictionary, std::string_view key);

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
