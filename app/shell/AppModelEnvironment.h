#pragma once
// What the application model takes from its surroundings: the app-wide services (executors,
// lanes, clock, places), the seams later parts of the application fill, and the environments of
// the feature models; the program's `standard()` and the tests' environments fill it in one place.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "app/applications/ApplicationsFeature.h"
#include "app/cleanup/CleanupFeature.h"
#include "app/core/AppAppearance.h"
#include "app/core/AppPlaces.h"
#include "app/core/MapColors.h"
#include "app/core/MapTools.h"
#include "app/core/ModelLanes.h"
#include "app/core/ModelTypes.h"
#include "app/core/NodeDetails.h"
#include "app/core/ObservedModel.h"
#include "app/core/ScanDocument.h"
#include "app/core/SnapshotStore.h"
#include "app/core/UndoManager.h"
#include "app/helper/HelperFeature.h"
#include "app/helper/PrivilegedHelper.h"
#include "app/history/SpaceHistoryFeature.h"
#include "app/hubs/HubsFeature.h"
#include "app/inspector/InspectorFeature.h"
#include "app/item-sheet/ItemSheetFeature.h"
#include "app/map/MapToolsFeature.h"
#include "app/panel-agent/PanelAgentFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/settings/SettingsFeature.h"
#include "cleanup/restore/PutBack.h"
#include "cleanup/run/CleanupRun.h"
#include "dev-data/ToolAction.h"
#include "explainer/ExplanationStore.h"
#include "platform/Logger.h"
#include "platform/bundle/BundleInfo.h"
#include "platform/defaults/UserDefaults.h"
#include "rules/RuleCatalog.h"
#include "scanner/DiskScanner.h"
#include "scanner/change-journal/ChangeJournal.h"
#include "space-accounting/SpaceReport.h"
#include "support/Clock.h"
#include "support/Executor.h"
#include "support/Json.h"
#include "support/Result.h"
#include "visualizer/MapModel.h"

namespace app {

/// The explanation model, the explanation cache and the queue on which requests are written, kept
/// for the life of the application model (ExplainRequests.h makes them).
/// Whether the explainer's availability is being read, and whether another read was asked meanwhile
/// (read and written on the main thread only).
struct ExplainerAvailabilityCheck {
    bool reading = false;
    bool again = false;
};

struct ExplainerServices {
    double generationTimeout = 60;
    std::filesystem::path storeURL;
    std::int64_t storeLimit = 500;
    std::shared_ptr<const explainer::ExplainerModel> model;
    std::shared_ptr<explainer::ExplanationStore> store;
    std::shared_ptr<support::Executor> writer;
    /// Stopped when the writer's own queue shuts down: the request being written ends at once.
    std::stop_token writerStopped;
    /// One availability read at a time; the asks made during it are answered by one more read.
    std::shared_ptr<ExplainerAvailabilityCheck> availabilityCheck = std::make_shared<ExplainerAvailabilityCheck>();
};

/// The System Monitor page's model (SystemMonitorModel.h), kept for the life of the application model.
class SystemMonitorModel;

class AppModel;

/// What the model takes from its surroundings.
struct AppModelEnvironment {
    std::shared_ptr<support::Executor> mainExecutor;
    std::shared_ptr<support::Executor> backgroundExecutor;
    /// The lanes of the background work; an empty lane runs on `backgroundExecutor`.
    ModelLanes lanes;
    std::shared_ptr<const support::Clock> clock;
    bool isRunningTests = false;
    AppPlaces places{rules::PathContext("/", "/"), "/", {}, std::nullopt};
    std::optional<std::string> bundleIdentifier;
    /// The bundle's identifier, or the application's own where there is no bundle: the subsystem
    /// of every log line and the name of the app's folders.
    std::string identifier() const { return bundleIdentifier.value_or(platform::BundleInfo::fallbackIdentifier); }

