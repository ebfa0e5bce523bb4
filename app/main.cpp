// The application Pardle: its command line, the model, its windows and the services started at
// launch.

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/core/Announcer.h"
#include "app/core/AppPlaces.h"
#include "app/core/LaunchArguments.h"
#include "app/core/PrivilegedHelper.h"
#include "app/core/RunMode.h"
#include "app/shell/AppModel.h"
#include "app/shell/AppShell.h"
#include "app/shell/MainWindow.h"
#include "app/shell/UrlRoutes.h"
#include "platform/Logger.h"
#include "platform/ProcessResources.h"
#include "platform/bundle/BundleInfo.h"
#include "platform/paths/AppFolders.h"
#include "platform/qt/Display.h"
#include "platform/qt/SingleInstance.h"
#include "platform/qt/Translations.h"
#include "support/Translation.h"

namespace {

std::string workingFolder() {
    std::error_code error;
    auto folder = std::filesystem::current_path(error);
    return error ? std::string("/") : folder.string();
}

/// Writes a line the user reads in the terminal.
void printLine(std::FILE* stream, const std::string& line) {
    std::fputs(line.c_str(), stream);
    std::fputc('\n', stream);
}

/// Moves the files of earlier versions to their places, once (the agent does the same at its start).
void moveEarlierLayout(const std::string& identifier) {
    if (app::AppPlaces::shared().fixtureRoot) return;
    const platform::Logger log(identifier, "files");
    const auto moved = platform::moveEarlierLayout(identifier, platform::AppFolders::of(identifier));
    for (const auto& path : moved.moved) log.info("Moved {} to its new place", platform::privateValue(path));
    for (const auto& problem : moved.problems) log.error("Couldn't move a file to its new place: {}", problem);
}

}  // namespace

int main(int argc, char** argv) {
    platform::limitAllocatorPools(2);  // first: the program's many threads mostly wait
    const std::string subsystem = platform::BundleInfo::main().identifierOrFallback();
    // Every text in the user's language, the usage text too.
    platform::loadTranslations({platform::BundleInfo::main().bundlePath() / "Contents/Resources/translations"});
    // The command line is read before anything is shown: --help, --version and a wrong option
    // answer in the terminal, with no window and no scan.
    const auto launch =
        app::LaunchArguments::read(std::vector<std::string>(argv, argv + argc), subsystem, workingFolder());
    switch (launch.action) {
        case app::LaunchArguments::Action::help:
            std::fputs(app::LaunchArguments::helpText(subsystem).c_str(), stdout);
            return 0;
        case app::LaunchArguments::Action::version:
            std::printf("Pardle %s\n", PARDLE_VERSION);
            return 0;
        case app::LaunchArguments::Action::wrong:
            printLine(stderr, support::trFormat("Core", "{0}: {1} (try ''{0} --help'')")("Pardle", launch.problem));
            return 2;
        case app::LaunchArguments::Action::run:
            break;
    }
    // Qt would end the program with advice that does not apply; say what is missing instead.
    if (platform::displayMissing()) {
        printLine(stderr, support::trFormat("Core",
                                            "{0}: no display to open a window on: neither DISPLAY nor WAYLAND_DISPLAY "
                                            "is set (pardle-scan scans a folder without one)")("Pardle"));
        return 1;
    }

    platform::setJournalIdentifier(subsystem);
    app::AppPlaces::setLaunchArguments(argc, argv);
    moveEarlierLayout(subsystem);
    // The window belongs to the desktop entry of the same name (docks match it to its launcher).
    QGuiApplication::setDesktopFileName(QString::fromStdString(subsystem));
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pardle"));
    QApplication::setApplicationVersion(QStringLiteral(PARDLE_VERSION));
    QApplication::setQuitOnLastWindowClosed(true);

    // One copy per session, settled before the model's services are made: a second launch brings
    // the first one's window forward, hands it its folders and addresses and ends (status 0, what was
    // asked is done); without a session bus to reach the first copy it says so and ends with status
    // 1, as nothing was shown; so does a launch that can't tell (no bus, and a lock it can't use).
    platform::SingleInstance::Options options{QString::fromStdString(subsystem), std::nullopt,
                                              app::AppPlaces::shared().supportFolder.string()};
    options.uris = launch.addresses;
    for (const auto& folder : launch.folders) options.uris << app::fileAddress(folder);
    const auto instance = platform::SingleInstance::claim(options);
    switch (instance->outcome()) {
        case platform::SingleInstance::Outcome::activatedOther:
            return 0;
        case platform::SingleInstance::Outcome::otherRunning:
            printLine(stderr, instance->problem().empty()
                                  ? support::trFormat("Core", "{0} is already running in this session.")(
                                        support::applicationDisplayName())
                                  : support::trFormat("Core", "{0} is already running in this session: {1}.")(
                                        support::applicationDisplayName(), instance->problem()));
            return 1;
        case platform::SingleInstance::Outcome::unsure:
            printLine(stderr, support::trFormat("Core",
                                                "{0} can't tell whether it is already running in this session, "
                                                "so it doesn't start: {1}.")(support::applicationDisplayName(),
                                                                             instance->problem()));
            return 1;
        case platform::SingleInstance::Outcome::first:
            if (!instance->problem().empty())
                printLine(stderr, support::trFormat("Core", "{0} can't make sure it runs only once: {1}.")(
                                      support::applicationDisplayName(), instance->problem()));
            break;
    }

    auto environment = app::AppModelEnvironment::standard();
    // Decided once for the whole run: under a test host the program leaves out what its tests
    // must not reach.
    if (app::isRunningTests()) app::leaveOutUnderTestHost(environment);
    app::Announcer announcer(platform::Logger(subsystem, "announcements"));
    environment.announce = [&announcer](const std::string& text) { announcer.announce(text); };
    // Coming back to the program reads the access, the helper's state and the explainer again.
    environment.settings.watchAppActivation = app::watchApplicationActivation;
    auto defaults = platform::UserDefaults::suite(subsystem, platform::UserDefaults::folder(subsystem));
    app::SnapshotStore store{environment.places.cache() / "Scans"};
    auto helper =
        app::PrivilegedHelper::live(environment.places, environment.outsideServices, environment.bundleIdentifier);
    app::AppModel model(store, std::move(*defaults), std::move(helper), std::move(environment));

    app::AppShell shell(model, announcer);
    instance->onActivate = [&shell](const QVariantMap&) {
        if (QWidget* window = shell.openMainWindow()) {
            window->raise();
            window->activateWindow();
        }
    };
    // A folder handed over scans that folder (when a scan may start now); an address opens its page.
    const auto open = [&model](const QString& address) {
        if (const auto folder = app::localPathOf(address)) {
            model.scanHandedOver(*folder);
        } else {
            app::handleOpenURL(model, address.toStdString());
        }
    };
    instance->onOpen = [open](const QStringList& uris) {
        for (const auto& uri : uris) open(uri);
    };
    QTimer::singleShot(0, &shell, [&shell, open, uris = options.uris] {
        shell.startServices();
        for (const auto& uri : uris) open(uri);
    });
    shell.openMainWindow();
    return application.exec();
}
