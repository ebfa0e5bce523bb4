#pragma once
// When a low free-space alert is due: it fires once when space drops below the threshold, stays
// quiet until space has come back past the re-arm level, and stays quiet while snoozed. Also the
// constants of the daily summary and of the growth alert.

#include <cstdint>
#include <optional>
#include <utility>

#include "history/SpaceSample.h"
#include "support/Date.h"
#include "support/Json.h"

namespace history::AlertPolicy {

inline constexpr std::int64_t rearmMargin = 5'000'000'000;
inline constexpr std::int64_t growthThreshold = 10'000'000'000;
inline constexpr double summaryMinimumSpan = 64'800;
inline constexpr double summaryMaximumSpan = 172'800;
inline constexpr double snoozeInterval = 86'400;

/// A tenth of the capacity for capacities of at least 200,000,000,010 bytes, else 20,000,000,000.
std::int64_t lowSpaceThreshold(std::int64_t capacity) noexcept;

struct LowSpaceState {
    bool isWarned = false;
    std::optional<support::Date> snoozedUntil;

    /// Not warned, and no alert before now + one day.
    void snooze(support::Date now) noexcept;

    friend bool operator==(const LowSpaceState&, const LowSpaceState&) = default;
};

void to_json(support::json::Json& json, const LowSpaceState& state);
void from_json(const support::json::Json& json, LowSpaceState& state);

/// Whether to alert now, and the new state. The re-arm level saturates at the int64 maximum.
std::pair<bool, LowSpaceState> evaluateLowSpace(const SpaceSample& sample, LowSpaceState state, support::Date now,
                                                std::optional<std::int64_t> threshold = std::nullopt) noexcept;

}  // namespace history::AlertPolicy
