// The agent's alerts through the session's notification server, and its routes into the
// application, on a private session bus (main() runs the program again under dbus-run-session)
// with a fake notification server and a fake application served by the test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QMetaObject>
#include <QUrl>
#include <QUrlQuery>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "agent/core/AgentAlerts.h"
#include "agent/core/AppOpener.h"
#include "agent/core/QtMainExecutor.h"
#include "agent/core/tests/ServeUntil.h"
#include "platform/Logger.h"
#include "platform/notifications/testing/FakeNotificationServer.h"
#include "support/testing/PrivateSessionBus.h"
#include "support/testing/TempFolder.h"

/// The application's side of org.freedesktop.Application, recording what it is asked.
class FakeApplication : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    // One entry per address, not per call: the lists from several Open calls are joined.
    QStringList opened;
    int activations = 0;

public Q_SLOTS:
    void Activate(const QVariantMap&) { ++activations; }
    void Open(const QStringList& uris, const QVariantMap&) { opened << uris; }
    void ActivateAction(const QString&, const QVariantList&, const QVariantMap&) {}
};

namespace agent {
namespace {

using testing::serveUntil;

using Kind = AgentAlerts::Kind;

// Connects real alerts to the fake server and records the answers they report. `alerts` is
// declared last and so is destroyed first, while the vectors its callbacks write to and the
// executor it was given still exist.
struct AgentBus : ::testing::Test {
    QtMainExecutor main;
    platform::testing::FakeNotificationServer server;
    std::shared_ptr<platform::CapturingLogSink> log = std::make_shared<platform::CapturingLogSink>();
    platform::ScopedLogSink scoped{log};
    std::vector<std::pair<Kind, std::optional<std::string>>> reviews;
    std::vector<Kind> snoozes;
    std::unique_ptr<AgentAlerts> alerts;

    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with
        // `alerts` still null.
        ASSERT_TRUE(server.serve());
        alerts = std::make_unique<AgentAlerts>(platform::makeSessionNotificationService(), main,
                                               "org.example.App.agent", "Pardle", "org.example.App");
        alerts->onReview = [this](Kind kind, std::optional<std::string> subject) {
            reviews.emplace_back(kind, subject);
        };
        alerts->onSnooze = [this](Kind kind) { snoozes.push_back(kind); };
        alerts->configure();
    }
    void TearDown() override { server.stop(); }

    // Sends one alert and runs the event loop until its result is ready, so a test can look at
    // server.calls right afterwards. The result becomes ready on failure too, which the tests with
    // a broken or stopped server rely on. A failed assertion here ends only this helper, not the
    // test that called it.
    void post(Kind kind, const std::optional<std::string>& subject = std::nullopt) {
        auto done = alerts->post(kind, "Title", "Body", subject);
        EXPECT_FALSE(done.isReady());  // awaited on the event loop, not by blocking it
        ASSERT_TRUE(serveUntil([&] { return done.isReady(); }));
    }
};

// Sends one alert of each kind and compares everything the server received. Leftovers is the only
// kind given a subject, and the only one offering "Not Now" in place of "Snooze".
TEST_F(AgentBus, TheArgumentsOfEachKind) {
    post(Kind::lowSpace);
    post(Kind::growth);
    post(Kind::leftovers, "com.example.Gone");
    post(Kind::updateRoom);
    ASSERT_EQ(server.calls.size(), 4u);
    // Actions travel as a flat list of key and label pairs. "default" is the click on the
    // notification itself, so its label is empty.
    const QStringList snooze{"default", "", "review", "Review", "snooze", "Snooze"};
    const QStringList notNow{"default", "", "review", "Review", "notNow", "Not Now"};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto& call = server.calls[i];
        EXPECT_EQ(call.appName, "Pardle");
        EXPECT_EQ(call.appIcon, "org.example.App");
        EXPECT_EQ(call.summary, "Title");
        EXPECT_EQ(call.body, "Body");
        // Index 2 is the leftovers alert. The index is printed on failure, since the four checks
        // share this line.
        EXPECT_EQ(call.actions, i == 2 ? notNow : snooze) << i;
        EXPECT_EQ(call.hints.value("desktop-entry").toString(), "org.example.App.agent");
        EXPECT_EQ(call.hints.value("urgency").toInt(), 1);
        EXPECT_FALSE(call.hints.contains("sound-name"));
        EXPECT_FALSE(call.hints.contains("sound-file"));
        // -1 leaves the time on screen to the server, and a replaced id of 0 below asks for a new
        // notification.
        EXPECT_EQ(call.timeout, -1);
        EXPECT_EQ(call.replacesId, 0u);
    }
}

