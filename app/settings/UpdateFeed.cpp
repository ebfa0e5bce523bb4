#include "app/settings/UpdateFeed.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "app/core/HttpsRequest.h"
#include "app/panel-agent/AgentServices.h"
#include "platform/bundle/BundleInfo.h"
#include "platform/signature/Signature.h"
#include "support/Json.h"
#include "support/Translation.h"

namespace app {

namespace {

constexpr const char* automaticKey = "UpdateChecksAutomatically";
constexpr const char* lastCheckedKey = "UpdateLastChecked";
constexpr double automaticInterval = 86400;

std::string unreachableText() {
    return support::trText("Settings", "The update server couldn't be reached");
}

std::string tooLargeText() {
    return support::trText("Settings", "The list of versions is too large");
}

}  // namespace

QUrl updateFeedSignatureAddress(const QUrl& feed) {
    QUrl address = feed;
    address.setPath(feed.path() + QStringLiteral(".sig"));
    return address;
}

UpdateCheckOutcome verifyUpdateFeed(const std::string& body, const std::string& signature,
                                    const std::string& publicKey) {
    const auto first = signature.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {UpdateCheckOutcome::Kind::failed, support::trText("Settings", "The list of versions has no signature")};
    const auto last = signature.find_last_not_of(" \t\r\n");
    const auto bytes = support::json::fromBase64(std::string_view(signature).substr(first, last - first + 1));
    if (!bytes || !platform::verifiesEd25519(publicKey, body, *bytes))
        return {UpdateCheckOutcome::Kind::failed,
                support::trText("Settings", "The list of versions isn't signed with this app's key")};
    return {UpdateCheckOutcome::Kind::upToDate, {}};
}

UpdateCheckOutcome readUpdateFeed(const std::string& body, const std::string& build,
                                  const std::set<std::string>& channels) {
    const UpdateCheckOutcome unreadable{UpdateCheckOutcome::Kind::failed,
                                        support::trText("Settings", "The list of versions couldn't be read")};
    const auto feed = support::json::Json::parse(body, nullptr, false);
    if (feed.is_discarded() || !feed.is_object()) return unreadable;
    const auto versions = feed.find("versions");
    if (versions == feed.end() || !versions->is_array()) return unreadable;
    std::optional<std::string> newestBuild = build;
    std::optional<std::string> newestVersion;
    for (const auto& entry : *versions) {
        if (!entry.is_object()) continue;
        const auto version = entry.find("version");
        const auto entryBuild = entry.find("build");
        if (version == entry.end() || !version->is_string() || entryBuild == entry.end() || !entryBuild->is_string())
            continue;
        if (const auto channel = entry.find("channel"); channel != entry.end())
            if (!channel->is_string() || !channels.contains(channel->get<std::string>())) continue;
        const auto candidate = entryBuild->get<std::string>();
        if (!isNewerBuild(candidate, newestBuild)) continue;
        newestBuild = candidate;
        newestVersion = version->get<std::string>();
    }
    if (!newestVersion) return {UpdateCheckOutcome::Kind::upToDate, {}};
    return {UpdateCheckOutcome::Kind::newer, *newestVersion};
}

UpdateCheckMessage updateCheckMessage(const UpdateCheckOutcome& outcome, const std::string& appName,
                                      const std::string& version) {
    switch (outcome.kind) {
        case UpdateCheckOutcome::Kind::newer:
            //: The app's name, then the new version.
            return {support::trFormat("Settings", "{0} {1} Is Available")(appName, outcome.detail),
                    //: The app's name, then the installed version.
                    support::trFormat("Settings",
                                      "You have {0} {1}. Install the new version with the package manager that "
                                      "installed {0}; nothing was downloaded.")(appName, version)};
        case UpdateCheckOutcome::Kind::upToDate:
            return {support::trFormat("Settings", "{0} Is Up to Date")(appName),
                    support::trFormat("Settings", "You have the newest version, {0}.")(version)};
        case UpdateCheckOutcome::Kind::failed:
            return {support::trText("Settings", "Couldn't Check for Updates"),
                    //: The reason the check failed, then what to do.
                    support::trFormat("Settings", "{0}. Try again later.")(outcome.detail)};
    }
    return {};
}

FeedUpdateController::FeedUpdateController(Configuration configuration, QObject* parent)
    : QObject(parent), configuration_(std::move(configuration)), network_(new QNetworkAccessManager(this)) {}

FeedUpdateController::~FeedUpdateController() {
    if (reply_) reply_->abort();
}

std::optional<support::Date> FeedUpdateController::lastCheck() const {
    if (!configuration_.channels) return std::nullopt;
    auto value = configuration_.channels->defaults().object(lastCheckedKey);
    if (!value || !value->date()) return std::nullopt;
    return support::Date{value->date()->sinceReferenceDate};
}

bool FeedUpdateController::automaticallyChecksForUpdates() const {
    if (!configuration_.channels) return false;
    return configuration_.channels->defaults().boolValue(automaticKey).value_or(true);
}

void FeedUpdateController::setAutomaticallyChecksForUpdates(bool on) {
    if (configuration_.channels) (void)configuration_.channels->defaults().setBool(automaticKey, on);
}

std::shared_ptr<void> FeedUpdateController::observe(std::function<void()> changed) {
    auto token = std::make_shared<std::function<void()>>(std::move(changed));
    observers_.push_back(token);
    return token;
}

void FeedUpdateController::changed() {
    std::erase_if(observers_, [](const auto& observer) { return observer.expired(); });
    const auto observers = observers_;
    for (const auto& observer : observers)
        if (auto call = observer.lock()) (*call)();
}

void FeedUpdateController::checkIfDue() {
    if (!automaticallyChecksForUpdates() || !configuration_.clock) return;
    const auto last = lastCheck();
    const auto now = configuration_.clock->now();
    if (last && now.secondsSince(*last) < automaticInterval && now.secondsSince(*last) >= 0) return;
    check(false);
}

void FeedUpdateController::check(bool userInitiated) {
    if (reply_) return;
    // The feed, then its signature; only a feed the key verifies is read.
    fetch(configuration_.feed, feedLimit, [this, userInitiated](std::optional<std::string> feed, Fetch failure) {
        if (!feed) {
            finished(
                {UpdateCheckOutcome::Kind::failed, failure == Fetch::tooLarge ? tooLargeText() : unreachableText()},
                userInitiated);
            return;
        }
        fetch(updateFeedSignatureAddress(configuration_.feed), signatureLimit,
              [this, userInitiated, feed = std::move(*feed)](std::optional<std::string> signature, Fetch missed) {
                  if (!signature && missed == Fetch::unreachable) {
                      finished({UpdateCheckOutcome::Kind::failed, unreachableText()}, userInitiated);
                      return;
                  }
                  // A signature too large to be one is no signature of this key.
                  const std::string text = signature ? *signature : missed == Fetch::tooLarge ? "-" : "";
                  auto outcome = verifyUpdateFeed(feed, text, configuration_.publicKey);
                  if (outcome.kind != UpdateCheckOutcome::Kind::failed) {
                      const std::set<std::string> none;
                      outcome =
                          readUpdateFeed(feed, configuration_.build,
                                         configuration_.channels ? configuration_.channels->allowedChannels() : none);
                  }
                  finished(outcome, userInitiated);
              });
    });
    changed();
}

void FeedUpdateController::fetch(const QUrl& address, qint64 limit,
                                 std::function<void(std::optional<std::string>, Fetch)> done) {
    // Read over https only.
    reply_ = network_->get(httpsRequest(address, configuration_.extraCertificates));
    auto cut = std::make_shared<bool>(false);
    connect(reply_, &QNetworkReply::downloadProgress, this, [this, limit, cut](qint64 received, qint64) {
        if (received > limit && reply_) {
            *cut = true;
            reply_->abort();
        }
    });
    connect(reply_, &QNetworkReply::finished, this, [this, limit, cut, done = std::move(done)] {
        QNetworkReply* reply = reply_;
        reply_ = nullptr;
        reply->deleteLater();
        const bool secure = reply->url().scheme() == QStringLiteral("https");
        if (*cut) return done(std::nullopt, Fetch::tooLarge);
        if (reply->error() != QNetworkReply::NoError || !secure) {
            const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            return done(std::nullopt, secure && (status == 404 || status == 410) ? Fetch::missing : Fetch::unreachable);
        }
        const QByteArray body = reply->read(limit + 1);
        if (body.size() > limit) return done(std::nullopt, Fetch::tooLarge);
        done(body.toStdString(), Fetch::none);
    });
}

void FeedUpdateController::finished(const UpdateCheckOutcome& outcome, bool userInitiated) {
    if (outcome.kind != UpdateCheckOutcome::Kind::failed && configuration_.channels && configuration_.clock)
        (void)configuration_.channels->defaults().set(
            lastCheckedKey, platform::PlistValue{platform::PlistDate{configuration_.clock->now().sinceReferenceDate}});
    changed();
    // An automatic check speaks only when it found something.
    if (configuration_.tell && (userInitiated || outcome.kind == UpdateCheckOutcome::Kind::newer))
        configuration_.tell(outcome, userInitiated);
}

namespace {

struct ProcessUpdater {
    std::unique_ptr<platform::UserDefaults> defaults;
    std::unique_ptr<AppUpdater> updater;
};

ProcessUpdater& processUpdater() {
    static ProcessUpdater shared;
    return shared;
}

}  // namespace

AppUpdater* appUpdater() {
    return processUpdater().updater.get();
}

std::unique_ptr<AppUpdater> replaceAppUpdater(std::unique_ptr<AppUpdater> updater) {
    auto previous = std::move(processUpdater().updater);
    processUpdater().updater = std::move(updater);
    return previous;
}

AppUpdater& startAppUpdater(platform::UserDefaults defaults, bool quietRun, bool hasFixtureRoot,
                            std::function<void(const UpdateCheckOutcome&, bool userInitiated)> tell) {
    auto& shared = processUpdater();
    if (shared.updater) return *shared.updater;
    const auto& bundle = platform::BundleInfo::main();
    shared.defaults = std::make_unique<platform::UserDefaults>(std::move(defaults));
    const bool configured = updateFeedIsConfigured(bundle, quietRun, hasFixtureRoot);
    FeedUpdateController* made = nullptr;
    shared.updater = std::make_unique<AppUpdater>(
        *shared.defaults, isBetaBuild(bundle), configured,
        [&](const UpdateChannels& channels) -> std::unique_ptr<UpdaterController> {
            FeedUpdateController::Configuration configuration;
            configuration.feed = QUrl(QString::fromStdString(bundle.string("UpdateFeedURL").value_or("")));
            configuration.publicKey = updateSigningKey(bundle).value_or("");
            configuration.build = bundle.string("CFBundleVersion").value_or("");
            configuration.channels = &channels;
            configuration.clock =
                std::shared_ptr<const support::Clock>(&support::SystemClock::shared(), [](const support::Clock*) {});
            configuration.tell = tell;
            auto controller = std::make_unique<FeedUpdateController>(std::move(configuration));
            made = controller.get();
            return controller;
        });
    if (made) made->checkIfDue();
    return *shared.updater;
}

}  // namespace app

#include "moc_UpdateFeed.cpp"
