#include "space-accounting/APFSModel.h"

#include <ctime>

#include "node-model/Hashing.h"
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
    local.tm_isdst = -1;  // the zone's own rule for that day
    const std::time_t instant = std::mktime(&local);
    if (instant == static_cast<std::time_t>(-1)) return std::nullopt;
    return support::Date::fromUnix(static_cast<double>(instant));
}

// ---- JSON ----

void to_json(json::Json& j, const APFSVolume::Role& v) {
    j = v.value;
}
void from_json(const json::Json& j, APFSVolume::Role& v) {
    v.value = json::read<std::string>(j);
}

void to_json(json::Json& j, const APFSVolume& v) {
    j = json::Json::object();
    j["deviceIdentifier"] = v.deviceIdentifier;
    j["name"] = v.name;
    json::Json roles = json::Json::array();
    for (const auto& role : v.roles) roles.push_back(role.value);
    j["roles"] = std::move(roles);
    j["capacityInUse"] = v.capacityInUse;
}

void from_json(const json::Json& j, APFSVolume& v) {
    v.deviceIdentifier = json::field<std::string>(j, "deviceIdentifier");
    v.name = json::field<std::string>(j, "name");
    if (!j.contains("roles") || j.at("roles").is_null()) throw json::DecodeError("roles", "missing key");
    try {
        v.roles = json::readArray<APFSVolume::Role>(j.at("roles"));
    } catch (const json::DecodeError& e) {
        throw json::DecodeError("roles" + (e.path.empty() ? "" : "." + e.path), e.reason);
    }
    v.capacityInUse = json::field<std::int64_t>(j, "capacityInUse");
}

void to_json(json::Json& j, const APFSContainer& v) {
    j = json::Json::object();
    j["reference"] = v.reference;
    j["capacity"] = v.capacity;
    j["free"] = v.free;
    json::Json volumes = json::Json::array();
    for (const auto& volume : v.volumes) volumes.push_back(json::toJson(volume));
    j["volumes"] = std::move(volumes);
}

void from_json(const json::Json& j, APFSContainer& v) {
    v.reference = json::field<std::string>(j, "reference");
    v.capacity = json::field<std::int64_t>(j, "capacity");
    v.free = json::field<std::int64_t>(j, "free");
    if (!j.contains("volumes") || j.at("volumes").is_null()) throw json::DecodeError("volumes", "missing key");
    try {
        v.volumes = json::readArray<APFSVolume>(j.at("volumes"));
    } catch (const json::DecodeError& e) {
        throw json::DecodeError("volumes" + (e.path.empty() ? "" : "." + e.path), e.reason);
    }
}

void to_json(json::Json& j, const LocalSnapshot& v) {
    j = json::Json::object();
    j["name"] = v.name;
    json::putOptional(j, "transactionID", v.transactionID);
    json::putOptional(j, "isPurgeable", v.isPurgeable);
}

void from_json(const json::Json& j, LocalSnapshot& v) {
    v.name = json::field<std::string>(j, "name");
    v.transactionID = json::optionalField<std::uint64_t>(j, "transactionID");
    v.isPurgeable = json::optionalField<bool>(j, "isPurgeable");
}

}  // namespace space_accounting

using node_model::detail::hashField;

std::size_t std::hash<space_accounting::APFSVolume>::operator()(const space_accounting::APFSVolume& v) const noexcept {
    std::size_t seed = 0;
    hashField(seed, v.deviceIdentifier);
    hashField(seed, v.name);
    for (const auto& role : v.roles) hashField(seed, role);
    hashField(seed, v.roles.size());
    hashField(seed, v.capacityInUse);
    return seed;
}

std::size_t std::hash<space_accounting::APFSContainer>::operator()(
    const space_accounting::APFSContainer& v) const noexcept {
    std::size_t seed = 0;
    hashField(seed, v.reference);
    hashField(seed, v.capacity);
    hashField(seed, v.free);
    for (const auto& volume : v.volumes) hashField(seed, volume);
    hashField(seed, v.volumes.size());
    return seed;
}

std::size_t std::hash<space_accounting::LocalSnapshot>::operator()(
    const space_accounting::LocalSnapshot& v) const noexcept {
    std::size_t seed = 0;
    hashField(seed, v.name);
    hashField(seed, v.transactionID.has_value());
    if (v.transactionID) hashField(seed, *v.transactionID);
    hashField(seed, v.isPurgeable.has_value());
    if (v.isPurgeable) hashField(seed, *v.isPurgeable);
    return seed;
}
