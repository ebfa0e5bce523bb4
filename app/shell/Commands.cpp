/*
 * Works out what the main window's menus show without touching any menu object. The model is read
 * once into plain inputs, the caller adds what belongs to the window, the settings and the bundle,
 * and a second step turns these into titles, enabled flags and check marks. That second step never
 * looks at the model, so the whole menu describes a single moment. Key sequences are looked up
 * apart from this and don't depend on the state.
 */
#include "app/shell/Commands.h"

#include "app/cleanup/CleanupFeature.h"
#include "app/core/MapColors.h"
#include "app/item-sheet/ItemSheetFeature.h"
#include "app/map/MapToolsFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/settings/UpdateFeed.h"
#include "app/shell/AppModel.h"
#include "app/shell/ModelCommands.h"
#include "support/Translation.h"

namespace app {

// The switch has no default, so a compiler can warn when a new command is left out. The last
// return only serves values outside the enumeration.
std::string_view portableShortcut(Command command) {
    switch (command) {
        case Command::scanStartupDisk:
            return "Ctrl+R";
        case Command::scanFolder:
            return "Ctrl+O";
        case Command::rescanSelectedFolder:
            return "Ctrl+Alt+R";
        case Command::stopScan:
            return "Ctrl+.";
        case Command::cleanup:
            return "Ctrl+Backspace";
        case Command::showAsList:
            // Ctrl+Alt+L locks the screen on several desktops
            return "Ctrl+Shift+L";
        case Command::help:
            return "F1";
        case Command::keyboardShortcuts:
            return "Ctrl+/";
        case Command::enclosingFolder:
            return "Ctrl+Up";
        case Command::showInMap:
            return "Ctrl+Down";
        case Command::revealInFiles:
            return "Ctrl+Shift+R";
        case Command::preview:
            return "Ctrl+Y";
        case Command::showDetails:
            return "Ctrl+I";
        case Command::emptyTrash:
        case Command::sendFeedback:
        case Command::checkForUpdates:
            return "";
    }
    return "";
}

// Meant for positions 1 to 9, which match a single digit key: 3 gives "Ctrl+3".
std::string pageShortcut(std::size_t position) {
    return "Ctrl+" + std::to_string(position);
}

// Gathers each answer here so that the state can be computed later without the model. The result
// is a copy and doesn't follow the model; take a new one after a change.
CommandInputs CommandInputs::of(const AppModel& model) {
    CommandInputs inputs;
    // Without an updater both flags keep their default of false, and the menu then has no update
    // item.
    if (const AppUpdater* updater = appUpdater()) {
        inputs.updaterConfigured = updater->hasController();
        inputs.canCheckForUpdates = updater->canCheckForUpdates();
    }
    inputs.activity = model.scan().activity();
    inputs.canScan = ModelCommands::canScan(model);
    inputs.isUpdatingScan = model.scan().isUpdatingScan();
    inputs.reviewOpen = model.cleanup().review().has_value();
    inputs.hasDocument = model.scan().document() != nullptr;
    inputs.selectedNode = ModelCommands::selectedNode(model);
    // The selection is tested first, because the question about rescanning needs an actual node.
    inputs.canRescanSelected = inputs.selectedNode && ModelCommands::canRescanFolder(model, *inputs.selectedNode);
    inputs.itemSheetOpen = model.itemSheet().sheet().has_value();
    inputs.isSearchFocused = model.mapTools().isSearchFocused();
    inputs.cleanupTitle = ModelCommands::cleanupCommandTitle(model);
    inputs.canPerformCleanup = ModelCommands::canPerformCleanupCommand(model);
    inputs.canEmptyTrash = ModelCommands::canEmptyTrash(model);
    inputs.canFocusParent = ModelCommands::canFocusParent(model);
    inputs.canFocusSelection = ModelCommands::canFocusSelection(model);
    inputs.hasGrowth = inputs.hasDocument && ModelCommands::hasCurrentGrowth(model);
    inputs.mapStyle = model.mapTools().mapStyle();
    inputs.mapColoring = model.mapTools().mapColoring();
    inputs.showsList = model.mapTools().showsList();
    inputs.sizeMode = model.mapTools().sizeMode();
    return inputs;
}

// Depends on its inputs and the current translation alone. A disabled command stays listed with
// its title; only the growth coloring and the update check are left out altogether.
CommandState CommandState::make(const CommandInputs& in) {
    CommandState state;
    // Scanning is offered exactly when the model would accept a scan, and Stop also stops a scan
    // update of one folder.
    state.scanStartupDisk = {support::trText("Shell", "Scan System Disk"), in.canScan};
    state.scanFolder = {support::trText("Shell", "Scan Folder…"), in.canScan};
    state.rescanSelectedFolder = {support::trText("Shell", "Rescan Selected Folder"),
                                  in.selectedNode && in.canRescanSelected};
    state.stopScan = {support::trText("Shell", "Stop Scan"), in.activity == Activity::scanning || in.isUpdatingScan};
    // The command's key is Ctrl+Backspace, which deletes a word in a text field, so it is disabled
    // while the search field has the focus. An open review disables it too, so a second cleanup
    // can't be started from the menu over the first.
    state.cleanup = {in.cleanupTitle, in.isMainWindow && !in.isSearchFocused && !in.reviewOpen && in.canPerformCleanup};
    state.emptyTrash = {support::trText("Shell", "Empty Trash…"), in.canEmptyTrash};

    state.mapStyles = {{visualizer::MapStyle::treemap, support::trText("Shell", "Treemap")},
                       {visualizer::MapStyle::sunburst, support::trText("Shell", "Sunburst")}};
    state.checkedMapStyle = in.mapStyle;
    for (auto coloring : {MapColoring::kind, MapColoring::category, MapColoring::safety, MapColoring::growth}) {
        // Growth needs figures to color by, so without them it isn't offered. If it is still the
        // current coloring, the loop never meets it and no choice is checked.
        if (coloring == MapColoring::growth && !in.hasGrowth) continue;
        state.colorings.push_back({coloring, std::string(title(coloring))});
        if (coloring == in.mapColoring) state.checkedColoring = coloring;
    }
    state.showAsList = {support::trText("Shell", "Show as List"), true};
    state.showsList = in.showsList;
    state.sizeModes = {{node_model::SizeMode::allocated, support::trText("Shell", "Size on Disk")},
                       {node_model::SizeMode::logical, support::trText("Shell", "File Size")}};
    // Freeable size is a valid mode but not one of the two choices above, so it leaves the check
    // mark empty instead of marking a wrong entry.
    if (in.sizeMode != node_model::SizeMode::freeable) state.checkedSizeMode = in.sizeMode;
    for (auto appearance : allAppAppearances) state.appearances.push_back({appearance, std::string(title(appearance))});
    state.checkedAppearance = in.appearance;

    state.help = {support::trFormat("Shell", "{0} Help")(in.appDisplayName), in.siteConfigured};
    state.keyboardShortcuts = {support::trText("Shell", "Keyboard Shortcuts"), true};
    state.sendFeedback = {support::trText("Shell", "Send Feedback…"), in.hasSupportAddress};
    // Left unset without a configured updater, which is different from disabled: a configured
    // updater that can't check right now still shows its item, grayed.
    if (in.updaterConfigured)
        state.checkForUpdates = Item{support::trText("Shell", "Check for Updates…"), in.canCheckForUpdates};

    // A selected node means something only together with the document it belongs to, so the item
    // commands need both.
    const bool selectedInDocument = in.selectedNode && in.hasDocument;
    state.enclosingFolder = {support::trText("Shell", "Enclosing Folder"), in.canFocusParent};
    state.showInMap = {support::trText("Shell", "Show in Map"), in.canFocusSelection};
    state.revealInFiles = {support::trText("Shell", "Show in Files"), selectedInDocument};
    state.preview = {support::trText("Shell", "Preview"), selectedInDocument};
    // The root is the scanned place itself and has no details sheet to open from here. The test
    // for a selection stands first, so the node is read only when there is one; an open sheet also
    // blocks a second.
    state.showDetails = {support::trText("Shell", "Show Details…"),
                         selectedInDocument && *in.selectedNode != NodeID::root && !in.itemSheetOpen};
    return state;
}

// The page's title is put into a translated pattern instead of being joined to a fixed word, so a
// translation can change the order.
std::string pagesMenuTitle(SidebarItem page) {
    return support::trFormat("Shell", "{0} Pages")(title(page));
}

}  // namespace app
