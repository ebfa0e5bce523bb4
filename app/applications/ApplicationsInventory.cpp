/*
 * Gathers what the Applications page lists in one blocking pass: the installed applications are
 * discovered, a single search over the library index ties leftovers both to them and to
 * applications that are gone, and the tree of the last scan supplies sizes. A path the tree does
 * not hold keeps absent sizes, and a separate function measures a given list of paths on the file
 * system. The only state that outlives a call is the casks list, guarded by a mutex.
 */
#include "app/applications/ApplicationsInventory.h"

#include <mutex>

#include "app-evidence/LinuxApps.h"
#include "rules-catalog/RulesCatalog.h"
#include "rules/Denylist.h"
#include "uninstaller/AppDiscovery.h"
#include "uninstaller/ItemMeasurer.h"
#include "uninstaller/LeftoverFinder.h"
#include "uninstaller/LibraryIndex.h"

namespace app::ApplicationsInventory {

using uninstaller::UninstallPlaces;

std::optional<node_model::NodeSizes> scannedSizes(const node_model::NodeTable* tree, const std::string& path) {
    if (!tree) return std::nullopt;
    auto node = tree->nodeAtPath(path);
    if (!node) return std::nullopt;
    return tree->sizes(*node);
}

bool isInstalledElsewhere(const UninstallPlaces& places, const std::string& bundleID) {
    if (places.isFixture()) return false;
    uninstaller::HomeAppIndex index(places);
    return uninstaller::AppDiscovery::isInstalled(bundleID, index);
}

Loaded load(const UninstallPlaces& places, const std::vector<uninstaller::RemovedAppRecord>& records,
            const node_model::NodeTable* tree, const std::optional<std::string>& ownBundleID,
            std::shared_ptr<const app_evidence::CaskData> casks, const LastOpened& lastOpened) {
    uninstaller::HomeAppIndex appIndex(places);
    auto installed = uninstaller::AppDiscovery::installedApps(places, true, {}, &appIndex);
    auto index = uninstaller::LibraryIndex::build(places);
    uninstaller::RemovedAppFinder finder(
        uninstaller::LeftoverFinder(places, std::move(casks), rules::Denylist::builtIn()));
    // The callback holds `places` by reference, which is sound because the search uses it while
    // this call is still on the stack.
    auto found = finder.findRemovedApps(installed, records, index, [&places](const std::string& bundleID) {
        return isInstalledElsewhere(places, bundleID);
    });

    Loaded loaded;
    loaded.rows.reserve(installed.size());
    for (auto& app : installed) {
        AppRow row;
        row.appSizes = scannedSizes(tree, app_evidence::measuredPath(app));
        // The leftovers are keyed by the application's path and moved out of the result, so an
        // application missing from the map keeps an empty list.
        if (auto leftovers = found.installedLeftovers.find(app.path); leftovers != found.installedLeftovers.end())
            row.leftovers = std::move(leftovers->second);
        for (auto& leftover : row.leftovers) leftover.sizes = scannedSizes(tree, leftover.path);
        if (!places.isFixture() && lastOpened) row.lastOpened = lastOpened(app.path);
        // This test comes first, so a protected application that is also the running one is marked
        // `thisApp`.
        if (ownBundleID && *ownBundleID == app.bundleID)
            row.blocked = AppRow::Blocked::thisApp;
        else if (app.isProtectedByMacOS)
            row.blocked = AppRow::Blocked::macOS;
        // The move has to come last: the steps above still read the path, the identifier and the
        // protection flag from `app`.
        row.app = std::move(app);
        loaded.rows.push_back(std::move(row));
    }
    loaded.removed = std::move(found.removedApps);
    for (auto& removed : loaded.removed)
        for (auto& leftover : removed.leftovers) leftover.sizes = scannedSizes(tree, leftover.path);
    return loaded;
}

std::map<std::string, node_model::NodeSizes> measure(
    const std::vector<std::pair<std::string, node_model::NodeKind>>& list) {
    std::map<std::string, node_model::NodeSizes> sizes;
    for (const auto& [path, kind] : list)
        sizes[path] = uninstaller::ItemMeasurer::measure(path, kind, true).value_or(node_model::NodeSizes::zero);
    return sizes;
}

std::shared_ptr<const app_evidence::CaskData> sharedCaskData() {
    static std::mutex mutex;
    static std::shared_ptr<const app_evidence::CaskData> kept;
    // The lock is held through the load too, so callers that arrive together wait for one load and
    // then share its result.
    std::lock_guard lock(mutex);
    if (kept) return kept;
    auto loaded = app_evidence::CaskData::load(rules_catalog::casksPath());
    if (!loaded) return nullptr;
    kept = std::make_shared<const app_evidence::CaskData>(std::move(loaded).value());
    return kept;
}

}  // namespace app::ApplicationsInventory
