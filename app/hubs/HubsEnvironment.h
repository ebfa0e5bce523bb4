#pragma once
// What the hubs feature takes from its surroundings. The standard environment fills each seam with this
// system's own; tests replace them.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/core/MapTools.h"
#include "app/core/ModelTypes.h"
#include "app/hubs/HubValues.h"
#include "dev-data/Ollama.h"
#include "dev-data/ToolQuery.h"
#include "rules/PathContext.h"
#include "support/Date.h"

namespace app {

class FeatureServices;
class HubsFeature;

/// What the hubs feature takes from its surroundings (each default answers nothing).
struct HubsEnvironment {
    // What the shell asks of the hub pages, each given the feature it asks (fillHubs fills them with
    // the feature's own operations; tests replace them).
    /// The selected rows of a hub page; the hub pages.
    std::function<std::vector<HubRow>(const HubsFeature&, SidebarItem)> selectedHubRows;
    /// The main command of a hub page: its title, the rows it cleans up, and reviewing them; the hub pages.
    std::function<std::string(const HubsFeature&, SidebarItem)> hubCleanupTitle;
    std::function<std::vector<HubRow>(const HubsFeature&, SidebarItem)> hubRowsForCleanup;
    std::function<void(HubsFeature&, SidebarItem, std::vector<HubRow>)> reviewHubRows;
    /// Refreshes the hub pages' tool rows after commands ran; the hub pages.
    std::function<void(HubsFeature&)> refreshHubTools;
    /// Whether an application with the identifier can be opened here, and opening it; platform/apps.
    std::function<bool(const std::string& bundleID)> canOpenApplication;
    std::function<void(const std::string& bundleID)> openApplication;

    // What the hub pages' operations take from the system (fillHubs fills each; tests replace them).
    /// Builds every hub page from the inputs and calls `done` once, on the main thread, with all of
    /// them (never a part of a build), on the application's lanes; the hub page builder. Nothing is
    /// built while it is empty.
    std::function<void(FeatureServices&, HubBuildInputs, std::function<void(HubPages)> done)> buildHubPages;
    /// The Ollama models of a models folder, read on the calling thread (empty: the inventory's own).
    std::function<std::vector<dev_data::OllamaModel>(const std::string& modelsFolder)> readOllamaModels;
    /// Whether the Ollama server answers on the loopback port, blocking (empty: it counts as not running).
    std::function<bool(std::uint16_t port)> ollamaServerRunning;
};

}  // namespace app
