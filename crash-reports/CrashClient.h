#pragma once
// The crash-report client: started once with its settings, asked whether it runs, and handed
// events, which pass through the settings' before-send callback before they are kept.
//
// Our own client keeps each event, scrubbed, as a JSON file in its cache folder ("CrashReports"
// in the user's caches folder); no service is connected, so nothing is uploaded, and crashes and
// hangs are not captured. A recording fake stands in for it in tests.

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "crash-reports/CrashEvent.h"

namespace crash_reports {

/// The client's settings, every one stated.
struct CrashReportOptions {
    std::string endpoint;
    std::string releaseName;
    std::string environment;
    std::filesystem::path cacheFolder;
    bool enableCrashHandler = false;
    bool enableUncaughtExceptionReporting = false;
    bool enableAppHangTracking = false;
    double appHangTimeoutInterval = 0;
    bool attachStacktrace = false;
    bool enableSwizzling = false;
    bool enableDataSwizzling = true;
    bool enableFileManagerSwizzling = true;
    bool sendDefaultPii = true;
    int maxBreadcrumbs = 100;
    bool enableAutoBreadcrumbTracking = true;
    bool enableNetworkBreadcrumbs = true;
    std::function<std::optional<nlohmann::json>(nlohmann::json)> beforeBreadcrumb;
    bool enableAutoSessionTracking = true;
    bool enableAutoPerformanceTracing = true;
    bool enableNetworkTracking = true;
    bool enableFileIOTracing = true;
    bool enableCoreDataTracing = true;
    bool enableCaptureFailedRequests = true;
    bool enableMetricKit = true;
    bool enableLogs = true;
    bool enableMetrics = true;
    bool sendClientReports = true;
    bool enableWatchdogTerminationTracking = true;
    std::function<std::optional<CrashEvent>(CrashEvent)> beforeSend;
};

class CrashClient {
public:
    virtual ~CrashClient() = default;
    virtual bool isRunning() const = 0;
    /// Starts the client with the settings the callback makes; a running client stays as it is.
    virtual void start(const std::function<void(CrashReportOptions&)>& configure) = 0;
    /// Hands an event over; it goes through beforeSend first. Does nothing when not running.
    virtual void capture(CrashEvent event) = 0;
};

/// Keeps the settings and the events it was handed (after beforeSend), for tests.
class RecordingCrashClient final : public CrashClient {
public:
    bool isRunning() const override;
    void start(const std::function<void(CrashReportOptions&)>& configure) override;
    void capture(CrashEvent event) override;

    int startCount() const;
    std::optional<CrashReportOptions> options() const;
    std::vector<CrashEvent> events() const;

private:
    mutable std::mutex mutex_;
    std::optional<CrashReportOptions> options_;
    std::vector<CrashEvent> events_;
    int starts_ = 0;
};

/// Writes every event, after beforeSend, as "<event id>.json" into the settings' cache folder
/// (made when missing; written through a temporary file and a rename).
class FileCrashClient final : public CrashClient {
public:
    bool isRunning() const override;
    void start(const std::function<void(CrashReportOptions&)>& configure) override;
    void capture(CrashEvent event) override;

private:
    mutable std::mutex mutex_;
    std::optional<CrashReportOptions> options_;
};

}  // namespace crash_reports
