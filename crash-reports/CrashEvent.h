#pragma once
// A crash or error event as the crash-report client holds it, and the rewriting that removes or
// scrubs every field of it that can identify the user, the machine or their files before it is
// stored or sent.

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "crash-reports/ReportScrubber.h"

namespace crash_reports {

struct StackFrame {
    std::optional<std::string> function;
    std::optional<std::string> instructionAddress;
    std::optional<std::int64_t> lineNumber;
    std::optional<std::string> fileName;
    std::optional<std::string> package;
    std::optional<std::string> contextLine;
    std::vector<std::string> preContext;
    std::vector<std::string> postContext;
    std::optional<nlohmann::json> variables;
    bool operator==(const StackFrame&) const = default;
};

struct Stacktrace {
    std::vector<StackFrame> frames;
    bool operator==(const Stacktrace&) const = default;
};

struct Mechanism {
    std::string type;
    std::optional<std::string> description;
    std::optional<nlohmann::json> data;
    bool operator==(const Mechanism&) const = default;
};

struct ExceptionInfo {
    std::optional<std::string> value;
    std::optional<std::string> type;
    std::optional<std::string> module;
    std::optional<Mechanism> mechanism;
    std::optional<Stacktrace> stacktrace;
    bool operator==(const ExceptionInfo&) const = default;
};

struct ThreadInfo {
    std::int64_t id = 0;
    std::optional<std::string> name;
    std::optional<Stacktrace> stacktrace;
    bool operator==(const ThreadInfo&) const = default;
};

struct DebugImage {
    std::optional<std::string> codeFile;
    std::optional<std::string> imageAddress;
    bool operator==(const DebugImage&) const = default;
};

struct EventMessage {
    std::optional<std::string> formatted;
    std::optional<std::string> message;  // the template text
    std::vector<std::string> params;
    bool operator==(const EventMessage&) const = default;
};

enum class EventLevel { debug, info, warning, error, fatal };

struct CrashEvent {
    std::string eventId;
    EventLevel level = EventLevel::error;
    std::optional<std::string> release;
    std::optional<std::string> environment;
    std::optional<std::string> transaction;
    std::optional<EventMessage> message;
    std::map<std::string, std::string> tags;
    std::vector<ExceptionInfo> exceptions;
    std::vector<ThreadInfo> threads;
    std::optional<Stacktrace> stacktrace;
    std::vector<DebugImage> debugImages;
    /// Context name → dictionary of values.
    std::map<std::string, nlohmann::json> contexts;
    // Fields that are always cleared before an event leaves the process.
    std::optional<nlohmann::json> user;
    std::optional<std::string> serverName;
    std::vector<nlohmann::json> breadcrumbs;
    std::optional<nlohmann::json> extra;
    std::optional<nlohmann::json> request;
    std::map<std::string, std::string> modules;
    std::optional<std::string> error;
    std::vector<std::string> fingerprint;
    bool operator==(const CrashEvent&) const = default;
};

/// The event as JSON (the form the client stores in its folder).
nlohmann::json toJson(const CrashEvent& event);

/// Rewrites the frames in place: file name and package scrubbed, source lines and variables
/// cleared; addresses, functions and line numbers kept.
void scrubStackFrames(std::optional<Stacktrace>& stacktrace, const ReportScrubber& scrubber);

/// The context without the keys "name", "device_app_hash", "hostname" and "host_name".
nlohmann::json removingIdentifyingKeys(const nlohmann::json& context);

/// Rewrites the event in place and gives it back; never drops an event.
CrashEvent& scrubCrashEvent(CrashEvent& event, const ReportScrubber& scrubber);

}  // namespace crash_reports
