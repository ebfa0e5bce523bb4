/*
 * Stops launchd agents and systemd user services, and later starts again the ones it stopped, by
 * running launchctl and systemctl as child processes. stop() turns each job with an acceptable
 * label into an Outcome, and start() takes that list afterwards and acts on its wasLoaded flags.
 * Both go through runLaunchctl() or runSystemctl() to runTool(), which reduces a run to an exit
 * status or nothing. The object holds just the tool paths and the optional user, so the returned
 * list is the only record of what was stopped.
 */
#include "uninstaller/BackgroundItems.h"

#include "platform/ProcessLauncher.h"
#include "platform/machine/UserAccounts.h"
#include "platform/paths/FolderNames.h"
#include "support/Hash.h"

namespace uninstaller {
namespace {

// An empty result means there is no exit status to judge, which callers must keep apart from a
// non-zero status. Comparing the empty optional with 0 gives false, so a failed run never counts
// as success.
std::optional<int> runTool(const std::string& executable, const std::vector<std::string>& arguments,
                           std::vector<std::string> passedThrough, std::stop_token stop) {
    platform::ProcessRequest request;
    request.executable = executable;
    request.arguments = arguments;
    request.inheritsEnvironment = false;
    request.environment = platform::minimalEnvironment(passedThrough);
    request.standardOutput = platform::OutputTarget::discarded();
    request.standardError = platform::OutputTarget::discarded();
    auto result = platform::ProcessLauncher::run(request, std::move(stop));
    if (!result || result->termination.kind != platform::Termination::Kind::exited) return std::nullopt;
    return result->termination.value;
}

}  // namespace

uid_t BackgroundItems::user() const {
    return tools_.user.value_or(platform::realUser());
}

bool BackgroundItems::isValidLabel(std::string_view label) {
    // The allowed set has no "/", so a label cannot add a segment to the "gui/<uid>/<label>"
    // target that stop() builds. Refusing a leading "-" keeps a label from looking like an option.
    if (label.empty() || label.size() > 255 || label.front() == '-') return false;
    for (char c : label) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                             c == '_' || c == '-';
        if (!allowed) return false;
    }
    return true;
}

bool BackgroundItems::isValidUnitName(std::string_view unit) {
    // ".service" is itself 8 characters long, so the size test demands at least one character
    // before it: "a.service" passes with 9, while ".service" alone fails.
    return isValidLabel(unit) && unit.size() > 8 && unit.ends_with(".service");
}

std::optional<int> BackgroundItems::runLaunchctl(const std::vector<std::string>& arguments,
                                                 std::stop_token stop) const {
    return runTool(tools_.launchctl, arguments, {}, std::move(stop));
}

std::optional<int> BackgroundItems::runSystemctl(const std::vector<std::string>& arguments,
                                                 std::stop_token stop) const {
    return runTool(tools_.systemctl, arguments, {"XDG_RUNTIME_DIR", "DBUS_SESSION_BUS_ADDRESS"}, std::move(stop));
}

std::vector<BackgroundItems::Outcome> BackgroundItems::stop(const std::vector<UserJob>& jobs,
                                                            std::stop_token stopToken) const {
    std::vector<Outcome> outcomes;
    const std::string uid = std::to_string(user());
    for (const auto& job : jobs) {
        if (job.kind == UserJob::Kind::launchAgent) {
            // A refused label is skipped without an outcome, so the result can be shorter than
            // jobs and must not be matched to it by index.
            if (!isValidLabel(job.label)) continue;
            const auto status = runLaunchctl({"bootout", "gui/" + uid + "/" + job.label}, stopToken);
            Outcome outcome{job, false, false};
            // Statuses 3 and 113 count as stopped but not as loaded before, so start() leaves such
            // a job alone. With another status, or none, both flags stay false.
            if (status == 0)
                outcome.stopped = outcome.wasLoaded = true;
            else if (status == 3 || status == 113)
                outcome.stopped = true;
            outcomes.push_back(std::move(outcome));
        } else {
            if (!isValidUnitName(job.label)) continue;
            // Whether it runs decides whether it is started again; "is-active" answers 0 when it does.
            const auto active = runSystemctl({"--user", "--quiet", "is-active", "--", job.label}, stopToken);
            Outcome outcome{job, false, false};
            // An empty status says nothing about the unit, so both flags stay false. They also
            // stay false when the unit is active but the stop command fails.
            if (active == 0) {
                if (runSystemctl({"--user", "stop", "--", job.label}, stopToken) == 0)
                    outcome.stopped = outcome.wasLoaded = true;
            } else if (active.has_value()) {
                outcome.stopped = true;  // not running
            }
            outcomes.push_back(std::move(outcome));
        }
    }
    return outcomes;
}

int BackgroundItems::start(const std::vector<Outcome>& outcomes, std::stop_token stopToken) const {
    int started = 0;
    const std::string uid = std::to_string(user());
    for (const auto& outcome : outcomes) {
        if (!outcome.wasLoaded) continue;
        const auto& job = outcome.job;
        // The definition may have been moved since stop() ran, so it is looked up again here. For
        // a user service the path serves this test alone, as systemctl is given the unit name.
        if (!job.plistPath.starts_with("/") || !platform::checkPathExists(job.plistPath)) continue;
        std::optional<int> status;
        if (job.kind == UserJob::Kind::launchAgent) {
            if (!isValidLabel(job.label)) continue;
            status = runLaunchctl({"bootstrap", "gui/" + uid, job.plistPath}, stopToken);
        } else {
            if (!isValidUnitName(job.label)) continue;
            status = runSystemctl({"--user", "start", "--", job.label}, stopToken);
        }
        if (status == 0) ++started;
    }
    return started;
}

}  // namespace uninstaller

// Covers the same fields as the defaulted operator==, so equal jobs get equal hashes.
std::size_t std::hash<uninstaller::BackgroundItems::UserJob>::operator()(
    const uninstaller::BackgroundItems::UserJob& job) const noexcept {
    return support::hashValues(job.label, job.plistPath, job.kind);
}

std::size_t std::hash<uninstaller::BackgroundItems::Outcome>::operator()(
    const uninstaller::BackgroundItems::Outcome& outcome) const noexcept {
    return support::hashValues(outcome.job, outcome.stopped, outcome.wasLoaded);
}
