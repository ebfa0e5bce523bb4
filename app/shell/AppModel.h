#pragma once
// The application's one observable model: what is app-wide (the alert, the section, the status
// line, the logger, the clock, the lanes, the places, the defaults) and the operations that change
// several areas at once. It owns one feature model per area, each with its state and operations,
// reached through its accessor and relayed as the model's own change signals: the scan and
// document (`scan()`), the map tools (`mapTools()`), the cleanup (`cleanup()`), the item sheet
// (`itemSheet()`), settings and access (`settings()`), and the applications, hubs, space history,
// panel agent, inspector and helper features. What it takes from its surroundings is
// AppModelEnvironment.h.
//
// Work for the main thread goes to the environment's main executor (queued to the GUI thread in the
// program, a ManualExecutor in tests), background work to its lanes (ModelLanes.h; the background
// executor where a lane is not given), time through its clock. What later parts of the application
// fill (breakdown tables, the name search, the map's paint, usage statistics) comes in through the
// environment as seams whose default answers nothing.

#include <QObject>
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
#include "app/shell/AppModelEnvironment.h"
#include "app/snapshots/SnapshotsFeature.h"
#include "cleanup/restore/PutBack.h"
#include "cleanup/run/CleanupRun.h"
#include "dev-data/ToolAction.h"
#include "platform/Logger.h"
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

class AppModel final : public ObservedModel {
    Q_OBJECT

public:
    using Task = std::optional<std::stop_source>;

    AppModel(SnapshotStore store, platform::UserDefaults defaults, std::optional<PrivilegedHelper> privilegedHelper,
             AppModelEnvironment environment, QObject* parent = nullptr);
    ~AppModel() override;

    // ---- observed properties: getter, set… (with the change test and the step after assignment), mutate… (always notifies) ----

    const std::optional<AppAlert>& alert() const { return alert_; }
    void setAlert(std::optional<AppAlert> value) {
        assign<true>(Property::alert, alert_, std::move(value), &AppModel::alertChanged);
    }
    template <class F>
    void mutateAlert(F&& change) {
        mutate(Property::alert, alert_, std::forward<F>(change), &AppModel::alertChanged);
    }
    const std::optional<SidebarItem>& section() const { return section_; }
    void setSection(std::optional<SidebarItem> value);
    template <class F>
    void mutateSection(F&& change) {
        mutate(Property::section, section_, std::forward<F>(change), &AppModel::sectionChanged);
    }

    // ---- the feature models ----

    /// The scan and the document: activity, live scan, document, meter, space report, changes, volumes, scan updates, tables.
    ScanFeature& scan() { return *scan_; }
    const ScanFeature& scan() const { return *scan_; }

    /// The map tools: selection, focus, map style and colouring, panes, size mode, preview, search and the map tools' state.
    MapToolsFeature& mapTools() { return *mapTools_; }
    const MapToolsFeature& mapTools() const { return *mapTools_; }

    /// The cleanup: review, run, put back, Trash, history, running and quitting applications, snapshots page.
    CleanupFeature& cleanup() { return *cleanup_; }
    const CleanupFeature& cleanup() const { return *cleanup_; }

    /// The item sheet shown.
    ItemSheetFeature& itemSheet() { return *itemSheet_; }
    const ItemSheetFeature& itemSheet() const { return *itemSheet_; }

    /// Settings and access: access, the onboarding and its pages, the access issues, the folder
    /// picker, activation, and the settings window's settings.
    SettingsFeature& settings() { return *settings_; }
    const SettingsFeature& settings() const { return *settings_; }

    /// The privileged helper's state.
    HelperFeature& helper() { return *helper_; }
    const HelperFeature& helper() const { return *helper_; }

    /// The inspector's explaining state.
    InspectorFeature& inspector() { return *inspector_; }
    const InspectorFeature& inspector() const { return *inspector_; }

    /// The panel agent's state and its services' seams.
    PanelAgentFeature& panelAgent() { return *panelAgent_; }
    const PanelAgentFeature& panelAgent() const { return *panelAgent_; }

    /// The space history page.
    SpaceHistoryFeature& spaceHistory() { return *spaceHistory_; }
    const SpaceHistoryFeature& spaceHistory() const { return *spaceHistory_; }

    /// The hub pages, their selections and the breakdown pages' selected rows.
    HubsFeature& hubs() { return *hubs_; }
    const HubsFeature& hubs() const { return *hubs_; }

    /// The Applications page, the uninstall review and its progress.
    ApplicationsFeature& applications() { return *applications_; }
    const ApplicationsFeature& applications() const { return *applications_; }

