#pragma once
// Which applications are installed for the user, and whether one with a given bundle identifier
// is still installed somewhere.
//
// Applications are found in the app folders of the places ("/Applications", "~/Applications":
// bundles and AppImages, and one level of sub-folders), in the Flatpak installations (system
// "/var/lib/flatpak/app", user "~/.local/share/flatpak/app"), and, when asked, by a search of the
// home folder (an AppIndex). The system's AppIndex on this platform walks the home folder 1 to 3
// levels deep, skipping hidden folders, "Library", build and dependency folders, ".noindex" folders
// and application bundles; it has no registry of its own, so whether an application is installed is
// answered from the same places, and "installed" when the search could not look everywhere.

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app-evidence/AppIdentity.h"
#include "uninstaller/LibraryIndex.h"
#include "uninstaller/UninstallPlanner.h"

namespace uninstaller {

class AppIndex {
public:
    virtual ~AppIndex() = default;
    /// Applications found below the folder, as absolute paths in the search's order.
    virtual std::vector<std::string> searchApps(const std::string& folder) const = 0;
    /// The application paths known for the bundle identifier; nothing when the index cannot say.
    virtual std::optional<std::vector<std::string>> registeredApps(const std::string& bundleID) const = 0;
};

/// The system's index: searches of the home folder, and registrations found in the places.
class HomeAppIndex final : public AppIndex {
public:
    explicit HomeAppIndex(UninstallPlaces places, const FileSystemCalls& calls = FileSystemCalls::system())
        : places_(std::move(places)), calls_(calls) {}
    std::vector<std::string> searchApps(const std::string& folder) const override;
    std::optional<std::vector<std::string>> registeredApps(const std::string& bundleID) const override;

    /// The most results a search examines.
    static constexpr std::size_t resultLimit = 2000;

private:
    // The search; `complete` says whether it looked everywhere it meant to.
    std::vector<std::string> search(const std::string& folder, bool& complete) const;
    UninstallPlaces places_;
    const FileSystemCalls& calls_;
};

namespace AppDiscovery {

/// "node_modules", "vendor", "build", "Build", "DerivedData", "target", "dist", "Pods", "Carthage", ".build".
const std::set<std::string, std::less<>>& skippedFolderNames();

/// The Flatpak installations' app folders, in logical form: system, then user.
const std::vector<std::string>& flatpakAppFolders();

/// The installed applications, sorted by name as file browsers sort; an identity the caller already
/// holds for a path is kept when a read without signature finds the same identifier and version.
std::vector<app_evidence::AppIdentity> installedApps(const UninstallPlaces& places, bool includeSearch,
                                                     const std::map<std::string, app_evidence::AppIdentity>& known,
                                                     const AppIndex* index = nullptr,
                                                     const app_evidence::IdentitySources& sources = {},
                                                     const FileSystemCalls& calls = FileSystemCalls::system());

/// Whether an application with the identifier is installed (not in a Trash, not a link, still
/// there); true when the index cannot say.
bool isInstalled(const std::string& bundleID, const AppIndex& index);

/// Whether a search result `path` below `folder` is taken: 1 to 3 components below it, the first not
/// "Library" nor hidden, and no component but the last an app, hidden, ".noindex" or a skipped name.
bool isSearchResultTaken(const std::string& folder, const std::string& path);

/// The visible names of a folder, sorted ("." and every name beginning with "." left out).
std::vector<std::string> visibleEntries(const std::string& folder);

}  // namespace AppDiscovery

}  // namespace uninstaller
