/*
 * Builds the frame around the application's model: it fills the view factories, registers a maker
 * for each window under an id, and starts the background services. Opening goes through the
 * registry, which is given the makers during construction, so construct the shell before asking
 * for a window. The actions handed to the main window lead back to that registry and to the
 * model's settings, as does the model's own request for the settings window. Services are started
 * by a separate call.
 */
#include "app/shell/AppShell.h"

#include <QApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QTimer>

#include "app/applications/ApplicationsView.h"
#include "app/cleanup/CleanupReviewSheet.h"
#include "app/core/Appearance.h"
#include "app/core/CrashSetup.h"
#include "app/core/Feedback.h"
#include "app/core/MainThreadWatchdog.h"
#include "app/core/OfferedPages.h"
#include "app/core/Symbols.h"
#include "app/core/UsageStatistics.h"
#include "app/core/ViewFactories.h"
#include "app/history/CleanupHistoryView.h"
#include "app/history/WhatChangedView.h"
#include "app/item-sheet/ItemSheetView.h"
#include "app/monitor/SystemMonitorView.h"
#include "app/settings/SettingsFeature.h"
#include "app/settings/UpdateFeed.h"
#include "app/shell/AppModel.h"
#include "app/shell/GuidanceViews.h"
#include "app/shell/HubPageActions.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ShortcutsWindow.h"
#include "app/snapshots/SnapshotsView.h"

