#pragma once
// The JSON conventions every module follows, in one place:
// - keys are the field names; objects come out with their keys in byte order (nlohmann's
//   object map is ordered that way), compact, "/" unescaped unless a writer asks for "\/";
// - an absent optional is left out, and a missing key or a null both read as absent;
// - every other key is required; a wrong type, a number outside its field's range or an
//   unknown enumeration string fails the whole document;
// - an enumeration case with a value is {"case": {"_0": value}};
// - dates are seconds since 2001 as a number (support::Date), or ISO-8601 where a format says so.
//
// Decoding inside a module may throw DecodeError from these helpers; the boundary functions
// decode()/encode() turn every failure into a Result, so nothing is thrown across modules.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/Date.h"
#include "support/Result.h"
#include "support/TypeTraits.h"

namespace support::json {

using Json = nlohmann::json;

/// Why a document failed to decode: where (a dotted path of keys and indexes) and what.
struct DecodeError : std::runtime_error {
    std::string path;
    std::string reason;
    DecodeError(std::string path_, std::string reason_)
        : std::runtime_error(path_.empty() ? reason_ : path_ + ": " + reason_),
          path(std::move(path_)),
          reason(std::move(reason_)) {}
};

/// A value that has no JSON form (a date or duration that is not a finite number).
struct EncodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// Text of a failure, for Results.
struct Failure {
    std::string message;
    friend bool operator==(const Failure&, const Failure&) = default;
};

// ---- reading single values (throw DecodeError) ----

[[noreturn]] inline void fail(std::string reason) {
    throw DecodeError("", std::move(reason));
}

template <class T>
T read(const Json& value);

template <class T, class Vector>
Vector readArray(const Json& value);

namespace detail {
template <class T>
inline constexpr bool isCheckedInteger = std::is_integral_v<T> && !std::is_same_v<T, bool>;
/// The path of a value inside the value at key: "key.inner", or "key[3]" for an array element.
inline std::string joinPath(std::string_view key, const std::string& inner) {
    if (inner.empty()) return std::string(key);
    if (inner.front() == '[') return std::string(key) + inner;
    return std::string(key) + "." + inner;
}
}  // namespace detail

template <class T>
T read(const Json& value) {
    if constexpr (std::is_same_v<T, bool>) {
        if (!value.is_boolean()) fail("expected a boolean");
        return value.get<bool>();
    } else if constexpr (detail::isCheckedInteger<T>) {
        if (value.is_number_unsigned()) {
            auto v = value.get<std::uint64_t>();
            if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) fail("integer out of range");
            return static_cast<T>(v);
        }
        if (value.is_number_integer()) {
            auto v = value.get<std::int64_t>();
            if constexpr (std::is_unsigned_v<T>) {
                if (v < 0) fail("integer out of range");
                if (static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
                    fail("integer out of range");
            } else {
                if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
                    v > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
                    fail("integer out of range");
            }
            return static_cast<T>(v);
        }
        if (value.is_number_float()) {
            // An integral value written with a fraction part ("3.0") is accepted when exact.
            double d = value.get<double>();
            if (std::isfinite(d) && d == std::trunc(d) && d >= static_cast<double>(std::numeric_limits<T>::min()) &&
                d < std::ldexp(1.0, std::numeric_limits<T>::digits)) {
                return static_cast<T>(d);
            }
            fail("expected an integer");
        }
        fail("expected an integer");
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!value.is_number()) fail("expected a number");
        return value.get<T>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!value.is_string()) fail("expected a string");
        return value.get<std::string>();
    } else if constexpr (std::is_same_v<T, Date>) {
        if (!value.is_number()) fail("expected a date number");
        return Date{value.get<double>()};
    } else if constexpr (support::isVector<T>) {
        return readArray<typename T::value_type, T>(value);
    } else {
        // A type of a module: its own from_json (which uses these helpers).
        return value.get<T>();
    }
}

/// A required key of an object.
template <class T>
T field(const Json& object, std::string_view key) {
    if (!object.is_object()) fail("expected an object");
    auto it = object.find(key);
    if (it == object.end()) throw DecodeError(std::string(key), "missing key");
    if (it->is_null()) throw DecodeError(std::string(key), "null for a required key");
    try {
        return read<T>(*it);
    } catch (const DecodeError& inner) {
        throw DecodeError(detail::joinPath(key, inner.path), inner.reason);
    }
}

