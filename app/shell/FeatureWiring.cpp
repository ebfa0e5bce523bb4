// Where the features meet. A feature never calls another: what it needs of another is a question
// it asks through a seam the shell fills here, and what it does to another is a signal of its own
// that the shell connects here. Read top to bottom, this says what happens around a scan, a
// cleanup, an uninstall and the application becoming active.

#include "app/shell/FeatureWiring.h"

#include "app/applications/ApplicationsFeature.h"
#include "app/applications/ApplicationsPage.h"
#include "app/cleanup/CleanupFeature.h"
#include "app/cleanup/CleanupFlow.h"
#include "app/helper/HelperFeature.h"
#include "app/history/SpaceHistoryFeature.h"
#include "app/hubs/HubsFeature.h"
#include "app/inspector/InspectorFeature.h"
#include "app/item-sheet/ItemSheetFeature.h"
#include "app/map/MapToolsFeature.h"
#include "app/panel-agent/PanelAgentFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/settings/SettingsFeature.h"
#include "app/shell/AppModel.h"
#include "app/snapshots/SnapshotsFeature.h"

namespace app {

namespace {

/// The hubs' tool rows, read again (the hubs' seam; nothing without one).
void refreshHubTools(AppModel& model) {
    if (const auto& refresh = model.hubs().environment().refreshHubTools) refresh(model.hubs());
}

/// The Applications page's lists, read again once the page was loaded.
void reloadApplications(AppModel& model) {
    const auto& reload = model.applications().environment().reloadApplications;
    if (reload && model.applications().applicationsPage().phase != ApplicationsPage::Phase::notLoaded)
        reload(model.applications());
}

/// The scan follows what moved (a cleanup's run or put back, an uninstall, the item sheet's move)
/// through its edit gate, while its document is the one the move was planned on; then the mover's
/// own next step runs.
void followMoves(ScanFeature& scan, const cleanup::CleanupReport& report,
                 const std::vector<cleanup::CleanupStep>& steps, std::optional<std::int64_t> revision,
                 std::function<void()> then) {
    if (revision && scan.document() && scan.document()->revision == *revision)
        scan.relocateMovedItems(report, steps, std::move(then));
    else if (then)
        then();
}

template <class Mover>
void wireMoves(AppModel& model, Mover& mover, ScanFeature& scan) {
    QObject::connect(&mover, &Mover::itemsMoved, &model,
                     [&scan](const cleanup::CleanupReport& report, const std::vector<cleanup::CleanupStep>& steps,
                             std::optional<std::int64_t> revision, std::function<void()> then) {
                         followMoves(scan, report, steps, revision, std::move(then));
                     });
}

/// Put Back of an uninstall or of the item sheet's move: the cleanup puts the run back.
template <class Mover>
void wirePutBacks(AppModel& model, Mover& mover, CleanupFeature& cleanup) {
    QObject::connect(&mover, &Mover::putBackRequested, &model,
                     [&cleanup](std::vector<cleanup::TrashedItem> items, std::string runID,
                                std::function<void(bool, std::vector<cleanup::PutBack::Result>)> answer) {
                         cleanup.putBackRun(std::move(items), std::move(runID),
                                            [answer = std::move(answer)](CleanupFeature::PutBackAnswer answered) {
                                                if (answer) answer(answered.refused, std::move(answered.results));
                                            });
                     });
}

/// A scan and a folder rescan wait while a cleanup or an uninstall is being reviewed; the sizes
/// the scan announces are the map's; access is read again before each scan, and without Full Disk
/// Access the scan leaves the protected folders out. The scan's documents use the rules matcher
/// the model builds; each new one is installed by the model (the map tools, the hubs and the
/// tables follow it), and after a scan the model rebuilds the meter. A failed scan raises the
/// model's alert, and a failed save of the scan is noted as a write the next launch misses.
void wireScan(AppModel& model, ScanFeature& scan, const CleanupFeature& cleanup,
              const ApplicationsFeature& applications, const MapToolsFeature& mapTools, SettingsFeature& settings) {
    scan.setNeighbours({
        .holdsScan = [&cleanup, &applications] { return cleanup.review() || applications.uninstallReview(); },
        .sizeMode = [&mapTools] { return mapTools.sizeMode(); },
        .hasFullDiskAccess = [&settings] { return settings.access() == FullDiskAccessStatus::granted; },
        .matcher = [&model]() -> const rules::RuleMatcher* { return model.matcher ? &*model.matcher : nullptr; },
        .buildMatcher =
            [&model](std::function<void(std::optional<std::string>)> next) { model.buildMatcher(std::move(next)); },
        .store = [&model] { return &model.store(); },
    });
    QObject::connect(&scan, &ScanFeature::accessRefreshRequested, &settings, &SettingsFeature::refreshAccess);
    QObject::connect(&scan, &ScanFeature::documentMade, &model,
                     [&model](std::shared_ptr<const ScanDocument> document) { model.installDocument(document, true); });
    QObject::connect(
        &scan, &ScanFeature::documentEdited, &model,
        [&model](std::shared_ptr<const ScanDocument> document, BreakdownTables tables, const EditedTree& edited) {
            model.installUpdatedDocument(std::move(document), std::move(tables), edited);
        });
    QObject::connect(&scan, &ScanFeature::meterUpdateRequested, &model, [&model] { model.updateMeter(); });
    QObject::connect(&scan, &ScanFeature::alertRaised, &model, [&model](AppAlert alert) { model.setAlert(alert); });
    QObject::connect(&scan, &ScanFeature::scanSaved, &model,
                     [&model](std::optional<std::string> failure) { model.noteWrite(AppCore::Kept::scan, failure); });
}

/// A scan of the scan root, once its document and the space report after it are in place, is
/// recorded in the space history; the What Changed page is loaded again after it when it is shown,
/// with the rules catalog of the model's matcher. Each load of the page reads the panel agent's state
/// again.
void wireSpaceHistory(AppModel& model, ScanFeature& scan, SpaceHistoryFeature& spaceHistory,
                      PanelAgentFeature& panelAgent) {
    spaceHistory.setNeighbours({
        .catalog = [&model]() -> std::optional<rules::RuleCatalog> {
            if (!model.matcher) return std::nullopt;
            return model.matcher->catalog();
        },
        .showsWhatChanged = [&model] { return model.section() == SidebarItem::whatChanged; },
    });
    QObject::connect(&spaceHistory, &SpaceHistoryFeature::agentStateRefreshRequested, &panelAgent,
                     &PanelAgentFeature::refreshAgentState);
    QObject::connect(&scan, &ScanFeature::scanCompleted, &model,
                     [&model, &scan, &spaceHistory](std::shared_ptr<const ScanDocument> document) {
                         const auto& record = spaceHistory.environment().recordScanInHistory;
                         if (record && document->scan.info.rootPath == model.environment().places.scanRoot)
                             record(spaceHistory, document, scan.spaceReport());
                     });
}

/// A cleanup waits while the item sheet moves its item, and the Trash is emptied only while no
/// uninstall is being reviewed; nothing moves to the Trash beside an uninstall that runs. After a
/// cleanup or a put back: the hubs' tool rows are read again when a tool's own command ran, and the
/// Applications page when an application went to the Trash or came back. The reviewed
/// application's processes are read afresh once the running applications changed, before anything
/// that shows them redraws (this connection is made before any view's). A run or a put back reads
/// the space report again when it ends, asks the helper for the administrator's right, has the scan
/// rescan the folders of items put back from outside it, and offers its put back as the window's
/// undo action, whose target the model keeps.
void wireCleanup(AppModel& model, CleanupFeature& cleanup, ApplicationsFeature& applications,
                 const ItemSheetFeature& itemSheet) {
    cleanup.setNeighbours({
        .sheetMovesItem = [&itemSheet] { return itemSheet.sheet() && itemSheet.sheet()->isMoving; },
        .uninstallOpen = [&applications] { return applications.uninstallReview().has_value(); },
        .uninstallRuns =
            [&applications] { return applications.uninstallReview() && applications.uninstallReview()->isRunning(); },
        .refreshSpaceReport = [&model](std::function<void()> done) { model.refreshSpaceReport(std::move(done)); },
        .requestAdministratorRight =
            [&model](std::optional<std::string> prompt, std::function<void(bool)> answer) {
                model.helper().authorizeAdministrator(std::move(prompt), std::move(answer));
            },
        .rescanFolderHeld =
            [&model](NodeID folder, const scanner::ScanOptions& options, std::function<void()> done) {
                model.scan().rescanFolderHeld(folder, options, std::move(done));
            },
        .windowUndoManager = [&model] { return model.windowUndoManager(); },
        .keepUndoTarget =
            [&model](const std::string& runID, std::shared_ptr<CleanupUndoTarget> target) {
                model.keepUndoTarget(runID, std::move(target));
            },
        .takeUndoTarget = [&model](const std::string& runID) { return model.takeUndoTarget(runID); },
    });
    wireMoves(model, cleanup, model.scan());
    QObject::connect(&cleanup, &CleanupFeature::scanEditRequested, &model,
                     [&model](CleanupFeature::RelocationBuilder build, std::function<void()> then) {
                         model.scan().editScan(std::move(build), std::move(then));
                     });
    QObject::connect(&cleanup, &CleanupFeature::toolCommandsRan, &model, [&model] { refreshHubTools(model); });
    QObject::connect(&cleanup, &CleanupFeature::applicationsMoved, &model, [&model] { reloadApplications(model); });
    QObject::connect(&cleanup, &CleanupFeature::runningAppsChanged, &applications,
                     &ApplicationsFeature::forgetRunningInstances);
}

/// The map page's "Review…" (the lit safe items, the cleanup tray) opens a cleanup review and waits
/// while one is open; a click on the map opens the item sheet. A highlight turned on shows the
/// Overview; another size mode builds the breakdown tables again.
void wireMap(AppModel& model, MapToolsFeature& mapTools, CleanupFeature& cleanup, ItemSheetFeature& itemSheet) {
    mapTools.setNeighbours({.reviewOpen = [&cleanup] { return cleanup.review().has_value(); }});
    QObject::connect(&mapTools, &MapToolsFeature::sectionRequested, &model,
                     [&model](SidebarItem section) { model.setSection(section); });
    QObject::connect(&mapTools, &MapToolsFeature::tablesRebuildRequested, &model, [&model] { model.rebuildTables(); });
    QObject::connect(&cleanup, &CleanupFeature::reviewChanged, &mapTools, &MapToolsFeature::reviewOpenChanged);
    QObject::connect(&mapTools, &MapToolsFeature::cleanupReviewRequested, &model,
                     [&cleanup](std::vector<std::int64_t> items) { cleanup.beginCleanupReview(std::move(items)); });
    QObject::connect(&mapTools, &MapToolsFeature::itemSheetRequested, &model,
                     [&itemSheet](NodeID node) { itemSheet.openItemSheet(node); });
}

/// "Move to Trash…" and "Review…" on the hub and breakdown pages open a cleanup review.
void wireHubs(AppModel& model, HubsFeature& hubs, CleanupFeature& cleanup) {
    QObject::connect(&hubs, &HubsFeature::cleanupReviewRequested, &model,
                     [&cleanup](std::vector<std::int64_t> items, std::vector<cleanup::CleanupPart> parts,
                                std::vector<dev_data::ToolAction> tools, std::map<std::string, std::string> notes) {
                         cleanup.beginCleanupReview(std::move(items), std::move(parts), std::move(tools),
                                                    std::move(notes));
                     });
}

/// Each time the application becomes active (access is read again by the settings): the helper's
/// status and whether the explainer can explain. The agent's switch goes to the agent services;
/// the onboarding's scan of the scan root to the scan.
void wireSettings(AppModel& model, SettingsFeature& settings) {
    QObject::connect(&settings, &SettingsFeature::appActivated, &model, [&model] {
        ModelGuard<AppModel> self(&model);
        model.refreshHelperStatus();
        if (!self) return;
        if (const auto& refresh = model.inspector().environment().refreshExplainerAvailability)
            refresh(model.inspector());
    });
    QObject::connect(&settings, &SettingsFeature::agentSwitchRequested, &model,
                     [&model](bool on) { model.panelAgent().setAgentEnabled(on); });
    QObject::connect(&settings, &SettingsFeature::scanRequested, &model,
                     [&model](const std::string& path) { model.scan().scan(path); });
}

/// Deleting or thinning local snapshots asks the helper for the administrator's right; the
/// snapshots page's reads of the space report are the model's (the meter and the tables follow).
void wireSnapshots(AppModel& model, SnapshotsFeature& snapshots, HelperFeature& helper) {
    snapshots.setNeighbours({
        .refreshSpaceReport = [&model](std::function<void()> done) { model.refreshSpaceReport(std::move(done)); },
        .requestAdministratorRight =
            [&helper](std::optional<std::string> prompt, std::function<void(bool)> answer) {
                helper.authorizeAdministrator(std::move(prompt), std::move(answer));
            },
    });
}

/// The item sheet's moves: they read the running applications afresh (the cleanup's) before they
/// start; the scan follows them, their Put Back is the cleanup's and the window's undo action; after
/// each the space report, the Trash and the cleanup history are read again. A tool's own command run
/// from the item sheet changes the hubs' tool rows: they are read again.
void wireItemSheet(AppModel& model, ItemSheetFeature& itemSheet, CleanupFeature& cleanup) {
    itemSheet.setNeighbours({
        .runningApps =
            [&cleanup] {
                cleanup.refreshRunningApps();
                return cleanup.runningApps();
            },
        .refreshSpaceReport = [&model](std::function<void()> done) { model.refreshSpaceReport(std::move(done)); },
    });
    wireMoves(model, itemSheet, model.scan());
    wirePutBacks(model, itemSheet, cleanup);
    QObject::connect(&itemSheet, &ItemSheetFeature::putBackUndoOffered, &model,
                     [&cleanup](const cleanup::CleanupReport& report, const std::string& actionName) {
                         registerPutBackUndo(cleanup, report, actionName);
                     });
    QObject::connect(&itemSheet, &ItemSheetFeature::trashChanged, &model, [&model] { model.refreshTrashAndHistory(); });
    QObject::connect(&itemSheet, &ItemSheetFeature::toolCommandsRan, &model, [&model] { refreshHubTools(model); });
}

/// An uninstall's moves: the scan follows them, and its Put Back is the cleanup's, offered as the
/// window's undo action. Opening a review reads the running applications again, and quitting the
/// reviewed application is noted among the cleanup's quitting ones. After the run, the space report
/// is read again, then the Trash and the cleanup history; the uninstall takes the space history's
/// store from the panel agent and the administrator's right from the helper.
void wireApplications(AppModel& model, ApplicationsFeature& applications) {
    wireMoves(model, applications, model.scan());
    wirePutBacks(model, applications, model.cleanup());
    applications.setNeighbours({
        .historyStore =
            [&model](std::function<void(std::shared_ptr<history::HistoryStore>)> answer) {
                model.panelAgent().historyStore().request(
                    [answer = std::move(answer)](const SharedHistoryStore::Opened& opened) {
                        answer(opened ? *opened : nullptr);
                    });
            },
        .requestAdministratorRight =
            [&model](std::optional<std::string> prompt, std::function<void(bool)> answer) {
                model.requestAdministratorRight(std::move(prompt), std::move(answer));
            },
        .refreshSpaceReport = [&model](std::function<void()> done) { model.refreshSpaceReport(std::move(done)); },
    });
    QObject::connect(&applications, &ApplicationsFeature::putBackUndoOffered, &model,
                     [&model](const cleanup::CleanupReport& report, const std::string& actionName) {
                         registerPutBackUndo(model.cleanup(), report, actionName);
                     });
    QObject::connect(&applications, &ApplicationsFeature::runningAppsRefreshRequested, &model,
                     [&model] { model.refreshRunningApps(); });
    QObject::connect(&applications, &ApplicationsFeature::appQuitRequested, &model,
                     [&model](const std::string& identifier) { model.noteQuitting(identifier); });
    QObject::connect(&applications, &ApplicationsFeature::trashAndHistoryChanged, &model,
                     [&model] { model.refreshTrashAndHistory(); });
}

}  // namespace

void wireFeatures(AppModel& model) {
    wireScan(model, model.scan(), model.cleanup(), model.applications(), model.mapTools(), model.settings());
    wireCleanup(model, model.cleanup(), model.applications(), model.itemSheet());
    wireMap(model, model.mapTools(), model.cleanup(), model.itemSheet());
    wireHubs(model, model.hubs(), model.cleanup());
    wireSpaceHistory(model, model.scan(), model.spaceHistory(), model.panelAgent());
    wireSettings(model, model.settings());
    wireSnapshots(model, model.snapshots(), model.helper());
    wireItemSheet(model, model.itemSheet(), model.cleanup());
    wireApplications(model, model.applications());
}

}  // namespace app
