/*
 * Reaches the desktop's notification server over the session bus and turns its answers into
 * futures. A method call is sent without blocking, a QDBusPendingCallWatcher waits for the reply,
 * and its finished handler settles the promise, so a call that was sent resolves once the Qt event
 * loop runs. Signals come the other way: the bus calls the receiver's slots, whose stored
 * functions hand them to the handlers kept in the base class. The concrete class stays in an
 * unnamed namespace, and callers get it through the factory at the end.
 */
#include "platform/notifications/DesktopNotifications.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

namespace platform {
namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");

class SessionNotificationService;

/// Receives the server's signals for the service (a QObject of its own, so the service stays a
/// plain class).
class SignalReceiver : public QObject {
    Q_OBJECT
public:
    explicit SignalReceiver(std::function<void(std::uint32_t, const std::string&)> action,
                            std::function<void(std::uint32_t)> closed)
        : action_(std::move(action)), closed_(std::move(closed)) {}

public Q_SLOTS:
    // The parameter types must match the SLOT text in the service's constructor. Qt compares them
    // at run time, so a mismatch still compiles but no signal arrives.
    void onAction(uint id, const QString& key) { action_(id, key.toStdString()); }
    // The second number of the signal (the fake server sends 2) is dropped, because the closed
    // handler takes the id alone.
    void onClosed(uint id, uint) { closed_(id); }

private:
    std::function<void(std::uint32_t, const std::string&)> action_;
    std::function<void(std::uint32_t)> closed_;
};

class SessionNotificationService final : public NotificationService {
public:
    // Both functions capture this, so the object must stay at one address; the factory builds it
    // in place.
    SessionNotificationService()
        : receiver_([this](std::uint32_t id, const std::string& key) { actionInvoked(id, key); },
                    [this](std::uint32_t id) { closed(id); }) {
        auto bus = QDBusConnection::sessionBus();
        // Qt ends these subscriptions when the receiver is destroyed, which happens together with
        // the service, so there is no disconnect.
        bus.connect(service, path, interface, "ActionInvoked", &receiver_, SLOT(onAction(uint, QString)));
        bus.connect(service, path, interface, "NotificationClosed", &receiver_, SLOT(onClosed(uint, uint)));
    }

    support::Future<std::optional<std::vector<std::string>>> capabilities() override {
        support::Promise<std::optional<std::vector<std::string>>> promise;
        auto future = promise.future();
        auto bus = QDBusConnection::sessionBus();
        // The order counts: interface() may be null without a connection and is tested before it
        // is used. A failed registration query yields false from value() and so counts as no
        // server.
        if (!bus.isConnected() || bus.interface() == nullptr ||
            !bus.interface()->isServiceRegistered(service).value()) {
            promise.resolve(std::nullopt);
            return future;
        }
        // A server answers GetServerInformation; then its capabilities tell whether it shows actions.
        auto information =
            bus.asyncCall(QDBusMessage::createMethodCall(service, path, interface, "GetServerInformation"));
        // The watcher has no parent, so its handler frees it, with deleteLater because the handler
        // runs inside the watcher's own signal.
        auto* watcher = new QDBusPendingCallWatcher(information);
        // The handler holds its own promise and not this, so the answer may arrive after the
        // service is gone.
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [promise](QDBusPendingCallWatcher* done) {
            done->deleteLater();
            if (done->isError()) {
                promise.resolve(std::nullopt);
                return;
            }
            auto call = QDBusConnection::sessionBus().asyncCall(
                QDBusMessage::createMethodCall(service, path, interface, "GetCapabilities"));
            auto* next = new QDBusPendingCallWatcher(call);
            QObject::connect(next, &QDBusPendingCallWatcher::finished, [promise](QDBusPendingCallWatcher* answer) {
                answer->deleteLater();
                QDBusPendingReply<QStringList> reply = *answer;
                std::vector<std::string> names;
                // A server that answered the first call but fails this one gives an empty list,
                // not nullopt.
                if (!reply.isError()) {
                    for (const auto& name : reply.value()) names.push_back(name.toStdString());
                }
                promise.resolve(names);
            });
        });
        return future;
    }

    support::Future<support::Result<std::uint32_t, std::string>> notify(const DesktopNotification& n) override {
        support::Promise<support::Result<std::uint32_t, std::string>> promise;
        auto future = promise.future();
        QStringList actions;
        // Keys and labels alternate in one flat list: {"default", ""} and {"review", "Review"}
        // become four strings.
        for (const auto& [key, label] : n.actions)
            actions << QString::fromStdString(key) << QString::fromStdString(label);
        QVariantMap hints;
        if (!n.desktopEntry.empty()) hints.insert("desktop-entry", QString::fromStdString(n.desktopEntry));
        // The cast fixes the D-Bus type as a byte; a plain int would travel as a different type.
        hints.insert("urgency", QVariant::fromValue(static_cast<uchar>(n.urgency)));
        auto message = QDBusMessage::createMethodCall(service, path, interface, "Notify");
        // The order and types of these eight arguments form the call's signature, so the casts to
        // uint and int are part of the protocol.
        message << QString::fromStdString(n.appName) << static_cast<uint>(n.replacesId)
                << QString::fromStdString(n.appIcon) << QString::fromStdString(n.summary)
                << QString::fromStdString(n.body) << actions << hints << static_cast<int>(n.expireTimeout);
        auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [promise](QDBusPendingCallWatcher* done) {
            done->deleteLater();
            QDBusPendingReply<uint> reply = *done;
            if (reply.isError()) {
                promise.resolve(support::unexpected(reply.error().message().toStdString()));
            } else {
                promise.resolve(static_cast<std::uint32_t>(reply.value()));
            }
        });
        return future;
    }

private:
    SignalReceiver receiver_;
};

}  // namespace

// Signals that arrive before setHandlers is called are dropped, as the base class skips empty
// handlers.
std::shared_ptr<NotificationService> makeSessionNotificationService() {
    return std::make_shared<SessionNotificationService>();
}

}  // namespace platform

#include "DesktopNotifications.moc"
