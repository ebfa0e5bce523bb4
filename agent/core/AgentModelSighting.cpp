// Whether the panel item is seen: the session's sightings, asked over D-Bus without waiting on the
// GUI thread, judged into "menuBarItemHidden".

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QPointer>
#include <cstdlib>

#include "agent/core/AgentModel.h"
#include "platform/Logger.h"

namespace agent {

namespace {

/// The bus's own limit for each question; the model gives up sooner, on its clock.
constexpr int busTimeoutMs = 25'000;

/// The answers as they come in; resolved when the last question is answered or failed.
struct Gathering {
    MenuBarSighting sighting;
    // With three session questions out the count is 4. Starting at 1 keeps it from reaching zero
    // while questions are still being added.
    int waiting = 1;  // the asking itself, until every question is out
    support::Promise<MenuBarSighting> promise;
    void answered() {
        if (--waiting == 0) promise.resolve(sighting);
    }
};

/// Sends the call and gives its reply (an error reply included) to `take` on this thread's loop.
void ask(const std::shared_ptr<Gathering>& gathering, QDBusConnection bus, const QDBusMessage& call,
         std::function<void(const QDBusMessage&)> take) {
    // Counted before the call is sent, so the answer can't be taken off before it was added.
    ++gathering->waiting;
    // Owned by the application, so that a question still out when it ends goes with it.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, busTimeoutMs), QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [gathering, take = std::move(take)](QDBusPendingCallWatcher* finished) {
                         // An error or time-out skips `take` and leaves the field at its starting
                         // value, but is still counted below; otherwise one silent service would
                         // keep the promise open.
                         if (!finished->isError()) take(finished->reply());
                         // Deleted later because this runs inside the watcher's own signal.
                         finished->deleteLater();
                         gathering->answered();
                     });
}

// Builds the standard property read. Its reply wraps the value in a variant, which firstValue
// takes off.
QDBusMessage propertyCall(const QString& service, const QString& path, const QString& interface, const QString& name) {
    auto call = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                               QStringLiteral("Get"));
    call << interface << name;
    return call;
}

// Gives the first argument of a reply, without its D-Bus variant wrapper if it has one, so plain
// method replies and property reads are handled alike. A reply without arguments gives nothing.
std::optional<QVariant> firstValue(const QDBusMessage& reply) {
    if (reply.arguments().isEmpty()) return std::nullopt;
    QVariant value = reply.arguments().front();
    if (value.canConvert<QDBusVariant>()) value = value.value<QDBusVariant>().variant();
    return value;
}

}  // namespace

// Sends the questions to the session bus and logind and returns at once; the future resolves when
// the last one is answered or has failed. Needs a running event loop on the calling thread, as the
// answers are delivered there.
support::Future<MenuBarSighting> readMenuBarSighting() {
    auto gathering = std::make_shared<Gathering>();
    auto future = gathering->promise.future();
    QDBusConnection session = QDBusConnection::sessionBus();
    if (session.isConnected()) {
        const QString screenSaver = QStringLiteral("org.freedesktop.ScreenSaver");
        ask(gathering, session,
            QDBusMessage::createMethodCall(screenSaver, QStringLiteral("/org/freedesktop/ScreenSaver"), screenSaver,
                                           QStringLiteral("GetActive")),
            [gathering](const QDBusMessage& reply) {
                if (auto value = firstValue(reply)) gathering->sighting.displayAsleep = value->toBool();
            });
        ask(gathering, session,
            QDBusMessage::createMethodCall(screenSaver, QStringLiteral("/org/freedesktop/ScreenSaver"), screenSaver,
                                           QStringLiteral("GetSessionIdleTime")),
            [gathering](const QDBusMessage& reply) {
                if (auto value = firstValue(reply)) gathering->sighting.idleSeconds = value->toUInt();
            });
        // Hidden until a host says it shows items.
        gathering->sighting.itemVisible = false;
        ask(gathering, session,
            propertyCall(QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
                         QStringLiteral("org.kde.StatusNotifierWatcher"),
                         QStringLiteral("IsStatusNotifierHostRegistered")),
            [gathering](const QDBusMessage& reply) {
                if (auto value = firstValue(reply)) gathering->sighting.itemVisible = value->toBool();
            });
    } else {
        // No session bus means no panel host can be reached, so the item counts as not visible.
        gathering->sighting.itemVisible = false;
    }

    // logind on the system bus: the session's object, then whether it is the active one.
    const char* id = std::getenv("XDG_SESSION_ID");
    // Without a session ID logind isn't asked and sessionOnConsole keeps its starting value;
    // judgeSighting holds back only on a value that equals false.
    if (id && *id) {
        const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
        // An address in the environment wins over the standard system bus, which lets a private
        // bus stand in its place.
        QDBusConnection bus = address && *address
                                  ? QDBusConnection::connectToBus(QString::fromLocal8Bit(address), "agent.system")
                                  : QDBusConnection::systemBus();
        if (bus.isConnected()) {
            const QString login = QStringLiteral("org.freedesktop.login1");
            auto getSession = QDBusMessage::createMethodCall(login, QStringLiteral("/org/freedesktop/login1"),
                                                             QStringLiteral("org.freedesktop.login1.Manager"),
                                                             QStringLiteral("GetSession"));
            getSession << QString::fromLocal8Bit(id);
            // The second question is sent from inside the first one's handler, before that first
            // answer is counted. With nothing else out, the count goes from 1 to 2 and back to 1,
            // so the promise can't resolve between the two.
            ask(gathering, bus, getSession, [gathering, bus, login](const QDBusMessage& reply) {
                const auto value = firstValue(reply);
                if (!value || !value->canConvert<QDBusObjectPath>()) return;
                ask(gathering, bus,
                    propertyCall(login, value->value<QDBusObjectPath>().path(),
                                 QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("Active")),
                    [gathering](const QDBusMessage& active) {
                        if (auto on = firstValue(active)) gathering->sighting.sessionOnConsole = on->toBool();
                    });
            });
        }
    }
    // Takes off the count held for the asking itself. If no question went out, this is what
    // resolves the promise, before the future is even returned.
    gathering->answered();
    return future;
}

