// Whether the panel item is seen: the session's sightings judged into "menuBarItemHidden".

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusVariant>
#include <cstdlib>

#include "agent/core/AgentModel.h"
#include "platform/Logger.h"

namespace agent {

namespace {

constexpr int busTimeoutMs = 500;

std::optional<bool> sessionActive() {
    const char* id = std::getenv("XDG_SESSION_ID");
    if (!id || !*id) return std::nullopt;
    const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
    QDBusConnection bus = address && *address
                              ? QDBusConnection::connectToBus(QString::fromLocal8Bit(address), "agent.system")
                              : QDBusConnection::systemBus();
    if (!bus.isConnected()) return std::nullopt;
    QDBusInterface manager("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager", bus);
    manager.setTimeout(busTimeoutMs);
    QDBusReply<QDBusObjectPath> path = manager.call("GetSession", QString::fromLocal8Bit(id));
    if (!path.isValid()) return std::nullopt;
    QDBusInterface properties("org.freedesktop.login1", path.value().path(), "org.freedesktop.DBus.Properties", bus);
    properties.setTimeout(busTimeoutMs);
    QDBusReply<QDBusVariant> active = properties.call("Get", "org.freedesktop.login1.Session", "Active");
    if (!active.isValid()) return std::nullopt;
    return active.value().variant().toBool();
}

}  // namespace

MenuBarSighting readMenuBarSighting() {
    MenuBarSighting sighting;
    QDBusConnection session = QDBusConnection::sessionBus();
    if (session.isConnected()) {
        QDBusInterface screenSaver("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                   "org.freedesktop.ScreenSaver", session);
        screenSaver.setTimeout(busTimeoutMs);
        if (QDBusReply<bool> asleep = screenSaver.call("GetActive"); asleep.isValid())
            sighting.displayAsleep = asleep.value();
        if (QDBusReply<uint> idle = screenSaver.call("GetSessionIdleTime"); idle.isValid())
            sighting.idleSeconds = idle.value();
        QDBusInterface watcher("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                               "org.kde.StatusNotifierWatcher", session);
        watcher.setTimeout(busTimeoutMs);
        const QVariant hosted = watcher.property("IsStatusNotifierHostRegistered");
        sighting.itemVisible = hosted.isValid() && hosted.toBool();
    } else {
        sighting.itemVisible = false;
    }
    sighting.sessionOnConsole = sessionActive();
    return sighting;
}

void AgentModel::judgeMenuBarItem() {
    const MenuBarSighting sighting = environment_.readMenuBar ? environment_.readMenuBar() : readMenuBarSighting();
    if (!sighting.menuBarShown || sighting.displayAsleep || sighting.sessionOnConsole == false ||
        sighting.idleSeconds >= 60)
        return;
    bool hidden = false;
    if (!sighting.hasItemWindows || sighting.itemVisible) {
        hiddenSightings_ = 0;
    } else {
        ++hiddenSightings_;
        if (hiddenSightings_ < 2) return;
        hidden = true;
    }
    if (!ownDefaults_) return;
    const auto key = defaultsKey(history::HistorySettings::Key::menuBarItemHidden);
    ownDefaults_->reload();
    if (ownDefaults_->boolValue(key).value_or(false) == hidden) return;
    if (ownDefaults_->setBool(key, hidden))
        platform::Logger{places_.agentIdentifier, "agent"}.info("The panel item is {}", hidden ? "hidden" : "showing");
}

}  // namespace agent
