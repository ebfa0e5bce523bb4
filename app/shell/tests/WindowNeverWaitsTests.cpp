// The window never waits for what it asks outside the program. The program's own environment runs
// over a temporary home on a private session bus, with three services that never answer: a local
// model server that accepts every connection and never answers (it answers the model list once, so
// that the Explain button is offered), a `docker` that hangs, and bus names that never reply (the
// agent's, the notifications', the desktop portal's and the file manager's). The hang watchdog
// watches the main thread while the user activates the window, clicks Explain, opens every page,
// starts a scan and turns the agent off: no round trip may take more than 100 ms while the main
// thread waits (asleep in a call); on a busy machine, a main thread that works or waits for a
// processor may be slower than that, and is not counted.
//
// Nothing here waits for time: every wait runs the event loop until an event has happened (a
// connection accepted, a bus call received, the model's state changed, watchdog probes answered);
// ctest's time-out is the only limit.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QEventLoop>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/core/Announcer.h"
#include "app/core/MainThreadWatchdog.h"
#include "app/core/ModelAsync.h"
#include "app/core/OfferedPages.h"
#include "app/core/SidebarItem.h"
#include "app/hubs/HubsFeature.h"
#include "app/inspector/InspectorFeature.h"
#include "app/map/MapToolsFeature.h"
#include "app/panel-agent/AgentServices.h"
#include "app/panel-agent/PanelAgentFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/settings/SettingsFeature.h"
#include "app/shell/AppModel.h"
#include "app/shell/AppShell.h"
#include "app/shell/MainWindow.h"
#include "explainer/OnDeviceExplainer.h"
#include "platform/Logger.h"
#include "support/ThreadName.h"
#include "support/testing/LoopbackListener.h"
#include "support/testing/PrivateSessionBus.h"
#include "support/testing/TempFolder.h"

namespace app {
namespace {

namespace fs = std::filesystem;

support::testing::TempFolder* folder = nullptr;

/// Wakes the main thread's event loop from another thread, so that a wait sees what changed.
void wakeMain() {
    if (auto* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            application, [] {}, Qt::QueuedConnection);
}

/// Runs the event loop until `done` holds. Every change a test waits for is an event (the model's
/// work comes back through the event loop; the services below wake it).
void waitFor(const std::function<bool()>& done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

/// Closes the shell's windows and lets them go (their menus hold the shell).
void closeWindows(AppShell& shell) {
    shell.windows().closeAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

/// A server on 127.0.0.1 that accepts every connection and never answers, except that while
/// `answerModelList` holds it answers a request for the model list with one model. It holds the
/// connections open until it ends, and counts those it accepted and those their client closed.
class SilentServer {
public:
    SilentServer() {
        const auto listener = support::testing::listenOnLoopback();
        listener_ = listener.descriptor;
        port_ = listener.port;
        if (::pipe2(wake_, O_CLOEXEC) != 0) std::abort();
        thread_ = std::thread([this] { serve(); });
    }
    ~SilentServer() {
        (void)!::write(wake_[1], "x", 1);
        thread_.join();
        for (const auto& [client, request] : clients_) ::close(client);
        ::close(listener_);
        ::close(wake_[0]);
        ::close(wake_[1]);
    }

    int port() const { return port_; }
    std::string address() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::atomic<bool> answerModelList{false};
    /// Connections accepted, and those of them that their client closed.
    std::atomic<int> accepted{0};
    std::atomic<int> closedByClient{0};

private:
    void serve() {
        while (true) {
            std::vector<pollfd> fds = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            for (const auto& [client, request] : clients_) fds.push_back({client, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), -1) < 0) continue;
            if (fds[1].revents) return;
            if (fds[0].revents) {
                const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0) {
                    clients_[client];
                    ++accepted;
                    wakeMain();
                }
            }
            for (std::size_t i = 2; i < fds.size(); ++i) {
                if (!fds[i].revents) continue;
                const int client = fds[i].fd;
                char buffer[4096];
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    ::close(client);
                    clients_.erase(client);
                    ++closedByClient;
                    wakeMain();
                    continue;
                }
                auto& request = clients_[client];
                request.append(buffer, static_cast<std::size_t>(n));
                if (answerModelList && request.find("\r\n\r\n") != std::string::npos &&
                    request.rfind("GET /api/tags ", 0) == 0) {
                    const std::string body = R"({"models":[{"name":"m","size":1}]})";
                    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                              std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
                    (void)!::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
                    ::close(client);
                    clients_.erase(client);
                }
            }
        }
    }

