// The access page, the onboarding, the access issues rows, the previewer's rules, the path bar and
// the settings panes, as plain values over a model with manual executors and clock.

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/applications/ApplicationsFeature.h"
#include "app/core/Preview.h"
#include "app/map/MapPagePresenter.h"
#include "app/panel-agent/PanelAgentFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/settings/AccessGuidance.h"
#include "app/settings/SettingsFeature.h"
#include "app/settings/SettingsPanes.h"
#include "app/shell/SettingsWindow.h"
#include "app/snapshots/SnapshotsFeature.h"
#include "app/testing/WindowModelHarness.h"
#include "support/NumberFormat.h"

namespace app {
namespace {

using Action = FullDiskAccessPage::Action;
using Button = FullDiskAccessPage::Button;
using Reason = node_model::ScanIssue::Reason;
using IssueKind = AccessIssuesView::Kind;
using testing::WindowModelHarness;

/// The harness's model with some seams filled.
std::unique_ptr<AppModel> modelWith(WindowModelHarness& harness,
                                    const std::function<void(AppModelEnvironment&)>& fill) {
    AppModelEnvironment environment;
    environment.mainExecutor = harness.main;
    environment.backgroundExecutor = harness.background;
    environment.clock = harness.clock;
    environment.places = AppPlaces::make(std::string("org.example.Pardle"), processEnvironment, {});
    environment.bundleIdentifier = "org.example.Pardle";
    fill(environment);
    return std::make_unique<AppModel>(SnapshotStore{harness.folder.path() + "/Scans"}, harness.defaults(), std::nullopt,
                                      std::move(environment));
}

TEST(FullDiskAccessPageTest, ButtonsFollowAccessAndDocument) {
    struct Case {
        FullDiskAccessStatus access;
        bool hasDocument;
        bool canOpenSettings;
        bool granted;
        Button cancel;
        std::optional<Button> defaultButton;
    };
    const Button scanWithout{"Scan Without Full Disk Access", Action::finishWithScan};
    const Button notNow{"Not Now", Action::finishWithoutScan};
    const Button scanDisk{"Scan System Disk", Action::finishWithScan};
    const Button openSettings{"Open Settings", Action::openSettings};
    const Case cases[] = {
        {FullDiskAccessStatus::granted, false, true, true, scanWithout, scanDisk},
        {FullDiskAccessStatus::granted, true, true, true, notNow, scanDisk},
        {FullDiskAccessStatus::denied, false, true, false, scanWithout, openSettings},
        {FullDiskAccessStatus::denied, true, true, false, notNow, openSettings},
        {FullDiskAccessStatus::unknown, false, true, false, scanWithout, openSettings},
        {FullDiskAccessStatus::unknown, true, true, false, notNow, openSettings},
        // Where the system has no access settings page, the button that would open it is left out.
        {FullDiskAccessStatus::denied, false, false, false, scanWithout, std::nullopt},
        {FullDiskAccessStatus::unknown, true, false, false, notNow, std::nullopt},
        {FullDiskAccessStatus::granted, true, false, true, notNow, scanDisk},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.access) << c.hasDocument << c.canOpenSettings);
        const auto page = FullDiskAccessPage::make(c.access, c.hasDocument, c.canOpenSettings);
        EXPECT_EQ(page.granted, c.granted);
        EXPECT_EQ(page.cancel, c.cancel);
        EXPECT_EQ(page.defaultButton, c.defaultButton);
    }
}

