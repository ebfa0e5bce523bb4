/*
 * Turns the hubs' state into what the shared controls show, and passes their clicks on to
 * callbacks and features. For the bar, the page of the current scan document and the section's
 * chosen ids go through `chosenRows`, and the resulting rows are summed into a headline, a caption
 * and a review flag. Review fetches its rows from the hubs feature again and hands them to the
 * page's request. A notice's button and its action share one check, so what is offered and what
 * runs agree. No state is kept here between calls.
 */
#include "app/hubs/HubControlsPresenter.h"

#include <unordered_map>

#include "app/cleanup/CleanupFeature.h"
#include "app/core/CleanupWording.h"
#include "app/core/Labels.h"
#include "app/hubs/HubsFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/settings/SettingsFeature.h"
#include "cleanup/run/CleanupRun.h"
#include "support/Translation.h"

namespace app {

namespace {

using cleanup::saturatingAdd;

/// The bytes a chosen row frees: its command's for a tool removal, else its own.
std::uint64_t chosenBytes(const HubRow& row) {
    if (row.removal)
        if (const auto* tool = std::get_if<HubRemoval::Tool>(&row.removal->value)) return (*tool)->bytes;
    return row.bytes;
}

/// The chosen ids, each with whether a row of it was taken already.
using ChosenIDs = std::unordered_map<std::string_view, bool>;

// Walks depth first, a row before its children. The flag in `chosen` is set only when a row is
// taken, so a row without a removal doesn't use up its id: a later row with the same id and a
// removal can still be taken.
void appendChosen(const HubRow& row, ChosenIDs& chosen, std::vector<const HubRow*>& into) {
    if (row.removal) {
        if (auto found = chosen.find(row.id); found != chosen.end() && !found->second) {
            found->second = true;
            into.push_back(&row);
        }
    }
    // The children are visited even when their parent was taken, so a chosen parent and a chosen
    // child both end up in the list.
    if (!row.children) return;
    for (const HubRow& child : *row.children) appendChosen(child, chosen, into);
}

}  // namespace

std::vector<const HubRow*> HubControlsPresenter::chosenRows(const std::vector<HubRow>& rows,
                                                            const std::set<std::string>& chosen) {
    std::vector<const HubRow*> result;
    if (chosen.empty()) return result;
    ChosenIDs ids;
    ids.reserve(chosen.size());
    // The keys are views of the strings in `chosen`, so the map must not outlive that set.
    for (const std::string& id : chosen) ids.emplace(id, false);
    for (const HubRow& row : rows) appendChosen(row, ids, result);
    return result;
}

HubBarContent HubControlsPresenter::bar(const std::vector<const HubRow*>& chosen, bool busy) {
    HubBarContent content;
    for (const HubRow* row : chosen) {
        if (row->usesCommand)
            content.commandBytes = saturatingAdd(content.commandBytes, chosenBytes(*row));
        else
            content.trashBytes = saturatingAdd(content.trashBytes, chosenBytes(*row));
    }
    // Set before the early return below, so an empty choice also gets its flag.
    content.canReview = !chosen.empty() && !busy;
    if (chosen.empty()) {
        content.headline = support::trText("Hubs", "Nothing chosen");
        content.caption =
            support::trText("Hubs", "Check what you no longer need, then review it. Nothing here starts checked.");
        return content;
    }
    const auto count = static_cast<std::int64_t>(chosen.size());
    // "Up to" appears in the headline only when commands account for all the bytes. With 1.5 GB of
    // trash and 2 GB of commands, the headline says 1.5 GB and the caption adds "Plus up to 2 GB";
    // with no trash bytes, the headline itself says "up to 2 GB".
    if (content.trashBytes == 0 && content.commandBytes != 0)
        content.headline = support::trFormat("Hubs", "{0, plural, one {# item} other {# items}} chosen: up to {1}")(
            count, formatBytes(content.commandBytes));
    else
        content.headline = support::trFormat("Hubs", "{0, plural, one {# item} other {# items}} chosen: {1}")(
            count, formatBytes(content.trashBytes));
    if (content.commandBytes != 0)
        content.caption =
            content.trashBytes != 0
                ? support::trFormat("Hubs", "Plus up to {0} with the tools' own commands, which can't be put back.")(
                      formatBytes(content.commandBytes))
                : support::trText("Hubs", "The tools' own commands do this, and it can't be put back.");
    return content;
}

namespace {
// An open review counts as busy, so a second one can't be started over it.
bool isBusy(const HubPageContext& context) {
    return context.scan.activity() != Activity::idle || context.cleanup.review().has_value() ||
           context.scan.isUpdatingScan();
}
std::optional<std::int64_t> documentRevision(const HubPageContext& context) {
    return context.scan.document() ? std::optional(context.scan.document()->revision) : std::nullopt;
}
}  // namespace

HubBarContent HubControlsPresenter::bar(const HubPageContext& context, SidebarItem section) {
    const HubsFeature& hubs = context.hubs;
    const HubPage* page = hubs.currentPage(section, documentRevision(context));
    const auto chosen = hubs.hubChosen().find(section);
    // A section with no entry among the chosen ids, or with no current page, gets the "Nothing
    // chosen" bar.
    if (!page || chosen == hubs.hubChosen().end()) return bar(std::vector<const HubRow*>{}, isBusy(context));
    return bar(chosenRows(page->rows, chosen->second), isBusy(context));
}

void HubControlsPresenter::review(const HubPageContext& context, SidebarItem section) {
    const auto& reviewRows = context.requests.reviewRows;
    auto rows = context.hubs.chosenHubRows(section, documentRevision(context));
    // Checked at the moment of the call, since the scan or the review may have changed after the
    // bar was last filled.
    if (rows.empty() || isBusy(context) || !reviewRows) return;
    reviewRows(section, std::move(rows));
}

std::optional<std::string> HubControlsPresenter::noticeButton(const HubsFeature& hubs, const SettingsFeature& settings,
                                                              const HubNotice& notice) {
    if (!notice.action) return std::nullopt;
    if (const auto* open = std::get_if<HubNotice::OpenApp>(&*notice.action)) {
        const auto& can = hubs.environment().canOpenApplication;
        // Both callbacks are needed: one to ask whether the application can be opened, the other
        // to open it. `runNotice` relies on this and calls `openApplication` without testing it.
        if (!can || !hubs.environment().openApplication || !can(open->bundleID)) return std::nullopt;
        return open->title;
    }
    // Access to the privacy-protected folders: only where the system has a settings pane for it.
    if (!settings.environment().openSettingsURL) return std::nullopt;
    return support::trText("Hubs", "Allow Access\u2026");
}

void HubControlsPresenter::runNotice(const HubsFeature& hubs, SettingsFeature& settings, const HubNotice& notice) {
    // A returned title also proves that `action` holds a value, which the dereference below needs.
    if (!noticeButton(hubs, settings, notice)) return;
    if (const auto* open = std::get_if<HubNotice::OpenApp>(&*notice.action))
        hubs.environment().openApplication(open->bundleID);
    else
        settings.openFullDiskAccessSettings();
}

void HubControlsPresenter::refreshTools(const HubPageContext& context) {
    // The request is optional; when it isn't set, nothing happens.
    if (context.requests.refreshTools) context.requests.refreshTools();
}

std::vector<std::string> HubControlsPresenter::sizeChoiceTitles() {
    std::vector<std::string> titles;
    // Titles keep the order of `sizeChoices`, so a title and its size share the same position.
    for (const auto size : LargeFileLimits::sizeChoices) titles.push_back(formatBytes(size));
    return titles;
}

std::vector<std::string> HubControlsPresenter::yearChoiceTitles() {
    std::vector<std::string> titles;
    for (const auto years : LargeFileLimits::yearChoices)
        titles.push_back(support::trFormat("Hubs", "{0, plural, one {# Year} other {# Years}}")(years));
    return titles;
}

bool HubControlsPresenter::isGroup(const HubRow& row) {
    // Searching backwards from position 0 can match only at the start: "group:avds" is a group,
    // "node:12" is not.
    return row.id.rfind("group:", 0) == 0;
}

std::string HubControlsPresenter::nameTooltip(const HubRow& row) {
    std::string text = row.title;
    for (const auto* part : {&row.detail, &row.note})
        if (*part && !(*part)->empty()) {
            // The line break goes in only after existing text, so an empty title doesn't leave a
            // blank first line.
            if (!text.empty()) text += '\n';
            text += **part;
        }
    return text;
}

}  // namespace app
