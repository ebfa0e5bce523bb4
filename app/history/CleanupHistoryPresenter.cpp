/*
 * Turns the records of past cleanups, emptied Trashes and uninstalls into the texts and flags that
 * the history list and its detail show. HistoryRowText makes the line of a run,
 * HistoryDetailPresentation its heading, notes and buttons, and HistoryItems the rows of its items
 * one at a time. Whether an item can be put back always comes down to its state in the run being
 * "in the Trash". The label of the put-back button and the choice made by chosenOrAll follow the
 * same rule, so they have to change together.
 */
#include "app/history/CleanupHistoryPresenter.h"

#include <QLocale>
#include <algorithm>

#include "app-evidence/LeftoverFolder.h"
#include "app/core/CleanupWording.h"
#include "app/core/Labels.h"
#include "app/history/HistoryCalendar.h"
#include "support/Translation.h"
#include "uninstaller/UninstallPlanner.h"

namespace app {

using cleanup::CleanupKind;
using cleanup::CleanupProblem;
using support::trFormat;
using support::trText;

// One matching item is enough. The path must end in ".app", in lower case, and must not lie in a
// folder that kindOfPath knows as a kind of leftover. The result only chooses between the wordings
// for an uninstalled app and for files of an app.
bool removedApp(const HistoryRun& run) {
    return std::any_of(run.record.trashed.begin(), run.record.trashed.end(), [](const cleanup::TrashedItem& item) {
        return item.logicalPath.ends_with(".app") &&
               app_evidence::LeftoverFolder::kindOfPath(item.logicalPath) == app_evidence::LeftoverKind::other;
    });
}

// Leaves out the commands that never started, because their tool was missing or they were
// protected. Commands that failed in another way stay, and so do those without a problem, as an
// empty optional differs from both values. The order is kept.
std::vector<cleanup::CommandOutcome> ranCommands(const cleanup::CleanupRecord& record) {
    std::vector<cleanup::CommandOutcome> out;
    for (const auto& command : record.commands)
        if (command.problem != CleanupProblem::toolNotFound && command.problem != CleanupProblem::protected_)
            out.push_back(command);
    return out;
}

// Gives nothing for a record without a start time, and each caller picks its own substitute. The
// calendar is made at the first call and kept for as long as the program runs.
std::optional<std::string> runDateText(const cleanup::CleanupRecord& record) {
    if (!record.startedAt) return std::nullopt;
    // In the style What Changed writes its dates in: one calendar for both history pages.
    static const HistoryCalendar calendar = HistoryCalendar::current();
    return calendar.dateAndTime(*record.startedAt);
}

namespace {

std::int64_t countOf(std::size_t count) {
    return static_cast<std::int64_t>(count);
}

/// The summary of an uninstall's row: by the app's name when the record has one.
std::string uninstallSummary(const HistoryRun& run) {
    const auto& record = run.record;
    const auto count = countOf(record.trashed.size());
    const auto size = formatBytes(record.trashedBytes());
    // The wording depends on two things: whether the app's name is known, and whether the app
    // itself was among the items. For an app named Foo and three items this gives "Uninstalled
    // Foo: 3 items" or "Files of Foo: 3 items", followed by the size.
    if (record.subject) {
        if (removedApp(run))
            return trFormat("History", "Uninstalled {0}: {1, plural, one {# item} other {# items}}, {2}")(
                *record.subject, count, size);
        return trFormat("History", "Files of {0}: {1, plural, one {# item} other {# items}}, {2}")(*record.subject,
                                                                                                   count, size);
    }
    if (removedApp(run))
        return trFormat("History", "Uninstalled an app: {0, plural, one {# item} other {# items}}, {1}")(count, size);
    return trFormat("History", "Files of an app: {0, plural, one {# item} other {# items}}, {1}")(count, size);
}

/// The heading of an uninstall's detail: by the app's name when the record has one.
std::string uninstallTitle(const HistoryRun& run, const std::string& date) {
    const auto& record = run.record;
    if (record.subject) {
        if (removedApp(run)) return trFormat("History", "Uninstalled {0}, {1}")(*record.subject, date);
        return trFormat("History", "Removed files of {0}, {1}")(*record.subject, date);
    }
    if (removedApp(run)) return trFormat("History", "Uninstalled an app, {0}")(date);
    return trFormat("History", "Removed files of an app, {0}")(date);
}

}  // namespace

HistoryRowText HistoryRowText::make(const HistoryRun& run) {
    const auto& record = run.record;
    HistoryRowText row;
    row.date = runDateText(record).value_or(trText("History", "Unknown date"));
    switch (record.kind) {
        case CleanupKind::cleanup:
            // All recorded commands are counted here, also those that never started, while the
            // button in the detail counts only those from ranCommands. With three commands, one of
            // them lacking its tool, the row says 3 and the button 2.
            if (record.commands.empty())
                row.summary = trFormat("History", "{0, plural, one {# item} other {# items}}, {1}")(
                    countOf(record.trashed.size()), formatBytes(record.trashedBytes()));
            else
                row.summary = trFormat("History",
                                       "{0, plural, one {# item} other {# items}}, {1} \u00B7 {2, plural, one {# "
                                       "command} other {# commands}}")(countOf(record.trashed.size()),
                                                                       formatBytes(record.trashedBytes()),
                                                                       countOf(record.commands.size()));
            break;
        case CleanupKind::emptyTrash:
            // A record that holds no result of the emptying is shown with zero items.
            row.summary = trFormat("History", "Emptied the Trash: {0, plural, one {# item} other {# items}}")(
                record.emptied ? record.emptied->itemCount : 0);
            break;
        case CleanupKind::uninstall:
            row.summary = uninstallSummary(run);
            break;
    }
    return row;
}

// Keeps the selection as long as its run is still in the history, and otherwise falls back to the
// first run. With runs a and b and b selected, b stays; once b is gone, a is selected. An empty
// history selects nothing.
std::optional<std::string> keptSelection(const std::optional<std::string>& selected,
                                         const std::vector<HistoryRun>& history) {
    if (selected &&
        std::any_of(history.begin(), history.end(), [&](const HistoryRun& run) { return run.id() == *selected; }))
        return selected;
    if (history.empty()) return std::nullopt;
    return history.front().id();
}

std::string itemStateTitle(HistoryRun::ItemState state) {
    switch (state) {
        case HistoryRun::ItemState::inTrash:
            return trText("History", "In the Trash");
        case HistoryRun::ItemState::putBack:
            return trText("History", "Put back");
        case HistoryRun::ItemState::noLongerInTrash:
            return trText("History", "No longer in the Trash");
    }
    // Reached only by a value outside the enumeration, since each state returns above.
    return {};
}

// Builds the whole detail from its arguments, so it has to be made again whenever the selection,
// the results or the busy state changes. The selection holds paths in the Trash, not the items'
// original paths.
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
            out.title = trFormat("History", "Cleanup, {0}")(date);
            break;
        case CleanupKind::emptyTrash:
            out.title = trFormat("History", "Emptied the Trash, {0}")(date);
            break;
        case CleanupKind::uninstall:
            out.title = uninstallTitle(run, date);
            break;
    }
    // The restorable items are those in the Trash: counted, and matched with the selection, without
    // copying them (a run may hold many).
    std::size_t restorable = 0;
    bool anyChosen = false;
    // Only items still in the Trash are matched with the selection, so a chosen path that has
    // since been put back doesn't count. If A and B are chosen and only B is left, anyChosen is
    // true because of B; if only A was chosen, it stays false.
    for (const auto& item : record.trashed) {
        if (run.itemState(item) != HistoryRun::ItemState::inTrash) continue;
        ++restorable;
        anyChosen = anyChosen || (!selection.empty() && selection.contains(item.trashPath));
    }
    if (!out.isEmptyTrash)
        out.stillInTrash =
            trFormat("History", "{0, plural, one {# item} other {# items}} still in the Trash.")(countOf(restorable));
    const auto commands = ranCommands(record);
    if (!commands.empty())
        out.commandsButton = trFormat(
            "History", "{0, plural, one {# Tool Command…} other {# Tool Commands…}}")(countOf(commands.size()));
    // This note and the next are independent: an unfinished record gets the first, a record with
    // interrupted items the second, and one run can show both.
    if (!record.isFinished())
        out.stoppedNote = record.kind == CleanupKind::uninstall
                              ? trText("History", "This uninstall stopped unexpectedly. Everything it moved is listed.")
                              : trText("History", "This cleanup stopped unexpectedly. Everything it moved is listed.");
    if (!record.interrupted.empty())
        out.interruptedNote = trFormat("History",
                                       "{0, plural, one {# item} other {# items}} it was moving couldn't be found "
                                       "again. It's most likely in the Trash; {1} finds it there at the next launch.")(
            countOf(record.interrupted.size()), appName);
    // No results means that there is no line at all. With three results of which two were
    // restored, the line reads "Put back 2 items of 3."
    if (results) {
        const auto restored = std::count_if(results->begin(), results->end(), [](const auto& result) {
            return result.outcome == cleanup::PutBackOutcome::restored;
        });
        out.resultsLine = trFormat("History", "Put back {0, plural, one {# item} other {# items}} of {1}.")(
            static_cast<std::int64_t>(restored), countOf(results->size()));
    }
    // The label tells what chosenOrAll will return: the chosen items if at least one is still
    // restorable, otherwise all of them.
    out.putBackTitle = anyChosen ? trText("History", "Put Back Selected") : trText("History", "Put Back All");
    // The button needs something left to restore and no other work going on, so it is off for a
    // run whose items have all left the Trash.
    out.putBackEnabled = restorable > 0 && !busy.any();
    if (out.isEmptyTrash && record.emptied) {
        // The plain counts are written with the digits and grouping of the default locale. The row
        // for items left behind appears only if at least one failed.
        const QLocale locale;
        out.totals.emplace_back(trText("History", "Items erased"),
                                locale.toString(static_cast<qlonglong>(record.emptied->itemCount)).toStdString());
        out.totals.emplace_back(trText("History", "Space freed"), formatBytes(record.emptied->bytes));
        if (record.emptied->failedCount >= 1)
            out.totals.emplace_back(trText("History", "Left in the Trash"),
                                    locale.toString(static_cast<qlonglong>(record.emptied->failedCount)).toStdString());
    }
    return out;
}

