#pragma once
// Capture of fatal signals, uncaught exceptions and stack traces of this process.
//
// A report is written by the signal handler itself, so it uses nothing but a descriptor opened
// before the crash, buffers on its own stack and an alternate signal stack made at install, and the
// local unwinder: no allocation, no lock. It holds the signal, its code and address, the thread,
// the frames of the crashed thread (address, and the symbol with its offset where the unwinder
// names one) and a copy of the process's memory map, so that another process can tell later which
// file each address belongs to. After writing, the handler puts the signal's default action back
// and raises it again, so the process ends as it would have without it. A crash of another thread
// while a report is written waits for that report to end the process.
//
// The report text, one fact a line:
//   exception <type>          (an uncaught exception; then "what <text on one line>")
//   signal <number> <name>
//   code <number>
//   address 0x<hex>
//   thread <id>
//   frame 0x<hex> [<symbol>+0x<hex>]
//   maps
//   <lines of the memory map>
//   end

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/UniqueFd.h"

namespace platform {

struct BacktraceFrame {
    std::uintptr_t address = 0;
    /// The symbol as the unwinder names it (mangled), when it names one.
    std::optional<std::string> symbol;
    std::uintptr_t offset = 0;
    bool operator==(const BacktraceFrame&) const = default;
};

/// Whether the unwinder could be loaded; without it reports carry no frames.
bool unwinderAvailable();

/// The frames of the calling thread, its caller first (the frames of this function left out).
std::vector<BacktraceFrame> currentBacktrace(int maximum = 128);

/// The kernel's id of the calling thread.
pid_t currentThreadId();

/// The frames of another thread of this process, taken by a signal sent to it; none when it did
/// not answer within the wait (it is blocked with signals masked, or gone).
std::optional<std::vector<BacktraceFrame>> threadBacktrace(pid_t thread, std::chrono::milliseconds wait);

/// Makes the handler of SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT write its report to the
/// descriptor, which it keeps for the life of the process. The calling thread gets the alternate
/// stack. Gives false when a handler could not be set.
bool installFatalSignalHandlers(int reportFd);

/// Makes an uncaught exception write "exception" and "what" (and, when no signal handler writes
/// one, the frames) to the descriptor before the process aborts.
void installTerminateHandler(int reportFd);

/// A new report file "<pid>-<n>.report" in the folder (made when missing), opened for appending and
/// held under an exclusive lock for the life of the descriptor, so that no other process takes it
/// for a report of an ended run while this one runs.
std::optional<UniqueFd> openReportFile(const std::filesystem::path& folder);

/// A report file of an ended run, held open (and locked) from the check to its reading.
struct EndedReport {
    std::filesystem::path path;
    UniqueFd file;
};

/// The report files in the folder whose process has ended (nobody holds their lock): regular files
/// owned by this user, none through a link, in the order of their names.
std::vector<EndedReport> endedReports(const std::filesystem::path& folder);
/// Their paths alone.
std::vector<std::filesystem::path> endedReportFiles(const std::filesystem::path& folder);
/// Removes the report's file, when its name still stands for the file that was read.
bool removeEndedReport(const EndedReport& report);

struct MappedFile {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    std::uintptr_t fileOffset = 0;
    std::string path;
    bool operator==(const MappedFile&) const = default;
};

struct CrashReport {
    std::optional<int> signal;
    std::string signalName;
    int code = 0;
    std::uintptr_t address = 0;
    pid_t thread = 0;
    std::optional<std::string> exceptionType;
    std::optional<std::string> exceptionWhat;
    std::vector<BacktraceFrame> frames;
    /// The executable mappings of files, in address order.
    std::vector<MappedFile> images;
    /// Written up to "end".
    bool complete = false;
    bool operator==(const CrashReport&) const = default;
};

/// Reads a report text; none when it holds neither a signal nor an exception.
std::optional<CrashReport> parseCrashReport(std::string_view text);

/// The mapped file that holds the address, if any.
const MappedFile* imageContaining(const CrashReport& report, std::uintptr_t address);

/// The symbol demangled when it is a C++ name, else as it is.
std::string demangledSymbol(const std::string& symbol);

}  // namespace platform
