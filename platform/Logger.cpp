/*
 * Turns a formatted message into a record and hands it to the one sink the process currently has.
 * Logger::emit stamps the time and asks currentLogSink, which creates the default sink on first
 * need and keeps it until another is installed. The journal sink sends the record as fields and
 * passes it to its fallback when that fails; the standard-error sink writes it as one line. The
 * sink slot, the journal identifier and the captured records each have their own mutex, while the
 * switch for private values is a lone atomic.
 */
#include "platform/Logger.h"

#include <sys/stat.h>
#include <sys/uio.h>
#define SD_JOURNAL_SUPPRESS_LOCATION  // where in the logger a record was sent says nothing
#include <systemd/sd-journal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace platform {

namespace {

// Exactly "1" turns a switch on; "true", "01" or an unset variable leave it off.
bool environmentSwitchOn(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && std::string_view(value) == "1";
}

std::atomic<bool>& privateShownFlag() {
    // The environment is read once, on the first call. A first call from setPrivateValuesShown
    // also reads it and then stores over the result.
    static std::atomic<bool> flag{environmentSwitchOn("PARDLE_LOG_PRIVATE")};
    return flag;
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write may take part of the data, so the rest is sent on the next round.
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::shared_ptr<LogSink> makeDefaultSink() {
    struct stat info = {};
    const std::string path(JournalSink::defaultSocketPath);
    // This choice is made once for the default sink. JournalSink looks for the socket again on
    // each write, so a journal that goes away later is still noticed.
    if (::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) {
        return std::make_shared<JournalSink>();
    }
    return std::make_shared<StandardErrorSink>();
}

struct SinkSlot {
    std::mutex mutex;
    std::shared_ptr<LogSink> sink;
};

SinkSlot& sinkSlot() {
    // Built on first use, so a logger called while other files' globals are being constructed
    // finds a ready slot.
    static SinkSlot slot;
    return slot;
}

}  // namespace

std::string_view toString(LogLevel level) {
    switch (level) {
        case LogLevel::debug:
            return "debug";
        case LogLevel::info:
            return "info";
        case LogLevel::notice:
            return "notice";
        case LogLevel::error:
            return "error";
        case LogLevel::fault:
            return "fault";
    }
    return "notice";
}

// Syslog numbers fall as severity rises, the reverse of LogLevel's order. A value outside the
// enumerators gets notice's 5, matching the fallback in toString.
int syslogPriority(LogLevel level) {
    switch (level) {
        case LogLevel::debug:
            return 7;
        case LogLevel::info:
            return 6;
        case LogLevel::notice:
            return 5;
        case LogLevel::error:
            return 3;
        case LogLevel::fault:
            return 2;
    }
    return 5;
}

bool privateValuesShown() {
    // Relaxed order is enough because no other data is published through this flag.
    return privateShownFlag().load(std::memory_order_relaxed);
}

void setPrivateValuesShown(bool shown) {
    privateShownFlag().store(shown, std::memory_order_relaxed);
}

namespace {
std::mutex journalIdentifierMutex;
std::string& journalIdentifierValue() {
    static std::string value;
    return value;
}
std::string journalIdentifier() {
    // Returns a copy made under the lock, so callers can use it while another thread sets a new
    // identifier.
    std::lock_guard lock(journalIdentifierMutex);
    return journalIdentifierValue();
}
}  // namespace

void setJournalIdentifier(std::string identifier) {
    std::lock_guard lock(journalIdentifierMutex);
    journalIdentifierValue() = std::move(identifier);
}

std::string processSubsystem() {
    auto identifier = journalIdentifier();
    return identifier.empty() ? std::string("pardle") : identifier;
}

std::array<std::string, 5> journalFields(const LogRecord& record) {
    auto identifier = journalIdentifier();
    return {
        "PRIORITY=" + std::to_string(syslogPriority(record.level)),
        "SYSLOG_IDENTIFIER=" + (identifier.empty() ? record.subsystem : identifier),
        "PARDLE_SUBSYSTEM=" + record.subsystem,
        "PARDLE_CATEGORY=" + record.category,
        "MESSAGE=" + record.message,
    };
}

std::string standardErrorLine(const LogRecord& record) {
    using namespace std::chrono;
    const auto sinceEpoch = record.time.time_since_epoch();
    // The cast truncates towards zero, so 250 ms before 1970 gives 0 seconds and -250 ms. The step
    // below turns that into -1 second and 750 ms, printed as 23:59:59.750.
    auto seconds = duration_cast<std::chrono::seconds>(sinceEpoch);
    auto millis = duration_cast<milliseconds>(sinceEpoch - seconds).count();
    if (millis < 0) {  // times before 1970 round towards the earlier second
        millis += 1000;
        seconds -= std::chrono::seconds(1);
    }
    const std::time_t whole = static_cast<std::time_t>(seconds.count());
    std::tm parts{};
    ::gmtime_r(&whole, &parts);

    std::string message;
    message.reserve(record.message.size());
    for (char c : record.message) {
        if (c == '\n') {
            message += "\\n";
        } else if (c == '\r') {
            message += "\\r";
        } else {
            message.push_back(c);
        }
    }
    return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}.{:03}Z {} [{}] {}: {}\n", parts.tm_year + 1900,
                       parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, millis,
                       record.subsystem, record.category, toString(record.level), message);
}

