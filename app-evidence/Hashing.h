#pragma once
// Combining field hashes in order, for the module's value types.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/Hash.h"

namespace app_evidence::detail {

using support::hashCombine;

template <class T>
void hashField(std::size_t& seed, const T& value) {
    hashCombine(seed, std::hash<T>{}(value));
}

/// An absent optional mixes in a marker of its own, then a present one its value.
template <class T>
void hashField(std::size_t& seed, const std::optional<T>& value) {
    hashCombine(seed, value ? 1u : 0u);
    if (value) hashField(seed, *value);
}

template <class T>
void hashField(std::size_t& seed, const std::vector<T>& values) {
    hashCombine(seed, values.size());
    for (const auto& value : values) hashField(seed, value);
}

}  // namespace app_evidence::detail
