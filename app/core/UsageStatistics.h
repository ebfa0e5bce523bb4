#pragma once
// Usage statistics: a handful of anonymous counts sent to the project's own collector over https.
// They are on only when the bundle carries a project token ("UsageStatisticsToken", beginning
// "pdl_") and a usable https host ("UsageStatisticsHost", else the build's default, which is empty
// in our builds), and the program runs neither under tests nor with a fixture root.
//
// The client keeps at most 1,000 events, sends them as one JSON batch every 30 seconds (on the
// injectable clock) and at quit, and drops a batch that fails. Every property whose name does not
// begin with "$" is scrubbed of paths, user and host names before it is queued; the client's own
// "$" properties are a fixed set (library and app version, system name and version, a random id
// per launch) that never holds a host, user or path.

#include <QObject>
#include <QUrl>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/CoreEnvironment.h"
#include "crash-reports/ReportScrubber.h"
#include "platform/bundle/BundleInfo.h"
#include "support/Clock.h"
#include "support/Json.h"

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace app {

/// The project token: "UsageStatisticsToken" when it is text beginning "pdl_"; else none.
std::optional<std::string> usageStatisticsToken(const platform::BundleInfo& bundle);
/// The collector's address: "UsageStatisticsHost" as written when it is an https address with a
/// host, else `fallback` under the same rule; none when neither is usable.
std::optional<std::string> usageStatisticsHost(const platform::BundleInfo& bundle, std::string_view fallback);
/// The build's default collector address (a build setting; empty in our builds).
std::string_view defaultUsageStatisticsHost();

/// A duration in seconds to one decimal, halves away from zero.
double usageSeconds(double seconds);

/// The properties with every value whose key does not begin with "$" scrubbed (at any depth;
/// keys are never changed, added or removed).
support::json::Json scrubUsageProperties(const support::json::Json& properties,
                                         const crash_reports::ReportScrubber& scrubber);

class UsageStatisticsClient final : public QObject {
    Q_OBJECT

public:
    struct Configuration {
        std::string token;
        /// The collector's https address; events are posted to "<host>/batch/".
        QUrl host;
        crash_reports::ReportScrubber scrubber;
        std::shared_ptr<const support::Clock> clock;
        std::string appVersion;
        std::string systemName;
        std::string systemVersion;
        /// Certificates (PEM) trusted besides the system's: a test's own collector.
        std::vector<std::string> extraCertificates;
    };
    static constexpr std::size_t queueLimit = 1000;
    static constexpr double flushSeconds = 30;

    /// None for an address that is not https with a host.
    static std::unique_ptr<UsageStatisticsClient> make(Configuration configuration, QObject* parent = nullptr);
    ~UsageStatisticsClient() override;

    /// Queues an event with its properties scrubbed and the client's own "$" set added; when the
    /// queue is full the oldest event makes room.
    void capture(const std::string& name, const support::json::Json& properties);
    /// Queues a screen view.
    void screen(const std::string& name);
    /// Sends the queue now when 30 seconds have passed since the last send (the timer's step).
    void tick();
    /// Sends the queue now as one batch (nothing when it is empty).
    void flush();
    /// The life-cycle's closing event, then the last batch; waits at most `waitMs` for it to go.
    void shutdown(int waitMs);

    std::size_t queued() const { return queue_.size(); }
    /// The client's own "$" properties of this launch.
    const support::json::Json& ownProperties() const { return own_; }
    /// Batches in flight.
    int pending() const { return pending_; }

Q_SIGNALS:
    /// A batch finished (delivered or dropped).
    void batchFinished(bool delivered);

private:
    explicit UsageStatisticsClient(Configuration configuration, QObject* parent);
    void enqueue(support::json::Json event);

    Configuration configuration_;
    support::json::Json own_;
    std::deque<support::json::Json> queue_;
    QNetworkAccessManager* network_;
    QTimer* timer_;
    support::SteadyTime lastSend_;
    int pending_ = 0;
};

/// Starts usage statistics for this process when its rules allow (a token, a usable host, a run
/// that reaches the outside services, no fixture root, not yet started); gives whether they
/// started now. The life-cycle's opening event is sent then, and its closing one at quit.
bool startUsageStatistics(bool outsideServices);
/// Whether usage statistics run in this process.
bool usageStatisticsStarted();
/// The running client, none while statistics are off.
UsageStatisticsClient* usageStatistics();
/// The rules of `startUsageStatistics`: whether statistics may start.
bool usageStatisticsAllowed(const std::optional<std::string>& token, const std::optional<std::string>& host,
                            bool quietRun, bool hasFixtureRoot);

/// Points the environment's statistics seams at the process's client.
void fillUsageStatistics(CoreEnvironment& environment);

}  // namespace app
