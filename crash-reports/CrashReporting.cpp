/*
 * Decides whether crash reporting may start, fills the client's settings, and turns failed
 * operations and main-thread hangs into events. One client pointer is shared by the process;
 * starting and reporting both fetch it through crashClient(). startCrashReporting has to succeed
 * first, because the reporting functions return without effect while the client is not running.
 * Events are built here unscrubbed, and the scrubbing sits in the beforeSend callback handed over
 * with the settings.
 */
#include "crash-reports/CrashReporting.h"

#include <algorithm>
#include <mutex>

#include "crash-reports/CapturedEvents.h"
#include "platform/Logger.h"

namespace crash_reports {
namespace {

// Range comparisons do not depend on the locale, and a negative char, such as a byte of UTF-8
// text, is simply not a letter.
bool isAlpha(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isHex(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

/// Whether every character may stand in a URL (unreserved, reserved, or a %-escape).
bool hasOnlyURLCharacters(std::string_view text) {
    static constexpr std::string_view allowed = "-._~:/?#[]@!$&'()*+,;=";
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (isAlpha(c) || isDigit(c) || allowed.find(c) != std::string_view::npos) continue;
        // "%" is missing from the allowed set, so it passes only as the head of a full escape:
        // "%41" is accepted and skipped as a unit, while "%4" at the end of the text or "%zz" is
        // refused.
        if (c == '%' && i + 2 < text.size() + 0 && isHex(text[i + 1]) && isHex(text[i + 2])) {
            i += 2;
            continue;
        }
        return false;
    }
    return true;
}

// Guards the pointer held by sharedClient(), not the calls made on the client itself.
std::mutex clientMutex;
// Returns a reference so that installCrashClient can replace the pointer; callers must hold
// clientMutex. The file client is created on first use.
std::shared_ptr<CrashClient>& sharedClient() {
    static std::shared_ptr<CrashClient> client = std::make_shared<FileCrashClient>();
    return client;
}

const platform::Logger& crashReportsLogger() {
    static const platform::Logger logger(platform::BundleInfo::main().identifierOrFallback(), "crash-reports");
    return logger;
}

}  // namespace

bool isReportEndpoint(std::string_view text) {
    if (text.empty() || !hasOnlyURLCharacters(text)) return false;
    // The scheme: a letter, then letters, digits, "+", "." or "-", up to the first ":".
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !isAlpha(text[0])) return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const char c = text[i];
        if (!(isAlpha(c) || isDigit(c) || c == '+' || c == '.' || c == '-')) return false;
    }
    if (text.substr(0, colon) != "https") return false;
    std::string_view rest = text.substr(colon + 1);
    if (!rest.starts_with("//")) return false;
    rest.remove_prefix(2);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // Drops user information up to the last "@": "u:p@host:443" becomes "host:443", so the colon
    // inside it is not taken for the port's.
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host = authority;
    // A bracketed host holds colons of its own, so the port is looked for only after "]".
    // "[::1]:8443" gives host "[::1]" and port "8443"; anything but ":" after the bracket is
    // refused.
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        if (close == std::string_view::npos) return false;
        host = authority.substr(0, close + 1);
        authority.remove_prefix(close + 1);
        if (!authority.empty() && authority.front() != ':') return false;
        if (!authority.empty()) authority.remove_prefix(1);
        for (char c : authority)
            if (!isDigit(c)) return false;
        // A size of 2 means the empty pair "[]", which names no host.
        return host.size() > 2;
    }
    // Splits at the first colon, so "a:b:1" fails on the "b". An empty port, as in "host:", is
    // accepted.
    if (auto portColon = authority.find(':'); portColon != std::string_view::npos) {
        host = authority.substr(0, portColon);
        for (char c : authority.substr(portColon + 1))
            if (!isDigit(c)) return false;
    }
    if (host.find_first_of("[]") != std::string_view::npos) return false;
    return !host.empty();
}

std::optional<std::string> crashReportEndpoint(const platform::BundleInfo& bundle) {
    auto value = bundle.string(crashReportEndpointKey);
    if (!value || !isReportEndpoint(*value)) return std::nullopt;
    return value;
}

std::string releaseName(const platform::BundleInfo& bundle) {
    return bundle.identifierOrFallback() + "@" + bundle.string("CFBundleShortVersionString").value_or("0") + "+" +
           bundle.string("CFBundleVersion").value_or("0");
}

std::filesystem::path crashCacheFolder(const std::filesystem::path& cachesFolder, const platform::BundleInfo& bundle) {
    return cachesFolder / bundle.identifierOrFallback() / "CrashReports";
}