namespace app {

// Without an application object or a callback nothing is connected, so call this after the
// application has been created. The application is also the connection's context, which ends the
// watch with it.
void watchApplicationActivation(std::function<void()> activated) {
    QGuiApplication* application = qGuiApp;
    if (!application || !activated) return;
    QObject::connect(application, &QGuiApplication::applicationStateChanged, application,
                     [activated = std::move(activated)](Qt::ApplicationState state) {
                         // The signal also reports changes to inactive, hidden or suspended; those
                         // are ignored.
                         if (state == Qt::ApplicationActive) activated();
                     });
}

AppShell::AppShell(AppModel& model, Announcer& announcer, QObject* parent)
    : QObject(parent), model_(model), announcer_(announcer) {
    // Every window shows the application's icon.
    if (QApplication::windowIcon().isNull() || !QApplication::windowIcon().availableSizes().contains(QSize(64, 64)))
        QApplication::setWindowIcon(applicationIcon());
    // The registrations fill the shared factories that windows and pages are made from, so they
    // come before any window can be opened.
    registerGuidanceViews();
    registerCleanupViews();
    viewFactories().cleanupHistoryWindow = [](AppCore& core, QWidget* owner) -> QWidget* {
        return new CleanupHistoryView(core.cleanup(), core.scan(), core.itemSheet(), core, owner);
    };
    registerItemSheet();
    registerSystemMonitorPage();
    registerBreakdownPages();
    registerHubPages();
    registerWhatChangedPage();
    registerSnapshotsPage();
    registerApplicationsViews();
    windows_.add("main", QString::fromStdString(appDisplayName()), QSize(1280, 820), [this]() -> QWidget* {
        auto* window = new MainWindow(model_, actions());
        // The window is the receiver, so Qt drops this connection when the window is destroyed,
        // and a reopened window gets its own.
        connect(&announcer_, &Announcer::announced, window, &MainWindow::showAnnouncement);
        if (!launched_) {
            // Set before the timer is started and never cleared, so closing and reopening the main
            // window doesn't launch the model again.
            launched_ = true;
            // A zero timer waits for the event loop, by which time this maker has returned its
            // window. The callback is read only then, so it may be assigned after the window is
            // opened.
            QTimer::singleShot(0, this, [this] {
                if (onMainWindowShown) onMainWindowShown();
            });
        }
        return window;
    });
    windows_.add("cleanup-history", QCoreApplication::translate("Shell", "Cleanup History"), QSize(820, 520),
                 [this]() -> QWidget* {
                     // The factory is read at the moment of opening, not during construction, so
                     // one registered later is still used.
                     return makeOrPlaceholder(viewFactories().cleanupHistoryWindow, model_,
                                              QCoreApplication::translate("Shell", "Cleanup History"), nullptr);
                 });
    windows_.add("keyboard-shortcuts", QCoreApplication::translate("Shell", "Keyboard Shortcuts"), QSize(),
                 [this]() -> QWidget* {
                     // The factory may be unset or may return null; both fall through to the
                     // built-in window.
                     if (auto& make = viewFactories().keyboardShortcutsWindow)
                         if (QWidget* window = make(nullptr)) return window;
                     // F1 is listed only where it opens help: the build names a site.
                     return new ShortcutsWindow(nullptr, offeredPages(model_),
                                                Feedback::siteAddress(platform::BundleInfo::main()).has_value());
                 });
    windows_.add("settings", QCoreApplication::translate("Shell", "Settings"), QSize(600, 460), [this]() -> QWidget* {
        return makeOrPlaceholder(viewFactories().settingsWindow, model_,
                                 QCoreApplication::translate("Shell", "Settings"), nullptr);
    });
    connect(&model_, &AppModel::settingsRequested, this, [this] { windows_.open("settings"); });
}

AppShell::~AppShell() = default;

MainWindow* AppShell::mainWindow() const {
    // The cast gives nullptr both for no window and for a widget of another type.
    return qobject_cast<MainWindow*>(windows_.window("main"));
}

MainWindow* AppShell::openMainWindow() {
    return qobject_cast<MainWindow*>(windows_.open("main"));
}

// The closures capture the shell itself, so they must not be called after it is destroyed.
WindowActions AppShell::actions() {
    WindowActions actions;
    actions.openWindow = [this](std::string id) { windows_.open(id); };
    actions.openSettings = [this] { windows_.open("settings"); };
    actions.chooseFolder = [this] { model_.settings().setShowsFolderPicker(true); };
    // Asks the windows to close rather than ending the process, so a window can still refuse.
    actions.quit = [] { QApplication::closeAllWindows(); };
    actions.appearance = [this] { return model_.settings().appearance(); };
    actions.setAppearance = [this](AppAppearance appearance) {
        // Read before the setter runs, since afterwards the old value is gone.
        const AppAppearance previous = model_.settings().appearance();
        model_.settings().setAppearance(appearance);
        // Restyling is skipped when nothing would change. The second test catches a setting that
        // is unchanged but not what is on screen: with dark saved and light applied, choosing dark
        // still applies it.
        if (appearance != previous || appearance != appliedAppearance()) applyAppearance(appearance);
    };
    return actions;
}

// Crash reporting starts first, so it is already running while the other services start. One flag
// from the environment governs it, the usage statistics and the updater.
void AppShell::startServices() {
    const bool outsideServices = model_.environment().outsideServices;
    startCrashReporting(outsideServices);
    startUsageStatistics(outsideServices);
    // The updater checks a feed only where the build names one; the outcome of a check is told in
    // an alert over the main window.
    startAppUpdater(
        model_.defaults(), !outsideServices, model_.environment().places.fixtureRoot.has_value(),
        [this](const UpdateCheckOutcome& outcome, bool) {
            const auto message =
                updateCheckMessage(outcome, appDisplayName(),
                                   platform::BundleInfo::main().string("CFBundleShortVersionString").value_or(""));
            auto* box = new QMessageBox(
                outcome.kind == UpdateCheckOutcome::Kind::failed ? QMessageBox::Warning : QMessageBox::Information,
                QString::fromStdString(message.title), QString::fromStdString(message.text), QMessageBox::Ok,
                mainWindow());
            // Nobody keeps the pointer, and there may be no main window to own the box, so it
            // deletes itself when closed.
            box->setAttribute(Qt::WA_DeleteOnClose);
            // Returns at once, unlike `exec`, so the updater's callback isn't held until the user
            // answers.
            box->open();
        });
    applyAppearance(model_.settings().appearance());
    auto* application = QCoreApplication::instance();
    MainThreadWatchdog::start(
        model_.defaults(), model_.environment().identifier(),
        [application](std::function<void()> call) {
            // Queued, so the call runs on the application's thread when its event loop gets to it.
            // A blocked main thread therefore delays the call, which is what lets a delay be
            // noticed.
            QMetaObject::invokeMethod(application, std::move(call), Qt::QueuedConnection);
        },
        appHangTracking());
}

}  // namespace app

#include "moc_AppShell.cpp"
