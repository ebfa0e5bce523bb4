/*
 * Builds finished CrashEvent values from raw material: a parsed crash report, or the length of a
 * main thread hang with its frames. Both builders take a fresh id from newEventID and pass their
 * frames through stacktraceOf, which turns them round and formats them. The id generator is the
 * one piece of shared state and has its own mutex. Release, environment and the before-send
 * callback come later, when a client captures the event.
 */
#include "crash-reports/CapturedEvents.h"

#include <algorithm>
#include <mutex>
#include <random>
#include <set>

#include "platform/crash/FatalSignal.h"

namespace crash_reports {
namespace {

// Takes the lowest four bits each round and puts their digit in front, so 0x1f yields "f", then
// "1f". The loop body runs before the test, so address zero gives "0x0" and not a bare "0x".
std::string hexAddress(std::uintptr_t address) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    do {
        text.insert(text.begin(), digits[address & 0xF]);
        address >>= 4;
    } while (address);
    return "0x" + text;
}

std::string signalDescription(const platform::CrashReport& report) {
    using platform::FatalSignal;
    std::string text;
    const FatalSignal signal = platform::fatalSignalOf(report.signal.value_or(0));
    switch (signal) {
        case FatalSignal::segmentationFault:
            text = "Segmentation fault";
            break;
        case FatalSignal::busError:
            text = "Bus error";
            break;
        case FatalSignal::illegalInstruction:
            text = "Illegal instruction";
            break;
        case FatalSignal::arithmetic:
            text = "Arithmetic exception";
            break;
        case FatalSignal::abort:
            text = "Aborted";
            break;
        case FatalSignal::other:
            text = "Fatal signal";
            break;
    }
    // The address of the fault, when the fault is the processor's (a sent signal has none).
    if ((signal == FatalSignal::segmentationFault || signal == FatalSignal::busError) && report.code > 0)
        text += " at " + hexAddress(report.address);
    return text;
}

}  // namespace

// Two 64-bit draws give 16 digits each, lowest four bits first, so a draw ending in 0x1f starts
// its half with "f1". The file client uses the id as a file name, and this alphabet and length
// pass its name check.
std::string newEventID() {
    static std::mutex mutex;
    static std::mt19937_64 generator{std::random_device{}()};
    // The generator changes its state with each draw, so concurrent callers must take turns.
    std::lock_guard lock(mutex);
    static constexpr char digits[] = "0123456789abcdef";
    std::string id;
    for (int part = 0; part < 2; ++part) {
        auto value = generator();
        for (int i = 0; i < 16; ++i, value >>= 4) id += digits[value & 0xF];
    }
    return id;
}

Stacktrace stacktraceOf(const std::vector<platform::BacktraceFrame>& innermostFirst,
                        const platform::CrashReport* images) {
    Stacktrace trace;
    // Walks backwards: frames A, B, C with A innermost come out as C, B, A.
    for (auto it = innermostFirst.rbegin(); it != innermostFirst.rend(); ++it) {
        StackFrame frame;
        frame.instructionAddress = hexAddress(it->address);
        // A frame without a symbol keeps its address and leaves the function unset.
        if (it->symbol) frame.function = platform::demangledSymbol(*it->symbol);
        if (images)
            if (const auto* image = platform::imageContaining(*images, it->address)) frame.package = image->path;
        trace.frames.push_back(std::move(frame));
    }
    return trace;
}

CrashEvent crashEvent(const platform::CrashReport& report) {
    CrashEvent event;
    event.eventId = newEventID();
    event.level = EventLevel::fatal;
    ExceptionInfo exception;
    // An exception type wins over the signal: the signal's name is then kept only in the
    // mechanism.
    if (report.exceptionType) {
        exception.type = platform::demangledSymbol(*report.exceptionType);
        exception.value = report.exceptionWhat;
        exception.mechanism = Mechanism{
            "exception", report.signalName.empty() ? std::nullopt : std::optional(report.signalName), std::nullopt};
    } else {
        exception.type = report.signalName.empty() ? std::string("signal") : report.signalName;
        exception.value = signalDescription(report);
        exception.mechanism = Mechanism{"signal", report.signalName, std::nullopt};
    }
    exception.stacktrace = stacktraceOf(report.frames, &report);
    event.exceptions.push_back(std::move(exception));
    // This entry only names the crashed thread; its frames are already on the exception.
    if (report.thread > 0) event.threads.push_back(ThreadInfo{report.thread, std::nullopt, std::nullopt});
    // The files the frames lie in, each once, in address order.
    std::set<std::string> seen;
    for (const auto& image : report.images) {
        // The end is exclusive: an image from 0x1000 to 0x2000 holds 0x1fff but not 0x2000.
        const bool used = std::any_of(report.frames.begin(), report.frames.end(), [&](const auto& frame) {
            return frame.address >= image.start && frame.address < image.end;
        });
        // The order of the two tests matters. A file can be mapped in several pieces, and a piece
        // without frames must not enter its path in the set, or a later piece that has frames
        // would be skipped.
        if (!used || !seen.insert(image.path).second) continue;
        // Subtracting the offset gives where the file's first byte would lie: a piece at
        // 0x7f0000021000 with offset 0x21000 gives 0x7f0000000000.
        event.debugImages.push_back(DebugImage{image.path, hexAddress(image.start - image.fileOffset)});
    }
    return event;
}

// The same frames go on the exception and on the thread "main". Without frames both traces stay
// unset, and preparedEvent then sees an event that carries none. No memory map is at hand here, so
// the frames name no package.
CrashEvent appHangEvent(std::chrono::milliseconds blocked,
                        const std::optional<std::vector<platform::BacktraceFrame>>& mainThread) {
    CrashEvent event;
    event.eventId = newEventID();
    event.level = EventLevel::error;
    ExceptionInfo exception;
    exception.type = "App Hanging";
    exception.value = "App hanging for at least " + std::to_string(blocked.count()) + " ms.";
    exception.mechanism = Mechanism{"AppHang", std::nullopt, std::nullopt};
    if (mainThread) exception.stacktrace = stacktraceOf(*mainThread);
    event.exceptions.push_back(std::move(exception));
    ThreadInfo thread;
    thread.name = "main";
    if (mainThread) thread.stacktrace = stacktraceOf(*mainThread);
    event.threads.push_back(std::move(thread));
    return event;
}

}  // namespace crash_reports
