/*
 * Declares the Qt widgets that put the settings on screen: one view for each tab and the window
 * that holds them in a `QTabWidget`. The views and the window are constructed with the same kind
 * of `AppCore` reference, and the three views store it.
 */
#pragma once
// The settings window: three tabs (General, Panel, Helper), 520 wide, whose height follows the
// shown tab, also when the tab's rows change while it shows. Every pane reads the model (or the
// stored settings) and acts through the model.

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

class GeneralSettingsView final : public QWidget {
    Q_OBJECT

public:
    GeneralSettingsView(AppCore& model, QWidget* parent = nullptr);

private:
    // Held by reference and not owned, so the model has to outlive the view; the same goes for the
    // other two views.
    AppCore& model_;
};

class MenuBarSettingsView final : public QWidget {
    Q_OBJECT

public:
    MenuBarSettingsView(AppCore& model, QWidget* parent = nullptr);
    QCheckBox* historyToggle() const { return history_; }
    QComboBox* itemPicker() const { return item_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    // Takes the change as a function that edits a `HistorySettings` in place, so a caller touches
    // just the field it means to and leaves the others as they are.
    void change(const std::function<void(history::HistorySettings&)>& edit);
    AppCore& model_;
    // The widget pointers start null, so code that can run before they are assigned has to allow
    // for that.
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
    HelperSettingsView(AppCore& model, QWidget* parent = nullptr);
    QPushButton* actionButton() const { return action_; }
    // Lives in the view and not in the model's helper state; `HelperSettingsPane::make` takes such
    // a flag to disable the button and change its title.
    bool isTurningOff() const { return isTurningOff_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    AppCore& model_;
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
    SettingsWindow(AppCore& model, QWidget* parent = nullptr);
    QTabWidget* tabs() const { return tabs_; }

protected:
    void showEvent(QShowEvent* event) override;
    // Qt calls this only for objects on which the window was installed as a filter; returning true
    // would keep the event from reaching the watched object.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitShownTab();
    QTabWidget* tabs_ = nullptr;
    bool refitPending_ = false;
};

}  // namespace app
