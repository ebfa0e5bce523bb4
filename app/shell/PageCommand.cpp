// The current page's main command (the toolbar's, the Cleanup menu's and the inspector's): what
// the page's selection points at, and on each page what the command is called, whether it can run
// and what it does. It reads the page, the map's and the breakdown pages' selections, the
// Applications page, the local snapshots and the item sheet, and hands the work to the feature that
// owns it.

#include <variant>

#include "app/applications/ApplicationsFeature.h"
#include "app/applications/ApplicationsPage.h"
#include "app/cleanup/CleanupFeature.h"
#include "app/hubs/HubsFeature.h"
#include "app/item-sheet/ItemSheetFeature.h"
#include "app/map/MapToolsFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/shell/AppModel.h"
#include "app/snapshots/SnapshotsFeature.h"
#include "support/Translation.h"

namespace app {

// Reduces the page's selection to a single node, or none when the selection is not exactly one
// item with a node. The map's selection stands in when no page is set or the overview is shown.
std::optional<NodeID> AppModel::selectedNode() const {
    if (!section() || *section() == SidebarItem::overview) return mapTools().selection();
    auto itemOf = [](const std::optional<BreakdownRowKey>& key) -> std::optional<NodeID> {
        if (!key) return std::nullopt;
        // A row key can hold other alternatives than an item; those carry no node here and count
        // as no selection.
        if (const auto* item = std::get_if<BreakdownRowKey::Item>(&key->value)) return item->node;
        return std::nullopt;
    };
    switch (*section()) {
        case SidebarItem::systemData:
            return itemOf(hubs().systemDataSelection());
        case SidebarItem::developerData:
            return itemOf(hubs().developerSelection());
        case SidebarItem::appleData:
            return itemOf(hubs().appleDataSelection());
        default:
            break;
    }
    // Reached only by pages without a case above. The hook is optional, so it is tested before it
    // is called.
    if (isHub(*section()) && hubs().environment().selectedHubRows) {
        auto rows = hubs().environment().selectedHubRows(hubs(), *section());
        // One selected row gives its node; with none or two there is no single node to name.
        if (rows.size() == 1) return rows.front().node;
    }
    return std::nullopt;
}

namespace {

enum class CommandPage { snapshots, installed, removed, hub, other };

// Sorts the page into the kinds the title, the check and the action switch on, so all three agree
// on which command is meant. On the Applications page, a tab other than installed counts as
// removed. `hub` is returned only when a section is set, which lets callers dereference it in that
// case.
CommandPage commandPage(const std::optional<SidebarItem>& section, const ApplicationsPage& applications) {
    if (section == SidebarItem::snapshots) return CommandPage::snapshots;
    if (section == SidebarItem::applications)
        return applications.tab == ApplicationsPage::Tab::installed ? CommandPage::installed : CommandPage::removed;
    if (section && isHub(*section)) return CommandPage::hub;
    return CommandPage::other;
}

}  // namespace

std::string AppModel::cleanupCommandTitle() const {
    switch (commandPage(section(), applications().applicationsPage())) {
        case CommandPage::snapshots:
            return support::trText("Cleanup", "Delete Snapshots\u2026");
        case CommandPage::installed:
            return support::trText("Cleanup", "Uninstall\u2026");
        case CommandPage::removed:
            return support::trText("Cleanup", "Review Files\u2026");
        case CommandPage::hub:
            return hubs().environment().hubCleanupTitle ? hubs().environment().hubCleanupTitle(hubs(), *section())
                                                        : support::trText("Cleanup", "Clean Up\u2026");
        case CommandPage::other:
            break;
    }
    // The title follows the selected item when the scan has a removable match for it. Otherwise
    // the general title is used, also with nothing selected, when `canPerformCleanupCommand`
    // answers false.
    auto node = selectedNode();
    auto item = node ? scan().removableMatch(*node) : std::nullopt;
    return item ? cleanup().cleanupActionTitle(*item) : support::trText("Cleanup", "Move to Trash\u2026");
}

// Answers from the same page kinds and hooks that `performCleanupCommand` uses. Snapshots are
// settled first, since the wait for the Trash does not apply to them.
bool AppModel::canPerformCleanupCommand() const {
    const auto page = commandPage(section(), applications().applicationsPage());
    if (page == CommandPage::snapshots)
        return !snapshots().snapshotsToDelete().empty() && snapshots().canDeleteSnapshots();
    // What moves to the Trash waits while the Trash is emptied, a put back runs or something moves.
    if (cleanup().isEmptyingTrash() || cleanup().isPuttingBack() ||
        (itemSheet().sheet() && itemSheet().sheet()->isMoving))
        return false;
    switch (page) {
        case CommandPage::installed: {
            // A missing hook means the command cannot run, whereas a missing
            // `isApplicationBlocked` below means the chosen application is not blocked.
            if (!applications().environment().canBeginUninstall ||
                !applications().environment().canBeginUninstall(applications()))
                return false;
            auto chosen = applications().environment().selectedApplication
                              ? applications().environment().selectedApplication(applications())
                              : std::nullopt;
            return chosen && !(applications().environment().isApplicationBlocked &&
                               applications().environment().isApplicationBlocked(applications(), *chosen));
        }
        case CommandPage::removed:
            // Reviewing a removed application's files depends on the same `canBeginUninstall` as
            // uninstalling; the hooks are tested before each call because calling an empty
            // std::function throws.
            return applications().environment().canBeginUninstall &&
                   applications().environment().canBeginUninstall(applications()) &&
                   applications().environment().selectedRemovedApp &&
                   applications().environment().selectedRemovedApp(applications()).has_value();
        case CommandPage::hub:
            // Hub pages go by the rows their hook returns and not by `selectedNode`, so two rows
            // can be cleaned up together although they give no single node.
            return hubs().environment().hubRowsForCleanup &&
                   !hubs().environment().hubRowsForCleanup(hubs(), *section()).empty();
        // Snapshots have already returned, so this covers the pages of kind `other`: the selected
        // node must have a removable match.
        default: {
            auto node = selectedNode();
            return node && scan().removableMatch(*node).has_value();
        }
    }
}

// Reads the page and its selection afresh, then starts the matching review or question. Only the
// snapshots case repeats the full check. The others test just their hooks and what is chosen, so a
// caller has to ask `canPerformCleanupCommand` first to respect a running move or emptying of the
// Trash.
void AppModel::performCleanupCommand() {
    switch (commandPage(section(), applications().applicationsPage())) {
        case CommandPage::snapshots:
            if (canPerformCleanupCommand()) askToDeleteSnapshots();
            return;
        case CommandPage::installed: {
            auto chosen = applications().environment().selectedApplication
                              ? applications().environment().selectedApplication(applications())
                              : std::nullopt;
            if (chosen && applications().environment().beginUninstall)
                applications().environment().beginUninstall(applications(), *chosen);
            return;
        }
        case CommandPage::removed: {
            auto chosen = applications().environment().selectedRemovedApp
                              ? applications().environment().selectedRemovedApp(applications())
                              : std::nullopt;
            // With nothing chosen or no hook to take it, the command does nothing.
            if (chosen && applications().environment().beginLeftoverReview)
                applications().environment().beginLeftoverReview(applications(), *chosen);
            return;
        }
        case CommandPage::hub: {
            if (!hubs().environment().hubRowsForCleanup || !hubs().environment().reviewHubRows) return;
            auto rows = hubs().environment().hubRowsForCleanup(hubs(), *section());
            // The rows are handed over by move, so they must not be read after this call.
            if (!rows.empty()) hubs().environment().reviewHubRows(hubs(), *section(), std::move(rows));
            return;
        }
        case CommandPage::other:
            break;
    }
    auto node = selectedNode();
    if (!node) return;
    // The match is looked up again, and a node without one is ignored. The review takes a list,
    // here with this one item.
    if (auto item = scan().removableMatch(*node)) cleanup().beginCleanupReview({*item});
}

}  // namespace app
