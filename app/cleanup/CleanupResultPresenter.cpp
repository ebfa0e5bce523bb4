#include "app/cleanup/CleanupResultPresenter.h"

#include <algorithm>
#include <map>

#include "app/core/CleanupWording.h"
#include "app/core/Labels.h"
#include "cleanup/values/StoredText.h"
#include "dev-data/Docker.h"
#include "support/Paths.h"
#include "support/Translation.h"

namespace app {

using cleanup::CleanupProblem;
using cleanup::CommandOutcome;
using cleanup::SkippedItem;
using support::trFormat;
using support::trText;

RunningPresentation RunningPresentation::make(const std::optional<cleanup::CleanupProgress>& progress,
                                              const rules::PathContext* context) {
    const cleanup::CleanupProgress shown = progress.value_or(cleanup::CleanupProgress{});
    RunningPresentation out;
    out.fraction = shown.total > 0 ? static_cast<double>(shown.completed) / static_cast<double>(shown.total) : 1.0;
    out.label = trFormat("Cleanup", "{0} of {1}")(shown.completed, shown.total);
    out.valueLabel = trFormat("Cleanup", "{0} moved to the Trash")(formatBytes(shown.trashedBytes));
    if (shown.currentPath) out.path = context ? context->abbreviate(*shown.currentPath) : *shown.currentPath;
    return out;
}

std::vector<CommandOutcome> commandsThatRan(const cleanup::CleanupReport& report) {
    std::vector<CommandOutcome> ran;
    for (const auto& outcome : report.commands)
        if (!outcome.problem || *outcome.problem == CleanupProblem::commandFailed ||
            *outcome.problem == CleanupProblem::cancelled)
            ran.push_back(outcome);
    return ran;
}

std::vector<SkippedItem> itemsLeftAlone(const cleanup::CleanupReport& report) {
    std::vector<SkippedItem> items;
    for (const auto& item : report.skipped)
        if (item.problem != CleanupProblem::cancelled) items.push_back(item);
    const auto ran = commandsThatRan(report);
    for (const auto& outcome : report.commands) {
        if (std::find(ran.begin(), ran.end(), outcome) != ran.end()) continue;
        items.push_back(SkippedItem{outcome.path, outcome.logicalPath, outcome.ruleID, outcome.bytesBefore,
                                    outcome.problem.value_or(CleanupProblem::failed), std::nullopt});
    }
    return items;
}

std::vector<SkippedGroupText> skippedGroups(const std::vector<SkippedItem>& skipped) {
    // Ordered by the problem's stored string value, by plain byte comparison.
    std::map<std::string_view, SkippedGroupText> groups;
    for (const auto& item : skipped) {
        auto& group = groups[cleanup::toString(item.problem)];
        group.problem = item.problem;
        group.paths.push_back(item.logicalPath);
    }
    std::vector<SkippedGroupText> out;
    out.reserve(groups.size());
    for (auto& [name, group] : groups) {
        group.label = trFormat("Cleanup", "{0}: {1, plural, one {# item} other {# items}}")(
            std::string(problemTitle(group.problem)), static_cast<std::int64_t>(group.paths.size()));
        group.detail = std::string(problemDetail(group.problem));
        out.push_back(std::move(group));
    }
    return out;
}

PutBackSectionText putBackSection(const std::vector<cleanup::PutBack::Result>& results) {
    PutBackSectionText out;
    std::int64_t restored = 0;
    for (const auto& result : results) {
        if (result.outcome == cleanup::PutBackOutcome::restored)
            ++restored;
        else
            out.stayed.emplace_back(result.item.logicalPath, std::string(putBackTitle(result.outcome)));
    }
    out.summary = trFormat("Cleanup", "Put back {0, plural, one {# item} other {# items}} of {1}.")(
        restored, static_cast<std::int64_t>(results.size()));
    return out;
}

CommandResultText commandResult(const CommandOutcome& outcome,
                                const std::function<std::string(const std::string&)>& ruleTitle) {
    CommandResultText row;
    row.title = outcome.title ? *outcome.title : (ruleTitle ? ruleTitle(outcome.ruleID) : outcome.ruleID);
    row.path = outcome.logicalPath;
    row.command = commandLine(outcome.argv);
    row.tooltip = cleanup::shownText(outcome.outputTail);
    if (outcome.problem) {
        row.problemDetail = std::string(problemDetail(*outcome.problem));
        row.value = std::string(problemTitle(*outcome.problem));
        row.valueIsProblem = true;
        return row;
    }
    const std::uint64_t freed = outcome.freedBytes();
    if (!outcome.argv.empty() && support::lastPathComponent(outcome.argv.front()) == "docker") {
        const auto figure = dev_data::DockerParser::reclaimedSpace(outcome.outputTail);
        if (figure && *figure > freed) {
            row.value = trFormat("Cleanup", "Docker reclaimed {0}")(formatBytes(*figure));
            return row;
        }
    }
    if (!outcome.measured || *outcome.measured)
        row.value =
            freed > 0 ? trFormat("Cleanup", "Freed {0}")(formatBytes(freed)) : trText("Cleanup", "Nothing to free");
    else
        row.value = trText("Cleanup", "Done");
    return row;
}

CleanupResultPresentation CleanupResultPresentation::make(
    const std::optional<std::vector<cleanup::PutBack::Result>>& putBack, const cleanup::CleanupReport& report,
    const std::function<std::string(const std::string&)>& ruleTitle) {
    CleanupResultPresentation out;
    const bool commandSucceeded = std::any_of(report.commands.begin(), report.commands.end(),
                                              [](const CommandOutcome& outcome) { return !outcome.problem; });
    // A run that removed nothing because everything was refused or failed did not finish a cleanup.
    const bool refused = report.trashed.empty() && !commandSucceeded &&
                         (!report.skipped.empty() || !report.commands.empty() || report.journalFailed);
    out.title = report.wasCancelled ? trText("Cleanup", "Cleanup Stopped")
                : refused           ? trText("Cleanup", "Cleanup Failed")
                                    : trText("Cleanup", "Cleanup Finished");
    if (!report.trashed.empty())
        out.moved =
            HeaderLine{"arrow.uturn.backward.circle",
                       trFormat("Cleanup", "Moved {0, plural, one {# item} other {# items}}, {1}, to the Trash.")(
                           static_cast<std::int64_t>(report.trashed.size()), formatBytes(report.trashedBytes())),
                       false};
    else if (!commandSucceeded)
        out.moved = HeaderLine{"", trText("Cleanup", "Nothing was removed."), false};
    if (commandSucceeded) {
        const std::uint64_t freed = report.commandFreedBytes();
        out.commandsLine =
            HeaderLine{"terminal",
                       freed > 0 ? trFormat("Cleanup", "The tools' own commands freed {0}.")(formatBytes(freed))
                                 : trText("Cleanup", "The tools' own commands had nothing to free."),
                       false};
    }
    const auto unreached = std::count_if(report.skipped.begin(), report.skipped.end(), [](const SkippedItem& item) {
        return item.problem == CleanupProblem::cancelled;
    });
    // The verb agrees with the count as the noun does ("1 item wasn't", "2 items weren't").
    if (unreached >= 1)
        out.unreached = trFormat("Cleanup",
                                 "{0, plural, one {# item wasn't} other {# items weren't}} reached before you stopped. "
                                 "They stay where they are.")(static_cast<std::int64_t>(unreached));
    if (!report.trashed.empty())
        out.trashNote = trText("Cleanup",
                               "Empty the Trash to free the space. Until then, Put Back or Edit › Undo returns "
                               "everything moved to the Trash.");
    if (report.journalFailed)
        out.journalNote = trText(
            "Cleanup", "The cleanup stopped because its log couldn't be written. What was moved is in the Trash.");

    if (putBack) out.putBack = putBackSection(*putBack);
    for (const auto& outcome : commandsThatRan(report)) out.commands.push_back(commandResult(outcome, ruleTitle));
    out.leftAlone = skippedGroups(itemsLeftAlone(report));
    return out;
}

}  // namespace app
