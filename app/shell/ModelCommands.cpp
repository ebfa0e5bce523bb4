/*
 * Passes the shell's queries and commands on to the model, or to the feature of it that does the
 * work: scanning, map tools, item sheet or cleanup. The functions keep no state, so an answer
 * holds only for the moment of the call. Queries take the model as const and commands take it
 * mutable. No command here asks its matching query first, so whether a request is refused is left
 * to the operation it calls.
 */
#include "app/shell/ModelCommands.h"

#include "app/cleanup/CleanupFeature.h"
#include "app/item-sheet/ItemSheetFeature.h"
#include "app/map/MapToolsFeature.h"
#include "app/scan/ScanFeature.h"
#include "support/Paths.h"

namespace app {

bool ModelCommands::canScan(const AppCore& model) {
    return model.scan().canScan();
}

void ModelCommands::scan(AppCore& model, const std::string& path) {
    model.scan().scan(path);
}

void ModelCommands::stopScan(AppCore& model) {
    model.scan().stopScan();
}

// Read from the environment's places and not from the scan feature, unlike the path of the place
// being shown.
std::string ModelCommands::scanRoot(const AppCore& model) {
    return model.environment().places.scanRoot;
}

std::string ModelCommands::currentScanPath(const AppCore& model) {
    return model.scan().currentScanPath();
}

std::vector<ScanLocation> ModelCommands::scanLocations(const AppCore& model) {
    return model.scan().scanLocations();
}

std::optional<NodeID> ModelCommands::selectedNode(const AppCore& model) {
    return model.selectedNode();
}

bool ModelCommands::canRescanFolder(const AppCore& model, NodeID node) {
    return model.scan().canRescanFolder(node);
}

void ModelCommands::rescanFolder(AppCore& model, NodeID node) {
    model.scan().rescanFolder(node);
}

bool ModelCommands::canFocusParent(const AppCore& model) {
    return model.mapTools().canFocusParent();
}

bool ModelCommands::canFocusSelection(const AppCore& model) {
    return model.mapTools().canFocusSelection();
}

void ModelCommands::focusParent(AppCore& model) {
    model.mapTools().focusParent();
}
void ModelCommands::focusFolder(AppCore& model, NodeID node) {
    model.mapTools().focusFolder(node);
}
void ModelCommands::revealInFiles(AppCore& model, NodeID node) {
    model.revealInFileManager(node);
}
void ModelCommands::quickLook(AppCore& model, NodeID node) {
    model.mapTools().quickLook(node);
}
void ModelCommands::openItemSheet(AppCore& model, NodeID node) {
    model.itemSheet().openItemSheet(node);
}

std::string ModelCommands::cleanupCommandTitle(const AppCore& model) {
    return model.cleanupCommandTitle();
}

bool ModelCommands::canPerformCleanupCommand(const AppCore& model) {
    return model.canPerformCleanupCommand();
}

// Takes no node: the model works out the page and its selection again when this runs, so the
// command acts on what is selected at that moment.
void ModelCommands::performCleanupCommand(AppCore& model) {
    model.performCleanupCommand();
}

bool ModelCommands::canEmptyTrash(const AppCore& model) {
    return model.cleanup().canEmptyTrash();
}

bool ModelCommands::hasCurrentGrowth(const AppCore& model) {
    // A baseline for the shown document: the classes themselves are made when the map shows them.
    const auto& document = model.scan().document();
    const auto& tools = model.mapTools().state();
    // The document is tested first because its revision is read last. A baseline taken for
    // revision 4 does not count once revision 5 is shown, even though its date is still held.
    return document && tools.growthBaselineDate && tools.growthRevision == document->revision;
}

// Gives the held date without comparing revisions, so it can be set while `hasCurrentGrowth`
// answers false.
std::optional<support::Date> ModelCommands::growthBaselineDate(const AppCore& model) {
    return model.mapTools().state().growthBaselineDate;
}

void ModelCommands::highlightSafeToRemove(AppCore& model) {
    model.mapTools().highlightSafeToRemove();
}

}  // namespace app