TEST(FullDiskAccessPageTest, ActionsEndThePageOrOpenTheSettings) {
    WindowModelHarness harness;
    auto model = harness.model();
    model->settings().setOnboardingPages({OnboardingPage::fullDiskAccess, OnboardingPage::menuBar});
    model->settings().setShowsOnboarding(true);
    model->scan().setDocument(WindowModelHarness::document());

    // Without an opener the model has nothing to open, and the page says so by leaving the button out.
    EXPECT_FALSE(FullDiskAccessPage::of(model->settings(), model->scan()).defaultButton);
    FullDiskAccessPage::perform(model->settings(), Action::openSettings);
    EXPECT_EQ(model->settings().onboardingPages().size(), 2u);

    FullDiskAccessPage::perform(model->settings(), Action::finishWithoutScan);
    EXPECT_EQ(model->settings().onboardingPages(), std::vector<OnboardingPage>{OnboardingPage::menuBar});
    EXPECT_TRUE(model->settings().showsOnboarding());
    EXPECT_EQ(harness.defaults().boolValue("onboardingSeen"), true);
    EXPECT_EQ(model->scan().activity(), Activity::idle);

    // Ending it with a scan starts the scan of the scan root at once.
    model->settings().setOnboardingPages({OnboardingPage::fullDiskAccess});
    FullDiskAccessPage::perform(model->settings(), Action::finishWithScan);
    EXPECT_TRUE(model->settings().onboardingPages().empty());
    EXPECT_FALSE(model->settings().showsOnboarding());
    EXPECT_EQ(model->scan().activity(), Activity::scanning);
    ASSERT_TRUE(model->scan().live());
    EXPECT_EQ(model->scan().live()->path, model->environment().places.scanRoot);
}

TEST(OnboardingTest, ThePageShownIsTheFirstListedAndOnlyTheAccessPageMayBeDismissed) {
    using P = OnboardingPage;
    const std::pair<std::vector<P>, P> cases[] = {
        {{}, P::fullDiskAccess},
        {{P::fullDiskAccess}, P::fullDiskAccess},
        {{P::fullDiskAccess, P::menuBar}, P::fullDiskAccess},
        {{P::menuBar}, P::menuBar},
    };
    for (const auto& [pages, shown] : cases) EXPECT_EQ(shownOnboardingPage(pages), shown);
    EXPECT_TRUE(isOnboardingDismissable(P::fullDiskAccess));
    EXPECT_FALSE(isOnboardingDismissable(P::menuBar));
}

TEST(OnboardingTest, ContinueMarksThePanelPageSeenAndTurnsTheAgentOnOnlyWhenAsked) {
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on);
        WindowModelHarness harness;
        auto environment_calls = std::make_shared<std::vector<bool>>();
        // The agent services' seam, as the program fills it.
        auto model = modelWith(harness, [environment_calls](AppModelEnvironment& environment) {
            environment.panelAgent.setAgentEnabled = [environment_calls](AppCore&, bool value) {
                environment_calls->push_back(value);
            };
        });
        model->settings().setOnboardingPages({OnboardingPage::menuBar});
        model->settings().setShowsOnboarding(true);
        continueMenuBarOnboarding(model->settings(), on);
        EXPECT_TRUE(model->settings().onboardingPages().empty());
        EXPECT_FALSE(model->settings().showsOnboarding());
        EXPECT_EQ(harness.defaults().boolValue("menuBarOnboardingSeen"), true);
        EXPECT_EQ(*environment_calls, on ? std::vector<bool>{true} : std::vector<bool>{});
    }
}

/// A scan of "/Users/bob" with issues in a stored order that is not the nodes' order.
struct IssuesFixture {
    std::shared_ptr<ScanDocument> document;
    NodeID mail, volume, photos, odd, backups;

    IssuesFixture() {
        using namespace rules::testing;
        node_model::DiskScan scan{
            buildTree("/Users/bob", {dir("Library/Mail"), dir("Library/Photos"), dir("Volumes/Backup"),
                                     dir("odd\xFFname"), dir("Library/Backups")}),
            {}};
        auto made = ScanDocument::make(std::move(scan), makeMatcher({}), 1, support::Date{});
        const auto& tree = made.scan.tree;
        mail = *tree.nodeAtPath("/Users/bob/Library/Mail");
        photos = *tree.nodeAtPath("/Users/bob/Library/Photos");
        volume = *tree.nodeAtPath("/Users/bob/Volumes/Backup");
        odd = *tree.nodeAtPath("/Users/bob/odd\xFFname");
        backups = *tree.nodeAtPath("/Users/bob/Library/Backups");
        made.scan.info.issues = {
            {photos, Reason::needsPermission, std::nullopt},
            {volume, Reason::mountPoint, std::nullopt},
            {mail, Reason::permissionDenied, 13},
            {NodeID{static_cast<std::uint32_t>(tree.count() + 5)}, Reason::readError, std::nullopt},
            {odd, Reason::readError, 5},
            {backups, Reason::managedByMacOS, std::nullopt},
        };
        document = std::make_shared<ScanDocument>(std::move(made));
    }
};

