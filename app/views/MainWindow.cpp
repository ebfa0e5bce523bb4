#include "app/views/MainWindow.h"

#include <QWidget>

namespace app {

MainWindow::MainWindow(AppModel& model, QWidget* parent) : QMainWindow(parent), model_(model) {
    setWindowTitle(QStringLiteral("Pardle"));
    setCentralWidget(new QWidget(this));
    resize(1280, 820);
}

MainWindow::~MainWindow() = default;

}  // namespace app
