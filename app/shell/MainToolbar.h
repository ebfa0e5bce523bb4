#pragma once
// The main window's toolbar. Its items follow the page shown (`toolbarItems`), read the model and
// act by calling it or writing its properties; it keeps no state of its own. Every item is a
// QAction named by its `ToolbarItem` (objectName), the pickers exclusive groups of checkable
// actions, Tools and Color By buttons with menus.

#include <QActionGroup>
#include <QToolBar>
#include <QToolButton>
#include <map>
#include <optional>

#include "app/shell/ToolbarItems.h"
#include "app/shell/WindowActions.h"
#include "platform/qt/ProcessMonitorApp.h"

namespace app {

class AppModel;

class MainToolbar final : public QToolBar {
    Q_OBJECT
public:
    MainToolbar(AppModel& model, WindowActions& actions, QWidget* parent = nullptr);

    /// The toolbar action of an item (for a picker: the action of its first choice).
    QAction* action(ToolbarItem item) const;
    /// The desktop's process monitor the System Monitor page offers; found on construction.
    void setProcessMonitor(std::optional<platform::DesktopApp> app);
    /// Reads the model again (done on every change it observes).
    void refresh();
    /// Whether the appearance in effect is dark (the application palette's window colour).
    static bool isDarkAppearance();

protected:
    void changeEvent(QEvent* event) override;

private:
    QAction* addItem(ToolbarItem item, QAction* action);
    void rebuildColorByMenu();
    /// The Tools menu of the offered tools, rebuilt when they change.
    void rebuildToolsMenu(const PageFilter& offered);

    AppModel& model_;
    WindowActions& actions_;
    std::optional<platform::DesktopApp> processMonitor_;
    std::map<ToolbarItem, std::vector<QAction*>> items_;
    QAction* scan_ = nullptr;
    QActionGroup* range_ = nullptr;
    QActionGroup* tab_ = nullptr;
    QActionGroup* display_ = nullptr;
    QToolButton* colorBy_ = nullptr;
    QToolButton* tools_ = nullptr;
    std::vector<ToolsMenuEntry> toolsEntries_;
    QAction* processMonitorAction_ = nullptr;
    QAction* appearance_ = nullptr;
    QAction* inspector_ = nullptr;
    /// The pages' own toolbar widgets, shown with their page.
    std::map<SidebarItem, QAction*> pageWidgets_;
};

}  // namespace app
