#pragma once
// The builders of the three breakdown tables of one document: the rule groups, inside each its
// rules, inside each rule its items (at most 200, the rest folded into one row), and on the System
// Data table the space no rule explains and the volume's local snapshots. Pure functions of their
// inputs; the model runs them off the main thread.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "app/core/BreakdownValues.h"
#include "app/core/ScanDocument.h"

namespace app {

struct SpaceMeter;

/// A namespace of builders, without instances.
struct Breakdown {
    /// At most this many item rows per rule; the rest become one "more" row.
    static constexpr std::size_t itemRowLimit = 200;

    using GroupTotals = std::function<std::vector<rules::RuleAnalysis::GroupTotal>(const rules::RuleAnalysis&)>;

    /// The three tables (`systemData`, `developerData`, `appleData`), each stamped with the
    /// document's revision. A snapshot count that is absent or below 1 adds no snapshots row.
    static BreakdownTables makeTables(const ScanDocument& document, SizeMode mode,
                                      std::optional<std::int64_t> snapshotCount);
    /// `makeTables` with the snapshot count of the meter (absent without one): the model's seam.
    static BreakdownTables makeTablesForMeter(const ScanDocument& document, SizeMode mode, const SpaceMeter* meter);

    static BreakdownTable systemDataTable(const ScanDocument& document, SizeMode mode,
                                          std::optional<std::int64_t> snapshotCount);
    static BreakdownTable groupTable(const ScanDocument& document, SizeMode mode, const GroupTotals& groups);
    /// The group rows with all their descendants, the shares against `referenceTotal`.
    static std::vector<BreakdownRow> groupRows(std::vector<rules::RuleAnalysis::GroupTotal> groups,
                                               const ScanDocument& document, SizeMode mode,
                                               std::uint64_t referenceTotal);
    /// The fraction of the reference total, 0 for a zero total, at most 1.
    static double share(std::uint64_t bytes, std::uint64_t referenceTotal);
};

}  // namespace app
