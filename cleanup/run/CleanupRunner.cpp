/*
 * Carries out a cleanup: moves items to the Trash, runs tool commands and records both in one
 * journal. Each target goes from targetLoop to trashItem, which checks it and passes it to
 * moveAndLog, or answers that moveByAdministrator has to take over; the TrashAttempt that comes
 * back is entered into the report. A "moving" line is on disk before an item is touched, and a
 * closing line follows. Execution holds the writer, progress and report of one run: open comes
 * first, finish last. Files and journal are handled through IoQueue, while commands and the
 * administrator's move run outside it.
 */
#include "cleanup/run/CleanupRunner.h"

#include <cerrno>

#include "cleanup/IoQueue.h"
#include "cleanup/run/ToolCommand.h"
#include "platform/files/FileCalls.h"
#include "support/Paths.h"

namespace cleanup::CleanupRunner {

namespace {

// The size carried along is the allocated one, the same measure a trashed item is reported with.
SkippedItem skippedFor(const TrashTarget& target, const std::string& ruleID, CleanupProblem problem,
                       std::optional<std::string> detail = std::nullopt) {
    return SkippedItem{target.path, target.logicalPath, ruleID, target.sizes.allocated, problem, std::move(detail)};
}

// No writer counts as written: a run without a journal must not look like one whose journal
// failed.
bool writeLine(JournalWriter* writer, JournalLine line) {
    return writer == nullptr || writer->write(line).has_value();
}

JournalLine skippedLine(const SkippedItem& item) {
    auto line = JournalLine::make(JournalLine::Event::skipped, support::SystemClock::shared().now());
    line.skipped = item;
    return line;
}

// For items that were not moved. On reading, the "skipped" line settles the item's "moving" line,
// if there is one.
TrashAttempt skip(JournalWriter* writer, SkippedItem item) {
    if (writer) (void)writer->write(skippedLine(item));  // a failed "skipped" line changes nothing
    return TrashAttempt{TrashAttempt::Skipped{std::move(item)}};
}

// By now the item is in the Trash, so a failed write cannot turn the move into a failure. It is
// passed on as logged = false, and targetLoop then stops the run after this item.
TrashAttempt settleTrashed(JournalWriter* writer, TrashedItem item) {
    auto line = JournalLine::make(JournalLine::Event::trashed, support::SystemClock::shared().now());
    line.trashed = item;
    bool logged = writeLine(writer, std::move(line));
    return TrashAttempt{TrashAttempt::Trashed{std::move(item), logged}};
}

}  // namespace

// Moves one checked entry in four steps: a "moving" line, a second one naming the .trashinfo, the
// rename, and a line with the outcome. The caller must keep parent open throughout, and name has
// to be the entry that was checked in it.
TrashAttempt moveAndLog(const TrashTarget& target, const std::string& ruleID, JournalWriter* writer, const Trash& trash,
                        int parent, const std::string& parentPath, const std::string& name) {
    // The identity of the very entry that was checked and will be moved: taken through the same
    // open parent folder, not by path.
    std::optional<FileIdentity> identity = FileIdentity::ofEntry(parent, name);
    if (writer) {
        auto line = JournalLine::make(JournalLine::Event::moving, support::SystemClock::shared().now());
        line.moving = PendingMove{target.path,          target.logicalPath, ruleID,      target.sizes.allocated,
                                  target.sizes.logical, identity,           std::nullopt};
        // Without this line a crash would leave a moved item that no journal knows of, so nothing
        // is moved.
        if (!writer->write(line)) {
            return TrashAttempt{
                TrashAttempt::NotLogged{skippedFor(target, ruleID, CleanupProblem::failed, logNotWrittenDetail)}};
        }
    }
    // Once the move's .trashinfo exists, it is journalled before the rename, so that recovery can
    // take back the .trashinfo of a run killed between the two.
    bool infoLogged = true;
    // Called by moveAt once the .trashinfo is there. It repeats the first line's path, so the
    // journal's fold replaces that line instead of counting two moves.
    auto beforeRename = [&](const TrashInfoRecord& info) {
        if (!writer) return true;
        auto line = JournalLine::make(JournalLine::Event::moving, support::SystemClock::shared().now());
        line.moving = PendingMove{target.path,          target.logicalPath, ruleID,      target.sizes.allocated,
                                  target.sizes.logical, identity,           std::nullopt};
        line.moving->trashInfo = info;
        // Kept outside the callback because the error of moveAt alone would not tell a journal
        // that failed from a move that failed.
        infoLogged = writer->write(line).has_value();
        return infoLogged;
    };
    auto moved = trash.moveAt(parent, parentPath, name, beforeRename);
    // Has to come before the test of moved: a failed line must end the whole run, whereas a failed
    // move costs just this item.
    if (!infoLogged) {
        return TrashAttempt{
            TrashAttempt::NotLogged{skippedFor(target, ruleID, CleanupProblem::failed, logNotWrittenDetail)}};
    }
    if (!moved) {
        const auto& error = moved.error();
        // The item has a "moving" line already, and the "skipped" line written here settles it.
        return skip(writer, skippedFor(target, ruleID, cleanupProblemOf(error.system), error.description()));
    }
    // The last field stays empty for a move with the user's own rights; moveByAdministrator sets
    // it to true, so the two can be told apart later.
    return settleTrashed(writer, TrashedItem{target.path, target.logicalPath, *moved, ruleID, target.sizes.allocated,
                                             target.sizes.logical, identity, std::nullopt});
}

// Checks one target and moves it if nothing speaks against it. The checks on the text of the path
// come first, as they need no file access; those on the entry itself follow with its parent folder
// open.
TrashAttempt trashItem(const Preflight& preflight, const TrashTarget& target, const std::string& ruleID,
                       bool hasAdministrator, JournalWriter* writer, const Trash& trash, support::Date now) {
    // The denylist is asked about the logical path, while the move below works on target.path; the
    // two may differ.
    if (preflight.denylist.neverRemoves(target.logicalPath)) {
        return skip(writer, skippedFor(target, ruleID, CleanupProblem::protected_));
    }
    const std::string name = support::lastPathComponent(target.path);
    const std::string parentPath = support::deletingLastPathComponent(target.path);
    // A relative path would be taken from the program's working folder, and "/" has no parent to
    // be moved out of. Both are refused before any folder is opened.
    if (target.path.empty() || target.path.front() != '/' || name.empty() || name == "/") {
        return skip(writer, skippedFor(target, ruleID, CleanupProblem::protected_));
    }
    // The parent stays open from the last check to the move, so the entry checked is the entry moved
    // even when a folder of the path is swapped meanwhile.
    auto opened = platform::openFolderNoSymlinks(parentPath);
    if (!opened) return skip(writer, skippedFor(target, ruleID, cleanupProblemOf(opened.error())));
    // Lives until the function returns, so the descriptor handed to moveAndLog stays valid for the
    // whole move.
    const platform::UniqueFd parent = std::move(opened).value();
    auto problem =
        Preflight::checkInFolder(target, parent.get(), name, now, preflight.childLimit, preflight.recentChangeWindow);
    // Returned without a journal line: this code runs on the io queue, where the administrator
    // must not be called, and moveByAdministrator writes its own lines. With no administrator, the
    // same problem falls through to an ordinary skip.
    if (problem == CleanupProblem::needsAdministrator && hasAdministrator)
        return TrashAttempt{TrashAttempt::NeedsAdministrator{}};
    if (problem) return skip(writer, skippedFor(target, ruleID, *problem));
    return moveAndLog(target, ruleID, writer, trash, parent.get(), parentPath, name);
}

// Must be called from outside the io queue. It enters the queue twice, for the line before the
// move and the line after it, and makes the call that may wait for a password in between.
TrashAttempt moveByAdministrator(const TrashTarget& target, const std::string& ruleID,
                                 AdministratorTrash& administrator, JournalWriter* writer) {
    bool written = IoQueue::run([&] {
        if (!writer) return true;
        auto line = JournalLine::make(JournalLine::Event::moving, support::SystemClock::shared().now());
        // There is no open parent folder here, so the identity is taken by path. The final true
        // marks the move as the administrator's for whoever reads the journal.
        line.moving = PendingMove{target.path,
                                  target.logicalPath,
                                  ruleID,
                                  target.sizes.allocated,
                                  target.sizes.logical,
                                  FileIdentity::ofPath(target.path),
                                  true};
        return writer->write(line).has_value();
    });
    // The same rule as in moveAndLog: no line, no move, and the administrator is not even asked.
    if (!written) {
        return TrashAttempt{
            TrashAttempt::NotLogged{skippedFor(target, ruleID, CleanupProblem::failed, logNotWrittenDetail)}};
    }
    auto answer = administrator.move(target, ruleID);  // outside the queue: a password may be asked for
    if (!answer && answer.error().outcomeUnknown) {
        // The helper may have moved the item after all: no "skipped" line, which would settle the
        // "moving" line for good. The line stays open and recovery at the next launch settles it
        // from what is found (the item in place, or in a Trash folder), or leaves it unresolved.
        std::string detail = PARDLE_TR_NOOP(
            "CleanupEngine",
            "The helper didn't answer in time; whether it moved the item is settled at the next launch.");
        if (answer.error().detail) detail += " (" + *answer.error().detail + ")";
        return TrashAttempt{TrashAttempt::Skipped{skippedFor(target, ruleID, answer.error().problem, detail)}};
    }
    // Reached only when the outcome is known, so the "moving" line can now be settled one way or
    // the other.
    return IoQueue::run([&] {
        if (!answer) return skip(writer, skippedFor(target, ruleID, answer.error().problem, answer.error().detail));
        return settleTrashed(writer, TrashedItem{target.path, target.logicalPath, answer->trashPath, ruleID,
                                                 target.sizes.allocated, target.sizes.logical, answer->identity, true});
    });
}

namespace {

// The state of one run. It keeps references to the environment and the progress callback, so both
// must outlive it, as they do in the run functions below. One object serves one run: finish moves
// the report out.
struct Execution {
    const CleanupEnvironment& environment;
    std::shared_ptr<JournalWriter> writer;
    const ProgressCallback& progress;
    std::stop_token stop;
    CleanupProgress state;
    CleanupReport report;

