#pragma once
// Combining hashes: the one formula by which a value's fields, taken in order, give the value's
// hash, so that equal values hash alike.

#include <cstddef>
#include <functional>

namespace support {

/// Mixes one more hash into the seed.
inline void hashCombine(std::size_t& seed, std::size_t value) noexcept {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

/// Mixes the std::hash of a value into the seed.
template <class T>
void hashField(std::size_t& seed, const T& value) {
    hashCombine(seed, std::hash<T>{}(value));
}

/// The hash of several values, in order, from a zero seed.
template <class... T>
std::size_t hashValues(const T&... values) {
    std::size_t seed = 0;
    (hashField(seed, values), ...);
    return seed;
}

}  // namespace support
