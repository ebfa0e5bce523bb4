/*
 * Turns a loaded report into parts by one of two routes. With a container, volumes are sorted into
 * kinds by role, their sizes are summed per kind, and what the container uses beyond its volumes
 * becomes overhead. Without one, the volume's own totals are split into used, reserved and free.
 * The parts must be filled before scan coverage is worked out on the container route, because the
 * figure to compare with is read back from them. The text names at the end carry a kind through
 * JSON in both directions.
 */
#include "space-accounting/SpaceBreakdown.h"

#include <algorithm>
#include <map>

#include "space-accounting/ByteArithmetic.h"
#include "support/EnumStrings.h"

namespace space_accounting {

namespace json = support::json;
using PartKind = SpaceBreakdown::PartKind;

namespace {

// The first matching role decides, so the order of the tests matters: a volume with both "Data"
// and "System" counts as user data. A volume with none of these roles still gets a kind, so its
// bytes stay in the breakdown.
PartKind classify(const APFSVolume& volume) {
    if (volume.hasRole("Data")) return PartKind::userData;
    if (volume.hasRole("VM")) return PartKind::swap;
    if (volume.hasRole("System") || volume.hasRole("Preboot") || volume.hasRole("Recovery") || volume.hasRole("Update"))
        return PartKind::macOS;
    return PartKind::otherVolumes;
}

std::vector<SpaceBreakdown::Part> containerParts(const APFSContainer& container) {
    std::map<PartKind, SpaceBreakdown::Part> byKind;
    std::int64_t inUse = 0;
    for (const auto& volume : container.volumes) {
        const PartKind kind = classify(volume);
        // Leaves an existing entry alone, so a second volume of the same kind adds to its bytes
        // and names instead of replacing them.
        auto [it, inserted] = byKind.try_emplace(kind, SpaceBreakdown::Part{kind, 0, {}});
        it->second.bytes = bytes::add(it->second.bytes, volume.capacityInUse);
        it->second.volumeNames.push_back(volume.name);
        inUse = bytes::add(inUse, volume.capacityInUse);
    }
    // With capacity 500, free 150 and volumes adding up to 300, used is 350 and overhead 50.
    // Volumes that add up to more than used give 0, not a negative part.
    const std::int64_t overhead = bytes::differenceOrZero(container.used(), inUse);
    // Overhead and free are stored even when 0, whereas a kind without a volume has no entry and
    // so no part.
    byKind[PartKind::fileSystemOverhead] = SpaceBreakdown::Part{PartKind::fileSystemOverhead, overhead, {}};
    byKind[PartKind::free] = SpaceBreakdown::Part{PartKind::free, container.free, {}};
    std::vector<SpaceBreakdown::Part> parts;
    for (PartKind kind : SpaceBreakdown::allPartKinds) {
        auto it = byKind.find(kind);
        if (it != byKind.end()) parts.push_back(std::move(it->second));
    }
    return parts;
}

ScanCoverage coverage(const node_model::DiskScan& scan, std::int64_t comparedWith) {
    ScanCoverage out;
    out.scannedPath = scan.info.rootPath;
    // An empty tree has no root node to ask for a size, so the count is tested first.
    out.foundBytes = scan.tree.count() > 0
                         ? bytes::capped(scan.tree.size(node_model::NodeID::root, node_model::SizeMode::allocated))
                         : 0;
    out.comparedWith = comparedWith;
    for (const auto& issue : scan.info.issues) {
        if (node_model::isUnreadable(issue.reason)) ++out.unreadableFolders;
    }
    return out;
}

}  // namespace

std::int64_t ScanCoverage::notSeenBytes() const {
    return bytes::differenceOrZero(comparedWith, foundBytes);
}

SpaceBreakdown::SpaceBreakdown(const SpaceReport& report, const node_model::DiskScan* scan) {
    purgeable = report.purgeable();
    snapshotCount = static_cast<std::int64_t>(report.snapshots.size());
    if (report.container) {
        capacity = report.container->capacity;
        parts = containerParts(*report.container);
        // Here bytes::add is the namespace's function and bytes(...) the member, which searches
        // the parts assigned just above. A kind without a part adds 0.
        const std::int64_t base = bytes::add(bytes(PartKind::userData), bytes(PartKind::macOS));
        // The base covers the whole data and system volumes, so a scan of a subfolder gets no
        // coverage here.
        if (scan != nullptr && scan->info.rootPath == "/") scanCoverage = coverage(*scan, base);
    } else {
        capacity = report.totalCapacity;
        std::int64_t used = bytes::differenceOrZero(report.totalCapacity, report.availableCapacity);
        std::int64_t reserved = 0;
        if (report.usedCapacity) {
            // The inner maximum keeps the upper bound at 0 or more, since std::clamp needs its
            // bounds in order. With total 1000, used 600 and available 350, reserved becomes 50
            // and the three parts add up to 1000.
            used = std::clamp<std::int64_t>(*report.usedCapacity, 0, std::max<std::int64_t>(report.totalCapacity, 0));
            reserved = bytes::differenceOrZero(bytes::differenceOrZero(report.totalCapacity, used),
                                               std::max<std::int64_t>(report.availableCapacity, 0));
        }
        parts.push_back(Part{PartKind::userData, used, {report.volumeName}});
        if (reserved > 0) parts.push_back(Part{PartKind::reserved, reserved, {}});
        parts.push_back(Part{PartKind::free, report.availableCapacity, {}});
        if (scan != nullptr) scanCoverage = coverage(*scan, used);
    }
}

std::int64_t SpaceBreakdown::bytes(PartKind kind) const {
    for (const auto& part : parts) {
        if (part.kind == kind) return part.bytes;
    }
    return 0;
}

std::string_view toString(PartKind kind) {
    switch (kind) {
        case PartKind::userData:
            return "userData";
        case PartKind::macOS:
            return "macOS";
        case PartKind::swap:
            return "swap";
        case PartKind::otherVolumes:
            return "otherVolumes";
        case PartKind::fileSystemOverhead:
            return "fileSystemOverhead";
        case PartKind::reserved:
            return "reserved";
        case PartKind::free:
            return "free";
    }
    return "userData";
}

std::optional<PartKind> partKindFromString(std::string_view text) {
    return support::enumFromString<PartKind>(SpaceBreakdown::allPartKinds, text);
}

void to_json(json::Json& j, PartKind value) {
    j = std::string(toString(value));
}

void from_json(const json::Json& j, PartKind& value) {
    auto kind = partKindFromString(json::read<std::string>(j));
    // The failing call must not return, because the next line reads the optional.
    if (!kind) json::fail("unknown part kind");
    value = *kind;
}

}  // namespace space_accounting