    // The callback may be empty; the run then goes on without reporting.
    void publish() const {
        if (progress) progress(state);
    }
    // A failed journal stops the run just as a request to stop does, because further moves could
    // no longer be recorded.
    bool stopping() const { return stop.stop_requested() || report.journalFailed; }
    // Taken afresh from the report instead of added up, so progress and the final report cannot
    // drift apart.
    void recomputeBytes() { state.trashedBytes = report.trashedBytes(); }

    /// Records skipped items; unless cancelled or without a working journal, each gets its line.
    void skipItems(std::vector<SkippedItem> items) {
        // The first item decides for the whole batch, so all items passed in must share one
        // problem, as those made by itemsOf do. Cancelled items get no line, as the "finished"
        // line already tells of the cancelling.
        const bool write =
            !items.empty() && items.front().problem != CleanupProblem::cancelled && writer && !report.journalFailed;
        if (write) {
            IoQueue::run([&] {
                for (const auto& item : items) (void)writer->write(skippedLine(item));
            });
        }
        // Enters the items in the report and leaves the progress alone; a caller that counts them
        // as done has to add them itself.
        report.skipped.insert(report.skipped.end(), items.begin(), items.end());
    }

    // With from the rest of a list is taken: of 5 targets stopped at index 2, the last 3 are
    // returned.
    static std::vector<SkippedItem> itemsOf(const std::vector<TrashTarget>& targets, const std::string& ruleID,
                                            CleanupProblem problem, size_t from = 0) {
        std::vector<SkippedItem> items;
        for (size_t i = from; i < targets.size(); ++i) items.push_back(skippedFor(targets[i], ruleID, problem));
        return items;
    }

