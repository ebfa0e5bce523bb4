#include "platform/qt/AppearanceSettings.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <optional>

namespace platform {
namespace {

constexpr const char* portalService = "org.freedesktop.portal.Desktop";
constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
constexpr const char* portalInterface = "org.freedesktop.portal.Settings";
constexpr const char* contrastGroup = "org.gnome.desktop.a11y.interface";
constexpr const char* contrastKey = "high-contrast";
constexpr const char* motionGroup = "org.gnome.desktop.interface";
constexpr const char* motionKey = "enable-animations";

/// A portal value arrives wrapped in one or two variants.
QVariant unwrap(QVariant v) {
    while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>()) {
        v = v.value<QDBusVariant>().variant();
    }
    return v;
}

}  // namespace

AppearanceSettings& AppearanceSettings::shared() {
    static AppearanceSettings* settings = new AppearanceSettings(QCoreApplication::instance());
    return *settings;
}

AppearanceSettings::AppearanceSettings(QObject* parent) : QObject(parent) {
    // Tests never depend on the desktop they run on.
    if (qEnvironmentVariableIntValue("PARDLE_TEST_RUN") == 1) return;
    readPortal();
}

void AppearanceSettings::readPortal() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(portalService)) return;
    auto read = [&](const char* group, const char* key) -> std::optional<bool> {
        QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, portalInterface, "Read");
        call << QString::fromLatin1(group) << QString::fromLatin1(key);
        QDBusMessage reply = bus.call(call, QDBus::Block, 500);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
        const QVariant value = unwrap(reply.arguments().first());
        if (value.userType() != QMetaType::Bool) return std::nullopt;
        return value.toBool();
    };
    if (auto contrast = read(contrastGroup, contrastKey)) increaseContrast_ = *contrast;
    if (auto animations = read(motionGroup, motionKey)) reduceMotion_ = !*animations;
    bus.connect(portalService, portalPath, portalInterface, "SettingChanged", this,
                SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
}

void AppearanceSettings::portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    const QVariant v = unwrap(value.variant());
    if (v.userType() != QMetaType::Bool) return;
    if (group == QLatin1String(contrastGroup) && key == QLatin1String(contrastKey)) setIncreaseContrast(v.toBool());
    if (group == QLatin1String(motionGroup) && key == QLatin1String(motionKey)) setReduceMotion(!v.toBool());
}

void AppearanceSettings::setIncreaseContrast(bool on) {
    if (on == increaseContrast_) return;
    increaseContrast_ = on;
    Q_EMIT changed();
}

void AppearanceSettings::setReduceMotion(bool on) {
    if (on == reduceMotion_) return;
    reduceMotion_ = on;
    Q_EMIT changed();
}

}  // namespace platform
