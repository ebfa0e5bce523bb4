/*
 * Turns recorded runs into the texts, flags and rows that the history list and the detail of one
 * run show. It keeps no state: each function works from the run, selection and results it is
 * given, so its answers are only as fresh as those. Items are identified by their path in the
 * Trash, and what can be put back comes from the run's own list of items still there. The button
 * title and the choice of items follow the same rule, so they must change together.
 */
#include "app/model/CleanupHistoryPresenter.h"

#include <QDateTime>
#include <QLocale>
#include <algorithm>

#include "app-evidence/LeftoverFolder.h"
#include "app/model/CleanupWording.h"
#include "app/model/Labels.h"
#include "uninstaller/UninstallPlanner.h"

namespace app {

using cleanup::CleanupKind;
using cleanup::CleanupProblem;

// Tells an uninstall that took the application itself from one that took only its files, which
// decides the wording. A path counts when it ends in ".app", compared case-sensitively, and its
// leftover kind is other, so an ".app" name of another leftover kind doesn't count. A run that
// moved nothing gives false.
bool removedApp(const HistoryRun& run) {
    return std::any_of(run.record.trashed.begin(), run.record.trashed.end(), [](const cleanup::TrashedItem& item) {
        return item.logicalPath.ends_with(".app") &&
               app_evidence::LeftoverFolder::kindOfPath(item.logicalPath) == app_evidence::LeftoverKind::other;
    });
}

std::vector<cleanup::CommandOutcome> ranCommands(const cleanup::CleanupRecord& record) {
    std::vector<cleanup::CommandOutcome> out;
    // A command without a problem differs from both values and is kept. One that failed for
    // another reason is kept too, so its problem can be shown.
    for (const auto& command : record.commands)
        if (command.problem != CleanupProblem::toolNotFound && command.problem != CleanupProblem::protected_)
            out.push_back(command);
    return out;
}

std::optional<std::string> runDateText(const cleanup::CleanupRecord& record) {
    if (!record.startedAt) return std::nullopt;
    // Seconds become milliseconds and the cast drops the rest, so 1.5 seconds gives 1500.
    // QDateTime then yields the date and time in the local time zone.
    const auto when = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(record.startedAt->unixTime() * 1000.0));
    const QLocale locale;
    return (locale.toString(when.date(), QLocale::ShortFormat) + QStringLiteral(", ") +
            locale.toString(when.time(), QLocale::ShortFormat))
        .toStdString();
}

namespace {

// The fallback has to read well inside the sentences, as in "Uninstalled an app: ".
std::string subjectOf(const cleanup::CleanupRecord& record) {
    return record.subject ? *record.subject : std::string("an app");
}

std::string items(std::size_t count) {
    return counted(static_cast<std::int64_t>(count), "item", "items");
}

}  // namespace

HistoryRowText HistoryRowText::make(const HistoryRun& run) {
    const auto& record = run.record;
    HistoryRowText row;
    row.date = runDateText(record).value_or("Unknown date");
    switch (record.kind) {
        case CleanupKind::cleanup:
            // Counts what the run moved at the time, so putting items back later doesn't change
            // the summary.
            row.summary = items(record.trashed.size()) + ", " + formatBytes(record.trashedBytes());
            if (!record.commands.empty())
                row.summary +=
                    " \u00B7 " + counted(static_cast<std::int64_t>(record.commands.size()), "command", "commands");
            break;
        case CleanupKind::emptyTrash:
            // A record of this kind may lack its totals; it then reads as 0 items.
            row.summary =
                "Emptied the Trash: " + counted(record.emptied ? record.emptied->itemCount : 0, "item", "items");
            break;
        case CleanupKind::uninstall:
            row.summary = fill(removedApp(run) ? "Uninstalled %@: " : "Files of %@: ", {subjectOf(record)}) +
                          items(record.trashed.size()) + ", " + formatBytes(record.trashedBytes());
            break;
    }
    return row;
}

// Keeps the selection across a reload when the run is still listed, else falls back to the first
// one. With runs c, b and a, a selected b stays, while a vanished x becomes c. Only an empty
// history gives no selection.
std::optional<std::string> keptSelection(const std::optional<std::string>& selected,
                                         const std::vector<HistoryRun>& history) {
    if (selected &&
        std::any_of(history.begin(), history.end(), [&](const HistoryRun& run) { return run.id() == *selected; }))
        return selected;
    if (history.empty()) return std::nullopt;
    return history.front().id();
}

std::string_view itemStateTitle(HistoryRun::ItemState state) {
    switch (state) {
        case HistoryRun::ItemState::inTrash:
            return "In the Trash";
        case HistoryRun::ItemState::putBack:
            return "Put back";
        case HistoryRun::ItemState::noLongerInTrash:
            return "No longer in the Trash";
    }
    // Reached only for a value outside the enumerators. Without a default case the compiler can
    // warn when a new state has no title.
    return "";
}