TEST(AccessIssuesRowsTest, RowsKeepTheIssueOrderAndWordTheReasonForTheAccess) {
    IssuesFixture fixture;
    const auto denied =
        AccessIssuesView::rows(fixture.document.get(), FullDiskAccessStatus::denied, IssueKind::unreadable);
    // The issue whose node is outside the tree gives no row; the others keep their stored order.
    ASSERT_EQ(denied.size(), 3u);
    EXPECT_EQ(denied[0], (AccessIssuesView::Row{
                             fixture.photos, "~/Library/Photos", "/Users/bob/Library/Photos",
                             std::string(scanIssueTitle(FullDiskAccessStatus::denied, Reason::needsPermission))}));
    EXPECT_EQ(denied[1].node, fixture.mail);
    EXPECT_EQ(denied[1].reason, "Needs Full Disk Access");
    // A name that is not UTF-8 is repaired for display; the full path keeps the bytes.
    EXPECT_EQ(denied[2].path, "~/odd\xEF\xBF\xBDname");
    EXPECT_EQ(denied[2].fullPath, "/Users/bob/odd\xFFname");

    const auto granted =
        AccessIssuesView::rows(fixture.document.get(), FullDiskAccessStatus::granted, IssueKind::unreadable);
    EXPECT_EQ(granted[1].reason, "Permission denied");
    // unknown counts as not granted.
    EXPECT_EQ(
        AccessIssuesView::rows(fixture.document.get(), FullDiskAccessStatus::unknown, IssueKind::unreadable)[1].reason,
        "Needs Full Disk Access");

    const auto skipped =
        AccessIssuesView::rows(fixture.document.get(), FullDiskAccessStatus::granted, IssueKind::skipped);
    ASSERT_EQ(skipped.size(), 2u);
    EXPECT_EQ(skipped[0].node, fixture.volume);
    EXPECT_EQ(skipped[0].path, "~/Volumes/Backup");
    EXPECT_EQ(skipped[1].node, fixture.backups);
}

TEST(AccessIssuesRowsTest, WithoutAScanBothListsAreEmpty) {
    WindowModelHarness harness;
    auto model = harness.model();
    for (const IssueKind kind : {IssueKind::unreadable, IssueKind::skipped})
        EXPECT_TRUE(AccessIssuesView::rows(model->scan(), model->settings(), kind).empty());
    EXPECT_EQ(AccessIssuesView::segmentTitle(IssueKind::unreadable, 0), "Couldn't Read (0)");
    EXPECT_EQ(AccessIssuesView::segmentTitle(IssueKind::skipped, 12), "Skipped on Purpose (12)");
    // Counts in the user's locale.
    EXPECT_EQ(AccessIssuesView::segmentTitle(IssueKind::skipped, 1200),
              "Skipped on Purpose (" + support::formatCount(1200) + ")");
}

TEST(AccessIssuesTextsTest, WithAccessGrantedNothingPointsToAMacSettingAndWithoutItTheMacTextStays) {
    // Words of settings and programs that exist only on the Mac.
    const std::vector<std::string> macWords = {"Full Disk Access", "Finder", "System Settings", "Quick Look", "macOS",
                                               "menu bar",         "Privacy"};
    const auto macWordIn = [&macWords](const std::string& text) -> std::string {
        for (const auto& word : macWords)
            if (text.find(word) != std::string::npos) return word;
        return {};
    };
    using F = FullDiskAccessStatus;
    // With access granted (always, on this system): the explanations, the reasons a scan gives
    // and the map page's banner.
    const auto unreadable = AccessIssuesView::explanation(IssueKind::unreadable, F::granted);
    EXPECT_EQ(macWordIn(unreadable), "") << unreadable;
    EXPECT_NE(unreadable.find("administrator"), std::string::npos) << "it says what opens the folders";
    EXPECT_EQ(macWordIn(AccessIssuesView::explanation(IssueKind::skipped, F::granted)), "");
    for (const Reason reason : {Reason::permissionDenied, Reason::hiddenOrRemoved, Reason::readError,
                                Reason::mountPoint, Reason::firmlinkDuplicate, Reason::managedByMacOS})
        EXPECT_EQ(macWordIn(std::string(scanIssueTitle(F::granted, reason))), "") << static_cast<int>(reason);
    for (const std::int64_t problems : {1, 3}) {
        const auto banner = accessBanner(true, Activity::idle, F::granted, problems);
        ASSERT_TRUE(banner);
        EXPECT_EQ(macWordIn(banner->text), "") << banner->text;
        EXPECT_FALSE(banner->showsAllowAccess);
    }
    // Without access the explanation keeps pointing to Full Disk Access; the skipped list's
    // explanation doesn't depend on access.
    for (const F access : {F::denied, F::unknown}) {
        EXPECT_EQ(macWordIn(AccessIssuesView::explanation(IssueKind::unreadable, access)), "Full Disk Access");
        EXPECT_EQ(AccessIssuesView::explanation(IssueKind::skipped, access),
                  AccessIssuesView::explanation(IssueKind::skipped, F::granted));
    }
}

