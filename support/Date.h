#pragma once
// A point in time as seconds since 1 January 2001 00:00:00 UTC (the reference date), with
// fractions. The default JSON form of a date is this number; journals use ISO-8601.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace support {

struct Date {
    /// Seconds between 1970-01-01 and 2001-01-01, both UTC.
    static constexpr double unixOffset = 978307200.0;

    double sinceReferenceDate = 0;

    static constexpr Date fromUnix(double secondsSince1970) { return Date{secondsSince1970 - unixOffset}; }
    constexpr double unixTime() const { return sinceReferenceDate + unixOffset; }
    constexpr Date adding(double seconds) const { return Date{sinceReferenceDate + seconds}; }
    constexpr double secondsSince(Date other) const { return sinceReferenceDate - other.sinceReferenceDate; }

    friend constexpr auto operator<=>(Date, Date) = default;
    friend constexpr bool operator==(Date, Date) = default;
};

/// "2026-12-16T10:04:05Z": UTC, whole seconds (the fraction is dropped, rounding down).
std::string formatISO8601(Date date);
/// Reads the form above; also accepts fractional seconds and "+hh:mm"/"-hh:mm" offsets.
std::optional<Date> parseISO8601(std::string_view text);

}  // namespace support

template <>
struct std::hash<support::Date> {
    size_t operator()(support::Date d) const noexcept { return std::hash<double>{}(d.sinceReferenceDate); }
};
