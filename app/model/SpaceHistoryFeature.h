#pragma once
// The space history's feature of the model: the What Changed page's state and its loader, which
// reads the shared space history store (the "locations" records the panel agent measures each day
// and the "scan" records of whole-disk scans) and rebuilds the page.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/model/HistoryCalendar.h"
#include "app/model/HistoryPage.h"
#include "app/model/ModelTypes.h"
#include "app/model/ObservedModel.h"
#include "app/model/ScanDocument.h"
#include "history/HistoryError.h"
#include "space-accounting/SpaceReport.h"
#include "support/Result.h"

namespace history {
class HistoryStore;
}

namespace app {

class AppModel;
struct AppModelEnvironment;

/// What the space history feature takes from its surroundings (each default answers nothing).
struct SpaceHistoryEnvironment {
    /// Records a finished scan of the scan root in the space history (filled by the history services).
    std::function<void(const ScanDocument&, const std::optional<space_accounting::SpaceReport>&)> recordScanInHistory;
    /// Opens the shared space history store ("history.sqlite" in "History" of the support folder).
    /// Called off the main thread. Without one, the page reads as a history that cannot be read.
    std::function<support::Result<std::shared_ptr<history::HistoryStore>, history::HistoryError>()> openHistoryStore;
    /// The calendar days are counted in; the current locale's in the current zone when none.
    std::function<HistoryCalendar()> calendar;
};

/// The space history page, observed.
class SpaceHistoryFeature final : public ObservedModel {
    Q_OBJECT

public:
    using ObservedModel::ObservedModel;

    /// How far back the loader reads "locations" records, and how many it reads before that.
    static constexpr double weekWindow = 691'200;     ///< 8 days
    static constexpr double monthWindow = 2'678'400;  ///< 31 days
    static constexpr std::int64_t olderRecords = 7;
    static constexpr std::int64_t scanRecords = 6;

    const HistoryPage& historyPage() const { return historyPage_; }
    void setHistoryPage(HistoryPage value) {
        assign<false>(Property::historyPage, historyPage_, std::move(value), &SpaceHistoryFeature::historyPageChanged);
    }
    template <class F>
    void mutateHistoryPage(F&& change) {
        mutate(Property::historyPage, historyPage_, std::forward<F>(change), &SpaceHistoryFeature::historyPageChanged);
    }

    /// Reads the agent's state again, then the records of the page's range, and rebuilds the page
    /// on the main thread unless the range changed meanwhile; a failure becomes the page's problem.
    /// Nothing under a test run unless the environment says otherwise. `done` runs on the main
    /// thread when the load ended (also when its result was dropped).
    void load(AppModel& model, std::function<void()> done = {});
    /// The page's operations, with the model's clock and the environment's calendar.
    void setRange(HistoryPage::Range range);
    void selectDay(const AppModel& model, std::optional<support::Date> day);
    void setMode(const AppModel& model, node_model::SizeMode mode);
    void select(std::optional<ChangeRowKey> key);

    /// The calendar of the model's environment.
    static HistoryCalendar calendarOf(const AppModel& model);

Q_SIGNALS:
    void historyPageChanged();

private:
    HistoryPage historyPage_;
};

/// Fills the history page's and the growth colours' seams with this system's own: the history
/// store in "History" and the growth baselines in "Scans" of the support folder.
void fillSpaceHistoryServices(AppModelEnvironment& environment);

}  // namespace app
