#pragma once
// The inventory behind the Applications page: the installed applications of the places with the
// leftovers one shared search ties to each, the removed applications that left files, sizes taken
// from the last scan where it covered a path, and the measuring of what it did not include. Every
// call blocks on the file system: run it off the GUI thread.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app-evidence/HomebrewCask.h"
#include "app/applications/ApplicationsPage.h"
#include "node-model/NodeTable.h"
#include "uninstaller/RemovedApps.h"
#include "uninstaller/UninstallPlanner.h"

namespace app::ApplicationsInventory {

struct Loaded {
    std::vector<AppRow> rows;
    std::vector<uninstaller::RemovedApp> removed;
};

/// When an application was last opened; none when unknown.
using LastOpened = std::function<std::optional<support::Date>(const std::string& path)>;

/// The rows and removed applications of the places. `lastOpened` is asked only on the real root;
/// with a fixture root no application counts as installed elsewhere.
Loaded load(const uninstaller::UninstallPlaces& places, const std::vector<uninstaller::RemovedAppRecord>& records,
            const node_model::NodeTable* tree, const std::optional<std::string>& ownBundleID,
            std::shared_ptr<const app_evidence::CaskData> casks, const LastOpened& lastOpened);

/// The sizes of each entry (a folder walked when its kind is a directory); an item that cannot be
/// measured gets zero sizes. A later entry for the same path replaces an earlier one.
std::map<std::string, node_model::NodeSizes> measure(
    const std::vector<std::pair<std::string, node_model::NodeKind>>& list);

/// Whether an application with the identifier is installed elsewhere (never with a fixture root).
bool isInstalledElsewhere(const uninstaller::UninstallPlaces& places, const std::string& bundleID);

/// The sizes of the node at the path in the tree, none when the tree does not hold it.
std::optional<node_model::NodeSizes> scannedSizes(const node_model::NodeTable* tree, const std::string& path);

/// The casks list of the rules catalog, loaded once and kept; a failed load keeps nothing, so the
/// next call tries again.
std::shared_ptr<const app_evidence::CaskData> sharedCaskData();

}  // namespace app::ApplicationsInventory
