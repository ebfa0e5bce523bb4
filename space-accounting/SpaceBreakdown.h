#pragma once
// The capacity of the scanned volume divided into parts a user recognises (user data, macOS, swap,
// other volumes, file-system overhead, space reserved by the system, free space), and how much of
// the used space a scan found. From the APFS container's volumes and roles when the report has a
// container, else from the volume's own capacities: used space as the file system counts it where
// the report says, the blocks kept back for the system as their own part, so that the parts add up
// to the capacity. Every sum and difference saturates at the ends of the signed 64-bit
// range instead of overflowing.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "node-model/DiskScan.h"
#include "space-accounting/SpaceReport.h"
#include "support/Fields.h"
#include "support/Json.h"

namespace space_accounting {

struct ScanCoverage {
    std::string scannedPath;
    std::int64_t foundBytes = 0;    ///< allocated size of the scan's root, capped at the signed maximum
    std::int64_t comparedWith = 0;  ///< the used space the scan is measured against
    std::int64_t unreadableFolders = 0;

    /// comparedWith − foundBytes, or 0 when that is negative.
    std::int64_t notSeenBytes() const;

    friend bool operator==(const ScanCoverage&, const ScanCoverage&) = default;
};

struct SpaceBreakdown {
    /// `reserved`: free blocks the file system keeps back for the system, open to no ordinary user
    /// (a volume whose report says how much is used).
    enum class PartKind { userData, macOS, swap, otherVolumes, fileSystemOverhead, reserved, free };
    static constexpr std::array<PartKind, 7> allPartKinds{
        PartKind::userData,           PartKind::macOS,    PartKind::swap, PartKind::otherVolumes,
        PartKind::fileSystemOverhead, PartKind::reserved, PartKind::free};

    struct Part {
        PartKind kind = PartKind::userData;
        std::int64_t bytes = 0;
        std::vector<std::string> volumeNames;

        friend bool operator==(const Part&, const Part&) = default;
    };

    std::int64_t capacity = 0;
    std::vector<Part> parts;  ///< in PartKind order, at most one per kind
    std::int64_t purgeable = 0;
    std::int64_t snapshotCount = 0;
    std::optional<ScanCoverage> scanCoverage;

    SpaceBreakdown() = default;
    /// The breakdown of a report, with the coverage of a scan when one is given.
    SpaceBreakdown(const SpaceReport& report, const node_model::DiskScan* scan);

    /// The bytes of the part of that kind, 0 when there is none.
    std::int64_t bytes(PartKind kind) const;

    friend bool operator==(const SpaceBreakdown&, const SpaceBreakdown&) = default;
};

std::string_view toString(SpaceBreakdown::PartKind kind);
std::optional<SpaceBreakdown::PartKind> partKindFromString(std::string_view text);

void to_json(support::json::Json& json, SpaceBreakdown::PartKind value);
void from_json(const support::json::Json& json, SpaceBreakdown::PartKind& value);

}  // namespace space_accounting

PARDLE_FIELDS(space_accounting::ScanCoverage, scannedPath, foundBytes, comparedWith, unreadableFolders);
PARDLE_FIELDS(space_accounting::SpaceBreakdown::Part, kind, bytes, volumeNames);
PARDLE_FIELDS(space_accounting::SpaceBreakdown, capacity, parts, purgeable, snapshotCount, scanCoverage);
