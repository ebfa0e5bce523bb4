// A second copy of PardleAgent, on a private session bus: while the first copy runs it leaves at
// once, before it needs a display or the bus (it finds the first copy's lock held); and a copy that
// can't tell whether another runs (no bus, and a lock file it can't use) says why and fails rather
// than run beside another one.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include "platform/ProcessLauncher.h"
#include "support/testing/PrivateSessionBus.h"
#include "support/testing/TempFolder.h"

namespace agent {
namespace {

const QString agentName = QStringLiteral(PARDLE_APP_IDENTIFIER ".agent");

/// The agent as a person's session starts it, in a home of its own. A limit for safety: a copy that
/// should leave at once but stays is ended there, and the test fails.
platform::ProcessRequest agentRequest(const support::testing::TempFolder& temp, const std::string& runtime) {
    platform::ProcessRequest request;
    request.executable = PARDLE_AGENT_EXECUTABLE;
    request.environment = {{"QT_QPA_PLATFORM", "offscreen"},           {"HOME", temp.path()},
                           {"XDG_DATA_HOME", temp.path() + "/data"},   {"XDG_CONFIG_HOME", temp.path() + "/config"},
                           {"XDG_CACHE_HOME", temp.path() + "/cache"}, {"XDG_RUNTIME_DIR", runtime}};
    request.standardOutput = platform::OutputTarget::captured(1 << 20);
    request.standardError = platform::OutputTarget::captured(1 << 20);
    request.timeout = std::chrono::seconds(60);
    return request;
}

bool nameHasOwner() {
    auto* bus = QDBusConnection::sessionBus().interface();
    return bus != nullptr && bus->isServiceRegistered(agentName).value();
}

TEST(AgentSecondCopy, LeavesBeforeItNeedsADisplayOrTheBusWhileTheFirstRuns) {
    support::testing::TempFolder temp;
    std::optional<support::Result<platform::ProcessResult, platform::LaunchError>> first;
    std::atomic<bool> firstEnded = false;
    std::thread running([&] {
        first = platform::ProcessLauncher::run(agentRequest(temp, temp.path()));
        firstEnded = true;
    });
    while (!nameHasOwner() && !firstEnded) std::this_thread::yield();
    ASSERT_FALSE(firstEnded) << "the first copy ended";

    // A second copy with a display that isn't there and a bus it can't reach: had it started
    // either, it would fail or wait; it leaves at once, successfully, saying nothing.
    auto request = agentRequest(temp, temp.path());
    request.environment = {{"QT_QPA_PLATFORM", "xcb"},
                           {"DISPLAY", ":4242"},
                           {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"},
                           {"HOME", temp.path()},
                           {"XDG_DATA_HOME", temp.path() + "/data"},
                           {"XDG_CONFIG_HOME", temp.path() + "/config"},
                           {"XDG_CACHE_HOME", temp.path() + "/cache"},
                           {"XDG_RUNTIME_DIR", temp.path()}};
    const auto second = platform::ProcessLauncher::run(request);
    ASSERT_TRUE(second) << second.error().description();
    EXPECT_FALSE(second->timedOut);
    EXPECT_TRUE(second->termination.succeeded()) << second->termination.description() << ": " << second->standardError;
    EXPECT_EQ(second->standardError, "");
    EXPECT_TRUE(nameHasOwner()) << "the first copy stays";

    auto call = QDBusMessage::createMethodCall(agentName, "/", "org.pardle.Agent", "Quit");
    EXPECT_NE(QDBusConnection::sessionBus().call(call).type(), QDBusMessage::ErrorMessage);
    running.join();
    ASSERT_TRUE(first && *first);
    EXPECT_TRUE((*first)->termination.succeeded()) << (*first)->standardError;
}

TEST(AgentSecondCopy, ACopyThatCantTellWhetherAnotherRunsSaysWhyAndFails) {
    support::testing::TempFolder temp;
    // No bus, and a runtime folder where the lock file can't be made (a file stands in its way).
    const std::string runtime = temp.write("file", "x") + "/run";
    auto request = agentRequest(temp, runtime);
    request.environment.push_back({"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"});
    const auto run = platform::ProcessLauncher::run(request);
    ASSERT_TRUE(run) << run.error().description();
    EXPECT_FALSE(run->timedOut) << "it ran as if it were the only copy";
    EXPECT_EQ(run->termination, platform::Termination::exited(1)) << run->standardError;
    EXPECT_NE(run->standardError.find("PardleAgent can't tell whether it is already running in this session, so it "
                                      "doesn't start: the lock file " +
                                      runtime +
                                      "/" PARDLE_APP_IDENTIFIER ".agent.lock could not be opened: Not a "
                                      "directory.\n"),
              std::string::npos)
        << run->standardError;
}

}  // namespace
}  // namespace agent

int main(int argc, char** argv) {
    return support::testing::runTestsOnPrivateSessionBus<QCoreApplication>(argc, argv);
}