    /// The local snapshots page, deleting and thinning snapshots, and the reads of the space report.
    SnapshotsFeature& snapshots() { return *snapshots_; }
    const SnapshotsFeature& snapshots() const { return *snapshots_; }

    const std::optional<PrivilegedHelper>& privilegedHelper() const { return privilegedHelper_; }
    const SnapshotStore& store() const { return store_; }
    const platform::UserDefaults& defaults() const { return defaults_; }
    const ExplainerServices& explainer() const { return explainer_; }
    const std::shared_ptr<SystemMonitorModel>& systemMonitor() const { return systemMonitor_; }
    const platform::Logger& logger() const { return logger_; }
    const AppModelEnvironment& environment() const { return environment_; }
    /// The executor of a lane: its own, else the background executor.
    const std::shared_ptr<support::Executor>& laneExecutor(Lane lane) const {
        const auto& executor = environment_.lanes.executor(lane);
        return executor ? executor : environment_.backgroundExecutor;
    }
    std::optional<rules::RuleMatcher> matcher;
    std::int64_t revisionCounter = 0;
    bool hasStarted = false;
    Task cleanupTask;
    Task uninstallTask;
    Task scanTask;
    Task activationTask;
    Task tablesTask;
    std::vector<Task> workspaceTasks;

    /// The next revision number (the first is 1).
    std::int64_t nextRevision() { return ++revisionCounter; }

    // ---- operations the steps use ----

    /// Cancels the running rebuild; without a document empties the tables; otherwise rebuilds them
    /// on the main executor for the current size mode and meter (the environment's builder).
    void rebuildTables();

    /// Stores the history settings in the agent's state and the six keys in the defaults, then
    /// tells the agent.
    void updateHistorySettings(history::HistorySettings settings);

    // ---- the node actions and presentation ----

    /// Shows the node in the file manager.
    void revealInFileManager(NodeID node);
    /// The alert of a reveal that nothing could show: the item's name and the folder it is in.
    void revealFailed(const std::string& fileURL);
    /// Copies the node's path (its file URL when the name bytes are not UTF-8).
    void copyPath(NodeID node);
    /// The node's menu; every action runs only while the model lives and the document is the same.
    MenuSpec contextMenu(NodeID node);

    /// What the inspector describes on the current page.
    std::optional<InspectorSubject> inspectorSubject() const;
    /// The status line.
    std::string statusText() const;
    /// Logs a failure the model caught (a seam that threw) and shows it on the status line until
    /// the next document; `statusChanged` follows on the main thread.
    void reportFailure(std::string_view what, const std::string& reason) const;
    /// The folders the current scan could not read.
    std::int64_t scanProblemCount() const;
    /// The breakdown table of a page when it was built for the current document.
    std::optional<BreakdownTable> breakdownTable(SidebarItem page) const;

    // ---- launch and the current document ----

    /// The launch, once per model and never under a test run: access, helper, agent and explainer
    /// refreshed; interrupted cleanups settled before the watchers start; the last scan reloaded
    /// and checked for changes; the space meter and the Trash summary; a scan of the scan root when
    /// nothing was reloaded and access is granted; then the onboarding pages. `done` (optional) is
    /// called on the main thread when the launch work has ended.
    void start(std::function<void()> done = {});
    /// Makes the document current (see the steps in AppModelLaunch.cpp); `tables` given by a
    /// caller that built them already.
    void installDocument(std::shared_ptr<const ScanDocument> document, bool resetsFocus,
                         std::optional<BreakdownTables> tables = std::nullopt);
    /// Where the user stood in a tree that was edited, carried over to the edited tree.
    struct CarriedPlaces {
        NodeID focus;
        std::optional<NodeID> selection;
        std::optional<BreakdownRowKey> systemDataSelection;
        std::optional<BreakdownRowKey> developerSelection;
        std::optional<BreakdownRowKey> appleDataSelection;
    };
    /// Makes the document of an edited scan current, as every document is but without a reset (the
    /// map tools' options, marks, growth and tray are rebuilt for it, so no mark of the old tree
    /// stays drawn), searches again, and puts the focus and the selections where they were carried.
    void installUpdatedDocument(std::shared_ptr<const ScanDocument> document, BreakdownTables tables,
                                const CarriedPlaces& carried);
    /// Sets `changes` now (no marker or volume: unknown) or when the change journal answers; an
    /// answer for a document that is no longer current is dropped.
    void detectChanges(const ScanDocument& document);
    /// Rebuilds `meter` from `spaceReport` and the current document, then the breakdown tables.
    void updateMeter();

    // ---- cleanup services: the undo targets, the space report, the services' loggers ----

