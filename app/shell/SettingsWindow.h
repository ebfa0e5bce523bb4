#pragma once
// The settings window: three tabs (General, Panel, Helper), 520 wide, whose height follows the
// shown tab, also when the tab's rows change while it shows. Every pane reads the features it shows
// (or the stored settings) and acts through them.

#include <QTabWidget>
#include <QWidget>

#include "app/core/ModelTypes.h"

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QPushButton;

namespace app {

class AppCore;
class ApplicationsFeature;
class CleanupFeature;
class HelperFeature;
class ItemSheetFeature;
class PanelAgentFeature;
class SettingsFeature;
class SnapshotsFeature;
struct HelperWork;

/// The work that keeps the helper from being turned off now: the cleanup's, the uninstall's and the
/// snapshots page's own state.
HelperWork helperWork(const CleanupFeature& cleanup, const ApplicationsFeature& applications,
                      const SnapshotsFeature& snapshots);

class GeneralSettingsView final : public QWidget {
    Q_OBJECT

public:
    /// `model` for the stored settings and the run's mode, which the reports rows tell.
    GeneralSettingsView(const AppCore& model, SettingsFeature& settings, QWidget* parent = nullptr);

private:
    SettingsFeature& settings_;
};

class MenuBarSettingsView final : public QWidget {
    Q_OBJECT

public:
    /// `model` for storing the history settings and refreshing the agent's state.
    MenuBarSettingsView(AppCore& model, SettingsFeature& settings, const PanelAgentFeature& panelAgent,
                        QWidget* parent = nullptr);
    QCheckBox* historyToggle() const { return history_; }
    QComboBox* itemPicker() const { return item_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void change(const std::function<void(history::HistorySettings&)>& edit);
    AppCore& model_;
    SettingsFeature& settings_;
    const PanelAgentFeature& panelAgent_;
    QCheckBox* history_ = nullptr;
    QWidget* approval_ = nullptr;
    QLabel* problem_ = nullptr;
    QComboBox* item_ = nullptr;
    QCheckBox* load_ = nullptr;
    QWidget* alerts_ = nullptr;
    QCheckBox* lowSpace_ = nullptr;
    QCheckBox* growth_ = nullptr;
    QWidget* appAlerts_ = nullptr;
    QCheckBox* trash_ = nullptr;
    QCheckBox* update_ = nullptr;
    QWidget* hidden_ = nullptr;
    bool refreshing_ = false;
};

class HelperSettingsView final : public QWidget {
    Q_OBJECT

public:
    /// `model` for the privileged helper's daemon, the offered pages and the run's signature; the
    /// cleanup, the applications, the snapshots and the item sheet for the work that keeps the
    /// helper on.
    HelperSettingsView(const AppCore& model, HelperFeature& helper, const CleanupFeature& cleanup,
                       const ApplicationsFeature& applications, const SnapshotsFeature& snapshots,
                       const ItemSheetFeature& itemSheet, QWidget* parent = nullptr);
    QPushButton* actionButton() const { return action_; }
    bool isTurningOff() const { return isTurningOff_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    const AppCore& model_;
    HelperFeature& helper_;
    const CleanupFeature& cleanup_;
    const ApplicationsFeature& applications_;
    const SnapshotsFeature& snapshots_;
    bool isTurningOff_ = false;
    QLabel* statusIcon_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* noteIcon_ = nullptr;
    QLabel* note_ = nullptr;
    QPushButton* action_ = nullptr;
};

class SettingsWindow final : public QWidget {
    Q_OBJECT

public:
    /// `model` for the panes' stored settings, run mode, agent and helper daemon.
    SettingsWindow(AppCore& model, SettingsFeature& settings, const PanelAgentFeature& panelAgent,
                   HelperFeature& helper, const CleanupFeature& cleanup, const ApplicationsFeature& applications,
                   const SnapshotsFeature& snapshots, const ItemSheetFeature& itemSheet, QWidget* parent = nullptr);
    QTabWidget* tabs() const { return tabs_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitShownTab();
    QTabWidget* tabs_ = nullptr;
    bool refitPending_ = false;
};

}  // namespace app
