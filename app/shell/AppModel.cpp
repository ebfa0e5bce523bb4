/*
 * Builds the app's root model from an environment of services and joins its features into one
 * whole. standard() fills that environment for a normal run and leaveOutUnderTestHost() then
 * switches parts of it off; both belong before the constructor, which moves the environment into
 * the core and hands the features references to its parts. The constructor creates the features in
 * order of dependency, relays their changes, wires them to each other and restores the stored view
 * settings. Breakdown tables are built on a background lane and come back through the main
 * executor, where outdated results are dropped. The short methods at the end pass one feature's
 * request on to another.
 */
#include "app/shell/AppModel.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <array>
#include <cctype>
#include <exception>

#include "app/applications/ApplicationsFeature.h"
#include "app/cleanup/CleanupFeature.h"
#include "app/core/CleanupServices.h"
#include "app/core/NameSearch.h"
#include "app/core/NodePaint.h"
#include "app/core/UsageStatistics.h"
#include "app/helper/HelperFeature.h"
#include "app/history/HistoryServices.h"
#include "app/history/SpaceHistoryFeature.h"
#include "app/hubs/Breakdown.h"
#include "app/hubs/HubBuilder.h"
#include "app/hubs/HubsFeature.h"
#include "app/inspector/ExplainRequests.h"
#include "app/inspector/InspectorFeature.h"
#include "app/item-sheet/ItemSheetFeature.h"
#include "app/map/MapToolsFeature.h"
#include "app/monitor/SystemMonitorModel.h"
#include "app/panel-agent/AgentServices.h"
#include "app/panel-agent/PanelAgentFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/scan/ScanLocations.h"
#include "app/settings/SettingsFeature.h"
#include "app/shell/FeatureWiring.h"
#include "app/snapshots/SnapshotsFeature.h"
#include "platform/bundle/BundleInfo.h"
#include "platform/desktop/Desktop.h"
#include "platform/recent/RecentlyUsed.h"
#include "support/SerialQueue.h"
#include "support/Translation.h"
#include "support/Unicode.h"

namespace app {

namespace {

/// Posts closures to the Qt main thread, in order.
class QtMainExecutor final : public support::Executor {
public:
    // The queued connection means the work runs in a later turn of the event loop, even if post()
    // was called on the main thread itself. The application object must exist by then, since it is
    // the receiver.
    void post(support::Closure work) override {
        // Held through a shared pointer so that the functor given to Qt can be copied without
        // copying the closure.
        auto shared = std::make_shared<support::Closure>(std::move(work));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [shared] { (*shared)(); }, Qt::QueuedConnection);
    }
};

/// The defaults' Boolean reading: a Boolean; a number other than zero; a text that begins (after
/// white space) with Y, y, T, t or a digit 1 to 9.
bool readsAsTrue(const platform::PlistValue& value) {
    // The first type that fits decides; a number or a text is looked at only if the value isn't a
    // Boolean.
    if (auto* b = value.boolean()) return *b;
    if (auto* i = value.integer()) return *i != 0;
    if (auto* d = value.real()) return *d != 0;
    if (auto* s = value.string()) {
        for (char c : *s) {
            if (std::isspace(static_cast<unsigned char>(c))) continue;
            // Signs and leading zeros are passed over, so "-07" is decided by the 7 and reads as
            // true, while "000" runs out of characters and reads as false.
            if (c == '+' || c == '-' || c == '0') continue;
            return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
        }
    }
    // Reached by an empty text, by one with nothing but skipped characters, and by types such as
    // arrays.
    return false;
}

}  // namespace

// The words under which a coloring is stored in the defaults. Changing one makes settings already
// stored under it unreadable.
std::string_view toString(MapColoring coloring) {
    switch (coloring) {
        case MapColoring::kind:
            return "kind";
        case MapColoring::category:
            return "category";
        case MapColoring::safety:
            return "safety";
        case MapColoring::growth:
            return "growth";
    }
    // The switch has no default, so a compiler can warn about a coloring that was added and not
    // named. This line answers for a value outside the enumeration.
    return "kind";
}

// Compares with toString(), so the spelling lives in one place. A new coloring must be added to
// this list as well, or its word reads as unknown. The match is exact, capitals included.
std::optional<MapColoring> mapColoringFromString(std::string_view text) {
    for (auto c : {MapColoring::kind, MapColoring::category, MapColoring::safety, MapColoring::growth})
        if (toString(c) == text) return c;
    return std::nullopt;
}

