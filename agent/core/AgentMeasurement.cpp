/*
 * Takes the daily measurement in a child process and brings its summary back to the agent. `run`
 * starts the child, waits for it and decodes its output, blocking its thread throughout;
 * ChildRunner gives each such call a thread of its own and answers with a future, for leftover
 * searches as well. In the child, `childMain` loads the rules, measures, summarizes, stores the
 * record and prints the summary. The numbers for the disk's space travel as option texts written
 * by `childArguments`, and errors travel back through the exit status and standard error.
 */
#include "agent/core/AgentMeasurement.h"

#include <csignal>
#include <memory>

#include "agent/core/AgentArguments.h"
#include "change-tracking/LocationMeasurer.h"
#include "history/HistoryStore.h"
#include "platform/ChildStreams.h"
#include "platform/ProcessOnClock.h"
#include "platform/ProcessResources.h"
#include "rules-catalog/RulesCatalog.h"
#include "rules/Denylist.h"
#include "rules/RuleCatalog.h"
#include "rules/RuleMatcher.h"
#include "scanner/FullDiskAccessProbe.h"
#include "support/Json.h"
#include "support/ThreadName.h"

namespace agent::AgentMeasurement {
namespace {

/// The catalog of the bundle beside the program, else of the application the agent sits in.
support::Result<rules::RuleCatalog, rules::RuleCatalog::LoadError> loadCatalog(const AgentPlaces& places) {
    auto candidates = rules_catalog::candidateFolders();
    if (places.appURL) candidates.push_back(*places.appURL / "Contents/Resources");
    auto bundle = rules_catalog::findBundle(candidates);
    // A missing bundle is reported as a missing "groups.json", so that callers handle one error
    // type for both a bundle not found and one that fails to load.
    if (!bundle)
        return support::unexpected(
            rules::RuleCatalog::LoadError{rules::RuleCatalog::Error::missingResource("groups.json")});
    return rules::RuleCatalog::loadBundle(*bundle);
}

}  // namespace

// For `exited`, `status` is the child's termination value, or SIGTERM when the wait ended early.
// As SIGTERM is 15, a time-out reads "The measurement stopped (15): " followed by what the child
// had written to standard error.
std::string Failure::description() const {
    if (kind == Kind::exited) return "The measurement stopped (" + std::to_string(status) + "): " + text;
    return text;
}

// The mode must come first, since LaunchMode::of looks for it only there. A capacity of 500 with
// 200 available becomes "--measure -MeasureCapacity 500 -MeasureAvailable 200". Without a sample
// both options are left out, and the child measures with no space given.
std::vector<std::string> childArguments(const AgentPlaces& places, const std::optional<history::SpaceSample>& space) {
    std::vector<std::string> arguments{"--measure"};
    if (space) {
        arguments.insert(arguments.end(), {"-MeasureCapacity", std::to_string(space->capacity), "-MeasureAvailable",
                                           std::to_string(space->available)});
    }
    if (places.fixtureRoot) arguments.insert(arguments.end(), {"-FixtureRoot", *places.fixtureRoot});
    return arguments;
}

// Each way to fail gets its own kind: no executable, a child that couldn't be started, one that
// ended badly or was stopped, and output that is too long or isn't a summary. The wait is judged
// first, then the launch, the exit status and the content.
support::Result<history::DailySummary, Failure> run(const std::filesystem::path& executable, const AgentPlaces& places,
                                                    const std::optional<history::SpaceSample>& space,
                                                    support::Clock& clock, std::stop_token stop, double timeout) {
    if (executable.empty()) {
        return support::unexpected(Failure{Failure::Kind::notLoadable, 0, "The agent's program couldn't be found."});
    }
    // The child's standard error in a file of our own, so that it is kept when the child is ended.
    platform::ScratchFile errors;
    if (!errors.valid()) {
        return support::unexpected(Failure{Failure::Kind::launchFailed, 0, "The measurement couldn't be started."});
    }
    platform::ProcessRequest request;
    request.executable = executable.string();
    request.arguments = childArguments(places, space);
    // Too much output fails the run instead of being cut, and comes back below as
    // outputLimitExceeded.
    request.standardOutput = platform::OutputTarget::captured(outputLimit, platform::OutputTarget::Overflow::fail);
    request.standardError = platform::OutputTarget::toDescriptor(errors.descriptor());
    request.terminationGrace = std::chrono::seconds(10);
    request.endsGroupOnExit = true;

    auto outcome = platform::ProcessLauncher::runOnClock(request, clock, support::durationFromSeconds(timeout), stop);
    if (outcome.waited != support::WaitResult::ready) {
        // Ended by the time-out or the caller: the child was sent SIGTERM.
        return support::unexpected(Failure{Failure::Kind::exited, SIGTERM, errors.read(outputLimit)});
    }
    if (!outcome.result) {
        const auto& error = outcome.result.error();
        if (error.kind == platform::LaunchErrorKind::outputLimitExceeded) {
            return support::unexpected(Failure{Failure::Kind::undecodable, 0, "The measurement wrote too much."});
        }
        return support::unexpected(Failure{Failure::Kind::launchFailed, 0, error.description()});
    }
    const auto& result = *outcome.result;
    if (!result.termination.succeeded()) {
        // The child's `fail` writes its reason to standard error before returning 1, so the text
        // read here is normally that reason.
        return support::unexpected(Failure{Failure::Kind::exited, result.termination.value, errors.read(outputLimit)});
    }
    auto summary = support::json::decode<history::DailySummary>(result.standardOutput);
    if (!summary) return support::unexpected(Failure{Failure::Kind::undecodable, 0, summary.error().message});
    return std::move(summary).value();
}

// Only the clock's address is kept, so the clock must outlive the runner and its threads.
ChildRunner::ChildRunner(std::filesystem::path executable, support::Clock& clock)
    : executable_(std::move(executable)), clock_(&clock) {}

// The stop is requested before joining; otherwise the destructor could wait until each running
// child finished or timed out. The threads use `executable_` and `clock_` through `this`, so they
// must have ended before the members are destroyed.
ChildRunner::~ChildRunner() {
    stop_.request_stop();
    std::lock_guard lock(mutex_);
    threads_.clear();  // joins
}

support::Future<support::Result<history::DailySummary, Failure>> ChildRunner::measure(
    const AgentPlaces& places, const std::optional<history::SpaceSample>& space) {
    support::Promise<support::Result<history::DailySummary, Failure>> promise;
    auto future = promise.future();
    std::lock_guard lock(mutex_);
    // The arguments are captured by copy because the caller's references may be gone before the
    // thread reads them. The future resolves on this thread, so a receiver that needs another one
    // must switch itself.
    threads_.emplace_back([this, promise, places, space, stop = stop_.get_token()] {
        support::detail::nameCurrentThread("Measurement output");
        promise.resolve(run(executable_, places, space, *clock_, stop));
    });
    return future;
}

support::Future<support::Result<AgentLeftovers::Summary, AgentLeftovers::Failure>> ChildRunner::findLeftovers(
    const std::string& bundleID, const AgentPlaces& places) {
    support::Promise<support::Result<AgentLeftovers::Summary, AgentLeftovers::Failure>> promise;
    auto future = promise.future();
    std::lock_guard lock(mutex_);
    // Shares the stop source and the thread list with `measure`, so the destructor ends both kinds
    // of work. A search and a measurement may run at the same time.
    threads_.emplace_back([this, promise, bundleID, places, stop = stop_.get_token()] {
        promise.resolve(
            AgentLeftovers::find(executable_, bundleID, places, *clock_, AgentLeftovers::timeoutSeconds, stop));
    });
    return future;
}

int childMain(const AgentPlaces& places, const std::vector<std::string>& options) {
    // The measurement yields to everything else on the machine.
    (void)platform::lowerThreadPriority();
    (void)platform::setThreadDiskPriority(platform::throttledDiskPriority());

    // Standard error is the way back for the reason: `run` puts it into the Failure's text beside
    // the status 1 returned here.
    auto fail = [](const std::string& description) {
        platform::writeStandardError(description);
        return 1;
    };
    auto catalog = loadCatalog(places);
    if (!catalog) return fail(catalog.error().description());
    const auto now = support::SystemClock::shared().now();
    rules::RuleMatcher matcher(*catalog, places.context, rules::Denylist::builtIn(), now);

    // The home is taken from the places, as the matcher's context is, so the access probe, the
    // walk and the rules all refer to the same one.
    const auto& home = places.context.home();
    const bool fullDiskAccess =
        scanner::FullDiskAccessProbe::status(home) == scanner::FullDiskAccessProbe::Status::granted;
    const auto walk = change_tracking::LocationMeasurer::walkOptions(fullDiskAccess, home, true);

    std::optional<change_tracking::SizeRecord::Space> space;
    const auto capacity = optionValue(options, "MeasureCapacity");
    const auto available = optionValue(options, "MeasureAvailable");
    // The space is used only when both numbers are present and readable. A capacity of "500" with
    // an available of "12x" leaves it empty, so half a reading is never recorded, and the
    // measurement still goes on.
    if (capacity && available) {
        const auto capacityValue = parseSignedDecimal(*capacity);
        const auto availableValue = parseSignedDecimal(*available);
        if (capacityValue && availableValue)
            space = change_tracking::SizeRecord::Space{*capacityValue, *availableValue};
    }

    // The matcher is moved away here and must not be used below; the catalog is still needed for
    // the summary.
    change_tracking::LocationMeasurer measurer(std::move(matcher));
    auto record = measurer.measureBlocking(walk, fullDiskAccess, space, [] { return false; });
    if (!record) return fail(record.error().message());

    // The summary is made (against the records already kept) and encoded, and the history pruned,
    // before the record is added: a measurement that cannot answer leaves no record behind, so a
    // failure that repeats every hour never adds a record each time while the summary stays old.
    auto store = history::HistoryStore::open(places.historyFolder);
    if (!store) return fail(store.error().description());
    auto summary = (*store)->summaryWith(*record, *catalog);
    if (!summary) return fail(summary.error().description());
    auto bytes = support::json::encode(*summary);
    if (!bytes) return fail(bytes.error().message);
    // The time is read anew because the whole walk lies between `now` and this point.
    if (auto pruned = (*store)->prune(support::SystemClock::shared().now()); !pruned)
        return fail(pruned.error().description());
    if (auto added = (*store)->addSizeRecord(*record); !added) return fail(added.error().description());
    // Printed after the record was added, so a parent that receives a summary can rely on its
    // record being in the history.
    platform::writeStandardOutput(*bytes);
    return 0;
}

}  // namespace agent::AgentMeasurement
