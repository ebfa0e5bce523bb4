/*
 * Decides from the bundle's keys whether a build may update itself, and mirrors an update
 * controller's state for Qt observers. The AppUpdater constructor makes the controller only when
 * it is told the build is configured; after that each observed change runs controllerChanged(),
 * which copies the flag and the date through setters that signal only when the value differs. The
 * beta choice is kept in the user defaults, and UpdateChannels reads it at every question, so a
 * controller holding that reference needs no notice of a new choice.
 */
#include "app/settings/AppUpdater.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>
#include <QUrl>

#include "platform/signature/Signature.h"
#include "support/Json.h"
#include "support/Translation.h"

namespace app {

bool isBetaBuild(const platform::BundleInfo& bundle) {
    return bundle.string("UpdateChannel") == "beta";
}

std::optional<std::string> updateSigningKey(const platform::BundleInfo& bundle) {
    const auto text = bundle.string("UpdatePublicKey");
    if (!text) return std::nullopt;
    const auto first = text->find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::nullopt;
    const auto last = text->find_last_not_of(" \t\r\n");
    // Both ends count, hence the + 1: for " QUJD\n" first is 1 and last is 4, so four characters
    // are decoded.
    auto key = support::json::fromBase64(std::string_view(*text).substr(first, last - first + 1));
    if (!key || key->size() != platform::ed25519PublicKeySize) return std::nullopt;
    return key;
}

bool updateFeedIsConfigured(const platform::BundleInfo& bundle, bool quietRun, bool hasFixtureRoot) {
    if (quietRun || hasFixtureRoot) return false;
    if (!updateSigningKey(bundle)) return false;
    const auto feed = bundle.string("UpdateFeedURL");
    if (!feed) return false;
    const QUrl url(QString::fromStdString(*feed), QUrl::StrictMode);
    // The scheme as written: "HTTPS" is not "https".
    const auto colon = feed->find(':');
    return url.isValid() && colon != std::string::npos && feed->substr(0, colon) == "https" && !url.host().isEmpty();
}

bool UpdateChannels::receivesBetas() const {
    if (auto stored = defaults_.boolValue("BetaUpdates")) return *stored;
    return isBetaBuild_;
}

std::set<std::string> UpdateChannels::allowedChannels() const {
    if (receivesBetas()) return {"beta"};
    return {};
}

AppUpdater::AppUpdater(platform::UserDefaults& defaults, bool isBetaBuild, bool configured,
                       const ControllerFactory& make, QObject* parent)
    : QObject(parent), channels_(defaults, isBetaBuild), receivesBetas_(channels_.receivesBetas()) {
    if (!configured || !make) return;
    // The controller is given a reference to channels_, which is declared before controller_ and
    // so is destroyed after it.
    controller_ = make(channels_);
    if (!controller_) return;
    QPointer<AppUpdater> self(this);
    observation_ = controller_->observe([self] {
        if (self) self->controllerChanged();
    });
    controllerChanged();  // the initial values
}

void AppUpdater::controllerChanged() {
    if (!controller_) return;
    setCanCheckForUpdates(controller_->canCheckForUpdates());
    setLastCheck(controller_->lastCheck());
}

bool AppUpdater::automaticallyChecksForUpdates() const {
    return controller_ && controller_->automaticallyChecksForUpdates();
}

void AppUpdater::setReceivesBetas(bool on) {
    // On a beta build with nothing stored, choosing true emits no signal but is still written, so
    // from then on the choice no longer depends on the build.
    const bool changed = on != receivesBetas_;
    receivesBetas_ = on;
    if (changed) Q_EMIT receivesBetasChanged();
    (void)channels_.defaults().setBool("BetaUpdates", on);
}

void AppUpdater::setCanCheckForUpdates(bool on) {
    if (on == canCheckForUpdates_) return;
    canCheckForUpdates_ = on;
    Q_EMIT canCheckForUpdatesChanged();
}

void AppUpdater::setLastCheck(std::optional<support::Date> date) {
    if (date == lastCheck_) return;
    lastCheck_ = date;
    Q_EMIT lastCheckChanged();
}

void AppUpdater::setAutomaticallyChecksForUpdates(bool on) {
    if (controller_) controller_->setAutomaticallyChecksForUpdates(on);
    Q_EMIT canCheckForUpdatesChanged();
}

void AppUpdater::checkForUpdates() {
    if (controller_) controller_->checkForUpdates();
}

std::string AppUpdater::lastCheckText(const std::optional<support::Date>& date) {
    if (!date) return support::trText("Settings", "Never");
    const QLocale locale;
    // Seconds become whole milliseconds: 1.5 gives 1500, and the cast drops any smaller fraction.
    const auto when = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(date->unixTime() * 1000.0));
    return locale.toString(when, QStringLiteral("d MMM yyyy, h:mm AP")).toStdString();
}

}  // namespace app

#include "moc_AppUpdater.cpp"
