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

class FeatureServices;
class MapToolsFeature;
class PanelAgentFeature;
class ScanFeature;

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
    /// The feature takes the application's services and its environment, and reads the features
    /// below it: the scan's (its catalog loader), the map's size mode and the panel agent's shared
    /// history store.
    SpaceHistoryFeature(FeatureServices& services, const SpaceHistoryEnvironment& environment, const ScanFeature& scan,
                        const MapToolsFeature& mapTools, const PanelAgentFeature& panelAgent)
        : services_(services), environment_(environment), scan_(scan), mapTools_(mapTools), panelAgent_(panelAgent) {}
    /// What the feature takes from its surroundings.
    const SpaceHistoryEnvironment& environment() const { return environment_; }

    /// What the space history asks of the application around it. The shell fills it
    /// (`app/shell/FeatureWiring.cpp`); a question left empty reads as no, or none.
    struct Neighbours {
        /// The catalog of the model's rule matcher, none while no matcher is made.
        std::function<std::optional<rules::RuleCatalog>()> catalog;
        /// Whether the What Changed page is the one shown.
        std::function<bool()> showsWhatChanged;
    };
    void setNeighbours(Neighbours neighbours) { neighbours_ = std::move(neighbours); }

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

    /// Has the agent's state read again (`agentStateRefreshRequested`), then reads, off the main
    /// thread from the shared history store (the panel agent feature's), the "locations" records
    /// from the window's start (31 days back for a month, else 8) with up to 7 older ones before
    /// them, and the newest 6 "scan" records, and rebuilds the page on the main thread unless the
    /// range changed meanwhile. A failure becomes the page's problem (`historyReadProblem`); either
    /// way the page is loaded. Nothing when the environment reads no history. `done` runs on the
    /// main thread when the load ended (also when its result was dropped).
    void load(std::function<void()> done = {});
    /// Records a finished scan: nothing when its root is not exactly the scan root ("/"). The
    /// record (built off the main thread) takes Full Disk Access as missing when a folder was
    /// skipped for lack of it, and the space report's capacity and space available for important
    /// use, when there is a report; its large folders are those of at least 500,000,000 bytes. After
    /// the write and the prune, reloads the What Changed page when it is shown. Failures are logged
    /// ("Couldn't record the scan: …") and reported, never shown. `done` (tests) runs on the main
    /// thread when the recording has ended, however it ended. (HistoryServices.cpp)
    void recordScanInHistory(std::shared_ptr<const ScanDocument> document,
                             const std::optional<space_accounting::SpaceReport>& spaceReport,
                             std::function<void()> done = {});
    /// The page's operations, with the services' clock and the environment's calendar.
    void setRange(HistoryPage::Range range);
    void selectDay(const FeatureServices& services, std::optional<support::Date> day);
    void setMode(const FeatureServices& services, node_model::SizeMode mode);
    void select(std::optional<ChangeRowKey> key);

    /// The calendar of the feature's environment.
    HistoryCalendar calendar() const;

Q_SIGNALS:
    void historyPageChanged();
    /// A load of the page begins: the panel agent's state is read again.
    void agentStateRefreshRequested();

private:
    FeatureServices& services_;
    const SpaceHistoryEnvironment& environment_;
    const ScanFeature& scan_;
    const MapToolsFeature& mapTools_;
    const PanelAgentFeature& panelAgent_;
    Neighbours neighbours_;
    HistoryPage historyPage_;
};

/// The problem text of a failed load, with the application's name.
std::string historyReadProblem(const std::string& appName);

/// Fills the growth colours' seams with this system's own: the growth
/// baselines in "Scans" of the support folder.
void fillSpaceHistoryServices(CoreEnvironment& environment);

}  // namespace app
