#pragma once
// A notification server for tests, served on the session bus by the test itself (the test runs on a
// private bus): it records each Notify with its arguments, numbers notifications from 1 (a Notify
// that replaces keeps its id), and sends ActionInvoked and NotificationClosed when told.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <vector>

namespace platform::testing {

class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        QString appName;
        uint replacesId = 0;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
        uint id = 0;
    };
    std::vector<Call> calls;
    QStringList capabilityNames{"actions", "body"};
    bool failsNotify = false;

    /// Takes the name and serves the object; false when the bus refused.
    bool serve() {
        auto bus = QDBusConnection::sessionBus();
        return bus.registerObject("/org/freedesktop/Notifications", this, QDBusConnection::ExportAllSlots) &&
               bus.registerService("org.freedesktop.Notifications");
    }
    void stop() {
        auto bus = QDBusConnection::sessionBus();
        bus.unregisterService("org.freedesktop.Notifications");
        bus.unregisterObject("/org/freedesktop/Notifications");
    }

    void invoke(uint id, const QString& action) { emitSignal("ActionInvoked", {id, action}); }
    void close(uint id) { emitSignal("NotificationClosed", {id, 2u}); }

public Q_SLOTS:
    QStringList GetCapabilities() { return capabilityNames; }
    QString GetServerInformation(QString& vendor, QString& version, QString& specVersion) {
        vendor = "test";
        version = "1";
        specVersion = "1.2";
        return "fake";
    }
    uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout,
                const QDBusMessage& message) {
        if (failsNotify) {
            message.setDelayedReply(true);
            QDBusConnection::sessionBus().send(message.createErrorReply("org.example.Failed", "the server broke"));
            return 0;
        }
        const uint id = replacesId != 0 ? replacesId : ++lastId_;
        calls.push_back({appName, replacesId, appIcon, summary, body, actions, hints, timeout, id});
        return id;
    }
    void CloseNotification(uint id) { close(id); }

private:
    void emitSignal(const char* name, const QList<QVariant>& arguments) {
        auto signal =
            QDBusMessage::createSignal("/org/freedesktop/Notifications", "org.freedesktop.Notifications", name);
        signal.setArguments(arguments);
        QDBusConnection::sessionBus().send(signal);
    }
    uint lastId_ = 0;
};

}  // namespace platform::testing
