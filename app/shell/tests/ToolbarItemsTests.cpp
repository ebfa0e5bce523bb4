/*
 * Checks the functions that decide what the window's toolbar shows: the items of a page, the state
 * of the scan and appearance buttons, the colouring choices, and the Tools menu with its help
 * text. Nearly all the cases pass plain values to a function and compare the result, so a changed
 * title or order fails here. The view picker's case needs a model instead: it writes through
 * setOverviewDisplay and reads back through the model's map tools and the stored defaults. The
 * last case installs translations and has to remove them again, because the other cases expect
 * English text.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <map>
#include <optional>
#include <string>

#include "app/core/AppAppearance.h"
#include "app/map/MapToolsFeature.h"
#include "app/shell/ToolbarItems.h"
#include "app/testing/WindowModelHarness.h"
#include "support/Translation.h"

namespace app {
namespace {

using enum ToolbarItem;

// The items are compared as ordered vectors, so their order counts as much as their presence. The
// view picker and the colouring belong to the overview row alone, and backToMap is left out both
// there and when no section is chosen.
TEST(ToolbarItems, PerPage) {
    struct Case {
        std::optional<SidebarItem> section;
        // Matters for the System Monitor page: true puts the processMonitor item after scanOrStop,
        // false leaves it out. The overview row has true as well and still gets no such item.
        bool processMonitor;
        std::vector<ToolbarItem> items;
    };
    const Case cases[] = {
        {SidebarItem::overview,
         true,
         {scanOrStop, viewPicker, colorBy, tools, systemMonitor, appearanceToggle, inspector}},
        {std::nullopt, true, {scanOrStop, tools, systemMonitor, appearanceToggle, inspector}},
        {SidebarItem::whatChanged,
         true,
         {backToMap, scanOrStop, historyRange, tools, systemMonitor, appearanceToggle, inspector}},
        {SidebarItem::applications,
         true,
         {backToMap, scanOrStop, applicationsTab, tools, systemMonitor, appearanceToggle, inspector}},
        {SidebarItem::systemMonitor, true, {backToMap, scanOrStop, processMonitor, tools, appearanceToggle, inspector}},
        {SidebarItem::systemMonitor, false, {backToMap, scanOrStop, tools, appearanceToggle, inspector}},
        {SidebarItem::developerData, true, {backToMap, scanOrStop, tools, systemMonitor, appearanceToggle, inspector}},
        {SidebarItem::snapshots, false, {backToMap, scanOrStop, tools, systemMonitor, appearanceToggle, inspector}},
        {SidebarItem::largeFiles, false, {backToMap, scanOrStop, tools, systemMonitor, appearanceToggle, inspector}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(toolbarItems(c.section, {c.processMonitor, {}}), c.items)
            << (c.section ? rawValue(*c.section) : "none") << " " << c.processMonitor;
    }
}

// The second argument turns the button into Stop even when the activity is idle. The third allows
// a new scan and so governs Scan only: both Stop cases pass false and stay enabled, since what is
// running must be stoppable even when nothing new may start.
TEST(ToolbarItems, ScanButton) {
    EXPECT_EQ(scanButton(Activity::idle, false, true),
              (ScanButton{false, "Scan", "arrow.clockwise", "Scan the system disk", true}));
    EXPECT_EQ(scanButton(Activity::scanning, false, false),
              (ScanButton{true, "Stop", "stop.fill", "Stop scanning", true}));
    // Loading or analysing: Scan, disabled; a review or another refusal of the model: disabled.
    EXPECT_FALSE(scanButton(Activity::loading, false, false).isStop);
    EXPECT_FALSE(scanButton(Activity::analyzing, false, false).enabled);
    EXPECT_FALSE(scanButton(Activity::idle, false, false).enabled);
    // A scan update of one folder can be stopped.
    EXPECT_TRUE(scanButton(Activity::idle, true, false).isStop);
    EXPECT_TRUE(scanButton(Activity::idle, true, false).enabled);
}

TEST(ToolbarItems, ViewPickerBinding) {
    testing::WindowModelHarness harness;
    auto model = harness.model();
    // The display is derived from two settings, whether the list shows and the map style, so it is
    // computed anew at each call instead of being kept in a variable.
    const auto display = [&] { return overviewDisplay(model->mapTools().showsList(), model->mapTools().mapStyle()); };
    EXPECT_EQ(display(), OverviewDisplay::treemap);

    setOverviewDisplay(*model, OverviewDisplay::list);
    EXPECT_EQ(display(), OverviewDisplay::list);
    EXPECT_EQ(model->mapTools().mapStyle(), visualizer::MapStyle::treemap);  // the style waits under the list
    setOverviewDisplay(*model, OverviewDisplay::sunburst);
    EXPECT_EQ(display(), OverviewDisplay::sunburst);
    // Repeats the step to the list from sunburst. From treemap, the starting style, a list that
    // reset the style would have gone unnoticed.
    setOverviewDisplay(*model, OverviewDisplay::list);
    EXPECT_EQ(model->mapTools().mapStyle(), visualizer::MapStyle::sunburst);
    setOverviewDisplay(*model, OverviewDisplay::treemap);
    EXPECT_EQ(display(), OverviewDisplay::treemap);
    // Picking a map style has to leave the list too, or the list would go on covering the chosen
    // map.
    EXPECT_FALSE(model->mapTools().showsList());

    // Both settings are persisted.
    setOverviewDisplay(*model, OverviewDisplay::sunburst);
    // Ending on the list over sunburst moves both settings away from their starting values, so a
    // default cannot pass for a stored value.
    setOverviewDisplay(*model, OverviewDisplay::list);
    const auto stored = harness.defaults();
    EXPECT_EQ(stored.stringValue("mapStyle"), "sunburst");
    EXPECT_EQ(stored.boolValue("overviewShowsList"), true);
}

TEST(ToolbarItems, ColorByChoices) {
    const auto titles = [](const std::vector<ColorByChoice>& choices) {
        std::vector<std::string> result;
        for (const auto& choice : choices) result.push_back(choice.title);
        return result;
    };
    EXPECT_EQ(titles(colorByChoices(false, std::nullopt)), (std::vector<std::string>{"Kind", "Category", "Safety"}));
    // Growth is appended after the three fixed choices when the first argument is true; without a
    // baseline its title carries no date.
    EXPECT_EQ(titles(colorByChoices(true, std::nullopt)),
              (std::vector<std::string>{"Kind", "Category", "Safety", "Growth"}));
    // 12 March 2026, noon UTC.
    const auto baseline = support::Date::fromUnix(1773316800);
    // The locale decides the order of day and month: 12 Mar for en_GB, Mar 12 for en_US.
    EXPECT_EQ(colorByChoices(true, baseline, "en_GB").back().title, "Growth Since 12 Mar");
    EXPECT_EQ(colorByChoices(true, baseline, "en_US").back().title, "Growth Since Mar 12");
    EXPECT_FALSE(colorByChoices(true, std::nullopt).front().help.empty());
    EXPECT_EQ(colorByTitle(MapColoring::safety), "Color By Safety");
}

TEST(ToolbarItems, AppearanceToggleAndInspector) {
    // In dark the toggle offers light and stores it; otherwise it offers dark. It never stores system.
    EXPECT_EQ(
        app::appearanceToggle(true),
        (AppearanceToggleState{"Light Appearance", "sun.max", "Switch to the light appearance", AppAppearance::light}));
    // The call is qualified because using enum ToolbarItem brings in an enumerator of the same
    // name, which would hide the function.
    EXPECT_EQ(app::appearanceToggle(false),
              (AppearanceToggleState{"Dark Appearance", "moon", "Switch to the dark appearance", AppAppearance::dark}));

    EXPECT_EQ(inspectorHelp(true), "Hide the inspector");
    EXPECT_EQ(inspectorHelp(false), "Show the inspector");
}

TEST(ToolbarItems, ToolsMenu) {
    const auto entries = toolsMenu();
    // An assertion that ends the test, because the indexes up to 5 below would read past the end
    // of a shorter menu.
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[0], (ToolsMenuEntry{SidebarItem::systemData, {SidebarItem::snapshots}}));
    EXPECT_EQ(entries[1].subpages.size(), 6u);
    EXPECT_EQ(entries[2].subpages.back(), SidebarItem::largeFiles);
    EXPECT_EQ(entries[5], (ToolsMenuEntry{SidebarItem::systemMonitor, {}}));
}

// One tool stands alone, two are joined by "or", and longer lists use commas up to the last pair,
// with no comma before "or".
TEST(ToolbarItems, ToolsHelpListsTheToolsAsChoices) {
    struct Case {
        std::vector<SidebarItem> pages;
        std::string help;
    };
    const Case cases[] = {
        {{SidebarItem::whatChanged}, "Open a tool: What Changed"},
        {{SidebarItem::developerData, SidebarItem::whatChanged}, "Open a tool: Developer Data or What Changed"},
        {{SidebarItem::systemData, SidebarItem::xcode, SidebarItem::systemMonitor},
         "Open a tool: System Data, Xcode & Simulators or System Monitor"},
        {{SidebarItem::systemData, SidebarItem::developerData, SidebarItem::whatChanged, SidebarItem::applications},
         "Open a tool: System Data, Developer Data, What Changed or Applications"},
    };
    for (const auto& c : cases) {
        std::vector<ToolsMenuEntry> entries;
        for (auto page : c.pages) entries.push_back({page, {}});
        EXPECT_EQ(toolsHelp(entries), c.help);
    }
}

TEST(ToolbarItems, ToolsHelpTakesTheListsWordsFromTheCatalog) {
    // A language joins a list its own way: the separators come with the patterns, not the code.
    const std::map<std::string, std::string> german = {
        {"{0}, {1}", "{0}; {1}"}, {"{0} or {1}", "{0} oder {1}"}, {"Open a tool: {0}", "Werkzeug \u00F6ffnen: {0}"}};
    // The callback captures the table by value, so it does not depend on the local map. A text
    // that is not in the table, or that comes from another context, gives nullopt and stays
    // English, which is why the page titles are not translated.
    support::installTranslations([german](const char* context, const char* english) -> std::optional<std::string> {
        const auto found = german.find(english);
        if (std::string_view(context) != "Shell" || found == german.end()) return std::nullopt;
        return found->second;
    });
    const std::vector<ToolsMenuEntry> entries = {
        {SidebarItem::systemData, {}}, {SidebarItem::developerData, {}}, {SidebarItem::whatChanged, {}}};
    // The text is built while the German patterns are installed: the semicolon pattern joins the
    // first two names, the "oder" pattern adds the third, and the whole goes into the sentence.
    const auto help = toolsHelp(entries);
    // Removed before the check, so that later tests in the same process get English again.
    support::installTranslations({});
    EXPECT_EQ(help, "Werkzeug \u00F6ffnen: System Data; Developer Data oder What Changed");
}

}  // namespace
}  // namespace app
