// uninstaller_leftovers [--root <folder>] [--home <folder>] [--casks <casks.json>] <application>
// uninstaller_leftovers [--root <folder>] [--home <folder>] [--casks <casks.json>] --removed
//
// Prints the leftovers of one application on this machine (or in a fixture root and home) with
// their evidence and confidence, competing with the applications installed there. The application
// is a bundle, a Flatpak deploy folder or an AppImage file by path, or a Flatpak id (an app that is
// no longer installed is then looked for by its id alone). With --removed, prints the removed
// applications whose items stayed. The casks are the catalog's unless --casks names another file.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app-evidence/LinuxApps.h"
#include "uninstaller/AppDiscovery.h"
#include "uninstaller/LeftoverFinder.h"
#include "uninstaller/RemovedApps.h"

namespace {

using namespace uninstaller;
using app_evidence::AppIdentity;

const char* confidenceName(Confidence confidence) {
    switch (confidence) {
        case Confidence::strong:
            return "strong";
        case Confidence::medium:
            return "medium";
        default:
            return "weak";
    }
}

void printLeftover(const Leftover& leftover) {
    std::string evidence;
    for (const auto& piece : leftover.evidence) {
        if (!evidence.empty()) evidence += ", ";
        evidence += std::string(toString(piece.kind));
        if (!piece.value.empty()) evidence += " " + piece.value;
    }
    std::printf("  %-6s  %-14s  %s\n          evidence: %s%s%s\n", confidenceName(leftover.confidence()),
                std::string(app_evidence::toString(leftover.kind)).c_str(), leftover.logicalPath.c_str(),
                evidence.c_str(), leftover.needsAdministrator ? "; needs an administrator" : "",
                leftover.isClosed ? "; closed" : "");
}

std::optional<AppIdentity> resolveApp(const std::string& argument, const UninstallPlaces& places) {
    if (argument.find('/') != std::string::npos) return AppIdentity::read(argument, false);
    if (!app_evidence::isValidFlatpakID(argument)) return std::nullopt;
    for (const auto& folder : AppDiscovery::flatpakAppFolders())
        if (auto identity = app_evidence::readFlatpak(places.expand(folder + "/" + argument))) return identity;
    // Not installed (any more): known by its identifier alone.
    AppIdentity gone;
    gone.path = places.expand("~/.local/share/flatpak/app/" + argument);
    gone.bundleID = argument;
    gone.name = argument.substr(argument.rfind('.') + 1);
    return gone;
}

int usage() {
    std::fprintf(stderr,
                 "usage: uninstaller_leftovers [--root <folder>] [--home <folder>] [--casks <casks.json>] "
                 "(<application path or Flatpak id> | --removed)\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    auto current = rules::PathContext::current();
    std::string root = current.root(), home = current.home(), target;
    std::optional<std::string> casksPath;
#ifdef PARDLE_CASKS_SOURCE
    casksPath = PARDLE_CASKS_SOURCE;
#endif
    bool removed = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--root" && hasValue)
            root = argv[++i];
        else if (argument == "--home" && hasValue)
            home = argv[++i];
        else if (argument == "--casks" && hasValue)
            casksPath = argv[++i];
        else if (argument == "--removed")
            removed = true;
        else if (!argument.starts_with("--") && target.empty())
            target = argument;
        else
            return usage();
    }
    if (target.empty() == !removed) return usage();

    const UninstallPlaces places(rules::PathContext(root, home), true);
    std::shared_ptr<const app_evidence::CaskData> casks;
    if (casksPath) {
        if (auto loaded = app_evidence::CaskData::load(std::filesystem::path(*casksPath)))
            casks = std::make_shared<const app_evidence::CaskData>(std::move(*loaded));
        else
            std::fprintf(stderr, "No casks: %s\n", loaded.error().message.c_str());
    }
    const LeftoverFinder finder(places, casks, rules::Denylist::builtIn());
    const auto installed = AppDiscovery::installedApps(places, false, {});
    const auto index = LibraryIndex::build(places);

    if (removed) {
        const HomeAppIndex appIndex(places);
        const auto result = RemovedAppFinder(finder).findRemovedApps(installed, {}, index, [&](const std::string& id) {
            return root == "/" && AppDiscovery::isInstalled(id, appIndex);
        });
        std::printf("%zu installed applications, %zu index entries; removed applications:\n", installed.size(),
                    index.entries().size());
        for (const auto& app : result.removedApps) {
            std::printf("%s (%s)\n", app.name.c_str(), app.id.c_str());
            for (const auto& leftover : app.leftovers) printLeftover(leftover);
        }
        return 0;
    }

    const auto app = resolveApp(target, places);
    if (!app) {
        std::fprintf(stderr, "No application at %s\n", target.c_str());
        return 1;
    }
    const auto found = finder.findLeftovers(*app, installed, index.entries(), index.jobsByProgram());
    std::printf("%s (%s), among %zu installed applications and %zu index entries: %zu leftovers\n", app->name.c_str(),
                app->bundleID.c_str(), installed.size(), index.entries().size(), found.size());
    for (const auto& leftover : found) printLeftover(leftover);
    return 0;
}
