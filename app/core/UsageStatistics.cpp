/*
 * Decides whether usage statistics may run, then queues events in memory and posts them as JSON
 * batches. One process-wide client sits behind a function-local static: startUsageStatistics fills
 * it, and the environment's hooks look it up on each call, so they do nothing while it is empty.
 * An event passes through scrubbing, gains the client's own properties and waits in a bounded
 * queue until flush, which the timer reaches through tick and the exit through shutdown. The count
 * of unfinished replies links flush to shutdown, which waits for it to reach zero.
 */
#include "app/core/UsageStatistics.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSysInfo>
#include <QTimer>
#include <QUuid>
#include <cmath>

#include "app/core/AppPlaces.h"
#include "app/core/CoreEnvironment.h"
#include "app/core/HttpsRequest.h"
#include "app/core/RunMode.h"
#include "crash-reports/CrashReporting.h"
#include "platform/Logger.h"

#ifndef PARDLE_USAGE_STATISTICS_HOST
#define PARDLE_USAGE_STATISTICS_HOST ""
#endif

namespace app {

namespace {

using support::json::Json;

constexpr const char* libraryName = "pardle-usage";
constexpr const char* libraryVersion = "1";

/// An address as written: scheme exactly "https", and a host.
bool isUsableHost(std::string_view address) {
    const auto colon = address.find(':');
    if (colon == std::string_view::npos || address.substr(0, colon) != "https") return false;
    const QUrl url(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())), QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty();
}

std::unique_ptr<UsageStatisticsClient>& sharedClient() {
    static std::unique_ptr<UsageStatisticsClient> client;
    return client;
}

}  // namespace

std::optional<std::string> usageStatisticsToken(const platform::BundleInfo& bundle) {
    auto token = bundle.string("UsageStatisticsToken");
    if (!token || !token->starts_with("pdl_")) return std::nullopt;
    return token;
}

std::optional<std::string> usageStatisticsHost(const platform::BundleInfo& bundle, std::string_view fallback) {
    if (auto host = bundle.string("UsageStatisticsHost"); host && isUsableHost(*host)) return host;
    if (isUsableHost(fallback)) return std::string(fallback);
    return std::nullopt;
}

std::string_view defaultUsageStatisticsHost() {
    return PARDLE_USAGE_STATISTICS_HOST;
}

double usageSeconds(double seconds) {
    // NaN and the infinities become 0, as JSON has no number for them.
    if (!std::isfinite(seconds)) return 0;
    // 1.26 becomes 12.6, rounds to 13 and gives 1.3; -0.25 becomes -2.5, rounds to -3 and gives
    // -0.3.
    return std::round(seconds * 10) / 10;
}

Json scrubUsageProperties(const Json& properties, const crash_reports::ReportScrubber& scrubber) {
    // A value that is not an object comes back unscrubbed; capture avoids this case by passing an
    // empty object instead.
    if (!properties.is_object()) return properties;
    Json out = properties;
    // Only top-level keys are tested for "$"; each other value goes to the scrubber whole. The
    // loop writes through references into the copy, so the caller's properties stay as they were.
    for (auto& [key, value] : out.items())
        if (!key.starts_with("$")) value = scrubber.scrubValue(value);
    return out;
}

std::unique_ptr<UsageStatisticsClient> UsageStatisticsClient::make(Configuration configuration, QObject* parent) {
    // The constructor reads the clock in its initialiser list, so a null clock has to be refused
    // before it runs.
    if (!configuration.clock || !isUsableHost(configuration.host.toString().toStdString())) return nullptr;
    // Plain new, because make_unique cannot reach the private constructor.
    return std::unique_ptr<UsageStatisticsClient>(new UsageStatisticsClient(std::move(configuration), parent));
}

// The clock is read from configuration_, not from the parameter, which has been moved from by
// then; this needs configuration_ to stay declared before lastSend_. Starting at the present time
// puts the first timed batch 30 seconds after construction.
UsageStatisticsClient::UsageStatisticsClient(Configuration configuration, QObject* parent)
    : QObject(parent),
      configuration_(std::move(configuration)),
      network_(new QNetworkAccessManager(this)),
      timer_(new QTimer(this)),
      lastSend_(configuration_.clock->steadyNow()) {
    own_ = Json{{"$lib", libraryName},
                {"$lib_version", libraryVersion},
                {"$app_version", configuration_.appVersion},
                {"$os", configuration_.systemName},
                {"$os_version", configuration_.systemVersion},
                {"$session_id", QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString()}};
    // The timer only asks; the clock decides when 30 seconds have passed.
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &UsageStatisticsClient::tick);
    timer_->start();
}

UsageStatisticsClient::~UsageStatisticsClient() = default;

void UsageStatisticsClient::enqueue(Json event) {
    // Room is made before the push, so the queue never exceeds the limit: at 1,000 events the
    // oldest leaves and the new one makes 1,000 again.
    if (queue_.size() >= queueLimit) queue_.pop_front();
    queue_.push_back(std::move(event));
}

void UsageStatisticsClient::capture(const std::string& name, const Json& properties) {
    Json scrubbed = scrubUsageProperties(properties.is_object() ? properties : Json::object(), configuration_.scrubber);
    // Written after the caller's properties, so the client's own value wins when both use a name
    // such as "$os".
    for (const auto& [key, value] : own_.items()) scrubbed[key] = value;
    enqueue(Json{{"event", name},
                 {"properties", std::move(scrubbed)},
                 {"timestamp", support::formatISO8601(configuration_.clock->now())}});
}

