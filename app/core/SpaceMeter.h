#pragma once
// How the startup volume's capacity is used, as one immutable summary: segments that together fill
// the capacity (what the current scan found and did not see, or user data and system without a
// scan; swap, other volumes, file-system bookkeeping, space the file system keeps back, and free
// space last), the volume's name, its purgeable and important-usage figures, its local snapshot
// counts and the scan's coverage. The model rebuilds it from its space report and the current
// document whenever either changes; the storage gauge draws the segments.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "node-model/DiskScan.h"
#include "space-accounting/SpaceBreakdown.h"
#include "space-accounting/SpaceReport.h"

namespace app {

struct SpaceMeter {
    /// `reserved`: free blocks the file system keeps back for the system (a volume whose report
    /// says how much is used), so that the segments fill the capacity.
    enum class Kind { found, notSeen, userData, macOS, swap, otherVolumes, bookkeeping, reserved, free };
    static constexpr std::array<Kind, 9> allKinds{Kind::found,       Kind::notSeen,  Kind::userData,
                                                  Kind::macOS,       Kind::swap,     Kind::otherVolumes,
                                                  Kind::bookkeeping, Kind::reserved, Kind::free};

    struct Segment {
        Kind kind = Kind::free;
        std::int64_t bytes = 0;
        friend bool operator==(const Segment&, const Segment&) = default;
    };

    std::string volumeName;
    std::int64_t capacity = 0;
    /// The volume's figures as df shows them: the blocks in use, the blocks an ordinary user may
    /// still write, and the free blocks only the system may use (0 where none are kept back).
    /// Without a figure for the blocks in use, used is the capacity less the available space.
    std::int64_t used = 0;
    std::int64_t available = 0;
    std::int64_t reservedBySystem = 0;
    /// At most one per kind; only those above 0 bytes, except `free`, which is always last.
    std::vector<Segment> segments;
    std::int64_t purgeable = 0;
    std::int64_t availableForImportantUsage = 0;
    std::int64_t snapshotCount = 0;
    /// The snapshots whose name begins with "com.apple.TimeMachine." (exact, case-sensitive).
    std::int64_t timeMachineSnapshotCount = 0;
    std::optional<std::string> snapshotError;
    std::optional<space_accounting::ScanCoverage> coverage;

    SpaceMeter() = default;
    /// The meter of the report's volume, with the coverage of the scan when one is given. Pure.
    SpaceMeter(const space_accounting::SpaceReport& report, const node_model::DiskScan* scan);

    /// The bytes of the first segment of that kind, none when there is none.
    std::optional<std::int64_t> bytes(Kind kind) const;
};

}  // namespace app
