#pragma once
// The text kit: lines, trimming, Unicode scalars and integers, for every reader of text the
// system or a tool writes. (The description of an errno is platform::errnoText.)

#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace support {

// ---- lines ----

enum class LineBreaks {
    newline,  ///< LF only: a CR before it stays at the end of its line
    unicode,  ///< LF, CR, CR LF (one break), VT, FF, U+0085, U+2028 and U+2029
};
enum class EmptyLines { keep, drop };

struct LineOptions {
    LineBreaks breaks = LineBreaks::newline;
    EmptyLines empty = EmptyLines::keep;
};

/// The lines of a text, views into it. A break ends a line: the text after the last break is a
/// line when it is not empty, and an empty text has no line ("a\n\nb\n": "a", "", "b"). With
/// EmptyLines::drop the empty ones are left out.
std::vector<std::string_view> lines(std::string_view text, LineOptions options = {});

// ---- trimming ----

/// The characters `trimmed` removes unless told others: space, tab, CR and LF.
inline constexpr std::string_view asciiBlanks = " \t\r\n";

/// The text without the given (ASCII) characters at either end.
std::string_view trimmed(std::string_view text, std::string_view characters = asciiBlanks) noexcept;

/// Horizontal white space: tab and the space separators (U+0020, U+00A0, U+1680, U+2000 to
/// U+200A, U+202F, U+205F, U+3000).
bool isHorizontalSpace(char32_t scalar) noexcept;
/// The line breaks of LineBreaks::unicode.
bool isLineBreak(char32_t scalar) noexcept;

enum class Spaces {
    horizontal,     ///< line breaks stay
    andLineBreaks,  ///< line breaks go too
};
/// UTF-8 text without Unicode white space at either end.
std::string_view trimmedSpaces(std::string_view text, Spaces spaces = Spaces::andLineBreaks) noexcept;

// ---- Unicode scalars ----

/// The scalars of UTF-8 text, each ill-formed sequence read as one U+FFFD (see scalarAt).
std::vector<char32_t> scalars(std::string_view text);

// ---- integers ----

/// A base-10 integer of the type: an optional sign ("+", or "-" for a signed type), then at least
/// one digit 0-9 and nothing else; none on any other character, or when it does not fit.
template <std::integral T>
std::optional<T> parseInteger(std::string_view text) noexcept {
    const bool plus = !text.empty() && text.front() == '+';
    if (plus) text.remove_prefix(1);
    if (text.empty() || (plus && text.front() == '-')) return std::nullopt;
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace support
