#pragma once
// The application around its model: the three windows ("main", "cleanup-history",
// "keyboard-shortcuts") and the settings window, each open at most once, the commands they share,
// the announcements, and the services started once the application has launched.

#include <QObject>
#include <functional>

#include "app/core/Announcer.h"
#include "app/shell/WindowActions.h"
#include "app/shell/WindowRegistry.h"

namespace app {

class AppModel;

class MainWindow;

class AppShell final : public QObject {
    Q_OBJECT

public:
    AppShell(AppModel& model, Announcer& announcer, QObject* parent = nullptr);
    ~AppShell() override;

    WindowRegistry& windows() { return windows_; }
    /// The open main window, or nullptr.
    MainWindow* mainWindow() const;
    /// Opens (or raises) the main window.
    MainWindow* openMainWindow();
    /// The actions every window's toolbar and menus get.
    WindowActions actions();

    /// Starts crash reporting, applies the saved appearance and starts the watchdog when the
    /// defaults ask for it; the program runs it once the event loop runs.
    void startServices();

    /// Runs once the main window has been shown for the first time (the model's launch).
    std::function<void()> onMainWindowShown;

private:
    AppModel& model_;
    Announcer& announcer_;
    WindowRegistry windows_;
    bool launched_ = false;
};

/// Calls `activated` each time the application becomes active (its state turns to active, as when
/// the user comes back to one of its windows); the program gives it to the model as its activation
/// watcher. The watch lasts as long as the application object.
void watchApplicationActivation(std::function<void()> activated);

}  // namespace app