ReportScrubber scrubberFor(const platform::MachineNames& names, std::string appPath) {
    std::vector<std::string> hosts;
    if (names.computerName) hosts.push_back(*names.computerName);
    if (names.localHostName) {
        hosts.push_back(*names.localHostName);
        // The scrubber replaces longer names first, so "mac.local" becomes "<host>" as a whole,
        // not "<host>.local".
        hosts.push_back(*names.localHostName + ".local");
    }
    std::vector<std::string> users;
    if (names.fullUserName) users.push_back(*names.fullUserName);
    if (names.userName) users.push_back(*names.userName);
    return ReportScrubber(std::move(appPath), std::move(users), std::move(hosts));
}

ReportScrubber currentScrubber() {
    return scrubberFor(platform::MachineNames::current(), platform::BundleInfo::main().bundlePath().string());
}

void configureCrashReportOptions(CrashReportOptions& options, const std::string& endpoint,
                                 const ReportScrubber& scrubber, const std::string& release,
                                 const std::filesystem::path& cacheFolder) {
    options.endpoint = endpoint;
    options.releaseName = release;
    options.environment = "production";
    options.cacheFolder = cacheFolder;
    options.enableCrashHandler = true;
    options.enableUncaughtExceptionReporting = true;
    options.enableAppHangTracking = true;
    options.appHangTimeoutInterval = 2.0;
    options.attachStacktrace = true;
    // The scrubber is captured by value because the callback is stored in the options and can
    // outlive the caller's scrubber.
    options.beforeSend = [scrubber](CrashEvent event) -> std::optional<CrashEvent> {
        scrubCrashEvent(event, scrubber);
        return event;
    };
}

std::shared_ptr<CrashClient> crashClient() {
    std::lock_guard lock(clientMutex);
    // Hands out a copy of the shared pointer, so a client replaced meanwhile stays alive until the
    // caller is done with it.
    return sharedClient();
}

void installCrashClient(std::shared_ptr<CrashClient> client) {
    std::lock_guard lock(clientMutex);
    sharedClient() = std::move(client);
}

bool startCrashReporting(const CrashStartContext& context) {
    static const platform::BundleInfo noBundle;
    const platform::BundleInfo& bundle = context.bundle ? *context.bundle : noBundle;
    const auto endpoint = crashReportEndpoint(bundle);
    // The refusals come before crashClient() and makeScrubber, so a run that may not report
    // neither creates the default client here nor gathers machine names.
    if (!endpoint) return false;
    if (context.quietRun) return false;
    if (context.hasFixtureRoot) return false;
    auto client = crashClient();
    if (!client || client->isRunning()) return false;
    const ReportScrubber scrubber = context.makeScrubber ? context.makeScrubber() : currentScrubber();
    const auto release = releaseName(bundle);
    const auto folder = crashCacheFolder(context.cachesFolder, bundle);
    // Captures locals by reference, so the client must run this callback before start returns.
    client->start([&](CrashReportOptions& options) {
        configureCrashReportOptions(options, *endpoint, scrubber, release, folder);
    });
    crashReportsLogger().info("Crash and error reports are on");
    return true;
}

void reportAppError(std::string_view operation, std::string_view description) {
    auto client = crashClient();
    if (!client || !client->isRunning()) return;
    CrashEvent event;
    event.eventId = newEventID();
    event.level = EventLevel::error;
    event.tags["operation"] = std::string(operation);
    event.exceptions.push_back(
        ExceptionInfo{std::string(description), std::string("AppError"), std::nullopt, std::nullopt, std::nullopt});
    event.contexts["app error"] =
        nlohmann::json{{"operation", std::string(operation)}, {"description", std::string(description)}};
    client->capture(std::move(event));
}

std::optional<std::chrono::milliseconds> appHangThreshold() {
    auto client = crashClient();
    if (!client || !client->isRunning()) return std::nullopt;
    const auto options = client->options();
    // Written as a negated "greater than" so that NaN is refused along with zero and negative
    // intervals.
    if (!options || !options->enableAppHangTracking || !(options->appHangTimeoutInterval > 0)) return std::nullopt;
    // Whole milliseconds, at most a day, so that no conversion can overflow.
    const double milliseconds = std::min(options->appHangTimeoutInterval * 1000.0, 86'400'000.0);
    return std::chrono::milliseconds(static_cast<std::int64_t>(milliseconds));
}

void reportAppHang(std::chrono::milliseconds blocked,
                   const std::optional<std::vector<platform::BacktraceFrame>>& mainThread) {
    auto client = crashClient();
    // Checked afresh, since the client may have been replaced or stopped after appHangThreshold()
    // was asked.
    if (!client || !client->isRunning()) return;
    const auto options = client->options();
    if (!options || !options->enableAppHangTracking) return;
    client->capture(appHangEvent(blocked, mainThread));
}

}  // namespace crash_reports
