#include "app/shell/MainWindow.h"

#include <QCoreApplication>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>

#include "app/map/MapPagePresenter.h"
#include "app/monitor/SystemMonitorModel.h"
#include "app/shell/AppModel.h"
#include "app/shell/RootView.h"
#include "support/Translation.h"
#if __has_include("app/shell/MainToolbar.h")
#include "app/shell/MainToolbar.h"
#define PARDLE_HAS_MAIN_TOOLBAR 1
#endif
#if __has_include("app/shell/MainMenus.h")
#include "app/map/MapToolsFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/shell/MainMenus.h"
#define PARDLE_HAS_MAIN_MENUS 1
#endif

namespace app {

MainWindow::MainWindow(AppModel& model, WindowActions actions, QWidget* parent)
    : QMainWindow(parent), model_(model), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QString::fromStdString(appDisplayName()));
    actions_.undo = [this] { undo_->undo(); };
    actions_.canUndo = [this] { return undo_->canUndo(); };
    actions_.undoName = [this] { return undo_->undoActionName(); };
    actions_.toggleInspector = [this] { model_.mapTools().setShowsInspector(!model_.mapTools().showsInspector()); };
    actions_.isMainWindow = [this] { return isActiveWindow(); };

    root_ = new RootView(model_, actions_, this);
    setCentralWidget(root_);
#ifdef PARDLE_HAS_MAIN_TOOLBAR
    addToolBar(new MainToolbar(model_, actions_, this));
#endif
#ifdef PARDLE_HAS_MAIN_MENUS
    installMainMenus(*this, model_, actions_);
#endif
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    status_->setAccessibleName(QCoreApplication::translate("Shell", "Status"));
    status_->setTextFormat(Qt::PlainText);
    statusBar()->addWidget(status_, 1);
    connectEach(&model_.scan(), this, &MainWindow::refreshStatus, &ScanFeature::activityChanged,
                &ScanFeature::liveChanged, &ScanFeature::documentChanged, &ScanFeature::meterChanged,
                &ScanFeature::changesChanged);
    connectEach(&model_, this, &MainWindow::refreshStatus, &AppCore::sectionChanged, &AppCore::statusChanged);
    // The System Monitor page's line names the machine once its first sample is in.
    if (const auto& monitor = model_.systemMonitor())
        connect(monitor.get(), &SystemMonitorModel::sampleChanged, this, &MainWindow::refreshStatus);
    // "Scanned 2 minutes ago" moves on with the model's clock: the line is read again each minute.
    auto* ticker = new QTimer(this);
    ticker->setObjectName(QStringLiteral("statusTicker"));
    ticker->setInterval(60'000);
    connect(ticker, &QTimer::timeout, this, [this] {
        refreshStatus();
        root_->refreshStatus();
    });
    ticker->start();
    refreshStatus();
}

MainWindow::~MainWindow() = default;

void MainWindow::showAnnouncement(const QString& text) {
    status_->setText(text);
}

QString MainWindow::statusLine(const AppModel& model) {
    // The System Monitor page shows its line under its title: the status bar does not repeat it.
    if (model.section() == SidebarItem::systemMonitor) return {};
    std::string line = model.statusText();
    if (model.scan().activity() == Activity::scanning)
        if (const auto count = scanProgress(model.scan()).countLine)
            line = support::trFormat("Shell", "{0} \u00B7 {1}")(line, *count);
    return QString::fromStdString(line);
}

void MainWindow::refreshStatus() {
    // A signal that leaves the line as it is leaves an announcement shown.
    QString line = statusLine(model_);
    if (line == statusLine_) return;
    statusLine_ = std::move(line);
    status_->setText(statusLine_);
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The model registers the undo actions of its cleanups with the window shown.
    model_.setWindowUndoManager(undo_);
    // The model's launch (once; nothing under a test run): reload, watchers, the first scan.
    model_.start();
}

}  // namespace app

#include "moc_MainWindow.cpp"
