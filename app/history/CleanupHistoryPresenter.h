#pragma once
// What the Cleanup History window shows, decided without widgets: each run's row (date and a
// summary by kind), the selection kept across reloads, and the detail of a run (its heading, notes,
// the Put Back button, the state of each item, the totals of an emptied Trash and the tool
// commands that ran).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/cleanup/CleanupReview.h"

namespace app {

using RuleTitles = std::function<std::string(const std::string& ruleID)>;

/// The run moved an application bundle itself: a trashed item whose logical path ends in ".app"
/// and lies in no known leftover folder.
bool removedApp(const HistoryRun& run);
/// The record's commands except those whose tool was missing or whose place is never touched.
std::vector<cleanup::CommandOutcome> ranCommands(const cleanup::CleanupRecord& record);
/// The start date in the locale's short date and time forms; none without a start date.
std::optional<std::string> runDateText(const cleanup::CleanupRecord& record);

struct HistoryRowText {
    std::string date;
    std::string summary;
    static HistoryRowText make(const HistoryRun& run);
    friend bool operator==(const HistoryRowText&, const HistoryRowText&) = default;
};

/// The run to show after the history changed: the selected one while it is listed, else the newest.
std::optional<std::string> keptSelection(const std::optional<std::string>& selected,
                                         const std::vector<HistoryRun>& history);

/// What keeps Put Back waiting: another move, put back, emptying, an open review or a scan update.
struct HistoryBusy {
    bool movingItems = false;
    bool puttingBack = false;
    bool emptyingTrash = false;
    bool pendingReview = false;
    bool updatingScan = false;
    bool any() const { return movingItems || puttingBack || emptyingTrash || pendingReview || updatingScan; }
};

struct HistoryItemRow {
    std::string trashPath;
    std::string title;
    std::string path;
    std::string size;
    HistoryRun::ItemState state = HistoryRun::ItemState::inTrash;
    std::string stateTitle;
    bool restorable = false;
};

struct HistoryCommandRow {
    std::string title;
    std::string command;
    std::string value;
};

struct HistoryDetailPresentation {
    std::string title;
    bool isEmptyTrash = false;
    std::optional<std::string> stillInTrash;
    std::optional<std::string> commandsButton;
    std::optional<std::string> stoppedNote;
    std::optional<std::string> interruptedNote;
    std::optional<std::string> resultsLine;
    std::string putBackTitle;
    bool putBackEnabled = false;
    /// The totals of an emptied Trash, as label and value.
    std::vector<std::pair<std::string, std::string>> totals;

    static HistoryDetailPresentation make(const HistoryRun& run, const std::set<std::string>& selection,
                                          const std::optional<std::vector<cleanup::PutBack::Result>>& results,
                                          const HistoryBusy& busy, const std::string& appName);
};

/// "In the Trash", "Put back" or "No longer in the Trash".
std::string itemStateTitle(HistoryRun::ItemState state);

/// The trashed items of one run, in journal order, as the table asks for them: a row is made only
/// when asked for, and each rule's title is looked up once for the run (a run of many items has
/// few rules).
class HistoryItems {
public:
    HistoryItems() = default;
    HistoryItems(std::shared_ptr<const HistoryRun> run, RuleTitles ruleTitle);

    std::size_t count() const { return run_ ? run_->record.trashed.size() : 0; }
    const cleanup::TrashedItem& item(std::size_t row) const { return run_->record.trashed[row]; }
    /// The item's title: the leftover kind for an uninstall's item, else its rule's title.
    std::string title(std::size_t row) const;
    HistoryRun::ItemState state(std::size_t row) const { return run_->itemState(item(row)); }
    HistoryItemRow row(std::size_t row) const;

private:
    std::shared_ptr<const HistoryRun> run_;
    RuleTitles ruleTitle_;
    mutable std::map<std::string, std::string, std::less<>> ruleTitles_;  ///< by rule id, filled as asked
};

/// Every trashed item of the run, in journal order, as the table shows it.
std::vector<HistoryItemRow> historyItems(const HistoryRun& run, const RuleTitles& ruleTitle);
/// The restorable items among the chosen trash paths; all restorable items when none is chosen.
std::vector<cleanup::TrashedItem> chosenOrAll(const HistoryRun& run, const std::set<std::string>& selection);
/// The restorable items among the given trash paths (the targets of the context menu).
std::vector<cleanup::TrashedItem> restorableAmong(const HistoryRun& run, const std::set<std::string>& trashPaths);
/// The rows of the commands popover.
std::vector<HistoryCommandRow> historyCommandRows(const std::vector<cleanup::CommandOutcome>& commands,
                                                  const RuleTitles& ruleTitle);

}  // namespace app