// Shares ownership of the run, so rows can still be made after the caller has let go of it.
HistoryItems::HistoryItems(std::shared_ptr<const HistoryRun> run, RuleTitles ruleTitle)
    : run_(std::move(run)), ruleTitle_(std::move(ruleTitle)) {}

std::string HistoryItems::title(std::size_t row) const {
    const auto& trashed = item(row);
    // An uninstall's items are named by the folder they were found in; the others by their rule.
    if (uninstaller::UninstallPlanner::bundleIDFromItemID(trashed.ruleID)) return leftoverTitle(trashed.logicalPath);
    // Each rule's title is asked for once and then kept: 500 items from three rules make three
    // calls. Without a title function the rule's ID stands in. The cache is filled from a const
    // method and has no lock here, so one object shouldn't be used from two threads at once.
    auto found = ruleTitles_.find(trashed.ruleID);
    if (found == ruleTitles_.end())
        found = ruleTitles_.emplace(trashed.ruleID, ruleTitle_ ? ruleTitle_(trashed.ruleID) : trashed.ruleID).first;
    return found->second;
}

HistoryItemRow HistoryItems::row(std::size_t index) const {
    const auto& trashed = item(index);
    HistoryItemRow row;
    row.trashPath = trashed.trashPath;
    row.title = title(index);
    row.path = trashed.logicalPath;
    row.size = formatBytes(trashed.bytes);
    row.state = state(index);
    row.stateTitle = itemStateTitle(row.state);
    // The restorable items are exactly those in the Trash.
    row.restorable = row.state == HistoryRun::ItemState::inTrash;
    return row;
}

