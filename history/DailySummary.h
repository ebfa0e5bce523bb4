#pragma once
// What changed in the catalog's locations over about the last day: the newest "locations" record
// of a root against one more than 64,799 seconds older, every group's change in allocated bytes,
// and the groups that grew by at least 10,000,000,000 bytes within 48 hours as notable.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "change-tracking/Comparison.h"
#include "rules/RuleCatalog.h"
#include "support/Date.h"
#include "support/Json.h"

namespace history {

struct DailySummary {
    struct Line {
        std::string id;
        std::string title;
        std::int64_t change = 0;
        friend bool operator==(const Line&, const Line&) = default;
    };

    support::Date measuredAt;
    std::optional<support::Date> since;
    std::vector<Line> lines;
    std::vector<Line> notable;

    /// The groups that grew by at least 10,000,000,000 allocated bytes, largest first (stable).
    static std::vector<change_tracking::Comparison::GroupChange> notableChanges(
        const change_tracking::Comparison& comparison, const rules::RuleCatalog& catalog);

    friend bool operator==(const DailySummary&, const DailySummary&) = default;
};

void to_json(support::json::Json& json, const DailySummary::Line& line);
void from_json(const support::json::Json& json, DailySummary::Line& line);
void to_json(support::json::Json& json, const DailySummary& summary);
void from_json(const support::json::Json& json, DailySummary& summary);

}  // namespace history
