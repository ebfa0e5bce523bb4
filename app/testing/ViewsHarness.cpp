/*
 * Builds the application and the model that tests drive by hand. The harness puts its own
 * executors and clock into an environment, then moves that into the model, whose settings and
 * snapshots lie in the harness's temporary folder.
 */
#include "app/testing/ViewsHarness.h"

#include <QCoreApplication>

#include "app/hubs/HubsFeature.h"
#include "app/testing/TestEnvironment.h"

namespace app::testing {

QApplication& application() {
    // QApplication keeps referring to argc and argv, so both must live as long as it does.
    static int argc = 1;
    static char name[] = "app_views_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* instance = [] {
        // The platform plugin is chosen in the constructor below, so this must come first.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* made = new QApplication(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        return made;
    }();
    return *instance;
}

ModelHarness::ModelHarness(const std::function<void(AppModelEnvironment&)>& fill) {
    application();
    AppModelEnvironment environment;
    environment.mainExecutor = main;
    environment.backgroundExecutor = background;
    environment.clock = clock;
    leaveOutUnderTestHost(environment);
    environment.places = AppPlaces::make(std::string("org.example.Pardle"), processEnvironment, {});
    environment.bundleIdentifier = "org.example.Pardle";
    // The hub pages have a builder (one that builds nothing), so that they are offered.
    environment.hubs.buildHubPages = [](FeatureServices&, HubBuildInputs, std::function<void(HubPages)>) {};
    // Runs after the defaults above, so a test can replace them.
    if (fill) fill(environment);
    model = std::make_unique<AppModel>(SnapshotStore{folder.path() + "/Scans"}, defaults(), std::nullopt,
                                       std::move(environment));
}

platform::UserDefaults ModelHarness::defaults() const {
    return *platform::UserDefaults::suite("org.example.Pardle", folder.path());
}

void processEvents() {
    // Handlers may post further events, hence several rounds; deferred deletions are sent
    // explicitly because processEvents() alone leaves them queued.
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

}  // namespace app::testing
