#pragma once
// Property lists as typed values, the project's one value model of them: parsing any format (XML
// or binary) and writing XML. Of a dictionary key written twice the last counts. Strings and
// dictionary keys are read through the project's one safe reader, so a string holding U+0000
// becomes an unreadable string (no string to its readers), and a dictionary entry whose key holds
// one is left out, instead of stopping the program.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

struct PlistValue;
using PlistArray = std::vector<PlistValue>;
using PlistDictionary = std::map<std::string, PlistValue, std::less<>>;

/// Bytes of a <data> element.
struct PlistData {
    std::string bytes;
    friend bool operator==(const PlistData&, const PlistData&) = default;
};
/// A <date>, as seconds since 2001-01-01 00:00:00 UTC.
struct PlistDate {
    double sinceReferenceDate = 0;
    friend bool operator==(const PlistDate&, const PlistDate&) = default;
};
/// A string the parser could not hand over whole (it holds U+0000): no string to its readers.
struct PlistUnreadableString {
    friend bool operator==(const PlistUnreadableString&, const PlistUnreadableString&) = default;
};

struct PlistValue {
    std::variant<bool, std::int64_t, double, std::string, PlistData, PlistDate, PlistArray, PlistDictionary,
                 PlistUnreadableString>
        value;

    const bool* boolean() const noexcept { return std::get_if<bool>(&value); }
    const std::int64_t* integer() const noexcept { return std::get_if<std::int64_t>(&value); }
    const double* real() const noexcept { return std::get_if<double>(&value); }
    const std::string* string() const noexcept { return std::get_if<std::string>(&value); }
    const PlistData* data() const noexcept { return std::get_if<PlistData>(&value); }
    const PlistDate* date() const noexcept { return std::get_if<PlistDate>(&value); }
    const PlistArray* array() const noexcept { return std::get_if<PlistArray>(&value); }
    const PlistDictionary* dictionary() const noexcept { return std::get_if<PlistDictionary>(&value); }

    friend bool operator==(const PlistValue&, const PlistValue&) = default;
};

/// The value of a property list in any format; none when the bytes are not one (or nest deeper
/// than 256 levels).
std::optional<PlistValue> parsePropertyList(std::string_view bytes);
/// The string under `key` of a dictionary value; none when the value is no dictionary, has no such
/// key, or the key's value is no string (an unreadable one included).
std::optional<std::string> plistStringOfKey(const PlistValue& dictionary, std::string_view key);
/// The XML form of a value.
std::string xmlPropertyList(const PlistValue& value);

}  // namespace platform