// What counts as the same alert is the kind together with the subject. The third call replaces the
// first because both are leftovers of A, while B in between stays untouched; the fifth replaces
// the fourth, as both are lowSpace without a subject.
TEST_F(AgentBus, ANewerAlertOfOneSubjectReplacesTheOlder) {
    post(Kind::leftovers, "com.example.A");
    post(Kind::leftovers, "com.example.B");
    post(Kind::leftovers, "com.example.A");
    post(Kind::lowSpace);
    post(Kind::lowSpace);
    ASSERT_EQ(server.calls.size(), 5u);
    EXPECT_EQ(server.calls[1].replacesId, 0u);  // two applications coexist
    EXPECT_EQ(server.calls[2].replacesId, server.calls[0].id);
    EXPECT_EQ(server.calls[4].replacesId, server.calls[3].id);
    // Once the server closed it, the next alert is a new one.
    server.close(server.calls[0].id);
    post(Kind::growth);  // a round trip: the closing was seen before its answer
    post(Kind::leftovers, "com.example.A");
    // The closed alert for A must have been forgotten; otherwise this call would still carry its
    // old id.
    EXPECT_EQ(server.calls.back().replacesId, 0u);
}

// "review" and a click on the notification both lead to a review, "snooze" to a snooze. "notNow",
// an unknown action and an id that isn't ours must leave no trace, so six signals give two reviews
// and one snooze.
TEST_F(AgentBus, TheUsersAnswers) {
    post(Kind::leftovers, "com.example.Gone");
    post(Kind::growth);
    const auto leftovers = server.calls[0].id;
    const auto growth = server.calls[1].id;
    server.invoke(leftovers, "review");
    server.invoke(leftovers, "notNow");
    server.invoke(growth, "default");
    server.invoke(growth, "snooze");
    server.invoke(growth, "something");
    server.invoke(999, "review");  // not ours
    ASSERT_TRUE(serveUntil([&] { return reviews.size() == 2 && snoozes.size() == 1; }));
    // The signals are handled in order; a last round trip makes sure the rest were seen.
    post(Kind::updateRoom);
    EXPECT_EQ(reviews, (std::vector<std::pair<Kind, std::optional<std::string>>>{{Kind::leftovers, "com.example.Gone"},
                                                                                 {Kind::growth, std::nullopt}}));
    EXPECT_EQ(snoozes, std::vector<Kind>{Kind::growth});
    // Called directly, without the bus, with the kind given by name. An unknown name is dropped,
    // so the reviews stay at two, while a snooze for updateRoom adds a second snooze.
    alerts->handleResponse("unknown", std::nullopt, "review");
    alerts->handleResponse("updateRoom", std::nullopt, "snooze");
    EXPECT_EQ(reviews.size(), 2u);
    EXPECT_EQ(snoozes, (std::vector<Kind>{Kind::growth, Kind::updateRoom}));
}

