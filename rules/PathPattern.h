#pragma once
// The path patterns of the catalog: brace alternatives, anchoring through a PathContext, path
// components that are glob names or the globstar "**", the byte-wise name glob, and the
// specificity by which competing matches are ranked.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "rules/PathContext.h"

namespace rules {

/// Brace expansion: "{a,b}{c,d}" → ac, ad, bc, bd. Braces do not nest; a "{" without a "}"
/// after it is an ordinary character.
std::vector<std::string> braceExpansion(std::string_view text);

/// One glob name: the byte strings between its "*" characters, empty pieces kept.
struct NamePattern {
    std::vector<std::string> segments;

    NamePattern() = default;
    explicit NamePattern(std::string_view text);

    /// Raw byte comparison; a leading "*" never matches a hidden name.
    bool matches(std::string_view name) const noexcept;

    friend bool operator==(const NamePattern& a, const NamePattern& b) { return a.segments == b.segments; }

private:
    std::size_t totalLength_ = 0;
};

struct Globstar {
    friend bool operator==(Globstar, Globstar) = default;
};

/// A component of a compiled pattern: a name or the globstar.
using PatternComponent = std::variant<NamePattern, Globstar>;

struct CompiledPattern {
    struct Specificity {
        std::int64_t literalComponents = 0;
        std::int64_t literalBytes = 0;
        bool hasGlobstar = false;

        friend bool operator==(const Specificity&, const Specificity&) = default;
        friend std::strong_ordering operator<=>(const Specificity& a, const Specificity& b) {
            if (auto c = a.literalComponents <=> b.literalComponents; c != 0) return c;
            if (auto c = a.literalBytes <=> b.literalBytes; c != 0) return c;
            // Without a globstar ranks higher.
            return b.hasGlobstar <=> a.hasGlobstar;
        }
    };

    std::int64_t rule = 0;
    std::vector<PatternComponent> components;
    bool isExclude = false;
    std::optional<std::int64_t> globstarIndex;
    Specificity specificity;

    CompiledPattern() = default;
    /// Compiles an anchored path text (already brace-expanded) for a rule.
    CompiledPattern(std::int64_t rule, std::string_view anchoredPath, bool isExclude);

    friend bool operator==(const CompiledPattern&, const CompiledPattern&) = default;
};

}  // namespace rules
