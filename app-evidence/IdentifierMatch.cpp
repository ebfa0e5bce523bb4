/*
 * Decides from text alone whether identifiers, launchd labels and file names point to the same
 * application or developer. The functions share no state and may be called in any order.
 * Identifiers are lower-cased before they are split or compared, so extracted parts come back in
 * lower case, while an identifier taken from a file name keeps its letter case.
 */
#include "app-evidence/IdentifierMatch.h"

#include <fnmatch.h>

#include <array>
#include <vector>

#include "support/Unicode.h"

namespace app_evidence::IdentifierMatch {
namespace {

// Empty pieces are dropped, so doubled, leading or trailing dots don't raise the part count that
// callers test: "com..example.app" gives "com", "example", "app".
std::vector<std::string> nonEmptyParts(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t dot = text.find('.', start);
        const std::size_t end = dot == std::string::npos ? text.size() : dot;
        if (end > start) parts.push_back(text.substr(start, end - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return parts;
}

bool hasSuffixIgnoringASCIICase(std::string_view text, std::string_view suffix) {
    if (text.size() < suffix.size()) return false;
    const std::string_view tail = text.substr(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(tail[i]) != lower(suffix[i])) return false;
    }
    return true;
}

bool isASCIILetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isASCIIDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

// The character after the shared beginning must be ".", or a longer word would pass as nested:
// "com.example.app.helper" is under "com.example.app", but "com.example.apple" is not, its next
// character being "l".
bool isSameOrNested(std::string_view identifier, std::string_view other) {
    if (other.empty()) return false;
    const std::string a = support::lowercased(identifier);
    const std::string b = support::lowercased(other);
    if (a == b) return true;
    return a.size() > b.size() && a.compare(0, b.size(), b) == 0 && a[b.size()] == '.';
}

std::optional<std::string> developerPrefix(std::string_view identifier) {
    const auto parts = nonEmptyParts(support::lowercased(identifier));
    if (parts.size() < 3) return std::nullopt;
    return parts[0] + "." + parts[1];
}

std::optional<std::string> developerComponent(std::string_view identifier) {
    const auto parts = nonEmptyParts(support::lowercased(identifier));
    if (parts.size() < 3) return std::nullopt;
    return parts[1];
}

// The search in the middle catches prefixed identifiers such as "group.com.apple.notes". A bare
// "com.apple" fails all three tests, since each needs the closing dot.
bool isApple(std::string_view identifier) {
    const std::string lower = support::lowercased(identifier);
    return lower.starts_with("com.apple.") || lower.find(".com.apple.") != std::string::npos ||
           lower.starts_with("apple.");
}

bool isGlobPattern(std::string_view text) {
    return text.find_first_of("*?[") != std::string_view::npos;
}

bool globMatches(std::string_view name, std::string_view pattern) {
    if (pattern == "." || pattern == "..") return false;
    // fnmatch takes C strings: a NUL inside either text cannot be passed on and never matches.
    if (name.find('\0') != std::string_view::npos || pattern.find('\0') != std::string_view::npos) return false;
    const std::string n(name), p(pattern);
    // FNM_PERIOD keeps "*" from matching ".hidden". FNM_PATHNAME is not set, so "*" would also
    // match "/"; split paths into single names before calling.
    return ::fnmatch(p.c_str(), n.c_str(), FNM_PERIOD | FNM_CASEFOLD) == 0;
}

std::optional<std::string> bundleIDInName(std::string_view name) {
    static constexpr std::array<std::string_view, 4> suffixes{".plist", ".savedState", ".binarycookies", ".ShipIt"};
    std::string_view stripped = name;
    // One pass in array order: "com.example.app.savedState.plist" loses both endings, but
    // "com.example.app.plist.savedState" keeps ".plist", which was tested before it became the
    // ending.
    for (auto suffix : suffixes)
        if (hasSuffixIgnoringASCIICase(stripped, suffix)) stripped.remove_suffix(suffix.size());

    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = stripped.find('.', start);
        if (dot == std::string_view::npos) {
            parts.push_back(stripped.substr(start));
            break;
        }
        parts.push_back(stripped.substr(start, dot - start));
        start = dot + 1;
    }
    if (parts.size() < 3) return std::nullopt;
    // Unlike nonEmptyParts, the split above keeps empty pieces, so "com..example.app" is refused
    // here.
    for (auto part : parts) {
        if (part.empty()) return std::nullopt;
        for (char c : part)
            if (!isASCIILetter(c) && !isASCIIDigit(c) && c != '-' && c != '_') return std::nullopt;
    }
    // Asking for a first part of two or more letters turns away version-like names such as
    // "10.2.3".
    if (parts[0].size() < 2) return std::nullopt;
    for (char c : parts[0])
        if (!isASCIILetter(c)) return std::nullopt;
    return std::string(stripped);
}

}  // namespace app_evidence::IdentifierMatch
