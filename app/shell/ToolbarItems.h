#pragma once
// The main toolbar as plain values: which items a page shows, in order, and what the items read:
// the Scan / Stop button, the View picker's display, the Color By choices, the appearance toggle
// and the inspector button. The toolbar widget only turns these into actions.

#include <optional>
#include <string>
#include <vector>

#include "app/core/AppAppearance.h"
#include "app/core/ModelTypes.h"
#include "support/Date.h"
#include "visualizer/MapModel.h"

namespace app {

class AppModel;

enum class ToolbarItem {
    backToMap,         ///< 1: every page but the Map
    scanOrStop,        ///< 2: always
    historyRange,      ///< 3: What Changed
    applicationsTab,   ///< 4: Applications
    processMonitor,    ///< 5: System Monitor, when the desktop has a process monitor
    viewPicker,        ///< 6: the Map
    colorBy,           ///< 7: the Map
    tools,             ///< 8: always
    systemMonitor,     ///< 9: every page but System Monitor
    appearanceToggle,  ///< 10: always, grouped with the inspector button
    inspector,         ///< 10: always
};

/// What the toolbar's presence depends on besides the page.
struct ToolbarContext {
    /// The desktop has a process monitor to open.
    bool hasProcessMonitor = false;
    /// The pages offered: the System Monitor button needs its page, Tools at least one tool.
    PageFilter offered;
};

/// The items of a page (none: no page selected) in the toolbar's order.
std::vector<ToolbarItem> toolbarItems(std::optional<SidebarItem> section, const ToolbarContext& context);

/// The primary button: Stop while a scan or a scan update runs, otherwise Scan.
struct ScanButton {
    bool isStop = false;
    std::string title;
    std::string symbol;
    std::string help;
    bool enabled = true;
    friend bool operator==(const ScanButton&, const ScanButton&) = default;
};
ScanButton scanButton(Activity activity, bool isUpdatingScan, bool canScan);

/// The Map page's display, kept in two settings: `showsList` and `mapStyle`.
enum class OverviewDisplay { treemap, sunburst, list };
OverviewDisplay overviewDisplay(bool showsList, visualizer::MapStyle mapStyle);
/// Writes a display: the list keeps the map style; a map style turns the list off, then sets it.
void setOverviewDisplay(AppModel& model, OverviewDisplay display);

struct ColorByChoice {
    MapColoring coloring;
    std::string title;
    std::string help;
    friend bool operator==(const ColorByChoice&, const ColorByChoice&) = default;
};
/// Kind, Category and Safety, and Growth when growth data exists for the current scan; with a
/// growth baseline, Growth reads "Growth Since " and the baseline's day and abbreviated month.
std::vector<ColorByChoice> colorByChoices(bool hasGrowth, std::optional<support::Date> growthBaseline,
                                          const std::string& locale = {});
/// "Color By " and the current colouring's title.
std::string colorByTitle(MapColoring coloring);

/// The appearance toggle: in dark it offers the light appearance, otherwise the dark one.
struct AppearanceToggleState {
    std::string title;
    std::string symbol;
    std::string help;
    AppAppearance stores = AppAppearance::dark;
    friend bool operator==(const AppearanceToggleState&, const AppearanceToggleState&) = default;
};
AppearanceToggleState appearanceToggle(bool isDark);

/// "Hide the inspector" while it is shown, else "Show the inspector".
std::string inspectorHelp(bool showsInspector);

/// The tools' pages with a submenu, and the pages in it.
struct ToolsMenuEntry {
    SidebarItem page;
    /// Empty: a plain button; otherwise a submenu of "All of <title>", a divider, and these pages.
    std::vector<SidebarItem> subpages;
    /// The page itself is offered: the plain button, or the submenu's "All of <title>" and divider.
    bool offersPage = true;
    friend bool operator==(const ToolsMenuEntry&, const ToolsMenuEntry&) = default;
};
/// The offered tools only: a submenu keeps its offered pages, and a tool with neither its page nor
/// a page of its submenu offered is left out.
std::vector<ToolsMenuEntry> toolsMenu(const PageFilter& offered = {});
/// The Tools button's tool tip: "Open a tool: " and the entries' titles as a list of choices
/// ("Open a tool: System Data, Developer Data or What Changed").
std::string toolsHelp(const std::vector<ToolsMenuEntry>& entries);

}  // namespace app