TEST(AccessIssuesRowsTest, TheSelectionIsSharedAndRevealsOnlyInTheListThatHoldsIt) {
    IssuesFixture fixture;
    const auto unreadable =
        AccessIssuesView::rows(fixture.document.get(), FullDiskAccessStatus::denied, IssueKind::unreadable);
    const auto skipped =
        AccessIssuesView::rows(fixture.document.get(), FullDiskAccessStatus::denied, IssueKind::skipped);
    EXPECT_EQ(AccessIssuesView::pathToReveal(unreadable, fixture.mail), "/Users/bob/Library/Mail");
    EXPECT_EQ(AccessIssuesView::pathToReveal(skipped, fixture.mail), std::nullopt);
    EXPECT_EQ(AccessIssuesView::pathToReveal(skipped, std::nullopt), std::nullopt);
}

TEST(PreviewControllerTest, RequestsOpenSwitchCloseOrAreIgnored) {
    using Step = PreviewController::Step;
    const QuickLookRequest a1{"file:///a", "1"}, a2{"file:///a", "2"}, b3{"file:///b", "3"}, a4{"file:///a", "4"};
    const PreviewController::Panel hidden{false, false}, mine{true, true}, other{true, false};
    struct Call {
        std::optional<QuickLookRequest> request;
        bool sheet;
        PreviewController::Panel panel;
        Step step;
        std::optional<std::string> url;
    };
    const std::vector<Call> calls = {
        {std::nullopt, false, hidden, Step::none, std::nullopt},
        {a1, false, hidden, Step::open, "file:///a"},
        {a1, false, mine, Step::none, "file:///a"},    // the same request again does nothing
        {a2, false, mine, Step::close, "file:///a"},   // the same URL asked again closes
        {a4, false, hidden, Step::open, "file:///a"},  // and opens again once closed
        {b3, false, mine, Step::switchItem, "file:///b"},
        {a2, true, mine, Step::none, "file:///b"},    // a window with a sheet leaves it to the sheet
        {a1, false, other, Step::open, "file:///a"},  // served by the other host: this one opens
    };
    PreviewController controller;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& c = calls[i];
        EXPECT_EQ(controller.present(c.request, c.sheet, c.panel), c.step);
        EXPECT_EQ(controller.url(), c.url);
    }
    // The request a sheet kept from this host counts as handled all the same.
    EXPECT_EQ(controller.handled(), "1");
}

TEST(PreviewControllerTest, AHostMadeWhileARequestIsSetDoesNotOpenForIt) {
    const QuickLookRequest old{"file:///a", "9"};
    PreviewController controller(old);
    EXPECT_EQ(controller.present(old, false, {}), PreviewController::Step::none);
    EXPECT_EQ(controller.present(QuickLookRequest{"file:///a", "10"}, false, {}), PreviewController::Step::open);
}