namespace {
// The last component of a path: "/a/b//" gives "b", "/" stays "/", and a text without a slash is
// returned whole.
std::string displayName(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const auto slash = trimmed.rfind('/');
    // Repaired for display only: the name is shown, never used to reach the file.
    if (trimmed == "/" || slash == std::string::npos) return support::repairedUTF8(trimmed);
    return support::repairedUTF8(trimmed.substr(slash + 1));
}
}  // namespace

// Turns a scan error into the title and text the user sees. Each case returns from inside the
// switch; a kind outside the enumeration falls through to the general message.
AppAlert AppAlert::scanFailure(const scanner::ScanError& error) {
    using Case = scanner::ScanError::Case;
    const std::string name = displayName(error.path);
    const std::string title = support::trText("Shell", "Couldn't Scan");
    switch (error.kind) {
        case Case::cancelled:
            return {title, support::trText("Shell", "The scan was stopped.")};
        case Case::notADirectory:
            return {title, support::trFormat("Shell", "\u201C{0}\u201D isn't a folder.")(name)};
        case Case::networkVolume:
            return {title, support::trFormat("Shell",
                                             "\u201C{0}\u201D is on a network volume. Network volumes aren't "
                                             "scanned.")(name)};
        case Case::cannotOpen:
            // A refusal by the system gets its own text, because "moved or deleted" would send the
            // user looking for the wrong cause.
            if (error.permissionDenied())
                return {title,
                        support::trFormat("Shell", "The system didn't allow the app to open \u201C{0}\u201D.")(name)};
            return {title, support::trFormat("Shell",
                                             "\u201C{0}\u201D couldn't be opened. It may have been moved or "
                                             "deleted.")(name)};
    }
    return scanFailureOther();
}

// The message for a failure that has no more exact description, also used as the last resort
// above.
AppAlert AppAlert::scanFailureOther() {
    return {support::trText("Shell", "Couldn't Scan"),
            support::trText("Shell", "Something went wrong while scanning. Try again.")};
}

// A missing or unknown value leaves the default that the struct starts with, so a damaged entry
// spoils only its own setting.
ViewSettings ViewSettings::read(const platform::UserDefaults& defaults) {
    ViewSettings settings;
    if (defaults.stringValue("mapStyle") == std::optional<std::string>("sunburst"))
        settings.mapStyle = visualizer::MapStyle::sunburst;
    if (auto text = defaults.stringValue("mapColoring")) {
        auto coloring = mapColoringFromString(*text);
        // A stored "growth" isn't restored: it opens as "kind", just as an unknown word does.
        settings.mapColoring = coloring && *coloring != MapColoring::growth ? *coloring : MapColoring::kind;
    }
    // The two switches are read differently. This one accepts numbers and texts, so a stored "YES"
    // turns the list on; the inspector's below accepts a real Boolean and ignores the rest.
    if (auto value = defaults.object("overviewShowsList")) settings.showsList = readsAsTrue(*value);
    if (auto value = defaults.object("showsInspector"); value && value->boolean())
        settings.showsInspector = *value->boolean();
    if (auto text = defaults.stringValue("sizeMode"); text && *text == "logical")
        settings.sizeMode = node_model::SizeMode::logical;
    return settings;
}

AppModelEnvironment AppModelEnvironment::standard() {
    AppModelEnvironment environment;
    environment.mainExecutor = std::make_shared<QtMainExecutor>();
    environment.backgroundExecutor = std::make_shared<support::SerialQueue>(std::string(laneName(Lane::general)));
    environment.lanes = ModelLanes::standard();
    // The system clock is a shared object that nobody here owns, so the pointer gets a deleter
    // that does nothing.
    environment.clock =
        std::shared_ptr<const support::Clock>(&support::SystemClock::shared(), [](const support::Clock*) {});
    environment.places = AppPlaces::shared();
    environment.bundleIdentifier = platform::BundleInfo::main().identifier();
    environment.nameSearch = searchForModel;
    environment.scan.paint = makeNodePaint;
    // The closure below holds the record, so it lives as long as a copy of that closure does.
    auto recentlyUsed = std::make_shared<platform::RecentlyUsed>(platform::RecentlyUsed::defaultRecordPath());
    environment.lastOpened = [recentlyUsed](const std::string& path) { return recentlyUsed->lastOpened(path); };
    // A reveal that nothing could show is told to whoever watches (the model, once it exists).
    auto revealFailed = std::make_shared<std::function<void(const std::string&)>>();
    // The desktop is made before there is a model to tell, so its callback looks into the shared
    // box at the time of the failure. While the box is empty, failures pass silently.
    auto desktop = std::make_shared<platform::SessionDesktop>(
        platform::SessionDesktop::Opener{},
        [revealFailed](const std::string& url, platform::SessionDesktop::Outcome outcome) {
            if (outcome == platform::SessionDesktop::Outcome::failed && *revealFailed) (*revealFailed)(url);
        });
    // This closure and the two others that use the desktop share its ownership; it needs no member
    // in the environment.
    environment.revealInFileManager = [desktop](const std::string& url) { desktop->revealItem(url); };
    environment.revealItemsInFileManager = [desktop](const std::vector<std::string>& urls) {
        desktop->revealItems(urls);
    };
    environment.watchRevealFailures = [revealFailed](std::function<void(const std::string&)> failed) {
        *revealFailed = std::move(failed);
    };
    environment.copyToClipboard = [desktop](const std::string& text) { desktop->copyText(text); };
    fillCleanupServices(environment);
    fillCleanupFlow(environment.cleanup);
    fillScanServices(environment.scan);
    environment.settings.accessProbe = probeFullDiskAccess;
    fillSpaceHistoryServices(environment);
    fillApplications(environment.applications);
    fillHubs(environment.hubs);
    fillExplainerServices(environment.inspector);
    fillUsageStatistics(environment);
    environment.scan.breakdownTables = Breakdown::makeTablesForMeter;
    fillHubBuilder(environment.hubs);
    // One call does two things: it fills the agent's services and returns whether the settings
    // offer the menu bar page.
    environment.settings.offersMenuBarPage = fillAgentServices(environment, environment.panelAgent);
    useHistoryServices(environment.spaceHistory);
    return environment;
}

