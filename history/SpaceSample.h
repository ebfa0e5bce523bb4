#pragma once
// One free-space reading of a volume.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "support/Date.h"
#include "support/Json.h"

namespace history {

struct SpaceSample {
    support::Date date;
    std::optional<std::string> volumeUUID;
    std::int64_t capacity = 0;
    std::int64_t available = 0;

    /// capacity − available, never below 0 (and never overflowing).
    std::int64_t used() const noexcept;

    friend bool operator==(const SpaceSample&, const SpaceSample&) = default;
};

void to_json(support::json::Json& json, const SpaceSample& sample);
void from_json(const support::json::Json& json, SpaceSample& sample);

}  // namespace history

template <>
struct std::hash<history::SpaceSample> {
    std::size_t operator()(const history::SpaceSample& sample) const noexcept;
};
