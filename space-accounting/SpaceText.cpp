#include "space-accounting/SpaceText.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>

#include "support/ByteCount.h"
#include "support/Unicode.h"

namespace space_accounting {

namespace {

/// In the file style, then exactly: "1.25 GB (1250000000 bytes)"; below 1000 bytes only "999 bytes".
std::string amount(std::int64_t bytes) {
    const auto shown = support::ByteCountFormat{.zero = support::ByteCountFormat::Zero::digits}.format(
        static_cast<std::uint64_t>(std::max<std::int64_t>(bytes, 0)));
    if (bytes > -1000 && bytes < 1000) return fmt::format("{} bytes", bytes);
    return fmt::format("{} ({} bytes)", bytes < 0 ? "-" + shown : shown, bytes);
}

std::string_view label(SpaceBreakdown::PartKind kind) {
    using Kind = SpaceBreakdown::PartKind;
    switch (kind) {
        case Kind::userData:
            return "user data";
        case Kind::macOS:
            return "system";
        case Kind::swap:
            return "swap";
        case Kind::otherVolumes:
            return "other volumes";
        case Kind::fileSystemOverhead:
            return "file-system overhead";
        case Kind::reserved:
            return "Reserved by the system";
        case Kind::free:
            return "free";
    }
    return "";
}

}  // namespace

std::string spaceSummary(const SpaceReport& report, const SpaceBreakdown& breakdown) {
    std::string text = fmt::format("Space of the volume holding {}\n", support::repairedUTF8(report.path));
    text += fmt::format("  volume     {} ({}, {})\n", support::repairedUTF8(report.volumeName), report.fileSystemType,
                        report.isInternal ? "internal" : "not internal");
    text += fmt::format("  total      {}\n", amount(report.totalCapacity));
    if (report.usedCapacity) text += fmt::format("  used       {}\n", amount(*report.usedCapacity));
    text += fmt::format("  available  {}, for important use {}\n", amount(report.availableCapacity),
                        amount(report.availableForImportantUsage));
    if (report.container) {
        text += fmt::format("  container  {}: capacity {}, free {}, {} volumes\n", report.container->reference,
                            amount(report.container->capacity), amount(report.container->free),
                            report.container->volumes.size());
    }
    text += fmt::format("  snapshots  {}\n", report.snapshots.size());
    if (report.snapshotError) text += fmt::format("  snapshots could not be listed: {}\n", *report.snapshotError);

    text += fmt::format("Breakdown of {}\n", amount(breakdown.capacity));
    for (const auto& part : breakdown.parts) {
        text += fmt::format("  {:<21} {}", label(part.kind), amount(part.bytes));
        if (!part.volumeNames.empty()) text += fmt::format("  [{}]", fmt::join(part.volumeNames, ", "));
        text += "\n";
    }
    text += fmt::format("  purgeable             {}\n", amount(breakdown.purgeable));
    text += fmt::format("  local snapshots       {}\n", breakdown.snapshotCount);
    if (breakdown.scanCoverage) {
        const auto& coverage = *breakdown.scanCoverage;
        text += fmt::format("  scan of {} found {} of {} used; not seen {}; {} unreadable folders\n",
                            support::repairedUTF8(coverage.scannedPath), amount(coverage.foundBytes),
                            amount(coverage.comparedWith), amount(coverage.notSeenBytes()), coverage.unreadableFolders);
    }
    return text;
}

}  // namespace space_accounting
