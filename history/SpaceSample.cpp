/*
 * Computes used space without overflow and converts samples to and from JSON. The hash covers the
 * same four fields that equality compares, so equal samples hash alike.
 */
#include "history/SpaceSample.h"

#include <functional>

#include "support/Hash.h"

namespace history {

namespace json = support::json;

std::int64_t SpaceSample::used() const noexcept {
    std::int64_t result = 0;
    // Overflow with a negative available means the true result is too large, otherwise too small.
    // Without overflow, capacity 100 and available 120 give -20, returned as 0.
    if (__builtin_sub_overflow(capacity, available, &result)) return available < 0 ? INT64_MAX : 0;
    return result < 0 ? 0 : result;
}

void to_json(json::Json& j, const SpaceSample& s) {
    j = json::Json::object();
    j["date"] = json::dateValue(s.date);
    json::putOptional(j, "volumeUUID", s.volumeUUID);
    j["capacity"] = s.capacity;
    j["available"] = s.available;
}

void from_json(const json::Json& j, SpaceSample& s) {
    s.date = json::field<support::Date>(j, "date");
    s.volumeUUID = json::optionalField<std::string>(j, "volumeUUID");
    s.capacity = json::field<std::int64_t>(j, "capacity");
    s.available = json::field<std::int64_t>(j, "available");
}

}  // namespace history

std::size_t std::hash<history::SpaceSample>::operator()(const history::SpaceSample& s) const noexcept {
    return support::hashValues(s.date, s.volumeUUID, s.capacity, s.available);
}
