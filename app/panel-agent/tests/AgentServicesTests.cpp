// The application's side of the panel agent with a fake login item and fake running copies: the
// state it reads, turning it on and off, the restart after an update, the build comparison, the
// onboarding's panel page and the one shared history store.

#include <gtest/gtest.h>

#include "app/panel-agent/AgentServices.h"
#include "app/panel-agent/PanelAgentFeature.h"
#include "app/scan/ScanLocations.h"
#include "app/settings/AccessGuidance.h"
#include "app/settings/SettingsFeature.h"
#include "app/testing/ScanTestHarness.h"
#include "platform/Logger.h"
#include "platform/notices/NoticeCenter.h"
#include "platform/services/LoginItem.h"

namespace app::testing {
namespace {

using Status = AgentState::Status;

/// The agent's system as the tests set it: a fake login item, the running copies, the launches.
struct AgentFakes {
    std::shared_ptr<platform::FakeLoginItem> loginItem = std::make_shared<platform::FakeLoginItem>();
    // The bus names that runningAgentApps returns, such as ":1.7"; a test changes the list by
    // hand, as nothing here removes a copy that was asked to quit.
    std::vector<std::string> running;
    std::vector<std::string> launched;
    std::vector<std::string> terminated;
    // What the next launches return: no value is a successful start, a text is the error to show.
    std::optional<std::string> launchFailure;
    bool hidden = false;
    std::optional<std::string> build;
    std::shared_ptr<platform::NoticeCenter> notices = platform::makeInProcessNoticeCenter();

    // The seams capture this object, so it must outlive the model and stay where it is. They read
    // the fields when called, so a test may change the running copies, the hidden flag or the
    // launch failure later. The build is copied here and has to be set before the model is made.
    // The fakes are assigned after useAgentServices, so they are what the seams hold in the end.
    void fill(AppModelEnvironment& environment) {
        useAgentServices(environment, environment.panelAgent, notices);
        auto& seams = environment.panelAgent;
        seams.loginItem = loginItem;
        seams.runningAgentApps = [this] { return running; };
        seams.terminateAgentApp = [this](const std::string& copy) { terminated.push_back(copy); };
        seams.launchAgent = [this](const std::string& root) {
            launched.push_back(root);
            return launchFailure;
        };
        seams.isMenuBarItemHidden = [this] { return hidden; };
        seams.buildVersion = build;
    }
};

// Set the fixture root, the test-run flag and the build before calling model(), which reads them
// once. The model's seams point into the fakes, so a test declares the harness first and the model
// after it, which destroys them in the right order.
struct AgentHarness {
    ScanHarness scan;
    AgentFakes fakes;
    std::optional<std::string> fixtureRoot;
    bool runningTests = false;

