/*
 * Runs the snapshot tool as a child process and turns its text into checked answers. run() is the
 * one place that starts it, and dates() reduces its listing to well-formed dates.
 * deleteSnapshots() and thin() take a listing before and after their own command, so both answers
 * rest on what the listings show.
 */
#include "helper/core/LocalSnapshotTool.h"

#include <algorithm>
#include <set>

#include "platform/ProcessLauncher.h"
#include "support/Text.h"
#include "support/Unicode.h"

namespace helper {

using helper_protocol::HelperFailure;

namespace {

HelperFailure toolFailure(std::string detail) {
    return HelperFailure{cleanup::CleanupProblem::commandFailed, false, std::move(detail)};
}

}  // namespace

// Checks the shape only: 17 characters, digits with dashes at 4, 7 and 10, as in
// "2024-01-31-123456". Month 99 would pass. Since the first character must be a digit, an accepted
// date can't be read by the tool as an option.
bool LocalSnapshotTool::isSnapshotDate(std::string_view text) {
    if (text.size() != 17) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == 4 || i == 7 || i == 10) {
            if (text[i] != '-') return false;
        } else if (text[i] < '0' || text[i] > '9') {
            return false;
        }
    }
    return true;
}

std::string LocalSnapshotTool::tail(std::string_view text, std::size_t count) {
    if (support::graphemeCount(text) <= count) return std::string(text);
    // The longest suffix of at most `count` characters, found on code point boundaries.
    std::vector<std::size_t> starts;
    // Bytes of the form 10xxxxxx continue a UTF-8 sequence, so only the others are places where
    // the text may be cut.
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
    std::size_t low = 0, high = starts.size();  // starts[high-1] gives the shortest suffix
    // The suffix at `low` is known to be too long and the one at `high` to fit, with starts.size()
    // standing for the empty suffix. For "abcde" and a count of 3, middle 2 gives "cde", which
    // fits, then middle 1 gives "bcde", which doesn't; the cut is at 2.
    while (low + 1 < high) {
        const std::size_t middle = (low + high) / 2;
        if (support::graphemeCount(text.substr(starts[middle])) <= count)
            high = middle;
        else
            low = middle;
    }
    return std::string(text.substr(high < starts.size() ? starts[high] : text.size()));
}

support::Result<LocalSnapshotTool::Run, HelperFailure> LocalSnapshotTool::run(
    const std::vector<std::string>& arguments) const {
    platform::ProcessRequest request;
    request.executable = executable_;
    request.arguments = arguments;
    request.inheritsEnvironment = false;
    request.environment = {{"PATH", "/usr/bin:/bin:/usr/sbin:/sbin"}};
    request.standardOutput = platform::OutputTarget::captured(262144, platform::OutputTarget::Overflow::fail);
    request.standardError = platform::OutputTarget::mergedWithStandardOutput();
    request.timeout = timeout_;
    auto result = platform::ProcessLauncher::run(request);
    if (!result) return support::unexpected(toolFailure(result.error().description()));
    if (result->timedOut) return support::unexpected(toolFailure("tmutil took too long"));
    Run run;
    // Stays empty after a signal. An empty optional differs from 0, so the `exitCode != 0` tests
    // in dates() and thin() count that as a failure too.
    if (result->termination.kind == platform::Termination::Kind::exited) run.exitCode = result->termination.value;
    run.output = std::move(result->standardOutput);
    return run;
}

support::Result<std::vector<std::string>, HelperFailure> LocalSnapshotTool::dates() const {
    auto listing = run({"listlocalsnapshotdates", volume_});
    if (!listing) return support::unexpected(listing.error());
    if (listing->exitCode != 0) return support::unexpected(toolFailure(listing->output));
    std::vector<std::string> found;
    for (const auto line : support::lines(
             listing->output, {.breaks = support::LineBreaks::unicode, .empty = support::EmptyLines::drop})) {
        const auto text = support::trimmed(line, " \t");
        if (isSnapshotDate(text)) found.emplace_back(text);
    }
    // All dates have the same width and dashes in the same places, so byte order compares them
    // field by field from the left.
    std::sort(found.begin(), found.end());
    return found;
}

support::Result<helper_protocol::SnapshotDeletionResult, HelperFailure> LocalSnapshotTool::deleteSnapshots(
    const std::vector<std::string>& requested) const {
    // One malformed date refuses the whole request before the tool is started. Duplicates count
    // towards the 1000.
    if (requested.empty() || requested.size() > 1000 ||
        !std::all_of(requested.begin(), requested.end(), [](const std::string& d) { return isSnapshotDate(d); }))
        return support::unexpected(HelperFailure::invalidRequest("dates"));
    auto before = dates();
    if (!before) return support::unexpected(before.error());
    const std::set<std::string> held(before->begin(), before->end());
    // The set makes a date requested twice run once; the answer below goes through `requested`
    // again and so names it twice.
    const std::set<std::string> distinct(requested.begin(), requested.end());
    std::string output;
    bool ran = false;
    std::optional<HelperFailure> stopped;
    for (const auto& date : distinct) {
        // A date that isn't in the first listing is not given to the tool and ends up among the
        // failed ones.
        if (!held.contains(date)) continue;
        auto deletion = run({"deletelocalsnapshots", date});
        if (!deletion) {
            stopped = deletion.error();
            break;
        }
        ran = true;
        // The exit code isn't looked at, because the second listing decides. Only the last run's
        // output is kept.
        output = std::move(deletion->output);
    }
    auto after = dates();
    if (!after) return support::unexpected(stopped ? *stopped : after.error());
    const std::set<std::string> left(after->begin(), after->end());
    helper_protocol::SnapshotDeletionResult result;
    for (const auto& date : requested) {
        if (held.contains(date) && !left.contains(date))
            result.deleted.push_back(date);
        else
            result.failed.push_back(date);
    }
    if (stopped) {
        // Nothing went: the failure itself is the answer. Some went: say which, and why the rest did not.
        if (result.deleted.empty()) return support::unexpected(*stopped);
        result.outputTail = tail(stopped->detail.value_or(""));
    } else {
        result.outputTail = ran ? tail(output) : std::string();
    }
    return result;
}

support::Result<helper_protocol::ThinningResult, HelperFailure> LocalSnapshotTool::thin(std::int64_t bytes,
                                                                                        std::int64_t urgency) const {
    // The amount may be 1 to 2^43 (8796093022208) bytes.
    if (bytes < 1 || bytes > (std::int64_t{1} << 43) || urgency < 1 || urgency > 4)
        return support::unexpected(HelperFailure::invalidRequest("amount or urgency"));
    auto before = dates();
    if (!before) return support::unexpected(before.error());
    auto thinning = run({"thinlocalsnapshots", volume_, std::to_string(bytes), std::to_string(urgency)});
    if (!thinning) return support::unexpected(thinning.error());
    auto after = dates();
    if (!after) return support::unexpected(after.error());
    if (thinning->exitCode != 0) return support::unexpected(toolFailure(thinning->output));
    return helper_protocol::ThinningResult{std::move(before).value(), std::move(after).value(), tail(thinning->output)};
}

}  // namespace helper
