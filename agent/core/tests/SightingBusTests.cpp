// Whether the panel item is seen, read for real over D-Bus: a fake panel host (StatusNotifierWatcher)
// and screen saver on a private session bus (main() runs the program again under dbus-run-session),
// and a fake logind on a second bus the test starts, DBUS_SYSTEM_BUS_ADDRESS pointing at it. The
// fakes answer from a thread of their own; the reader asks without waiting, and its answer arrives
// through the test's event loop. A screen saver that never answers leaves the model free.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QThread>
#include <atomic>
#include <cstdlib>
#include <memory>

#include "agent/core/tests/ModelHarness.h"
#include "platform/Logger.h"
#include "support/testing/BusDaemon.h"
#include "support/testing/PrivateSessionBus.h"

/// The panel host's registry: only whether a host is registered matters to the reader.
class FakeWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
public:
    std::atomic<bool> host{true};
    bool hostRegistered() const { return host; }
};

/// The session's screen saver: whether it is active and how long the user has been idle; a silent
/// one takes the question and never answers.
class FakeScreenSaver : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    std::atomic<bool> active{false};
    std::atomic<unsigned> idle{0};
    std::atomic<bool> silent{false};
    std::atomic<int> asked{0};

public Q_SLOTS:
    bool GetActive() {
        ++asked;
        if (silent) setDelayedReply(true);  // and no reply is ever sent
        return active;
    }
    uint GetSessionIdleTime() { return idle; }
};

/// logind's session object: whether the session is the active one on its seat.
class FakeSession : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Session")
    Q_PROPERTY(bool Active READ isActive)
public:
    std::atomic<bool> active{true};
    bool isActive() const { return active; }
};

/// logind's manager: knows one session, "c7".
class FakeLoginManager : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    static constexpr const char* sessionPath = "/org/freedesktop/login1/session/c7";

public Q_SLOTS:
    QDBusObjectPath GetSession(const QString& id) {
        if (id != QStringLiteral("c7")) {
            sendErrorReply(QStringLiteral("org.freedesktop.login1.NoSuchSession"), QStringLiteral("No session ") + id);
            return {};
        }
        return QDBusObjectPath(QString::fromLatin1(sessionPath));
    }
};

namespace agent {
namespace {

/// The fakes, served from their own thread on connections of their own.
struct FakeServices {
    support::testing::BusDaemon systemBus;
    QThread thread;
    FakeWatcher watcher;
    FakeScreenSaver screenSaver;
    FakeSession session;
    FakeLoginManager manager;
    bool served = false;

    FakeServices() {
        if (systemBus.address().empty()) return;
        for (QObject* fake : std::initializer_list<QObject*>{&watcher, &screenSaver, &session, &manager})
            fake->moveToThread(&thread);
        thread.start();
        const auto everything = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties;
        auto session = QDBusConnection::connectToBus(QString::fromLocal8Bit(std::getenv("DBUS_SESSION_BUS_ADDRESS")),
                                                     QStringLiteral("fake-session-services"));
        auto system = QDBusConnection::connectToBus(QString::fromStdString(systemBus.address()),
                                                    QStringLiteral("fake-system-services"));
        served = session.registerObject("/StatusNotifierWatcher", &watcher, everything) &&
                 session.registerService("org.kde.StatusNotifierWatcher") &&
                 session.registerObject("/org/freedesktop/ScreenSaver", &screenSaver, everything) &&
                 session.registerService("org.freedesktop.ScreenSaver") &&
                 system.registerObject("/org/freedesktop/login1", &manager, everything) &&
                 system.registerObject(FakeLoginManager::sessionPath, &this->session, everything) &&
                 system.registerService("org.freedesktop.login1");
    }
    ~FakeServices() {
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-session-services"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-system-services"));
        thread.quit();
        thread.wait();
    }
};

/// One set of fakes and one system bus for the whole program (the reader keeps its connection to
/// the system bus it first found), made once the application runs and gone before it ends.
class ServicesEnvironment final : public ::testing::Environment {
public:
    static FakeServices* fakes;
    void SetUp() override {
        fakes = new FakeServices;
        ::setenv("DBUS_SYSTEM_BUS_ADDRESS", fakes->systemBus.address().c_str(), 1);
    }
    void TearDown() override {
        delete fakes;
        fakes = nullptr;
    }
};
FakeServices* ServicesEnvironment::fakes = nullptr;
[[maybe_unused]] ::testing::Environment* const servicesEnvironment =
    ::testing::AddGlobalTestEnvironment(new ServicesEnvironment);

