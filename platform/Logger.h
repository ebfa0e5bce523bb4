#pragma once
// The program's log: messages tagged with a subsystem (the program's identifier; the process's
// own, `processSubsystem()`, where code has none at hand) and a category per area ("scan",
// "cleanup", ...), at five levels.
//
//     platform::Logger logger{"org.example.App", "scan"};
//     logger.error("Could not read {}: {}", platform::privateValue(path), errorText);
//
// Where the systemd journal listens, each message goes there (through libsystemd); elsewhere it is
// written to standard error as one line. Tests install their own sink
// (`ScopedLogSink` with a `CapturingLogSink`).
//
// In the journal every record of a process carries the product's identifier as its syslog
// identifier (`setJournalIdentifier`, called once at the start of each program), so that
// `journalctl -t <app id>` shows the application, its agent and its helper together; the
// subsystem is its own field.
//
// Privacy: user paths and item names are private and must be wrapped in `privateValue(...)`; they
// render as "<private>" unless PARDLE_LOG_PRIVATE=1 is set in the environment. Outcomes, counts
// and error texts are public and are passed as they are.
//
// Every operation is safe to call from any thread.

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {

// The levels, lowest first. `notice` is the default level of a message.
enum class LogLevel { debug, info, notice, error, fault };

// "debug", "info", "notice", "error", "fault".
std::string_view toString(LogLevel level);

// The syslog priority the journal stores for a level: debug 7, info 6, notice 5, error 3, fault 2.
int syslogPriority(LogLevel level);

struct LogRecord {
    std::chrono::system_clock::time_point time;
    LogLevel level = LogLevel::notice;
    std::string subsystem;
    std::string category;
    std::string message;

    friend bool operator==(const LogRecord&, const LogRecord&) = default;
};

// Where records go. `write` may be called from several threads at once.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(const LogRecord& record) = 0;
};

// One line per record on standard error (file descriptor 2), written with a single write call.
// Debug records are left out unless PARDLE_LOG_DEBUG=1 is set.
class StandardErrorSink final : public LogSink {
public:
    StandardErrorSink();
    void write(const LogRecord& record) override;

private:
    bool showsDebug_;
};

// The systemd journal, through libsystemd's sd_journal_sendv, with the fields of `journalFields`
// (libsystemd passes records too large for one datagram in a memory file). When the journal
// cannot take a record it goes to the fallback sink instead.
class JournalSink final : public LogSink {
public:
    static constexpr std::string_view defaultSocketPath = "/run/systemd/journal/socket";

    explicit JournalSink(std::shared_ptr<LogSink> fallback = std::make_shared<StandardErrorSink>());

    void write(const LogRecord& record) override;

private:
    std::shared_ptr<LogSink> fallback_;
};

// Keeps every record, for tests.
class CapturingLogSink final : public LogSink {
public:
    void write(const LogRecord& record) override;
    std::vector<LogRecord> records() const;
    // The messages alone, in order.
    std::vector<std::string> messages() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<LogRecord> records_;
};

// The sink every logger writes to. Until one is installed: the journal when its socket exists,
// else standard error. Installing nullptr restores that default. Returns the previous sink.
std::shared_ptr<LogSink> installLogSink(std::shared_ptr<LogSink> sink);
std::shared_ptr<LogSink> currentLogSink();

// Installs a sink for the lifetime of the object and restores the previous one afterwards.
class ScopedLogSink {
public:
    explicit ScopedLogSink(std::shared_ptr<LogSink> sink) : previous_(installLogSink(std::move(sink))) {}
    ~ScopedLogSink() { installLogSink(std::move(previous_)); }
    ScopedLogSink(const ScopedLogSink&) = delete;
    ScopedLogSink& operator=(const ScopedLogSink&) = delete;

private:
    std::shared_ptr<LogSink> previous_;
};

