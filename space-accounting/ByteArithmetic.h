#pragma once
// Signed 64-bit byte counts that saturate at the ends of their range instead of overflowing, and
// numbers from outside (property lists) turned into them without undefined behaviour.

#include <cmath>
#include <cstdint>
#include <limits>

namespace space_accounting::bytes {

inline constexpr std::int64_t maxBytes = std::numeric_limits<std::int64_t>::max();
inline constexpr std::int64_t minBytes = std::numeric_limits<std::int64_t>::min();

inline std::int64_t add(std::int64_t a, std::int64_t b) noexcept {
    std::int64_t out;
    if (__builtin_add_overflow(a, b, &out)) return b > 0 ? maxBytes : minBytes;
    return out;
}

inline std::int64_t subtract(std::int64_t a, std::int64_t b) noexcept {
    std::int64_t out;
    if (__builtin_sub_overflow(a, b, &out)) return b < 0 ? maxBytes : minBytes;
    return out;
}

/// a − b, and 0 when that is negative.
inline std::int64_t differenceOrZero(std::int64_t a, std::int64_t b) noexcept {
    const std::int64_t d = subtract(a, b);
    return d < 0 ? 0 : d;
}

/// An unsigned count as signed, capped at the largest signed value.
inline std::int64_t capped(std::uint64_t value) noexcept {
    return value > static_cast<std::uint64_t>(maxBytes) ? maxBytes : static_cast<std::int64_t>(value);
}

/// A fractional number truncated toward zero and saturated to the signed range; NaN gives none
/// (the caller's "not a number" case), signalled by returning false.
inline bool truncatedSigned(double value, std::int64_t& out) noexcept {
    if (std::isnan(value)) return false;
    if (value >= 9223372036854775808.0) {
        out = maxBytes;
    } else if (value < -9223372036854775808.0) {
        out = minBytes;
    } else {
        out = static_cast<std::int64_t>(std::trunc(value));
    }
    return true;
}

/// As truncatedSigned, for the unsigned range (negative values give 0).
inline bool truncatedUnsigned(double value, std::uint64_t& out) noexcept {
    if (std::isnan(value)) return false;
    if (value >= 18446744073709551616.0) {
        out = std::numeric_limits<std::uint64_t>::max();
    } else if (value <= 0) {
        out = 0;
    } else {
        out = static_cast<std::uint64_t>(std::trunc(value));
    }
    return true;
}

}  // namespace space_accounting::bytes
