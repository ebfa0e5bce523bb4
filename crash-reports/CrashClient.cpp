/*
 * Holds two crash clients, one that keeps events in memory and one that writes them as files, and
 * the path that reports of ended runs take into a client. Both store their settings once under a
 * mutex, and an event captured before that is dropped. A capture copies the settings under the
 * lock, runs preparedEvent without it, and then keeps what the before-send callback returned. The
 * file client's start also captures the pending reports before it opens its own report file and
 * hands the descriptor to the handlers.
 */
#include "crash-reports/CrashClient.h"

#include <system_error>

#include "crash-reports/CapturedEvents.h"
#include "platform/PrivateFiles.h"
#include "platform/ReadFile.h"
#include "platform/WriteFile.h"
#include "platform/crash/CrashCapture.h"

namespace crash_reports {

// Works on its own copy of the event. An empty release or environment setting leaves the event's
// own value in place, and an empty result means the callback dropped the event.
std::optional<CrashEvent> preparedEvent(CrashEvent event, const CrashReportOptions& options) {
    if (!options.releaseName.empty()) event.release = options.releaseName;
    if (!options.environment.empty()) event.environment = options.environment;
    // Frames may sit on the event, an exception or a thread. A trace that is set counts even if
    // its frame list is empty.
    const auto hasFrames = [&] {
        if (event.stacktrace) return true;
        for (const auto& exception : event.exceptions)
            if (exception.stacktrace) return true;
        for (const auto& thread : event.threads)
            if (thread.stacktrace) return true;
        return false;
    };
    if (options.attachStacktrace && !hasFrames()) {
        auto frames = platform::currentBacktrace();
        // This function's own frame is left out.
        if (!frames.empty()) frames.erase(frames.begin());
        event.stacktrace = stacktraceOf(frames);
    }
    if (!options.beforeSend) return event;
    return options.beforeSend(std::move(event));
}

CrashHandlers CrashHandlers::process() {
    return {platform::installFatalSignalHandlers, platform::installTerminateHandler};
}

bool RecordingCrashClient::isRunning() const {
    std::lock_guard lock(mutex_);
    return options_.has_value();
}

// Counts the calls that change nothing as well: two starts give a count of 2 and the settings of
// the first. The callback runs under the lock, so it must not call back into this client.
void RecordingCrashClient::start(const std::function<void(CrashReportOptions&)>& configure) {
    std::lock_guard lock(mutex_);
    ++starts_;
    if (options_) return;
    CrashReportOptions options;
    configure(options);
    options_ = std::move(options);
}

void RecordingCrashClient::capture(CrashEvent event) {
    std::optional<CrashReportOptions> options;
    {
        std::lock_guard lock(mutex_);
        if (!options_) return;
        // A copy, so that beforeSend runs without the lock and may itself call the client.
        options = options_;
    }
    std::optional<CrashEvent> kept = preparedEvent(std::move(event), *options);
    if (!kept) return;
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(*kept));
}

int RecordingCrashClient::startCount() const {
    std::lock_guard lock(mutex_);
    return starts_;
}

std::optional<CrashReportOptions> RecordingCrashClient::options() const {
    std::lock_guard lock(mutex_);
    return options_;
}

std::vector<CrashEvent> RecordingCrashClient::events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

FileCrashClient::FileCrashClient(CrashHandlers handlers) : handlers_(std::move(handlers)) {}

bool FileCrashClient::isRunning() const {
    std::lock_guard lock(mutex_);
    return options_.has_value();
}

std::optional<CrashReportOptions> FileCrashClient::options() const {
    std::lock_guard lock(mutex_);
    return options_;
}

// The lock covers only the choice of settings, and the callback must not call this client while it
// is held. A second start returns early, so the handlers are installed at most once per client.
void FileCrashClient::start(const std::function<void(CrashReportOptions&)>& configure) {
    CrashReportOptions options;
    {
        std::lock_guard lock(mutex_);
        if (options_) return;
        configure(options);
        // Stored before the pending reports are read, because capture drops events while there are
        // no settings. The lock must be released by then too, since capture takes it again.
        options_ = options;
    }
    // With both settings off, the pending folder is left alone and its reports wait for a start
    // that has one of them on.
    if (!options.enableCrashHandler && !options.enableUncaughtExceptionReporting) return;
    const auto pending = pendingReportsFolder(options.cacheFolder);
    capturePendingReports(pending, *this);
    // Without a report file the client still runs and captures events, but no handlers are
    // installed.
    auto report = platform::openReportFile(pending);
    if (!report) return;
    // Kept open for the life of the process: the handlers write to it when it ends badly.
    const int fd = report->release();
    // Either handler may be an empty function, and calling that would throw. When both are
    // installed they share one descriptor.
    if (options.enableCrashHandler && handlers_.installSignalHandlers) handlers_.installSignalHandlers(fd);
    if (options.enableUncaughtExceptionReporting && handlers_.installTerminateHandler)
        handlers_.installTerminateHandler(fd);
}

namespace {

// Accepts 1 to 64 ASCII letters, digits and hyphens. With no dots or separators a name can't lead
// out of the folder: "../x" fails at its first character.
bool safeFileName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-')) return false;
    return true;
}

}  // namespace

void FileCrashClient::capture(CrashEvent event) {
    std::optional<CrashReportOptions> options;
    {
        std::lock_guard lock(mutex_);
        if (!options_) return;
        options = options_;
    }
    std::optional<CrashEvent> kept = preparedEvent(std::move(event), *options);
    // Checked after preparedEvent because beforeSend can replace the id.
    if (!kept || !safeFileName(kept->eventId)) return;
    if (!platform::makePrivateFolders(options->cacheFolder.string())) return;
    const auto target = options->cacheFolder / (kept->eventId + ".json");
    // Nobody hears of a failure: a report that could not be kept is lost as the crash it tells of.
    (void)platform::replaceFile(target.string(), toJson(*kept).dump() + "\n",
                                {.permissions = platform::privateFileMode, .calls = nullptr, .beforeReplacing = {}});
}

std::filesystem::path pendingReportsFolder(const std::filesystem::path& cacheFolder) {
    return cacheFolder / "Pending";
}

// The count is of reports that parsed and were handed over, whatever the client then did with
// them. Of three reports with one that doesn't parse, the result is 2 and all three are removed.
int capturePendingReports(const std::filesystem::path& folder, CrashClient& client) {
    int made = 0;
    for (const auto& ended : platform::endedReports(folder)) {
        // A report is a few hundred lines; of anything much larger the start is read. It is read
        // from the file checked (this user's own), never again by its name.
        auto text = platform::readOpenFile(ended.file.get(),
                                           {.limit = 4 << 20, .overflow = platform::ReadOptions::Overflow::truncate},
                                           ended.path.string());
        if (text) {
            if (auto report = platform::parseCrashReport(*text)) {
                client.capture(crashEvent(*report));
                ++made;
            }
        }
        // Comes after the capture, so a process that ends in the middle of it leaves the report
        // for a later start.
        platform::removeEndedReport(ended);
    }
    return made;
}

}  // namespace crash_reports
