// On a private session bus (the program runs itself under dbus-run-session): an alert's round trip
// to a local notification server, and a route handed to the running application. Also the update
// tool's list parsed from 1 MB of output.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QMetaObject>

#include "agent/core/AgentAlerts.h"
#include "agent/core/AppOpener.h"
#include "agent/core/QtMainExecutor.h"
#include "history/UpdateCheck.h"
#include "platform/notifications/testing/FakeNotificationServer.h"
#include "support/testing/PrivateSessionBus.h"

// Plays the running application on the bus. The class info sets the interface name its slots are
// exported under; without it Qt would make up a name from the class, and a call to
// org.freedesktop.Application would not find Open.
class BenchApplication : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    // Raised by Open alone, so an Activate call does not end the wait in the route benchmark.
    int opened = 0;
public Q_SLOTS:
    void Open(const QStringList&, const QVariantMap&) { ++opened; }
    void Activate(const QVariantMap&) {}
};

namespace {

// Posts the same kind and subject in each pass. Once the first alert has been given an id, later
// ones therefore go out as replacements of it, not as further notifications.
void AlertRoundTrip(benchmark::State& state) {
    platform::testing::FakeNotificationServer server;
    server.serve();
    agent::QtMainExecutor main;
    agent::AgentAlerts alerts(platform::makeSessionNotificationService(), main, "org.example.App.agent", "Pardle",
                              "org.example.App");
    for (auto _ : state) {
        // The future becomes ready on failure as well, so the wait below ends either way. It
        // sleeps until an event comes in and does not spin.
        auto done = alerts.post(agent::AgentAlerts::Kind::leftovers, "Foo is in the Trash", "Body", "com.example.Foo");
        while (!done.isReady()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    server.stop();
}
BENCHMARK(AlertRoundTrip)->Unit(benchmark::kMillisecond);

void RouteToTheRunningApplication(benchmark::State& state) {
    BenchApplication app;
    auto bus = QDBusConnection::sessionBus();
    // The object is registered before the name, so that a caller who finds the name on the bus
    // also finds the object.
    bus.registerObject("/org/example/App", &app, QDBusConnection::ExportAllSlots);
    bus.registerService("org.example.App");
    // The application is in another process in real use: a second connection stands in for it.
    auto places = agent::AgentPlaces::make("org.example.App.agent", {}, {});
    places.appURL = "/nowhere/Pardle.app";
    for (auto _ : state) {
        // The counter is read before the call; the pass is over when Open has raised it.
        const int before = app.opened;
        agent::openApplication(places, agent::routeURL(places.appBundleID, "what-changed"));
        while (app.opened == before) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    bus.unregisterService("org.example.App");
}
BENCHMARK(RouteToTheRunningApplication)->Unit(benchmark::kMillisecond);

// One entry is 128 bytes, so the loop stops at 7,813 entries, or 1,000,064 bytes. The text is
// built before the timed loop.
void ParseOneMegabyteOfList(benchmark::State& state) {
    std::string output;
    while (output.size() < 1'000'000) {
        output +=
            "* Label: System Update 15.1-24B83\n\tTitle: System Update 15.1, Version: 15.1, Size: 7812500K, "
            "Recommended: YES, Action: restart,\n";
    }
    for (auto _ : state) benchmark::DoNotOptimize(history::UpdateCheck::parseList(output));
}
BENCHMARK(ParseOneMegabyteOfList)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The outer run returns here with the status of the run inside the private session; an empty
    // result means that this is the inner one. It comes before the application object and the
    // benchmarks, so none of them touches the user's own session bus.
    if (auto status = support::testing::runAgainOnPrivateSessionBus(argc, argv)) return *status;
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

#include "AgentBusBench.moc"