    using Done = std::function<void()>;
    /// The undo targets of the runs that moved items to the Trash, by run identifier.
    std::map<std::string, std::shared_ptr<CleanupUndoTarget>> undoTargets;

    /// Loads the space report of "/" again (keeping the old one on failure) and rebuilds the meter.
    void refreshSpaceReport(Done done = {});
    /// The cleanup services' own state (their loggers).
    struct CleanupServices;
    CleanupServices& cleanupServices();

private:
    std::shared_ptr<CleanupServices> cleanupServices_;

public:
    // ---- the main window's commands ----

    /// The main window's undo manager, with which the cleanup and uninstall runs register their
    /// undo actions; the window hands it over each time it is shown.
    std::weak_ptr<UndoManager> windowUndoManager;

Q_SIGNALS:
    /// The status line changed for a reason no observed property shows (a failure caught).
    void statusChanged();
    /// Something asked for the settings window (the panel agent's "Settings…").
    void settingsRequested();
    void activityChanged();
    void liveChanged();
    void documentChanged();
    void meterChanged();
    void spaceReportChanged();
    void accessChanged();
    void changesChanged();
    void alertChanged();
    void sectionChanged();
    void selectionChanged();
    void mapFocusChanged();
    void mapStyleChanged();
    void mapColoringChanged();
    void showsListChanged();
    void showsInspectorChanged();
    void sizeModeChanged();
    void showsOnboardingChanged();
    void showsAccessIssuesChanged();
    void showsFolderPickerChanged();
    void quickLookRequestChanged();
    void itemSheetChanged();
    void searchTextChanged();
    void searchResultsChanged();
    void isSearchingChanged();
    void externalVolumesChanged();
    void mapToolsChanged();
    void reviewChanged();
    void cleanupProgressChanged();
    void isPuttingBackChanged();
    void isEmptyingTrashChanged();
    void quittingAppsChanged();
    void isSearchFocusedChanged();
    void isUpdatingScanChanged();
    void trashSummaryChanged();
    void showsEmptyTrashConfirmationChanged();
    void emptyTrashResultChanged();
    void historyChanged();
    void runningAppsChanged();
    void snapshotPageChanged();
    void onboardingPagesChanged();
    void tablesChanged();

public:
    // ---- what every feature shares: the settings and the writes kept for the next launch ----

    /// Stores a setting; a failure is logged and noted (`noteWrite`).
    void writeSetting(std::string_view key, platform::PlistValue value);
    /// What the model keeps on disk for the next launch.
    enum class Kept { scan, settings };
    /// Records how a write of the scan or of a setting went. A failure is shown as an alert with
    /// its reason when the writes of that kind worked until then, so a home that cannot be written
    /// gives one alert per kind rather than one per change (every failure is logged by the caller).
    void noteWrite(Kept kind, const std::optional<std::string>& failure);
    /// Whether the node belongs to the current document.
    bool isInsideDocument(NodeID node) const;
    /// Loads the rules catalog when no matcher is made yet and makes the matcher; `next` gets the
    /// failure, if any, on the main thread.
    void buildMatcher(std::function<void(std::optional<std::string> failure)> next);

private:
    std::set<Kept> failingWrites_;
    /// A line the status line carries until the next document is installed (a damaged last scan
    /// set aside, a failure the model caught).
    mutable std::optional<std::string> statusNotice_;

    // The launch (AppModelLaunch.cpp).
    void continueLaunch(std::function<void()> done);
    void refreshMapToolsForDocument();

    std::unique_ptr<ScanFeature> scan_;
    std::unique_ptr<MapToolsFeature> mapTools_;
    std::unique_ptr<CleanupFeature> cleanup_;
    std::unique_ptr<ItemSheetFeature> itemSheet_;
    std::unique_ptr<SettingsFeature> settings_;
    std::unique_ptr<ApplicationsFeature> applications_;
    std::unique_ptr<HubsFeature> hubs_;
    std::unique_ptr<SpaceHistoryFeature> spaceHistory_;
    std::unique_ptr<PanelAgentFeature> panelAgent_;
    std::unique_ptr<InspectorFeature> inspector_;
    std::unique_ptr<HelperFeature> helper_;
    std::unique_ptr<SnapshotsFeature> snapshots_;
    AppModelEnvironment environment_;
    SnapshotStore store_;
    platform::UserDefaults defaults_;
    std::optional<PrivilegedHelper> privilegedHelper_;
    ExplainerServices explainer_;
    std::shared_ptr<SystemMonitorModel> systemMonitor_;
    platform::Logger logger_;

    std::optional<AppAlert> alert_;
    std::optional<SidebarItem> section_{SidebarItem::overview};
};

}  // namespace app
