#pragma once
// The events of what the client captures itself: a crash of an ended run, read from its report,
// and a hang of the main thread.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "crash-reports/CrashEvent.h"
#include "platform/crash/CrashCapture.h"

namespace crash_reports {

/// A new event id: 32 lower-case hexadecimal digits.
std::string newEventID();

/// The frames as an event's stack trace: the outermost call first, the innermost (where it
/// happened) last; each with its address, its function (demangled) and, when the report's memory
/// map tells, the file it lies in as the package.
Stacktrace stacktraceOf(const std::vector<platform::BacktraceFrame>& innermostFirst,
                        const platform::CrashReport* images = nullptr);

/// A fatal event of a crashed run: one exception, typed by the uncaught exception's type or else the
/// signal's name, with the exception's text or the signal's description as its value, mechanism
/// "signal" or "exception", and the crashed thread's frames; the files the frames lie in as debug
/// images.
CrashEvent crashEvent(const platform::CrashReport& report);

/// An error event of a main thread blocked for the time given: "App Hanging" with "App hanging for
/// at least N ms.", mechanism "AppHang", and the main thread's frames when they could be taken.
CrashEvent appHangEvent(std::chrono::milliseconds blocked,
                        const std::optional<std::vector<platform::BacktraceFrame>>& mainThread);

}  // namespace crash_reports
