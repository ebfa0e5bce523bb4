#pragma once
// The application's main window.

#include <QMainWindow>

#include "app/model/AppModel.h"
#include "app/views/WindowActions.h"

namespace app {

class MainWindow final : public QMainWindow {
    Q_OBJECT

public:
    MainWindow(AppModel& model, QWidget* parent = nullptr);
    ~MainWindow() override;

    AppModel& model() const { return model_; }
    WindowActions& actions() { return actions_; }

private:
    AppModel& model_;
    WindowActions actions_;
};

}  // namespace app
