#pragma once
// What a hub page shows, decided from the model without widgets: the page's state (no scan,
// sorting, the page) and its content (the table, "Asking the tools…", access needed, empty), the
// key whose change asks for a new build, the header (title, command row, refresh group), and the
// table's behaviour (sort keys, expansion, include checkboxes, Space, double-click, the row menu,
// dates).

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/core/MapTools.h"
#include "app/core/SidebarItem.h"
#include "app/hubs/HubPageContext.h"
#include "app/hubs/HubValues.h"
#include "node-model/NodeValues.h"
#include "support/Date.h"

namespace app {

/// What the pages are built from: a change of any of it asks for a new build.
struct HubKey {
    std::optional<std::int64_t> revision;
    std::int64_t live = 0;
    node_model::SizeMode mode = node_model::SizeMode::allocated;
    bool access = false;

    static HubKey of(const HubPageContext& context);
    friend bool operator==(const HubKey&, const HubKey&) = default;
};

/// The layer of the page's stack.
enum class HubViewState { noScan, sorting, page };
/// What fills the page under its header.
enum class HubContent { table, askingTools, needsAccess, empty };

/// The quiet state in place of rows: symbol, title, text, and the button when there is one.
struct HubEmptyContent {
    std::string symbol;
    std::string title;
    std::string text;
    std::optional<std::string> button;
    friend bool operator==(const HubEmptyContent&, const HubEmptyContent&) = default;
};

struct HubHeaderContent {
    /// "1.2 GB in Xcode & Simulators", or the section's title alone when the page needs access.
    std::string title;
    std::string summary;
    bool showsLimits = false;
    /// The command row: the page's actions and, on a tool page, the refresh group.
    bool showsCommandRow = false;
    std::vector<HubPageAction> actions;
    bool actionsEnabled = false;
    bool hasRefresh = false;
    bool isLoading = false;
    bool refreshEnabled = false;
};

/// A sort key of the table: a column, ascending or not.
struct HubSortKey {
    enum class Column { name, date, size };
    Column column = Column::name;
    bool ascending = true;
    friend bool operator==(const HubSortKey&, const HubSortKey&) = default;
};

/// The include checkbox of a row.
enum class HubCheck { hidden, off, mixed, on };

/// A row menu, with the one row that may be disabled (the cleanup command while it can't run).
struct HubMenu {
    MenuSpec spec;
    std::optional<std::size_t> disabledRow;
};

struct HubViewPresenter {
    static HubViewState state(const HubPageContext& context, SidebarItem section);
    /// The page handed out for the section (built from the current document), or none.
    static const HubPage* page(const HubPageContext& context, SidebarItem section);
    static bool isLoading(const HubPageContext& context, SidebarItem section);
    static HubContent content(const HubPage& page, bool isLoading);
    /// The empty or access-needed state; `canOpenSettings`: the system has a settings page for access.
    static HubEmptyContent emptyContent(const HubPage& page, SidebarItem section, bool canOpenSettings);
    static HubHeaderContent header(const HubPageContext& context, SidebarItem section, const HubPage& page);
    static std::string headerTitle(SidebarItem section, const HubPage& page);
    /// The model is scanning, reviewing or updating the scan: the page's commands wait.
    static bool isBusy(const HubPageContext& context);

    // ---- what the view asks of the model ----

    /// Asks for a build of the pages.
    static void build(const HubPageContext& context);
    /// Starts the section's tool query; `force` asks again when it has an answer.
    static void loadTools(const HubPageContext& context, SidebarItem section, bool force);
    /// Opens the review of a page action, unless the model is busy.
    static void reviewAction(const HubPageContext& context, SidebarItem section, const HubPageAction& action);
};

struct HubTablePresenter {
    /// "Last Backup" on a page of backups, else "Last Activity".
    static std::string dateColumnTitle(HubPage::UseDate useDate);
    /// The date relative to now ("yesterday", "3 weeks ago").
    static std::string relativeDate(support::Date date, support::Date now);
    /// "Last changed …", "Last used …", "Last backed up …" or "Last opened …" with the long date.
    static std::string dateTooltip(const HubRow& row, HubPage::UseDate useDate);
    /// The sort order after a click on a column's header: that column first (reversed when it was
    /// first already), the other keys after it.
    static std::vector<HubSortKey> clicked(std::vector<HubSortKey> order, HubSortKey::Column column);

    /// Top-level rows start expanded, deeper rows collapsed; `toggled` holds the ids moved away from that.
    static bool isExpanded(int depth, const std::string& id, const std::set<std::string>& toggled);
    /// `toggled` after the user expanded or collapsed a row.
    static void noteExpansion(int depth, const std::string& id, bool expanded, std::set<std::string>& toggled);

    static HubCheck check(std::size_t removals, std::size_t chosen);
    /// Include controls work only while the model is idle.
    static bool includeEnabled(const HubPageContext& context);
    /// "Include <title>".
    static std::string includeName(const HubRow& row);
    /// Chooses the row and its removable descendants, or leaves them out.
    static void setChosen(const HubPageContext& context, SidebarItem section, const HubRow& row, bool chosen);

    /// Space: the page's choice toggled (a page that offers removal), or a preview of the one
    /// selected row's node. False when the key is passed on.
    static bool space(const HubPageContext& context, SidebarItem section, const HubPage& page);
    /// A double-click on the rows of the ids: the node on the map (a page that offers removal) or
    /// its preview; nothing unless exactly one row with a node.
    static void primaryAction(const HubPageContext& context, SidebarItem section, const HubPage& page,
                              const std::set<std::string>& ids);
    /// The menu of the rows of the ids. Every action does nothing once the document changed.
    static HubMenu menu(const HubPageContext& context, SidebarItem section, const HubPage& page,
                        const std::set<std::string>& ids);
};

}  // namespace app
