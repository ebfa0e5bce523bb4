/*
 * Runs one command step of a cleanup and turns what happened into a CommandOutcome. The step
 * passes the never-remove test, then the tool is opened, an administrator launcher is put in front
 * if asked for, and the path is measured on both sides of the run. The process itself is started
 * with a time limit and a stop token, and its merged output is cut to a short tail. Failures come
 * back as values: a ToolRunError from the process level, a problem in the outcome from the step
 * level.
 */
#include "cleanup/run/ToolCommand.h"

#include "platform/ProcessOnClock.h"
#include "platform/ProcessOutputTail.h"
#include "platform/ReadFile.h"
#include "platform/fsops/FileOps.h"
#include "scanner/DiskScanner.h"
#include "support/Text.h"
#include "support/Unicode.h"

namespace cleanup {

namespace {

constexpr std::size_t tailBytes = 4096;

/// Stored with the outcome in English; shown through `shownText`.
constexpr const char* cancelledText = PARDLE_TR_NOOP("CleanupEngine", "The command was cancelled.");

/// The text without white space and line breaks (ASCII and Unicode) at either end.
std::string trimmed(const std::string& text) {
    return std::string(support::trimmedSpaces(text));
}

}  // namespace

// Of a 10,000-byte file the last 4096 bytes are kept. That cut can fall inside a multi-byte
// character, so the text is repaired before it is trimmed. An unreadable file gives the same empty
// string as an empty one.
std::string readOutputTail(const std::string& path) {
    auto bytes = platform::readFile(
        path, {.limit = tailBytes, .overflow = platform::ReadOptions::Overflow::keepTail, .followLinks = false});
    if (!bytes) return {};
    return trimmed(support::repairedUTF8(*bytes));
}

support::Result<ToolRun, ToolRunError> runToolCommand(const std::string& executable,
                                                      const std::vector<std::string>& arguments,
                                                      const std::string& searchPath, const ToolRunOptions& options,
                                                      std::stop_token stop) {
    // The output goes into a pipe read by this process, which keeps only its last bytes: no file
    // grows with what the tool writes, and nobody else can read or redirect it.
    platform::ProcessOutputTail output(tailBytes);
    // Checked before anything is started, so a failure here means the tool never ran.
    if (!output.valid()) {
        return support::unexpected(ToolRunError{ToolRunError::Kind::logNotCreated,
                                                "The command's output couldn't be collected: " +
                                                    platform::errnoText(output.error() ? output.error()->code : 0)});
    }

    platform::ProcessRequest request;
    request.executable = executable;
    request.executableDescriptor = options.executableDescriptor;
    request.arguments = arguments;
    request.environment = {{"PATH", searchPath}};
    request.standardOutput = platform::OutputTarget::toDescriptor(output.writeEnd());
    request.standardError = platform::OutputTarget::mergedWithStandardOutput();
    request.terminationGrace = std::chrono::duration_cast<std::chrono::milliseconds>(options.terminationGrace);
    // Whatever the tool leaves running when it exits is ended with it.
    request.endsGroupOnExit = true;

    // A time-out or a cancelled run stops the launcher, which tears the whole process group down
    // (SIGTERM, the grace period, SIGKILL) before it returns.
    auto [waited, result] = platform::ProcessLauncher::runOnClock(request, *options.clock, options.timeout, stop);

    // Collected before the result is looked at, so a timed-out or killed tool still reports its
    // last words.
    const std::string tail = trimmed(support::repairedUTF8(output.finish()));

    if (waited == support::WaitResult::stopped) {
        return support::unexpected(ToolRunError{ToolRunError::Kind::cancelled, cancelledText});
    }
    // A time-out counts as a run, not an error: the caller gets no exit code, the timed-out flag
    // and the tail.
    if (waited == support::WaitResult::timedOut) return ToolRun{std::nullopt, true, tail};
    if (!result) {
        // The launch can report a cancellation even when the wait did not end as stopped; both
        // give the caller the same error.
        if (result.error().kind == platform::LaunchErrorKind::cancelled) {
            return support::unexpected(ToolRunError{ToolRunError::Kind::cancelled, cancelledText});
        }
        return support::unexpected(ToolRunError{ToolRunError::Kind::notStarted, result.error().description()});
    }
    const auto& termination = result->termination;
    // An exit with status 3 gives exit code 3. Any other ending, such as a signal, gives no exit
    // code, which `runCommandStep` counts as a failed command.
    if (termination.kind == platform::Termination::Kind::exited) return ToolRun{termination.value, false, tail};
    return ToolRun{std::nullopt, false, tail};
}

namespace CleanupRunner {

// Zero stands for no path, a status that can't be read and a failed scan alike, so a zero size
// does not prove that the item is gone.
node_model::NodeSizes measure(const std::optional<std::string>& path) {
    if (!path) return node_model::NodeSizes::zero;
    auto status = platform::statusAtPath(*path);
    if (!status) return node_model::NodeSizes::zero;
    if (status->type == platform::ItemStatus::Type::directory) {
        const scanner::ScanOptions options{.countsClonesOnce = true};
        auto scan = scanner::DiskScanner::scan(*path, options);
        if (!scan) return node_model::NodeSizes::zero;
        return scan->tree.sizes(node_model::NodeID::root);
    }
    node_model::NodeSizes sizes;
    sizes.allocated = status->allocated;
    // A negative size would wrap to a huge number in the unsigned cast, so it is taken as 0.
    sizes.logical = status->size > 0 ? static_cast<std::uint64_t>(status->size) : 0;
    return sizes;
}

// Expects `step.rule` to be set, as it is dereferenced without a test. Every early return leaves
// before a process is started.
CommandOutcome runCommandStep(const CleanupStep& step, bool partial, const CleanupEnvironment& environment,
                              std::stop_token stop) {
    CommandOutcome outcome;
    outcome.path = step.path;
    outcome.logicalPath = step.logicalPath;
    outcome.ruleID = step.rule->id;
    outcome.title = step.title;
    outcome.partial = partial;
    outcome.measured = step.measurePath.has_value();
    const auto* command = std::get_if<CleanupStep::Command>(&step.action);
    // A step whose action is not a command gets an empty list, which ends below as `toolNotFound`.
    const std::vector<std::string> argv = command ? command->argv : std::vector<std::string>{};
    outcome.argv = argv;

    if (environment.preflight.denylist.neverRemoves(step.logicalPath)) {
        outcome.problem = CleanupProblem::protected_;
        outcome.logicalBytesAfter = 0;
        return outcome;
    }
    // The tool as checked: an environment's conda runs from the file that passed the checks.
    std::optional<OpenedTool> tool;
    if (!argv.empty()) tool = environment.tools.open(argv.front(), step.path);
    if (!tool) {
        outcome.problem = CleanupProblem::toolNotFound;
        // Nothing ran, so the planned size is reported on both sides: with 500 bytes planned,
        // before and after are both 500 and the difference is 0.
        outcome.bytesBefore = step.sizes.allocated;
        outcome.bytesAfter = step.sizes.allocated;
        outcome.logicalBytesAfter = step.sizes.logical;
        return outcome;
    }
    const std::string& executable = tool->path;
    // A tool was opened only if argv had a first element, so `begin() + 1` is valid here. The
    // outcome then records the path found in place of the name asked for.
    std::vector<std::string> arguments(argv.begin() + 1, argv.end());
    outcome.argv = {executable};
    outcome.argv.insert(outcome.argv.end(), arguments.begin(), arguments.end());

    const bool asAdministrator = command && command->asAdministrator;
    std::string program = executable;
    // Only borrowed: `tool` owns the file and has to outlive the run below.
    int programFile = tool->file.get();
    if (asAdministrator) {
        // The launcher asks for the rights, then runs the tool by the path that was found.
        const std::string& launcher = environment.administratorLauncher;
        if (launcher.empty() || launcher.front() != '/' || !platform::isExecutableFile(launcher)) {
            outcome.problem = CleanupProblem::needsAdministrator;
            outcome.outputTail = administratorRightsNeeded;
            outcome.bytesBefore = step.sizes.allocated;
            outcome.bytesAfter = step.sizes.allocated;
            outcome.logicalBytesAfter = step.sizes.logical;
            return outcome;
        }
        // The tool's path becomes the launcher's first argument. `outcome.argv` was filled in
        // earlier and so shows the tool's command without the launcher.
        arguments.insert(arguments.begin(), executable);
        program = launcher;
        // The open descriptor belongs to the tool, not to the launcher that is now the program, so
        // it must not be passed along.
        programFile = -1;
    }

    const auto before = measure(step.measurePath);
    ToolRunOptions options{environment.commandTimeout, environment.terminationGrace, environment.clock, programFile};
    auto run = runToolCommand(program, arguments, environment.tools.searchPath(executable), options, stop);
    // Measured even when the run failed or was cancelled, because the tool may have removed part
    // of the data by then. If 800 bytes shrink to 300 before a time-out, the outcome says 800 and
    // 300 along with `commandFailed`.
    const auto after = measure(step.measurePath);

    outcome.bytesBefore = before.allocated;
    outcome.bytesAfter = after.allocated;
    outcome.logicalBytesAfter = after.logical;
    if (!run) {
        outcome.problem = run.error().kind == ToolRunError::Kind::cancelled ? CleanupProblem::cancelled
                                                                            : CleanupProblem::commandFailed;
        outcome.outputTail = run.error().description;
        return outcome;
    }
    outcome.outputTail = run->outputTail;
    outcome.exitCode = run->exitCode;
    if (run->timedOut || !run->exitCode || *run->exitCode != 0) outcome.problem = CleanupProblem::commandFailed;
    // The launcher's own answers: the request was dismissed, or the rights were not given.
    if (asAdministrator && !run->timedOut && run->exitCode && (*run->exitCode == 126 || *run->exitCode == 127)) {
        outcome.problem = CleanupProblem::needsAdministrator;
        const std::string reason = *run->exitCode == 126 ? authorisationRefused : authorisationFailed;
        outcome.outputTail = outcome.outputTail.empty() ? reason : reason + "\n" + outcome.outputTail;
    }
    return outcome;
}

}  // namespace CleanupRunner

}  // namespace cleanup
