#pragma once
// Combining the hashes of a value's fields, in field order, so that equal values hash alike.

#include <cstddef>
#include <functional>

namespace node_model::detail {

inline void hashCombine(std::size_t& seed, std::size_t value) noexcept {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <class T>
void hashField(std::size_t& seed, const T& value) {
    hashCombine(seed, std::hash<T>{}(value));
}

}  // namespace node_model::detail
