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
    auto fallBack = [opener = opener_, done = done_, fileURL] {
        const bool opened = opener(parentFolderURL(fileURL));
        if (done) done(fileURL, opened ? Outcome::openedFolder : Outcome::failed);
    };
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return fallBack();
    QDBusMessage call = QDBusMessage::createMethodCall(service, objectPath, service, "ShowItems");
    // The URL holds only ASCII (every other byte is percent-encoded), so Latin-1 keeps it exact.
    call << QStringList{QString::fromLatin1(fileURL.data(), static_cast<qsizetype>(fileURL.size()))} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, callTimeout));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, fallBack, done = done_, fileURL](QDBusPendingCallWatcher*) {
                         const bool failed = watcher->isError();
                         watcher->deleteLater();
                         if (failed) return fallBack();
                         if (done) done(fileURL, Outcome::shownByFileManager);
                     });
}

void SessionDesktop::copyText(const std::string& text) {
    if (auto* clipboard = QGuiApplication::clipboard())
        clipboard->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace platform
