#include "crash-reports/CrashClient.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace crash_reports {

bool RecordingCrashClient::isRunning() const {
    std::lock_guard lock(mutex_);
    return options_.has_value();
}

void RecordingCrashClient::start(const std::function<void(CrashReportOptions&)>& configure) {
    std::lock_guard lock(mutex_);
    ++starts_;
    if (options_) return;
    CrashReportOptions options;
    configure(options);
    options_ = std::move(options);
}

void RecordingCrashClient::capture(CrashEvent event) {
    std::function<std::optional<CrashEvent>(CrashEvent)> beforeSend;
    {
        std::lock_guard lock(mutex_);
        if (!options_) return;
        beforeSend = options_->beforeSend;
    }
    std::optional<CrashEvent> kept =
        beforeSend ? beforeSend(std::move(event)) : std::optional<CrashEvent>(std::move(event));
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

bool FileCrashClient::isRunning() const {
    std::lock_guard lock(mutex_);
    return options_.has_value();
}

void FileCrashClient::start(const std::function<void(CrashReportOptions&)>& configure) {
    std::lock_guard lock(mutex_);
    if (options_) return;
    CrashReportOptions options;
    configure(options);
    options_ = std::move(options);
}

namespace {

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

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
    std::optional<CrashEvent> kept =
        options->beforeSend ? options->beforeSend(std::move(event)) : std::optional<CrashEvent>(std::move(event));
    if (!kept || !safeFileName(kept->eventId)) return;
    std::error_code ec;
    std::filesystem::create_directories(options->cacheFolder, ec);
    if (ec) return;
    const auto target = options->cacheFolder / (kept->eventId + ".json");
    const auto temporary = options->cacheFolder / ("." + kept->eventId + ".json.partial");
    const std::string bytes = toJson(*kept).dump() + "\n";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), target.c_str()) != 0) ::unlink(temporary.c_str());
}

}  // namespace crash_reports
