/*
 * Converts between Date and ISO-8601 text by way of Unix seconds, leaving the calendar arithmetic
 * to the C library's UTC functions. Formatting limits the time to what four digits of year can
 * show, then splits it into fields. Parsing goes from left to right: fixed-position fields,
 * optional fraction, mandatory zone, end of text; the first mismatch gives nullopt.
 */
#include "support/Date.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace support {

namespace {
// The range with four-digit years, 0001-01-01T00:00:00Z to 9999-12-31T23:59:59Z, in Unix seconds.
constexpr double earliestUnix = -62135596800.0;
constexpr double latestUnix = 253402300799.0;

// The month must be 1 to 12, since it indexes the table; the parser tests that before calling.
// 2000 is a leap year, 1900 is not.
int daysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}
}  // namespace

std::string formatISO8601(Date date) {
    // Rounds down before 1970 too: -0.5 becomes -1, which prints as 1969-12-31T23:59:59Z.
    double unix = std::floor(date.unixTime());
    // Not finite: the epoch; outside four-digit years: the nearest end (no undefined conversion).
    if (!std::isfinite(unix)) unix = 0;
    unix = std::clamp(unix, earliestUnix, latestUnix);
    std::time_t t = static_cast<std::time_t>(unix);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buffer;
}

std::optional<Date> parseISO8601(std::string_view text) {
    // Reads exactly count digits, with its own bounds check; on failure out keeps its old value.
    auto digits = [&](size_t at, size_t count, int& out) {
        if (at + count > text.size()) return false;
        int v = 0;
        for (size_t i = at; i < at + count; ++i) {
            if (text[i] < '0' || text[i] > '9') return false;
            v = v * 10 + (text[i] - '0');
        }
        out = v;
        return true;
    };
    int year, month, day, hour, minute, second;
    // The size test must precede the direct indexing. 20 is the 19 characters up to the seconds
    // plus at least one for the zone.
    if (!digits(0, 4, year) || text.size() < 20 || text[4] != '-' || !digits(5, 2, month) || text[7] != '-' ||
        !digits(8, 2, day) || (text[10] != 'T' && text[10] != 't') || !digits(11, 2, hour) || text[13] != ':' ||
        !digits(14, 2, minute) || text[16] != ':' || !digits(17, 2, second))
        return std::nullopt;
    // Second 60 admits a leap second; timegm carries it into the next minute.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    size_t at = 19;
    double fraction = 0;
    if (at < text.size() && text[at] == '.') {
        double scale = 0.1;
        ++at;
        size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            fraction += (text[at] - '0') * scale;
            scale /= 10;
            ++at;
        }
        if (at == start) return std::nullopt;
    }
    int offsetSeconds = 0;
    if (at < text.size() && (text[at] == 'Z' || text[at] == 'z')) {
        ++at;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        int oh, om;
        if (!digits(at + 1, 2, oh) || at + 3 >= text.size() || text[at + 3] != ':' || !digits(at + 4, 2, om) ||
            oh > 23 || om > 59)
            return std::nullopt;
        // Local time is ahead of UTC for "+", so the offset is subtracted at the end:
        // 12:00:00+02:00 gives 7200 and becomes 10:00:00Z.
        offsetSeconds = (oh * 3600 + om * 60) * (text[at] == '-' ? -1 : 1);
        at += 6;
    } else {
        return std::nullopt;
    }
    if (at != text.size()) return std::nullopt;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // timegm reads the fields as UTC, where mktime would apply the machine's time zone.
    std::time_t t = timegm(&tm);
    return Date::fromUnix(static_cast<double>(t) - offsetSeconds + fraction);
}

}  // namespace support
