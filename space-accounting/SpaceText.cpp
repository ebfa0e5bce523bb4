/*
 * Builds the account by appending one finished line after another, first from the report and then
 * from the breakdown. The two arguments are not checked against each other, so the caller must
 * pass a breakdown made from the same report. Byte counts go through one formatter, part labels
 * through a translated table, and names, paths and error texts through escaping, so that a line
 * break inside a name cannot split a row. Optional facts leave their line out when absent instead
 * of showing zero.
 */
#include "space-accounting/SpaceText.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "support/ByteCount.h"
#include "support/Translation.h"
#include "support/Unicode.h"

namespace space_accounting {

namespace {

/// In the file style, then exactly: "1.25 GB (1250000000 bytes)"; below 1000 bytes only "999 bytes".
std::string amount(std::int64_t bytes) {
    const auto shown = support::ByteCountFormat{.zero = support::ByteCountFormat::Zero::digits}.format(
        static_cast<std::uint64_t>(std::max<std::int64_t>(bytes, 0)));
    // From -999 to 999 the exact count is the whole text; at 1000 the short form appears with the
    // exact count in brackets.
    if (bytes > -1000 && bytes < 1000)
        return support::trFormat("Space", "{0, plural, one {# byte} other {# bytes}}")(bytes);
    return support::trFormat("Space", "{0} ({1, plural, one {# byte} other {# bytes}})")(
        bytes < 0 ? "-" + shown : shown, bytes);
}

/// A name or path as the terminal shows it on one line.
std::string named(std::string_view text) {
    return support::escapedOnOneLine(text);
}

// These are translated words for display, separate from the fixed names that toString gives for
// JSON, so changing one here does not affect stored data.
std::string label(SpaceBreakdown::PartKind kind) {
    using Kind = SpaceBreakdown::PartKind;
    switch (kind) {
        case Kind::userData:
            return support::trText("Space", "user data");
        case Kind::macOS:
            return support::trText("Space", "system");
        case Kind::swap:
            return support::trText("Space", "swap");
        case Kind::otherVolumes:
            return support::trText("Space", "other volumes");
        case Kind::fileSystemOverhead:
            return support::trText("Space", "file-system overhead");
        case Kind::reserved:
            return support::trText("Space", "Reserved by the system");
        case Kind::free:
            return support::trText("Space", "free");
    }
    // Reached for a value outside the enumerators; its row would then show an amount with a blank
    // label.
    return "";
}

}  // namespace

std::string spaceSummary(const SpaceReport& report, const SpaceBreakdown& breakdown) {
    using support::trFormat;
    // Adds the line break outside the translated text, so a translation cannot lose it.
    const auto line = [](std::string text) { return text + "\n"; };
    std::string text = line(trFormat("Space", "Space of the volume holding {0}")(named(report.path)));
    // Each case is a whole translatable line, because a separately inserted "not" would fix the
    // word order for every language.
    text += line(report.isInternal ? trFormat("Space", "  volume     {0} ({1}, internal)")(named(report.volumeName),
                                                                                           named(report.fileSystemType))
                                   : trFormat("Space", "  volume     {0} ({1}, not internal)")(
                                         named(report.volumeName), named(report.fileSystemType)));
    text += line(trFormat("Space", "  total      {0}")(amount(report.totalCapacity)));
    if (report.usedCapacity) text += line(trFormat("Space", "  used       {0}")(amount(*report.usedCapacity)));
    text += line(trFormat("Space", "  available  {0}, for important use {1}")(
        amount(report.availableCapacity), amount(report.availableForImportantUsage)));
    if (report.container) {
        text += line(trFormat("Space",
                              "  container  {0}: capacity {1}, free {2}, "
                              "{3, plural, one {# volume} other {# volumes}}")(
            named(report.container->reference), amount(report.container->capacity), amount(report.container->free),
            static_cast<std::int64_t>(report.container->volumes.size())));
    }
    text += line(trFormat("Space", "  snapshots  {0}")(static_cast<std::int64_t>(report.snapshots.size())));
    // After a failed listing the count above reads 0, and this line tells that apart from a volume
    // that has no snapshots.
    if (report.snapshotError)
        text += line(trFormat("Space", "  snapshots could not be listed: {0}")(named(*report.snapshotError)));

    // With a container this is the container's capacity, which can differ from the volume total
    // printed above.
    text += line(trFormat("Space", "Breakdown of {0}")(amount(breakdown.capacity)));
    for (const auto& part : breakdown.parts) {
        // The width of 21 is a minimum: a shorter label is padded so the amounts line up, and a
        // longer one pushes its amount to the right without being cut.
        std::string row = fmt::format("  {:<21} {}", label(part.kind), amount(part.bytes));
        // Overhead, reserved and free space belong to no volume, so their rows end after the
        // amount.
        if (!part.volumeNames.empty()) {
            std::vector<std::string> names;
            for (const auto& name : part.volumeNames) names.push_back(named(name));
            row += fmt::format("  [{}]", fmt::join(names, ", "));
        }
        text += line(row);
    }
    // The blanks in this line and the next reproduce the rows above: two in front, 21 for the
    // label and one after it, so the amount follows 24 characters. A changed label width must be
    // carried over here by hand.
    text += line(trFormat("Space", "  purgeable             {0}")(amount(breakdown.purgeable)));
    text += line(trFormat("Space", "  local snapshots       {0}")(breakdown.snapshotCount));
    // Absent when no scan was given, and also when the report has a container but the scan did not
    // start at "/".
    if (breakdown.scanCoverage) {
        const auto& coverage = *breakdown.scanCoverage;
        // With 280 bytes found of 300 used, 20 bytes are not seen; finding more than is used shows
        // 0 bytes. The exact =0 branch replaces the plural wording when each folder could be read.
        text += line(trFormat("Space",
                              "  scan of {0} found {1} of {2} used; not seen {3}; {4, plural, =0 {every folder "
                              "could be read} one {# folder could not be read} other {# folders could not be read}}")(
            named(coverage.scannedPath), amount(coverage.foundBytes), amount(coverage.comparedWith),
            amount(coverage.notSeenBytes()), coverage.unreadableFolders));
    }
    return text;
}

}  // namespace space_accounting
