#pragma once
// The crash-report client: started once with its settings, asked whether it runs, and handed
// events, which pass through the settings' before-send callback before they are kept.
//
// Our own client keeps each event, scrubbed, as a JSON file in its cache folder ("CrashReports" in
// the user's caches folder); no service is connected, so nothing is uploaded. With its crash
// handler on, a fatal signal writes a report into "Pending" in that folder, and the next start of
// the client turns every report of an ended run into an event. A recording fake stands in for it
// in tests.

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "crash-reports/CrashEvent.h"

namespace crash_reports {

/// The client's settings. The client has no automatic instrumentation, breadcrumbs, sessions,
/// tracing, network capture, metrics, logs, client reports or termination tracking, so there is
/// nothing of those to switch off.
struct CrashReportOptions {
    /// Where events would be sent; this client sends nothing.
    std::string endpoint;
    /// Stamped on every event.
    std::string releaseName;
    std::string environment;
    /// The events, and the reports of crashed runs in its folder "Pending".
    std::filesystem::path cacheFolder;
    /// Fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) write a report.
    bool enableCrashHandler = false;
    /// An uncaught exception writes its type and text (and, without the crash handler, its frames).
    bool enableUncaughtExceptionReporting = false;
    /// The program records a main thread blocked for longer than the interval (seconds) as an event.
    bool enableAppHangTracking = false;
    double appHangTimeoutInterval = 0;
    /// An event that carries no frames gets those of the thread that captures it.
    bool attachStacktrace = false;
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
    /// The settings it was started with; none before.
    virtual std::optional<CrashReportOptions> options() const = 0;
};

/// The event as a started client keeps it: release and environment stamped, frames attached when
/// the settings ask for them and it has none, then beforeSend.
std::optional<CrashEvent> preparedEvent(CrashEvent event, const CrashReportOptions& options);

/// Keeps the settings and the events it was handed (after beforeSend), for tests.
class RecordingCrashClient final : public CrashClient {
public:
    bool isRunning() const override;
    void start(const std::function<void(CrashReportOptions&)>& configure) override;
    void capture(CrashEvent event) override;

    std::optional<CrashReportOptions> options() const override;
    int startCount() const;
    std::vector<CrashEvent> events() const;

private:
    mutable std::mutex mutex_;
    std::optional<CrashReportOptions> options_;
    std::vector<CrashEvent> events_;
    int starts_ = 0;
};

/// What the file client installs in the process to catch crashes; given the descriptor of this
/// run's report file, which they keep.
struct CrashHandlers {
    std::function<bool(int reportFd)> installSignalHandlers;
    std::function<void(int reportFd)> installTerminateHandler;
    /// The process's own handlers.
    static CrashHandlers process();
};

/// Writes every event, after beforeSend, as "<event id>.json" into the settings' cache folder
/// (made when missing; written through a temporary file and a rename). At start, with the crash
/// handler or the uncaught-exception reporting on, it first turns the reports of ended runs into
/// events, then opens this run's report file and installs the handlers the settings ask for.
class FileCrashClient final : public CrashClient {
public:
    explicit FileCrashClient(CrashHandlers handlers = CrashHandlers::process());
    bool isRunning() const override;
    void start(const std::function<void(CrashReportOptions&)>& configure) override;
    void capture(CrashEvent event) override;
    std::optional<CrashReportOptions> options() const override;

private:
    CrashHandlers handlers_;
    mutable std::mutex mutex_;
    std::optional<CrashReportOptions> options_;
};

/// The folder of the reports of crashed runs inside the cache folder.
std::filesystem::path pendingReportsFolder(const std::filesystem::path& cacheFolder);

/// Hands every report of an ended run in the folder to the client as an event and removes the
/// report (also one that holds nothing, from a run that ended normally). Gives the events made.
int capturePendingReports(const std::filesystem::path& folder, CrashClient& client);

}  // namespace crash_reports