void UsageStatisticsClient::screen(const std::string& name) {
    // The key begins with "$", so scrubbing skips it and the screen's name is queued exactly as
    // given.
    capture("$screen", Json{{"$screen_name", name}});
}

void UsageStatisticsClient::tick() {
    const auto now = configuration_.clock->steadyNow();
    if (now - lastSend_ < std::chrono::duration_cast<support::Duration>(std::chrono::duration<double>(flushSeconds)))
        return;
    flush();
}

void UsageStatisticsClient::flush() {
    // Set even when nothing is queued: after an empty flush at 60 seconds, an event captured at 61
    // waits until about 90.
    lastSend_ = configuration_.clock->steadyNow();
    if (queue_.empty()) return;
    Json batch = Json::array();
    for (auto& event : queue_) batch.push_back(std::move(event));
    // Emptied before the reply arrives, so events captured meanwhile go into the next batch and
    // none is sent twice.
    queue_.clear();
    const Json body{{"api_key", configuration_.token}, {"batch", std::move(batch)}};

    QUrl url = configuration_.host;
    // Avoids a doubled or missing slash: an empty path becomes "/batch/", and "/x" and "/x/" both
    // become "/x/batch/".
    url.setPath(url.path().endsWith(QLatin1Char('/')) ? url.path() + QStringLiteral("batch/")
                                                      : url.path() + QStringLiteral("/batch/"));
    QNetworkRequest request = httpsRequest(url, configuration_.extraCertificates);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    const std::string text = body.dump();
    QNetworkReply* reply = network_->post(request, QByteArray::fromStdString(text));
    ++pending_;
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        // Lowered before the signal goes out, because shutdown's listener reads the count to
        // decide whether to stop waiting.
        --pending_;
        const bool delivered = reply->error() == QNetworkReply::NoError;
        // The reply is still emitting its signal here, so it is deleted later from the event loop;
        // its error is read first.
        reply->deleteLater();
        // A failed batch is dropped: statistics never retry or tell the user.
        Q_EMIT batchFinished(delivered);
    });
}

void UsageStatisticsClient::shutdown(int waitMs) {
    capture("Application Closed", Json::object());
    flush();
    // With no batch in flight no batchFinished would come, and the loop would run for the whole of
    // waitMs.
    if (pending_ == 0) return;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Earlier batches count too: with two in flight, the first to finish leaves 1 and the wait
    // goes on. Using the loop as context ends the connection when this function returns.
    connect(this, &UsageStatisticsClient::batchFinished, &loop, [this, &loop] {
        if (pending_ == 0) loop.quit();
    });
    limit.start(waitMs);
    loop.exec();
}

bool usageStatisticsAllowed(const std::optional<std::string>& token, const std::optional<std::string>& host,
                            bool quietRun, bool hasFixtureRoot) {
    return token && host && !quietRun && !hasFixtureRoot;
}

bool startUsageStatistics(bool outsideServices) {
    // A second call gives false and leaves the running client with its queue and session id in
    // place.
    if (sharedClient()) return false;
    const auto& bundle = platform::BundleInfo::main();
    const auto token = usageStatisticsToken(bundle);
    if (!token) return false;
    const auto host = usageStatisticsHost(bundle, defaultUsageStatisticsHost());
    if (!usageStatisticsAllowed(token, host, !outsideServices, AppPlaces::shared().fixtureRoot.has_value()))
        return false;
    // The system clock is a shared object the client must not delete, so its shared_ptr carries a
    // deleter that does nothing.
    UsageStatisticsClient::Configuration configuration{
        *token,
        QUrl(QString::fromStdString(*host)),
        crash_reports::currentScrubber(),
        std::shared_ptr<const support::Clock>(&support::SystemClock::shared(), [](const support::Clock*) {}),
        bundle.string("CFBundleShortVersionString").value_or(""),
        QSysInfo::productType().toStdString(),
        QSysInfo::productVersion().toStdString(),
        {}};
    sharedClient() = UsageStatisticsClient::make(std::move(configuration));
    if (!sharedClient()) return false;
    sharedClient()->capture("Application Opened", Json::object());
    // Without an application object there is no quit signal, and so no closing event.
    if (auto* application = QCoreApplication::instance())
        QObject::connect(application, &QCoreApplication::aboutToQuit, [] {
            if (auto& client = sharedClient()) client->shutdown(2000);
        });
    platform::Logger(bundle.identifierOrFallback(), "analytics").info("Usage statistics are on");
    return true;
}

bool usageStatisticsStarted() {
    return sharedClient() != nullptr;
}

UsageStatisticsClient* usageStatistics() {
    return sharedClient().get();
}

void fillUsageStatistics(CoreEnvironment& environment) {
    // The hooks look the client up when called, so the environment can be filled before statistics
    // start.
    environment.usageStatisticsOn = [] { return usageStatisticsStarted(); };
    environment.sendUsageEvent = [](const std::string& name, const Json& properties) {
        if (auto* client = usageStatistics()) client->capture(name, properties);
    };
    environment.recordScreenView = [](const std::string& name) {
        if (auto* client = usageStatistics()) client->screen(name);
    };
}

}  // namespace app

#include "moc_UsageStatistics.cpp"
