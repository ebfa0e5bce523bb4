// The least a Qt window costs on this machine, for the launch benchmark to hold the program's fixed
// part against: a main window of the program's size with a label, a menu and a status bar, no
// model; prints "shown" on standard error once the window is on the screen, then waits to be
// closed.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("A window"), &window));
    window.menuBar()
        ->addMenu(QStringLiteral("File"))
        ->addAction(QStringLiteral("Quit"), &application, &QApplication::quit);
    window.statusBar()->showMessage(QStringLiteral("Ready"));
    window.resize(1280, 820);
    window.show();
    QTimer::singleShot(0, [] { std::fprintf(stderr, "shown\n"); });
    return application.exec();
}
