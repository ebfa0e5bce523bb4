/*
 * Holds three display options and keeps them in step with the desktop's settings portal over
 * D-Bus. The constructor asks a reader for each known key once; in the shared instance the
 * portal's signal then brings later changes. Both ways end in portalValueChanged, which picks the
 * option by group and key and calls its setter. Without a portal the defaults stay until a setter
 * is called.
 */
#include "platform/qt/AppearanceSettings.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>

namespace platform {
namespace {

constexpr const char* portalService = "org.freedesktop.portal.Desktop";
constexpr const char* portalPath = "/org/freedesktop/portal/desktop";
constexpr const char* portalInterface = "org.freedesktop.portal.Settings";
constexpr const char* schemeGroup = "org.freedesktop.appearance";
constexpr const char* schemeKey = "color-scheme";
constexpr const char* contrastGroup = "org.gnome.desktop.a11y.interface";
constexpr const char* contrastKey = "high-contrast";
constexpr const char* motionGroup = "org.gnome.desktop.interface";
constexpr const char* motionKey = "enable-animations";

/// A portal value arrives wrapped in one or two variants.
QVariant unwrap(QVariant v) {
    // Each pass takes off one layer: a uint 1 inside two D-Bus variants comes out as a plain uint
    // 1. A value that isn't wrapped returns as it is, so unwrapping twice does no harm.
    while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>()) {
        v = v.value<QDBusVariant>().variant();
    }
    return v;
}

bool isPortalUp(QDBusConnection& bus) {
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(portalService);
}

/// The session portal's Read, with a short wait.
std::optional<QVariant> readFromSessionPortal(const QString& group, const QString& key) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!isPortalUp(bus)) return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, portalInterface, "Read");
    call << group << key;
    // Blocks the caller for at most 500 ms. An error, a timeout and an empty answer all count as
    // no value. The constructor reads three keys, so a silent portal can hold it for about 1.5 s.
    QDBusMessage reply = bus.call(call, QDBus::Block, 500);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
    return unwrap(reply.arguments().first());
}

}  // namespace

AppearanceSettings& AppearanceSettings::shared() {
    // Tests never depend on the desktop they run on.
    static const bool testRun = qEnvironmentVariableIntValue("PARDLE_TEST_RUN") == 1;
    // In a test run the reader is an empty function, which the constructor takes as nothing to
    // read, so the defaults stand.
    static AppearanceSettings* settings = new AppearanceSettings(
        testRun ? PortalReader() : PortalReader(readFromSessionPortal), QCoreApplication::instance());
    // The static makes the lambda run once, after settings exists; connecting at every call of
    // shared would deliver a change several times.
    static const bool following = [] {
        if (!testRun) settings->connectPortal();
        return true;
    }();
    (void)following;
    return *settings;
}

AppearanceSettings::AppearanceSettings(const PortalReader& reader, QObject* parent) : QObject(parent) {
    if (!reader) return;
    // First values take the same path as announced changes. A key the reader has no value for
    // keeps its member's default.
    for (const auto& [group, key] :
         {std::pair{schemeGroup, schemeKey}, std::pair{contrastGroup, contrastKey}, std::pair{motionGroup, motionKey}})
        if (auto value = reader(QString::fromLatin1(group), QString::fromLatin1(key)))
            portalValueChanged(QString::fromLatin1(group), QString::fromLatin1(key), *value);
}

AppearanceSettings::ColorScheme AppearanceSettings::colorSchemeOf(const QVariant& value) {
    bool ok = false;
    const uint number = value.toUInt(&ok);
    const auto type = value.userType();
    // toUInt also converts text and booleans, so the type is checked too: the string "1" converts
    // to 1 but still gives noPreference, while a uint 1 gives dark.
    if (!ok || (type != QMetaType::UInt && type != QMetaType::Int && type != QMetaType::UChar &&
                type != QMetaType::ULongLong && type != QMetaType::LongLong))
        return ColorScheme::noPreference;
    if (number == 1) return ColorScheme::dark;
    if (number == 2) return ColorScheme::light;
    return ColorScheme::noPreference;
}

void AppearanceSettings::connectPortal() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!isPortalUp(bus)) return;
    // Qt finds the slot by this text at run time: after a change to portalSettingChanged's name or
    // parameters it would still compile but no longer be called.
    bus.connect(portalService, portalPath, portalInterface, "SettingChanged", this,
                SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
}

void AppearanceSettings::portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    portalValueChanged(group, key, unwrap(value.variant()));
}

void AppearanceSettings::portalValueChanged(const QString& group, const QString& key, const QVariant& value) {
    const QVariant v = unwrap(value);
    if (group == QLatin1String(schemeGroup) && key == QLatin1String(schemeKey)) {
        setColorScheme(colorSchemeOf(v));
        return;
    }
    // The remaining keys are booleans. Another type leaves the option as it was, whereas a colour
    // scheme of an unexpected type goes back to noPreference.
    if (v.userType() != QMetaType::Bool) return;
    if (group == QLatin1String(contrastGroup) && key == QLatin1String(contrastKey)) setIncreaseContrast(v.toBool());
    // The key says that animations are on, the option that motion is reduced, so false here sets
    // true.
    if (group == QLatin1String(motionGroup) && key == QLatin1String(motionKey)) setReduceMotion(!v.toBool());
}

void AppearanceSettings::setColorScheme(ColorScheme scheme) {
    // Returning early on an equal value keeps changed for real differences, and stops a listener
    // that sets the same value again from looping.
    if (scheme == colorScheme_) return;
    colorScheme_ = scheme;
    Q_EMIT changed();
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

#include "moc_AppearanceSettings.cpp"