    // Works through the targets one at a time, giving each exactly one entry in the report, as
    // trashed or as skipped.
    void targetLoop(const std::vector<TrashTarget>& targets, const std::string& ruleID) {
        for (size_t i = 0; i < targets.size(); ++i) {
            // Asked between two items, so a move that has begun is always carried to its end and
            // its closing line. After a stop, the current target and all behind it are reported as
            // cancelled.
            if (stopping()) {
                report.wasCancelled = true;
                skipItems(itemsOf(targets, ruleID, CleanupProblem::cancelled, i));
                return;
            }
            const TrashTarget& target = targets[i];
            state.currentPath = target.path;
            publish();
            JournalWriter* journal = writer.get();
            const bool hasAdministrator = environment.administrator != nullptr;
            // One visit to the queue covers both check and move, so the parent folder is opened,
            // used and closed within it.
            auto attempt = IoQueue::run([&] {
                return trashItem(environment.preflight, target, ruleID, hasAdministrator, journal, *environment.trash,
                                 environment.clock->now());
            });
            // Back outside the queue, as moveByAdministrator requires. Its answer replaces the
            // attempt and is handled below like any other.
            if (std::holds_alternative<TrashAttempt::NeedsAdministrator>(attempt.value)) {
                attempt = moveByAdministrator(target, ruleID, *environment.administrator, journal);
            }
            if (auto* trashed = std::get_if<TrashAttempt::Trashed>(&attempt.value)) {
                report.trashed.push_back(trashed->item);
                // Targets that belong to no node are left out here, as there is no node to match
                // the new path with.
                if (target.node != node_model::NodeID::none) {
                    report.moved.push_back(CleanupReport::Moved{target.node, trashed->item.trashPath});
                }
                // The item stays among the trashed ones, since it did move, but the next round of
                // the loop sees the failure and stops.
                if (!trashed->logged) report.journalFailed = true;
            } else if (auto* skipped = std::get_if<TrashAttempt::Skipped>(&attempt.value)) {
                report.skipped.push_back(skipped->item);
            } else if (auto* notLogged = std::get_if<TrashAttempt::NotLogged>(&attempt.value)) {
                report.skipped.push_back(notLogged->item);
                // This item was not moved, so it counts as skipped. The failure ends the run for
                // those after it.
                report.journalFailed = true;
            }
            // Counts targets dealt with, moved or not, so that a run that is not stopped arrives
            // at its total.
            ++state.completed;
            recomputeBytes();
            publish();
        }
    }

