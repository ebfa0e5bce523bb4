/*
 * Completes the action set handed in with the window's own callbacks, then gives it to the root
 * view and, where their headers exist at build time, to the toolbar and menus. The model is not
 * started by construction: showing the window first hands it the undo manager and then starts it.
 */
#include "app/views/MainWindow.h"

#include <QLabel>
#include <QStatusBar>

#include "app/views/RootView.h"
#if __has_include("app/views/MainToolbar.h")
#include "app/views/MainToolbar.h"
#define PARDLE_HAS_MAIN_TOOLBAR 1
#endif
#if __has_include("app/views/MainMenus.h")
#include "app/views/MainMenus.h"
#define PARDLE_HAS_MAIN_MENUS 1
#endif

namespace app {

MainWindow::MainWindow(AppModel& model, WindowActions actions, QWidget* parent)
    : QMainWindow(parent), model_(model), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QString::fromStdString(appDisplayName()));
    // These callbacks are set before actions_ is passed on below, so a copy taken there already
    // has them. They replace callbacks of the same names that came in with the argument.
    actions_.undo = [this] { undo_->undo(); };
    actions_.canUndo = [this] { return undo_->canUndo(); };
    actions_.undoName = [this] { return undo_->undoActionName(); };
    actions_.toggleInspector = [this] { model_.setShowsInspector(!model_.showsInspector()); };
    actions_.isMainWindow = [this] { return isActiveWindow(); };

    root_ = new RootView(model_, actions_, this);
    setCentralWidget(root_);
#ifdef PARDLE_HAS_MAIN_TOOLBAR
    addToolBar(new MainToolbar(model_, actions_, this));
#endif
#ifdef PARDLE_HAS_MAIN_MENUS
    installMainMenus(*this, model_, actions_);
#endif
    announcement_ = new QLabel(this);
    announcement_->setAccessibleName(QStringLiteral("Announcement"));
    statusBar()->addWidget(announcement_, 1);
}

MainWindow::~MainWindow() = default;

void MainWindow::showAnnouncement(const QString& text) {
    announcement_->setText(text);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The model registers the undo actions of its cleanups with the window shown.
    model_.windowUndoManager = undo_;
    // The model's launch (once; nothing under a test run): reload, watchers, the first scan.
    model_.start();
}

}  // namespace app
