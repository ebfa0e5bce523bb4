// The agent on a display (Xvfb) and a private session bus, with a fake StatusNotifierWatcher: its
// panel item registers, and with the testing build's clock moved by the test it records an hourly
// sample and runs a daily measurement; the real program, over a seeded history, shows its panel when
// the item is activated, and the screen is photographed. The test runs under
// "xvfb-run -a dbus-run-session". Nothing is waited for on wall time: the test serves its event loop
// until the registration arrives and the agent's work shows, its own waits run on the clock the test
// moves, and the ctest time-out is the only bound of a hung run. Each child is told the Qt platform
// it needs (the item speaks D-Bus only; the panel and the screen grab need the display).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <thread>

#include "history/DailySummary.h"
#include "history/HistoryStore.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/notifications/testing/FakeNotificationServer.h"
#include "platform/volumes/VolumeFacts.h"
#include "platform/volumes/VolumeOfPath.h"
#include "support/Json.h"
#include "support/testing/TempFolder.h"

/// The panel host's registry of items, as a desktop panel serves it.
class FakeWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
public:
    bool hostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return items_; }

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& service) {
        items_.append(service);
        Q_EMIT StatusNotifierItemRegistered(service);
    }
    void RegisterStatusNotifierHost(const QString&) {}

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString&);
    void StatusNotifierItemUnregistered(const QString&);
    void StatusNotifierHostRegistered();

private:
    QStringList items_;
};

