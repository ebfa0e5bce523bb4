// The agent services on a private session bus (the test runs under dbus-run-session) with the real
// PardleAgent and a temporary home: the notice of changed settings as another program receives it,
// the agent started under a fixture root and asked to quit, the login item over XDG autostart,
// and a later Pardle handing an address to the running one, which shows the page it names.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <condition_variable>
#include <cstdlib>
#include <mutex>

#include "app/panel-agent/AgentServices.h"
#include "app/panel-agent/PanelAgentFeature.h"
#include "app/scan/ScanLocations.h"
#include "app/settings/SettingsFeature.h"
#include "app/shell/UrlRoutes.h"
#include "app/testing/ScanTestHarness.h"
#include "platform/notices/NoticeCenter.h"
#include "platform/qt/SingleInstance.h"

namespace app::testing {
namespace {

const std::string appIdentifier = PARDLE_APP_IDENTIFIER;

QCoreApplication& application() {
    // Qt keeps references to argc and argv for as long as the application object lives, so they
    // are static like the object itself. A process may hold one such object at a time, so the
    // tests share it.
    static int argc = 1;
    static char name[] = "app-agent-bus-tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

bool nameHasOwner(const QString& name) {
    // Without a connection to the session bus there is no interface, and the name counts as
    // unowned.
    auto* bus = QDBusConnection::sessionBus().interface();
    return bus != nullptr && bus->isServiceRegistered(name).value();
}

/// Runs events until the condition holds (a safety limit, not a timing).
bool await(const std::function<bool()>& condition) {
    // The condition is tested before the clock, so one that already holds returns true without
    // running an event. Each pass handles pending events for up to 20 ms, which lets answers
    // queued for this thread arrive between two tests of the condition.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

/// The session's folders of this test in its temporary folder, for the agent it starts too.
struct TemporaryHome {
    ScanHarness harness;
    // The variables are set for the whole process and inherited by programs started later, so a
    // test creates this object before its model and before any QProcess. The offscreen platform
    // lets those programs run without a display.
    TemporaryHome() {
        const auto& root = harness.folder.path();
        ::setenv("HOME", root.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    std::unique_ptr<AppModel> model(const std::optional<std::string>& identifier,
                                    const std::optional<std::string>& fixtureRoot) {
        auto environment = harness.environment();
        environment.bundleIdentifier = identifier;
        environment.places.fixtureRoot = fixtureRoot;
        // The seams belong to the same environment that is moved into the model below, so they
        // must be filled before that move.
        environment.settings.offersMenuBarPage = fillAgentServices(
            environment, environment.panelAgent, PARDLE_AGENT_EXECUTABLE, platform::makeSessionBusNoticeCenter());
        EXPECT_TRUE(environment.settings.offersMenuBarPage);
        return std::make_unique<AppModel>(harness.store(), harness.defaults(), std::nullopt, std::move(environment));
    }
};

TEST(AgentBus, ChangedSettingsReachAnotherProgramAsTheNoticeOfTheIdentifier) {
    application();
    TemporaryHome home;
    const std::vector<std::optional<std::string>> identifiers = {appIdentifier, std::nullopt};
    for (const auto& identifier : identifiers) {
        auto model = home.model(identifier, std::nullopt);
        // A second notice center, separate from the one inside the model, so the notice has to
        // cross the bus as it would between two programs.
        auto receiver = platform::makeSessionBusNoticeCenter();
        ASSERT_TRUE(receiver);
        // The main thread blocks in wait_for below without running events, so the notice has to
        // arrive on another thread; the mutex guards the count between the two.
        std::mutex mutex;
        std::condition_variable seen;
        int count = 0;
        const std::string name = identifier ? *identifier + ".historySettingsChanged" : ".historySettingsChanged";
        auto observation = receiver->observe(name, [&] {
            std::lock_guard lock(mutex);
            ++count;
            seen.notify_all();
        });
        ASSERT_TRUE(observation);
        auto settings = model->panelAgent().agent().settings;
        // Flipping the current value makes the new settings differ from the old ones whatever the
        // default is.
        settings.showsLoad = !settings.showsLoad;
        model->updateHistorySettings(settings);
        // The notice may come before this lock is taken. The predicate looks at the count first,
        // so an early notice is not missed.
        std::unique_lock lock(mutex);
        EXPECT_TRUE(seen.wait_for(lock, std::chrono::seconds(30), [&] { return count > 0; })) << name;
    }
}

TEST(AgentBus, UnderAFixtureRootTheRealAgentRunsAndTurningItOffReleasesItsName) {
    application();
    TemporaryHome home;
    const QString agentName = QString::fromStdString(appIdentifier + ".agent");
    auto model = home.model(appIdentifier, home.harness.folder.path());
    model->panelAgent().refreshAgentState();
    home.harness.pump();
    EXPECT_EQ(model->panelAgent().agent().status, AgentState::Status::off);

    model->settings().setAgentEnabled(true);
    EXPECT_EQ(model->panelAgent().agent().status, AgentState::Status::running);
    // The status above is set at once, before the process has taken its name. Under a fixture root
    // a state read counts the running copies, so the name is awaited before the pump; a read made
    // earlier would give off.
    ASSERT_TRUE(await([&] { return nameHasOwner(agentName); }));
    home.harness.pump();
    EXPECT_EQ(model->panelAgent().agent().status, AgentState::Status::running);
    EXPECT_EQ(model->panelAgent().agent().problem, std::nullopt);

    model->settings().setAgentEnabled(false);
    EXPECT_EQ(model->panelAgent().agent().status, AgentState::Status::off);
    // The pump lets the agent's lane ask the copy to quit. Nothing waits for it to go, hence the
    // await on the name afterwards.
    home.harness.pump();
    EXPECT_TRUE(await([&] { return !nameHasOwner(agentName); }));
}

TEST(AgentBus, TheLoginItemWritesTheAutostartEntryStartsTheAgentAndOffEndsIt) {
    application();
    TemporaryHome home;
    const QString agentName = QString::fromStdString(appIdentifier + ".agent");
    auto model = home.model(appIdentifier, std::nullopt);
    // The "config" folder is the XDG_CONFIG_HOME set by TemporaryHome, so the entry lands in the
    // temporary folder and not in the user's own autostart folder.
    const auto entry =
        std::filesystem::path(home.harness.folder.path()) / "config" / "autostart" / (appIdentifier + ".agent.desktop");

    model->settings().setAgentEnabled(true);
    home.harness.pump();
    EXPECT_EQ(model->panelAgent().agent().status, AgentState::Status::running);
    EXPECT_EQ(model->panelAgent().agent().problem, std::nullopt);
    EXPECT_TRUE(std::filesystem::exists(entry));
    // Running was read from the login item, which says nothing about the process having reached
    // the bus, so the name is awaited separately.
    ASSERT_TRUE(await([&] { return nameHasOwner(agentName); }));

    // Off waits until the agent has left the bus, so that a new copy is not refused.
    model->settings().setAgentEnabled(false);
    home.harness.pump();
    EXPECT_FALSE(nameHasOwner(agentName));
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_EQ(model->panelAgent().agent().status, AgentState::Status::off);
}

TEST(AppAddresses, ALaterPardleHandsItsAddressToTheRunningOneAndEnds) {
    application();
    TemporaryHome home;
    const QString appName = QString::fromStdString(appIdentifier);
    QProcess first;
    first.setProgram(PARDLE_APP_EXECUTABLE);
    first.start();
    ASSERT_TRUE(first.waitForStarted());
    ASSERT_TRUE(await([&] { return nameHasOwner(appName); }));

    QProcess second;
    second.setProgram(PARDLE_APP_EXECUTABLE);
    second.setArguments({appName + QStringLiteral("://what-changed")});
    second.start();
    // A blocking wait is enough here: the first copy is a process of its own and answers without
    // this thread's events.
    ASSERT_TRUE(second.waitForFinished(30'000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);
    // The next test claims the same identifier inside this process, so the first copy has to be
    // gone before this test ends.
    first.kill();
    first.waitForFinished(30'000);
}

TEST(AppAddresses, TheAddressOfALaterPardleReachesTheRoutesOfTheFirst) {
    application();
    TemporaryHome home;
    auto model = home.model(appIdentifier, std::nullopt);
    // Starting from another section means that the what-changed section expected at the end can
    // come from the handed address.
    model->setSection(SidebarItem::overview);
    // The first copy as the program makes it: its place in the session, the addresses to the routes.
    auto first = platform::SingleInstance::claim(
        {QString::fromStdString(appIdentifier), std::nullopt, home.harness.folder.path() + "/support"});
    ASSERT_EQ(first->outcome(), platform::SingleInstance::Outcome::first);
    // The handler holds the model by reference. The model is declared before the claim and so is
    // destroyed after it.
    first->onOpen = [&](const QStringList& uris) {
        for (const auto& uri : uris) handleOpenURL(*model, uri.toStdString());
    };

    QProcess second;
    second.setProgram(PARDLE_APP_EXECUTABLE);
    second.setArguments({QString::fromStdString(appIdentifier) + QStringLiteral("://what-changed")});
    second.start();
    // Here the first copy lives in this process, so events must keep running for it to receive the
    // address. A blocking waitForFinished would stop them while the second copy waits for its
    // answer.
    ASSERT_TRUE(await([&] { return second.state() == QProcess::NotRunning; }));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_EQ(model->section(), SidebarItem::whatChanged);
}

}  // namespace
}  // namespace app::testing
