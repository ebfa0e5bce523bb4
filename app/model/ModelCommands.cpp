#include "app/model/ModelCommands.h"

#include "support/Paths.h"

namespace app {

bool ModelCommands::canScan(const AppModel& model) {
    return model.activity() == Activity::idle && !model.review() && !model.uninstallReview() && !model.isUpdatingScan();
}

void ModelCommands::scan(AppModel& model, const std::string& path) {
    // until the model's scan lands: nothing starts
    (void)model;
    (void)path;
}

void ModelCommands::stopScan(AppModel& model) {
    // until the model's stop lands: nothing stops
    (void)model;
}

std::string ModelCommands::scanRoot(const AppModel& model) {
    return model.environment().places.scanRoot;
}

std::string ModelCommands::currentScanPath(const AppModel& model) {
    // until the model's currentScanPath lands
    if (model.activity() == Activity::scanning && model.live()) return model.live()->path;
    if (model.document()) return model.document()->scan.tree.rootPath();
    return scanRoot(model);
}

std::vector<ScanLocation> ModelCommands::scanLocations(const AppModel& model) {
    // until the model's scanLocations lands: the startup disk, the home folder, the mounted
    // volumes the model knows, and the folder being shown
    std::vector<ScanLocation> locations;
    const std::string root = scanRoot(model);
    locations.push_back(
        {ScanLocation::StartupDisk{}, root, model.meter() ? model.meter()->volumeName : std::string("Startup Disk")});
    const std::string home = model.environment().places.context.home();
    locations.push_back({ScanLocation::Home{}, home, support::lastPathComponent(home)});
    for (const auto& volume : model.externalVolumes()) locations.push_back(volume);
    const std::string current = currentScanPath(model);
    bool listed = false;
    for (const auto& location : locations) listed = listed || location.path == current;
    if (!listed) locations.push_back({ScanLocation::Folder{}, current, support::lastPathComponent(current)});
    return locations;
}

std::optional<NodeID> ModelCommands::selectedNode(const AppModel& model) {
    // until the model's selectedNode lands: the map selection on the Map page
    if (!model.section() || *model.section() == SidebarItem::overview) return model.selection();
    return std::nullopt;
}

bool ModelCommands::canRescanFolder(const AppModel&, NodeID) {
    return false;  // until the model can adopt an updated scan
}

void ModelCommands::rescanFolder(AppModel&, NodeID) {}  // until the model's rescanFolder lands

bool ModelCommands::canFocusParent(const AppModel& model) {
    return model.activity() != Activity::scanning && model.mapFocus() != NodeID::root && model.document();
}

bool ModelCommands::canFocusSelection(const AppModel& model) {
    const auto& selection = model.selection();
    if (!selection || !model.document() || model.activity() == Activity::scanning) return false;
    if (*selection == model.mapFocus()) return false;
    const auto& tree = model.document()->scan.tree;
    return selection->value < tree.count() && tree.kind(*selection) == node_model::NodeKind::directory;
}

void ModelCommands::focusParent(AppModel&) {}            // until the model's focusParent lands
void ModelCommands::focusFolder(AppModel&, NodeID) {}    // until the model's focusFolder lands
void ModelCommands::revealInFiles(AppModel&, NodeID) {}  // until the model's revealInFinder lands
void ModelCommands::quickLook(AppModel&, NodeID) {}      // until the model's quickLook lands
void ModelCommands::openItemSheet(AppModel&, NodeID) {}  // until the model's openItemSheet lands

std::string ModelCommands::cleanupCommandTitle(const AppModel&) {
    return "Move to Trash…";  // until the cleanup workflow's command lands
}

bool ModelCommands::canPerformCleanupCommand(const AppModel&) {
    return false;  // until the cleanup workflow's command lands
}

void ModelCommands::performCleanupCommand(AppModel&) {}  // until the cleanup workflow's command lands

bool ModelCommands::canEmptyTrash(const AppModel& model) {
    return model.canEmptyTrash();
}

bool ModelCommands::hasCurrentGrowth(const AppModel&) {
    return false;  // until the map tools' growth keys land
}

std::optional<support::Date> ModelCommands::growthBaselineDate(const AppModel&) {
    return std::nullopt;  // until the map tools' growth baseline lands
}

void ModelCommands::highlightSafeToRemove(AppModel& model) {
    // until the map tools' highlightSafeToRemove lands: shows the Map
    model.setSection(SidebarItem::overview);
    model.setShowsList(false);
}

}  // namespace app
