#pragma once
// Local snapshots through the snapshot tool (tmutil): listing their dates, deleting chosen dates and
// thinning by an amount of space. Every run has the tool's path as given, a fixed environment of
// PATH alone, its output and errors captured together (at most 262144 bytes) and a time-out.
// A deletion only counts once a fresh listing no longer shows the date. Nothing is logged here.
//
// This system has no such tool: every request then fails with the tool failure naming the
// missing program, as it would wherever the tool is missing.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "helper-protocol/HelperMessages.h"
#include "support/Result.h"

namespace helper {

class LocalSnapshotTool {
public:
    struct Run {
        std::optional<int> exitCode;  ///< none when a signal ended the tool
        std::string output;
    };

    LocalSnapshotTool(std::string executable = "/usr/bin/tmutil", std::string volume = "/",
                      std::chrono::milliseconds timeout = std::chrono::seconds(600))
        : executable_(std::move(executable)), volume_(std::move(volume)), timeout_(timeout) {}

    static bool isSnapshotDate(std::string_view text);

    support::Result<Run, helper_protocol::HelperFailure> run(const std::vector<std::string>& arguments) const;
    support::Result<std::vector<std::string>, helper_protocol::HelperFailure> dates() const;
    /// When a deletion run fails part-way, the dates are listed again all the same and the answer
    /// says which requested dates are gone (with the failure's text as the output tail); only a
    /// failed listing makes the whole answer a failure.
    support::Result<helper_protocol::SnapshotDeletionResult, helper_protocol::HelperFailure> deleteSnapshots(
        const std::vector<std::string>& dates) const;
    support::Result<helper_protocol::ThinningResult, helper_protocol::HelperFailure> thin(std::int64_t bytes,
                                                                                          std::int64_t urgency) const;

    /// The last `count` user-perceived characters of a text (all of a shorter one).
    static std::string tail(std::string_view text, std::size_t count = 4096);

private:
    std::string executable_;
    std::string volume_;
    std::chrono::milliseconds timeout_;
};

}  // namespace helper
