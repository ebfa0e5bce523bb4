/*
 * Watches and steers another program through the owner of its session bus name. owners is the
 * base: it tells whether the program runs, and waitUntilGone asks it both before and after
 * waiting. quit only sends the request, so a caller that needs the program gone follows it with
 * waitUntilGone.
 */
#include "platform/qt/BusProgram.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <atomic>

namespace platform {

namespace {

QDBusConnection connect(const std::optional<QString>& address, QString& connectionName) {
    static std::atomic<int> connections{0};
    if (!address) return QDBusConnection::sessionBus();
    // Qt returns the existing connection when a name is used again, so the counter gives each
    // object its own: "bus-program-1", then "bus-program-2".
    connectionName = QStringLiteral("bus-program-%1").arg(++connections);
    return QDBusConnection::connectToBus(*address, connectionName);
}

}  // namespace

// connect fills connectionName_ while bus_ is being initialised, so the name must stay declared
// before bus_.
BusProgram::BusProgram(Options options)
    : options_(std::move(options)), bus_(connect(options_.busAddress, connectionName_)) {}

BusProgram::~BusProgram() {
    // An empty name means the shared session bus, which other code in the process may be using, so
    // it stays connected.
    if (!connectionName_.isEmpty()) QDBusConnection::disconnectFromBus(connectionName_);
}

std::vector<QString> BusProgram::owners() const {
    if (!bus_.isConnected() || !bus_.interface() || options_.name.isEmpty()) return {};
    const auto owner = bus_.interface()->serviceOwner(options_.name);
    if (!owner.isValid() || owner.value().isEmpty()) return {};
    return {owner.value()};
}

bool BusProgram::quit(const QString& copy) const {
    if (!bus_.isConnected()) return false;
    auto call = QDBusMessage::createMethodCall(copy.isEmpty() ? options_.name : copy, options_.path, options_.interface,
                                               QStringLiteral("Quit"));
    // Otherwise the bus could start a program that isn't running just to tell it to quit.
    call.setAutoStartService(false);
    return bus_.send(call);
}

bool BusProgram::waitUntilGone(support::Duration timeout, const support::Clock& clock) const {
    if (!bus_.isConnected() || !bus_.interface()) return true;
    QDBusServiceWatcher watcher(options_.name, bus_, QDBusServiceWatcher::WatchForUnregistration);
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceUnregistered, &loop, &QEventLoop::quit);
    // The name may have gone before the watcher started: ask once the watch is in place.
    if (owners().empty()) return true;
    const auto deadline = clock.steadyNow() + timeout;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (clock.steadyNow() >= deadline) loop.quit();
    });
    // The given clock is compared with the deadline every 50 ms, so a timeout of 120 ms ends at
    // about 150 ms.
    tick.start(50);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return owners().empty();
}

bool BusProgram::launchDetached(const std::string& executable, const std::vector<std::string>& arguments) {
    QStringList list;
    for (const auto& argument : arguments) list << QString::fromStdString(argument);
    return QProcess::startDetached(QString::fromStdString(executable), list);
}

}  // namespace platform
