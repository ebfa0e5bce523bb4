#pragma once
// Value types that list their fields once. After the struct, at global scope:
//
//     PARDLE_FIELDS(node_model::ScanCounts, entries, directories, files, symlinks)
//
// From that list the type gets
// - its JSON coding, following support/Json.h: each field under its own name; an absent optional
//   left out, and a missing key or a null read as absent; every other key required; integers
//   range-checked; doubles must be finite and dates are numbers; vectors are arrays; nested
//   listed types, enumerations and other types code through their own to_json/from_json (an
//   enumeration must have its own, so that it is never written as its number by accident); keys
//   that are not fields are ignored;
// - its std::hash, mixing the fields in list order (support/Hash.h).
// Equality is the struct's defaulted operator==, which compares the same members: for an
// aggregate the list is checked at compile time to name as many fields as the struct has.
//
// A type whose stored form is irregular (renamed keys, tagged cases, values coded in a form of
// their own) keeps its hand-written coder.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "support/Date.h"
#include "support/Hash.h"
#include "support/Json.h"
#include "support/TypeTraits.h"

namespace support::fields {

using json::Json;

/// One listed field: its name (the JSON key) and its member.
template <class T, class M>
struct Field {
    using Member = M;
    std::string_view name;
    M T::*member;
};

template <class T, class M>
constexpr Field<T, M> field(std::string_view name, M T::*member) {
    return {name, member};
}

/// The field list of a type; specialised by PARDLE_FIELDS.
template <class T>
struct Description;

template <class T>
concept Described = requires {
    Description<T>::list;
};

/// Calls f(field) for each listed field of T, in list order.
template <Described T, class F>
constexpr void forEachField(F&& f) {
    std::apply([&](const auto&... each) { (f(each), ...); }, Description<T>::list);
}

namespace detail {

// Found by argument-dependent lookup only: an enumeration's own coder.
template <class E>
concept HasOwnToJson = requires(Json& j, const E& e) {
    to_json(j, e);
};
template <class E>
concept HasOwnFromJson = requires(const Json& j, E& out) {
    from_json(j, out);
};

/// Stands for any one member when counting the members of an aggregate.
struct AnyMember {
    template <class U>
    operator U&() const&&;
};

template <class T, class... Members>
constexpr std::size_t memberCount() {
    if constexpr (requires { T{Members{}..., AnyMember{}}; })
        return memberCount<T, Members..., AnyMember>();
    else
        return sizeof...(Members);
}

}  // namespace detail

/// How many fields the list names.
template <Described T>
constexpr std::size_t fieldCount() {
    return std::tuple_size_v<std::remove_cv_t<decltype(Description<T>::list)>>;
}

/// True when the list names as many fields as the type has members (always true for a type that
/// is not an aggregate, whose members cannot be counted).
template <Described T>
constexpr bool listsEveryMember() {
    if constexpr (std::is_aggregate_v<T>)
        return detail::memberCount<T>() == fieldCount<T>();
    else
        return true;
}

// ---- JSON ----

/// The JSON form of one field's value.
template <class V>
Json encodeValue(const V& value) {
    if constexpr (std::is_floating_point_v<V>) {
        return json::finiteValue(static_cast<double>(value));
    } else if constexpr (std::is_same_v<V, Date>) {
        return json::dateValue(value);
    } else if constexpr (support::isVector<V>) {
        Json array = Json::array();
        for (const auto& element : value) array.push_back(encodeValue(element));
        return array;
    } else {
        static_assert(!std::is_enum_v<V> || detail::HasOwnToJson<V>, "an enumeration field needs its own to_json");
        return json::toJson(value);
    }
}

template <Described T>
void toJson(Json& j, const T& value) {
    Json object = Json::object();
    forEachField<T>([&](const auto& f) {
        using M = typename std::remove_cvref_t<decltype(f)>::Member;
        const M& member = value.*f.member;
        if constexpr (support::isOptional<M>) {
            if (member) object[std::string(f.name)] = encodeValue(*member);
        } else {
            object[std::string(f.name)] = encodeValue(member);
        }
    });
    j = std::move(object);
}

template <Described T>
void fromJson(const Json& j, T& value) {
    if (!j.is_object()) json::fail("expected an object");
    forEachField<T>([&](const auto& f) {
        using M = typename std::remove_cvref_t<decltype(f)>::Member;
        if constexpr (support::isOptional<M>) {
            using V = typename M::value_type;
            static_assert(!std::is_enum_v<V> || detail::HasOwnFromJson<V>,
                          "an enumeration field needs its own from_json");
            value.*f.member = json::optionalField<V>(j, f.name);
        } else {
            static_assert(!std::is_enum_v<M> || detail::HasOwnFromJson<M>,
                          "an enumeration field needs its own from_json");
            value.*f.member = json::field<M>(j, f.name);
        }
    });
}

// ---- hash ----

/// The fields' hashes mixed in list order (support::hashField: an optional mixes whether it holds
/// a value, a vector its size and then its elements, a listed type its own fields).
template <Described T>
std::size_t hash(const T& value) {
    std::size_t seed = 0;
    forEachField<T>([&](const auto& f) { hashField(seed, value.*f.member); });
    return seed;
}

}  // namespace support::fields