// Asks for a sighting and sets a time limit on the answer. sightingWait_ is both the timer and the
// mark that a question is out, so there is one question at a time.
void AgentModel::judgeMenuBarItem() {
    if (sightingWait_) return;  // the previous question is still out
    auto read = environment_.readMenuBar ? environment_.readMenuBar : readMenuBarSighting;
    // The answer, or none when the model's time-out comes first: whichever resolves first wins.
    support::Promise<std::optional<MenuBarSighting>> outcome;
    QPointer<AgentModel> guard(this);
    std::weak_ptr<bool> alive = alive_;
    sightingWait_ = environment_.clock->after(support::durationFromSeconds(sightingTimeout), environment_.main,
                                              [outcome] { outcome.resolve(std::nullopt); });
    // Attached before the reading starts and run on the main loop, so an answer that is ready at
    // once is handled the same way as a late one.
    outcome.future().then(*environment_.main, [guard, alive](const std::optional<MenuBarSighting>& sighting) {
        auto living = alive.lock();
        if (!guard || !living || !*living) return;
        // Cleared on an answer and on a time-out alike. If it stayed set, judgeMenuBarItem would
        // return early from then on.
        guard->sightingWait_.reset();
        if (sighting) {
            guard->judgeSighting(*sighting);
        } else {
            platform::Logger{guard->places_.agentIdentifier, "agent"}.info(
                "The session did not say in time whether the panel item is seen");
        }
    });
    read().then([outcome](const MenuBarSighting& sighting) { outcome.resolve(sighting); });
}

// Turns one sighting into the stored "hidden" flag, but only when the user could have seen the
// item and after two hidden sightings.
void AgentModel::judgeSighting(const MenuBarSighting& sighting) {
    // With the display asleep, another session in front or the user idle, a missing item proves
    // nothing. 59 idle seconds are still judged, 60 are not. Such a sighting leaves the count as
    // it is, neither adding to it nor resetting it.
    if (!sighting.menuBarShown || sighting.displayAsleep || sighting.sessionOnConsole == false ||
        sighting.idleSeconds >= 60)
        return;
    bool hidden = false;
    if (sighting.itemVisible) {
        hiddenSightings_ = 0;
    } else {
        ++hiddenSightings_;
        // The first hidden sighting stops here with the count at 1; the second brings it to 2 and
        // is written. A visible one in between resets it to 0, so a panel that is just restarting
        // isn't reported as hidden.
        if (hiddenSightings_ < 2) return;
        hidden = true;
    }
    if (!ownDefaults_) return;
    const auto key = defaultsKey(history::HistorySettings::Key::menuBarItemHidden);
    // Reloaded so that the comparison below is made with what is stored now and not with an
    // earlier copy.
    ownDefaults_->reload();
    // A missing value counts as false, so a visible item writes nothing on a fresh store. Writing
    // and logging happen just when the flag changes.
    if (ownDefaults_->boolValue(key).value_or(false) == hidden) return;
    if (ownDefaults_->setBool(key, hidden))
        platform::Logger{places_.agentIdentifier, "agent"}.info("The panel item is {}", hidden ? "hidden" : "showing");
}

}  // namespace agent