HistoryDetailPresentation HistoryDetailPresentation::make(
    const HistoryRun& run, const std::set<std::string>& selection,
    const std::optional<std::vector<cleanup::PutBack::Result>>& results, const HistoryBusy& busy,
    const std::string& appName) {
    const auto& record = run.record;
    HistoryDetailPresentation out;
    out.isEmptyTrash = record.kind == CleanupKind::emptyTrash;
    const std::string date = runDateText(record).value_or("");
    switch (record.kind) {
        case CleanupKind::cleanup:
            out.title = fill("Cleanup, %@", {date});
            break;
        case CleanupKind::emptyTrash:
            out.title = fill("Emptied the Trash, %@", {date});
            break;
        case CleanupKind::uninstall:
            out.title =
                fill(removedApp(run) ? "Uninstalled %@, %@" : "Removed files of %@, %@", {subjectOf(record), date});
            break;
    }
    // Taken once, so the count, the button's title and whether it is enabled agree with each
    // other.
    const auto restorable = run.itemsStillInTrash();
    if (!out.isEmptyTrash) out.stillInTrash = items(restorable.size()) + " still in the Trash.";
    const auto commands = ranCommands(record);
    if (!commands.empty())
        out.commandsButton = counted(static_cast<std::int64_t>(commands.size()), "Tool Command", "Tool Commands") + "…";
    if (!record.isFinished())
        out.stoppedNote = record.kind == CleanupKind::uninstall
                              ? "This uninstall stopped unexpectedly. Everything it moved is listed."
                              : "This cleanup stopped unexpectedly. Everything it moved is listed.";
    if (!record.interrupted.empty())
        out.interruptedNote = items(record.interrupted.size()) +
                              " it was moving couldn't be found again. It's most likely in the Trash; " + appName +
                              " finds it there at the next launch.";
    if (results) {
        // Only the restored outcome counts, measured against all results: 3 restored out of 5
        // gives "Put back 3 items of 5."
        const auto restored = std::count_if(results->begin(), results->end(), [](const auto& result) {
            return result.outcome == cleanup::PutBackOutcome::restored;
        });
        out.resultsLine = "Put back " + counted(restored, "item", "items") + " of " +
                          std::to_string(static_cast<std::int64_t>(results->size())) + ".";
    }
    // The selection may hold paths that can't be put back any more. Such paths don't count, so the
    // title says "Selected" exactly when chosenOrAll would return a chosen subset.
    const bool anyChosen = std::any_of(restorable.begin(), restorable.end(),
                                       [&](const auto& item) { return selection.contains(item.trashPath); });
    out.putBackTitle = anyChosen ? "Put Back Selected" : "Put Back All";
    out.putBackEnabled = !restorable.empty() && !busy.any();
    if (out.isEmptyTrash && record.emptied) {
        const QLocale locale;
        out.totals.emplace_back("Items erased",
                                locale.toString(static_cast<qlonglong>(record.emptied->itemCount)).toStdString());
        out.totals.emplace_back("Space freed", formatBytes(record.emptied->bytes));
        // The line for items left behind appears only from one failure on, so a complete run
        // doesn't show a zero.
        if (record.emptied->failedCount >= 1)
            out.totals.emplace_back("Left in the Trash",
                                    locale.toString(static_cast<qlonglong>(record.emptied->failedCount)).toStdString());
    }
    return out;
}

std::vector<HistoryItemRow> historyItems(const HistoryRun& run, const RuleTitles& ruleTitle) {
    std::vector<HistoryItemRow> rows;
    rows.reserve(run.record.trashed.size());
    const auto remaining = run.record.remainingTrashed();
    // A set of paths spares a search through the remaining items for each row.
    std::set<std::string> remainingPaths;
    for (const auto& item : remaining) remainingPaths.insert(item.trashPath);
    for (const auto& item : run.record.trashed) {
        HistoryItemRow row;
        row.trashPath = item.trashPath;
        // A rule id that yields a bundle identifier marks an uninstaller's item, which is titled
        // by its original path. Other items use the title lookup, or the bare rule id when no
        // lookup was passed.
        if (uninstaller::UninstallPlanner::bundleIDFromItemID(item.ruleID))
            row.title = leftoverTitle(item.logicalPath);
        else
            row.title = ruleTitle ? ruleTitle(item.ruleID) : item.ruleID;
        row.path = item.logicalPath;
        row.size = formatBytes(item.bytes);
        row.state = run.itemState(item);
        row.stateTitle = std::string(itemStateTitle(row.state));
        // Both must hold: the record still counts the item as remaining, and it was found in the
        // Trash when the run was loaded. This is the test itemsStillInTrash makes.
        row.restorable = remainingPaths.contains(item.trashPath) && run.stillInTrash.contains(item.trashPath);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<cleanup::TrashedItem> restorableAmong(const HistoryRun& run, const std::set<std::string>& trashPaths) {
    std::vector<cleanup::TrashedItem> out;
    // The list is a temporary that lives until the loop ends, so its items can be moved out
    // without touching the run. Paths that are no longer restorable drop out here.
    for (auto& item : run.itemsStillInTrash())
        if (trashPaths.contains(item.trashPath)) out.push_back(std::move(item));
    return out;
}

std::vector<cleanup::TrashedItem> chosenOrAll(const HistoryRun& run, const std::set<std::string>& selection) {
    auto chosen = restorableAmong(run, selection);
    // An empty selection and one made only of stale paths both mean everything that is still in
    // the Trash.
    return chosen.empty() ? run.itemsStillInTrash() : chosen;
}

std::vector<HistoryCommandRow> historyCommandRows(const std::vector<cleanup::CommandOutcome>& commands,
                                                  const RuleTitles& ruleTitle) {
    std::vector<HistoryCommandRow> rows;
    for (const auto& command : commands) {
        HistoryCommandRow row;
        // The title recorded with the command wins, then the lookup, then the bare rule id.
        row.title = command.title ? *command.title : (ruleTitle ? ruleTitle(command.ruleID) : command.ruleID);
        row.command = commandLine(command.argv);
        // A problem takes the place of the freed amount, so a failed command never shows a size.
        row.value = command.problem ? std::string(problemTitle(*command.problem))
                                    : fill("Freed %@", {formatBytes(command.freedBytes())});
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace app
