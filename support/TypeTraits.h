#pragma once
// Which standard template a type is an instance of, for the generic coders of support/ (hashing,
// JSON, described fields): isOptional<std::optional<int>>, isVector<std::vector<T>>, ...

#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace support {

template <class T>
inline constexpr bool isOptional = false;
template <class T>
inline constexpr bool isOptional<std::optional<T>> = true;

template <class T>
inline constexpr bool isVariant = false;
template <class... T>
inline constexpr bool isVariant<std::variant<T...>> = true;

template <class T>
inline constexpr bool isPair = false;
template <class A, class B>
inline constexpr bool isPair<std::pair<A, B>> = true;

template <class T>
inline constexpr bool isVector = false;
template <class T, class A>
inline constexpr bool isVector<std::vector<T, A>> = true;

}  // namespace support
