/*
 * Condenses a space report, and a scan when there is one, into the figures and segments of one
 * volume. The constructor does all the work: SpaceBreakdown computes the parts, then the totals
 * are picked and the segments listed in a fixed order. bytes() only searches that finished list.
 */
#include "app/core/SpaceMeter.h"

#include <algorithm>

namespace app {

using space_accounting::SpaceBreakdown;
using PartKind = SpaceBreakdown::PartKind;

SpaceMeter::SpaceMeter(const space_accounting::SpaceReport& report, const node_model::DiskScan* scan) {
    const SpaceBreakdown breakdown(report, scan);
    volumeName = report.volumeName;
    capacity = breakdown.capacity;
    purgeable = breakdown.purgeable;
    availableForImportantUsage = report.availableForImportantUsage;
    snapshotError = report.snapshotError;
    coverage = breakdown.scanCoverage;
    snapshotCount = static_cast<std::int64_t>(report.snapshots.size());
    timeMachineSnapshotCount =
        std::count_if(report.snapshots.begin(), report.snapshots.end(),
                      [](const auto& snapshot) { return snapshot.name.starts_with("com.apple.TimeMachine."); });

    // With a container, used is derived: a capacity of 1000 with 300 available gives 700, and
    // reservedBySystem keeps its 0. Results below 0 are raised to 0.
    if (report.container) {
        available = std::max<std::int64_t>(report.availableForImportantUsage, 0);
        used = std::max<std::int64_t>(capacity - available, 0);
    } else {
        used = breakdown.bytes(PartKind::userData);
        available = std::max<std::int64_t>(breakdown.bytes(PartKind::free), 0);
        reservedBySystem = breakdown.bytes(PartKind::reserved);
    }

    std::vector<Segment> all;
    if (coverage) {
        // Capped so that notSeen can't fall below 0: 80 found of 100 leaves 20, while 120 of 100
        // counts as 100 and leaves 0, which the loop below drops.
        const std::int64_t found = std::min(coverage->foundBytes, coverage->comparedWith);
        all.push_back({Kind::found, found});
        all.push_back({Kind::notSeen, coverage->comparedWith - found});
    } else {
        all.push_back({Kind::userData, breakdown.bytes(PartKind::userData)});
        all.push_back({Kind::macOS, breakdown.bytes(PartKind::macOS)});
    }
    all.push_back({Kind::swap, breakdown.bytes(PartKind::swap)});
    all.push_back({Kind::otherVolumes, breakdown.bytes(PartKind::otherVolumes)});
    all.push_back({Kind::bookkeeping, breakdown.bytes(PartKind::fileSystemOverhead)});
    all.push_back({Kind::reserved, breakdown.bytes(PartKind::reserved)});
    all.push_back({Kind::free, breakdown.bytes(PartKind::free)});
    for (const auto& segment : all)
        if (segment.bytes > 0 || segment.kind == Kind::free) segments.push_back(segment);
}

// None also stands for a kind dropped at 0 bytes, so it can't be told from a kind that was not
// listed, such as userData when there is coverage.
std::optional<std::int64_t> SpaceMeter::bytes(Kind kind) const {
    for (const auto& segment : segments)
        if (segment.kind == kind) return segment.bytes;
    return std::nullopt;
}

}  // namespace app
