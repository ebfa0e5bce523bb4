#pragma once
// Running a developer tool's own clean-up command: the tool is started from its absolute path (or,
// for a tool the locator opened and checked, from that open file) with its own search path, in a process group of its own, its output (standard error merged) going to
// a log file created exclusively in a private folder; the time-out runs on the injectable clock;
// a time-out or a cancelled run asks the whole group to end (SIGTERM) and kills it after the grace
// period (SIGKILL). Only the last 4096 bytes of the log are kept, and the log is always removed.

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "cleanup/CleanupPlan.h"
#include "cleanup/run/CleanupRun.h"
#include "cleanup/values/JournalLine.h"
#include "support/Clock.h"
#include "support/Result.h"
#include "support/Translation.h"

namespace cleanup {

/// How a tool run ended: its exit status when it exited, whether the time-out ended it, the tail.
struct ToolRun {
    std::optional<std::int32_t> exitCode;
    bool timedOut = false;
    std::string outputTail;
    friend bool operator==(const ToolRun&, const ToolRun&) = default;
};

/// Why a tool did not run to an end of its own.
struct ToolRunError {
    enum class Kind { cancelled, logNotCreated, notStarted };
    Kind kind = Kind::notStarted;
    std::string description;
    friend bool operator==(const ToolRunError&, const ToolRunError&) = default;
};

struct ToolRunOptions {
    support::Duration timeout = std::chrono::seconds(1800);
    support::Duration terminationGrace = std::chrono::seconds(5);
    support::Clock* clock = &support::SystemClock::shared();
    /// When open: the very file to run (borrowed), which `executable` names; see OpenedTool.
    int executableDescriptor = -1;
};

/// Runs the executable with the arguments (without the program name) and PATH set to `searchPath`.
support::Result<ToolRun, ToolRunError> runToolCommand(const std::string& executable,
                                                      const std::vector<std::string>& arguments,
                                                      const std::string& searchPath, const ToolRunOptions& options,
                                                      std::stop_token stop = {});

/// The last 4096 bytes of a file as text (invalid UTF-8 repaired), white space trimmed at both ends;
/// empty when the file cannot be read.
std::string readOutputTail(const std::string& path);

namespace CleanupRunner {

/// Why a command to run with an administrator's rights did not run, as its outcome's text says:
/// no launcher to ask for the rights, the request dismissed, the rights not given. Stored in
/// English with the outcome; shown through `shownText` (StoredText.h).
inline constexpr const char* administratorRightsNeeded = PARDLE_TR_NOOP(
    "CleanupEngine", "Administrator rights are needed to run it, and pkexec, which asks for them, isn't installed.");
inline constexpr const char* authorisationRefused =
    PARDLE_TR_NOOP("CleanupEngine", "The administrator authorisation was refused.");
inline constexpr const char* authorisationFailed =
    PARDLE_TR_NOOP("CleanupEngine", "Administrator rights weren't given.");

/// The allocated and logical sizes at a path: zero without a path or when it cannot be examined; a
/// folder is scanned, anything else counts its own blocks and size.
node_model::NodeSizes measure(const std::optional<std::string>& path);

/// One command step: refused when protected or its tool is not found, else measured, run and
/// measured again. A command marked to run as administrator runs through the environment's
/// administrator launcher; `needsAdministrator` with the reason in its text when there is none, or
/// when the launcher answers that the rights were refused (126) or not given (127). Never fails: every problem is inside the outcome.
CommandOutcome runCommandStep(const CleanupStep& step, bool partial, const CleanupEnvironment& environment,
                              std::stop_token stop = {});

}  // namespace CleanupRunner

}  // namespace cleanup
