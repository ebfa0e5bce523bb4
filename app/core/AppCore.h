#pragma once
// What every feature of the application model sees of the model: what is app-wide (the alert, the
// section, the status line, the logger, the clock, the lanes, the places, the defaults, the undo
// targets, the writes kept for the next launch), each feature by its accessor, and the operations
// that change several features at once, which the application model (app/shell/AppModel.h) carries
// out. A feature reads another through its accessor and the other's public header; it changes
// another only through one of these coordinating operations or a signal.
//
// Work for the main thread goes to the environment's main executor (queued to the GUI thread in the
// program, a ManualExecutor in tests), background work to its lanes (ModelLanes.h; the background
// executor where a lane is not given), time through its clock.

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/BreakdownValues.h"
#include "app/core/CoreEnvironment.h"
#include "app/core/EditedTree.h"
#include "app/core/FeatureServices.h"
#include "app/core/MapTools.h"
#include "app/core/ModelGuard.h"
#include "app/core/ModelLanes.h"
#include "app/core/ModelTypes.h"
#include "app/core/NodeActions.h"
#include "app/core/ObservedModel.h"
#include "app/core/PrivilegedHelper.h"
#include "app/core/ScanDocument.h"
#include "app/core/SnapshotStore.h"
#include "app/core/UndoManager.h"
#include "history/HistorySettings.h"
#include "platform/Logger.h"
#include "platform/defaults/UserDefaults.h"
#include "rules/RuleCatalog.h"
#include "scanner/DiskScanner.h"
#include "support/Executor.h"
#include "support/Translation.h"

namespace app {

class ScanFeature;
class MapToolsFeature;
class CleanupFeature;
class ItemSheetFeature;
class SettingsFeature;
class ApplicationsFeature;
class HubsFeature;
class SpaceHistoryFeature;
class PanelAgentFeature;
class InspectorFeature;
class HelperFeature;
class SnapshotsFeature;
class SystemMonitorModel;
class CleanupUndoTarget;
struct CleanupServices;
struct ExplainerServices;

// The observed properties of the model itself, in declaration order, numbered from 0 (see
// ObservedModel.h).
// clang-format off
#define PARDLE_CORE_PROPERTIES(PROPERTY) \
    PROPERTY(alert) \
    PROPERTY(section)
// clang-format on

class AppCore : public ObservedModel, public FeatureServices, public NodeActions {
    Q_OBJECT
    PARDLE_OBSERVED_PROPERTIES(PARDLE_CORE_PROPERTIES, 0)

public:
    using Task = std::optional<std::stop_source>;
    using Done = std::function<void()>;

    AppCore(SnapshotStore store, platform::UserDefaults defaults, std::optional<PrivilegedHelper> privilegedHelper,
            std::unique_ptr<CoreEnvironment> environment, QObject* parent = nullptr);
    ~AppCore() override;

    /// Expires when the model starts to end (see ModelGuard).
    std::weak_ptr<const void> lifetime() const override { return alive_; }

    // ---- observed properties: getter, set… (with the change test and the step after assignment), mutate… (always notifies) ----

    const std::optional<AppAlert>& alert() const { return alert_; }
    void setAlert(std::optional<AppAlert> value) {
        assign<true>(Property::alert, alert_, std::move(value), &AppCore::alertChanged);
    }
    template <class F>
    void mutateAlert(F&& change) {
        mutate(Property::alert, alert_, std::forward<F>(change), &AppCore::alertChanged);
    }
    const std::optional<SidebarItem>& section() const { return section_; }
    /// Stores the section; a new one is recorded as a screen view where usage statistics are on.
    void setSection(std::optional<SidebarItem> value);
    template <class F>
    void mutateSection(F&& change) {
        mutate(Property::section, section_, std::forward<F>(change), &AppCore::sectionChanged);
    }

    // ---- the feature models (the application model makes them and keeps them) ----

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

    // ---- what is app-wide ----

    const std::optional<PrivilegedHelper>& privilegedHelper() const override { return privilegedHelper_; }
    const SnapshotStore& store() const { return store_; }
    const platform::UserDefaults& defaults() const override { return defaults_; }
    const std::shared_ptr<SystemMonitorModel>& systemMonitor() const { return systemMonitor_; }
    const platform::Logger& logger() const override { return logger_; }
    /// What every feature takes from the model's surroundings; each feature's own seams are in its
    /// environment (`scan().environment()`).
    const CoreEnvironment& environment() const override { return *environment_; }
    /// The executor of a lane: its own, else the background executor.
    const std::shared_ptr<support::Executor>& laneExecutor(Lane lane) const override {
        const auto& executor = environment_->lanes.executor(lane);
        return executor ? executor : environment_->backgroundExecutor;
    }
    std::optional<rules::RuleMatcher> matcher;
    std::int64_t revisionCounter = 0;
    bool hasStarted = false;