// Changes an environment that is already filled, so it comes after standard() and before the model
// takes the environment over.
void leaveOutUnderTestHost(AppModelEnvironment& environment) {
    environment.launches = false;
    environment.nativeFileDialogs = false;
    environment.outsideServices = false;
    // An empty function here means that scans aren't recorded; the flag below turns off reading as
    // well.
    environment.spaceHistory.recordScanInHistory = nullptr;
    environment.spaceHistory.readsHistory = false;
    // The agent's switch stays offered where it was; it, the reading and the restart do nothing.
    auto& agent = environment.panelAgent;
    // Only a service that is present is replaced. An empty one stays empty, so code that asks
    // whether the agent is offered gets the same answer as before.
    if (agent.refreshAgentState) agent.refreshAgentState = [](PanelAgentFeature&) {};
    if (agent.setAgentEnabled) agent.setAgentEnabled = [](PanelAgentFeature&, bool) {};
    if (agent.restartAgentAfterUpdate) agent.restartAgentAfterUpdate = [](PanelAgentFeature&) {};
}

std::string_view AppModel::propertyName(int propertyID) {
    // Each model's properties are numbered from its own first number.
    std::string_view name;
    // The models are visited for their types alone; the pointer argument has no name and isn't
    // used.
    forEachObservedModel([&]<class Model>(const Model*) {
        // With a first number of 100 and five properties, the number 103 gives place 3, while 99
        // and 105 fall outside. The ranges must not overlap, or the model visited last would win.
        // A number that belongs to no model gives an empty name.
        const int place = propertyID - Model::firstPropertyID;
        if (place >= 0 && place < Model::propertyCount) name = Model::propertyNames[static_cast<std::size_t>(place)];
    });
    return name;
}

