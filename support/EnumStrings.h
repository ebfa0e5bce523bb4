#pragma once
// Enumerations stored as their string values: the one way back from a string to a case.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace support {

/// The case whose string (found through the enumeration's own toString) equals the text, looking
/// through all of its cases in order; none for any other text.
template <class E, class Cases>
std::optional<E> enumFromString(const Cases& allCases, std::string_view text) {
    for (E value : allCases)
        if (toString(value) == text) return value;
    return std::nullopt;
}

/// The case at the index of the text in a table of names that lists the cases in declaration
/// order (the enumeration's values are 0, 1, ...); none for any other text.
template <class E, std::size_t N>
std::optional<E> enumFromName(const std::array<std::string_view, N>& names, std::string_view text) {
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == text) return static_cast<E>(i);
    return std::nullopt;
}

}  // namespace support