/// An optional key: missing and null both read as absent.
template <class T>
std::optional<T> optionalField(const Json& object, std::string_view key) {
    if (!object.is_object()) fail("expected an object");
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    try {
        return read<T>(*it);
    } catch (const DecodeError& inner) {
        throw DecodeError(detail::joinPath(key, inner.path), inner.reason);
    }
}

/// An array whose every element is read as T.
template <class T, class Vector = std::vector<T>>
Vector readArray(const Json& value) {
    if (!value.is_array()) fail("expected an array");
    Vector out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        try {
            out.push_back(read<T>(value[i]));
        } catch (const DecodeError& inner) {
            throw DecodeError("[" + std::to_string(i) + "]" + (inner.path.empty() ? "" : "." + inner.path),
                              inner.reason);
        }
    }
    return out;
}

// ---- writing ----

/// A date in its default form; a date that is not finite cannot be encoded.
inline Json dateValue(Date date) {
    if (!std::isfinite(date.sinceReferenceDate)) throw EncodeError("a date is not a finite number");
    return date.sinceReferenceDate;
}
/// A double that must be finite (a duration, a ratio).
inline Json finiteValue(double value) {
    if (!std::isfinite(value)) throw EncodeError("a number is not finite");
    return value;
}

/// Sets obj[key] only when the optional holds a value.
template <class T, class Convert>
void putOptional(Json& object, std::string_view key, const std::optional<T>& value, Convert convert) {
    if (value) object[std::string(key)] = convert(*value);
}
template <class T>
void putOptional(Json& object, std::string_view key, const std::optional<T>& value) {
    if (value) object[std::string(key)] = *value;
}

/// {"<caseName>": {"_0": value}}
inline Json caseWithValue(std::string_view caseName, Json value) {
    Json inner = Json::object();
    inner["_0"] = std::move(value);
    Json outer = Json::object();
    outer[std::string(caseName)] = std::move(inner);
    return outer;
}

struct DumpOptions {
    bool escapeSlashes = false;  ///< write "/" as "\/"
    int indent = -1;             ///< -1 compact
};

/// Serialises with keys in byte order. Invalid UTF-8 in strings is written as U+FFFD.
std::string dump(const Json& value, DumpOptions options = {});

// ---- boundaries ----

/// Parses text; any syntax error is a Failure.
Result<Json, Failure> parse(std::string_view text);

/// Decodes a T (through its from_json) from text; any failure, thrown by nlohmann or by the
/// helpers above, becomes a Failure that says where.
template <class T>
Result<T, Failure> decode(std::string_view text) {
    auto parsed = parse(text);
    if (!parsed) return unexpected(std::move(parsed).error());
    try {
        return read<T>(*parsed);
    } catch (const std::exception& error) {
        return unexpected(Failure{error.what()});
    }
}

/// The JSON form of a value through its to_json. Use it for nested values of a to_json that can
/// throw (j["item"] = json::toJson(item)): Json's converting constructor leaks what a to_json had
/// built when it throws half-way, this does not.
template <class T>
Json toJson(const T& value) {
    Json j;
    nlohmann::adl_serializer<T>::to_json(j, value);
    return j;
}

/// Encodes a T (through its to_json) to text; a value without a JSON form is a Failure.
template <class T>
Result<std::string, Failure> encode(const T& value, DumpOptions options = {}) {
    try {
        return dump(toJson(value), options);
    } catch (const std::exception& error) {
        return unexpected(Failure{error.what()});
    }
}

// ---- paths as bytes ----
//
// File names are bytes and need not be UTF-8. A path field keeps its text (bad bytes shown as
// U+FFFD, so that every writer can write it and older readers read it as before) and, for a path
// that is not valid UTF-8, gets "<field>Base64" beside it, its exact bytes, which readers prefer.

/// Base64 with padding (RFC 4648).
std::string base64(std::string_view bytes);
/// The bytes of Base64 text with padding; none for anything else.
std::optional<std::string> fromBase64(std::string_view text);

void putPath(Json& object, const std::string& key, const std::string& path);
/// The exact bytes where they were written, else the text (DecodeError when neither reads).
std::string readPath(const Json& object, const std::string& key);
/// A list of paths the same way: "<field>Base64" holds every path's bytes, in order, when any of
/// them is not valid UTF-8 (a list of another length there is ignored).
void putPaths(Json& object, const std::string& key, const std::vector<std::string>& paths);
std::vector<std::string> readPaths(const Json& object, const std::string& key);

}  // namespace support::json