// Listed types code through nlohmann's serializer hook, so json::read, json::toJson, j["key"] = v
// and Json::get all use the field list.
namespace nlohmann {
template <support::fields::Described T>
struct adl_serializer<T, void> {
    static void to_json(json& j, const T& value) { support::fields::toJson(j, value); }
    static void from_json(const json& j, T& value) { support::fields::fromJson(j, value); }
};
}  // namespace nlohmann

// ---- the declaration ----

#define PARDLE_FIELDS_PARENS ()
#define PARDLE_FIELDS_EXPAND(...) \
    PARDLE_FIELDS_EXPAND3(PARDLE_FIELDS_EXPAND3(PARDLE_FIELDS_EXPAND3(PARDLE_FIELDS_EXPAND3(__VA_ARGS__))))
#define PARDLE_FIELDS_EXPAND3(...) \
    PARDLE_FIELDS_EXPAND2(PARDLE_FIELDS_EXPAND2(PARDLE_FIELDS_EXPAND2(PARDLE_FIELDS_EXPAND2(__VA_ARGS__))))
#define PARDLE_FIELDS_EXPAND2(...) \
    PARDLE_FIELDS_EXPAND1(PARDLE_FIELDS_EXPAND1(PARDLE_FIELDS_EXPAND1(PARDLE_FIELDS_EXPAND1(__VA_ARGS__))))
#define PARDLE_FIELDS_EXPAND1(...) __VA_ARGS__
#define PARDLE_FIELDS_EACH(...) __VA_OPT__(PARDLE_FIELDS_EXPAND(PARDLE_FIELDS_EACH_NEXT(__VA_ARGS__)))
#define PARDLE_FIELDS_EACH_NEXT(name, ...) \
    support::fields::field(#name, &Self::name), __VA_OPT__(PARDLE_FIELDS_EACH_AGAIN PARDLE_FIELDS_PARENS(__VA_ARGS__))
#define PARDLE_FIELDS_EACH_AGAIN() PARDLE_FIELDS_EACH_NEXT

/// Lists the fields of a value type (named with its namespace), at global scope after the type.
#define PARDLE_FIELDS(Type, ...)                                                                             \
    template <>                                                                                              \
    struct support::fields::Description<Type> {                                                              \
        using Self = Type;                                                                                   \
        static constexpr auto list = std::tuple{PARDLE_FIELDS_EACH(__VA_ARGS__)};                            \
    };                                                                                                       \
    static_assert(support::fields::listsEveryMember<Type>(), "the field list of " #Type " misses a member"); \
    template <>                                                                                              \
    struct std::hash<Type> {                                                                                 \
        std::size_t operator()(const Type& value) const noexcept { return support::fields::hash(value); }    \
    }
