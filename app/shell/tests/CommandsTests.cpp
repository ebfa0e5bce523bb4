/*
 * Checks which menu and toolbar commands are on offer, what they are called and which choice is
 * checked, then the table of keyboard shortcuts. CommandInputs holds plain facts,
 * CommandState::make turns them into titles and enabled flags, and CommandInputs::of gathers the
 * facts from a live model. Most tests skip the model: they start from ready(), change a few inputs
 * and make the state again, as a state does not follow later changes to its inputs.
 */
#include <gtest/gtest.h>

#include "app/applications/ApplicationsFeature.h"
#include "app/applications/UninstallReview.h"
#include "app/map/MapToolsFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/shell/Commands.h"
#include "app/shell/KeyboardShortcuts.h"
#include "app/testing/WindowModelHarness.h"

namespace app {
namespace {

using node_model::SizeMode;

/// A document is loaded, a folder (not the root) is selected, every command could run.
CommandInputs ready() {
    // Inputs not set here keep their defaults, which the "ready" case relies on: scanning is
    // allowed, the main window is in front, and neither the search field nor a sheet gets in the
    // way.
    CommandInputs in;
    in.hasDocument = true;
    // Any node but the root would do; with the root selected, showing details is off.
    in.selectedNode = NodeID{2};
    in.canRescanSelected = true;
    in.canPerformCleanup = true;
    in.canEmptyTrash = true;
    in.canFocusParent = true;
    in.canFocusSelection = true;
    in.appDisplayName = "Pardle";
    return in;
}

// Changes one circumstance at a time and compares seven commands together, so an unexpected side
// effect on another command shows up as well.
TEST(CommandState, EnablingPerState) {
    struct Case {
        const char* name;
        std::function<void(CommandInputs&)> change;
        // scan, scan folder, stop, cleanup, reveal, preview, details
        std::array<bool, 7> enabled;
    };
    // Stop is on while scanning or rescanning a folder, but not while loading or analysing.
    // Cleanup goes off when the search field has the focus, where its key, Ctrl+Backspace,
    // commonly deletes a word. Reveal and preview need a document and a selection; details also
    // needs a node other than the root and no open item sheet.
    const Case cases[] = {
        {"ready", [](CommandInputs&) {}, {true, true, false, true, true, true, true}},
        {"scanning",
         [](CommandInputs& in) {
             // The activity and canScan are separate inputs, so the case has to change both.
             in.activity = Activity::scanning;
             in.canScan = false;
         },
         {false, false, true, true, true, true, true}},
        {"loading",
         [](CommandInputs& in) {
             in.activity = Activity::loading;
             in.canScan = false;
         },
         {false, false, false, true, true, true, true}},
        {"analysing",
         [](CommandInputs& in) {
             in.activity = Activity::analyzing;
             in.canScan = false;
         },
         {false, false, false, true, true, true, true}},
        {"review open",
         [](CommandInputs& in) {
             // An open review turns off cleanup along with the scans, whereas a running scan
             // leaves cleanup on.
             in.reviewOpen = true;
             in.canScan = false;
         },
         {false, false, false, false, true, true, true}},
        {"rescanning one folder",
         [](CommandInputs& in) {
             // The activity is left alone here, so this flag by itself is enough to turn Stop on.
             in.isUpdatingScan = true;
             in.canScan = false;
         },
         {false, false, true, true, true, true, true}},
        {"search focused",
         [](CommandInputs& in) { in.isSearchFocused = true; },
         {true, true, false, false, true, true, true}},
        {"another window in front",
         [](CommandInputs& in) { in.isMainWindow = false; },
         {true, true, false, false, true, true, true}},
        {"root selected",
         [](CommandInputs& in) { in.selectedNode = NodeID::root; },
         {true, true, false, true, true, true, false}},
        {"item sheet open",
         [](CommandInputs& in) { in.itemSheetOpen = true; },
         {true, true, false, true, true, true, false}},
        {"nothing selected",
         [](CommandInputs& in) { in.selectedNode.reset(); },
         {true, true, false, true, false, false, false}},
        {"no document",
         [](CommandInputs& in) { in.hasDocument = false; },
         {true, true, false, true, false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CommandInputs in = ready();
        c.change(in);
        const auto state = CommandState::make(in);
        // The order must match the one given in Case, since the arrays are compared place by
        // place.
        const std::array<bool, 7> enabled{
            state.scanStartupDisk.enabled, state.scanFolder.enabled, state.stopScan.enabled,   state.cleanup.enabled,
            state.revealInFiles.enabled,   state.preview.enabled,    state.showDetails.enabled};
        EXPECT_EQ(enabled, c.enabled);
    }
}

TEST(CommandState, TitlesAndTheirConditions) {
    CommandInputs in = ready();
    // The cleanup command takes its title from the inputs, so the title can follow what the
    // command would do.
    in.cleanupTitle = "Uninstall…";
    auto state = CommandState::make(in);
    EXPECT_EQ(state.cleanup, (CommandState::Item{"Uninstall…", true}));
    // The title is built from the display name. The command is listed but disabled, because
    // ready() names no site; feedback likewise lacks a support address.
    EXPECT_EQ(state.help, (CommandState::Item{"Pardle Help", false}));
    EXPECT_EQ(state.sendFeedback, (CommandState::Item{"Send Feedback…", false}));
    EXPECT_FALSE(state.checkForUpdates);
    EXPECT_TRUE(state.rescanSelectedFolder.enabled);
    EXPECT_EQ(state.revealInFiles.title, "Show in Files");
    EXPECT_EQ(state.preview.title, "Preview");

    // Five inputs are turned round, each tied to a different command: site to help, address to
    // feedback, and the three permissions to rescan, enclosing folder and emptying the trash.
    in.siteConfigured = true;
    in.hasSupportAddress = true;
    in.canRescanSelected = false;
    in.canFocusParent = false;
    in.canEmptyTrash = false;
    state = CommandState::make(in);
    EXPECT_TRUE(state.help.enabled);
    EXPECT_TRUE(state.sendFeedback.enabled);
    EXPECT_FALSE(state.rescanSelectedFolder.enabled);
    EXPECT_FALSE(state.enclosingFolder.enabled);
    EXPECT_FALSE(state.emptyTrash.enabled);
    EXPECT_TRUE(state.keyboardShortcuts.enabled);
}

TEST(CommandState, ChoicesAndCheckMarks) {
    CommandInputs in = ready();
    in.mapColoring = MapColoring::growth;
    auto state = CommandState::make(in);
    // Without growth data there are three colourings, ending with safety.
    ASSERT_EQ(state.colorings.size(), 3u);
    EXPECT_EQ(state.colorings.back().title, "Safety");
    EXPECT_FALSE(state.checkedColoring);  // growth is set but not offered

    in.hasGrowth = true;
    state = CommandState::make(in);
    // Growth is added at the end, so the other colourings keep their places, and the check mark
    // appears now that its item exists.
    ASSERT_EQ(state.colorings.size(), 4u);
    EXPECT_EQ(state.colorings.back().title, "Growth");
    EXPECT_EQ(state.checkedColoring, MapColoring::growth);

    in.sizeMode = SizeMode::freeable;
    // The freeable size leaves no size mode checked, as growth did above while it was not offered.
    EXPECT_FALSE(CommandState::make(in).checkedSizeMode);
    in.sizeMode = SizeMode::logical;
    state = CommandState::make(in);
    EXPECT_EQ(state.checkedSizeMode, SizeMode::logical);
    EXPECT_EQ(state.sizeModes.front().title, "Size on Disk");

    in.appearance = AppAppearance::dark;
    in.mapStyle = visualizer::MapStyle::sunburst;
    in.showsList = true;
    state = CommandState::make(in);
    EXPECT_EQ(state.checkedAppearance, AppAppearance::dark);
    EXPECT_EQ(state.appearances.front().title, "Match System");
    EXPECT_EQ(state.checkedMapStyle, visualizer::MapStyle::sunburst);
    EXPECT_TRUE(state.showsList);
}

// Follows the facts from a real model into the commands. The inputs are gathered again after each
// change, because they are a copy of the model's state at that moment.
TEST(CommandState, InputsFromTheModel) {
    testing::WindowModelHarness harness;
    auto model = harness.model();
    auto in = CommandInputs::of(*model);
    EXPECT_TRUE(in.canScan);
    EXPECT_FALSE(in.hasDocument);
    EXPECT_FALSE(in.selectedNode);

    // An uninstall review or a scan update makes the model refuse scans: the items follow it.
    model->applications().setUninstallReview(UninstallReview::of("org.example.App"));
    // No scan is running here; the open uninstall review alone makes the model refuse one.
    EXPECT_FALSE(CommandState::make(CommandInputs::of(*model)).scanStartupDisk.enabled);
    model->applications().setUninstallReview(std::nullopt);
    model->scan().setIsUpdatingScan(true);
    auto state = CommandState::make(CommandInputs::of(*model));
    EXPECT_FALSE(state.scanFolder.enabled);
    EXPECT_TRUE(state.stopScan.enabled);
    // Put back so that the checks below depend on the document and the selection alone.
    model->scan().setIsUpdatingScan(false);

    model->scan().setDocument(testing::WindowModelHarness::document());
    // With the root selected, reveal and preview are on but details is off, the same outcome as
    // the "root selected" case above, this time from a real model.
    model->mapTools().setSelection(NodeID::root);
    state = CommandState::make(CommandInputs::of(*model));
    EXPECT_TRUE(state.revealInFiles.enabled);
    EXPECT_TRUE(state.preview.enabled);
    EXPECT_FALSE(state.showDetails.enabled);
}

TEST(CommandState, PagesAndKeys) {
    EXPECT_EQ(pagesMenuTitle(SidebarItem::developerData), "Developer Data Pages");
    EXPECT_EQ(pageShortcut(5), "Ctrl+5");
    EXPECT_EQ(portableShortcut(Command::scanStartupDisk), "Ctrl+R");
    EXPECT_EQ(portableShortcut(Command::rescanSelectedFolder), "Ctrl+Alt+R");
    EXPECT_EQ(portableShortcut(Command::cleanup), "Ctrl+Backspace");
    // An empty text means that the command has no shortcut.
    EXPECT_EQ(portableShortcut(Command::emptyTrash), "");
}

TEST(KeyboardShortcuts, TheTable) {
    // The formatter puts brackets round the keys passed through it. In the expected rows,
    // bracketed keys thus came from portable shortcuts, while the bare arrows were written as they
    // stand.
    const auto groups =
        keyboardShortcutGroups([](std::string_view portable) { return "[" + std::string(portable) + "]"; });
    std::vector<std::string> titles;
    for (const auto& group : groups) titles.push_back(group.title);
    EXPECT_EQ(titles,
              (std::vector<std::string>{"On the Map", "Moving Around", "The Selected Item", "Scanning", "Help"}));

    EXPECT_EQ(groups[0].shortcuts.front(), (KeyboardShortcut{"\u2190 \u2192", "Select the shape beside"}));
    // The range from 1 to 7 has to agree with the seven pages listed, in that order.
    EXPECT_EQ(groups[1].shortcuts[2],
              (KeyboardShortcut{"[Ctrl+1] \u2013 [Ctrl+7]",
                                "Map, System Data, Developer Data, Your Files, What Changed, Applications, System "
                                "Monitor"}));
    EXPECT_EQ(groups[2].shortcuts[0],
              (KeyboardShortcut{"[Ctrl+Backspace]", "Move to Trash\u2026 (opens the review first)"}));
    EXPECT_EQ(groups[3].shortcuts[3], (KeyboardShortcut{"[Ctrl+.]", "Stop the scan"}));
    EXPECT_EQ(groups[4].shortcuts,
              (std::vector<KeyboardShortcut>{{"[F1]", "Help on the website"}, {"[Ctrl+/]", "These shortcuts"}}));
    // A group's identifier joins the keys of its rows in order: "[F1]" and "[Ctrl+/]" give
    // "[F1][Ctrl+/]".
    EXPECT_EQ(groups[4].identifier(), "[F1][Ctrl+/]");
    // Without help (no site named by the build) F1 is not listed: it would do nothing.
    const auto withoutHelp =
        keyboardShortcutGroups([](std::string_view portable) { return "[" + std::string(portable) + "]"; }, {}, false);
    // The group keeps its place at index 4 and loses just the F1 row.
    EXPECT_EQ(withoutHelp[4].shortcuts, (std::vector<KeyboardShortcut>{{"[Ctrl+/]", "These shortcuts"}}));

    // The same action in two groups, told apart by keys; every group by its concatenated keys.
    EXPECT_EQ(groups[0].shortcuts[5].action, groups[2].shortcuts[2].action);
    std::set<std::string> identifiers;
    for (const auto& group : groups) {
        std::set<std::string> keys;
        for (const auto& shortcut : group.shortcuts) keys.insert(shortcut.keys);
        // A set drops repeats, so equal sizes mean that no two rows of the group have the same
        // keys.
        EXPECT_EQ(keys.size(), group.shortcuts.size()) << group.title;
        identifiers.insert(group.identifier());
    }
    // The same test for the groups: a repeated identifier would make the set smaller than the
    // list.
    EXPECT_EQ(identifiers.size(), groups.size());
}

}  // namespace
}  // namespace app