// Standard error.

StandardErrorSink::StandardErrorSink() : showsDebug_(environmentSwitchOn("PARDLE_LOG_DEBUG")) {}

void StandardErrorSink::write(const LogRecord& record) {
    if (record.level == LogLevel::debug && !showsDebug_) return;
    // Being static, the mutex is shared by every instance of this sink, including one that serves
    // as a journal fallback.
    static std::mutex writeMutex;  // keeps lines whole when a write is split
    const std::string line = standardErrorLine(record);
    std::lock_guard lock(writeMutex);
    writeAll(STDERR_FILENO, line);
}

// The journal.

JournalSink::JournalSink(std::shared_ptr<LogSink> fallback) : fallback_(std::move(fallback)) {}

void JournalSink::write(const LogRecord& record) {
    auto fields = journalFields(record);
    std::array<iovec, std::tuple_size_v<decltype(fields)>> parts{};
    // The parts point into the strings of fields without copying them, so fields has to stay alive
    // and unchanged until the send returns.
    for (std::size_t i = 0; i < fields.size(); ++i) parts[i] = iovec{fields[i].data(), fields[i].size()};
    // libsystemd reports success when no journal listens, so look for its socket first.
    struct stat info = {};
    const bool listening = ::stat(std::string(defaultSocketPath).c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
    if (listening && ::sd_journal_sendv(parts.data(), static_cast<int>(parts.size())) >= 0) return;
    // With a null fallback the record is dropped here.
    if (fallback_) fallback_->write(record);
}

// Capturing.

void CapturingLogSink::write(const LogRecord& record) {
    std::lock_guard lock(mutex_);
    records_.push_back(record);
}

std::vector<LogRecord> CapturingLogSink::records() const {
    std::lock_guard lock(mutex_);
    return records_;
}

std::vector<std::string> CapturingLogSink::messages() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.reserve(records_.size());
    for (const auto& record : records_) out.push_back(record.message);
    return out;
}

void CapturingLogSink::clear() {
    std::lock_guard lock(mutex_);
    records_.clear();
}

// Installation.

std::shared_ptr<LogSink> installLogSink(std::shared_ptr<LogSink> sink) {
    auto& slot = sinkSlot();
    std::lock_guard lock(slot.mutex);
    // The previous sink is null if none was installed or needed yet. Installing that null again,
    // as ScopedLogSink does at its end, makes the next currentLogSink call build a default.
    auto previous = std::move(slot.sink);
    slot.sink = std::move(sink);
    return previous;
}

std::shared_ptr<LogSink> currentLogSink() {
    auto& slot = sinkSlot();
    std::lock_guard lock(slot.mutex);
    // Created under the lock, so threads logging for the first time together share one sink.
    // Logging from within makeDefaultSink would lock this mutex twice.
    if (!slot.sink) slot.sink = makeDefaultSink();
    return slot.sink;
}

void Logger::emit(LogLevel level, std::string message) const {
    LogRecord record{std::chrono::system_clock::now(), level, subsystem_, category_, std::move(message)};
    // The slot's lock is released before the write, so a slow sink does not block installation,
    // and the returned shared pointer keeps the sink alive if it is replaced meanwhile.
    currentLogSink()->write(record);
}

}  // namespace platform
