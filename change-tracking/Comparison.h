#pragma once
// Two size records of the same root side by side: which rules grew or shrank and by how much,
// which rules cannot be compared, how the changes add up, how they fall into the catalog's
// groups, and, for two scan records, which large folders changed. A pure computation: built
// once, then only read, from any thread.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "change-tracking/SizeRecord.h"
#include "rules/RuleCatalog.h"

namespace change_tracking {

/// The difference new − old of two byte counts, limited to ±INT64_MAX (never INT64_MIN).
std::int64_t clampedDifference(std::uint64_t newValue, std::uint64_t oldValue) noexcept;
/// The absolute value of a change as an unsigned count (exact for every int64).
std::uint64_t magnitude(std::int64_t change) noexcept;
/// a + b, saturated at the int64 range instead of overflowing.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) noexcept;

class Comparison {
public:
    struct RuleChange {
        std::string ruleID;
        SizeRecord::Size before;
        SizeRecord::Size after;
        /// The clamped difference after − before in the chosen measure.
        std::int64_t delta(bool logical) const noexcept;
        friend bool operator==(const RuleChange&, const RuleChange&) = default;
    };

    struct GroupChange {
        rules::RuleGroup group;
        std::vector<RuleChange> rules;
        /// The sum of the rules' deltas, saturated.
        std::int64_t delta(bool logical) const noexcept;
        friend bool operator==(const GroupChange&, const GroupChange&) = default;
    };

    struct FolderChange {
        std::string path;
        std::optional<std::uint64_t> before;
        std::optional<std::uint64_t> after;
        std::int64_t change = 0;
        bool isNewOrGone() const noexcept { return !before || !after; }
        friend bool operator==(const FolderChange&, const FolderChange&) = default;
    };

    struct Totals {
        std::int64_t increase = 0;
        std::int64_t decrease = 0;
        friend bool operator==(const Totals&, const Totals&) = default;
    };

    /// The comparison, or none when the records are not comparable.
    static std::optional<Comparison> make(SizeRecord earlier, SizeRecord later);

    const SizeRecord& earlier() const noexcept { return earlier_; }
    const SizeRecord& later() const noexcept { return later_; }
    /// The rules whose size changed, largest allocated change first, ties by rule id.
    const std::vector<RuleChange>& rules() const noexcept { return rules_; }
    /// The rules in either record that cannot be compared.
    const std::set<std::string>& leftOut() const noexcept { return leftOut_; }

    /// Seconds from the earlier record's date to the later one's.
    double interval() const noexcept;
    /// The later record's available space minus the earlier one's, when both have one (saturated).
    std::optional<std::int64_t> availableChange() const noexcept;
    /// The sums of the growing and of the shrinking rules' deltas (saturated).
    Totals totals(bool logical) const noexcept;
    /// The changes by catalog group; rules and groups missing from the catalog are left out.
    std::vector<GroupChange> groupChanges(const rules::RuleCatalog& catalog, bool logical) const;
    /// For two scan records: the large folders whose size changed by at least `minimum`, without
    /// those that an unreadable folder on one side hides and without a folder whose change
    /// almost entirely (nine tenths or more, the same way) lies in one of its subfolders.
    std::vector<FolderChange> folderChanges(std::uint64_t minimum) const;

private:
    Comparison(SizeRecord earlier, SizeRecord later) : earlier_(std::move(earlier)), later_(std::move(later)) {}

    SizeRecord earlier_;
    SizeRecord later_;
    std::vector<RuleChange> rules_;
    std::set<std::string> leftOut_;
};

}  // namespace change_tracking
