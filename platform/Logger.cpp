#include "platform/Logger.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace platform {

namespace {

bool environmentSwitchOn(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && std::string_view(value) == "1";
}

std::atomic<bool>& privateShownFlag() {
    static std::atomic<bool> flag{environmentSwitchOn("PARDLE_LOG_PRIVATE")};
    return flag;
}

void appendField(std::string& out, std::string_view name, std::string_view value) {
    if (value.find_first_of(std::string_view("\n\0", 2)) == std::string_view::npos) {
        out.append(name);
        out.push_back('=');
        out.append(value);
        out.push_back('\n');
        return;
    }
    out.append(name);
    out.push_back('\n');
    std::uint64_t length = value.size();
    for (int byte = 0; byte < 8; ++byte) {
        out.push_back(static_cast<char>((length >> (8 * byte)) & 0xFF));
    }
    out.append(value);
    out.push_back('\n');
}

bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::shared_ptr<LogSink> makeDefaultSink() {
    struct stat info = {};
    const std::string path(JournalSink::defaultSocketPath);
    if (::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) {
        return std::make_shared<JournalSink>(path);
    }
    return std::make_shared<StandardErrorSink>();
}

struct SinkSlot {
    std::mutex mutex;
    std::shared_ptr<LogSink> sink;
};

SinkSlot& sinkSlot() {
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
    return privateShownFlag().load(std::memory_order_relaxed);
}

void setPrivateValuesShown(bool shown) {
    privateShownFlag().store(shown, std::memory_order_relaxed);
}

std::string journalDatagram(const LogRecord& record) {
    std::string out;
    out.reserve(record.message.size() + record.subsystem.size() * 2 + record.category.size() + 96);
    appendField(out, "PRIORITY", std::to_string(syslogPriority(record.level)));
    appendField(out, "SYSLOG_IDENTIFIER", record.subsystem);
    appendField(out, "PARDLE_SUBSYSTEM", record.subsystem);
    appendField(out, "PARDLE_CATEGORY", record.category);
    appendField(out, "MESSAGE", record.message);
    return out;
}

std::string standardErrorLine(const LogRecord& record) {
    using namespace std::chrono;
    const auto sinceEpoch = record.time.time_since_epoch();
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
    static std::mutex writeMutex;  // keeps lines whole when a write is split
    const std::string line = standardErrorLine(record);
    std::lock_guard lock(writeMutex);
    writeAll(STDERR_FILENO, line);
}

// The journal.

JournalSink::JournalSink(std::string socketPath, std::shared_ptr<LogSink> fallback)
    : socketPath_(std::move(socketPath)), fallback_(std::move(fallback)) {
    socket_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
}

JournalSink::~JournalSink() {
    if (socket_ >= 0) ::close(socket_);
}

void JournalSink::write(const LogRecord& record) {
    if (send(journalDatagram(record))) return;
    if (fallback_) fallback_->write(record);
}

bool JournalSink::send(const std::string& datagram) {
    if (socket_ < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (socketPath_.size() >= sizeof(address.sun_path)) return false;
    std::memcpy(address.sun_path, socketPath_.data(), socketPath_.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + socketPath_.size() + 1);

    for (;;) {
        const ssize_t sent = ::sendto(socket_, datagram.data(), datagram.size(), MSG_NOSIGNAL,
                                      reinterpret_cast<const sockaddr*>(&address), length);
        if (sent >= 0) return true;
        if (errno == EINTR) continue;
        if (errno == EMSGSIZE || errno == ENOBUFS) return sendThroughMemoryFile(datagram);
        return false;
    }
}

bool JournalSink::sendThroughMemoryFile(const std::string& datagram) {
    const int memory = ::memfd_create("pardle-log-record", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (memory < 0) return false;
    bool ok = writeAll(memory, datagram) &&
              ::fcntl(memory, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) == 0;
    if (ok) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, socketPath_.data(), socketPath_.size());

        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
        msghdr message{};
        message.msg_name = &address;
        message.msg_namelen = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + socketPath_.size() + 1);
        message.msg_control = control;
        message.msg_controllen = sizeof(control);
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &memory, sizeof(int));

        ssize_t sent;
        do {
            sent = ::sendmsg(socket_, &message, MSG_NOSIGNAL);
        } while (sent < 0 && errno == EINTR);
        ok = sent >= 0;
    }
    ::close(memory);
    return ok;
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
    auto previous = std::move(slot.sink);
    slot.sink = std::move(sink);
    return previous;
}

std::shared_ptr<LogSink> currentLogSink() {
    auto& slot = sinkSlot();
    std::lock_guard lock(slot.mutex);
    if (!slot.sink) slot.sink = makeDefaultSink();
    return slot.sink;
}

void Logger::emit(LogLevel level, std::string message) const {
    LogRecord record{std::chrono::system_clock::now(), level, subsystem_, category_, std::move(message)};
    currentLogSink()->write(record);
}

}  // namespace platform