    std::unique_ptr<AppModel> model() {
        auto environment = scan.environment();
        environment.places.fixtureRoot = fixtureRoot;
        fakes.fill(environment);
        // Applied after the fakes are in place, so a test run is checked against seams that would
        // otherwise work.
        if (runningTests) leaveOutUnderTestHost(environment);
        return std::make_unique<AppModel>(scan.store(), scan.defaults(), std::nullopt, std::move(environment));
    }
    platform::UserDefaults defaults() const { return scan.defaults(); }
};

TEST(AgentState, TheLoginItemsStatusTheSettingsAndTheHiddenItemAreReadAndTheProblemKept) {
    AgentHarness harness;
    auto defaults = harness.defaults();
    ASSERT_TRUE(defaults.setBool("lowSpaceAlerts", false));
    ASSERT_TRUE(defaults.setBool("menuBarShowsLoad", true));
    harness.fakes.hidden = true;
    auto model = harness.model();
    // Set once before the loop, so the text has to survive five state reads to be found at the
    // end.
    model->panelAgent().mutateAgent([](AgentState& agent) { agent.problem = "earlier"; });
    // Codes 1 and 2 are the two with a state of their own; 3 and -1 show that an unexpected number
    // reads as off like 0 does.
    const std::pair<std::int64_t, Status> cases[] = {
        {0, Status::off}, {1, Status::running}, {2, Status::needsApproval}, {3, Status::off}, {-1, Status::off}};
    for (const auto& [code, status] : cases) {
        harness.fakes.loginItem->setStatus(code);
        model->panelAgent().refreshAgentState();
        harness.scan.pump();
        EXPECT_EQ(model->panelAgent().agent().status, status) << code;
    }
    const auto& agent = model->panelAgent().agent();
    EXPECT_FALSE(agent.settings.lowSpaceAlerts);
    EXPECT_TRUE(agent.settings.showsLoad);
    EXPECT_TRUE(agent.isMenuBarItemHidden);
    EXPECT_EQ(agent.problem, "earlier");
}

TEST(AgentState, UnderAFixtureRootTheRunningCopiesCountAndUnderATestRunNothingIsRead) {
    AgentHarness harness;
    harness.fixtureRoot = harness.scan.folder.path();
    auto model = harness.model();
    // The login item says running while no copy is listed. The state still reads off, and the
    // login item's empty call list shows that it was not asked at all under a fixture root.
    harness.fakes.loginItem->setStatus(1);
    model->panelAgent().refreshAgentState();
    harness.scan.pump();
    EXPECT_EQ(model->panelAgent().agent().status, Status::off);
    harness.fakes.running = {":1.7"};
    model->panelAgent().refreshAgentState();
    harness.scan.pump();
    EXPECT_EQ(model->panelAgent().agent().status, Status::running);
    EXPECT_TRUE(harness.fakes.loginItem->calls().empty());

    AgentHarness testRun;
    // A read, a switch and a restart are all tried with a login item that reports running. The
    // status stays at off and no call is made.
    testRun.runningTests = true;
    testRun.fakes.loginItem->setStatus(1);
    auto quiet = testRun.model();
    quiet->panelAgent().refreshAgentState();
    quiet->settings().setAgentEnabled(true);
    quiet->panelAgent().restartAgentAfterUpdate();
    testRun.scan.pump();
    EXPECT_EQ(quiet->panelAgent().agent().status, Status::off);
    EXPECT_TRUE(testRun.fakes.loginItem->calls().empty());
}

TEST(AgentSwitch, OnAndOffClearTheProblemAndThePendingRestartAndAFailureIsLoggedShownAndStillRefreshed) {
    // One sink serves both rounds; it is cleared before each refused attempt, so the comparison at
    // the end sees that attempt's messages alone.
    auto sink = std::make_shared<platform::CapturingLogSink>();
    platform::ScopedLogSink scoped(sink);
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        AgentHarness harness;
        auto model = harness.model();
        // The item starts in the opposite state to the one asked for, so the status expected after
        // the pump proves a change: 0 becomes running when turning on, 1 becomes off when turning
        // off.
        harness.fakes.loginItem->setStatus(on ? 0 : 1);
        model->panelAgent().mutateAgent([](AgentState& agent) { agent.problem = "earlier"; });
        auto defaults = harness.defaults();
        ASSERT_TRUE(defaults.setBool("agentRestartPending", true));
        model->settings().setAgentEnabled(on);
        // The login item is asked off the main thread: nothing changed yet but the cleared problem.
        EXPECT_TRUE(harness.fakes.loginItem->calls().empty());
        EXPECT_EQ(model->panelAgent().agent().problem, std::nullopt);
        harness.scan.pump();
        EXPECT_EQ(model->panelAgent().agent().problem, std::nullopt);
        EXPECT_EQ(model->panelAgent().agent().status, on ? Status::running : Status::off);
        // The flag is removed rather than set to false, which is why no value is expected here.
        EXPECT_EQ(harness.defaults().boolValue("agentRestartPending"), std::nullopt);
        // The order matters: the status is read after the change, so the state shown is the one
        // the change led to.
        EXPECT_EQ(harness.fakes.loginItem->calls(),
                  (std::vector<std::string>{on ? "register" : "unregister", "status"}));

        // A refusal: logged, shown, and the status read again (it stays as the item reports).
        sink->clear();
        harness.fakes.loginItem->setFailure(platform::ServiceError{on ? "register" : "unregister", 1, "refused"});
        // Status 2 differs from what the successful round left behind (running or off). Finding
        // needs approval afterwards therefore shows that the item was read again in spite of the
        // refusal.
        harness.fakes.loginItem->setStatus(2);
        model->settings().setAgentEnabled(on);
        harness.scan.pump();
        // For turning on, the problem reads "register failed: refused" and the single log message
        // "Couldn't turn the agent on: register failed: refused".
        const std::string description = std::string(on ? "register" : "unregister") + " failed: refused";
        EXPECT_EQ(model->panelAgent().agent().problem, description);
        EXPECT_EQ(model->panelAgent().agent().status, Status::needsApproval);
        EXPECT_EQ(sink->messages(), std::vector<std::string>{"Couldn't turn the agent " +
                                                             std::string(on ? "on" : "off") + ": " + description});
    }
}

TEST(AgentSwitch, UnderAFixtureRootOnLaunchesTheEmbeddedAgentAndOffAsksEveryCopyToQuit) {
    AgentHarness harness;
    harness.fixtureRoot = harness.scan.folder.path();
    auto model = harness.model();
    model->settings().setAgentEnabled(true);
    // Checked before any pump: the launch happens inside the call on the main thread, unlike the
    // login item's work, which waits for the agent's lane.
    EXPECT_EQ(harness.fakes.launched, std::vector<std::string>{*harness.fixtureRoot});
    EXPECT_EQ(model->panelAgent().agent().status, Status::running);
    // The launch's answer comes on the main thread: no copy runs yet, so the state reads off.
    harness.scan.pump();
    EXPECT_EQ(model->panelAgent().agent().status, Status::off);
    EXPECT_EQ(model->panelAgent().agent().problem, std::nullopt);

    harness.fakes.launchFailure = "The agent couldn't be started.";
    model->settings().setAgentEnabled(true);
    harness.scan.pump();
    EXPECT_EQ(model->panelAgent().agent().problem, "The agent couldn't be started.");

    harness.fakes.running = {":1.4", ":1.9"};
    // The failed launch left the state at off. This read finds the two copies and makes it
    // running, so the immediate off below is a real change.
    model->panelAgent().refreshAgentState();
    harness.scan.pump();
    model->settings().setAgentEnabled(false);
    // Off at once, without waiting for the copies to go; they are asked on the agent's lane.
    EXPECT_EQ(model->panelAgent().agent().status, Status::off);
    EXPECT_TRUE(harness.fakes.terminated.empty());
    harness.scan.pump();
    // The copies are asked in the order listed. The fake merely records the requests and both
    // copies remain in its list, so a state read now would give running; the status staying off
    // shows that turning off under a fixture root is not followed by a read.
    EXPECT_EQ(harness.fakes.terminated, (std::vector<std::string>{":1.4", ":1.9"}));
    EXPECT_EQ(model->panelAgent().agent().status, Status::off);
    EXPECT_EQ(model->panelAgent().agent().problem, std::nullopt);
}

TEST(AgentRestart, TheRestartTable) {
    // The first fields set the scene: the application's build, the recorded build, the pending
    // flag, the login item's status code and whether the registration is refused. The last three
    // are the outcome: whether a restart was made, the recorded build and the pending flag
    // afterwards.
    struct Case {
        const char* name;
        std::optional<std::string> build;
        std::optional<std::string> last;
        bool pending;
        std::int64_t status;
        bool fails;
        bool restarts;
        std::optional<std::string> lastAfter;
        bool pendingAfter;
    };
    // A restart needs a running agent and either a pending flag or a newer build than the recorded
    // one: 120 over 118 with status 1 restarts and records 120, with status 0 it just records 120.
    // With nothing recorded there is no update to speak of, so the first launch records 120 and
    // leaves the running agent alone. An older build does not lower the record. After a refused
    // registration the record stays at 118 and the flag is set, so a later launch has reason to
    // try again.
    const Case cases[] = {
        {"newer build, running", "120", "118", false, 1, false, true, "120", false},
        {"newer build, off", "120", "118", false, 0, false, false, "120", false},
        {"older build", "118", "120", false, 1, false, false, "120", false},
        {"same build", "120", "120", false, 1, false, false, "120", false},
        {"not a whole number", "1.2", "118", false, 1, false, false, "118", false},
        {"no build number", std::nullopt, "118", false, 1, false, false, "118", false},
        {"first launch", "120", std::nullopt, false, 1, false, false, "120", false},
        {"first launch, not a number", "1.2", std::nullopt, false, 1, false, false, std::nullopt, false},
        // A restart left pending never turns on an agent that is off now (the user may have turned
        // it off since): the pending flag goes, and the newer build is recorded.
        {"pending, off, same build", "120", "120", true, 0, false, false, "120", false},
        {"pending, off, newer build", "120", "118", true, 0, false, false, "120", false},
        // Still running: the pending restart is made.
        {"pending, running, same build", "120", "120", true, 1, false, true, "120", false},
        {"registration fails", "120", "118", false, 1, true, true, "118", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AgentHarness harness;
        harness.fakes.build = c.build;
        auto defaults = harness.defaults();
        // Without a recorded build the key is left out altogether, which is the first-launch case;
        // an empty string would be an unreadable number instead.
        if (c.last) {
            ASSERT_TRUE(defaults.set("lastLaunchedBuild", platform::PlistValue{*c.last}));
        }
        if (c.pending) {
            ASSERT_TRUE(defaults.setBool("agentRestartPending", true));
        }
        harness.fakes.loginItem->setStatus(c.status);
        if (c.fails) harness.fakes.loginItem->setFailure(platform::ServiceError{"register", 1, "refused"});
        auto model = harness.model();
        model->panelAgent().refreshAgentState();
        // Called with no pump after the refresh, so the first status read has not been delivered
        // yet. The restart must wait for it: decided on the initial state, which is off, the rows
        // that expect a restart would fail.
        model->panelAgent().restartAgentAfterUpdate();
        harness.scan.pump();
        const auto calls = harness.fakes.loginItem->calls();
        // Whole entries are compared, so "unregister" is not taken for "register".
        const bool restarted = std::find(calls.begin(), calls.end(), "register") != calls.end();
        EXPECT_EQ(restarted, c.restarts);
        if (restarted) {
            // The first status belongs to the refresh, the last to the read after the restart. The
            // refused row expects the same four calls, so the state is read again after a failure
            // too.
            EXPECT_EQ(calls, (std::vector<std::string>{"status", "unregister", "register", "status"}));
        }
        EXPECT_EQ(harness.defaults().stringValue("lastLaunchedBuild"), c.lastAfter);
        // A removed flag and one stored as false count the same here.
        EXPECT_EQ(harness.defaults().boolValue("agentRestartPending").value_or(false), c.pendingAfter);
        EXPECT_EQ(model->panelAgent().agent().problem,
                  c.fails ? std::optional<std::string>("register failed: refused") : std::nullopt);
    }
}

TEST(AgentRestart, NothingHappensUnderAFixtureRoot) {
    AgentHarness harness;
    harness.fixtureRoot = harness.scan.folder.path();
    // A build number, a running copy and a pending restart are all present, and still the login
    // item is not asked and no build is recorded.
    harness.fakes.build = "120";
    harness.fakes.running = {":1.1"};
    auto defaults = harness.defaults();
    ASSERT_TRUE(defaults.setBool("agentRestartPending", true));
    auto model = harness.model();
    model->panelAgent().restartAgentAfterUpdate();
    harness.scan.pump();
    EXPECT_TRUE(harness.fakes.loginItem->calls().empty());
    EXPECT_EQ(harness.defaults().stringValue("lastLaunchedBuild"), std::nullopt);
}

TEST(AgentRestart, IsNewerBuild) {
    struct Case {
        const char* build;
        std::optional<std::string> last;
        bool newer;
    };
    // Both builds must read as whole signed 64-bit numbers, with an optional sign and nothing else
    // around the digits; a space, trailing letters, a lone sign, an empty text or a number out of
    // range makes the answer false, on either side. Without a recorded build any readable number
    // is newer, even -3. The pair ending in 807 and 806 differs by one at the top of the range, so
    // a comparison through floating point, which would round both to the same value, would fail.
    const Case cases[] = {
        {"120", "118", true},
        {"118", "120", false},
        {"120", "120", false},
        {"120", std::nullopt, true},
        {"+5", "-3", true},
        {"-3", "+5", false},
        {"-3", std::nullopt, true},
        {"9223372036854775807", "9223372036854775806", true},
        {"-9223372036854775808", std::nullopt, true},
        {"9223372036854775808", std::nullopt, false},  // beyond 64 bits
        {"120", "99999999999999999999", false},
        {"", std::nullopt, false},
        {"", "1", false},
        {"+", std::nullopt, false},
        {"1.2", std::nullopt, false},
        {" 120", std::nullopt, false},
        {"12a", "1", false},
        {"120", "1.2", false},
        {"120", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isNewerBuild(c.build, c.last), c.newer) << c.build;
}

TEST(AgentSettings, AChangeIsPostedAsTheNoticeOfTheIdentifierOrOfNoneWithoutOne) {
    const std::vector<std::optional<std::string>> identifiers = {"org.example.Pardle", std::nullopt};
    for (const auto& identifier : identifiers) {
        AgentHarness harness;
        // Built by hand instead of through the harness's model(), because the identifier has to be
        // in the environment before the services are filled in.
        auto environment = harness.scan.environment();
        environment.bundleIdentifier = identifier;
        harness.fakes.fill(environment);
        AppModel model(harness.scan.store(), harness.defaults(), std::nullopt, std::move(environment));
        const std::string name = identifier ? *identifier + ".historySettingsChanged" : ".historySettingsChanged";
        int seen = 0;
        // The observer uses the same in-process center as the model's services. No pump follows
        // the update, so the count of 1 also shows that the notice is delivered before
        // updateHistorySettings returns.
        auto observation = harness.fakes.notices->observe(name, [&] { ++seen; });
        auto settings = model.panelAgent().agent().settings;
        settings.trashWatcher = false;
        model.updateHistorySettings(settings);
        EXPECT_EQ(seen, 1) << name;
        // The fallback is true, so a setting that was not written at all fails the check as well.
        EXPECT_FALSE(harness.defaults().boolValue("trashWatcher").value_or(true));
    }
}

TEST(Onboarding, FinishingThePanelPageTurnsTheAgentOnWhenChosenAndAnAccessPageStillListedKeepsTheSheet) {
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        AgentHarness harness;
        auto model = harness.model();
        // Two pages are listed and one is finished, so the access page remains and the sheet stays
        // open.
        model->settings().setOnboardingPages({OnboardingPage::fullDiskAccess, OnboardingPage::menuBar});
        model->settings().setShowsOnboarding(true);
        continueMenuBarOnboarding(model->settings(), on);
        harness.scan.pump();  // the login item is asked on the agent's lane
        EXPECT_EQ(model->settings().onboardingPages(), std::vector{OnboardingPage::fullDiskAccess});
        EXPECT_TRUE(model->settings().showsOnboarding());
        // The page is recorded as seen whichever way the user chose.
        EXPECT_EQ(harness.defaults().boolValue("menuBarOnboardingSeen"), true);
        EXPECT_EQ(model->panelAgent().agent().status, on ? Status::running : Status::off);
        // Declining leaves the login item untouched: it is neither unregistered nor asked for its
        // status.
        const std::vector<std::string> calls =
            on ? std::vector<std::string>{"register", "status"} : std::vector<std::string>{};
        EXPECT_EQ(harness.fakes.loginItem->calls(), calls);
    }
}

TEST(SharedHistoryStore, RequestsWhileOpeningShareOneOpeningAndAFailedOpeningIsTriedAgain) {
    AgentHarness harness;
    auto environment = harness.scan.environment();
    // The opener below runs off the main thread and uses these two by reference. The test reads
    // the count and changes the flag after a pump, when no opening is under way, so they need no
    // lock. They are declared before the model, which holds the opener, and so outlive it.
    int openings = 0;
    bool fails = true;
    environment.panelAgent.openHistoryStore = [&](const std::filesystem::path& folder) {
        ++openings;
        EXPECT_EQ(folder, std::filesystem::path(harness.scan.folder.path()) / "support" / "History");
        if (fails)
            return history::Result<std::shared_ptr<history::HistoryStore>>(support::unexpected(
                history::HistoryError{history::HistoryError::Kind::notADatabase, 26, "not a database"}));
        return history::HistoryStore::open(folder);
    };
    AppModel model(harness.scan.store(), harness.defaults(), std::nullopt, std::move(environment));
    auto& shared = model.panelAgent().historyStore();
    std::vector<bool> answers;
    auto record = [&](const SharedHistoryStore::Opened& opened) { answers.push_back(opened.has_value()); };
    // Two requests before the pump: the first starts the opening, the second joins it. One opening
    // must then give both the same failure.
    shared.request(record);
    shared.request(record);
    EXPECT_TRUE(shared.isOpening());
    harness.scan.pump();
    EXPECT_EQ(openings, 1);
    EXPECT_EQ(answers, (std::vector<bool>{false, false}));

    fails = false;
    // Plain pointers are enough to compare identity, since the shared store keeps the opened
    // database alive for as long as the model lives.
    std::vector<history::HistoryStore*> stores;
    auto keep = [&](const SharedHistoryStore::Opened& opened) { stores.push_back(opened ? opened->get() : nullptr); };
    shared.request(keep);
    shared.request(keep);
    harness.scan.pump();
    // Asked after the store is open, so it is answered inside the call; no pump follows, yet three
    // answers are expected. The openings total two: the failed one and the one that the previous
    // two requests shared.
    shared.request(keep);
    EXPECT_EQ(openings, 2);
    ASSERT_EQ(stores.size(), 3u);
    EXPECT_NE(stores[0], nullptr);
    EXPECT_EQ(stores[1], stores[0]);
    EXPECT_EQ(stores[2], stores[0]);
}

}  // namespace
}  // namespace app::testing
