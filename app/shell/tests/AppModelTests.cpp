/*
 * Checks the application's model from the outside: its starting values, how settings are read and
 * stored, which assignments notify, and what sets off table builds, searches and screen views.
 * Tests of scan failure texts and of the privileged helper's handle follow. The model tests share
 * a harness whose executors and clock are driven by hand, so queued work waits until a test runs
 * it, and whose callbacks record what the model asked for. Stored values must be set before the
 * model is made, because it takes them up at construction. The last test runs its own program a
 * second time.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QSignalSpy>
#include <cstdlib>
#include <fstream>

#include "app/applications/ApplicationsFeature.h"
#include "app/cleanup/CleanupFeature.h"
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
#include "app/testing/TestEnvironment.h"
#include "platform/services/IdentityManifest.h"
#include "rules/tests/TestSupport.h"
#include "support/testing/TempFolder.h"

namespace app {
namespace {

using node_model::SizeMode;
using platform::PlistValue;
using support::testing::TempFolder;

// The environment's callbacks capture this harness by address, so it must outlive the models made
// from it and must not be moved. The tests declare it before the model, which makes the model go
// first.
struct Harness {
    TempFolder folder;
    // Work handed to these two executors stays queued until a test runs it. That lets a test look
    // at the state between an assignment and its result, or leave a search half done.
    std::shared_ptr<support::ManualExecutor> main = std::make_shared<support::ManualExecutor>();
    std::shared_ptr<support::ManualExecutor> background = std::make_shared<support::ManualExecutor>();
    std::shared_ptr<support::ManualClock> clock = std::make_shared<support::ManualClock>(support::Date{0});
    // Counts calls of the callback in environment(), whether or not the model goes on to use the
    // result.
    int tableBuilds = 0;
    int searches = 0;
    std::vector<std::string> screenViews;
    // The environment's callback reads this at the time of the call, so a test can switch it while
    // the model lives.
    bool usageOn = true;

    // Opens the same suite in the temporary folder on each call. A test can thus store values
    // before a model exists and later read back what the model wrote. The dereference relies on
    // the suite being made.
    platform::UserDefaults defaults() const {
        return *platform::UserDefaults::suite("org.example.Pardle", folder.path());
    }

    AppModelEnvironment environment() {
        AppModelEnvironment environment;
        environment.mainExecutor = main;
        environment.backgroundExecutor = background;
        environment.clock = clock;
        // The argument list is empty, so no fixture root is named here, unlike in the helper tests
        // further down.
        environment.places = AppPlaces::make(std::string("org.example.Pardle"), processEnvironment, {});
        environment.bundleIdentifier = "org.example.Pardle";
        environment.scan.breakdownTables = [this](const ScanDocument&, SizeMode, const SpaceMeter*) {
            ++tableBuilds;
            // The 2 comes back as the table's total in the size mode test, which shows that the
            // tables in the model are the ones made here.
            return BreakdownTables{{SidebarItem::systemData, BreakdownTable{1, 2, 3, {}}}};
        };
        environment.nameSearch = [this](const ScanDocument& document, const std::string& text, SizeMode,
                                        std::stop_token) {
            ++searches;
            // The result bears the search text as its name, so a test can tell which of two
            // searches supplied the results on show.
            return std::vector<SearchResult>{{NodeID::root, text, document.scan.tree.rootPath(), 1}};
        };
        environment.usageStatisticsOn = [this] { return usageOn; };
        environment.recordScreenView = [this](const std::string& name) { screenViews.push_back(name); };
        return environment;
    }

    // Successive models share the folder and therefore the stored settings.
    // PersistedSettingsAreWrittenAfterEveryAssignment relies on this to see what a second model
    // restores from the first.
    std::unique_ptr<AppModel> model() {
        return std::make_unique<AppModel>(SnapshotStore{folder.path() + "/Scans"}, defaults(), std::nullopt,
                                          environment());
    }

    // A failed assertion leaves this helper alone, not the calling test, which goes on after the
    // failure has been recorded.
    void set(std::string_view key, PlistValue value) { ASSERT_TRUE(defaults().set(key, std::move(value)).has_value()); }

    /// Runs both executors until nothing is pending, the clock first past the search's pause.
    void runAll() {
        // A search waits for this pause to pass, so without the advance the loop below could end
        // before the search had begun.
        clock->advance(MapToolsFeature::searchPause);
        // Work on one executor may queue more on the other, so the loop ends after a round in
        // which neither ran anything. The sum calls both sides, whereas a logical "or" would skip
        // the background whenever the main executor had work.
        while (main->runAll() + background->runAll() > 0) {
        }
    }
};

// A document with a single file under /data. The matcher's one rule names a path outside that
// tree, so it has no bearing on the file. The caller supplies the revision.
std::shared_ptr<const ScanDocument> smallDocument(std::int64_t revision) {
    using namespace rules::testing;
    node_model::DiskScan scan{buildTree("/data", {file("a", 1)}), {}};
    return std::make_shared<const ScanDocument>(ScanDocument::make(
        std::move(scan), makeMatcher({makeRule("unused", {"/nowhere"})}), revision, support::Date{}));
}

TEST(AppModel, FreshModel) {
    Harness harness;
    auto model = harness.model();
    EXPECT_EQ(model->section(), SidebarItem::overview);
    EXPECT_EQ(model->mapTools().mapFocus(), NodeID::root);
    EXPECT_EQ(model->settings().access(), FullDiskAccessStatus::unknown);
    EXPECT_EQ(model->scan().changes(), Changes::none());
    EXPECT_EQ(model->scan().activity(), Activity::idle);
    EXPECT_EQ(model->helper().helperState().status, helper_client::HelperDaemon::Status::unavailable);
    EXPECT_EQ(model->panelAgent().agent().status, AgentState::Status::off);
    EXPECT_TRUE(model->panelAgent().agent().settings.showsFreeSpace);
    EXPECT_FALSE(model->panelAgent().agent().settings.showsLoad);
    EXPECT_EQ(model->scan().document(), nullptr);
    EXPECT_EQ(model->applications().applicationsPage().phase, ApplicationsPage::Phase::notLoaded);
    EXPECT_TRUE(model->applications().applicationsPage().fullDiskAccess);
    EXPECT_EQ(model->spaceHistory().historyPage().range, HistoryPage::Range::week);
    EXPECT_EQ(model->explainer().generationTimeout, 60);
    EXPECT_EQ(model->explainer().storeLimit, 500);
    // environment() is called again here just for its places. They match the model's because both
    // are worked out from the same identifier and process environment.
    EXPECT_EQ(model->explainer().storeURL, harness.environment().places.cache() / "Explanations.json");
    EXPECT_EQ(model->logger().subsystem(), "org.example.Pardle");
    EXPECT_EQ(model->logger().category(), "scan");
    // Each call uses up a number, so these two lines depend on their order and on nothing having
    // taken a revision during construction.
    EXPECT_EQ(model->nextRevision(), 1);
    EXPECT_EQ(model->nextRevision(), 2);
    EXPECT_NE(model->systemMonitor(), nullptr);
    // Constructing the model does not count as starting it.
    EXPECT_FALSE(model->hasStarted);
}

// Reads each setting from a stored value of the right kind, of a wrong kind, or from none. The
// rules differ by key: the list setting takes true, 1 and "YES" alike, while the inspector setting
// takes nothing but a real Boolean. Names of styles, colourings and size modes must match in
// letter case, and a value that is not accepted gives the default.
TEST(AppModel, SettingsReadTable) {
    struct Case {
        std::string key;
        std::optional<PlistValue> stored;
        std::function<bool(const ViewSettings&)> check;
        std::string what;
    };
    using visualizer::MapStyle;
    // Growth and freeable are real values of their settings, yet reading them gives kind and
    // allocated. They stand here beside misspelt and mistyped values because the outcome is the
    // same.
    const std::vector<Case> cases = {
        {"mapStyle", PlistValue{std::string("sunburst")}, [](auto& s) { return s.mapStyle == MapStyle::sunburst; },
         "sunburst"},
        {"mapStyle", PlistValue{std::string("Sunburst")}, [](auto& s) { return s.mapStyle == MapStyle::treemap; },
         "letter case"},
        {"mapStyle", PlistValue{true}, [](auto& s) { return s.mapStyle == MapStyle::treemap; }, "Boolean"},
        {"mapStyle", std::nullopt, [](auto& s) { return s.mapStyle == MapStyle::treemap; }, "missing"},
        {"mapColoring", PlistValue{std::string("safety")}, [](auto& s) { return s.mapColoring == MapColoring::safety; },
         "safety"},
        {"mapColoring", PlistValue{std::string("category")},
         [](auto& s) { return s.mapColoring == MapColoring::category; }, "category"},
        {"mapColoring", PlistValue{std::string("growth")}, [](auto& s) { return s.mapColoring == MapColoring::kind; },
         "growth"},
        {"mapColoring", PlistValue{std::string("Safety")}, [](auto& s) { return s.mapColoring == MapColoring::kind; },
         "case"},
        {"overviewShowsList", PlistValue{true}, [](auto& s) { return s.showsList; }, "list true"},
        {"overviewShowsList", PlistValue{std::int64_t{1}}, [](auto& s) { return s.showsList; }, "list 1"},
        {"overviewShowsList", PlistValue{std::string("YES")}, [](auto& s) { return s.showsList; }, "list YES"},
        {"overviewShowsList", PlistValue{std::string("no")}, [](auto& s) { return !s.showsList; }, "list no"},
        {"overviewShowsList", std::nullopt, [](auto& s) { return !s.showsList; }, "list missing"},
        {"showsInspector", PlistValue{true}, [](auto& s) { return s.showsInspector; }, "inspector true"},
        {"showsInspector", PlistValue{std::string("true")}, [](auto& s) { return !s.showsInspector; },
         "inspector text"},
        {"showsInspector", PlistValue{std::int64_t{1}}, [](auto& s) { return !s.showsInspector; }, "inspector number"},
        {"showsInspector", std::nullopt, [](auto& s) { return !s.showsInspector; }, "inspector missing"},
        {"sizeMode", PlistValue{std::string("logical")}, [](auto& s) { return s.sizeMode == SizeMode::logical; },
         "logical"},
        {"sizeMode", PlistValue{std::string("freeable")}, [](auto& s) { return s.sizeMode == SizeMode::allocated; },
         "freeable"},
        {"sizeMode", PlistValue{std::string("Logical")}, [](auto& s) { return s.sizeMode == SizeMode::allocated; },
         "case"},
        {"sizeMode", PlistValue{std::int64_t{1}}, [](auto& s) { return s.sizeMode == SizeMode::allocated; }, "number"},
    };
    for (const auto& c : cases) {
        // A new harness, and so a new folder, for each case keeps one case's stored value from
        // reaching the next.
        Harness harness;
        // A case without a value leaves the key out altogether, which tests the default for a
        // missing setting.
        if (c.stored) harness.set(c.key, *c.stored);
        EXPECT_TRUE(c.check(ViewSettings::read(harness.defaults()))) << c.what;
    }
    // The model starts with them, without notifying.
    Harness harness;
    // Both values differ from the defaults, so the expectations below cannot be met by a model
    // that ignored the store.
    harness.set("showsInspector", PlistValue{true});
    harness.set("sizeMode", PlistValue{std::string("logical")});
    auto model = harness.model();
    EXPECT_TRUE(model->mapTools().showsInspector());
    EXPECT_EQ(model->mapTools().sizeMode(), SizeMode::logical);
    EXPECT_EQ(harness.tableBuilds, 0);
}

// Properties that can be compared stay silent when given the value they already hold. A real
// change is announced by the feature's own signal and by the model's willChange and didChange,
// which carry the property's number.
TEST(AppModel, EqualityPropertiesNotifyOnlyOnChange) {
    Harness harness;
    auto model = harness.model();
    QSignalSpy access(&model->settings(), &SettingsFeature::accessChanged);
    QSignalSpy will(model.get(), &AppModel::willChange);
    QSignalSpy did(model.get(), &AppModel::didChange);
    // A fresh model's access is already unknown, so this assignment changes nothing.
    model->settings().setAccess(FullDiskAccessStatus::unknown);
    EXPECT_EQ(access.count(), 0);
    EXPECT_EQ(will.count(), 0);
    model->settings().setAccess(FullDiskAccessStatus::granted);
    EXPECT_EQ(access.count(), 1);
    ASSERT_EQ(will.count(), 1);
    // The first argument of willChange is the property's number, which lets one signal serve the
    // properties of different features.
    EXPECT_EQ(will.at(0).at(0).toInt(), SettingsFeature::propertyID(SettingsFeature::Property::access));
    EXPECT_EQ(did.count(), 1);

    QSignalSpy changes(&model->scan(), &ScanFeature::changesChanged);
    model->scan().setChanges(Changes::changed(3));
    model->scan().setChanges(Changes::changed(3));
    model->scan().setChanges(Changes::changed(4));
    model->scan().setChanges(Changes::unknown());
    // The first 3, the 4 and the unknown each differ from the value before them; the second 3 does
    // not. Four assignments thus give three notifications.
    EXPECT_EQ(changes.count(), 3);

    QSignalSpy alert(model.get(), &AppModel::alertChanged);
    model->setAlert(AppAlert{"T", "M"});
    model->setAlert(AppAlert{"T", "M"});
    model->setAlert(std::nullopt);
    // One for showing the alert and one for clearing it. The equal alert between them is compared
    // by its texts, not by which object it is.
    EXPECT_EQ(alert.count(), 2);

    QSignalSpy hub(&model.get()->hubs(), &HubsFeature::hubSelectionChanged);
    model->hubs().setHubSelection({{SidebarItem::caches, {"a"}}});
    // Built anew with the same contents, so the comparison has to be by value to keep this quiet.
    model->hubs().setHubSelection({{SidebarItem::caches, {"a"}}});
    EXPECT_EQ(hub.count(), 1);
    // The spy has gone on collecting since the access change, but later entries are appended, so
    // entry 0 is still that change.
    EXPECT_EQ(AppModel::propertyName(will.at(0).at(0).toInt()), "access");
}

// Each model numbers its properties from its own first number: no two properties of the model and
// its features share a number, and every number names its property.
TEST(AppModel, EveryObservedPropertyHasANumberOfItsOwn) {
    // Maps a number to the name that claimed it first, across all the models visited.
    std::map<int, std::string> seen;
    // The pointer serves to pass the model's type and is not read; the numbers and names come from
    // the type's static members.
    const auto add = [&seen]<class Model>(const Model*) {
        for (int place = 0; place < Model::propertyCount; ++place) {
            // Numbers run on without gaps from the model's first one: a first number of 10 and
            // three properties give 10, 11 and 12. Two models clash when the first number of one
            // falls inside the range of another.
            const int id = Model::firstPropertyID + place;
            const auto name = std::string(Model::propertyNames[static_cast<std::size_t>(place)]);
            // emplace leaves an existing entry alone and reports false, so on a clash the message
            // can still name the earlier holder.
            EXPECT_TRUE(seen.emplace(id, name).second) << name << " and " << seen[id] << " share " << id;
            EXPECT_EQ(AppModel::propertyName(id), name);
        }
    };
    AppModel::forEachObservedModel(add);
    // The total over all observed models. It has to be adjusted when a property is added or
    // removed, and it also catches a model dropped from forEachObservedModel.
    EXPECT_EQ(seen.size(), 57u);
    EXPECT_EQ(AppModel::propertyName(HubsFeature::propertyID(HubsFeature::Property::hubSelection)), "hubSelection");
    // A number that belongs to no property gives an empty name.
    EXPECT_EQ(AppModel::propertyName(-1), "");
}

// The counterpart of the equality test: these properties notify on every assignment or change in
// place, even when nothing differs. Code listening to them must cope with notifications that bring
// no news.
TEST(AppModel, PropertiesWithoutEqualityAndChangesInPlaceAlwaysNotify) {
    Harness harness;
    auto model = harness.model();
    QSignalSpy document(&model->scan(), &ScanFeature::documentChanged);
    model->scan().setDocument(nullptr);
    model->scan().setDocument(nullptr);
    // A fresh model has no document, so both assignments put null in place of null and are
    // announced all the same.
    EXPECT_EQ(document.count(), 2);

    QSignalSpy review(&model->cleanup(), &CleanupFeature::reviewChanged);
    model->cleanup().setReview(CleanupReview{});
    // The review must be set first, since the function dereferences it. Assigning the revision to
    // itself changes nothing, yet this call adds the second of the two notifications.
    model->cleanup().mutateReview([](std::optional<CleanupReview>& r) { r->revision = r->revision; });
    EXPECT_EQ(review.count(), 2);

    QSignalSpy sheet(&model->itemSheet(), &ItemSheetFeature::sheetChanged);
    // The function leaves the sheet untouched; the call alone brings the notification.
    model->itemSheet().mutateSheet([](std::optional<ItemSheet>&) {});
    EXPECT_EQ(sheet.count(), 1);

    QSignalSpy live(&model->scan(), &ScanFeature::liveChanged);
    model->scan().setLive(std::nullopt);
    EXPECT_EQ(live.count(), 1);
}

// Storing and notifying are separate steps: an assignment is written even when the value is
// unchanged, while the signal needs a change.
TEST(AppModel, PersistedSettingsAreWrittenAfterEveryAssignment) {
    Harness harness;
    auto model = harness.model();
    QSignalSpy inspector(&model->mapTools(), &MapToolsFeature::showsInspectorChanged);
    model->mapTools().setShowsInspector(false);  // unchanged: written, nobody notified
    EXPECT_EQ(inspector.count(), 0);
    EXPECT_EQ(harness.defaults().boolValue("showsInspector"), false);
    model->mapTools().setShowsInspector(true);
    EXPECT_EQ(inspector.count(), 1);
    EXPECT_EQ(harness.defaults().boolValue("showsInspector"), true);

    model->mapTools().setMapStyle(visualizer::MapStyle::sunburst);
    model->mapTools().setShowsList(true);
    model->mapTools().setMapColoring(MapColoring::growth);
    model->mapTools().setSizeMode(SizeMode::freeable);
    // Opened after the assignments, and without running the executors, so the values must have
    // been written during the assignments themselves.
    const auto stored = harness.defaults();
    EXPECT_EQ(stored.stringValue("mapStyle"), "sunburst");
    EXPECT_EQ(stored.boolValue("overviewShowsList"), true);
    EXPECT_EQ(stored.stringValue("mapColoring"), "growth");
    EXPECT_EQ(stored.stringValue("sizeMode"), "freeable");

    // Growth colouring and the freeable size are written but never restored.
    auto next = harness.model();
    // These fall back to the defaults, just as SettingsReadTable expects for the stored words
    // "growth" and "freeable". The style and the list, checked below, do come back.
    EXPECT_EQ(next->mapTools().mapColoring(), MapColoring::kind);
    EXPECT_EQ(next->mapTools().sizeMode(), SizeMode::allocated);
    EXPECT_EQ(next->mapTools().mapStyle(), visualizer::MapStyle::sunburst);
    EXPECT_TRUE(next->mapTools().showsList());
}

TEST(AppModel, ASettingThatCannotBeStoredIsShownOnce) {
    Harness harness;
    // A file where the settings' folder belongs: no user, root included, can write there.
    std::ofstream(harness.folder.path() + "/blocked") << "a file where the settings' folder belongs";
    // Opening the suite succeeds even though its folder cannot be made; the trouble appears when a
    // setting is written.
    auto defaults = *platform::UserDefaults::suite("org.example.Pardle", harness.folder.path() + "/blocked/config");
    // Made directly instead of through harness.model(), which would use the writable suite in the
    // harness's folder.
    AppModel model(SnapshotStore{harness.folder.path() + "/Scans"}, defaults, std::nullopt, harness.environment());
    EXPECT_FALSE(model.alert());
    model.mapTools().setMapStyle(visualizer::MapStyle::sunburst);
    EXPECT_EQ(model.mapTools().mapStyle(), visualizer::MapStyle::sunburst);  // applies all the same
    ASSERT_TRUE(model.alert());
    EXPECT_EQ(model.alert()->title, "Couldn't Store the Setting");
    // Compares the beginning alone, because the rest of the message gives the particular cause.
    EXPECT_TRUE(
        model.alert()->message.starts_with("The change applies until the app quits, but it couldn't be kept "
                                           "(couldn't "))
        << model.alert()->message;
    // Further settings that fail the same way are not shown again.
    model.setAlert(std::nullopt);
    // These settings are stored through three different objects: the map tools, the settings
    // feature and the model. The alert was cleared just before, so one raised by any of them would
    // show up here.
    model.mapTools().setShowsList(true);
    model.settings().setAppearance(AppAppearance::dark);
    model.updateHistorySettings(history::HistorySettings{});
    EXPECT_FALSE(model.alert());
}

// Assigning the size mode has effects beyond its signal: tables are built and the search is run
// again, even if the mode is the one already set.
TEST(AppModel, SizeModeStepRebuildsTablesAndSearchesEvenWhenUnchanged) {
    Harness harness;
    auto model = harness.model();
    model->scan().setDocument(smallDocument(1));
    model->mapTools().setSearchText("report");
    harness.runAll();
    // The search for "report" has finished by now, so the count taken here isolates what the size
    // mode adds.
    const int searchesBefore = harness.searches;
    QSignalSpy mode(&model->mapTools(), &MapToolsFeature::sizeModeChanged);
    QSignalSpy tables(&model->scan(), &ScanFeature::tablesChanged);
    // Allocated is the default, so this changes nothing and sizeModeChanged stays silent, as the
    // first expectation below checks.
    model->mapTools().setSizeMode(SizeMode::allocated);
    harness.runAll();
    EXPECT_EQ(mode.count(), 0);
    // Counted from the start of the test, so it also shows that setting a document built no tables
    // by itself.
    EXPECT_EQ(harness.tableBuilds, 1);
    EXPECT_EQ(tables.count(), 1);
    EXPECT_EQ(harness.searches, searchesBefore + 1);
    EXPECT_EQ(model->scan().tables().at(SidebarItem::systemData).total, 2u);

    // Without a document the tables are emptied at once.
    model->scan().setDocument(nullptr);
    // No executor is run before the check, so the emptying has to happen within this call.
    model->rebuildTables();
    EXPECT_TRUE(model->scan().tables().empty());
}

TEST(AppModel, SearchTextStepSearchesOnlyChangedText) {
    Harness harness;
    auto model = harness.model();
    model->scan().setDocument(smallDocument(1));
    // The search text is empty to begin with, so this is no change and starts no search.
    model->mapTools().setSearchText("");
    harness.runAll();
    EXPECT_EQ(harness.searches, 0);
    model->mapTools().setSearchText("notes");
    // The flag goes up with the assignment, before the pause has passed or any work has run, and
    // goes down when the results arrive.
    EXPECT_TRUE(model->mapTools().isSearching());
    harness.runAll();
    EXPECT_EQ(harness.searches, 1);
    EXPECT_FALSE(model->mapTools().isSearching());
    ASSERT_EQ(model->mapTools().searchResults().size(), 1u);
    EXPECT_EQ(model->mapTools().searchResults()[0].name, "notes");
    model->mapTools().setSearchText("notes");
    harness.runAll();
    // Still 1: the repeated text was dropped before it reached the search callback.
    EXPECT_EQ(harness.searches, 1);

    // A newer search wins over one still running; blank text clears at once.
    model->mapTools().setSearchText("first");
    harness.clock->advance(MapToolsFeature::searchPause);
    // Takes a single background step and leaves the main executor alone, so "first" is still
    // unfinished when "second" arrives. Its late results must not replace the newer ones.
    harness.background->runOne();
    model->mapTools().setSearchText("second");
    harness.runAll();
    EXPECT_EQ(model->mapTools().searchResults()[0].name, "second");
    // Spaces and line breaks alone count as blank. The checks follow without runAll, so the
    // results and the flag must be cleared by the assignment.
    model->mapTools().setSearchText("  \n");
    EXPECT_TRUE(model->mapTools().searchResults().empty());
    EXPECT_FALSE(model->mapTools().isSearching());
}

// A screen view is recorded when the section changes to a page, under that page's name. Setting
// the page already shown or going to no page records nothing.
TEST(AppModel, SectionStepRecordsScreenViews) {
    Harness harness;
    auto model = harness.model();
    model->setSection(SidebarItem::overview);  // the page already shown
    model->setSection(std::nullopt);
    model->setSection(SidebarItem::largeFiles);  // from no page to a page
    model->setSection(SidebarItem::systemData);
    // Four assignments leave two names: the first repeats the current page and the second leaves
    // for none.
    EXPECT_EQ(harness.screenViews, (std::vector<std::string>{"largeFiles", "systemData"}));
    harness.usageOn = false;
    model->setSection(SidebarItem::overview);
    // The section does change here, but the usage setting is asked at that moment and is off, so
    // the count stays at 2.
    EXPECT_EQ(harness.screenViews.size(), 2u);
}

TEST(AppAlertTexts, ScanFailure) {
    using scanner::ScanError;
    // The texts name an item by the last part of its path, and a closing slash does not count:
    // "/mnt/share/" gives "share". The two permission errors, EACCES and EPERM, share a text,
    // while ENOENT suggests that the item has moved or been deleted.
    const std::vector<std::pair<ScanError, std::string>> cases = {
        {ScanError::cancelled(), "The scan was stopped."},
        {ScanError::notADirectory("/data/file.txt"), "\u201Cfile.txt\u201D isn't a folder."},
        {ScanError::networkVolume("/mnt/share/"),
         "\u201Cshare\u201D is on a network volume. Network volumes aren't scanned."},
        {ScanError::cannotOpen({"open", "/root", EACCES}), "The system didn't allow the app to open \u201Croot\u201D."},
        {ScanError::cannotOpen({"open", "/root", EPERM}), "The system didn't allow the app to open \u201Croot\u201D."},
        {ScanError::cannotOpen({"open", "/gone", ENOENT}),
         "\u201Cgone\u201D couldn't be opened. It may have been moved or deleted."},
    };
    for (const auto& [error, message] : cases) {
        EXPECT_EQ(AppAlert::scanFailure(error), (AppAlert{"Couldn't Scan", message})) << message;
    }
    EXPECT_EQ(AppAlert::scanFailureOther().message, "Something went wrong while scanning. Try again.");
}

TEST(PrivilegedHelperHandle, NoneUnderAFixtureRootWithoutOutsideServicesOrWithoutIdentifier) {
    const auto plain = AppPlaces::make(std::string("org.example.Pardle"), processEnvironment, {});
    const auto fixture =
        AppPlaces::make(std::string("org.example.Pardle"), processEnvironment, {"-FixtureRoot", "/fx"});
    // Each expectation breaks one condition and keeps the others, so each shows that its condition
    // alone is enough to withhold the handle: a fixture root, outside services off, no identifier
    // and an empty one.
    EXPECT_FALSE(PrivilegedHelper::live(fixture, true, "org.example.Pardle").has_value());
    EXPECT_FALSE(PrivilegedHelper::live(plain, false, "org.example.Pardle").has_value());
    EXPECT_FALSE(PrivilegedHelper::live(plain, true, std::nullopt).has_value());
    EXPECT_FALSE(PrivilegedHelper::live(plain, true, std::string()).has_value());
}

// A program whose identity names its team gets a handle: the daemon and a client for the helper of
// its identifier, with no rights held yet and the administrator prompt. The identity is read once
// per process, so the program runs again with it in place.
TEST(PrivilegedHelperHandle, MadeForAnIdentifierWithoutAFixtureRoot) {
    // Tells the two runs apart. The outer run sets this variable for the program it starts;
    // without it that program would take the outer path too and start yet another.
    constexpr const char* inner = "PARDLE_PRIVILEGED_HELPER_HANDLE_INNER";
    if (std::getenv(inner)) {
        const auto plain = AppPlaces::make(std::string("org.example.Pardle"), processEnvironment, {});
        auto handle = PrivilegedHelper::live(plain, true, "org.example.Pardle");
        ASSERT_TRUE(handle.has_value());
        EXPECT_EQ(handle->daemon.appIdentifier(), "org.example.Pardle");
        ASSERT_TRUE(handle->client.connection());
        // The service name is the identifier with ".helper" added.
        EXPECT_EQ(handle->client.connection()->serviceName(), "org.example.Pardle.helper");
        // The team comes from the identity file that the outer run wrote, so finding it here shows
        // that the file was read and reached the requirement on the connection.
        EXPECT_NE(handle->client.connection()->requirement().find("\"AB12CD34EF\""), std::string::npos);
        EXPECT_EQ(handle->client.prompt(),
                  "Enter an administrator's name and password to change items that belong to the system or another "
                  "user.");
        ASSERT_TRUE(handle->client.authorization());
        EXPECT_FALSE(handle->client.authorization()->externalForm().has_value());
        // Under a fixture root the same program has none.
        const auto fixture =
            AppPlaces::make(std::string("org.example.Pardle"), processEnvironment, {"-FixtureRoot", "/fx"});
        EXPECT_FALSE(PrivilegedHelper::live(fixture, true, "org.example.Pardle").has_value());
        // The inner run ends here, before the part that writes the identity file and starts a
        // program.
        return;
    }
    // Without root the file could not belong to root, so the test is skipped instead of failing.
    if (::geteuid() != 0) GTEST_SKIP() << "the identity must belong to root";
    const auto manifest = platform::ownIdentityManifestPath();
    ASSERT_TRUE(manifest.has_value());
    // The identity file lies beside the program under the same name plus ".identity". Cutting that
    // ending off gives the program to run: "/x/tests.identity" becomes "/x/tests".
    const std::string program = manifest->substr(0, manifest->size() - std::string(".identity").size());
    // The temporary stream is closed at the end of this statement, so the whole text is in the
    // file before the child process starts.
    std::ofstream(*manifest) << R"({"identifier":"org.example.Pardle","teamIdentifier":"AB12CD34EF"})";
    // Sets the mode outright, whatever the process's umask made of it: the owner may write, others
    // may just read.
    ASSERT_EQ(::chmod(manifest->c_str(), 0644), 0);
    const pid_t child = ::fork();
    // The variable is set after the fork, so the outer run's own environment stays as it was. If
    // the program cannot be started, the child leaves with 127 at once instead of carrying on with
    // the remaining tests as a second copy.
    if (child == 0) {
        ::setenv(inner, "1", 1);
        // Limits the inner run to this one test. The name must follow the test's own name if that
        // changes, or the filter would match nothing.
        const std::string filter = "--gtest_filter=PrivilegedHelperHandle.MadeForAnIdentifierWithoutAFixtureRoot";
        ::execl(program.c_str(), program.c_str(), filter.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    const bool waited = ::waitpid(child, &status, 0) == child;
    ::unlink(manifest->c_str());
    // Checked after the identity file has been removed, so a failure here does not leave it behind
    // for later runs.
    ASSERT_TRUE(waited);
    // The inner run's failed assertions show up as a non-zero exit status, and a program that
    // could not start as 127. A child ended by a signal fails the first half of the condition.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

}  // namespace
}  // namespace app