/// Serves the event loop until the answer is in (the ctest time-out bounds a hung test).
MenuBarSighting answerOf(const support::Future<MenuBarSighting>& answer) {
    while (!answer.isReady()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return answer.get();
}

struct SightingBus : ::testing::Test {
    FakeServices& fakes = *ServicesEnvironment::fakes;
    void SetUp() override {
        ASSERT_TRUE(fakes.served) << "the fake services could not be served";
        fakes.watcher.host = true;
        fakes.screenSaver.active = false;
        fakes.screenSaver.idle = 0;
        fakes.screenSaver.silent = false;
        fakes.session.active = true;
        ::setenv("XDG_SESSION_ID", "c7", 1);
    }
    /// Judges once with the real reader and waits for the judgement's end.
    static void judge(testing::Harness& h) {
        h.model->judgeMenuBarItem();
        while (h.model->isAwaitingSighting()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            h.runAll();
        }
    }
};

TEST_F(SightingBus, TheReaderAsksThePanelHostTheScreenSaverAndLogind) {
    struct Case {
        const char* name;
        bool host;
        bool asleep;
        unsigned idle;
        const char* sessionId;  // null: no XDG_SESSION_ID
        bool sessionActive;
        bool itemVisible;
        std::optional<bool> onConsole;
    };
    const Case cases[] = {
        {"all seen", true, false, 0, "c7", true, true, true},
        {"no host, asleep, idle, another seat's turn", false, true, 75, "c7", false, false, false},
        {"no session named", true, false, 3, nullptr, true, true, std::nullopt},
        {"a session logind does not know", true, false, 0, "c8", true, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fakes.watcher.host = c.host;
        fakes.screenSaver.active = c.asleep;
        fakes.screenSaver.idle = c.idle;
        fakes.session.active = c.sessionActive;
        if (c.sessionId) {
            ::setenv("XDG_SESSION_ID", c.sessionId, 1);
        } else {
            ::unsetenv("XDG_SESSION_ID");
        }
        const MenuBarSighting sighting = answerOf(readMenuBarSighting());
        EXPECT_EQ(sighting.itemVisible, c.itemVisible);
        EXPECT_EQ(sighting.displayAsleep, c.asleep);
        EXPECT_EQ(sighting.idleSeconds, c.idle);
        EXPECT_EQ(sighting.sessionOnConsole, c.onConsole);
        EXPECT_TRUE(sighting.menuBarShown);
    }
}

TEST_F(SightingBus, WhereNoServiceAnswersTheItemIsHiddenAndNothingElseHolds) {
    auto session = QDBusConnection::connectToBus(QString::fromLocal8Bit(std::getenv("DBUS_SESSION_BUS_ADDRESS")),
                                                 QStringLiteral("fake-session-services"));
    ASSERT_TRUE(session.unregisterService("org.kde.StatusNotifierWatcher"));
    ASSERT_TRUE(session.unregisterService("org.freedesktop.ScreenSaver"));
    fakes.screenSaver.active = true;
    const MenuBarSighting sighting = answerOf(readMenuBarSighting());
    EXPECT_TRUE(session.registerService("org.kde.StatusNotifierWatcher"));
    EXPECT_TRUE(session.registerService("org.freedesktop.ScreenSaver"));
    EXPECT_FALSE(sighting.itemVisible);
    EXPECT_FALSE(sighting.displayAsleep);
    EXPECT_EQ(sighting.idleSeconds, 0);
    EXPECT_EQ(sighting.sessionOnConsole, true);  // logind still answers
}

TEST_F(SightingBus, TheModelJudgesWhatTheBusSays) {
    auto log = std::make_shared<platform::CapturingLogSink>();
    platform::ScopedLogSink scoped{log};
    testing::Harness h;
    h.askMenuBar = readMenuBarSighting;
    h.make();
    auto published = [&]() -> std::optional<bool> {
        auto defaults = platform::UserDefaults::suite("org.example.App.agent", h.configFolder());
        return defaults->boolValue("menuBarItemHidden");
    };
    auto judgements = [&] {
        std::vector<std::string> found;
        for (const auto& message : log->messages())
            if (message.rfind("The panel item is ", 0) == 0) found.push_back(message);
        return found;
    };

    // Away from the computer or not this seat's turn: nothing is judged.
    fakes.watcher.host = false;
    fakes.screenSaver.idle = 60;
    judge(h);
    judge(h);
    fakes.screenSaver.idle = 0;
    fakes.session.active = false;
    judge(h);
    judge(h);
    EXPECT_EQ(h.model->menuBarItemHiddenSightings(), 0);
    EXPECT_FALSE(published());

    // Two hidden sightings publish "hidden", logged once; more of them write and log nothing.
    fakes.session.active = true;
    judge(h);
    EXPECT_FALSE(published());
    judge(h);
    EXPECT_EQ(published(), true);
    judge(h);
    EXPECT_EQ(judgements(), std::vector<std::string>{"The panel item is hidden"});

    // One visible sighting clears it.
    fakes.watcher.host = true;
    judge(h);
    EXPECT_EQ(published(), false);
    EXPECT_EQ(h.model->menuBarItemHiddenSightings(), 0);
    EXPECT_EQ(judgements(), (std::vector<std::string>{"The panel item is hidden", "The panel item is showing"}));
}

// A screen saver that takes the question and never answers: the reader returns at once, the model
// goes on with its work while the question is out, and gives it up after its own time-out on its
// clock, not the bus's.
TEST_F(SightingBus, AServiceThatNeverAnswersLeavesTheModelFree) {
    fakes.screenSaver.silent = true;
    fakes.watcher.host = false;
    const int askedBefore = fakes.screenSaver.asked;
    const auto answer = readMenuBarSighting();
    EXPECT_FALSE(answer.isReady()) << "asked, not waited for";

    testing::Harness h;
    h.askMenuBar = readMenuBarSighting;
    h.make();
    h.model->judgeMenuBarItem();
    EXPECT_TRUE(h.model->isAwaitingSighting());
    // The other services answer; the screen saver has the question and keeps it.
    while (fakes.screenSaver.asked < askedBefore + 2) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    h.runAll();
    EXPECT_TRUE(h.model->isAwaitingSighting());

    // Meanwhile the model reads the volume and shows it.
    h.model->refreshSpace();
    h.runAll();
    EXPECT_TRUE(h.model->space());

    // Its own time-out gives the question up: nothing judged.
    ASSERT_GE(h.clock.pendingTimerCount(), 1u);
    h.clock.advance(AgentModel::sightingTimeout);
    while (h.model->isAwaitingSighting()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        h.runAll();
    }
    EXPECT_EQ(h.model->menuBarItemHiddenSightings(), 0);
    fakes.screenSaver.silent = false;
}

}  // namespace
}  // namespace agent

int main(int argc, char** argv) {
    return support::testing::runTestsOnPrivateSessionBus<QCoreApplication>(argc, argv);
}

#include "SightingBusTests.moc"
