#pragma once
// The main window's menu bar: File (scans and the page's main command), Edit (Undo), View (the
// map's display choices), Go (moving around the scan and between pages) and Help. Each item is a
// thin front for a model operation; its title, enabling and check mark come from `CommandState`,
// recomputed whenever the model changes or another window comes to the front.

#include <QAction>
#include <QMainWindow>
#include <QObject>
#include <QUrl>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/shell/Commands.h"
#include "app/shell/WindowActions.h"
#include "platform/bundle/BundleInfo.h"

class QMenu;

namespace app {

class AppModel;

class MainMenus final : public QObject {
    Q_OBJECT
public:
    /// Builds the menus in the window's menu bar; `bundle` gives the help site, the support
    /// address and the application's name.
    MainMenus(QMainWindow& window, AppModel& model, WindowActions& actions, platform::BundleInfo bundle);

    /// The action of a command by its name ("scanStartupDisk", "page-whatChanged", "coloring-growth").
    QAction* action(const QString& name) const;
    /// The last state the menus show.
    const CommandState& state() const { return state_; }
    /// Recomputes titles, enabling and check marks.
    void refresh();
    /// Opens addresses (the mail program, the browser); the desktop's handler by default.
    std::function<void(const QUrl&)> openUrl;
    /// Whether the main window is the one in front; by default the application's active window.
    std::function<bool()> isMainWindow;

    /// The feedback mail, when a support address is configured.
    void sendFeedback();
    /// The site's documentation page, when a site is configured.
    void openHelpPage();

private:
    QAction* add(QMenu* menu, const QString& name, const QString& title, std::function<void()> run,
                 std::string_view shortcut = {});
    void rebuildColorings();
    /// Refreshes once the current event is done (a burst of focus changes refreshes once).
    void scheduleRefresh();

    QMainWindow& window_;
    AppModel& model_;
    WindowActions& actions_;
    platform::BundleInfo bundle_;
    CommandState state_;
    std::map<QString, QAction*> byName_;
    QMenu* colorBy_ = nullptr;
    QMenu* mapStyles_ = nullptr;
    QMenu* sizeModes_ = nullptr;
    QMenu* appearances_ = nullptr;
    /// The Go menu's submenus of secondary pages.
    std::vector<QMenu*> pageMenus_;
    bool refreshPending_ = false;
};

/// Builds the main window's menus (owned by the window).
void installMainMenus(QMainWindow& window, AppModel& model, WindowActions& actions);

}  // namespace app
