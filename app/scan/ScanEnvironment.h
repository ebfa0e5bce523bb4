#pragma once
// What the scan feature takes from its surroundings. The standard environment fills each seam with this
// system's own; tests replace them.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "app/core/ModelTypes.h"
#include "app/core/ScanDocument.h"
#include "app/core/SpaceMeter.h"
#include "rules/RuleCatalog.h"
#include "scanner/DiskScanner.h"
#include "scanner/change-journal/ChangeJournal.h"
#include "space-accounting/SpaceReport.h"
#include "support/Result.h"

namespace cleanup {
struct CleanupReport;
struct CleanupStep;
}  // namespace cleanup

namespace app {

/// What the scan feature takes from its surroundings (the standard environment fills each with this
/// system's own; tests replace them).
struct ScanEnvironment {
    /// The map's paint of a scanned tree (made with every document).
    NodePaintBuilder paint;
    /// The breakdown tables of a document for a size mode and meter.
    std::function<BreakdownTables(const ScanDocument&, node_model::SizeMode, const SpaceMeter*)> breakdownTables;
    /// Loads the rules catalog of the application's resources.
    std::function<support::Result<rules::RuleCatalog, rules::RuleCatalog::LoadError>()> loadCatalog;
    /// Which folders changed under a root since a marker (marker, root, device, time-out). Blocking.
    std::function<scanner::ChangeJournal::Changes(const node_model::JournalMarker&, const std::string&, std::int32_t,
                                                  support::Duration)>
        changeJournal;
    /// Starts a scanner session of a folder.
    std::function<support::Result<std::shared_ptr<scanner::ScanSession>, scanner::ScanError>(
        const std::string&, const scanner::ScanOptions&)>
        startScan;
    /// Rescans one folder of a scan and splices it in. Blocking; a stop request cancels it.
    std::function<support::Result<std::pair<node_model::DiskScan, node_model::NodeIDMap>, scanner::ScanError>(
        const node_model::DiskScan&, NodeID, const scanner::ScanOptions&, std::stop_token)>
        rescanScannedFolder;
    /// The mounted volumes offered as scan locations, sorted by name. Blocking.
    std::function<std::vector<ScanLocation>()> mountedVolumes;
    /// Calls `changed` on the main thread after each change of the mount table; the result stops
    /// the watch. Started on the main thread.
    std::function<std::function<void()>(std::function<void()> changed)> watchMountTable;
};

}  // namespace app
