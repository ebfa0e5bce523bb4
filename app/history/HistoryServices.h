#pragma once
// The application's scans in the space history, and the What Changed page's records: every
// finished scan of the whole system disk becomes a size record of source "scan" in the shared
// history store (then the store is pruned), and the What Changed page is loaded again when it is
// shown (`SpaceHistoryFeature::load`).

#include <functional>
#include <optional>

#include "app/core/AppCore.h"
#include "app/history/SpaceHistoryEnvironment.h"

namespace app {

/// Records a finished scan: nothing under a test run or when its root is not exactly the scan root
/// ("/"). The record (built off the main thread) takes Full Disk Access as missing when a folder
/// was skipped for lack of it, and the space report's capacity and space available for important
/// use, when there is a report; its large folders are those of at least 500,000,000 bytes. After
/// the write and the prune, reloads the What Changed page when it is shown. Failures are logged
/// ("Couldn't record the scan: …") and reported, never shown. `done` (tests) runs on the main thread when the recording has ended, however it ended.
void recordScanInHistory(AppCore& model, std::shared_ptr<const ScanDocument> document,
                         const std::optional<space_accounting::SpaceReport>& spaceReport,
                         std::function<void()> done = {});

/// Fills the space history's seam with `recordScanInHistory`.
void useHistoryServices(SpaceHistoryEnvironment& spaceHistory);

}  // namespace app