    /// The next revision number (the first is 1).
    std::int64_t nextRevision() override { return ++revisionCounter; }

    /// Logs a failure the model caught (a seam that threw) and shows it on the status line until
    /// the next document; `statusChanged` follows on the main thread. `what` names the text
    /// (`support::textKey("Map", "Couldn't search the names")`): the log has its English, the
    /// status line the user's language, as a sentence.
    void reportFailure(support::TextKey what, const std::string& reason) const override;
    /// Stores a setting; a failure is logged and noted (`noteWrite`).
    void writeSetting(std::string_view key, platform::PlistValue value) override;
    /// What the model keeps on disk for the next launch.
    enum class Kept { scan, settings };
    /// Records how a write of the scan or of a setting went. A failure is shown as an alert with
    /// its reason when the writes of that kind worked until then, so a home that cannot be written
    /// gives one alert per kind rather than one per change (every failure is logged by the caller).
    void noteWrite(Kept kind, const std::optional<std::string>& failure);
    /// The line the status line carries until the next document is installed (a damaged last scan
    /// set aside, a failure the model caught).
    const std::optional<std::string>& statusNotice() const override { return statusNotice_; }
    void setStatusNotice(std::optional<std::string> notice) override { statusNotice_ = std::move(notice); }

    /// The undo target of a run that moved items to the Trash, kept by its run identifier while its
    /// undo action may be asked for; taking it ends the keeping (none when there is none).
    void keepUndoTarget(const std::string& runID, std::shared_ptr<CleanupUndoTarget> target) {
        undoTargets_[runID] = std::move(target);
    }
    std::shared_ptr<CleanupUndoTarget> takeUndoTarget(const std::string& runID);
    /// The runs whose undo targets are kept.
    std::size_t undoTargetCount() const { return undoTargets_.size(); }
    bool keepsUndoTarget(const std::string& runID) const { return undoTargets_.count(runID) != 0; }
    /// The main window's undo manager, with which the cleanup and uninstall runs register their
    /// undo actions; the window hands it over each time it is shown. None before, or once it is gone.
    std::shared_ptr<UndoManager> windowUndoManager() const { return windowUndoManager_.lock(); }
    void setWindowUndoManager(std::weak_ptr<UndoManager> manager) { windowUndoManager_ = std::move(manager); }

    // ---- what changes several features at once (the application model, app/shell) ----

