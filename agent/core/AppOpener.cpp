/*
 * Builds the URLs and D-Bus names by which the agent addresses the main application, and brings
 * that application up. The string functions are pure; openApplication turns the identifier into a
 * bus name and an object path, and picks between a message to a running instance and a new
 * process.
 */
#include "agent/core/AppOpener.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QStringList>
#include <QVariantMap>

namespace agent {

std::string routeURL(std::string_view appBundleID, std::string_view route) {
    return std::string(appBundleID) + "://" + std::string(route);
}

// Without an identifier the query value stays empty. Encoding works byte by byte, so "a b" becomes
// "a%20b" and a UTF-8 "é" becomes "%C3%A9"; the unsigned type keeps the shifted index within 0 to
// 15 for bytes above 0x7F.
std::string leftoversRoute(const std::optional<std::string>& bundleID) {
    std::string route = "leftovers?id=";
    if (!bundleID) return route;
    static constexpr char hex[] = "0123456789ABCDEF";
    for (unsigned char c : *bundleID) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            route.push_back(static_cast<char>(c));
        } else {
            route.push_back('%');
            route.push_back(hex[c >> 4]);
            route.push_back(hex[c & 0xF]);
        }
    }
    return route;
}

// Object paths allow only ASCII letters, digits and underscores between slashes, so "org.my-app"
// becomes "/org/my_app".
std::string applicationObjectPath(std::string_view appBundleID) {
    std::string path = "/";
    for (char c : appBundleID) {
        if (c == '.') {
            path.push_back('/');
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') {
            path.push_back(c);
        } else {
            path.push_back('_');
        }
    }
    return path;
}

void openApplication(const AgentPlaces& places, const std::optional<std::string>& url) {
    if (!places.appURL) return;
    auto bus = QDBusConnection::sessionBus();
    const auto name = QString::fromStdString(places.appBundleID);
    // The tests run in this order so that the interface is used only when the bus is connected and
    // the pointer is set.
    if (bus.isConnected() && bus.interface() != nullptr && bus.interface()->isServiceRegistered(name).value()) {
        const auto path = QString::fromStdString(applicationObjectPath(places.appBundleID));
        auto message =
            QDBusMessage::createMethodCall(name, path, "org.freedesktop.Application", url ? "Open" : "Activate");
        if (url) message << QStringList{QString::fromStdString(*url)};
        // Both Open and Activate take a dictionary of platform data as their last argument; it is
        // sent even when empty so that the signature matches.
        message << QVariantMap{};
        // Queues the message without waiting for a reply, so the agent does not block on the
        // application.
        bus.send(message);
        return;
    }
    QStringList arguments;
    if (url) arguments << QString::fromStdString(*url);
    if (places.fixtureRoot) arguments << "-FixtureRoot" << QString::fromStdString(*places.fixtureRoot);
    // A detached process outlives the agent.
    QProcess::startDetached(QString::fromStdString(places.appExecutable()->string()), arguments);
}

}  // namespace agent