AppModel::AppModel(SnapshotStore store, platform::UserDefaults defaults,
                   std::optional<PrivilegedHelper> privilegedHelper, AppModelEnvironment environment, QObject* parent)
    : AppCore(std::move(store), std::move(defaults), std::move(privilegedHelper),
              std::make_unique<AppModelEnvironment>(std::move(environment)), parent),
      explainer_{makeExplainerServices(this->environment(), this->environment().inspector)} {
    // The stored environment, not the parameter, which was moved from in the initializer list. The
    // features below are given references into it, so it must stay in place for as long as they
    // live.
    auto& own = ownEnvironment();
    // The order follows the arguments: a feature is created after those it is handed. Cleanup
    // needs the scan and the helper, for example, and applications need cleanup and settings.
    ownScan_ = std::make_unique<ScanFeature>(*this, own.scan);
    ownMapTools_ = std::make_unique<MapToolsFeature>(*this, *ownScan_);
    ownHelper_ = std::make_unique<HelperFeature>(*this);
    ownCleanup_ = std::make_unique<CleanupFeature>(*this, own.cleanup, *ownScan_, *ownHelper_);
    ownSettings_ = std::make_unique<SettingsFeature>(*this, own.settings);
    ownApplications_ = std::make_unique<ApplicationsFeature>(*this, own.applications, *ownScan_, *ownMapTools_,
                                                             *ownCleanup_, *ownSettings_, *ownHelper_);
    ownItemSheet_ = std::make_unique<ItemSheetFeature>(*this, *ownScan_, *ownCleanup_, *ownMapTools_, *ownSettings_,
                                                       *ownApplications_);
    ownHubs_ = std::make_unique<HubsFeature>(*this, own.hubs, *ownScan_, *ownSettings_, *ownMapTools_);
    ownPanelAgent_ = std::make_unique<PanelAgentFeature>(*this, own.panelAgent);
    ownSpaceHistory_ =
        std::make_unique<SpaceHistoryFeature>(*this, own.spaceHistory, *ownScan_, *ownMapTools_, *ownPanelAgent_);
    ownInspector_ = std::make_unique<InspectorFeature>(*this, own.inspector, explainer_, *ownScan_);
    ownSnapshots_ = std::make_unique<SnapshotsFeature>(*this, *ownScan_, *ownHelper_);
    // The plain pointers are set once all the features exist. A feature's constructor that asked
    // the model for another one would find its pointer not yet set, which is why the features are
    // passed in above.
    scan_ = ownScan_.get();
    mapTools_ = ownMapTools_.get();
    cleanup_ = ownCleanup_.get();
    itemSheet_ = ownItemSheet_.get();
    settings_ = ownSettings_.get();
    applications_ = ownApplications_.get();
    hubs_ = ownHubs_.get();
    spaceHistory_ = ownSpaceHistory_.get();
    panelAgent_ = ownPanelAgent_.get();
    inspector_ = ownInspector_.get();
    helper_ = ownHelper_.get();
    snapshots_ = ownSnapshots_.get();
    // Shared, so that the subtitle's closure below can watch it through a weak pointer.
    systemMonitor_ = std::make_shared<SystemMonitorModel>(
        SystemMonitorEnvironment::standard(own.mainExecutor, own.revealInFileManager));
    // These three are relayed before the features are wired and the others after. Qt calls the
    // handlers of a signal in the order they were connected, so moving a line can change who hears
    // of a change first.
    relayChanges(*scan_);
    relayChanges(*mapTools_);
    relayChanges(*cleanup_);
    // Every effect of one feature on another, and every question one asks of another.
    wireFeatures(*this);
    // A folder handed over while the launch reloads the last scan is scanned once the reload is done.
    connect(scan_, &ScanFeature::activityChanged, this, &AppModel::scanHandedOverWhenLoaded);
    relayChanges(*itemSheet_);
    relayChanges(*settings_);
    relayChanges(*applications_);
    relayChanges(*hubs_);
    relayChanges(*spaceHistory_);
    relayChanges(*panelAgent_);
    relayChanges(*inspector_);
    relayChanges(*helper_);
    relayChanges(*snapshots_);
    // The view settings, assigned without notifications and without the setters' steps.
    const auto settings = ViewSettings::read(defaults_);
    // All five values go in through one call in place of the single setters.
    mapTools_->restoreViewSettings(settings.mapStyle, settings.mapColoring, settings.showsList, settings.showsInspector,
                                   settings.sizeMode);
    hubs_->setHubLive(HubLive::initial(defaults_));
    if (own.watchRevealFailures) {
        // The desktop's callback can outlast the model, since copies of the environment's closures
        // may be held elsewhere. The guard turns a late report into nothing.
        ModelGuard<AppModel> self(this);
        own.watchRevealFailures([self](const std::string& url) {
            if (self) self->revealFailed(url);
        });
    }
    // The window's subtitle on the System Monitor page.
    if (!own.systemMonitorSummary) {
        // A summary that came with the environment is kept; this one only fills the gap. The weak
        // pointer keeps the closure from holding the monitor alive, and once the monitor is gone
        // the line is empty.
        own.systemMonitorSummary = [monitor = std::weak_ptr<SystemMonitorModel>(systemMonitor_)] {
            const auto held = monitor.lock();
            return held ? held->summaryLine() : std::string();
        };
    }
}

// The features still exist while this body runs, since members are destroyed after it. That is why
// their work can be stopped through the plain pointers here.
AppModel::~AppModel() {
    endLifetime();
    scan_->stopWork();
    cleanup_->stopWork();
    // Asks a running build to stop but doesn't wait for it. The build works on its own copies, and
    // its result is dropped on the main thread.
    if (tablesTask_) tablesTask_->request_stop();
}

// Made at the first call and the same object from then on, so its cost falls on the first user and
// callers share its state.
CleanupServices& AppModel::cleanupServices() {
    if (!cleanupServices_) cleanupServices_ = std::make_shared<CleanupServices>(environment().identifier());
    return *cleanupServices_;
}