    int listener_ = -1;
    int port_ = 0;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::map<int, std::string> clients_;  // the serving thread's only
};

/// Bus names whose owner takes every call and never replies (nor leaves, until told).
class SilentBusService final : public QDBusVirtualObject {
public:
    explicit SilentBusService(std::vector<QString> names)
        : names_(std::move(names)),
          connection_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("silent"))) {
        connection_.registerVirtualObject(QStringLiteral("/"), this, QDBusConnection::SubPath);
        for (const auto& name : names_) registered_ = connection_.registerService(name) && registered_;
    }
    ~SilentBusService() override {
        connection_.unregisterObject(QStringLiteral("/"), QDBusConnection::UnregisterTree);
        QDBusConnection::disconnectFromBus(QStringLiteral("silent"));
    }

    bool registered() const { return registered_ && connection_.isConnected(); }
    /// The names of the methods called so far, in order.
    std::vector<QString> calls() const { return calls_; }
    /// Gives the names up, as a program that finally quits.
    void leave() {
        for (const auto& name : names_) connection_.unregisterService(name);
    }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        calls_.push_back(message.member());
        message.setDelayedReply(true);  // and never sent
        return true;
    }

private:
    std::vector<QString> names_;
    QDBusConnection connection_;
    bool registered_ = true;
    std::vector<QString> calls_;
};

/// Whether thread `thread` of this process is asleep in a call (state S or D in /proc), rather than
/// running or ready to run and waiting for a processor.
bool asleep(pid_t thread) {
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size()) return false;
    return text[close + 2] == 'S' || text[close + 2] == 'D';
}

/// The hang watchdog over the main thread, with its log kept; counts the round trips answered.
/// A stall is a wait when the main thread was seen asleep in a call for at least 50 ms of it, while
/// the watchdog's probe was waiting for it: a main thread that works, or that waits for a processor
/// on a busy machine, is running or ready to run, while one that waits for a service, a lock or a
/// time-out sleeps. (Woken by the probe, an idle event loop is ready to run at once.)
struct Watch {
    static constexpr auto sampleEvery = std::chrono::milliseconds(2);
    static constexpr auto asleepForAWait = std::chrono::milliseconds(50);

    std::shared_ptr<platform::CapturingLogSink> sink = std::make_shared<platform::CapturingLogSink>();
    platform::ScopedLogSink scoped{sink};
    std::atomic<int> roundTrips{0};
    const pid_t mainThread = ::gettid();
    std::atomic<bool> pending{false};
    std::atomic<int> asleepSamples{0};
    std::mutex mutex;
    std::vector<std::string> waits;  // each: what the user was doing, the round trip and the sleep
    MainThreadWatchdog watchdog{
        [this](std::function<void()> call) {
            asleepSamples = 0;
            const auto posted = std::chrono::steady_clock::now();
            pending = true;
            QMetaObject::invokeMethod(
                qApp,
                [this, posted, call = std::move(call)] {
                    pending = false;
                    const auto slept = sampleEvery * asleepSamples.load();
                    const auto roundTrip = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - posted);
                    if (roundTrip > MainThreadWatchdog::stallThreshold && slept >= asleepForAWait) {
                        std::string wait = doing() + ": a round trip of " + std::to_string(roundTrip.count()) +
                                           " ms, asleep for " + std::to_string(slept.count()) + " ms of it";
                        std::lock_guard lock(mutex);
                        waits.push_back(std::move(wait));
                    }
                    call();
                    ++roundTrips;
                },
                Qt::QueuedConnection);
        },
        std::shared_ptr<support::Clock>(&support::SystemClock::shared(), [](support::Clock*) {}),
        platform::Logger("org.example.Pardle", "performance")};
    std::jthread thread{[this](std::stop_token stop) {
        support::detail::nameCurrentThread("test.watchdog");
        watchdog.run(stop);
    }};
    std::jthread sampler{[this](std::stop_token stop) {
        support::detail::nameCurrentThread("test.sampler");
        while (!stop.stop_requested()) {
            if (pending && asleep(mainThread)) ++asleepSamples;
            std::this_thread::sleep_for(sampleEvery);
        }
    }};

    /// Runs the event loop until the watchdog has had `count` more round trips answered.
    void watchFor(int count) {
        const int until = roundTrips + count;
        waitFor([&] { return roundTrips >= until; });
    }
    /// What the user does from now on, to name the waits met while doing it.
    void phase(std::string name) {
        std::lock_guard lock(mutex);
        phases.push_back(std::move(name));
    }
    /// Stops the watchdog and gives the waits met, each after what the user was doing. The stalls the
    /// watchdog logged without one (the main thread working, or waiting for a processor) are printed.
    std::vector<std::string> stop() {
        thread.request_stop();
        thread.join();
        sampler.request_stop();
        sampler.join();
        for (const auto& message : sink->messages())
            if (message.find("Main thread stalled") != std::string::npos)
                std::printf("watchdog: %s\n", message.c_str());
        std::lock_guard lock(mutex);
        return waits;
    }

