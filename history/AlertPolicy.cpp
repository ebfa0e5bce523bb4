/*
 * Decides from one free-space sample whether a low-space alert is due, and carries the state
 * between samples to and from JSON. evaluateLowSpace changes only its own copy of the state, so a
 * caller must keep the returned one, or the same alert fires again at the next low sample.
 */
#include "history/AlertPolicy.h"

#include <limits>

namespace history::AlertPolicy {

std::int64_t lowSpaceThreshold(std::int64_t capacity) noexcept {
    return capacity >= 200'000'000'010 ? capacity / 10 : 20'000'000'000;
}

void LowSpaceState::snooze(support::Date now) noexcept {
    // Clearing the flag lets the alert fire again after the snooze, even if space never came back
    // to the re-arm level.
    isWarned = false;
    snoozedUntil = now.adding(snoozeInterval);
}

std::pair<bool, LowSpaceState> evaluateLowSpace(const SpaceSample& sample, LowSpaceState state, support::Date now,
                                                std::optional<std::int64_t> threshold) noexcept {
    const std::int64_t limit = threshold ? *threshold : lowSpaceThreshold(sample.capacity);
    std::int64_t rearm = 0;
    if (__builtin_add_overflow(limit, rearmMargin, &rearm)) rearm = std::numeric_limits<std::int64_t>::max();
    // With a limit of 50,000,000,000 the re-arm level is 55,000,000,000: 49,000,000,000 free
    // alerts once, 52,000,000,000 then changes nothing, and 55,000,000,000 clears the flag but
    // keeps a running snooze.
    if (sample.available >= rearm) {
        state.isWarned = false;
        return {false, state};
    }
    if (sample.available >= limit) return {false, state};
    if (state.isWarned) return {false, state};
    if (state.snoozedUntil && now < *state.snoozedUntil) return {false, state};
    state.isWarned = true;
    state.snoozedUntil.reset();
    return {true, state};
}

void to_json(support::json::Json& j, const LowSpaceState& s) {
    j = support::json::Json::object();
    j["isWarned"] = s.isWarned;
    support::json::putOptional(j, "snoozedUntil", s.snoozedUntil,
                               [](support::Date d) { return support::json::dateValue(d); });
}

void from_json(const support::json::Json& j, LowSpaceState& s) {
    s.isWarned = support::json::field<bool>(j, "isWarned");
    s.snoozedUntil = support::json::optionalField<support::Date>(j, "snoozedUntil");
}

}  // namespace history::AlertPolicy
