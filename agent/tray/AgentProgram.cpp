#include "agent/tray/AgentProgram.h"

#include <QApplication>
#include <QMetaObject>
#include <memory>

#include "agent/core/AgentArguments.h"
#include "agent/core/AgentLeftovers.h"
#include "agent/core/AgentMeasurement.h"
#include "agent/core/AgentModel.h"
#include "agent/core/AgentPlaces.h"
#include "agent/core/QtMainExecutor.h"
#include "agent/tray/SingleInstance.h"
#include "agent/tray/TrayItem.h"
#include "platform/services/BootClock.h"
#include "support/SerialQueue.h"

namespace agent {

int runAgent(int argc, char** argv, ProgramParts parts) {
    const auto launch = LaunchMode::of(std::vector<std::string>(argv, argv + argc));
    AgentPlaces::setLaunchOptions(launch.options);
    switch (launch.mode) {
        case LaunchMode::Mode::measure:
            return AgentMeasurement::childMain(AgentPlaces::live(), launch.options);
        case LaunchMode::Mode::leftovers:
            return AgentLeftovers::childMain(AgentPlaces::live(), launch.subject);
        case LaunchMode::Mode::agent:
            break;
    }

    const auto& places = AgentPlaces::live();
    // A second copy leaves at once when the first one's lock is held, before the display and the bus.
    if (SingleInstance::anotherCopyRuns(places.agentIdentifier, places.historyFolder.parent_path())) return 0;
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    bool refused = false;
    // A `Quit` that comes before the event loop runs (while the name is taken, say) is kept: the
    // loop then doesn't start.
    bool quitAsked = false;
    auto instance = SingleInstance::claim(
        places.agentIdentifier, places.historyFolder.parent_path(),
        [&quitAsked] {
            quitAsked = true;
            QCoreApplication::quit();
        },
        &refused);
    if (!instance) return refused ? 1 : 0;

    support::Clock& clock = parts.clock ? *parts.clock : platform::BootClock::shared();
    auto runner =
        std::make_shared<AgentMeasurement::ChildRunner>(QCoreApplication::applicationFilePath().toStdString(), clock);
    AgentEnvironment environment;
    environment.clock = &clock;
    environment.main = std::make_shared<QtMainExecutor>();
    environment.background = std::make_shared<support::SerialQueue>("agent.background");
    environment.notices = platform::makeSessionBusNoticeCenter();
    environment.notifications = platform::makeSessionNotificationService();
    environment.measure = [runner](const AgentPlaces& at, std::optional<history::SpaceSample> space) {
        return runner->measure(at, space);
    };
    environment.findLeftovers = [runner](const std::string& bundleID, const AgentPlaces& at) {
        return runner->findLeftovers(bundleID, at);
    };
    // Set once the item is made; the sighting counts the item seen only once a panel host took it.
    std::shared_ptr<TrayItem*> trayItem = std::make_shared<TrayItem*>(nullptr);
    environment.readMenuBar = [trayItem] {
        return readMenuBarSighting().then([trayItem](MenuBarSighting sighting) {
            sighting.itemVisible = sighting.itemVisible && *trayItem && (*trayItem)->item().isRegistered();
            return sighting;
        });
    };
    int status = 0;
    {
        AgentModel model(places, environment);
        TrayItem tray(model);
        *trayItem = &tray;
        model.start();
        status = quitAsked ? 0 : QApplication::exec();
        *trayItem = nullptr;
    }
    // The measurement and leftover threads end (their children stopped) while the main executor
    // their answers are posted to is still there.
    environment.measure = nullptr;
    environment.findLeftovers = nullptr;
    runner.reset();
    return status;
}

}  // namespace agent
