// The agent on a display (Xvfb) and a private session bus, with a fake StatusNotifierWatcher: its
// panel item registers, and with the testing build's clock moved by the test it records an hourly
// sample and runs a daily measurement. The test runs under "xvfb-run -a dbus-run-session".
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <thread>

#include "agent/core/tests/ServeUntil.h"
#include "history/HistoryStore.h"
#include "platform/defaults/UserDefaults.h"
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
    void RegisterStatusNotifierItem(const QString& service) { items_.append(service); }
    void RegisterStatusNotifierHost(const QString&) {}

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString&);
    void StatusNotifierItemUnregistered(const QString&);
    void StatusNotifierHostRegistered();

private:
    QStringList items_;
};

namespace {

bool serveUntil(const std::function<bool()>& condition) {
    return agent::testing::serveUntil(condition, std::chrono::seconds(60));
}

TEST(AgentTray, TheItemRegistersAndTheClockDrivesItsWork) {
    FakeWatcher watcher;
    auto bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.registerObject(
        "/StatusNotifierWatcher", &watcher,
        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals | QDBusConnection::ExportAllProperties));
    ASSERT_TRUE(bus.registerService("org.kde.StatusNotifierWatcher"));

    support::testing::TempFolder temp;
    const std::string root = temp.path() + "/root";
    std::filesystem::create_directories(root + "/Users/tester");
    int clockPipe[2];
    ASSERT_EQ(::pipe(clockPipe), 0);

    // The testing build, with the clock's pipe as its descriptor 3.
    const std::string executable = PARDLE_AGENT_TESTING_EXECUTABLE;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(clockPipe[0], 3);
        ::setenv("HOME", temp.path().c_str(), 1);
        ::setenv("XDG_DATA_HOME", (temp.path() + "/data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (temp.path() + "/config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", temp.path().c_str(), 1);
        ::setenv("PARDLE_AGENT_CLOCK_FD", "3", 1);
        ::execl(executable.c_str(), executable.c_str(), "-FixtureRoot", root.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(clockPipe[0]);
    int status = -1;
    std::thread running([&] { ::waitpid(child, &status, 0); });
    // Whatever happens below, the agent ends and is reaped.
    struct Ending {
        pid_t child;
        std::thread& running;
        ~Ending() {
            if (running.joinable()) {
                ::kill(child, SIGKILL);
                running.join();
            }
        }
    } ending{child, running};

    ASSERT_TRUE(serveUntil([&] { return !watcher.items().isEmpty(); })) << "the item never registered";
    EXPECT_FALSE(watcher.items().front().isEmpty());

    const std::string identifier = PARDLE_APP_IDENTIFIER;
    const auto historyFolder = std::filesystem::path(temp.path()) / "data" / identifier / "History";
    // The agent opened the history before its item appeared; reading it does not hold writers up.
    auto store = history::HistoryStore::open(historyFolder);
    ASSERT_TRUE(store) << store.error().description();
    auto samples = [&]() -> std::size_t {
        auto found = (*store)->samples(support::Date{0}, support::Date{1e12});
        return found ? found->size() : 0;
    };
    auto measured = [&] {
        auto defaults = platform::UserDefaults::suite(identifier + ".agent", temp.path() + "/config");
        return defaults && defaults->dataValue("dailySummary:" + root).has_value();
    };

    // The first hourly pass, a minute after start: a sample and the first measurement.
    auto move = [&](const std::string& line) {
        ASSERT_EQ(::write(clockPipe[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
    };
    // Waiting on the clock: the three waits of the model and the watcher's two.
    move("60 5\n");
    ASSERT_TRUE(serveUntil([&] { return samples() == 1 && measured(); })) << "no sample or measurement";
    // The hourly pass.
    move("3540 4\n");
    ASSERT_TRUE(serveUntil([&] { return samples() == 2; })) << "no hourly sample";

    auto quit =
        QDBusMessage::createMethodCall(QString::fromStdString(identifier + ".agent"), "/", "org.pardle.Agent", "Quit");
    bus.call(quit);
    running.join();
    ::close(clockPipe[1]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "TrayTests.moc"
