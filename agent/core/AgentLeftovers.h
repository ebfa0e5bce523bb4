#pragma once
// What a removed application left behind, asked of a child copy of the agent
// ("--leftovers <bundle id>"): the child reads the removal the agent recorded in the space history,
// looks for the application's leftovers and prints a summary as JSON (exit status 0); without a
// history or a record of exactly that identifier it exits with 1, without an identifier with 2. The
// parent waits at most 300 s on the model's clock; any other outcome than a summary is an error.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>

#include "agent/core/AgentPlaces.h"
#include "support/Clock.h"
#include "support/Json.h"
#include "support/Result.h"
#include "uninstaller/RemovedApps.h"

namespace agent::AgentLeftovers {

inline constexpr double timeoutSeconds = 300;

struct Summary {
    std::string bundleID;
    std::string name;
    std::int64_t count = 0;
    std::int64_t bytes = 0;
    std::int64_t backgroundItems = 0;
    friend bool operator==(const Summary&, const Summary&) = default;
};
void to_json(support::json::Json& json, const Summary& summary);
void from_json(const support::json::Json& json, Summary& summary);

/// Why the parent got no summary.
struct Failure {
    enum class Kind {
        fileReadUnknown,  ///< the child did not answer with status 0 (or was ended)
        notLoadable,      ///< no executable
        launchFailed,
        undecodable,  ///< status 0, but not a summary
    };
    Kind kind = Kind::fileReadUnknown;
    std::string text;
    std::string description() const;
    friend bool operator==(const Failure&, const Failure&) = default;
};

/// Runs the child for the identifier and waits for its summary (`stop` ends it early, as when the
/// agent quits). Blocks the calling thread.
support::Result<Summary, Failure> find(const std::filesystem::path& executable, const std::string& bundleID,
                                       const AgentPlaces& places, support::Clock& clock,
                                       double timeout = timeoutSeconds, std::stop_token stop = {});

/// The summary of one recorded removal: its leftovers found in `places`, the open ones measured.
Summary summarize(const std::string& bundleID, const uninstaller::RemovedAppRecord& record,
                  const uninstaller::UninstallPlaces& places, bool asksTheSystem);

/// The child mode; returns the exit status.
int childMain(const AgentPlaces& places, const std::optional<std::string>& bundleID);

}  // namespace agent::AgentLeftovers
