#pragma once
// Text helpers for names and paths. File names are bytes and need not be UTF-8: they are
// repaired to U+FFFD only when shown as text. Paths compare as Unicode strings: canonically
// equivalent spellings are equal, compared through their NFC forms in code-point order.

#include <cstddef>
#include <string>
#include <string_view>

namespace support {

/// Whether the bytes are well-formed UTF-8.
bool isValidUTF8(std::string_view bytes) noexcept;

/// The bytes decoded as UTF-8, every ill-formed sequence (maximal subpart) replaced by U+FFFD.
std::string repairedUTF8(std::string_view bytes);

/// A name or other text a tool printed, as it is shown on one line: ill-formed bytes repaired, and
/// every control character (U+0000-U+001F, U+007F-U+009F) and line or paragraph separator
/// (U+2028, U+2029) replaced by U+FFFD, so that it can neither break the line nor steer the
/// terminal or the label it is shown in. Everything else is kept as it is.
std::string shownOnOneLine(std::string_view bytes);

/// A name as a terminal program prints it on one line: ill-formed bytes repaired (U+FFFD), a
/// backslash doubled, and every control character and line or paragraph separator written as an
/// escape a person can read back ("\n", "\t", "\r", "\x1b" for the other C0 controls and
/// DEL, "\u0085" for the C1 controls and the separators), so that it can neither break the line
/// nor steer the terminal. Everything else is kept as it is.
std::string escapedOnOneLine(std::string_view bytes);

/// The Unicode scalar of the UTF-8 sequence at `at` (before the end of the text), and in `length`
/// the bytes it takes; an ill-formed sequence reads as U+FFFD, its maximal subpart long (one
/// U+FFFD for what repairedUTF8 replaces by one).
char32_t scalarAt(std::string_view text, std::size_t at, std::size_t& length) noexcept;

/// The NFC form of the text (ill-formed bytes are repaired first).
std::string nfc(std::string_view text);

/// Negative, zero or positive as a is before, equal to or after b, comparing NFC forms in
/// code-point order (which is the byte order of UTF-8).
int compareUnicode(std::string_view a, std::string_view b);

/// Canonical equivalence.
bool equalUnicode(std::string_view a, std::string_view b);

/// Whether the path is the prefix itself or lies below it: the prefix followed by "/" and more,
/// or, when the prefix ends with "/", followed by anything. Compared as Unicode text.
bool pathHasPrefix(std::string_view path, std::string_view prefix);

/// The lower-case form of the text under the root locale's rules (ASCII by a fast path; ill-formed
/// bytes are repaired first).
std::string lowercased(std::string_view text);

/// Negative, zero or positive as a sorts before, with or after b the way file browsers sort names:
/// letter case and accents matter only to break ties, digit runs compare by their numeric value
/// ("App 2" before "App 10"), under the root locale's collation.
int compareForDisplay(std::string_view a, std::string_view b);

/// The number of user-perceived characters (extended grapheme clusters) of the text.
std::size_t graphemeCount(std::string_view text);

}  // namespace support
