#pragma once
// When crash reporting starts and with which settings, and how the application reports a failed
// operation. Nothing leaves the process unless a crash-report endpoint is configured in the
// Info.plist ("CrashReportEndpoint", an https address with a host), the run is neither a test run
// nor a fixture run, and the client was started; every event is scrubbed first.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "crash-reports/CrashClient.h"
#include "crash-reports/ReportScrubber.h"
#include "platform/bundle/BundleInfo.h"
#include "platform/crash/CrashCapture.h"
#include "platform/machine/MachineNames.h"

namespace crash_reports {

/// The Info.plist key of the endpoint.
inline constexpr const char* crashReportEndpointKey = "CrashReportEndpoint";

/// The endpoint when the value is a string that parses as an absolute URL whose scheme is exactly
/// "https" and which has a host; the string as read. None otherwise.
std::optional<std::string> crashReportEndpoint(const platform::BundleInfo& bundle);
/// The URL rule above on a text.
bool isReportEndpoint(std::string_view text);

/// "<identifier>@<short version>+<build>", falling back to "org.pardle.Pardle", "0" and "0".
std::string releaseName(const platform::BundleInfo& bundle);
/// "<caches>/<identifier or org.pardle.Pardle>/CrashReports".
std::filesystem::path crashCacheFolder(const std::filesystem::path& cachesFolder, const platform::BundleInfo& bundle);

/// The scrubber for these names and the application's path: host names the computer name, the
/// local host name and that name with ".local"; user names the full name and the account name.
ReportScrubber scrubberFor(const platform::MachineNames& names, std::string appPath);
/// The scrubber for this computer, this user and the running bundle.
ReportScrubber currentScrubber();

/// Fills the client's settings (see CrashReportOptions) with the endpoint, release, environment
/// "production", cache folder, a before-send callback that scrubs with the scrubber, the crash
/// handler, uncaught-exception reporting and attached frames on, and hang tracking at 2.0 s.
void configureCrashReportOptions(CrashReportOptions& options, const std::string& endpoint,
                                 const ReportScrubber& scrubber, const std::string& release,
                                 const std::filesystem::path& cacheFolder);

/// What the start decides on.
struct CrashStartContext {
    const platform::BundleInfo* bundle = nullptr;
    /// A run that reaches no outside service (the program's run under a test host).
    bool quietRun = false;
    bool hasFixtureRoot = false;
    std::filesystem::path cachesFolder;
    /// Made only when the client is started.
    std::function<ReportScrubber()> makeScrubber;
};

/// The process's client (our own file client unless a test installs another).
std::shared_ptr<CrashClient> crashClient();
void installCrashClient(std::shared_ptr<CrashClient> client);

/// Starts the process's client at most once: not without an endpoint, in a quiet run, with a
/// fixture root, or when it already runs. Logs "Crash and error reports are on" when it starts.
/// Gives whether it started the client now.
bool startCrashReporting(const CrashStartContext& context);

/// Sends the failure as an event when the client runs: level error, tag "operation", context
/// "app error" with "operation" and "description". Does nothing otherwise.
void reportAppError(std::string_view operation, std::string_view description);

/// How long a blocked main thread is let be before it counts as a hang, when the process's client
/// runs with hang tracking on; none otherwise.
std::optional<std::chrono::milliseconds> appHangThreshold();
/// Sends a hang of the main thread, blocked for the time given, with its frames when they could be
/// taken, when the client runs with hang tracking on. Does nothing otherwise.
void reportAppHang(std::chrono::milliseconds blocked,
                   const std::optional<std::vector<platform::BacktraceFrame>>& mainThread);

}  // namespace crash_reports