    // Seams filled by later parts of the application; each default answers nothing.
    std::function<std::vector<SearchResult>(const ScanDocument&, const std::string&, node_model::SizeMode,
                                            std::stop_token)>
        nameSearch;
    std::function<bool()> usageStatisticsOn;
    std::function<void(const std::string&)> recordScreenView;
    /// When a file was last opened (the node evidence's last-opened date).
    LastOpenedLookup lastOpened;
    /// Speaks a short announcement (the shell shows it in the status bar and logs it).
    std::function<void(const std::string&)> announce;
    /// The available capacity of "/" for important use; none when it cannot be read (the cleanup
    /// services fill it in `standard`).
    std::function<std::optional<std::int64_t>()> availableSpace;
    /// The space report of the volume of a path (the cleanup services fill it in `standard`).
    std::function<support::Result<space_accounting::SpaceReport, space_accounting::SpaceReportError>(
        const std::string&)>
        loadSpaceReport;
    /// Sends a usage event with its properties; called only when usage statistics are on (the
    /// usage-statistics glue fills it).
    std::function<void(const std::string&, const support::json::Json&)> sendUsageEvent;
    /// The program's name and version as journals record them (the cleanup services fill it).
    std::string journalSource;

    // Seams of the map tools, navigation and presentation; each names who fills it.
    /// The growth baseline a scan compares with (reads and may rotate the growth files); the history pages.
    std::function<std::optional<GrowthBaseline>(const node_model::NodeTable&, support::Date startedAt)>
        loadGrowthBaseline;
    /// One growth class byte per node; the history pages.
    std::function<std::vector<std::uint8_t>(const node_model::NodeTable&, node_model::SizeMode, const GrowthBaseline&)>
        classifyGrowth;
    /// Shows a file URL selected in the file manager; platform/desktop (standard() fills it).
    std::function<void(const std::string& fileURL)> revealInFileManager;
    /// Shows several file URLs selected in the file manager, in one request; platform/desktop
    /// (standard() fills it). Without it each is shown by `revealInFileManager`.
    std::function<void(const std::vector<std::string>& fileURLs)> revealItemsInFileManager;
    /// Registers what to call, on the main thread, with the file URL of each reveal that neither a
    /// file manager nor the default handler could show; platform/desktop (standard() fills it).
    std::function<void(std::function<void(const std::string& fileURL)> failed)> watchRevealFailures;
    /// Puts text on the clipboard; platform/desktop (standard() fills it).
    std::function<void(const std::string& text)> copyToClipboard;
    /// The system monitor's one-line summary; the system monitor page.
    std::function<std::string()> systemMonitorSummary;
    /// The scan feature's seams: launch, scanning, scan locations, the document's paint and tables.
    ScanEnvironment scan;

    /// The settings and access feature's seams.
    SettingsEnvironment settings;

    /// The cleanup feature's seams.
    CleanupEnvironment cleanup;

    // Filled by the agent, explainer, history and usage services; each default does nothing.

    /// The applications feature's seams.
    ApplicationsEnvironment applications;

    /// The hubs feature's seams.
    HubsEnvironment hubs;

    /// The space history feature's seams.
    SpaceHistoryEnvironment spaceHistory;

    /// The panel agent feature's seams.
    PanelAgentEnvironment panelAgent;

    /// The inspector feature's seams.
    InspectorEnvironment inspector;

    /// The program's environment: the main executor queued to the GUI thread, one background
    /// queue, the system clock, the process's run mode, places and bundle identifier.
    static AppModelEnvironment standard();
};

/// The cleanup services' part of the program's environment: the available space of "/" (statvfs),
/// the space report loader and the journal source ("Pardle <version>").
void fillCleanupServices(AppModelEnvironment& environment);
/// The cleanup flow's part of the program's environment: the running applications from the
/// system, the engine's runner, and the map tools' seams (removable item, title, review) routed to
/// the model's own operations.
void fillCleanupFlow(AppModelEnvironment& environment);

/// The read table of the persisted view settings.
struct ViewSettings {
    visualizer::MapStyle mapStyle = visualizer::MapStyle::treemap;
    MapColoring mapColoring = MapColoring::kind;
    bool showsList = false;
    bool showsInspector = false;
    node_model::SizeMode sizeMode = node_model::SizeMode::allocated;

    /// "mapStyle": exactly "sunburst" gives sunburst. "mapColoring": one of the four names, but
    /// "growth" gives kind. "overviewShowsList": read as a Boolean (numbers and "YES"/"true"-like
    /// texts count, as the defaults' Boolean reading does). "showsInspector": a Boolean only.
    /// "sizeMode": "allocated" or "logical"; "freeable" gives allocated. Anything else: the default.
    static ViewSettings read(const platform::UserDefaults& defaults);
};

}  // namespace app