    // Has to succeed before any item is touched. With no journal configured it succeeds without a
    // writer, and the report then has no run identifier.
    bool open(const JournalLine::Start& start, std::int64_t total) {
        if (environment.journal) {
            auto begun = IoQueue::run([&] { return environment.journal->begin(start, environment.clock->now()); });
            // A journal that is wanted but cannot be started ends the run before it begins; the
            // report then says journalFailed and nothing else.
            if (!begun) {
                report.journalFailed = true;
                return false;
            }
            writer = std::move(begun).value();
            report.runID = writer->runID();
        }
        state = CleanupProgress{0, total, 0, std::nullopt};
        publish();
        return true;
    }

    /// Runs one command step, records its outcome and writes its line.
    void runCommand(const CleanupStep& step) {
        state.currentPath = step.path;
        publish();
        // Not on the io queue, which would be blocked for as long as the tool runs. The stop token
        // goes along, so that a stop can reach a command under way.
        auto outcome = runCommandStep(step, step.isPartial(), environment, stop);
        report.commands.push_back(outcome);
        if (writer) {
            auto line = JournalLine::make(JournalLine::Event::command, environment.clock->now());
            line.command = outcome;
            bool written = IoQueue::run([&] { return writer->write(line).has_value(); });
            // The command has run and its outcome stays in the report; the failure keeps the
            // following steps from starting.
            if (!written) report.journalFailed = true;
        }
        state.completed += 1;
        recomputeBytes();
        publish();
    }

    /// Skips a command step with the problem (one unit of work).
    void skipCommand(const CleanupStep& step, CleanupProblem problem) {
        skipItems(
            {SkippedItem{step.path, step.logicalPath, step.rule->id, step.sizes.allocated, problem, std::nullopt}});
        if (problem != CleanupProblem::cancelled) {
            state.completed += 1;
            recomputeBytes();
            publish();
        }
    }

