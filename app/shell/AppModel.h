#pragma once
// The application's one observable model. It makes and keeps one feature model per area, each with
// its state and operations (the scan and document, the map tools, the cleanup, the item sheet,
// settings and access, and the applications, hubs, space history, panel agent, inspector, helper
// and snapshots features), relays their changes as its own, and carries out what changes several
// of them at once (AppCore.h lists those operations: launch, installing a document, the node menu,
// the status line). What it takes from its surroundings is AppModelEnvironment.h.

#include <QObject>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/core/AppCore.h"
#include "app/core/OfferedPages.h"
#include "app/shell/AppModelEnvironment.h"

namespace app {

/// The conditions of the pages of data only some computers hold (PageData.cpp).
const std::map<SidebarItem, PageDataCondition>& pageDataConditions();

class AppModel final : public AppCore {
    Q_OBJECT

public:
    AppModel(SnapshotStore store, platform::UserDefaults defaults, std::optional<PrivilegedHelper> privilegedHelper,
             AppModelEnvironment environment, QObject* parent = nullptr);
    ~AppModel() override;

    /// The name of an observed property of the model or of one of its features by its number (as
    /// `willChange` and `didChange` give it); an empty text for a number no property has.
    static std::string_view propertyName(int propertyID);
    /// Calls `visit(static_cast<const Model*>(nullptr))` for the model and each of its features, the
    /// one list of the models whose properties are observed.
    template <class Visit>
    static void forEachObservedModel(Visit&& visit) {
        visit(static_cast<const AppCore*>(nullptr));
        visit(static_cast<const ScanFeature*>(nullptr));
        visit(static_cast<const MapToolsFeature*>(nullptr));
        visit(static_cast<const CleanupFeature*>(nullptr));
        visit(static_cast<const ItemSheetFeature*>(nullptr));
        visit(static_cast<const SettingsFeature*>(nullptr));
        visit(static_cast<const ApplicationsFeature*>(nullptr));
        visit(static_cast<const HubsFeature*>(nullptr));
        visit(static_cast<const SpaceHistoryFeature*>(nullptr));
        visit(static_cast<const PanelAgentFeature*>(nullptr));
        visit(static_cast<const InspectorFeature*>(nullptr));
        visit(static_cast<const HelperFeature*>(nullptr));
        visit(static_cast<const SnapshotsFeature*>(nullptr));
    }

    /// What the model takes from its surroundings, each feature's seams included.
    const AppModelEnvironment& environment() const override {
        return static_cast<const AppModelEnvironment&>(AppCore::environment());
    }

    const ExplainerServices& explainer() const override { return explainer_; }
    CleanupServices& cleanupServices() override;
    bool isInsideDocument(NodeID node) const override;
    void buildMatcher(std::function<void(std::optional<std::string> failure)> next) override;
    void rebuildTables() override;
    void updateHistorySettings(history::HistorySettings settings) override;
    void revealInFileManager(NodeID node) override;
    void revealFailed(const std::string& fileURL) override;
    void showInMap(NodeID node) override;
    void quickLook(NodeID node) override;
    void copyPath(NodeID node) override;
    MenuSpec contextMenu(NodeID node) override;
    std::optional<NodeID> selectedNode() const override;
    std::string cleanupCommandTitle() const override;
    bool canPerformCleanupCommand() const override;
    void performCleanupCommand() override;
    std::optional<InspectorSubject> inspectorSubject() const override;
    std::string statusText() const override;
    std::int64_t scanProblemCount() const override;
    bool holdsPageData(SidebarItem page) const override;
    std::optional<BreakdownTable> breakdownTable(SidebarItem page) const override;
    void start(std::function<void()> done = {}) override;
    /// Scans a folder handed to the program (on its command line, or by a second start): now when a
    /// scan may start, else, while the launch reloads the last scan, as soon as the reload is done
    /// (the newest folder handed over wins); otherwise, like any scan that may not start, not at all.
    void scanHandedOver(const std::string& path);
    void installDocument(std::shared_ptr<const ScanDocument> document, bool resetsFocus,
                         std::optional<BreakdownTables> tables = std::nullopt) override;
    void installUpdatedDocument(std::shared_ptr<const ScanDocument> document, BreakdownTables tables,
                                const EditedTree& edited) override;
    void detectChanges(const ScanDocument& document) override;
    void updateMeter() override;
    void refreshSpaceReport(Done done = {}) override;
    void requestAdministratorRight(std::optional<std::string> prompt,
                                   std::function<void(bool granted)> answer) override;
    void refreshRunningApps() override;
    void refreshTrashAndHistory() override;
    void noteQuitting(const std::string& bundleID) override;
    void askToDeleteSnapshots() override;
    void rescanFolderHeld(NodeID node, const scanner::ScanOptions& options, Done done) override;
    void refreshAccess() override;
    void refreshHelperStatus() override;
    void startScan(const std::string& path) override;

private:
    AppModelEnvironment& ownEnvironment() { return static_cast<AppModelEnvironment&>(mutableEnvironment()); }
    // The launch (AppModelLaunch.cpp).
    void continueLaunch(std::function<void()> done);
    /// Starts the scan of the folder handed over while the launch was loading, once it no longer is.
    void scanHandedOverWhenLoaded();
    std::optional<std::string> handedOver_;
    void refreshMapToolsForDocument();

    std::unique_ptr<ScanFeature> ownScan_;
    std::unique_ptr<MapToolsFeature> ownMapTools_;
    std::unique_ptr<CleanupFeature> ownCleanup_;
    std::unique_ptr<ItemSheetFeature> ownItemSheet_;
    std::unique_ptr<SettingsFeature> ownSettings_;
    std::unique_ptr<ApplicationsFeature> ownApplications_;
    std::unique_ptr<HubsFeature> ownHubs_;
    std::unique_ptr<SpaceHistoryFeature> ownSpaceHistory_;
    std::unique_ptr<PanelAgentFeature> ownPanelAgent_;
    std::unique_ptr<InspectorFeature> ownInspector_;
    std::unique_ptr<HelperFeature> ownHelper_;
    std::unique_ptr<SnapshotsFeature> ownSnapshots_;
    std::shared_ptr<CleanupServices> cleanupServices_;
    ExplainerServices explainer_;
    /// The running rebuild of the breakdown tables.
    Task tablesTask_;
};

}  // namespace app
