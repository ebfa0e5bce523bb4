/*
 * Forwards the window's commands to the feature of the model that carries them out: scanning,
 * cleanup, map tools or the item sheet. Nothing is stored here, so each answer reflects the model
 * at the moment of the call, and a can… answer should be asked for again after the model changes.
 * Only hasCurrentGrowth() combines state from two features.
 */
#include "app/core/ModelCommands.h"

#include "support/Paths.h"

namespace app {

bool ModelCommands::canScan(const AppModel& model) {
    return model.scan().canScan();
}

void ModelCommands::scan(AppModel& model, const std::string& path) {
    model.scan().scan(path);
}

void ModelCommands::stopScan(AppModel& model) {
    model.scan().stopScan();
}

std::string ModelCommands::scanRoot(const AppModel& model) {
    // Read from the environment's places rather than from the scan feature, so it does not depend
    // on which document is shown.
    return model.environment().places.scanRoot;
}

std::string ModelCommands::currentScanPath(const AppModel& model) {
    return model.scan().currentScanPath();
}

std::vector<ScanLocation> ModelCommands::scanLocations(const AppModel& model) {
    return model.scan().scanLocations();
}

std::optional<NodeID> ModelCommands::selectedNode(const AppModel& model) {
    return model.cleanup().selectedNode();
}

bool ModelCommands::canRescanFolder(const AppModel& model, NodeID node) {
    return model.scan().canRescanFolder(node);
}

void ModelCommands::rescanFolder(AppModel& model, NodeID node) {
    model.scan().rescanFolder(node);
}

bool ModelCommands::canFocusParent(const AppModel& model) {
    return model.mapTools().canFocusParent();
}

bool ModelCommands::canFocusSelection(const AppModel& model) {
    return model.mapTools().canFocusSelection();
}

void ModelCommands::focusParent(AppModel& model) {
    model.mapTools().focusParent();
}
void ModelCommands::focusFolder(AppModel& model, NodeID node) {
    model.mapTools().focusFolder(node);
}
void ModelCommands::revealInFiles(AppModel& model, NodeID node) {
    model.revealInFileManager(node);
}
void ModelCommands::quickLook(AppModel& model, NodeID node) {
    model.mapTools().quickLook(node);
}
void ModelCommands::openItemSheet(AppModel& model, NodeID node) {
    model.itemSheet().openItemSheet(node);
}

std::string ModelCommands::cleanupCommandTitle(const AppModel& model) {
    return model.cleanup().cleanupCommandTitle();
}

bool ModelCommands::canPerformCleanupCommand(const AppModel& model) {
    return model.cleanup().canPerformCleanupCommand();
}

void ModelCommands::performCleanupCommand(AppModel& model) {
    model.cleanup().performCleanupCommand();
}

bool ModelCommands::canEmptyTrash(const AppModel& model) {
    return model.cleanup().canEmptyTrash();
}

// The document is tested first because its revision is read through it. An empty growthRevision
// compares unequal to any revision, and so does one left from an earlier document: 6 against a
// current 7 gives false.
bool ModelCommands::hasCurrentGrowth(const AppModel& model) {
    // A baseline for the shown document: the classes themselves are made when the map shows them.
    const auto& document = model.scan().document();
    const auto& tools = model.mapTools().state();
    return document && tools.growthBaselineDate && tools.growthRevision == document->revision;
}

// Returns the held date without comparing revisions; hasCurrentGrowth() is what tells whether it
// belongs to the shown document.
std::optional<support::Date> ModelCommands::growthBaselineDate(const AppModel& model) {
    return model.mapTools().state().growthBaselineDate;
}

void ModelCommands::highlightSafeToRemove(AppModel& model) {
    model.mapTools().highlightSafeToRemove();
}

}  // namespace app
