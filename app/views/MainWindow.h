#pragma once
// The application's main window: the root view with the toolbar and menus above it, the status
// bar that shows the announcements, and the window's undo manager.

#include <QMainWindow>
#include <memory>

#include "app/model/AppModel.h"
#include "app/model/UndoManager.h"
#include "app/views/WindowActions.h"

class QLabel;

namespace app {

class RootView;

class MainWindow final : public QMainWindow {
    Q_OBJECT

public:
    /// The actions come filled by the application; the window adds its own (undo, inspector).
    MainWindow(AppModel& model, WindowActions actions, QWidget* parent = nullptr);
    ~MainWindow() override;

    AppModel& model() const { return model_; }
    WindowActions& actions() { return actions_; }
    RootView* rootView() const { return root_; }
    const std::shared_ptr<UndoManager>& undoManager() const { return undo_; }
    /// Shows an announcement in the status bar.
    void showAnnouncement(const QString& text);
    QLabel* announcementLabel() const { return announcement_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    AppModel& model_;
    WindowActions actions_;
    std::shared_ptr<UndoManager> undo_ = std::make_shared<UndoManager>();
    RootView* root_ = nullptr;
    QLabel* announcement_ = nullptr;
};

}  // namespace app
