// Which pages are offered: a view for the page, and for the pages of data only some computers
// hold, that data in the scan; and what follows the rule (the tools, the toolbar, the page
// shortcuts' listing, the inspector's page rows).

#include <gtest/gtest.h>

#include <set>

#include "app/core/OfferedPages.h"
#include "app/inspector/InspectorCardModels.h"
#include "app/scan/ScanFeature.h"
#include "app/shell/KeyboardShortcuts.h"
#include "app/shell/ToolbarItems.h"
#include "app/testing/WindowModelHarness.h"

namespace app {
namespace {

using testing::WindowModelHarness;

/// Pages with a view for the test's length; none after it.
struct PageViews {
    std::set<SidebarItem> pages;
    explicit PageViews(std::set<SidebarItem> withViews) : pages(std::move(withViews)) {
        setPageViewLookup([this](SidebarItem page) { return pages.contains(page); });
    }
    ~PageViews() { setPageViewLookup({}); }
};

/// A scan of "/data" whose one item belongs to a rule of the group.
std::shared_ptr<const ScanDocument> documentWithGroup(const std::string& group) {
    using namespace rules::testing;
    auto rule = makeRule("found", {"/data/found"});
    rule.group = group;
    node_model::DiskScan scan{buildTree("/data", {file("found/x", 4096), file("docs/a", 10)}), {}};
    return std::make_shared<const ScanDocument>(
        ScanDocument::make(std::move(scan), makeMatcher({rule}), 1, support::Date{}));
}

TEST(OfferedPages, AViewAndForTheDataPagesTheirItems) {
    WindowModelHarness harness;
    auto model = harness.model();
    {
        // No view: only the Map, which the window hosts itself.
        for (auto page : allSidebarItems)
            EXPECT_EQ(isPageOffered(*model, page), page == SidebarItem::overview) << rawValue(page);
    }
    PageViews views({allSidebarItems.begin(), allSidebarItems.end()});
    struct Case {
        SidebarItem page;
        std::string group;  ///< the group of the scan's one item ("" for no scan)
        bool offered;
    };
    const Case cases[] = {
        {SidebarItem::whatChanged, "", true},  // no data condition
        {SidebarItem::docker, "", true},
        {SidebarItem::messages, "", false},  // a view, but no scan
        {SidebarItem::messages, "mail", false},
        {SidebarItem::messages, "messages", true},
        {SidebarItem::mail, "mail", true},
        {SidebarItem::backups, "g", false},
        {SidebarItem::backups, "iphone-ipad", true},
        {SidebarItem::xcode, "build-output", false},
        {SidebarItem::xcode, "simulators", true},
        {SidebarItem::installers, "macos-installers", true},
        {SidebarItem::installers, "g", true},  // installers in Downloads are found on any computer
        {SidebarItem::largeFiles, "g", true},
        {SidebarItem::snapshots, "snapshots", false},  // the space report lists them, not the scan
    };
    for (const auto& c : cases) {
        model->scan().setDocument(c.group.empty() ? nullptr : documentWithGroup(c.group));
        EXPECT_EQ(isPageOffered(*model, c.page), c.offered) << rawValue(c.page) << " with " << c.group;
    }
    // The hub pages show what their builder makes: without one, none is offered.
    auto unbuilt = harness.model(false);
    unbuilt->scan().setDocument(documentWithGroup("simulators"));
    EXPECT_FALSE(isPageOffered(*unbuilt, SidebarItem::xcode));
    EXPECT_FALSE(isPageOffered(*unbuilt, SidebarItem::docker));
    EXPECT_TRUE(isPageOffered(*unbuilt, SidebarItem::whatChanged));

    // Local snapshots: offered while the space report lists one or an error listing them (only a
    // Mac's report does; this computer's lists none).
    space_accounting::SpaceReport none;
    space_accounting::SpaceReport one;
    one.snapshots.push_back({});
    one.snapshots.back().name = "com.apple.TimeMachine.2026-01-01-120000.local";
    space_accounting::SpaceReport failed;
    failed.snapshotError = "diskutil: no answer";
    const std::vector<std::pair<std::optional<space_accounting::SpaceReport>, bool>> reports = {
        {std::nullopt, false}, {none, false}, {one, true}, {failed, true}};
    for (const auto& [report, offered] : reports) {
        model->scan().setSpaceReport(report);
        EXPECT_EQ(isPageOffered(*model, SidebarItem::snapshots), offered);
    }

    // A view is still needed with the data.
    views.pages.erase(SidebarItem::snapshots);
    EXPECT_FALSE(isPageOffered(*model, SidebarItem::snapshots));
}

TEST(OfferedPages, APageNotOfferedIsNotOpened) {
    WindowModelHarness harness;
    auto model = harness.model();
    PageViews views({SidebarItem::whatChanged, SidebarItem::mail});
    model->setSection(SidebarItem::overview);
    EXPECT_FALSE(openPage(*model, SidebarItem::docker));  // no view
    EXPECT_FALSE(openPage(*model, SidebarItem::mail));    // a view, no mail in the scan
    EXPECT_EQ(model->section(), SidebarItem::overview);
    EXPECT_TRUE(openPage(*model, SidebarItem::whatChanged));
    EXPECT_EQ(model->section(), SidebarItem::whatChanged);
}

TEST(OfferedPages, ToolsToolbarAndShortcutsFollow) {
    WindowModelHarness harness;
    auto model = harness.model();
    PageViews views({});
    const auto offered = offeredPages(*model);

    // Nothing but the Map: no Tools, no System Monitor button, one page shortcut.
    EXPECT_TRUE(toolsMenu(offered).empty());
    using enum ToolbarItem;
    EXPECT_EQ(toolbarItems(SidebarItem::overview, {true, offered}),
              (std::vector{scanOrStop, viewPicker, colorBy, appearanceToggle, inspector}));
    const auto native = [](std::string_view portable) { return std::string(portable); };
    const auto pageShortcuts = [&] { return keyboardShortcutGroups(native, offered)[1].shortcuts[2]; };
    EXPECT_EQ(pageShortcuts(), (KeyboardShortcut{"Ctrl+1", "Map"}));

    // Submenus keep their offered pages; "All of" only with the page itself.
    views.pages = {SidebarItem::developerData, SidebarItem::docker, SidebarItem::backups, SidebarItem::whatChanged,
                   SidebarItem::systemMonitor};
    model->scan().setDocument(documentWithGroup("iphone-ipad"));
    EXPECT_EQ(toolsMenu(offered), (std::vector<ToolsMenuEntry>{
                                      {SidebarItem::developerData, {SidebarItem::docker}, true},
                                      {SidebarItem::appleData, {SidebarItem::backups}, false},
                                      {SidebarItem::whatChanged, {}, true},
                                      {SidebarItem::systemMonitor, {}, true},
                                  }));
    EXPECT_EQ(toolbarItems(SidebarItem::overview, {true, offered}),
              (std::vector{scanOrStop, viewPicker, colorBy, tools, systemMonitor, appearanceToggle, inspector}));
    EXPECT_EQ(pageShortcuts(), (KeyboardShortcut{"Ctrl+1, Ctrl+3, Ctrl+5, Ctrl+7",
                                                 "Map, Developer Data, What Changed, System Monitor"}));
    views.pages = {SidebarItem::systemData, SidebarItem::developerData};
    EXPECT_EQ(pageShortcuts(), (KeyboardShortcut{"Ctrl+1 \u2013 Ctrl+3", "Map, System Data, Developer Data"}));
}

TEST(OfferedPages, InspectorPageRowsFollow) {
    WindowModelHarness harness;
    auto model = harness.model();
    PageViews views({SidebarItem::developerData});
    const auto document = WindowModelHarness::document();
    model->scan().setDocument(document);

    InspectorContext context;
    context.setSection = [](SidebarItem) {};
    const auto summaryRows = [&] {
        std::vector<std::string> titles;
        const auto card = nodeCard(context, *document, NodeID::root, std::nullopt);
        for (const auto& section : card.sections)
            if (section.header == "This scan")
                for (const auto& row : section.rows) titles.push_back(row.title);
        return titles;
    };
    // Without the rule's answer no page row shows; with it, the offered page only.
    EXPECT_EQ(summaryRows(),
              (std::vector<std::string>{"Explained by rules", "Safe to remove", "Show what's safe on the map"}));
    context.isPageOffered = offeredPages(*model);
    EXPECT_EQ(summaryRows(), (std::vector<std::string>{"Explained by rules", "Safe to remove",
                                                       "Show what's safe on the map", "Developer Data"}));
}

}  // namespace
}  // namespace app