TEST(PathBarTest, ComponentsCarryExactURLsAndRepairedTitles) {
    using C = PathBarComponent;
    const std::pair<std::string, std::vector<C>> cases[] = {
        {"file:///", {{"/", "file:///"}}},
        {"file:///home/bob/a%20b.txt",
         {{"/", "file:///"},
          {"home", "file:///home/"},
          {"bob", "file:///home/bob/"},
          {"a b.txt", "file:///home/bob/a%20b.txt"}}},
        {"file:///home/bob/Photos/",
         {{"/", "file:///"},
          {"home", "file:///home/"},
          {"bob", "file:///home/bob/"},
          {"Photos", "file:///home/bob/Photos/"}}},
        {"file:///d/caf%E9/x",
         {{"/", "file:///"},
          {"d", "file:///d/"},
          {"caf\xEF\xBF\xBD", "file:///d/caf%E9/"},
          {"x", "file:///d/caf%E9/x"}}},
        {"https://example.org/a", {}},
        {"file://server/share", {}},
    };
    for (const auto& [url, components] : cases) EXPECT_EQ(pathBarComponents(url), components) << url;
    EXPECT_EQ(pathOfFileURL("file:///d/caf%E9/%2x%"), "/d/caf\xE9/%2x%");
    EXPECT_EQ(pathOfFileURL("file://localhost/tmp"), "/tmp");
}

TEST(PreviewTextTest, TextIsUTF8WithoutNulBytes) {
    const std::tuple<std::string, bool, bool> cases[] = {
        {"", false, false},           {"hello\n", false, true},      {std::string("a\0b", 3), false, false},
        {"caf\xC3\xA9", false, true}, {"caf\xC3", false, false},  // a broken file
        {"caf\xC3", true, true},                                  // a character cut by the end of the read
        {"caf\xE2\x82", true, true},  {"\xFF\xFE\x00", true, false}, {"\x80\x80\x80\x80", true, false},
    };
    for (const auto& [head, truncated, text] : cases) EXPECT_EQ(looksLikeText(head, truncated), text) << head;
}

TEST(GeneralSettingsPaneTest, ReportRowsAndTheirExplanation) {
    WindowModelHarness harness;
    const auto defaults = harness.defaults();
    struct Case {
        ReportChannels channels;
        std::string crash, usage;
        bool explained;
    };
    const Case cases[] = {
        {{std::nullopt, std::nullopt, true, false}, "Not sent by this build", "Not sent by this build", false},
        {{"reports.example.org", std::nullopt, true, false},
         "Sent to reports.example.org",
         "Not sent by this build",
         true},
        {{"reports.example.org", "stats.example.org", true, false},
         "Sent to reports.example.org",
         "Sent to stats.example.org",
         true},
        {{"reports.example.org", "stats.example.org", false, false},
         "Not sent by this build",
         "Not sent by this build",
         false},
        {{"reports.example.org", "stats.example.org", true, true},
         "Not sent by this build",
         "Not sent by this build",
         false},
    };
    for (const auto& c : cases) {
        const auto pane = GeneralSettingsPane::make(defaults, c.channels, "Pardle");
        ASSERT_EQ(pane.reports.size(), 2u);
        EXPECT_EQ(pane.reports[0], (GeneralSettingsPane::Row{"Crash and error reports", c.crash}));
        EXPECT_EQ(pane.reports[1], (GeneralSettingsPane::Row{"Usage statistics", c.usage}));
        // What is sent is explained; when nothing is, the pane says so.
        ASSERT_TRUE(pane.reportsExplanation);
        EXPECT_EQ(*pane.reportsExplanation == "Pardle sends nothing: no reports and no statistics leave your computer.",
                  !c.explained)
            << c.crash;
    }
    // The explanation names only what is sent.
    const auto crashOnly = GeneralSettingsPane::make(defaults, {"reports.example.org", std::nullopt, true, false}, "P");
    EXPECT_EQ(crashOnly.reportsExplanation->find("usage"), std::string::npos);
    // A test run of this very program sends nothing.
    auto model = harness.model();
    EXPECT_EQ(GeneralSettingsPane::make(defaults, ReportChannels::of(*model), "P").reports[0].value,
              "Not sent by this build");
}

