// Runs on a private session bus: main() starts the program again under dbus-run-session, so that
// no real file manager of the machine is ever asked. The fake file manager is an object on a
// second connection of this process; the clipboard is the offscreen platform's.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/desktop/Desktop.h"
#include "support/testing/PrivateSessionBus.h"

namespace platform {

/// The file manager's ShowItems, recording what it was asked to show.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    QStringList shown;
    int calls = 0;

public Q_SLOTS:
    void ShowItems(const QStringList& uris, const QString&) {
        shown += uris;
        ++calls;
    }
};

namespace {

using Outcome = SessionDesktop::Outcome;

/// Runs the event loop until the reveal reported back (the time limit only guards a hung bus).
std::optional<Outcome> awaitReveal(std::optional<Outcome>& result) {
    QDeadlineTimer limit(20000);
    while (!result && !limit.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return result;
}

TEST(Desktop, ParentFolderURLs) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"file:///a/b/c", "file:///a/b/"}, {"file:///a/b/c/", "file:///a/b/"},     {"file:///a", "file:///"},
        {"file:///", "file:///"},          {"file:///x/caf%E9.txt", "file:///x/"},
    };
    for (const auto& [url, parent] : cases) EXPECT_EQ(parentFolderURL(url), parent) << url;
}

TEST(Desktop, RevealAsksTheFileManagerElseOpensTheParentFolder) {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    std::vector<std::string> opened;
    bool opens = true;
    std::optional<Outcome> result;
    std::vector<std::string> reported;
    SessionDesktop desktop([&](const std::string& url) { return opened.push_back(url), opens; },
                           [&](const std::string& url, Outcome outcome) {
                               reported.push_back(url);
                               result = outcome;
                           });

    // No file manager on the bus: the parent folder is opened instead.
    desktop.revealItem("file:///home/bob/caf%E9.txt");
    ASSERT_EQ(awaitReveal(result), Outcome::openedFolder);
    EXPECT_EQ(opened, std::vector<std::string>{"file:///home/bob/"});
    EXPECT_EQ(reported, std::vector<std::string>{"file:///home/bob/caf%E9.txt"});

    // Nothing opens the folder either: the reveal failed, and says so.
    opens = false;
    result.reset();
    desktop.revealItem("file:///home/bob/a.txt");
    ASSERT_EQ(awaitReveal(result), Outcome::failed);
    EXPECT_EQ(reported.back(), "file:///home/bob/a.txt");
    opens = true;
    opened.clear();

    // A file manager on the bus is asked with the URL exactly as given.
    QDBusConnection serving = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "file-manager");
    FakeFileManager fileManager;
    ASSERT_TRUE(serving.registerObject(SessionDesktop::objectPath, &fileManager, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(serving.registerService(SessionDesktop::service));
    result.reset();
    desktop.revealItem("file:///home/bob/caf%E9.txt");
    ASSERT_EQ(awaitReveal(result), Outcome::shownByFileManager);
    EXPECT_EQ(fileManager.shown, QStringList{"file:///home/bob/caf%E9.txt"});
    EXPECT_TRUE(opened.empty());
    serving.unregisterService(SessionDesktop::service);
    QDBusConnection::disconnectFromBus("file-manager");
}

TEST(Desktop, SeveralItemsGoInOneRequestElseEachFolderOpensOnce) {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    std::vector<std::string> opened;
    std::vector<std::pair<std::string, Outcome>> reported;
    SessionDesktop desktop([&](const std::string& url) { return opened.push_back(url), true; },
                           [&](const std::string& url, Outcome outcome) { reported.emplace_back(url, outcome); });
    const std::vector<std::string> items{"file:///home/bob/.cache/app", "file:///home/bob/.config/app",
                                         "file:///home/bob/.cache/app-thumbnails"};

    // Without a file manager: the two folders that hold them, each once.
    desktop.revealItems(items);
    QDeadlineTimer limit(20000);
    while (reported.size() < items.size() && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(opened, (std::vector<std::string>{"file:///home/bob/.cache/", "file:///home/bob/.config/"}));
    ASSERT_EQ(reported.size(), items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(reported[i], std::make_pair(items[i], Outcome::openedFolder));

    // With one: a single request holding every item.
    QDBusConnection serving = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "file-manager-2");
    FakeFileManager fileManager;
    ASSERT_TRUE(serving.registerObject(SessionDesktop::objectPath, &fileManager, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(serving.registerService(SessionDesktop::service));
    reported.clear();
    opened.clear();
    desktop.revealItems(items);
    limit = QDeadlineTimer(20000);
    while (reported.size() < items.size() && !limit.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(fileManager.calls, 1);
    EXPECT_EQ(fileManager.shown, (QStringList{"file:///home/bob/.cache/app", "file:///home/bob/.config/app",
                                              "file:///home/bob/.cache/app-thumbnails"}));
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(reported.size(), items.size());
    EXPECT_EQ(reported[2], std::make_pair(items[2], Outcome::shownByFileManager));
    serving.unregisterService(SessionDesktop::service);
    QDBusConnection::disconnectFromBus("file-manager-2");
}

TEST(Desktop, CopyPutsTheTextOnTheClipboard) {
    SessionDesktop desktop;
    desktop.copyText("/home/bob/r\u00E9sum\u00E9.pdf");
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "/home/bob/r\u00E9sum\u00E9.pdf");
}

}  // namespace
}  // namespace platform

int main(int argc, char** argv) {
    return support::testing::runTestsOnPrivateSessionBus<QGuiApplication>(argc, argv);
}

#include "DesktopTests.moc"
