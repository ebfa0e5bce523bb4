/*
 * Converts between dates and the fixed-width text that the history database compares. Both
 * directions pass through a signed count of milliseconds since 1970, which msPerDay splits into a
 * day number and a time within that day. The writer clamps a date that would not fit the
 * four-digit year, while the reader refuses text of another shape instead of repairing it.
 */
#include "history/StoredDate.h"

#include <fmt/format.h>

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>

namespace history {

namespace {
constexpr std::int64_t msPerDay = 86'400'000;
}

std::string storedDateText(support::Date date) {
    // Floor cuts toward the past on both sides of 1970: 1.2345 s becomes 1234 ms and -0.0005 s
    // becomes -1 ms.
    double unixMs = std::floor(date.unixTime() * 1000.0);
    // Dates beyond years 0 to 9999 do not occur; clamp so that the conversion stays defined.
    constexpr double low = -62'167'219'200'000.0;   // 0000-01-01
    constexpr double high = 253'402'300'799'999.0;  // 9999-12-31 23:59:59.999
    // The negated test also catches NaN, which fails every ordered comparison and must not reach
    // the integer cast.
    if (!(unixMs >= low)) unixMs = low;
    if (unixMs > high) unixMs = high;
    auto ms = static_cast<std::int64_t>(unixMs);
    std::int64_t days = ms / msPerDay;
    std::int64_t rest = ms % msPerDay;
    // Division truncates toward zero, so -1 ms gives day 0 and rest -1; the borrow makes that day
    // -1 and rest 86,399,999, printed as 1969-12-31 23:59:59.999.
    if (rest < 0) {
        rest += msPerDay;
        --days;
    }
    std::chrono::year_month_day ymd{std::chrono::sys_days{std::chrono::days{days}}};
    auto hour = rest / 3'600'000;
    auto minute = (rest / 60'000) % 60;
    auto second = (rest / 1000) % 60;
    auto milli = rest % 1000;
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}.{:03}", static_cast<int>(ymd.year()),
                       static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()), hour, minute, second,
                       milli);
}

std::optional<support::Date> dateFromStoredText(std::string_view text) {
    // yyyy-MM-dd HH:mm:ss.SSS
    if (text.size() != 23 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
        text[16] != ':' || text[19] != '.')
        return std::nullopt;
    auto number = [&](std::size_t at, std::size_t length, int& out) {
        auto [p, ec] = std::from_chars(text.data() + at, text.data() + at + length, out);
        return ec == std::errc() && p == text.data() + at + length;
    };
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    if (!number(0, 4, y) || !number(5, 2, mo) || !number(8, 2, d) || !number(11, 2, h) || !number(14, 2, mi) ||
        !number(17, 2, s) || !number(20, 3, ms))
        return std::nullopt;
    std::chrono::year_month_day ymd{std::chrono::year{y}, std::chrono::month{static_cast<unsigned>(mo)},
                                    std::chrono::day{static_cast<unsigned>(d)}};
    // Second 60 is accepted and carries over in the sum below: 23:59:60.000 becomes midnight of
    // the next day.
    if (!ymd.ok() || h > 23 || mi > 59 || s > 60) return std::nullopt;
    std::int64_t days = std::chrono::sys_days{ymd}.time_since_epoch().count();
    std::int64_t total = days * msPerDay + h * 3'600'000LL + mi * 60'000LL + s * 1000LL + ms;
    return support::Date::fromUnix(static_cast<double>(total) / 1000.0);
}

}  // namespace history