// Goes through three states of the server in turn: one that doesn't announce actions, one that
// fails on Notify and one that isn't there. In each the post still has to finish.
TEST_F(AgentBus, WithoutAServerOrActionsOrWhenItFails) {
    // Without "actions" among the capabilities the alert is still shown, just without buttons.
    server.capabilityNames = {"body"};
    post(Kind::lowSpace);
    ASSERT_EQ(server.calls.size(), 1u);
    EXPECT_TRUE(server.calls[0].actions.isEmpty());

    server.failsNotify = true;
    post(Kind::lowSpace);
    EXPECT_EQ(log->messages(), std::vector<std::string>{"Couldn't show a notification: the server broke"});
    // messages() is compared as a whole, so the first message has to go before the next one is
    // checked.
    log->clear();

    server.stop();
    post(Kind::growth);
    // Still the single call from the first step: neither the failed alert nor the one without a
    // server was recorded.
    EXPECT_EQ(server.calls.size(), 1u);
    EXPECT_EQ(log->messages(), std::vector<std::string>{"Couldn't ask to send notifications: no notification server"});
    ASSERT_TRUE(server.serve());
}

// Takes the application's bus name inside the test process and checks that a route arrives through
// Open and a plain start through Activate.
TEST_F(AgentBus, RoutesReachTheRunningApplication) {
    FakeApplication app;
    auto bus = QDBusConnection::sessionBus();
    // The object path is the bus name with slashes for dots, as org.freedesktop.Application lays
    // down.
    ASSERT_TRUE(bus.registerObject("/org/example/App", &app, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService("org.example.App"));
    auto places = AgentPlaces::make("org.example.App.agent", {}, {});
    // Nothing exists at this path, so only the bus can carry the two requests to the fake
    // application.
    places.appURL = "/nowhere/Pardle.app";
    // The id contains "&", "=" and "#", which would end or split the query if they weren't
    // escaped. Reading it back whole further down shows that they were.
    const std::string url = routeURL(places.appBundleID, leftoversRoute("a&id=b#c"));
    openApplication(places, url);
    openApplication(places, std::nullopt);
    ASSERT_TRUE(serveUntil([&] { return app.opened.size() == 1 && app.activations == 1; }));
    const QUrl received(app.opened[0]);
    EXPECT_EQ(received.scheme(), "org.example.app");  // schemes compare without case
    EXPECT_EQ(received.host(), "leftovers");
    EXPECT_EQ(QUrlQuery(received).queryItemValue("id", QUrl::FullyDecoded), "a&id=b#c");
    // Both are taken back while `app` still exists. The name has to be free again for the test
    // that expects no running application.
    bus.unregisterService("org.example.App");
    bus.unregisterObject("/org/example/App");

    // No application bundle: nothing.
    places.appURL.reset();
    openApplication(places, url);
}

// With no owner for the bus name, the program inside the bundle has to be started instead. A small
// shell script takes its place and writes down the arguments it was given.
TEST_F(AgentBus, WithoutTheApplicationRunningItsProgramIsStarted) {
    support::testing::TempFolder temp;
    const auto app = std::filesystem::path(temp.path()) / "Pardle.app";
    std::filesystem::create_directories(app / "Contents/MacOS");
    const auto record = temp.path() + "/arguments";
    // The script writes to a second file and renames it when done, so the record appears only once
    // it is complete and the wait below can't catch it half written. One argument per line shows
    // where each begins and ends; mode 0755 makes the script executable.
    temp.write("Pardle.app/Contents/MacOS/Pardle",
               "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " + record + ".part\nmv " + record +
                   ".part " + record + "\n",
               0755);
    auto places = AgentPlaces::make("org.example.App.agent", {}, {"-FixtureRoot", "/tmp/fixture"});
    places.appURL = app;
    openApplication(places, "org.example.App://what-changed");
    ASSERT_TRUE(serveUntil([&] { return std::filesystem::exists(record); }));
    std::ifstream in(record);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // The route comes first, followed by the arguments given to AgentPlaces::make in their own
    // order.
    EXPECT_EQ(text, "org.example.App://what-changed\n-FixtureRoot\n/tmp/fixture\n");
}

}  // namespace
}  // namespace agent

// QCoreApplication supplies the event loop that queued closures and bus signals need, without a
// display.
int main(int argc, char** argv) {
    return support::testing::runTestsOnPrivateSessionBus<QCoreApplication>(argc, argv);
}

#include "AlertsBusTests.moc"
