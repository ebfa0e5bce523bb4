#include "space-accounting/APFSModel.h"

#include <ctime>

#include "space-accounting/ByteArithmetic.h"

namespace space_accounting {

namespace json = support::json;

namespace {
constexpr std::string_view timeMachinePrefix = "com.apple.TimeMachine.";

bool readDigits(std::string_view text, std::size_t from, std::size_t count, int& out) {
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    out = value;
    return true;
}

bool isLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

/// The instant of a valid wall-clock time in the current zone. mktime would answer too, but the C
/// library's mktime reads the zone again at every call (a file system look-up per snapshot); the
/// offset found with localtime_r, which uses the zone as last set, answers the same: the offset at
/// the wall time read as UTC, then the offset at that first guess.
std::optional<std::time_t> localInstant(const std::tm& wall) {
    std::tm asUTC = wall;
    const std::time_t naive = ::timegm(&asUTC);
    std::tm seen{};
    if (!::localtime_r(&naive, &seen)) return std::nullopt;
    const std::time_t guess = naive - seen.tm_gmtoff;
    if (!::localtime_r(&guess, &seen)) return std::nullopt;
    return naive - seen.tm_gmtoff;
}
}  // namespace

bool APFSVolume::hasRole(std::string_view role) const {
    for (const auto& r : roles) {
        if (r.value == role) return true;
    }
    return false;
}

std::int64_t APFSContainer::used() const {
    return bytes::subtract(capacity, free);
}

std::optional<APFSVolume> APFSContainer::firstVolume(std::string_view role) const {
    for (const auto& volume : volumes) {
        if (volume.hasRole(role)) return volume;
    }
    return std::nullopt;
}

bool LocalSnapshot::isTimeMachine() const {
    return std::string_view(name).starts_with(timeMachinePrefix);
}

std::optional<support::Date> LocalSnapshot::date() const {
    if (!isTimeMachine()) return std::nullopt;
    std::string_view stamp = std::string_view(name).substr(timeMachinePrefix.size());
    // "yyyy-MM-dd-HHmmss": exactly 17 characters are read; anything after them is ignored.
    if (stamp.size() < 17) return std::nullopt;
    stamp = stamp.substr(0, 17);
    int year, month, day, hour, minute, second;
    if (!readDigits(stamp, 0, 4, year) || stamp[4] != '-' || !readDigits(stamp, 5, 2, month) || stamp[7] != '-' ||
        !readDigits(stamp, 8, 2, day) || stamp[10] != '-' || !readDigits(stamp, 11, 2, hour) ||
        !readDigits(stamp, 13, 2, minute) || !readDigits(stamp, 15, 2, second))
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    const auto instant = localInstant(local);
    if (!instant) return std::nullopt;
    return support::Date::fromUnix(static_cast<double>(*instant));
}

// ---- JSON ----

void to_json(json::Json& j, const APFSVolume::Role& v) {
    j = v.value;
}
void from_json(const json::Json& j, APFSVolume::Role& v) {
    v.value = json::read<std::string>(j);
}

}  // namespace space_accounting