// Makes all the rows at once, from a copy of the run. A single HistoryItems serves the whole loop
// so that its kept titles are shared between the rows.
std::vector<HistoryItemRow> historyItems(const HistoryRun& run, const RuleTitles& ruleTitle) {
    const HistoryItems items(std::make_shared<const HistoryRun>(run), ruleTitle);
    std::vector<HistoryItemRow> rows;
    rows.reserve(items.count());
    for (std::size_t i = 0; i < items.count(); ++i) rows.push_back(items.row(i));
    return rows;
}

// Starts from what is still in the Trash, so paths that are no longer there are passed over
// silently. The result keeps the run's order, not that of the set.
std::vector<cleanup::TrashedItem> restorableAmong(const HistoryRun& run, const std::set<std::string>& trashPaths) {
    std::vector<cleanup::TrashedItem> out;
    for (auto& item : run.itemsStillInTrash())
        if (trashPaths.contains(item.trashPath)) out.push_back(std::move(item));
    return out;
}

// An empty result stands for "nothing chosen", so a selection whose items have all left the Trash
// gives every remaining item, just like no selection.
std::vector<cleanup::TrashedItem> chosenOrAll(const HistoryRun& run, const std::set<std::string>& selection) {
    auto chosen = restorableAmong(run, selection);
    return chosen.empty() ? run.itemsStillInTrash() : chosen;
}

// Makes a row for each command it is given and filters nothing; leaving out those that never
// started is up to the caller.
std::vector<HistoryCommandRow> historyCommandRows(const std::vector<cleanup::CommandOutcome>& commands,
                                                  const RuleTitles& ruleTitle) {
    std::vector<HistoryCommandRow> rows;
    for (const auto& command : commands) {
        HistoryCommandRow row;
        // The command's own title comes first, then the one the title function gives for its rule,
        // and the bare rule ID when there is no function.
        row.title = command.title ? *command.title : (ruleTitle ? ruleTitle(command.ruleID) : command.ruleID);
        row.command = commandLine(command.argv);
        // A command with a problem shows only that problem, even if it freed some space.
        row.value = command.problem ? std::string(problemTitle(*command.problem))
                                    : trFormat("History", "Freed {0}")(formatBytes(command.freedBytes()));
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace app