TEST(GeneralSettingsPaneTest, UnknownStoredChoicesReadAsTheDefaults) {
    WindowModelHarness harness;
    auto defaults = harness.defaults();
    const ReportChannels none;
    EXPECT_EQ(GeneralSettingsPane::make(defaults, none, "P").appearance, AppAppearance::system);
    ASSERT_TRUE(defaults.set("appearance", platform::PlistValue{std::string("sepia")}));
    ASSERT_TRUE(defaults.set("mapPaletteStyle", platform::PlistValue{std::int64_t{3}}));
    auto pane = GeneralSettingsPane::make(defaults, none, "P");
    EXPECT_EQ(pane.appearance, AppAppearance::system);
    EXPECT_EQ(pane.palette, MapPaletteStyle::standard);
    EXPECT_FALSE(pane.updates.checks);
    EXPECT_EQ(pane.updates.text, "P gets its updates from the package manager that installed it.");

    auto model = harness.model();
    model->settings().setPaletteStyle(MapPaletteStyle::colorBlindSafe);
    EXPECT_EQ(harness.defaults().stringValue("mapPaletteStyle"), "colorBlindSafe");
    EXPECT_EQ(GeneralSettingsPane::make(harness.defaults(), none, "P").palette, MapPaletteStyle::colorBlindSafe);
}

TEST(MenuBarSettingsPaneTest, RowsFollowTheAgentStatus) {
    using S = AgentState::Status;
    struct Case {
        S status;
        bool on, approval, enabled;
    };
    const Case cases[] = {
        {S::running, true, false, true}, {S::off, false, false, false}, {S::needsApproval, true, true, false}};
    for (const auto& c : cases) {
        AgentState agent;
        agent.status = c.status;
        const auto pane = MenuBarSettingsPane::make(agent);
        EXPECT_EQ(pane.historyOn, c.on);
        EXPECT_EQ(pane.showsApprovalRow, c.approval);
        EXPECT_EQ(pane.controlsEnabled, c.enabled);
        EXPECT_FALSE(pane.showsHiddenItemNote);
    }
    // The problem and the hidden item show whatever the status.
    AgentState agent;
    agent.problem = "It failed";
    agent.isMenuBarItemHidden = true;
    const auto pane = MenuBarSettingsPane::make(agent);
    EXPECT_EQ(pane.problem, "It failed");
    EXPECT_TRUE(pane.showsHiddenItemNote);
}

