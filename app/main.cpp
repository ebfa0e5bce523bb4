// The application Pardle.

#include <QApplication>

#include "app/model/AppModel.h"
#include "app/model/AppPlaces.h"
#include "app/model/PrivilegedHelper.h"
#include "app/views/MainWindow.h"

int main(int argc, char** argv) {
    app::AppPlaces::setLaunchArguments(argc, argv);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pardle"));

    auto environment = app::AppModelEnvironment::standard();
    auto defaults = platform::UserDefaults::suite(environment.bundleIdentifier.value_or("org.pardle.Pardle"));
    app::SnapshotStore store{environment.places.supportFolder};
    app::AppModel model(store, std::move(*defaults), app::PrivilegedHelper::live(), std::move(environment));

    app::MainWindow window(model);
    window.show();
    return application.exec();
}
