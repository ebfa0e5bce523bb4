/*
 * Shows files in the file manager and fills the clipboard, through D-Bus and Qt. A reveal sends
 * one asynchronous ShowItems call; if the session bus is not connected or the call fails, the
 * parent folders are opened instead. `Done` then hears about each URL, from inside `revealItems`
 * when there is no bus and otherwise from the event loop.
 */
#include "platform/desktop/Desktop.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QStringList>
#include <QUrl>
#include <algorithm>

namespace platform {

std::string parentFolderURL(const std::string& fileURL) {
    static const std::string scheme = "file://";
    std::string path = fileURL.rfind(scheme, 0) == 0 ? fileURL.substr(scheme.size()) : fileURL;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const auto slash = path.rfind('/');
    if (slash == std::string::npos || path == "/") return scheme + "/";
    return scheme + path.substr(0, slash + 1);
}

SessionDesktop::SessionDesktop(Opener opener, Done done) : opener_(std::move(opener)), done_(std::move(done)) {
    if (!opener_)
        opener_ = [](const std::string& url) {
            // The URL is already percent-encoded: its bytes are taken as they are.
            return QDesktopServices::openUrl(QUrl::fromEncoded(QByteArray::fromStdString(url), QUrl::StrictMode));
        };
}

void SessionDesktop::revealItem(const std::string& fileURL) {
    revealItems({fileURL});
}

void SessionDesktop::revealItems(const std::vector<std::string>& fileURLs) {
    if (fileURLs.empty()) return;
    // Copies everything it uses and not `this`, because it may run from the event loop after the
    // call has returned.
    auto fallBack = [opener = opener_, done = done_, fileURLs] {
        // Each folder once, in the order of the items.
        std::vector<std::pair<std::string, bool>> folders;
        for (const auto& url : fileURLs) {
            const auto folder = parentFolderURL(url);
            auto known = std::find_if(folders.begin(), folders.end(), [&](const auto& f) { return f.first == folder; });
            // The opener runs only for a folder not met yet; its result is kept for the other
            // items there.
            if (known == folders.end()) folders.emplace_back(folder, opener(folder));
        }
        if (!done) return;
        for (const auto& url : fileURLs) {
            const auto folder = parentFolderURL(url);
            // The search cannot miss: the loop above entered the folder of each URL.
            const bool opened =
                std::find_if(folders.begin(), folders.end(), [&](const auto& f) { return f.first == folder; })->second;
            done(url, opened ? Outcome::openedFolder : Outcome::failed);
        }
    };
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return fallBack();
    QDBusMessage call = QDBusMessage::createMethodCall(service, objectPath, service, "ShowItems");
    // A URL holds only ASCII (every other byte is percent-encoded), so Latin-1 keeps it exact.
    QStringList uris;
    for (const auto& url : fileURLs) uris << QString::fromLatin1(url.data(), static_cast<qsizetype>(url.size()));
    // The empty string is the startup id, the second argument ShowItems takes.
    call << uris << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, callTimeout));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, fallBack, done = done_, fileURLs](QDBusPendingCallWatcher*) {
                         const bool failed = watcher->isError();
                         // Deletion waits for the event loop, so the captures of this lambda
                         // remain usable below.
                         watcher->deleteLater();
                         if (failed) return fallBack();
                         if (done)
                             for (const auto& url : fileURLs) done(url, Outcome::shownByFileManager);
                     });
}

void SessionDesktop::copyText(const std::string& text) {
    if (auto* clipboard = QGuiApplication::clipboard())
        clipboard->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace platform
