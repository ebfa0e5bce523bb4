#pragma once
// Comparisons of bundle identifiers, launchd labels and file names. Identifiers compare without
// regard to letter case (Unicode lower-casing) and "." separates their parts; an identifier is
// nested under another when it begins with that identifier followed by ".".

#include <optional>
#include <string>
#include <string_view>

namespace app_evidence::IdentifierMatch {

/// False when `other` is empty; true when the identifier equals `other` or begins with it and "."
/// (both lower-cased).
bool isSameOrNested(std::string_view identifier, std::string_view other);

/// The first two of at least three non-empty parts, lower-cased and joined by "." ("com.example"
/// of "COM.Example.App", also of "com..example.app"); absent with fewer parts.
std::optional<std::string> developerPrefix(std::string_view identifier);

/// The second of at least three non-empty parts, lower-cased ("example" of "com.example.app").
std::optional<std::string> developerComponent(std::string_view identifier);

/// Begins with "com.apple.", holds ".com.apple." or begins with "apple." (lower-cased).
bool isApple(std::string_view identifier);

/// Holds "*", "?" or "[".
bool isGlobPattern(std::string_view text);

/// fnmatch of the name against the pattern with leading-period and case-folding rules. A pattern
/// that is "." or ".." (which would name the folder itself or its parent) never matches.
bool globMatches(std::string_view name, std::string_view pattern);

/// The bundle identifier a file or folder name carries, after the known suffixes ".plist",
/// ".savedState", ".binarycookies" and ".ShipIt" are cut (each once, in that order): at least
/// three non-empty parts of ASCII letters, digits, "-" and "_", the first of two or more letters.
std::optional<std::string> bundleIDInName(std::string_view name);

}  // namespace app_evidence::IdentifierMatch
