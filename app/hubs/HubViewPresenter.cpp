/*
 * Turns the model's state into plain values for the hub page and its table, and turns the user's
 * gestures into calls on the features of HubPageContext. The functions are static and hold nothing
 * between calls; the view passes in what has to last, such as the sort order and the toggled ids.
 * The page for a section is looked up by the revision of the current document, and state, header
 * and content follow from that page. Gestures test the model again when they run, because the page
 * on screen can be older than the document, and row menus carry the same test into their actions.
 */
#include "app/hubs/HubViewPresenter.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

#include "app/cleanup/CleanupFeature.h"
#include "app/core/FeatureServices.h"
#include "app/core/Labels.h"
#include "app/core/NodeActions.h"
#include "app/hubs/HubsFeature.h"
#include "app/map/MapToolsFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/settings/SettingsFeature.h"
#include "support/Translation.h"

namespace app {

namespace {

/// The rows of the flattened page whose ids are in the set, in that order.
std::vector<const HubRow*> rowsWithIDs(const HubPage& page, const std::set<std::string>& ids) {
    // An id that has no row on the page is skipped, so the result can be shorter than the set, and
    // the order is the page's, not the set's.
    std::vector<const HubRow*> rows;
    if (ids.empty()) return rows;
    for (const HubRow* row : HubRow::flattenAll(page.rows))
        if (ids.contains(row->id)) rows.push_back(row);
    return rows;
}

// Searches nested rows as well as top-level ones, and gives null when a selected id is no longer
// on the page, which the callers must test.
const HubRow* firstWithID(const HubPage& page, const std::string& id) {
    for (const HubRow* row : HubRow::flattenAll(page.rows))
        if (row->id == id) return row;
    return nullptr;
}

/// The revision of the scan's current document, none without one.
std::optional<std::int64_t> documentRevision(const ScanFeature& scan) {
    // No document stays distinct from every revision number, so opening the first scan changes
    // HubKey too.
    return scan.document() ? std::optional(scan.document()->revision) : std::nullopt;
}

/// Runs the operation only while the model lives and its document is the one of `revision`.
std::function<void()> guardedAction(const HubPageContext& context, std::int64_t revision,
                                    std::function<void(const HubPageContext&)> operation) {
    // The tests run when the action is chosen, not when the menu is built. Their order matters:
    // the lifetime comes first because the lines after it read the model through the context. With
    // a menu built at revision 7 and a document now at 8, the action returns without doing
    // anything.
    return [alive = context.services.lifetime(), context, revision, operation = std::move(operation)] {
        if (alive.expired()) return;
        const auto& document = context.scan.document();
        if (!document || document->revision != revision) return;
        operation(context);
    };
}

std::string longDate(support::Date date) {
    // The factory hands over ownership of the format, hence the unique_ptr, and can return null,
    // in which case the ISO 8601 text stands in. ICU counts dates in milliseconds, so unix seconds
    // are multiplied by 1000: 86400 becomes 86400000.
    std::unique_ptr<icu::DateFormat> format(icu::DateFormat::createDateTimeInstance(
        icu::DateFormat::kLong, icu::DateFormat::kShort, icu::Locale::getDefault()));
    if (!format) return support::formatISO8601(date);
    icu::UnicodeString text;
    format->format(date.unixTime() * 1000.0, text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

}  // namespace

HubKey HubKey::of(const HubPageContext& context) {
    HubKey key;
    key.revision = documentRevision(context.scan);
    key.live = context.hubs.hubLive().revision;
    key.mode = context.mapTools.sizeMode();
    // Access is reduced to granted or not, so a change between two states that are both not
    // granted leaves the key equal and asks for no build.
    key.access = context.settings.access() == FullDiskAccessStatus::granted;
    return key;
}

// ---- the page ----

const HubPage* HubViewPresenter::page(const HubPageContext& context, SidebarItem section) {
    return context.hubs.currentPage(section, documentRevision(context.scan));
}

// The document is tested first, since without one there is no page either and the second test
// would report sorting when there is nothing to sort.
HubViewState HubViewPresenter::state(const HubPageContext& context, SidebarItem section) {
    if (!context.scan.document()) return HubViewState::noScan;
    if (!page(context, section)) return HubViewState::sorting;
    return HubViewState::page;
}

bool HubViewPresenter::isLoading(const HubPageContext& context, SidebarItem section) {
    return context.hubs.isHubPageLoading(section);
}

// The order of the tests is the priority. Rows win, so a page that has some shows them even while
// its tool is asked or access is missing. A running query comes next, because its answer may still
// bring rows, and only then is the lack of access or of results reported.
HubContent HubViewPresenter::content(const HubPage& page, bool isLoading) {
    if (!page.rows.empty()) return HubContent::table;
    if (isLoading) return HubContent::askingTools;
    if (page.needsAccess) return HubContent::needsAccess;
    return HubContent::empty;
}

// On a page that needs access, needsAccess itself holds the text to show, and the button is added
// only where there is a settings page to open. Otherwise the title and the text fall back
// separately, so a page may set just one of them.
HubEmptyContent HubViewPresenter::emptyContent(const HubPage& page, SidebarItem section, bool canOpenSettings) {
    if (page.needsAccess) {
        HubEmptyContent access{"lock", support::trText("Hubs", "Full Disk Access Needed"), *page.needsAccess,
                               std::nullopt};
        if (canOpenSettings) access.button = support::trText("Hubs", "Allow Access\u2026");
        return access;
    }
    return HubEmptyContent{
        std::string(symbol(section)), page.emptyTitle ? *page.emptyTitle : support::trText("Hubs", "Nothing Found"),
        page.emptyText
            ? *page.emptyText
            : support::trText("Hubs", "The last scan didn't find anything for this section on your computer."),
        std::nullopt};
}

std::string HubViewPresenter::headerTitle(SidebarItem section, const HubPage& page) {
    // The test comes before the sum, so a page that needs access gets the bare title even when it
    // has rows; a total could leave out what wasn't readable.
    if (page.needsAccess) return std::string(title(section));
    std::uint64_t total = 0;
    // Sums the top-level rows only and stops at the largest value instead of wrapping. If the
    // maximum were 255, a total of 250 and a row of 10 would give 250 > 245 and so 255, where
    // plain addition would wrap to 4.
    for (const auto& row : page.rows) total = total > UINT64_MAX - row.bytes ? UINT64_MAX : total + row.bytes;
    return support::trFormat("Hubs", "{0} in {1}")(formatBytes(total), std::string(title(section)));
}

// An open review counts as busy, which keeps a second one from being opened over it.
bool HubViewPresenter::isBusy(const HubPageContext& context) {
    return context.scan.activity() != Activity::idle || context.cleanup.review().has_value() ||
           context.scan.isUpdatingScan();
}

HubHeaderContent HubViewPresenter::header(const HubPageContext& context, SidebarItem section, const HubPage& page) {
    HubHeaderContent header;
    header.title = headerTitle(section, page);
    header.summary = page.summary;
    header.showsLimits = section == SidebarItem::largeFiles;
    header.hasRefresh = HubsFeature::hasToolData(section);
    // A tool page keeps its command row even without actions, since the refresh group sits in it.
    header.showsCommandRow = !page.actions.empty() || header.hasRefresh;
    header.actions = page.actions;
    header.actionsEnabled = !isBusy(context);
    header.isLoading = header.hasRefresh && isLoading(context, section);
    // Refresh is looser than the actions: it waits for the section's own query and for an open
    // review, but not for a scan or an update of the scan.
    header.refreshEnabled = header.hasRefresh && !header.isLoading && !context.cleanup.review().has_value();
    return header;
}

void HubViewPresenter::build(const HubPageContext& context) {
    // The request is an optional callback; while it is unset, asking for a build does nothing. The
    // same holds for loadTools.
    if (context.requests.buildPages) context.requests.buildPages();
}

void HubViewPresenter::loadTools(const HubPageContext& context, SidebarItem section, bool force) {
    if (context.requests.loadTools) context.requests.loadTools(section, force);
}

void HubViewPresenter::reviewAction(const HubPageContext& context, SidebarItem section, const HubPageAction& action) {
    // Tested again at the click, because the button's enabled state dates from the last time the
    // header was refreshed and the page may have gone since.
    if (isBusy(context) || !page(context, section)) return;
    context.hubs.reviewHubAction(action);
}

// ---- the table ----

std::string HubTablePresenter::dateColumnTitle(HubPage::UseDate useDate) {
    return useDate == HubPage::UseDate::backedUp ? support::trText("Hubs", "Last Backup")
                                                 : support::trText("Hubs", "Last Activity");
}

std::string HubTablePresenter::relativeDate(support::Date date, support::Date now) {
    return relativeDateText(date, now);
}

std::string HubTablePresenter::dateTooltip(const HubRow& row, HubPage::UseDate useDate) {
    if (!row.date) return {};
    const std::string date = longDate(*row.date);
    // Only a date of use takes its wording from the page. Any other date, such as a folder's
    // modification date, reads as last changed, whatever useDate says.
    if (row.dateIsUse) {
        switch (useDate) {
            case HubPage::UseDate::used:
                return support::trFormat("Hubs", "Last used {0}")(date);
            case HubPage::UseDate::backedUp:
                return support::trFormat("Hubs", "Last backed up {0}")(date);
            case HubPage::UseDate::opened:
                return support::trFormat("Hubs", "Last opened {0}")(date);
        }
    }
    return support::trFormat("Hubs", "Last changed {0}")(date);
}

// Earlier keys stay behind the clicked one as tie-breakers. From size descending, a click on name
// gives name ascending, then size descending; a second click on name turns it to descending and
// leaves size behind it.
std::vector<HubSortKey> HubTablePresenter::clicked(std::vector<HubSortKey> order, HubSortKey::Column column) {
    const bool wasFirst = !order.empty() && order.front().column == column;
    HubSortKey key{column, true};
    // Names read best A to Z; sizes and dates largest and newest first.
    if (column != HubSortKey::Column::name) key.ascending = false;
    // Must read the old first key before the erase below removes it, or the direction to reverse
    // would be lost.
    if (wasFirst) key.ascending = !order.front().ascending;
    std::erase_if(order, [&](const HubSortKey& k) { return k.column == column; });
    order.insert(order.begin(), key);
    return order;
}

bool HubTablePresenter::isExpanded(int depth, const std::string& id, const std::set<std::string>& toggled) {
    const bool byDefault = depth == 0;
    // The set flips the default: a toggled id at depth 0 is collapsed, while one at depth 2 is
    // expanded. An id that isn't in the set, such as a row new to the page, gets the default of
    // its depth.
    return byDefault != toggled.contains(id);
}

// Stores only departures from the default, so expanding a top-level row again erases its id. The
// default must match the one in isExpanded, or stored ids would mean the opposite.
void HubTablePresenter::noteExpansion(int depth, const std::string& id, bool expanded, std::set<std::string>& toggled) {
    const bool byDefault = depth == 0;
    if (expanded != byDefault)
        toggled.insert(id);
    else
        toggled.erase(id);
}

// Zero removals is tested first; otherwise a row with nothing to remove would show an unchecked
// box. With 5 removals, 0 chosen is off, 2 is mixed and 5 is on.
HubCheck HubTablePresenter::check(std::size_t removals, std::size_t chosen) {
    if (removals == 0) return HubCheck::hidden;
    if (chosen == 0) return HubCheck::off;
    return chosen >= removals ? HubCheck::on : HubCheck::mixed;
}

// Narrower than isBusy: an open review or an update of the scan doesn't by itself lock the
// checkboxes.
bool HubTablePresenter::includeEnabled(const HubPageContext& context) {
    return context.scan.activity() == Activity::idle;
}

std::string HubTablePresenter::includeName(const HubRow& row) {
    return support::trFormat("Hubs", "Include {0}")(row.title);
}

void HubTablePresenter::setChosen(const HubPageContext& context, SidebarItem section, const HubRow& row, bool chosen) {
    if (!includeEnabled(context)) return;
    context.hubs.setHubRowsChosen({row}, chosen, section);
}

// Where nothing can be removed, the preview needs exactly one selected row that is still on the
// page and has a node. In the other cases false lets the key go on to whoever handles it next.
bool HubTablePresenter::space(const HubPageContext& context, SidebarItem section, const HubPage& page) {
    if (page.offersRemoval) return context.hubs.toggleHubChoice(section);
    const auto& selection = context.hubs.hubSelection();
    const auto found = selection.find(section);
    if (found == selection.end() || found->second.size() != 1) return false;
    const HubRow* row = firstWithID(page, *found->second.begin());
    if (!row || !row->node) return false;
    context.nodes.quickLook(*row->node);
    return true;
}

void HubTablePresenter::primaryAction(const HubPageContext& context, SidebarItem, const HubPage& page,
                                      const std::set<std::string>& ids) {
    if (ids.size() != 1) return;
    const HubRow* row = firstWithID(page, *ids.begin());
    if (!row || !row->node) return;
    const auto& document = context.scan.document();
    // The row's node comes from the document the page was built from, so it is used only while
    // that document is still the current one.
    if (!document || document->revision != page.revision) return;
    if (page.offersRemoval)
        context.nodes.showInMap(*row->node);
    else
        context.nodes.quickLook(*row->node);
}

HubMenu HubTablePresenter::menu(const HubPageContext& context, SidebarItem section, const HubPage& page,
                                const std::set<std::string>& ids) {
    HubMenu menu;
    const auto& document = context.scan.document();
    if (!document || document->revision != page.revision) return menu;
    const std::int64_t revision = page.revision;
    const auto rows = rowsWithIDs(page, ids);
    std::vector<HubRow> selected;
    std::vector<HubRow> removals;
    for (const HubRow* row : rows) {
        // Rows are copied, not pointed to, because the actions run after this function has
        // returned, when the page may have been replaced.
        selected.push_back(*row);
        for (const HubRow* removal : HubRow::removals(*row)) removals.push_back(*removal);
    }
    // Adding actions only through this helper gives each of them the lifetime and revision test of
    // guardedAction.
    auto action = [&](std::string title, std::function<void(const HubPageContext&)> operation) {
        menu.spec.rows.push_back(
            MenuRow{MenuRow::Kind::action, std::move(title), guardedAction(context, revision, std::move(operation))});
    };
    auto separator = [&] { menu.spec.rows.push_back(MenuRow{MenuRow::Kind::separator, {}, {}}); };

    if (!removals.empty()) {
        const auto& chosenSets = context.hubs.hubChosen();
        const auto chosen = chosenSets.find(section);
        // One removable row that isn't chosen is enough for the label to be Include, which then
        // completes the choice. The result is captured by the action, so it does what its label
        // said even if the choice changes while the menu is open.
        const bool allChosen =
            chosen != chosenSets.end() && std::all_of(removals.begin(), removals.end(),
                                                      [&](const HubRow& r) { return chosen->second.contains(r.id); });
        action(allChosen ? support::trText("Hubs", "Leave Out") : support::trText("Hubs", "Include"),
               [selected, allChosen, section](const HubPageContext& c) {
                   if (!includeEnabled(c)) return;
                   c.hubs.setHubRowsChosen(selected, !allChosen, section);
               });
        action(HubsFeature::hubCleanupTitle(removals), [removals](const HubPageContext& c) {
            if (HubViewPresenter::isBusy(c)) return;
            c.hubs.reviewHubRows(removals);
        });
        // Points at the row just added, so it must stay directly after the cleanup action. Here
        // the menu holds two rows, which makes the index 1.
        if (HubViewPresenter::isBusy(context)) menu.disabledRow = menu.spec.rows.size() - 1;
    }
    if (rows.size() == 1 && rows.front()->node) {
        const NodeID node = *rows.front()->node;
        // Added only after the cleanup commands, so a menu with node actions alone doesn't start
        // with a separator.
        if (!menu.spec.rows.empty()) separator();
        action(support::trText("Hubs", "Show in Map"), [node](const HubPageContext& c) { c.nodes.showInMap(node); });
        if (context.services.environment().revealInFileManager)
            action(support::trText("Hubs", "Show in Files"),
                   [node](const HubPageContext& c) { c.nodes.revealInFileManager(node); });
        action(support::trText("Hubs", "Preview"), [node](const HubPageContext& c) { c.nodes.quickLook(node); });
        // The separator is inside the test, so without a clipboard the menu doesn't end with one.
        if (context.services.environment().copyToClipboard) {
            separator();
            action(support::trText("Hubs", "Copy Path"), [node](const HubPageContext& c) { c.nodes.copyPath(node); });
        }
    }
    return menu;
}

}  // namespace app
