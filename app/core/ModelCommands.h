#pragma once
// The model's operations that the main window's toolbar, sidebar and menus call, in one place.
// Several of them are being added to the model by other parts of the application right now; until
// one lands, its entry here answers as marked ("until …") and is switched to the model's own
// operation as soon as it is there. Every caller goes through these, never around them.

#include <optional>
#include <string>
#include <vector>

#include "app/shell/AppModel.h"

namespace app {

struct ModelCommands {
    /// The model accepts a new scan: idle, no cleanup or uninstall review open, no scan update.
    static bool canScan(const AppModel& model);
    /// Starts a scan of the path (the model refuses it when it cannot scan).
    static void scan(AppModel& model, const std::string& path);
    /// Stops the running scan or scan update.
    static void stopScan(AppModel& model);
    /// The folder a whole-disk scan starts from.
    static std::string scanRoot(const AppModel& model);
    /// The path of the place being shown: the live scan's, else the document's, else the scan root.
    static std::string currentScanPath(const AppModel& model);
    /// The places offered in the sidebar, in order.
    static std::vector<ScanLocation> scanLocations(const AppModel& model);

    /// The node the current page's selection points at.
    static std::optional<NodeID> selectedNode(const AppModel& model);
    static bool canRescanFolder(const AppModel& model, NodeID node);
    static void rescanFolder(AppModel& model, NodeID node);

    static bool canFocusParent(const AppModel& model);
    static bool canFocusSelection(const AppModel& model);
    static void focusParent(AppModel& model);
    static void focusFolder(AppModel& model, NodeID node);
    static void revealInFiles(AppModel& model, NodeID node);
    static void quickLook(AppModel& model, NodeID node);
    static void openItemSheet(AppModel& model, NodeID node);

    /// The current page's main command: its title, whether it can run, and running it.
    static std::string cleanupCommandTitle(const AppModel& model);
    static bool canPerformCleanupCommand(const AppModel& model);
    static void performCleanupCommand(AppModel& model);
    static bool canEmptyTrash(const AppModel& model);

    /// Whether growth colour keys exist for the current document.
    static bool hasCurrentGrowth(const AppModel& model);
    /// The date of the scan the growth colouring compares with, when one is held.
    static std::optional<support::Date> growthBaselineDate(const AppModel& model);
    /// Shows the Map with the items that are safe to remove lit up.
    static void highlightSafeToRemove(AppModel& model);
};

}  // namespace app