private:
    std::string doing() {
        std::lock_guard lock(mutex);
        return phases.empty() ? std::string("opening the window") : phases.back();
    }
    std::vector<std::string> phases;
};

void writeFile(const fs::path& path, const std::string& text,
               fs::perms permissions = fs::perms::owner_read | fs::perms::owner_write) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
    fs::permissions(path, permissions);
}

/// The program's environment as `main` makes it, in a run that is not a test run, on the places of
/// `arguments` (a fixture root or none) with the home as the scan root, and with the local model
/// server at `modelServer`.
AppModelEnvironment programEnvironment(const std::vector<std::string>& arguments, const std::string& modelServer,
                                       Announcer& announcer) {
    auto environment = AppModelEnvironment::standard();
    environment.places = AppPlaces::make(environment.bundleIdentifier, processEnvironment, arguments);
    // The launch scans the scan root when there is no last scan: the test's home, not the machine.
    environment.places.scanRoot = environment.places.context.home();
    environment.announce = [&announcer](const std::string& text) { announcer.announce(text); };
    environment.settings.watchAppActivation = watchApplicationActivation;
    environment.inspector.explainerModel = std::make_shared<const explainer::OnDeviceExplainer>(
        support::durationFromSeconds(60), explainer::LocalModelSettings{modelServer, {}});
    return environment;
}

/// The application comes back to the front, as the desktop tells it.
void activateApplication() {
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
}