    // Closes the run. A "finished" line that fails changes nothing in the report, as nothing is
    // left to stop. Without that line the record has no end date and reads as an unfinished run.
    CleanupReport finish() {
        if (writer) {
            auto line = JournalLine::make(JournalLine::Event::finished, environment.clock->now());
            line.finish = JournalLine::Finish{report.wasCancelled};
            IoQueue::run([&] { (void)writer->write(line); });
        }
        state.currentPath.reset();
        publish();
        // Comes after the "finished" line, so the run holds its lock until its last word is
        // written.
        IoQueue::run([&] { writer.reset(); });  // closes the journal and drops its lock
        return std::move(report);
    }
};

}  // namespace

CleanupReport run(const std::vector<CleanupStep>& steps, const CleanupEnvironment& environment,
                  const ProgressCallback& progress, std::stop_token stop) {
    // The writer starts as null and is set by open if there is a journal.
    Execution exec{environment, nullptr, progress, stop, {}, {}};
    JournalLine::Start start{CleanupKind::cleanup, environment.source, itemCount(steps), plannedSizes(steps).allocated,
                             std::nullopt};
    if (!exec.open(start, itemCount(steps))) return std::move(exec.report);

    for (const auto& step : steps) {
        const bool isCommand = step.isCommand();
        // Goes on through the remaining steps instead of leaving the loop, so that everything
        // planned appears in the report, as cancelled if it was not done.
        if (exec.stopping()) {
            exec.report.wasCancelled = true;
            if (isCommand) {
                exec.skipCommand(step, CleanupProblem::cancelled);
            } else {
                exec.skipItems(Execution::itemsOf(step.targets(), step.rule->id, CleanupProblem::cancelled));
            }
            continue;
        }
        // Asked right before each step and not once at the start, because the application may be
        // opened or closed while earlier steps run.
        if (auto app = step.appToQuit(); app && environment.isAppRunning && environment.isAppRunning(*app)) {
            if (isCommand) {
                exec.skipCommand(step, CleanupProblem::appRunning);
            } else {
                exec.skipItems(Execution::itemsOf(step.targets(), step.rule->id, CleanupProblem::appRunning));
                // Adds what skipItems leaves out: a step with 3 targets moves the progress on by
                // 3.
                exec.state.completed += static_cast<std::int64_t>(step.targets().size());
                exec.recomputeBytes();
                exec.publish();
            }
            continue;
        }
        if (isCommand) {
            exec.runCommand(step);
            continue;
        }
        exec.targetLoop(step.targets(), step.rule->id);
    }
    return exec.finish();
}

// The same run without commands after the groups.
CleanupReport runGroups(const std::vector<TrashGroup>& groups, CleanupKind kind,
                        const std::optional<std::string>& subject, const CleanupEnvironment& environment,
                        const ProgressCallback& progress, std::stop_token stop) {
    return runGroups(groups, kind, subject, environment, progress, stop, {});
}

CleanupReport runGroups(const std::vector<TrashGroup>& groups, CleanupKind kind,
                        const std::optional<std::string>& subject, const CleanupEnvironment& environment,
                        const ProgressCallback& progress, std::stop_token stop,
                        const std::vector<CleanupStep>& commands) {
    Execution exec{environment, nullptr, progress, stop, {}, {}};
    // Each command is one unit of work and so is each target: 2 commands with groups of 3 and 4
    // targets make a total of 9.
    std::int64_t total = static_cast<std::int64_t>(commands.size());
    std::uint64_t planned = 0;
    for (const auto& group : groups) {
        total += static_cast<std::int64_t>(group.targets.size());
        for (const auto& target : group.targets) planned += target.sizes.allocated;
    }
    bool appWasRunning = false;
    if (!exec.open(JournalLine::Start{kind, environment.source, total, planned, subject}, total)) {
        return std::move(exec.report);
    }
    for (const auto& group : groups) {
        if (exec.stopping()) {
            exec.report.wasCancelled = true;
            exec.skipItems(Execution::itemsOf(group.targets, group.id, CleanupProblem::cancelled));
            continue;
        }
        if (group.appToQuit && environment.isAppRunning && environment.isAppRunning(*group.appToQuit)) {
            // Stays set once one group has met its application running, and then holds back all
            // the commands, not just some of them.
            appWasRunning = true;
            exec.skipItems(Execution::itemsOf(group.targets, group.id, CleanupProblem::appRunning));
            exec.state.completed += static_cast<std::int64_t>(group.targets.size());
            exec.recomputeBytes();
            exec.publish();
            continue;
        }
        exec.targetLoop(group.targets, group.id);
    }
    // The commands follow in the same journal: not after a stop or a failed journal, nor while the
    // application they remove still runs.
    for (const auto& step : commands) {
        // The stop is asked for before the application, so after a stop the commands read as
        // cancelled even when the application was running too.
        if (exec.stopping()) {
            exec.report.wasCancelled = true;
            exec.skipCommand(step, CleanupProblem::cancelled);
        } else if (appWasRunning) {
            exec.skipCommand(step, CleanupProblem::appRunning);
        } else {
            exec.runCommand(step);
        }
    }
    return exec.finish();
}

}  // namespace cleanup::CleanupRunner

namespace cleanup {

// Includes items that were moved but whose line could not be written, as they are in the Trash all
// the same.
std::uint64_t CleanupReport::trashedBytes() const {
    std::uint64_t sum = 0;
    for (const auto& item : trashed) sum = saturatingAdd(sum, item.bytes);
    return sum;
}

// Kept apart from trashedBytes: the two are different sums, space freed by tools and space taken
// by items now in the Trash.
std::uint64_t CleanupReport::commandFreedBytes() const {
    std::uint64_t sum = 0;
    for (const auto& outcome : commands) sum = saturatingAdd(sum, outcome.freedBytes());
    return sum;
}

}  // namespace cleanup
