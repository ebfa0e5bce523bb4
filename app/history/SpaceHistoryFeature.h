#pragma once
// The space history's feature of the model: the What Changed page's state and its loader, which
// reads the shared space history store (the "locations" records the panel agent measures each day
// and the "scan" records of whole-disk scans) and rebuilds the page.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/core/CoreEnvironment.h"
#include "app/core/ModelTypes.h"
#include "app/core/ObservedModel.h"
#include "app/core/ScanDocument.h"
#include "app/history/HistoryCalendar.h"
#include "app/history/HistoryPage.h"
#include "app/history/SpaceHistoryEnvironment.h"
#include "space-accounting/SpaceReport.h"

namespace app {

class AppCore;
class FeatureServices;

// The observed properties of the space history feature's model, in declaration order, numbered from 800 (see
// ObservedModel.h).
// clang-format off
#define PARDLE_SPACE_HISTORY_PROPERTIES(PROPERTY) \
    PROPERTY(historyPage)
// clang-format on

/// The space history page, observed.
class SpaceHistoryFeature final : public ObservedModel {
    Q_OBJECT
    PARDLE_OBSERVED_PROPERTIES(PARDLE_SPACE_HISTORY_PROPERTIES, 800)

public:
    explicit SpaceHistoryFeature(const SpaceHistoryEnvironment& environment) : environment_(environment) {}
    /// What the feature takes from its surroundings.
    const SpaceHistoryEnvironment& environment() const { return environment_; }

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
    void load(AppCore& model, std::function<void()> done = {});
    /// The page's operations, with the services' clock and the environment's calendar.
    void setRange(HistoryPage::Range range);
    void selectDay(const FeatureServices& services, std::optional<support::Date> day);
    void setMode(const FeatureServices& services, node_model::SizeMode mode);
    void select(std::optional<ChangeRowKey> key);

    /// The calendar of the feature's environment.
    HistoryCalendar calendar() const;
    /// The calendar of the model's space history.
    static HistoryCalendar calendarOf(const AppCore& model);

Q_SIGNALS:
    void historyPageChanged();

private:
    const SpaceHistoryEnvironment& environment_;
    HistoryPage historyPage_;
};

/// The problem text of a failed load, with the application's name.
std::string historyReadProblem(const std::string& appName);

/// Fills the growth colours' seams with this system's own: the growth
/// baselines in "Scans" of the support folder.
void fillSpaceHistoryServices(CoreEnvironment& environment);

}  // namespace app
