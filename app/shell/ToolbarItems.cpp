/*
 * Derives what the main toolbar shows from the current page, the scan state, the map settings and
 * the appearance, as plain values to be rendered elsewhere. The functions keep no state of their
 * own; setOverviewDisplay is the one that changes the model, and overviewDisplay turns the two
 * settings it writes back into a single choice. toolbarItems asks toolsMenu whether the Tools
 * button belongs, so the button and its menu follow the same page filter. Titles and help pass
 * through the translation lookup, and the growth date through ICU.
 */
#include "app/shell/ToolbarItems.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include <memory>

#include "app/core/MapColors.h"
#include "app/map/MapToolsFeature.h"
#include "app/shell/AppModel.h"
#include "support/Translation.h"

namespace app {

std::vector<ToolbarItem> toolbarItems(std::optional<SidebarItem> section, const ToolbarContext& context) {
    std::vector<ToolbarItem> items;
    // The order of the pushes is the order in the toolbar. An empty section gets no way back to
    // the Map, but since it differs from every page it still passes the System Monitor test below:
    // with no filter it yields scan, tools (if there are any), System Monitor, appearance and
    // inspector.
    if (section && *section != SidebarItem::overview) items.push_back(ToolbarItem::backToMap);
    items.push_back(ToolbarItem::scanOrStop);
    if (section == SidebarItem::whatChanged) items.push_back(ToolbarItem::historyRange);
    if (section == SidebarItem::applications) items.push_back(ToolbarItem::applicationsTab);
    if (section == SidebarItem::systemMonitor && context.hasProcessMonitor) {
        items.push_back(ToolbarItem::processMonitor);
    }
    if (section == SidebarItem::overview) {
        items.push_back(ToolbarItem::viewPicker);
        items.push_back(ToolbarItem::colorBy);
    }
    if (!toolsMenu(context.offered).empty()) items.push_back(ToolbarItem::tools);
    // An unset filter offers every page, so it has to be tested before it is called.
    if (section != SidebarItem::systemMonitor && (!context.offered || context.offered(SidebarItem::systemMonitor)))
        items.push_back(ToolbarItem::systemMonitor);
    items.push_back(ToolbarItem::appearanceToggle);
    items.push_back(ToolbarItem::inspector);
    return items;
}

ScanButton scanButton(Activity activity, bool isUpdatingScan, bool canScan) {
    // Running work wins over canScan: Stop stays enabled even when a new scan could not be
    // started.
    if (activity == Activity::scanning || isUpdatingScan) {
        return {true, support::trText("Shell", "Stop"), "stop.fill", support::trText("Shell", "Stop scanning"), true};
    }
    return {false, support::trText("Shell", "Scan"), "arrow.clockwise",
            support::trText("Shell", "Scan the system disk"), canScan};
}

OverviewDisplay overviewDisplay(bool showsList, visualizer::MapStyle mapStyle) {
    // The list setting takes precedence over whichever map style is stored beneath it.
    if (showsList) return OverviewDisplay::list;
    return mapStyle == visualizer::MapStyle::sunburst ? OverviewDisplay::sunburst : OverviewDisplay::treemap;
}

void setOverviewDisplay(AppModel& model, OverviewDisplay display) {
    // Returning here leaves the stored map style alone, so the previous map is still known when
    // the list is turned off.
    if (display == OverviewDisplay::list) {
        model.mapTools().setShowsList(true);
        return;
    }
    model.mapTools().setShowsList(false);
    model.mapTools().setMapStyle(display == OverviewDisplay::sunburst ? visualizer::MapStyle::sunburst
                                                                      : visualizer::MapStyle::treemap);
}

namespace {

// The skeleton names only the fields; ICU picks their order and punctuation for the locale, so the
// fifth of March reads "Mar 5" in en_US and "5 Mar" in en_GB. An empty locale falls back to ICU's
// default, and a formatter that cannot be created gives an empty string.
std::string dayAndMonth(support::Date date, const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale where = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createInstanceForSkeleton(icu::UnicodeString::fromUTF8("dMMM"), where, status));
    if (U_FAILURE(status) || !format) return {};
    icu::UnicodeString text;
    // ICU counts dates in milliseconds since the Unix epoch, hence the factor of 1000.
    format->format(date.unixTime() * 1000.0, text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

}  // namespace

std::vector<ColorByChoice> colorByChoices(bool hasGrowth, std::optional<support::Date> growthBaseline,
                                          const std::string& locale) {
    std::vector<ColorByChoice> choices;
    // The order of this list is the order of the choices. Growth comes last and drops out without
    // data, which leaves three entries instead of four; without a baseline it keeps its plain
    // title.
    for (auto coloring : {MapColoring::kind, MapColoring::category, MapColoring::safety, MapColoring::growth}) {
        if (coloring == MapColoring::growth && !hasGrowth) continue;
        std::string name(title(coloring));
        if (coloring == MapColoring::growth && growthBaseline) {
            name = support::trFormat("Shell", "Growth Since {0}")(dayAndMonth(*growthBaseline, locale));
        }
        choices.push_back({coloring, std::move(name), std::string(help(coloring))});
    }
    return choices;
}

std::string colorByTitle(MapColoring coloring) {
    return support::trFormat("Shell", "Color By {0}")(title(coloring));
}

AppearanceToggleState appearanceToggle(bool isDark) {
    if (isDark)
        return {support::trText("Shell", "Light Appearance"), "sun.max",
                support::trText("Shell", "Switch to the light appearance"), AppAppearance::light};
    return {support::trText("Shell", "Dark Appearance"), "moon",
            support::trText("Shell", "Switch to the dark appearance"), AppAppearance::dark};
}

std::string inspectorHelp(bool showsInspector) {
    return showsInspector ? support::trText("Shell", "Hide the inspector")
                          : support::trText("Shell", "Show the inspector");
}

std::vector<ToolsMenuEntry> toolsMenu(const PageFilter& offered) {
    const auto isOffered = [&offered](SidebarItem page) { return !offered || offered(page); };
    std::vector<ToolsMenuEntry> entries;
    for (auto page : toolSidebarItems()) {
        // Whether the page is offered is recorded instead of skipping it at once, because a tool
        // whose own page is filtered out still appears when one of its subpages is offered.
        ToolsMenuEntry entry{page, {}, isOffered(page)};
        for (auto subpage : subpages(page))
            if (isOffered(subpage)) entry.subpages.push_back(subpage);
        if (entry.offersPage || !entry.subpages.empty()) entries.push_back(std::move(entry));
    }
    return entries;
}

std::string toolsHelp(const std::vector<ToolsMenuEntry>& entries) {
    std::vector<std::string> titles;
    for (const auto& entry : entries) titles.emplace_back(title(entry.page));
    std::string list = titles.empty() ? std::string() : titles.back();
    // A single title stands alone, and two skip the loop and give "A or B". With three, start
    // grows from "A" to "A, B" and the result is "A, B or C"; the loop stops one short so that the
    // last title is left for the "or".
    if (titles.size() > 1) {
        std::string start = titles.front();
        for (std::size_t i = 1; i + 1 < titles.size(); ++i)
            //: A list of names: the list so far and the next name ("System Data, Developer Data").
            start = support::trFormat("Shell", "{0}, {1}")(start, titles[i]);
        //: The end of a list of choices: the names before and the last one ("System Data, Developer Data or What Changed").
        list = support::trFormat("Shell", "{0} or {1}")(start, titles.back());
    }
    return support::trFormat("Shell", "Open a tool: {0}")(list);
}

}  // namespace app
