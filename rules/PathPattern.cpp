/*
 * Prepares path patterns for matching. Brace groups expand into separate texts, a path splits at
 * "/" into components, and each component is either a globstar or a name pattern cut at its stars.
 * Name matching then only has to find the fixed segments in order, without backtracking. While
 * splitting, the compiled pattern also tallies how specific it is.
 */
#include "rules/PathPattern.h"

#include <cstring>

namespace rules {

// Expands the first group and leaves later ones to the recursion: "a{b,c}{d,e}" gives abd, abe,
// acd, ace. Each level removes one pair of braces, so it ends. A "{" pairs with the next "}", so
// groups do not nest; without a pair the text comes back unchanged. Empty alternatives count:
// "a{,b}" gives "a" and "ab".
std::vector<std::string> braceExpansion(std::string_view text) {
    auto open = text.find('{');
    if (open == std::string_view::npos) return {std::string(text)};
    auto close = text.find('}', open + 1);
    if (close == std::string_view::npos) return {std::string(text)};
    std::string_view prefix = text.substr(0, open);
    std::string_view inner = text.substr(open + 1, close - open - 1);
    std::string_view suffix = text.substr(close + 1);
    std::vector<std::string> result;
    while (true) {
        auto comma = inner.find(',');
        std::string_view alternative = inner.substr(0, comma);
        std::string joined;
        joined.reserve(prefix.size() + alternative.size() + suffix.size());
        joined.append(prefix).append(alternative).append(suffix);
        for (auto& expanded : braceExpansion(joined)) result.push_back(std::move(expanded));
        if (comma == std::string_view::npos) break;
        inner.remove_prefix(comma + 1);
    }
    return result;
}

// Each star separates two segments, so "*.app" gives "" and ".app", and a text without a star
// gives a single segment.
NamePattern::NamePattern(std::string_view text) {
    while (true) {
        auto star = text.find('*');
        segments.emplace_back(text.substr(0, star));
        if (star == std::string_view::npos) break;
        text.remove_prefix(star + 1);
    }
    for (const auto& segment : segments) totalLength_ += segment.size();
}

bool NamePattern::matches(std::string_view name) const noexcept {
    const std::size_t count = segments.size();
    if (count == 0) return false;
    if (count == 1) {
        const std::string& only = segments[0];
        return name.size() == only.size() && std::memcmp(name.data(), only.data(), only.size()) == 0;
    }
    const std::string& first = segments.front();
    const std::string& last = segments.back();
    // A leading star does not match hidden names: "*.app" refuses ".x.app".
    if (first.empty() && !name.empty() && name[0] == '.') return false;
    // Keeps the first and last segments from sharing bytes: "aba" begins with "ab" and ends with
    // "ba" but is too short for "ab*ba". It also keeps `limit` below from wrapping.
    if (name.size() < totalLength_) return false;
    if (!name.starts_with(first) || !name.ends_with(last)) return false;
    std::size_t position = first.size();
    const std::size_t limit = name.size() - last.size();
    for (std::size_t i = 1; i + 1 < count; ++i) {
        const std::string& middle = segments[i];
        if (middle.empty()) continue;
        if (position > limit) return false;
        // Taking the leftmost match leaves the most room for the segments after it. The search
        // stops at `limit`, so a middle segment cannot use bytes of the last one.
        auto found = name.substr(0, limit).find(middle, position);
        if (found == std::string_view::npos) return false;
        position = found + middle.size();
    }
    return true;
}

CompiledPattern::CompiledPattern(std::int64_t rule_, std::string_view anchoredPath, bool isExclude_)
    : rule(rule_), isExclude(isExclude_) {
    std::string_view rest = anchoredPath;
    while (!rest.empty()) {
        auto slash = rest.find('/');
        std::string_view piece = rest.substr(0, slash);
        if (!piece.empty()) {
            // Only a piece that is exactly "**" is a globstar; "a**" is a name pattern with an
            // empty middle segment. The index keeps the first globstar.
            if (piece == "**") {
                if (!globstarIndex) globstarIndex = static_cast<std::int64_t>(components.size());
                components.emplace_back(Globstar{});
                specificity.hasGlobstar = true;
            } else {
                NamePattern name(piece);
                if (name.segments.size() == 1) ++specificity.literalComponents;
                for (const auto& segment : name.segments)
                    specificity.literalBytes += static_cast<std::int64_t>(segment.size());
                components.emplace_back(std::move(name));
            }
        }
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
}

}  // namespace rules
