/*
 * Finds installed applications and decides whether one with a given bundle identifier is still
 * present. Candidate paths come from the app folders with one level of sub-folders, from the
 * Flatpak folders and from a bounded walk of the home folder; AppIdentity::read then turns a path
 * into an identity or rejects it. HomeAppIndex does the walk and answers by identifier, and
 * isInstalled checks the paths it returns against the file system. An unfinished search is passed
 * on as "unknown", which isInstalled counts as installed.
 */
#include "uninstaller/AppDiscovery.h"

#include <algorithm>
#include <unordered_set>

#include "app-evidence/LinuxApps.h"
#include "support/Unicode.h"

namespace uninstaller {
namespace {

using app_evidence::AppIdentity;

// Looks at the name alone, and case matters for ".app". Whether the entry is a folder or a file is
// left to the callers.
bool isAppName(const std::string& name) {
    return name.ends_with(".app") || app_evidence::isAppImageName(name);
}

// `path` must begin with `folder`, whose length is simply cut off. Empty components are dropped,
// so the slash left at the front does no harm: "/home/u" and "/home/u/Tools/X.app" give "Tools"
// and "X.app".
std::vector<std::string> componentsBelow(const std::string& folder, const std::string& path) {
    std::vector<std::string> parts;
    std::string_view rest = std::string_view(path).substr(folder.size());
    std::size_t start = 0;
    while (start <= rest.size()) {
        const auto slash = rest.find('/', start);
        const auto end = slash == std::string_view::npos ? rest.size() : slash;
        if (end > start) parts.emplace_back(rest.substr(start, end - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return parts;
}

// The last pattern has no closing slash because a user id follows it, as in "/.Trash-1000/".
bool inTrash(const std::string& path) {
    return path.find("/.Trash/") != std::string::npos || path.find("/.Trashes/") != std::string::npos ||
           path.find("/.local/share/Trash/") != std::string::npos || path.find("/.Trash-") != std::string::npos;
}

}  // namespace

// ---- the system's index ----

std::vector<std::string> HomeAppIndex::search(const std::string& folder, bool& complete) const {
    complete = true;
    std::vector<std::string> results;
    // Breadth first, three levels, never entering what a result could not lie in.
    std::vector<std::pair<std::string, int>> pending{{folder, 0}};
    // Goes by index because the body appends to `pending`, which may move its elements; the entry
    // is copied out on the next line for the same reason.
    for (std::size_t next = 0; next < pending.size(); ++next) {
        const auto [current, depth] = pending[next];
        const auto names = calls_.visibleEntries(current);
        for (const auto& name : names) {
            const std::string path = current + "/" + name;
            // Applies to the top level alone: a folder named "Library" further down is entered.
            if (depth == 0 && name == "Library") continue;
            if (isAppName(name)) {
                auto status = calls_.status(path);
                if (!status) continue;
                // Name and kind have to agree: a ".app" must be a directory and an AppImage a
                // file. Whatever the outcome, an entry with an app name is not entered.
                const bool bundle = name.ends_with(".app") && status->kind == node_model::NodeKind::directory;
                const bool appImage = !name.ends_with(".app") && status->kind == node_model::NodeKind::file;
                if ((bundle || appImage) && AppDiscovery::isSearchResultTaken(folder, path)) {
                    // Checked when one more result turns up, so exactly 2000 results still count
                    // as a complete search and the 2001st makes it incomplete.
                    if (results.size() >= resultLimit) {
                        complete = false;
                        return results;
                    }
                    results.push_back(path);
                }
                continue;
            }
            // Entries of a folder at depth 2 are already three components below the start, so
            // "a/b/X.app" is found while "a/b/c" is not entered. The name tests come before the
            // status call and spare it for folders that are skipped.
            if (depth + 1 >= 3 || name.ends_with(".noindex") || AppDiscovery::skippedFolderNames().contains(name))
                continue;
            auto status = calls_.status(path);
            if (status && status->kind == node_model::NodeKind::directory) pending.emplace_back(path, depth + 1);
        }
    }
    return results;
}

std::vector<std::string> HomeAppIndex::searchApps(const std::string& folder) const {
    // Completeness is dropped here: a list cut off at the limit looks like any other to the
    // caller.
    bool complete = true;
    return search(folder, complete);
}

std::optional<std::vector<std::string>> HomeAppIndex::registeredApps(const std::string& bundleID) const {
    // Candidates from every place an application can be, read without signature.
    std::vector<std::string> candidates;
    for (const auto& logical : places_.appFolders) {
        const std::string folder = places_.expand(logical);
        for (const auto& name : calls_.visibleEntries(folder)) {
            const std::string path = folder + "/" + name;
            if (isAppName(name)) {
                candidates.push_back(path);
                continue;
            }
            auto status = calls_.status(path);
            if (!status || status->kind != node_model::NodeKind::directory) continue;
            for (const auto& inner : calls_.visibleEntries(path))
                if (isAppName(inner)) candidates.push_back(path + "/" + inner);
        }
    }
    // Names are not filtered here, as the comparison of identifiers below rejects whatever does
    // not match.
    for (const auto& logical : AppDiscovery::flatpakAppFolders()) {
        const std::string folder = places_.expand(logical);
        for (const auto& name : calls_.visibleEntries(folder)) candidates.push_back(folder + "/" + name);
    }
    bool complete = true;
    for (auto& path : search(places_.context.home(), complete)) candidates.push_back(std::move(path));

    std::vector<std::string> found;
    // Identifiers are compared without regard to case. A path can be a candidate twice, for
    // instance from "~/Applications" and again from the walk of the home folder, and is kept once.
    const std::string wanted = support::lowercased(bundleID);
    for (const auto& path : candidates) {
        auto identity = AppIdentity::read(path, false);
        if (identity && support::lowercased(identity->bundleID) == wanted &&
            std::find(found.begin(), found.end(), path) == found.end())
            found.push_back(path);
    }
    // The limit matters when nothing matched; a match is a sufficient answer even from a search
    // that was cut short.
    if (found.empty() && !complete) return std::nullopt;  // it may be where the search did not look
    return found;
}

// ---- discovery ----

namespace AppDiscovery {

const std::set<std::string, std::less<>>& skippedFolderNames() {
    // Names are matched with case, hence both "build" and "Build".
    static const std::set<std::string, std::less<>> names{"node_modules", "vendor", "build", "Build",    "DerivedData",
                                                          "target",       "dist",   "Pods",  "Carthage", ".build"};
    return names;
}

const std::vector<std::string>& flatpakAppFolders() {
    static const std::vector<std::string> folders{"/var/lib/flatpak/app", "~/.local/share/flatpak/app"};
    return folders;
}

std::vector<std::string> visibleEntries(const std::string& folder) {
    return FileSystemCalls::system().visibleEntries(folder);
}

bool isSearchResultTaken(const std::string& folder, const std::string& path) {
    // The added slash keeps "/home/u2/X.app" from counting as below "/home/u". It also means
    // `folder` must come without a slash at its end.
    if (!path.starts_with(folder + "/")) return false;
    const auto parts = componentsBelow(folder, path);
    if (parts.empty() || parts.size() > 3) return false;
    if (parts.front() == "Library" || parts.front().starts_with(".")) return false;
    // Leaves out the last component, the application itself. "Tools/X.app/Helper.app" is refused
    // because "X.app" lies in the middle.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const auto& part = parts[i];
        if (isAppName(part) || part.starts_with(".") || part.ends_with(".noindex") ||
            skippedFolderNames().contains(part))
            return false;
    }
    return true;
}

std::vector<AppIdentity> installedApps(const UninstallPlaces& places, bool includeSearch,
                                       const std::map<std::string, AppIdentity>& known, const AppIndex* index,
                                       const app_evidence::IdentitySources& sources, const FileSystemCalls& calls) {
    std::vector<std::string> candidates;
    std::vector<std::string> expandedFolders;
    for (const auto& logical : places.appFolders) {
        const std::string folder = places.expand(logical);
        // Kept for the search results further down, which are compared with the expanded folders.
        expandedFolders.push_back(folder);
        for (const auto& name : calls.visibleEntries(folder)) {
            const std::string path = folder + "/" + name;
            if (isAppName(name)) {
                candidates.push_back(path);
                continue;
            }
            auto status = calls.status(path);
            if (!status || status->kind != node_model::NodeKind::directory) continue;
            for (const auto& inner : calls.visibleEntries(path))
                if (isAppName(inner)) candidates.push_back(path + "/" + inner);
        }
    }
    for (const auto& logical : flatpakAppFolders()) {
        const std::string folder = places.expand(logical);
        for (const auto& name : calls.visibleEntries(folder))
            if (app_evidence::isValidFlatpakID(name)) candidates.push_back(folder + "/" + name);
    }
    // The walk covers the real home folder, so it is left out for fixture places, and also when
    // the caller passes no index.
    if (includeSearch && !places.isFixture() && index != nullptr) {
        for (auto& path : index->searchApps(places.context.home())) {
            if (std::find(candidates.begin(), candidates.end(), path) != candidates.end()) continue;
            bool insideAppFolder = false;
            // Whatever lies below an app folder is left to the listing above, so a search result
            // from there is not added, however deep it is.
            for (const auto& folder : expandedFolders)
                insideAppFolder = insideAppFolder || path.starts_with(folder + "/");
            if (!insideAppFolder) candidates.push_back(std::move(path));
        }
    }

    std::unordered_set<std::string> seen;
    std::vector<AppIdentity> apps;
    for (const auto& path : candidates) {
        // The first occurrence of a path decides its place in the list.
        if (!seen.insert(path).second) continue;
        if (!known.empty()) {
            if (auto it = known.find(path); it != known.end()) {
                // The read without signature serves as a check on the known identity. If
                // identifier and version still match, the caller's identity is kept and the read
                // with signature is skipped; after an update the version differs and the path is
                // read in full.
                auto quick = AppIdentity::read(path, false, sources);
                if (quick && quick->bundleID == it->second.bundleID && quick->version == it->second.version) {
                    apps.push_back(it->second);
                    continue;
                }
            }
        }
        // A path that yields no identity is left out of the result.
        if (auto identity = AppIdentity::read(path, true, sources)) apps.push_back(std::move(*identity));
    }
    // Stable, so applications whose names compare equal keep the order of their sources: app
    // folders, Flatpak, then search.
    std::stable_sort(apps.begin(), apps.end(), [](const AppIdentity& a, const AppIdentity& b) {
        return support::compareForDisplay(a.name, b.name) < 0;
    });
    return apps;
}

bool isInstalled(const std::string& bundleID, const AppIndex& index) {
    auto registered = index.registeredApps(bundleID);
    if (!registered) return true;  // unknown means installed: nothing of it is offered as a leftover
    for (const auto& path : *registered) {
        // A copy in a Trash does not count as installed, but the remaining paths are still
        // examined.
        if (inTrash(path)) continue;
        auto status = FileSystemCalls::system().status(path);
        if (!status) continue;
        // The path is checked again at this point because the index may name something that has
        // since gone. A directory is enough, while a file also needs an AppImage name.
        if (status->kind == node_model::NodeKind::directory) return true;
        if (status->kind == node_model::NodeKind::file && app_evidence::isAppImageName(path)) return true;
    }
    return false;
}

}  // namespace AppDiscovery
}  // namespace uninstaller
