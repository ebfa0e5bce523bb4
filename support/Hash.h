#pragma once
// Combining hashes: the one formula by which a value's fields, taken in order, give the value's
// hash, so that equal values hash alike. A value type whose hash only mixes its fields in order
// says so in one line:
//
//     return support::hashValues(v.path, v.kind, v.sizes);
//
// These hashes are for the program's own tables; none is written to a file or compared across
// runs (a stored fingerprint uses a fixed hash of its own, such as FNV-1a).

#include <cstddef>
#include <functional>
#include <iterator>
#include <optional>
#include <ranges>
#include <type_traits>
#include <utility>
#include <variant>

#include "support/TypeTraits.h"

namespace support {

/// Mixes one more hash into the seed.
inline void hashCombine(std::size_t& seed, std::size_t value) noexcept {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

namespace hash_detail {

template <class T>
concept HasStdHash = requires(const T& value) {
    { std::hash<T>{}(value) } -> std::convertible_to<std::size_t>;
};

/// A hash given beside the type, as a function `hashValue(const T&)` of its namespace.
template <class T>
concept HasHashValue = requires(const T& value) {
    { hashValue(value) } -> std::convertible_to<std::size_t>;
};

template <class T>
concept Unordered = requires {
    typename T::hasher;
};

template <class>
inline constexpr bool unsupported = false;

}  // namespace hash_detail

/// Mixes a value into the seed: an optional mixes whether it holds a value and then the value, a
/// variant its alternative's index and then the alternative; a type with a std::hash that hash,
/// else the `hashValue` of its namespace; a pair its two members; an ordered range (a vector, a
/// set, a map) its size and then its elements. The size and the presence mark keep the neighbours
/// of a list or an absent value from running into one another: ({}, {1}) and ({1}, {}) hash apart.
template <class T>
void hashField(std::size_t& seed, const T& value) {
    if constexpr (isOptional<T>) {
        hashCombine(seed, value.has_value() ? 1 : 0);
        if (value) hashField(seed, *value);
    } else if constexpr (isVariant<T>) {
        hashCombine(seed, value.index());
        std::visit([&seed](const auto& alternative) { hashField(seed, alternative); }, value);
    } else if constexpr (hash_detail::HasStdHash<T>) {
        hashCombine(seed, std::hash<T>{}(value));
    } else if constexpr (hash_detail::HasHashValue<T>) {
        hashCombine(seed, hashValue(value));
    } else if constexpr (isPair<T>) {
        hashField(seed, value.first);
        hashField(seed, value.second);
    } else if constexpr (std::ranges::sized_range<const T>) {
        // Equal unordered containers may list their elements in different orders.
        static_assert(!hash_detail::Unordered<T>, "an unordered container has no order to hash: hash its size");
        hashCombine(seed, static_cast<std::size_t>(std::ranges::size(value)));
        for (const auto& element : value) hashField(seed, element);
    } else {
        static_assert(hash_detail::unsupported<T>, "no std::hash for this type: give it one or hash its fields");
    }
}

/// The hash of several values, in order, from a zero seed.
template <class... T>
std::size_t hashValues(const T&... values) {
    std::size_t seed = 0;
    (hashField(seed, values), ...);
    return seed;
}

}  // namespace support
