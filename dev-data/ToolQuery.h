#pragma once
// Asking a developer tool for a report: one command run as a child process for its standard
// output, bounded by a time-out on the injectable clock. And the serial queue "DevKit.io" on which
// the inventories do their blocking disk reads.
//
// A run that outlives its time-out, or whose caller stops it, has the tool's whole process group
// asked to end (SIGTERM), killed after the grace period (SIGKILL) and reaped before `run` returns.
// Whatever the tool started goes with it, also a process that left the group for a session of its
// own (setsid), and also when the tool ends by itself.

#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>
#include <vector>

#include "cleanup/ToolLocator.h"
#include "support/Clock.h"
#include "support/Date.h"
#include "support/Result.h"
#include "support/SerialQueue.h"

namespace dev_data {

struct ToolQuery {
    /// Why a query has no output.
    struct Failure {
        /// The argument vector was empty (the name is then empty) or no executable was found.
        struct NotInstalled {
            std::string tool;
            friend bool operator==(const NotInstalled&, const NotInstalled&) = default;
        };
        /// The tool exited with another status than 0, was ended by a signal (no status), or could
        /// not be launched or read (no status; the output is then the launcher's description).
        struct Failed {
            std::optional<std::int32_t> exitCode;
            std::string output;
            friend bool operator==(const Failed&, const Failed&) = default;
        };
        /// The time-out elapsed before the tool ended.
        struct TimedOut {
            friend bool operator==(const TimedOut&, const TimedOut&) = default;
        };

        std::variant<NotInstalled, Failed, TimedOut> value;

        static Failure notInstalled(std::string tool) { return {NotInstalled{std::move(tool)}}; }
        static Failure failed(std::optional<std::int32_t> exitCode, std::string output) {
            return {Failed{exitCode, std::move(output)}};
        }
        static Failure timedOut() { return {TimedOut{}}; }

        /// "notInstalled(docker)", "failed(2): …", "timedOut": for logs and the bench program.
        std::string description() const;

        friend bool operator==(const Failure&, const Failure&) = default;
    };

    static constexpr std::size_t outputLimit = 33'554'432;
    static constexpr std::size_t errorLimit = 65'536;
    static constexpr std::size_t tailCharacters = 4096;

    cleanup::ToolLocator tools;
    support::Duration timeout = std::chrono::seconds(30);
    /// Between asking the tool's group to end and killing it.
    std::chrono::milliseconds terminationGrace{2000};
    support::Clock* clock = &support::SystemClock::shared();

    /// Runs the command (element 0: the tool's bare name) and gives its standard output as text
    /// (invalid UTF-8 repaired), unchanged, when it exits with status 0. Blocks the calling thread;
    /// stopping `stop` ends the tool and gives `failed` without a status.
    support::Result<std::string, Failure> run(const std::vector<std::string>& argv, std::stop_token stop = {}) const;
};

namespace DevKitIO {

/// The serial queue "DevKit.io": made on first use, once for the process, never released.
support::SerialQueue& queue();

/// Runs the closure once on the queue, after everything handed to it before, and gives its value.
template <class F>
auto run(F&& body) {
    return queue().submit(std::forward<F>(body));
}

/// The modification time (whole seconds) of the item at the path, not following a final link.
std::optional<support::Date> modificationDate(const std::string& path);

}  // namespace DevKitIO

}  // namespace dev_data
