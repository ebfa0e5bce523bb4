#pragma once
// What the space history feature takes from its surroundings. The standard environment fills each seam with this
// system's own; tests replace them.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/core/ModelTypes.h"
#include "app/core/ScanDocument.h"
#include "app/history/HistoryCalendar.h"
#include "app/history/HistoryPage.h"
#include "space-accounting/SpaceReport.h"

namespace app {

class SpaceHistoryFeature;

/// What the space history feature takes from its surroundings (each default answers nothing).
struct SpaceHistoryEnvironment {
    /// Records a finished scan of the scan root in the space history (filled by the history
    /// services with `SpaceHistoryFeature::recordScanInHistory`).
    std::function<void(SpaceHistoryFeature&, std::shared_ptr<const ScanDocument>,
                       const std::optional<space_accounting::SpaceReport>&)>
        recordScanInHistory;
    /// The calendar days are counted in; the current locale's in the current zone when none.
    std::function<HistoryCalendar()> calendar;
    /// Whether a load of the history page reads the store; off, a load leaves the page as it is.
    bool readsHistory = true;
};

}  // namespace app
