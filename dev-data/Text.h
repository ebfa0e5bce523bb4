#pragma once
// Text helpers shared by the developer-data readers: line splitting, trimming, and cutting a text
// to a number of user-perceived characters.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SystemError.h"
#include "support/Result.h"
#include "support/Text.h"

namespace dev_data::text {

/// The lines of a text: split at LF, CR, CR LF (one break), VT, FF, U+0085, U+2028 and U+2029;
/// empty lines are dropped.
inline std::vector<std::string_view> lines(std::string_view text) {
    return support::lines(text, {.breaks = support::LineBreaks::unicode, .empty = support::EmptyLines::drop});
}

/// The text without white space (spaces, tabs and the other horizontal space characters) at
/// either end; line breaks stay.
inline std::string_view trimmingSpaces(std::string_view text) {
    return support::trimmedSpaces(text, support::Spaces::horizontal);
}

/// The text without white space or line breaks at either end.
inline std::string_view trimmingSpacesAndLines(std::string_view text) {
    return support::trimmedSpaces(text);
}

/// The first / last `count` user-perceived characters (grapheme clusters) of valid UTF-8.
std::string firstCharacters(std::string_view text, std::size_t count);
std::string lastCharacters(std::string_view text, std::size_t count);

/// The Unicode scalars of UTF-8 text (an ill-formed sequence read as U+FFFD).
using support::scalars;

/// A base-10 signed 64-bit integer: an optional "+" or "-", then at least one digit 0-9 and
/// nothing else; false on any other character or on overflow.
inline bool parseInt64(std::string_view text, std::int64_t& value) {
    const auto parsed = support::parseInteger<std::int64_t>(text);
    if (parsed) value = *parsed;
    return parsed.has_value();
}

/// Texts compared with runs of digits taken as numbers ("17.10" after "17.9"); negative, zero or
/// positive.
int compareNumerically(std::string_view a, std::string_view b);

}  // namespace dev_data::text

namespace dev_data::files {

/// The most bytes readRegularFile reads: the files read here are small records of the tools.
constexpr std::size_t regularFileReadLimit = 16 << 20;

/// The whole content of the regular file at the path (a final link followed), or none when it
/// cannot be opened or read, is not a regular file (a folder, a pipe, a device) or is longer than
/// regularFileReadLimit.
support::Result<std::string, platform::SystemError> readRegularFile(const std::string& path);

}  // namespace dev_data::files
