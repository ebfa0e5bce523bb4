#pragma once
// The application's main window: the root view with the toolbar and menus above it, the status
// bar, and the window's undo manager. The status bar shows the model's status line (while a scan
// runs, its progress); an announcement takes its place until the status line changes.

#include <QMainWindow>
#include <memory>

#include "app/core/UndoManager.h"
#include "app/shell/WindowActions.h"

class QLabel;

namespace app {

class AppModel;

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
    /// Shows an announcement in the status bar until the status line changes.
    void showAnnouncement(const QString& text);
    /// The status bar's text: the status line or the last announcement.
    QLabel* statusLabel() const { return status_; }
    /// The model's status line as the status bar shows it: while a scan runs, with the count and
    /// the size found so far.
    static QString statusLine(const AppModel& model);

protected:
    void showEvent(QShowEvent* event) override;

private:
    AppModel& model_;
    WindowActions actions_;
    std::shared_ptr<UndoManager> undo_ = std::make_shared<UndoManager>();
    void refreshStatus();

    RootView* root_ = nullptr;
    QLabel* status_ = nullptr;
    QString statusLine_;
};

}  // namespace app
