#pragma once
// The Applications page's state: the installed applications with the sizes of their bundles and the
// leftovers evidence ties to each, and the applications that are gone but left files behind.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app-evidence/AppIdentity.h"
#include "node-model/NodeValues.h"
#include "support/Date.h"
#include "uninstaller/Evidence.h"
#include "uninstaller/RemovedApps.h"

namespace app {

/// One installed application; identified by its path.
struct AppRow {
    enum class Blocked { macOS, thisApp };

    app_evidence::AppIdentity app;
    std::optional<node_model::NodeSizes> appSizes;
    std::vector<uninstaller::Leftover> leftovers;
    std::optional<support::Date> lastOpened;
    std::optional<Blocked> blocked;
    node_model::SizeMode sortMode = node_model::SizeMode::allocated;

    const std::string& id() const { return app.path; }
    /// The leftovers' sizes in the mode, saturating; a leftover without sizes counts 0.
    std::uint64_t leftoverBytes(node_model::SizeMode mode) const;
    friend bool operator==(const AppRow&, const AppRow&) = default;
};

struct ApplicationsPage {
    enum class Tab { installed, removed };
    enum class Phase { notLoaded, loading, loaded };
    Tab tab = Tab::installed;
    Phase phase = Phase::notLoaded;
    std::vector<AppRow> rows;
    std::vector<uninstaller::RemovedApp> removed;
    std::optional<std::string> selection;
    std::optional<std::string> removedSelection;
    bool isMeasuring = false;
    bool fullDiskAccess = true;
    std::int64_t generation = 0;

    /// The first row whose id is the selection.
    const AppRow* selectedRow() const;
    /// The first removed app whose id is the removed selection.
    const uninstaller::RemovedApp* selectedRemovedApp() const;
    const AppRow* row(const std::string& id) const;
    const uninstaller::RemovedApp* removedApp(const std::string& id) const;
};

}  // namespace app
