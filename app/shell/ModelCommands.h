#pragma once
// The model's operations that the main window's toolbar, sidebar and menus call, in one place.
// Several of them are being added to the model by other parts of the application right now; until
// one lands, its entry here answers as marked ("until …") and is switched to the model's own
// operation as soon as it is there. Every caller goes through these, never around them.

#include <optional>
#include <string>
#include <vector>

#include "app/core/AppCore.h"

namespace app {

struct ModelCommands {
    /// The model accepts a new scan: idle, no cleanup or uninstall review open, no scan update.
    static bool canScan(const AppCore& model);
    /// Starts a scan of the path (the model refuses it when it cannot scan).
    static void scan(AppCore& model, const std::string& path);
    /// Stops the running scan or scan update.
    static void stopScan(AppCore& model);
    /// The folder a whole-disk scan starts from.
    static std::string scanRoot(const AppCore& model);
    /// The path of the place being shown: the live scan's, else the document's, else the scan root.
    static std::string currentScanPath(const AppCore& model);
    /// The places offered in the sidebar, in order.
    static std::vector<ScanLocation> scanLocations(const AppCore& model);

    /// The node the current page's selection points at.
    static std::optional<NodeID> selectedNode(const AppCore& model);
    static bool canRescanFolder(const AppCore& model, NodeID node);
    static void rescanFolder(AppCore& model, NodeID node);

    static bool canFocusParent(const AppCore& model);
    static bool canFocusSelection(const AppCore& model);
    static void focusParent(AppCore& model);
    static void focusFolder(AppCore& model, NodeID node);
    static void revealInFiles(AppCore& model, NodeID node);
    static void quickLook(AppCore& model, NodeID node);
    static void openItemSheet(AppCore& model, NodeID node);

    /// The current page's main command: its title, whether it can run, and running it.
    static std::string cleanupCommandTitle(const AppCore& model);
    static bool canPerformCleanupCommand(const AppCore& model);
    static void performCleanupCommand(AppCore& model);
    static bool canEmptyTrash(const AppCore& model);

    /// Whether growth colour keys exist for the current document.
    static bool hasCurrentGrowth(const AppCore& model);
    /// The date of the scan the growth colouring compares with, when one is held.
    static std::optional<support::Date> growthBaselineDate(const AppCore& model);
    /// Shows the Map with the items that are safe to remove lit up.
    static void highlightSafeToRemove(AppCore& model);
};

}  // namespace app
