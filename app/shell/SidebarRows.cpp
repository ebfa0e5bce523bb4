/*
 * Turns scan locations, disk figures and Trash results into texts, symbol names and flags that a
 * view can show as they are. Apart from chooseLocation, which acts on the model, the functions
 * take what they need as arguments and keep no state, so a caller computes them afresh after a
 * change. diskGauge takes its share from usedFraction, and both clamp negative figures through
 * nonNegative.
 */
#include "app/shell/SidebarRows.h"

#include <algorithm>
#include <cmath>

#include "app/shell/AppModel.h"
#include "app/shell/ModelCommands.h"
#include "support/NumberFormat.h"
#include "support/Translation.h"

namespace app {

std::string locationSymbol(const ScanLocation& location) {
    struct Visitor {
        std::string operator()(const ScanLocation::StartupDisk&) const { return "internaldrive"; }
        std::string operator()(const ScanLocation::Home&) const { return "house"; }
        std::string operator()(const ScanLocation::Folder&) const { return "folder"; }
        std::string operator()(const ScanLocation::Volume& volume) const {
            return volume.isEjectable ? "externaldrive" : "externaldrive.connected.to.line.below";
        }
    };
    // The visitor has an overload for each kind and no catch-all, so a kind added to the variant
    // fails to compile here until it gets a symbol.
    return std::visit(Visitor{}, location.kind);
}

std::vector<LocationRow> locationRows(const std::vector<ScanLocation>& locations, const std::string& currentScanPath,
                                      Activity activity, bool canScan) {
    std::vector<LocationRow> rows;
    for (const auto& location : locations) {
        LocationRow row{location, location.path == currentScanPath, false, true, {}, locationSymbol(location)};
        // A current row stays enabled even when canScan is false, since choosing it starts no
        // scan; the other rows follow canScan.
        if (row.isCurrent) {
            row.isScanning = activity == Activity::scanning;
        } else {
            row.enabled = canScan;
            row.help = support::trFormat("Shell", "Scan {0}. The map shows one scan at a time.")(location.name);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void chooseLocation(AppModel& model, const ScanLocation& location) {
    model.setSection(SidebarItem::overview);
    if (location.path != ModelCommands::currentScanPath(model)) ModelCommands::scan(model, location.path);
}

namespace {

// The clamp comes before the cast, because -1 cast directly would become 2^64 - 1.
std::uint64_t nonNegative(std::int64_t value) {
    return value < 0 ? 0 : static_cast<std::uint64_t>(value);
}

}  // namespace

double usedFraction(std::int64_t used, std::int64_t available) {
    const long double inUse = nonNegative(used);
    // The sum is made in floating point, where two large 64-bit figures can't wrap around.
    const long double whole = inUse + static_cast<long double>(nonNegative(available));
    if (whole <= 0) return 0;
    // Used 1 and available 2 give 33.3, rounded up to 34 and returned as 0.34. A nearly empty disk
    // with something on it thus gives at least 0.01.
    return static_cast<double>(std::min<long double>(100, std::ceil(inUse * 100 / whole)) / 100);
}

DiskGauge diskGauge(const SpaceMeter& meter, const std::string& locale) {
    DiskGauge gauge;
    // Capacity takes no part in the share. With capacity 100, used 45, available 50 and 5
    // reserved, the share is 45 of 95, or 47.4, rounded up to 48%.
    gauge.usedFraction = usedFraction(meter.used, meter.available);
    gauge.percentText = support::formatPercent(gauge.usedFraction, 0, locale);
    //: The storage gauge, to a screen reader: the volume's name and the share of it in use.
    gauge.accessibilityLabel = support::trFormat("Shell", "{0} used")(meter.volumeName);
    gauge.total = formatBytes(nonNegative(meter.capacity));
    gauge.used = formatBytes(nonNegative(meter.used));
    gauge.available = formatBytes(nonNegative(meter.available));
    if (meter.reservedBySystem > 0) gauge.reserved = formatBytes(nonNegative(meter.reservedBySystem));
    return gauge;
}

std::optional<std::uint64_t> safeToRemoveSize(Activity activity, const ScanDocument* document,
                                              node_model::SizeMode mode) {
    if (activity == Activity::scanning || !document) return std::nullopt;
    const std::uint64_t size = document->analysis.tiers().preselected.value(mode);
    if (size == 0) return std::nullopt;
    return size;
}

std::string safeToRemoveTitle(std::uint64_t bytes) {
    return support::trFormat("Shell", "{0} safe to remove")(formatBytes(bytes));
}

std::string trashSummaryText(const std::optional<TrashSummary>& summary, node_model::SizeMode mode) {
    if (!summary) return {};
    const auto& trash = summary->summary;
    // Items count before unreadable folders: with 3 items found and one folder unreadable, the
    // line gives the 3 items and doesn't mention the folder.
    if (trash.itemCount > 0) {
        return support::trFormat("Shell", "{0, plural, one {# item} other {# items}} \u00b7 {1}")(
            trash.itemCount, formatBytes(trash.sizes.value(mode)));
    }
    // Linux has no privacy gate to grant: an unreadable Trash folder is a matter of permissions.
    if (!trash.unreadableFolders.empty()) return support::trText("Shell", "Needs permission to read");
    //: The Trash holds nothing.
    return support::trText("Shell", "Empty");
}

std::string trashSymbol(const std::optional<TrashSummary>& summary) {
    return summary && summary->summary.itemCount > 0 ? "trash.fill" : "trash";
}

std::string emptyTrashTitle(bool isEmptyingTrash) {
    //: The button that empties the Trash, while it empties and before.
    return isEmptyingTrash ? support::trText("Shell", "Emptying\u2026") : support::trText("Shell", "Empty\u2026");
}

}  // namespace app
