// Revealing a process row asks the session's file manager over D-Bus. Runs on a private session
// bus: main() starts the program again under dbus-run-session, so that no real file manager of the
// machine is ever asked; the fake file manager is an object on a second connection of this process.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "app/monitor/SystemMonitorModel.h"
#include "platform/desktop/Desktop.h"
#include "support/testing/PrivateSessionBus.h"

namespace app {

/// The file manager's ShowItems, recording what it was asked to show.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList shown;

public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString&) { shown += uris; }
};

namespace {

TEST(SystemMonitorReveal, BundlePathIsShownByTheFileManagerAndARowWithoutPathsIsNot) {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    QDBusConnection serving = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "file-manager");
    FakeFileManager fileManager;
    ASSERT_TRUE(
        serving.registerObject(platform::SessionDesktop::objectPath, &fileManager, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(serving.registerService(platform::SessionDesktop::service));

    std::vector<std::string> opened;
    int answers = 0;
    std::optional<bool> last;
    auto desktop = std::make_shared<platform::SessionDesktop>(
        [&](const std::string& url) { return opened.push_back(url), true; },
        [&](const std::string&, platform::SessionDesktop::Outcome outcome) {
            ++answers;
            last = outcome == platform::SessionDesktop::Outcome::shownByFileManager;
        });
    SystemMonitorEnvironment environment;
    environment.revealInFileManager = [desktop](const std::string& url) { desktop->revealItem(url); };
    SystemMonitorModel model(std::move(environment));

    ProcessRow row;
    row.path = "kthreadd";
    model.reveal(row);
    row.bundlePath = "/opt/Some Tool.app";
    row.path = "/opt/Some Tool.app/Contents/MacOS/tool";
    model.reveal(row);

    QDeadlineTimer limit(20000);  // guards a hung bus only
    while (answers < 1 && !limit.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(answers, 1) << "the row without paths asked nothing";
    EXPECT_EQ(last, true);
    EXPECT_EQ(fileManager.shown, QStringList{"file:///opt/Some%20Tool.app"});
    EXPECT_TRUE(opened.empty());
    serving.unregisterService(platform::SessionDesktop::service);
    QDBusConnection::disconnectFromBus("file-manager");
}

}  // namespace
}  // namespace app

int main(int argc, char** argv) {
    return support::testing::runTestsOnPrivateSessionBus<QGuiApplication>(argc, argv);
}

#include "SystemMonitorRevealTests.moc"
