#pragma once
// The application's scans in the space history, and the What Changed page's records: every
// finished scan of the whole system disk becomes a size record of source "scan" in the shared
// history store (then the store is pruned), and the What Changed page is loaded again when it is
// shown (`SpaceHistoryFeature::load`).

#include "app/history/SpaceHistoryEnvironment.h"

namespace app {

/// Fills the space history's seam with `SpaceHistoryFeature::recordScanInHistory`.
void useHistoryServices(SpaceHistoryEnvironment& spaceHistory);

}  // namespace app
