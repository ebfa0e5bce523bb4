#pragma once
// What the running and result views of a cleanup show, decided without widgets: the progress with
// its labels and current path, the result's header lines, the tool commands that ran with their
// status, the items left alone grouped by problem, how many items were not reached before a stop,
// and the outcome of a put back. The uninstall result reuses the left-alone groups and the put-back
// section.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/cleanup/ReviewSheetPresenter.h"
#include "cleanup/restore/PutBack.h"
#include "cleanup/run/CleanupRun.h"
#include "rules/PathContext.h"
#include "support/Translation.h"

namespace app {

struct RunningPresentation {
    std::string title = support::trText("Cleanup", "Cleaning Up…");
    /// completed / total; a full bar (1) when total is 0.
    double fraction = 1;
    std::string label;
    std::string valueLabel;
    std::optional<std::string> path;

    /// `context`: the document's path context (the home reads "~"); none shows the path unchanged.
    static RunningPresentation make(const std::optional<cleanup::CleanupProgress>& progress,
                                    const rules::PathContext* context);
    friend bool operator==(const RunningPresentation&, const RunningPresentation&) = default;
};

struct CommandResultText {
    std::string title;
    std::string path;
    std::string command;
    std::optional<std::string> problemDetail;
    std::string value;
    /// The value is a problem's label (secondary style).
    bool valueIsProblem = false;
    std::string tooltip;
    friend bool operator==(const CommandResultText&, const CommandResultText&) = default;
};

/// One group of items left alone: the problem's label with the count, its sentence, the paths.
struct SkippedGroupText {
    cleanup::CleanupProblem problem = cleanup::CleanupProblem::failed;
    std::string label;
    std::string detail;
    std::vector<std::string> paths;
    friend bool operator==(const SkippedGroupText&, const SkippedGroupText&) = default;
};

struct PutBackSectionText {
    std::string summary;
    /// The items that did not come back: their logical path and the outcome's label.
    std::vector<std::pair<std::string, std::string>> stayed;
    friend bool operator==(const PutBackSectionText&, const PutBackSectionText&) = default;
};

/// The items grouped by problem, the groups by the problem's string value.
std::vector<SkippedGroupText> skippedGroups(const std::vector<cleanup::SkippedItem>& skipped);
/// "Put back N items of M." and the rows of what stayed.
PutBackSectionText putBackSection(const std::vector<cleanup::PutBack::Result>& results);
/// The status of a command that ran: Docker's own figure, "Freed %@", "Nothing to free" or "Done".
CommandResultText commandResult(const cleanup::CommandOutcome& outcome,
                                const std::function<std::string(const std::string&)>& ruleTitle);

struct CleanupResultPresentation {
    std::string title;
    /// The moved line (with the Trash symbol) or "Nothing was removed." (without).
    std::optional<HeaderLine> moved;
    std::optional<HeaderLine> commandsLine;
    std::optional<std::string> unreached;
    std::optional<std::string> trashNote;
    std::optional<std::string> journalNote;

    std::optional<PutBackSectionText> putBack;
    std::vector<CommandResultText> commands;
    std::vector<SkippedGroupText> leftAlone;

    static CleanupResultPresentation make(const std::optional<std::vector<cleanup::PutBack::Result>>& putBack,
                                          const cleanup::CleanupReport& report,
                                          const std::function<std::string(const std::string&)>& ruleTitle);
    friend bool operator==(const CleanupResultPresentation&, const CleanupResultPresentation&) = default;
};

/// The derived lists of a report: the commands that ran, and every item left alone (skipped items
/// that were reached, then the commands that did not run).
std::vector<cleanup::CommandOutcome> commandsThatRan(const cleanup::CleanupReport& report);
std::vector<cleanup::SkippedItem> itemsLeftAlone(const cleanup::CleanupReport& report);

}  // namespace app
