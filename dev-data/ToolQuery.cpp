#include "dev-data/ToolQuery.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "dev-data/Text.h"
#include "platform/ProcessOnClock.h"
#include "platform/fsops/FileOps.h"
#include "support/Unicode.h"

namespace dev_data {

std::string ToolQuery::Failure::description() const {
    if (auto* missing = std::get_if<NotInstalled>(&value)) return "notInstalled(" + missing->tool + ")";
    if (auto* failure = std::get_if<Failed>(&value)) {
        std::string text = "failed(";
        if (failure->exitCode) text += std::to_string(*failure->exitCode);
        return text + "): " + failure->output;
    }
    return "timedOut";
}

support::Result<std::string, ToolQuery::Failure> ToolQuery::run(const std::vector<std::string>& argv,
                                                                std::stop_token stop) const {
    if (argv.empty()) return support::unexpected(Failure::notInstalled(""));
    auto executable = tools.locate(argv[0], "");
    if (!executable) return support::unexpected(Failure::notInstalled(argv[0]));

    platform::ProcessRequest request;
    request.executable = *executable;
    request.arguments.assign(argv.begin() + 1, argv.end());
    request.environment = {{"PATH", tools.searchPath(*executable)}};
    request.standardOutput = platform::OutputTarget::captured(outputLimit, platform::OutputTarget::Overflow::fail);
    request.standardError = platform::OutputTarget::captured(errorLimit, platform::OutputTarget::Overflow::fail);
    request.terminationGrace = terminationGrace;
    // What the tool leaves running ends with it, in its group or in a session of its own.
    request.endsGroupOnExit = true;

    // A time-out or a stop stops the launcher, which tears the whole process group down (with what
    // left it) and reaps the tool before it returns: nothing outlives the call.
    auto [waited, result] = platform::ProcessLauncher::runOnClock(request, *clock, timeout, stop);

    if (waited == support::WaitResult::timedOut) return support::unexpected(Failure::timedOut());
    if (waited == support::WaitResult::stopped) {
        return support::unexpected(Failure::failed(std::nullopt, "The query was cancelled."));
    }
    if (!result) return support::unexpected(Failure::failed(std::nullopt, result.error().description()));

    std::string output = support::repairedUTF8(result->standardOutput);
    const auto& termination = result->termination;
    if (termination.succeeded()) return output;
    std::optional<std::int32_t> exitCode;
    if (termination.kind == platform::Termination::Kind::exited) exitCode = termination.value;
    std::string error = support::repairedUTF8(result->standardError);
    std::string tail = text::lastCharacters(error.empty() ? output : error, tailCharacters);
    return support::unexpected(Failure::failed(exitCode, std::move(tail)));
}

namespace DevKitIO {

support::SerialQueue& queue() {
    // Made once and never destroyed: work may still be handed to it while the program ends.
    static auto* shared = new support::SerialQueue("DevKit.io");
    return *shared;
}

std::optional<support::Date> modificationDate(const std::string& path) {
    auto status = platform::statusAtPath(path);
    if (!status) return std::nullopt;
    return support::Date::fromUnix(static_cast<double>(status->modifiedSeconds));
}

}  // namespace DevKitIO

}  // namespace dev_data
