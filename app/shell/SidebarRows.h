#pragma once
// The sidebar's content as plain values: the location rows (the place being shown selects the Map,
// the others start a scan), the storage gauge of the startup volume, the "safe to remove" button
// and the Trash bar's lines.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/core/ModelTypes.h"
#include "app/core/ScanDocument.h"

namespace app {

class AppModel;

struct LocationRow {
    ScanLocation location;
    /// The place being shown: selecting it shows the Map; every other row starts a scan.
    bool isCurrent = false;
    /// A scan of this place runs (only the current row).
    bool isScanning = false;
    bool enabled = true;
    /// Empty for the current row.
    std::string help;
    std::string symbol;
    friend bool operator==(const LocationRow&, const LocationRow&) = default;
};
std::vector<LocationRow> locationRows(const std::vector<ScanLocation>& locations, const std::string& currentScanPath,
                                      Activity activity, bool canScan);
/// "internaldrive", "house", "folder", "externaldrive" (ejectable or removable) or
/// "externaldrive.connected.to.line.below".
std::string locationSymbol(const ScanLocation& location);
/// What a click on a location row does: shows the Map, and scans the place when it is not the one
/// shown.
void chooseLocation(AppModel& model, const ScanLocation& location);

struct DiskGauge {
    /// From 0 to 1.
    double usedFraction = 0;
    std::string percentText;
    std::string accessibilityLabel;
    std::string total;
    std::string used;
    std::string available;
    /// "Reserved by the system": the free blocks only the system may use; empty where there are none.
    std::string reserved;
    friend bool operator==(const DiskGauge&, const DiskGauge&) = default;
};
/// The share in use as df counts it: used over used + available, rounded up to a whole percent;
/// 0 when both are 0, at most 1 (negative figures count as 0).
double usedFraction(std::int64_t used, std::int64_t available);
DiskGauge diskGauge(const SpaceMeter& meter, const std::string& locale = {});

/// The "safe to remove" button's size: the document's pre-selected size in the size mode, shown
/// only when not scanning and above zero.
std::optional<std::uint64_t> safeToRemoveSize(Activity activity, const ScanDocument* document,
                                              node_model::SizeMode mode);
/// "<size> safe to remove".
std::string safeToRemoveTitle(std::uint64_t bytes);

/// The Trash line under "Trash": empty before the Trash is measured; "<n> items · <size>" when it
/// holds items (the count in the user's locale); "Needs permission to read" when only unreadable
/// folders were found; else "Empty".
std::string trashSummaryText(const std::optional<TrashSummary>& summary, node_model::SizeMode mode);
/// "trash.fill" when the measured Trash holds an item, else "trash".
std::string trashSymbol(const std::optional<TrashSummary>& summary);
/// "Emptying…" while emptying, else "Empty…".
std::string emptyTrashTitle(bool isEmptyingTrash);

}  // namespace app
