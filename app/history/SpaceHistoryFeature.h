#pragma once
// The space history's feature of the model: the What Changed page's state and its loader, which
// reads the shared space history store (the "locations" records the panel agent measures each day
// and the "scan" records of whole-disk scans) and rebuilds the page.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/core/ModelTypes.h"
#include "app/core/ObservedModel.h"
#include "app/core/ScanDocument.h"
#include "app/history/HistoryCalendar.h"
#include "app/history/HistoryPage.h"
#include "space-accounting/SpaceReport.h"

namespace app {

class AppModel;
struct AppModelEnvironment;

/// What the space history feature takes from its surroundings (each default answers nothing).
struct SpaceHistoryEnvironment {
    /// Records a finished scan of the scan root in the space history (filled by the history services).
    std::function<void(AppModel&, std::shared_ptr<const ScanDocument>,
                       const std::optional<space_accounting::SpaceReport>&)>
        recordScanInHistory;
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

    /// Reads the agent's state again, then, off the main thread from the shared history store
    /// (the panel agent feature's), the "locations" records from the window's start (31 days back
    /// for a month, else 8) with up to 7 older ones before them, and the newest 6 "scan" records,
    /// and rebuilds the page on the main thread unless the range changed meanwhile. A failure
    /// becomes the page's problem (`historyReadProblem`); either way the page is loaded. Nothing
    /// under a test run. `done` runs on the main thread when the load ended (also when its result
    /// was dropped).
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

/// The problem text of a failed load, with the application's name.
std::string historyReadProblem(const std::string& appName);

/// Fills the growth colours' seams with this system's own: the growth
/// baselines in "Scans" of the support folder.
void fillSpaceHistoryServices(AppModelEnvironment& environment);

}  // namespace app