void AppModel::updateHistorySettings(history::HistorySettings settings) {
    // The settings take effect in memory first. If storing them fails below, they still hold for
    // this run and the failure is noted.
    panelAgent_->mutateAgent([&settings](AgentState& agent) { agent.settings = settings; });
    if (auto saved = history::HistorySettings::save(settings, defaults_); !saved) {
        const auto description = saved.error().description();
        logger_.error("Couldn't store the history settings: {}", description);
        noteWrite(Kept::settings, description);
    } else {
        // Clears a failure noted by an earlier attempt, so an old error doesn't stay after a good
        // write.
        noteWrite(Kept::settings, std::nullopt);
    }
    // Told whether or not the write succeeded, since the settings in memory have changed either
    // way.
    if (environment().panelAgent.historySettingsChanged) environment().panelAgent.historySettingsChanged();
}

void AppModel::rebuildTables() {
    // At most one build is current. The older one may still be running or waiting in its lane, and
    // it finds the stop request at its next check.
    if (tablesTask_) tablesTask_->request_stop();
    tablesTask_.reset();
    if (!scan_->document() || !environment().scan.breakdownTables) {
        // Without a document or a builder the old tables would describe something no longer shown,
        // so empty ones take their place.
        scan_->setTables({});
        return;
    }
    // Built in the background from the document and the meter as they are now; stored only while
    // the document is still the current one.
    std::stop_source stop;
    // Copies of a stop source share one state, so a request made through the member reaches the
    // copy held by the closures below.
    tablesTask_ = stop;
    auto document = scan_->document();
    const auto mode = mapTools_->sizeMode();
    auto meter = scan_->meter();
    auto build = environment().scan.breakdownTables;
    auto main = environment().mainExecutor;
    ModelGuard<AppModel> self(this);
    // Everything is captured by value: the lane never reads the scan or the map tools, which
    // belong to the main thread and may change meanwhile.
    laneExecutor(Lane::tables)->post([=] {
        // A build replaced while it waited in the lane ends before it costs anything.
        if (stop.stop_requested()) return;
        BreakdownTables tables;
        std::optional<std::string> failure;
        // An exception must not escape into the lane. Its text is carried to the main thread,
        // where the model can report it.
        try {
            tables = build(*document, mode, meter ? &*meter : nullptr);
        } catch (const std::exception& error) {
            failure = error.what();
        }
        // Mutable so that the tables can be moved out of the closure and needn't be copied again.
        main->post([=]() mutable {
            // Asked again because the model may have gone or a newer rebuild may have begun during
            // the build. The guard is tested before anything is called through it.
            if (!self || stop.stop_requested()) return;
            // After a failure the tables set before stay as they were.
            if (failure) {
                self->reportFailure(support::textKey("Shell", "Couldn't build the breakdown tables"), *failure);
                return;
            }
            // The document can change without a new rebuild having been asked for yet. Tables
            // built for revision 7 are dropped if the scan is at 8 by now.
            if (!self->scan().document() || self->scan().document()->revision != document->revision) return;
            self->scan().setTables(std::move(tables));
        });
    });
}

// ---- what one feature asks of another ----

void AppModel::requestAdministratorRight(std::optional<std::string> prompt, std::function<void(bool granted)> answer) {
    // Both arguments are moved on to the helper feature, which is the one to call the answer.
    helper_->authorizeAdministrator(std::move(prompt), std::move(answer));
}

void AppModel::refreshRunningApps() {
    cleanup_->refreshRunningApps();
}

void AppModel::refreshTrashAndHistory() {
    // Two separate requests to the cleanup feature: the trash summary is started first, then the
    // history is loaded again.
    cleanup_->startTrashSummaryRefresh();
    cleanup_->reloadCleanupHistory();
}

void AppModel::noteQuitting(const std::string& bundleID) {
    cleanup_->noteQuitting(bundleID);
}

void AppModel::askToDeleteSnapshots() {
    snapshots_->askToDeleteSnapshots();
}

void AppModel::rescanFolderHeld(NodeID node, const scanner::ScanOptions& options, Done done) {
    // The options are passed by reference and the completion is moved, so the scan feature owns
    // the completion from here on.
    scan_->rescanFolderHeld(node, options, std::move(done));
}

void AppModel::refreshAccess() {
    settings_->refreshAccess();
}

void AppModel::refreshHelperStatus() {
    helper_->refreshHelperStatus();
}

void AppModel::startScan(const std::string& path) {
    // Goes straight to the scan feature; the model adds no check of the path here.
    scan_->scan(path);
}

}  // namespace app

#include "moc_AppModel.cpp"
