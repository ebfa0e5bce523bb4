#pragma once
// What a hub or breakdown page reads and acts through: the features it shows, the model's services
// and node actions, and the few requests the model carries out for it. The code that makes a page
// binds the requests (the shell's `hubPageContext` binds them to the application model; a test
// binds them to what it observes).

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/core/BreakdownValues.h"
#include "app/core/SidebarItem.h"
#include "app/hubs/HubValues.h"

namespace app {

class CleanupFeature;
class FeatureServices;
class HubsFeature;
class MapToolsFeature;
class NodeActions;
class ScanFeature;
class SettingsFeature;

/// What a page asks of the model beyond its features; an empty request does nothing.
struct HubPageRequests {
    /// Builds the hub pages from what they are built from now.
    std::function<void()> buildPages;
    /// Starts the section's tool query; `force` asks again when it has an answer.
    std::function<void(SidebarItem section, bool force)> loadTools;
    /// Runs again, forced, each tool query that ran before.
    std::function<void()> refreshTools;
    /// Opens the review of a page's chosen rows (the hubs feature's review seam).
    std::function<void(SidebarItem section, std::vector<HubRow> rows)> reviewRows;
    /// The status line, which the no-scan placeholder shows while a scan runs.
    std::function<std::string()> statusText;
    /// The breakdown table of a page when it was built for the current document.
    std::function<std::optional<BreakdownTable>(SidebarItem section)> breakdownTable;
};

/// The features a hub or breakdown page shows, the model's services and node actions, and its
/// requests. It holds references: it lives no longer than the model.
struct HubPageContext {
    ScanFeature& scan;
    HubsFeature& hubs;
    SettingsFeature& settings;
    const MapToolsFeature& mapTools;
    const CleanupFeature& cleanup;
    const FeatureServices& services;
    NodeActions& nodes;
    HubPageRequests requests;
};

}  // namespace app
