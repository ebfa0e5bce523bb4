#pragma once
// What the Applications page shows, decided without widgets: the header's title and totals, which
// content fills the page (the search, an empty state, one of the two tables), the bar's progress,
// "Refresh" and main button with its help, the texts of each table row, the size cell's three
// states, the tables' stable multi-key sort and the items of their context menus.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/applications/ApplicationsPage.h"
#include "app/core/MapTools.h"
#include "node-model/NodeValues.h"
#include "support/Date.h"

namespace app {

/// A size cell: the formatted bytes, else "Measuring…" while measuring, else an em dash.
struct SizeTextPresentation {
    std::string text;
    std::string accessibleName;
    bool secondary = false;

    static SizeTextPresentation make(std::optional<std::uint64_t> bytes, bool measuring);
    friend bool operator==(const SizeTextPresentation&, const SizeTextPresentation&) = default;
};

struct ApplicationsHeaderText {
    std::string title;
    std::string subtitle;
    /// The note that other apps' containers cannot be measured without access.
    bool showsAccessNote = false;
    friend bool operator==(const ApplicationsHeaderText&, const ApplicationsHeaderText&) = default;
};

enum class ApplicationsContent { loading, nothingLeftBehind, removedTable, noApps, installedTable };

struct ApplicationsBarState {
    bool showsProgress = false;
    std::string progressText;
    bool refreshEnabled = true;
    std::string mainTitle;
    bool mainEnabled = false;
    std::string mainHelp;
    friend bool operator==(const ApplicationsBarState&, const ApplicationsBarState&) = default;
};

struct InstalledRowText {
    std::string id;
    std::string name;
    std::string detail;
    SizeTextPresentation appSize;
    /// Absent without leftovers ("None").
    std::optional<SizeTextPresentation> libraryFiles;
    std::string libraryHelp;
    std::string lastOpened;
    std::string lastOpenedAccessible;
    bool lastOpenedKnown = false;
    friend bool operator==(const InstalledRowText&, const InstalledRowText&) = default;
};

struct RemovedRowText {
    std::string id;
    std::string name;
    std::string detail;
    SizeTextPresentation size;
    std::string items;
    std::string removed;
    std::string removedHelp;
    friend bool operator==(const RemovedRowText&, const RemovedRowText&) = default;
};

/// A context menu item: "Uninstall…"/"Review…" with its identifier, or "Show in Files" with paths.
struct ApplicationsMenuItem {
    enum class Action { uninstall, review, show };
    Action action = Action::show;
    std::string title;
    bool enabled = true;
    std::string id;
    std::vector<std::string> paths;
    friend bool operator==(const ApplicationsMenuItem&, const ApplicationsMenuItem&) = default;
};

/// One key of a table's sort: a column and its direction.
struct SortDescriptor {
    int column = 0;
    bool ascending = true;
    friend bool operator==(const SortDescriptor&, const SortDescriptor&) = default;
};

struct ApplicationsPresenter {
    /// The installed table's columns, and the removed table's.
    enum InstalledColumn { name = 0, appSize, libraryFiles, lastOpened, installedColumns };
    enum RemovedColumn { removedName = 0, removedSize, items, removedAt, removedColumns };

    /// The header, none when the tab's list is empty.
    static std::optional<ApplicationsHeaderText> header(const ApplicationsPage& page, node_model::SizeMode mode);
    static ApplicationsContent content(const ApplicationsPage& page);
    static ApplicationsBarState bar(const ApplicationsPage& page, bool canBeginUninstall);

    /// "Version 1.2 · Flatpak · This app", the parts that apply.
    static std::string detailLine(const AppRow& row);
    static InstalledRowText installedRow(const AppRow& row, node_model::SizeMode mode, bool measuring,
                                         support::Date now);
    static RemovedRowText removedRow(const uninstaller::RemovedApp& removed, node_model::SizeMode mode,
                                     support::Date now);
    /// The leftovers' sizes of a removed application in the mode; absent sizes count 0.
    static std::uint64_t leftoverTotal(const uninstaller::RemovedApp& removed, node_model::SizeMode mode);

    /// The size column, largest first: how a table starts.
    static std::vector<SortDescriptor> defaultSort() { return {{appSize, false}}; }
    /// The descriptors after a click on a column title: that column first, in the given direction.
    static std::vector<SortDescriptor> sortedBy(std::vector<SortDescriptor> descriptors, int column, bool ascending);
    /// The order of the rows (indexes into the list), stable under equal keys. Installed rows sort
    /// their sizes in `mode`; the removed table's size sorts by allocated bytes whatever the mode.
    static std::vector<std::size_t> sortInstalled(const std::vector<AppRow>& rows, node_model::SizeMode mode,
                                                  const std::vector<SortDescriptor>& descriptors);
    static std::vector<std::size_t> sortRemoved(const std::vector<uninstaller::RemovedApp>& removed,
                                                const std::vector<SortDescriptor>& descriptors);

    /// The menus for the identifiers a menu was opened on (the clicked row, or none on empty space).
    static std::vector<ApplicationsMenuItem> installedMenu(const std::vector<AppRow>& rows,
                                                           const std::vector<std::string>& ids, bool canBeginUninstall);
    static std::vector<ApplicationsMenuItem> removedMenu(const std::vector<uninstaller::RemovedApp>& removed,
                                                         const std::vector<std::string>& ids, bool canBeginUninstall);

    /// Why an installed row may not be removed; none when it may.
    static std::optional<std::string> blockedNote(std::optional<AppRow::Blocked> blocked);
    /// The empty installed tab's text: which applications the page lists, and every place it looked
    /// in (the home folder's own search only when `homeSearched`).
    static std::string noAppsText(bool homeSearched);
};

}  // namespace app
