#pragma once
// The one place that runs the disk tool: an argument vector (never through a shell), standard
// input from /dev/null, standard error discarded, standard output collected up to 16 MiB. A tool
// that does not exit with 0 is a Failure naming the command and how it ended.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/ProcessLauncher.h"
#include "support/Result.h"

namespace space_accounting::Diskutil {

/// Where the tool is; callers (and tests, with a fake tool) may pass another absolute path.
inline constexpr std::string_view defaultPath = "/usr/sbin/diskutil";
/// The most standard output that is collected.
inline constexpr std::size_t outputLimit = 16777216;

struct Failure {
    std::vector<std::string> arguments;  ///< as passed, without the executable
    std::string status;                  ///< "exited(1)" or "signaled(15)"

    /// "diskutil info -plist /x failed (exited(1))"
    std::string description() const;
    friend bool operator==(const Failure&, const Failure&) = default;
};

using Error = std::variant<Failure, platform::LaunchError>;

/// The text of either error.
std::string describe(const Error& error);

/// Runs the tool and waits for it; the bytes of its standard output when it exits with 0.
/// Blocks the calling thread: call it off the GUI thread.
support::Result<std::string, Error> run(const std::vector<std::string>& arguments,
                                        std::string_view executable = defaultPath);

}  // namespace space_accounting::Diskutil