TEST(WindowNeverWaits, ForTheModelServerAToolOrTheBusWhileTheUserWorks) {
    const fs::path root = fs::path(folder->path()) / "fixture";
    const fs::path home = root / "Users/tester";
    writeFile(home / "Documents/Report.pdf", std::string(20'000, 'r'));
    writeFile(home / "Library/Caches/org.example.Notes/blob", std::string(50'000, 'b'));
    writeFile(home / "Projects/site/node_modules/left-pad/index.js", std::string(4'000, 'j'));
    auto modelServer = std::make_unique<SilentServer>();
    auto dockerServer = std::make_unique<SilentServer>();
    // The fixture's own tools: a docker that connects to its server and waits for an answer that
    // never comes (it ends when the server closes, or when the query's time-out kills it).
    writeFile(root / "usr/local/bin/docker",
              "#!/bin/bash\nexec 3<>/dev/tcp/127.0.0.1/" + std::to_string(dockerServer->port()) +
                  " || exit 1\necho \"docker $*\" >&3\nread -r _ <&3\n",
              fs::perms::owner_all);

    Announcer announcer(platform::Logger("org.example.Pardle", "announcements"));
    auto environment = programEnvironment({"-FixtureRoot", root.string()}, modelServer->address(), announcer);
    SilentBusService bus({QString::fromStdString(agentIdentifier(environment.bundleIdentifier)),
                          QStringLiteral("org.freedesktop.Notifications"),
                          QStringLiteral("org.freedesktop.portal.Desktop"),
                          QStringLiteral("org.freedesktop.FileManager1")});
    ASSERT_TRUE(bus.registered());
    modelServer->answerModelList = true;  // once, at launch: the Explain button is offered

    std::optional<Watch> watch;
    {
        AppModel model(SnapshotStore{fs::path(folder->path()) / "scans-1"},
                       *platform::UserDefaults::suite("org.example.Pardle", folder->path() + "/defaults-1"),
                       std::nullopt, std::move(environment));
        AppShell shell(model, announcer);
        MainWindow* window = shell.openMainWindow();
        ASSERT_NE(window, nullptr);
        // The launch asks the model server once; from now on it never answers.
        waitFor(
            [&] { return model.inspector().explaining().availability == explainer::ExplainerAvailability::available; });
        modelServer->answerModelList = false;
        // The window is open and launched: the watchdog watches what the user does from now on.
        watch.emplace();
        watch->watchFor(2);

        // Every page the window offers, the tools' pages included: the docker page asks docker.
        watch->phase("opening every page");
        for (const SidebarItem page : allSidebarItems) {
            if (!isPageOffered(model, page)) continue;
            model.setSection(page);
            watch->watchFor(2);
        }
        model.hubs().loadDockerUsage(true);  // asked already when the docker page was offered
        waitFor([&] { return dockerServer->accepted >= 1; });

        // A scan starts and ends while docker still has not answered.
        watch->phase("starting a scan");
        waitFor([&] { return model.scan().activity() == Activity::idle; });
        const auto earlier = model.scan().document();
        model.scan().scan(home.string());
        ASSERT_NE(model.scan().activity(), Activity::idle) << "the scan did not start";
        waitFor([&] {
            return model.scan().activity() == Activity::idle && model.scan().document() &&
                   model.scan().document() != earlier;
        });
        EXPECT_TRUE(model.hubs().hubLive().docker.isLoading) << "the scan waited for docker's time-out";

        // An item in the inspector: the Explain button is offered (the launch's answer).
        watch->phase("selecting an item");
        model.setSection(SidebarItem::overview);
        model.mapTools().setShowsInspector(true);
        const auto document = model.scan().document();
        const auto report = document->scan.tree.nodeAtPath((home / "Documents/Report.pdf").string());
        ASSERT_TRUE(report.has_value());
        model.mapTools().setSelection(*report);
        QAbstractButton* explain = nullptr;
        waitFor([&] {
            for (auto* button : window->findChildren<QAbstractButton*>(QStringLiteral("explainButton")))
                if (button->isVisible() && button->isEnabled()) explain = button;
            return explain != nullptr;
        });

        // Coming back to the window asks the model server again; it does not answer.
        watch->phase("activating the window");
        const int asked = modelServer->accepted;
        activateApplication();
        waitFor([&] { return modelServer->accepted > asked; });

        // Explain, while that question is still unanswered: the request asks the server once more.
        watch->phase("clicking Explain");
        const int beforeExplain = modelServer->accepted;
        explain->click();
        waitFor([&] { return modelServer->accepted > beforeExplain; });

        // Turning the agent off asks its running copy, which never replies, to quit.
        watch->phase("turning the agent off");
        model.settings().setAgentEnabled(false);
        waitFor([&] {
            const auto calls = bus.calls();
            return std::find(calls.begin(), calls.end(), QStringLiteral("Quit")) != calls.end();
        });

        watch->watchFor(5);
        EXPECT_EQ(watch->stop(), std::vector<std::string>{});
        // What still waits ends with the services: the model server and docker's server close.
        modelServer.reset();
        dockerServer.reset();
        closeWindows(shell);
    }
}

TEST(WindowNeverWaits, TurningTheAgentOffNeverWaitsForItToLeaveTheBus) {
    auto modelServer = std::make_unique<SilentServer>();
    Announcer announcer(platform::Logger("org.example.Pardle", "announcements"));
    auto environment = programEnvironment({}, modelServer->address(), announcer);
    const std::string agentName = agentIdentifier(environment.bundleIdentifier);
    SilentBusService agent({QString::fromStdString(agentName)});
    ASSERT_TRUE(agent.registered());

    std::optional<Watch> watch;
    {
        AppModel model(SnapshotStore{fs::path(folder->path()) / "scans-2"},
                       *platform::UserDefaults::suite("org.example.Pardle", folder->path() + "/defaults-2"),
                       std::nullopt, std::move(environment));
        AppShell shell(model, announcer);
        ASSERT_NE(shell.openMainWindow(), nullptr);
        watch.emplace();
        watch->watchFor(2);
        watch->phase("turning the agent off");

        // The agent runs (its name is owned) and never leaves the bus when asked to quit: turning it
        // off returns at once, before the main thread could even deliver the request.
        model.settings().setAgentEnabled(false);
        EXPECT_TRUE(agent.calls().empty()) << "the main thread waited for the agent to quit";
        waitFor([&] {
            const auto calls = agent.calls();
            return std::find(calls.begin(), calls.end(), QStringLiteral("Quit")) != calls.end();
        });
        watch->watchFor(5);  // the window answers while the agent's lane waits for the name to go

        // The agent finally goes: the agent's lane is free again and the state reads off.
        bool laneFree = false;
        inLane(
            &model, Lane::agent, [] { return true; }, [&](bool) { laneFree = true; });
        EXPECT_FALSE(laneFree);
        agent.leave();
        waitFor([&] { return laneFree; });
        EXPECT_EQ(model.panelAgent().agent().status, AgentState::Status::off);
        EXPECT_EQ(model.panelAgent().agent().problem, std::nullopt);
        EXPECT_EQ(watch->stop(), std::vector<std::string>{});
        modelServer.reset();
        closeWindows(shell);
    }
}

}  // namespace
}  // namespace app

int main(int argc, char** argv) {
    if (auto status = support::testing::runAgainOnPrivateSessionBus(argc, argv)) return *status;
    app::folder = new support::testing::TempFolder("pardle-never-waits");
    const std::string root = app::folder->path();
    for (const char* sub : {"/home/.local/share", "/home/.cache", "/home/.config"})
        std::filesystem::create_directories(root + sub);
    ::setenv("HOME", (root + "/home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root + "/home/.local/share").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (root + "/home/.cache").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root + "/home/.config").c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    delete app::folder;
    return result;
}