    /// The explanation model, its cache and the queue its requests are written on.
    virtual const ExplainerServices& explainer() const = 0;
    /// The cleanup services' own state (their loggers).
    virtual CleanupServices& cleanupServices() = 0;
    /// Loads the rules catalog when no matcher is made yet and makes the matcher; `next` gets the
    /// failure, if any, on the main thread.
    virtual void buildMatcher(std::function<void(std::optional<std::string> failure)> next) = 0;
    /// Cancels the running rebuild; without a document empties the tables; otherwise rebuilds them
    /// on the main executor for the current size mode and meter (the environment's builder).
    virtual void rebuildTables() = 0;
    /// Stores the history settings in the agent's state and the six keys in the defaults, then
    /// tells the agent.
    virtual void updateHistorySettings(history::HistorySettings settings) = 0;
    /// The node the current page's selection points at (the map's, a breakdown page's, a hub's one row).
    virtual std::optional<NodeID> selectedNode() const = 0;
    /// The current page's main command (the toolbar's, the Cleanup menu's and the inspector's): its
    /// title, whether it can run now, and running it.
    virtual std::string cleanupCommandTitle() const = 0;
    virtual bool canPerformCleanupCommand() const = 0;
    virtual void performCleanupCommand() = 0;
    /// What the inspector describes on the current page.
    virtual std::optional<InspectorSubject> inspectorSubject() const = 0;
    /// The status line.
    virtual std::string statusText() const = 0;
    /// The folders the current scan could not read.
    virtual std::int64_t scanProblemCount() const = 0;
    /// Whether the model holds the data the page needs, where only some computers hold it
    /// (OfferedPages.h asks this with whether the page has a view).
    virtual bool holdsPageData(SidebarItem page) const = 0;
    /// The breakdown table of a page when it was built for the current document.
    virtual std::optional<BreakdownTable> breakdownTable(SidebarItem page) const = 0;
    /// The launch, once per model and never under a test run: access, helper, agent and explainer
    /// refreshed; interrupted cleanups settled before the watchers start; the last scan reloaded
    /// and checked for changes; the space meter and the Trash summary; a scan of the scan root when
    /// nothing was reloaded and access is granted; then the onboarding pages. `done` (optional) is
    /// called on the main thread when the launch work has ended.
    virtual void start(std::function<void()> done = {}) = 0;
    /// Makes the document current; `tables` given by a caller that built them already.
    virtual void installDocument(std::shared_ptr<const ScanDocument> document, bool resetsFocus,
                                 std::optional<BreakdownTables> tables = std::nullopt) = 0;
    /// Makes the document of an edited scan current, as every document is but without a reset (the
    /// map tools' options, marks, growth and tray are rebuilt for it, so no mark of the old tree
    /// stays drawn), searches again, and carries the focus and the selections (the map's and the
    /// breakdown pages') over from the old tree to the edited one.
    virtual void installUpdatedDocument(std::shared_ptr<const ScanDocument> document, BreakdownTables tables,
                                        const EditedTree& edited) = 0;
    /// Sets `changes` now (no marker or volume: unknown) or when the change journal answers; an
    /// answer for a document that is no longer current is dropped.
    virtual void detectChanges(const ScanDocument& document) = 0;
    /// Rebuilds `meter` from `spaceReport` and the current document, then the breakdown tables.
    virtual void updateMeter() = 0;
    /// Loads the space report of "/" again (keeping the old one on failure) and rebuilds the meter.
    virtual void refreshSpaceReport(Done done = {}) = 0;
    /// Asks for the administrator's right (the helper's), with the prompt given or the default one;
    /// `answer` is told on the main thread whether it was granted.
    virtual void requestAdministratorRight(std::optional<std::string> prompt,
                                           std::function<void(bool granted)> answer) = 0;
    /// Reads the running applications again now (the cleanup's list of them).
    virtual void refreshRunningApps() = 0;
    /// After items went to the Trash or came back from it: the Trash's summary and the cleanup history
    /// are read again.
    virtual void refreshTrashAndHistory() = 0;
    /// Notes that the application is being asked to quit (the cleanup's quitting applications).
    virtual void noteQuitting(const std::string& bundleID) = 0;
    /// Asks the user to confirm deleting the local snapshots (the snapshots page's).
    virtual void askToDeleteSnapshots() = 0;
    /// Rescans a folder of the current scan while the scan is held for an edit, then `done` (the scan's).
    virtual void rescanFolderHeld(NodeID node, const scanner::ScanOptions& options, Done done) = 0;
    /// Reads again whether the program may read the home's protected folders (the settings').
    virtual void refreshAccess() = 0;
    /// Reads the privileged helper's status again.
    virtual void refreshHelperStatus() = 0;
    /// Starts a scan of a folder (the scan feature's).
    virtual void startScan(const std::string& path) = 0;

Q_SIGNALS:
    /// The status line changed for a reason no observed property shows (a failure caught).
    void statusChanged();
    /// Something asked for the settings window (the panel agent's "Settings…").
    void settingsRequested();
    void alertChanged();
    void sectionChanged();

protected:
    /// Ends the lifetime the guards follow: the first step of the application model's end.
    void endLifetime() { alive_.reset(); }

    /// The environment, for the application model that fills and adjusts it while it starts.
    CoreEnvironment& mutableEnvironment() { return *environment_; }

    // The feature models, made and kept by the application model.
    ScanFeature* scan_ = nullptr;
    MapToolsFeature* mapTools_ = nullptr;
    CleanupFeature* cleanup_ = nullptr;
    ItemSheetFeature* itemSheet_ = nullptr;
    SettingsFeature* settings_ = nullptr;
    ApplicationsFeature* applications_ = nullptr;
    HubsFeature* hubs_ = nullptr;
    SpaceHistoryFeature* spaceHistory_ = nullptr;
    PanelAgentFeature* panelAgent_ = nullptr;
    InspectorFeature* inspector_ = nullptr;
    HelperFeature* helper_ = nullptr;
    SnapshotsFeature* snapshots_ = nullptr;

    std::unique_ptr<CoreEnvironment> environment_;
    SnapshotStore store_;
    platform::UserDefaults defaults_;
    std::optional<PrivilegedHelper> privilegedHelper_;
    std::shared_ptr<SystemMonitorModel> systemMonitor_;
    platform::Logger logger_;

private:
    std::shared_ptr<const void> alive_ = std::make_shared<const int>(0);
    std::set<Kept> failingWrites_;
    /// Written by `reportFailure`, a const report like the log's, as well as by `setStatusNotice`.
    mutable std::optional<std::string> statusNotice_;
    std::map<std::string, std::shared_ptr<CleanupUndoTarget>> undoTargets_;
    std::weak_ptr<UndoManager> windowUndoManager_;
    std::optional<AppAlert> alert_;
    std::optional<SidebarItem> section_{SidebarItem::overview};
};

}  // namespace app
