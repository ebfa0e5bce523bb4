#pragma once
// The daily measurement in a child copy of the agent ("--measure"): the child measures the
// catalog's locations, records them in the space history, prunes it and prints the day's summary as
// JSON; the parent starts it, waits for it on the model's clock (at most 1800 s, or until stopped)
// and decodes the answer.
//
// The child's command line: "--measure", then "-MeasureCapacity" N and "-MeasureAvailable" N when
// the parent has a free-space sample, then "-FixtureRoot" PATH under a fixture root. Success: exit
// status 0 and the summary on standard output (no newline); failure: status 1 and the error's
// description on standard error.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "agent/core/AgentLeftovers.h"
#include "agent/core/AgentPlaces.h"
#include "history/DailySummary.h"
#include "history/SpaceSample.h"
#include "support/Clock.h"
#include "support/Future.h"
#include "support/Result.h"

namespace agent::AgentMeasurement {

inline constexpr double timeoutSeconds = 1800;
/// The most bytes read from each of the child's streams.
inline constexpr std::size_t outputLimit = 16u << 20;

/// Why a measurement gave no summary.
struct Failure {
    enum class Kind {
        exited,        ///< the child ended with a status other than 0 (or was ended by a signal)
        notLoadable,   ///< no executable to start
        launchFailed,  ///< the child could not be started or read
        undecodable,   ///< status 0, but the output is not a summary
    };
    Kind kind = Kind::exited;
    int status = 0;    ///< exited: the exit status or the signal's number
    std::string text;  ///< exited: the child's standard error; otherwise the reason

    /// exited: "The measurement stopped (" status "): " text; otherwise the reason.
    std::string description() const;
    friend bool operator==(const Failure&, const Failure&) = default;
};

/// The child's arguments after the program path.
std::vector<std::string> childArguments(const AgentPlaces& places, const std::optional<history::SpaceSample>& space);

/// Starts `executable` as the measurement child and waits for it on `clock`; the time-out and
/// `stop` end it (SIGTERM, SIGKILL 10 s later). Blocks the calling thread.
support::Result<history::DailySummary, Failure> run(const std::filesystem::path& executable, const AgentPlaces& places,
                                                    const std::optional<history::SpaceSample>& space,
                                                    support::Clock& clock, std::stop_token stop = {},
                                                    double timeout = timeoutSeconds);

/// Runs the agent's children (measurement, leftovers) on threads of its own, each waiting on the clock; destroying it
/// stops the children still running (they end as `Failure::Kind::exited`) and joins the threads.
class ChildRunner {
public:
    ChildRunner(std::filesystem::path executable, support::Clock& clock);
    ~ChildRunner();
    ChildRunner(const ChildRunner&) = delete;
    ChildRunner& operator=(const ChildRunner&) = delete;

    support::Future<support::Result<history::DailySummary, Failure>> measure(
        const AgentPlaces& places, const std::optional<history::SpaceSample>& space);
    /// The leftover child for an identifier (at most 300 s on the clock).
    support::Future<support::Result<AgentLeftovers::Summary, AgentLeftovers::Failure>> findLeftovers(
        const std::string& bundleID, const AgentPlaces& places);

private:
    std::filesystem::path executable_;
    support::Clock* clock_;
    std::stop_source stop_;
    std::mutex mutex_;
    std::vector<std::jthread> threads_;
};

/// The child mode: measures, records, prints; returns the exit status (0 or 1).
int childMain(const AgentPlaces& places, const std::vector<std::string>& options);

}  // namespace agent::AgentMeasurement
