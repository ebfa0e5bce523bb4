#pragma once
// The main window's content: a splitter of the sidebar, the page of the current section (with its
// title and the scan status line above it) and the inspector, and everything the model asks to
// show modally: the sheets, the folder chooser and the alert. It keeps no state of its own: what
// it shows is read from the model, and every action calls the model or writes its properties.

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <optional>

#include "app/core/ViewFactories.h"
#include "app/shell/WindowActions.h"

class QLabel;
class QSplitter;
class QStackedWidget;

namespace app {

class AppModel;

class OverviewView;

class RootView final : public QWidget {
    Q_OBJECT

public:
    RootView(AppModel& model, WindowActions& actions, QWidget* parent = nullptr);
    ~RootView() override;

    QSplitter* splitter() const { return splitter_; }
    QWidget* sidebar() const { return sidebar_; }
    QWidget* inspector() const { return inspector_; }
    /// The page shown for the current section, and the Map page (made once, kept).
    QWidget* currentPage() const;
    OverviewView* mapPage() const { return mapPage_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* statusLabel() const { return status_; }
    /// Reads the status line again (the relative time of the scan moves on).
    void refreshStatus();
    /// The open sheet of a kind, the folder chooser and the alert; nullptr while not shown.
    QDialog* sheet(SheetKind kind) const;
    QFileDialog* folderChooser() const { return chooser_; }
    QMessageBox* alertBox() const { return alert_; }

    /// The section the window shows: the model's, `overview` when none.
    static SidebarItem shownSection(const AppModel& model);
    /// Whether the inspector shows the scan progress (Map page while scanning or analysing).
    static bool showsScanProgress(const AppModel& model);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showSection();
    void refreshInspector();
    void refreshSheets();
    void refreshFolderChooser();
    void refreshAlert();
    void scanChosenFolder(const QString& path);

    AppModel& model_;
    WindowActions& actions_;
    QSplitter* splitter_ = nullptr;
    QWidget* sidebar_ = nullptr;
    QWidget* detail_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* status_ = nullptr;
    OverviewView* mapPage_ = nullptr;
    QPointer<QWidget> page_;
    std::optional<SidebarItem> pageSection_;
    QWidget* inspector_ = nullptr;
    QPointer<QWidget> inspectorContent_;
    std::optional<bool> inspectorShowsProgress_;
    std::map<SheetKind, QPointer<QDialog>> sheets_;
    QPointer<QFileDialog> chooser_;
    QPointer<QMessageBox> alert_;
};

}  // namespace app
