#pragma once
// Where the uninstaller looks (UninstallPlaces), what one uninstall review is about
// (UninstallSubject), and the plan of an uninstall: one Trash group of the chosen leftovers and the
// application itself, and the user jobs to stop first (UninstallPlanner).

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app-evidence/AppIdentity.h"
#include "cleanup/run/TrashMover.h"
#include "node-model/NodeValues.h"
#include "rules/PathContext.h"
#include "uninstaller/BackgroundItems.h"
#include "uninstaller/Evidence.h"

namespace uninstaller {

struct UninstallPlaces {
    rules::PathContext context;
    bool fullDiskAccess = false;
    std::vector<std::string> appFolders;

    UninstallPlaces(rules::PathContext context_, bool fullDiskAccess_,
                    std::vector<std::string> appFolders_ = defaultAppFolders())
        : context(std::move(context_)), fullDiskAccess(fullDiskAccess_), appFolders(std::move(appFolders_)) {}

    /// "/Applications", then "~/Applications".
    static const std::vector<std::string>& defaultAppFolders();

    std::string expand(std::string_view path) const { return context.expand(path); }
    std::string abbreviate(std::string_view path) const { return context.abbreviate(path); }
    /// The root is not "/".
    bool isFixture() const { return context.root() != "/"; }

    friend bool operator==(const UninstallPlaces&, const UninstallPlaces&) = default;
};

struct UninstallSubject {
    std::string bundleID;
    std::string name;
    std::optional<app_evidence::AppIdentity> app;
    std::optional<node_model::NodeSizes> appSizes;

    static UninstallSubject of(const app_evidence::AppIdentity& app, std::optional<node_model::NodeSizes> sizes) {
        return UninstallSubject{app.bundleID, app.name, app, sizes};
    }

    friend bool operator==(const UninstallSubject&, const UninstallSubject&) = default;
};

namespace UninstallPlanner {

using NodeLookup = std::function<std::optional<node_model::NodeID>(const std::string& path)>;

/// "app:" and the bundle identifier.
std::string itemID(std::string_view bundleID);
/// The bundle identifier of a group identifier that begins with "app:" exactly.
std::optional<std::string> bundleIDFromItemID(std::string_view itemID);

/// Helper tools first, then launch agents and daemons, then the rest (each by logical path), then
/// the application itself when the subject has it (an AppImage as a file; a Flatpak app's
/// installation never, though the group still names the app to quit).
cleanup::TrashGroup plan(const UninstallSubject& subject, const std::vector<Leftover>& leftovers,
                         const rules::PathContext& context, const NodeLookup& lookup);

/// The user's own launch agents (in "~/") among the leftovers whose property list names a job, and
/// on this platform the user services (unit files in "~/.config/systemd/user").
std::vector<BackgroundItems::UserJob> userLaunchAgents(const std::vector<Leftover>& leftovers);

}  // namespace UninstallPlanner

}  // namespace uninstaller

template <>
struct std::hash<uninstaller::UninstallPlaces> {
    std::size_t operator()(const uninstaller::UninstallPlaces& places) const noexcept;
};
template <>
struct std::hash<uninstaller::UninstallSubject> {
    std::size_t operator()(const uninstaller::UninstallSubject& subject) const noexcept;
};