TEST(MenuBarSettingsPaneTest, AChangedSwitchWritesAllSixKeysAndTellsTheAgentOnce) {
    WindowModelHarness harness;
    int told = 0;
    auto model = modelWith(harness, [&told](AppModelEnvironment& environment) {
        environment.panelAgent.historySettingsChanged = [&told] { ++told; };
    });
    QSignalSpy changed(&model.get()->panelAgent(), &PanelAgentFeature::agentChanged);
    auto settings = model->panelAgent().agent().settings;
    settings.growthAlerts = false;
    model->updateHistorySettings(settings);
    EXPECT_EQ(told, 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(model->panelAgent().agent().settings.growthAlerts);
    const auto defaults = harness.defaults();
    for (const auto key :
         {"menuBarShowsFreeSpace", "menuBarShowsLoad", "lowSpaceAlerts", "growthAlerts", "trashWatcher", "updateCheck"})
        EXPECT_TRUE(defaults.boolValue(key).has_value()) << key;
    EXPECT_EQ(history::HistorySettings::load(defaults), settings);
}

TEST(HelperSettingsPaneTest, TurnOffIsDisabledWhileAnyWorkNeedsTheHelper) {
    HelperState enabled;
    enabled.status = helper_client::HelperDaemon::Status::enabled;
    HelperState authorizing = enabled;
    authorizing.isAuthorizing = true;
    struct Case {
        const char* name;
        HelperState helper;
        bool turningOff;
        HelperWork work;
        bool enabled;
        const char* title;
    };
    const Case cases[] = {
        {"idle", enabled, false, {}, true, "Turn Off"},
        {"turning off", enabled, true, {}, false, "Turning Off…"},
        {"moving items", enabled, false, {true, false, false}, false, "Turn Off"},
        {"pending review", enabled, false, {false, true, false}, false, "Turn Off"},
        {"authorizing", authorizing, false, {}, false, "Turn Off"},
        {"snapshots", enabled, false, {false, false, true}, false, "Turn Off"},
    };
    for (const auto& c : cases) {
        const auto pane = HelperSettingsPane::make(c.helper, c.turningOff, c.work, false);
        EXPECT_EQ(pane.action, HelperSettingsPane::Action::turnOff) << c.name;
        EXPECT_EQ(pane.actionEnabled, c.enabled) << c.name;
        EXPECT_EQ(pane.actionTitle, c.title) << c.name;
        EXPECT_EQ(pane.statusText, "On");
    }
}

TEST(HelperSettingsPaneTest, EachStatusHasItsRowsAndUnavailableNamesTheRealCause) {
    using Status = helper_client::HelperDaemon::Status;
    using A = HelperSettingsPane::Action;
    HelperState failed;
    failed.status = Status::notRegistered;
    failed.setupError = "The system didn't register the helper. Try again.";
    auto pane = HelperSettingsPane::make(failed, false, {}, false);
    EXPECT_EQ(pane.statusText, "Not set up");
    EXPECT_EQ(pane.action, A::setUp);
    EXPECT_EQ(pane.note, failed.setupError);
    EXPECT_TRUE(pane.noteIsWarning);

    HelperState waiting;
    waiting.status = Status::waitingForApproval;
    EXPECT_EQ(HelperSettingsPane::make(waiting, false, {}, false).action, A::openStartupSettings);

    HelperState unavailable;
    EXPECT_EQ(HelperSettingsPane::make(unavailable, false, {}, false).note,
              "The helper isn't available in this build.");
    EXPECT_EQ(HelperSettingsPane::make(unavailable, false, {}, true).note,
              "The helper isn't installed. An administrator installs it with scripts/install-helper.sh from the "
              "app's source folder.");
    EXPECT_EQ(HelperSettingsPane::make(unavailable, false, {}, true).action, A::none);

    // The footer names local snapshots only where the volume has some.
    EXPECT_NE(helperFooter("Pardle", true).find("deletes local snapshots"), std::string::npos);
    EXPECT_NE(helperFooter("Pardle", true).find("Some caches, logs and local snapshots"), std::string::npos);
    EXPECT_EQ(helperFooter("Pardle", false).find("snapshot"), std::string::npos) << helperFooter("Pardle", false);
    EXPECT_NE(helperFooter("Pardle", false).find("empty the Trash, with an administrator"), std::string::npos);

    // A test run, a fixture root or a missing identifier keeps the helper away for their own reasons;
    // only a normal run of a program without an identity manifest (as this one) lacks the signature.
    struct Case {
        bool testRun;
        bool fixture;
        std::optional<std::string> identifier;
        bool lacks;
    };
    const Case cases[] = {{true, false, "org.example.Pardle", false},
                          {false, true, "org.example.Pardle", false},
                          {false, false, std::nullopt, false},
                          {false, false, "", false},
                          {false, false, "org.example.Pardle", true}};
    for (const auto& c : cases) {
        WindowModelHarness harness;
        auto model = modelWith(harness, [&c](AppModelEnvironment& environment) {
            environment.outsideServices = !c.testRun;
            if (c.fixture) environment.places.fixtureRoot = "/fixture";
            environment.bundleIdentifier = c.identifier;
        });
        EXPECT_EQ(HelperSettingsPane::lacksSignature(*model), c.lacks) << c.testRun << c.fixture;
    }
}

TEST(HelperSettingsPaneTest, WorkIsReadFromTheModel) {
    WindowModelHarness harness;
    auto model = harness.model();
    const auto work = [&] { return helperWork(model->cleanup(), model->applications(), model->snapshots()); };
    EXPECT_FALSE(work().isMovingItems || work().hasPendingReview || work().snapshotActivity);
    model->applications().setUninstallReview(UninstallReview::of("org.example.App"));
    EXPECT_TRUE(work().hasPendingReview);
    model->applications().setUninstallReview(UninstallReview::of("org.example.App", UninstallReview::Phase::running()));
    EXPECT_TRUE(work().isMovingItems);
    model->applications().setUninstallReview(std::nullopt);
    model->snapshots().mutateSnapshotPage([](SnapshotPage& page) { page.activity = SnapshotActivity::thinning(); });
    EXPECT_TRUE(work().snapshotActivity);
}

}  // namespace
}  // namespace app