// Whether private values are shown: PARDLE_LOG_PRIVATE=1 in the environment at first use, or
// what `setPrivateValuesShown` set last.
bool privateValuesShown();
void setPrivateValuesShown(bool shown);

// A value logged privately: any formattable value, or a std::filesystem::path (shown as its bytes,
// unquoted). It refers to the value, so it is meant to be built inside the call that logs it.
template <class T>
struct PrivateValue {
    const T& value;
};

template <class T>
PrivateValue<T> privateValue(const T& value) {
    return PrivateValue<T>{value};
}

// The journal fields of a record, each "NAME=value": PRIORITY, SYSLOG_IDENTIFIER (the journal
// identifier, else the subsystem), PARDLE_SUBSYSTEM, PARDLE_CATEGORY and MESSAGE (line breaks and
// NUL bytes kept).
std::array<std::string, 5> journalFields(const LogRecord& record);

// The product's identifier under which every record of this process goes to the journal, set at
// the start of each program; empty or unset: each record's own subsystem.
void setJournalIdentifier(std::string identifier);
// The identifier set, else "pardle": the subsystem of code that knows no identifier of its own.
std::string processSubsystem();

// The standard-error line of a record, ending in "\n": UTC time with milliseconds, subsystem,
// category in brackets, level and message, e.g.
// "2024-05-01T12:00:00.123Z org.pardle.Pardle [scan] error: Could not read <private>". Line breaks inside
// the message are written as "\n" so that one record stays one line.
std::string standardErrorLine(const LogRecord& record);

class Logger {
public:
    Logger(std::string subsystem, std::string category)
        : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

    const std::string& subsystem() const { return subsystem_; }
    const std::string& category() const { return category_; }

    template <class... Args>
    void log(LogLevel level, fmt::format_string<Args...> format, Args&&... args) const {
        emit(level, fmt::format(format, std::forward<Args>(args)...));
    }
    template <class... Args>
    void debug(fmt::format_string<Args...> format, Args&&... args) const {
        emit(LogLevel::debug, fmt::format(format, std::forward<Args>(args)...));
    }
    template <class... Args>
    void info(fmt::format_string<Args...> format, Args&&... args) const {
        emit(LogLevel::info, fmt::format(format, std::forward<Args>(args)...));
    }
    template <class... Args>
    void notice(fmt::format_string<Args...> format, Args&&... args) const {
        emit(LogLevel::notice, fmt::format(format, std::forward<Args>(args)...));
    }
    template <class... Args>
    void error(fmt::format_string<Args...> format, Args&&... args) const {
        emit(LogLevel::error, fmt::format(format, std::forward<Args>(args)...));
    }
    template <class... Args>
    void fault(fmt::format_string<Args...> format, Args&&... args) const {
        emit(LogLevel::fault, fmt::format(format, std::forward<Args>(args)...));
    }

    // Sends an already formatted message.
    void emit(LogLevel level, std::string message) const;

private:
    std::string subsystem_;
    std::string category_;
};

}  // namespace platform

template <class T, class Char>
struct fmt::formatter<platform::PrivateValue<T>, Char> : fmt::formatter<fmt::basic_string_view<Char>, Char> {
    template <class FormatContext>
    auto format(const platform::PrivateValue<T>& wrapped, FormatContext& context) const {
        using Base = fmt::formatter<fmt::basic_string_view<Char>, Char>;
        if (platform::privateValuesShown()) {
            std::string shown;
            if constexpr (std::is_same_v<T, std::filesystem::path>) {
                shown = wrapped.value.native();
            } else {
                shown = fmt::format("{}", wrapped.value);
            }
            return Base::format(fmt::basic_string_view<Char>(shown.data(), shown.size()), context);
        }
        static constexpr Char hidden[] = {'<', 'p', 'r', 'i', 'v', 'a', 't', 'e', '>'};
        return Base::format(fmt::basic_string_view<Char>(hidden, sizeof(hidden) / sizeof(Char)), context);
    }
};
