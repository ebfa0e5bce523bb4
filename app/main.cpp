// The application Pardle: the model, its windows and the services started at launch.

#include <QApplication>
#include <QTimer>

#include "app/model/AppModel.h"
#include "app/model/AppPlaces.h"
#include "app/model/PrivilegedHelper.h"
#include "app/views/Announcer.h"
#include "app/views/AppShell.h"

int main(int argc, char** argv) {
    app::AppPlaces::setLaunchArguments(argc, argv);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pardle"));
    QApplication::setQuitOnLastWindowClosed(true);

    auto environment = app::AppModelEnvironment::standard();
    const std::string subsystem = environment.bundleIdentifier.value_or("orlanic");
    app::Announcer announcer(platform::Logger(subsystem, "announcements"));
    environment.announce = [&announcer](const std::string& text) { announcer.announce(text); };
    auto defaults = platform::UserDefaults::suite(subsystem);
    app::SnapshotStore store{environment.places.supportFolder / "Scans"};
    app::AppModel model(store, std::move(*defaults), app::PrivilegedHelper::live(), std::move(environment));

    app::AppShell shell(model, announcer);
    QTimer::singleShot(0, &shell, [&shell] { shell.startServices(); });
    shell.openMainWindow();
    return application.exec();
}
