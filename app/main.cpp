// The application Pardle: the model, its windows and the services started at launch.

#include <QApplication>
#include <QTimer>
#include <cstdio>

#include "app/model/AppModel.h"
#include "app/model/AppPlaces.h"
#include "app/model/PrivilegedHelper.h"
#include "app/model/UrlRoutes.h"
#include "app/views/Announcer.h"
#include "app/views/AppShell.h"
#include "app/views/MainWindow.h"
#include "platform/bundle/BundleInfo.h"
#include "platform/qt/SingleInstance.h"

int main(int argc, char** argv) {
    app::AppPlaces::setLaunchArguments(argc, argv);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pardle"));
    QApplication::setQuitOnLastWindowClosed(true);

    const std::string subsystem = platform::BundleInfo::main().identifierOrFallback();

    // One copy per session, settled before the model's services are made: a second launch brings
    // the first one's window forward, hands it its addresses and ends (status 0, what was asked is
    // done); without a session bus to reach the first copy it says so and ends with status 1, as
    // nothing was shown.
    // The addresses this launch was asked to open (the desktop passes one to the entry's "%u"): every
    // argument that is not an option nor the fixture root's value.
    QStringList addresses;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QStringLiteral("-FixtureRoot")) {
            ++i;
        } else if (!arguments[i].startsWith(QLatin1Char('-'))) {
            addresses << arguments[i];
        }
    }
    platform::SingleInstance::Options options{QString::fromStdString(subsystem), std::nullopt,
                                              app::AppPlaces::shared().supportFolder.string()};
    options.uris = addresses;
    const auto instance = platform::SingleInstance::claim(options);
    switch (instance->outcome()) {
        case platform::SingleInstance::Outcome::activatedOther:
            return 0;
        case platform::SingleInstance::Outcome::otherRunning:
            std::fprintf(stderr, "Pardle is already running in this session%s%s.\n",
                         instance->problem().empty() ? "" : ": ", instance->problem().c_str());
            return 1;
        case platform::SingleInstance::Outcome::first:
            if (!instance->problem().empty())
                std::fprintf(stderr, "Pardle can't make sure it runs only once: %s.\n", instance->problem().c_str());
            break;
    }

    auto environment = app::AppModelEnvironment::standard();
    app::Announcer announcer(platform::Logger(subsystem, "announcements"));
    environment.announce = [&announcer](const std::string& text) { announcer.announce(text); };
    // Coming back to the program reads the access, the helper's state and the explainer again.
    environment.settings.watchAppActivation = app::watchApplicationActivation;
    auto defaults = platform::UserDefaults::suite(subsystem);
    app::SnapshotStore store{environment.places.supportFolder / "Scans"};
    app::AppModel model(store, std::move(*defaults), app::PrivilegedHelper::live(), std::move(environment));

    app::AppShell shell(model, announcer);
    instance->onActivate = [&shell](const QVariantMap&) {
        if (QWidget* window = shell.openMainWindow()) {
            window->raise();
            window->activateWindow();
        }
    };
    instance->onOpen = [&model](const QStringList& uris) {
        for (const auto& uri : uris) app::handleOpenURL(model, uri.toStdString());
    };
    QTimer::singleShot(0, &shell, [&shell, &model, addresses] {
        shell.startServices();
        for (const auto& address : addresses) app::handleOpenURL(model, address.toStdString());
    });
    shell.openMainWindow();
    return application.exec();
}