namespace {

/// Serves the event loop until the condition holds; a hung run ends at the ctest time-out.
bool serveUntil(const std::function<bool()>& condition) {
    while (!condition()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return true;
}

/// Serves the event loop until the watcher has an item: its registration's signal.
QString awaitRegistration(FakeWatcher& watcher) {
    if (watcher.items().isEmpty()) {
        QEventLoop loop;
        QObject::connect(&watcher, &FakeWatcher::StatusNotifierItemRegistered, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return watcher.items().front();
}

/// The session's panel host, served by the test on its bus.
struct PanelHost {
    FakeWatcher watcher;
    bool served = false;
    PanelHost() {
        auto bus = QDBusConnection::sessionBus();
        served = bus.registerObject("/StatusNotifierWatcher", &watcher,
                                    QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                        QDBusConnection::ExportAllProperties) &&
                 bus.registerService("org.kde.StatusNotifierWatcher");
    }
    ~PanelHost() {
        auto bus = QDBusConnection::sessionBus();
        bus.unregisterService("org.kde.StatusNotifierWatcher");
        bus.unregisterObject("/StatusNotifierWatcher");
    }
};

/// An agent program started with a temporary home and XDG folders and "-FixtureRoot <root>"; a
/// descriptor given becomes its descriptor 3. Whatever happens in the test, it ends and is reaped.
struct RunningAgent {
    pid_t child = -1;
    int status = -1;
    std::thread running;

    RunningAgent(const std::string& executable, const std::string& home, const std::string& root, const char* platform,
                 int descriptor = -1) {
        child = ::fork();
        if (child == 0) {
            if (descriptor >= 0) ::dup2(descriptor, 3);
            ::setenv("QT_QPA_PLATFORM", platform, 1);
            ::setenv("HOME", home.c_str(), 1);
            ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
            if (descriptor >= 0) ::setenv("PARDLE_AGENT_CLOCK_FD", "3", 1);
            ::execl(executable.c_str(), executable.c_str(), "-FixtureRoot", root.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (child > 0) running = std::thread([this] { ::waitpid(child, &status, 0); });
    }
    ~RunningAgent() {
        if (running.joinable()) {
            ::kill(child, SIGKILL);
            running.join();
        }
    }

    /// Asks it to quit over the bus; its exit status.
    int quit() {
        auto call = QDBusMessage::createMethodCall(
            QString::fromStdString(std::string(PARDLE_APP_IDENTIFIER) + ".agent"), "/", "org.pardle.Agent", "Quit");
        QDBusConnection::sessionBus().call(call);
        running.join();
        return status;
    }
};

TEST(AgentTray, TheItemRegistersAndTheClockDrivesItsWork) {
    PanelHost host;
    ASSERT_TRUE(host.served);
    FakeWatcher& watcher = host.watcher;

    support::testing::TempFolder temp;
    const std::string root = temp.path() + "/root";
    std::filesystem::create_directories(root + "/Users/tester");
    int clockPipe[2];
    ASSERT_EQ(::pipe(clockPipe), 0);

    // The testing build, with the clock's pipe as its descriptor 3; its item needs no display.
    RunningAgent agent(PARDLE_AGENT_TESTING_EXECUTABLE, temp.path(), root, "offscreen", clockPipe[0]);
    ASSERT_GE(agent.child, 0);
    ::close(clockPipe[0]);

    EXPECT_FALSE(awaitRegistration(watcher).isEmpty());

    const std::string identifier = PARDLE_APP_IDENTIFIER;
    const auto historyFolder = std::filesystem::path(temp.path()) / "data" / identifier / "History";
    // The agent opened the history before its item appeared; reading it does not hold writers up.
    // The agent may still hold its first write; opening waits for it to end.
    auto store = history::HistoryStore::open(historyFolder);
    serveUntil([&] { return store || (store = history::HistoryStore::open(historyFolder), bool(store)); });
    ASSERT_TRUE(store) << store.error().description();
    auto samples = [&]() -> std::size_t {
        auto found = (*store)->samples(support::Date{0}, support::Date{1e12});
        return found ? found->size() : 0;
    };
    auto measured = [&] {
        // In the application's folder of settings.
        auto defaults = platform::UserDefaults::suite(identifier + ".agent", temp.path() + "/config/" + identifier);
        return defaults && defaults->dataValue("dailySummary:" + root).has_value();
    };

    // The first hourly pass, a minute after start: a sample and the first measurement.
    auto move = [&](const std::string& line) {
        ASSERT_EQ(::write(clockPipe[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
    };
    // Once the model's three timers are set: the free space's, the hourly one and the first pass.
    move("60 3\n");
    ASSERT_TRUE(serveUntil([&] { return samples() == 1 && measured(); })) << "no sample or measurement";
    // The hourly pass (the free space's and the hourly timers repeat).
    move("3540 2\n");
    ASSERT_TRUE(serveUntil([&] { return samples() == 2; })) << "no hourly sample";

    const int status = agent.quit();
    ::close(clockPipe[1]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

/// The item's tooltip text: the text of its ToolTip property, (sa(iiay)ss).
QString toolTipOf(const QString& service) {
    auto call =
        QDBusMessage::createMethodCall(service, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get");
    call << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("ToolTip");
    const auto reply = QDBusConnection::sessionBus().call(call);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    const auto argument = reply.arguments().front().value<QDBusVariant>().variant().value<QDBusArgument>();
    QString icon;
    QString title;
    QString text;
    argument.beginStructure();
    argument >> icon;
    argument.beginArray();
    while (!argument.atEnd()) {
        int width = 0;
        int height = 0;
        QByteArray pixels;
        argument.beginStructure();
        argument >> width >> height >> pixels;
        argument.endStructure();
    }
    argument.endArray();
    argument >> title >> text;
    argument.endStructure();
    return text;
}

/// The screen as the grabber wrote it.
QImage grabScreen(const std::string& path) {
    QProcess grabber;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    grabber.setProcessEnvironment(environment);
    grabber.start(QString::fromStdString(PARDLE_SCREEN_GRAB_EXECUTABLE), {QString::fromStdString(path)});
    if (!grabber.waitForFinished(-1) || grabber.exitCode() != 0) return {};
    return QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGB32);
}

/// The smallest rectangle holding every pixel that differs between two pictures of the screen.
QRect changedArea(const QImage& before, const QImage& after) {
    QRect area;
    if (before.size() != after.size()) return area;
    for (int y = 0; y < after.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(before.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(after.constScanLine(y));
        for (int x = 0; x < after.width(); ++x)
            if (a[x] != b[x]) area |= QRect(x, y, 1, 1);
    }
    return area;
}

TEST(AgentTray, TheRealAgentShowsItsPanelWhenTheItemIsActivated) {
    PanelHost host;
    ASSERT_TRUE(host.served);
    platform::testing::FakeNotificationServer notifications;
    ASSERT_TRUE(notifications.serve());

    support::testing::TempFolder temp;
    const std::string root = temp.path() + "/root";
    std::filesystem::create_directories(root + "/Users/tester");
    const std::string identifier = PARDLE_APP_IDENTIFIER;

    // A history of this volume a week back, with more space free then, and a measurement of today.
    const auto now = support::SystemClock::shared().now();
    const auto volume = platform::volumeResourceValues("/");
    ASSERT_TRUE(volume && volume->totalCapacity && volume->availableForImportantUsage);
    {
        auto store = history::HistoryStore::open(std::filesystem::path(temp.path()) / "data" / identifier / "History");
        ASSERT_TRUE(store) << store.error().description();
        for (const double daysAgo : {8.0, 7.0, 6.5}) {
            history::SpaceSample sample{
                now.adding(-daysAgo * 86'400), platform::volumeUUIDOfPath("/"), *volume->totalCapacity,
                std::min(*volume->totalCapacity, *volume->availableForImportantUsage + 3'200'000'000)};
            ASSERT_TRUE((*store)->addSample(sample));
        }
    }
    {
        history::DailySummary summary{now.adding(-3'600),
                                      now.adding(-90'000),
                                      {{"caches", "Caches", 1'500'000'000},
                                       {"downloads", "Downloads", 700'000'000},
                                       {"trash", "Trash", -400'000'000}},
                                      {}};
        // In the application's folder of settings.
        auto defaults = platform::UserDefaults::suite(identifier + ".agent", temp.path() + "/config/" + identifier);
        ASSERT_TRUE(defaults);
        ASSERT_TRUE(defaults->setData("dailySummary:" + root, *support::json::encode(summary)));
    }

    const std::string before = temp.path() + "/before.png";
    const QImage empty = grabScreen(before);
    ASSERT_FALSE(empty.isNull()) << "the screen could not be grabbed";

    // The real program on the display: its panel is a window of the screen.
    RunningAgent agent(PARDLE_AGENT_EXECUTABLE, temp.path(), root, "xcb");
    ASSERT_GE(agent.child, 0);
    const QString item = awaitRegistration(host.watcher);

    // The tooltip says the free space once the volume is read.
    QString toolTip;
    EXPECT_TRUE(serveUntil([&] {
        toolTip = toolTipOf(item);
        return toolTip.endsWith(QStringLiteral(" available"));
    })) << toolTip.toStdString();

    // A click on the item: its Activate. The panel, 320 px wide, appears on the screen.
    auto activate =
        QDBusMessage::createMethodCall(item, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Activate");
    activate << 640 << 0;
    const auto answer = QDBusConnection::sessionBus().call(activate);
    EXPECT_NE(answer.type(), QDBusMessage::ErrorMessage) << answer.errorMessage().toStdString();
    const std::string picture = PARDLE_PANEL_PICTURE;
    QRect panel;
    EXPECT_TRUE(serveUntil([&] {
        panel = changedArea(empty, grabScreen(picture));
        return panel.width() == 320 && panel.height() > 200;
    })) << "the panel did not appear: changed "
        << panel.width() << "x" << panel.height();

    EXPECT_EQ(agent.quit(), 0);
    notifications.stop();
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "TrayTests.moc"
