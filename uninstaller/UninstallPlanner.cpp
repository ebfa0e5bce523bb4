/*
 * Turns the leftovers chosen for one application into a trash group, and picks out the user's
 * background jobs among them. plan() orders the leftovers, makes a target of each, and puts the
 * application itself last when it is present and may be moved. userLaunchAgents() works on the
 * same leftovers separately and reads launchd property lists from disk, so it needs the files
 * still in their places. Neither function moves or stops anything itself.
 */
#include "uninstaller/UninstallPlanner.h"

#include <algorithm>

#include "app-evidence/LaunchdJob.h"
#include "app-evidence/LinuxApps.h"
#include "support/Hash.h"
#include "support/Paths.h"

namespace uninstaller {

const std::vector<std::string>& UninstallPlaces::defaultAppFolders() {
    static const std::vector<std::string> folders{"/Applications", "~/Applications"};
    return folders;
}

namespace UninstallPlanner {

std::string itemID(std::string_view bundleID) {
    return "app:" + std::string(bundleID);
}

// The reverse of itemID(): "app:com.example.app" gives "com.example.app". Text without the prefix
// gives nothing, while "app:" alone gives an empty identifier.
std::optional<std::string> bundleIDFromItemID(std::string_view itemID) {
    if (!itemID.starts_with("app:")) return std::nullopt;
    return std::string(itemID.substr(4));
}

namespace {

// The sort rank in a plan: helper tools, then launchd jobs, then the rest.
int group(app_evidence::LeftoverKind kind) {
    using app_evidence::LeftoverKind;
    if (kind == LeftoverKind::helperTool) return 0;
    if (kind == LeftoverKind::launchAgent || kind == LeftoverKind::launchDaemon) return 1;
    return 2;
}

// Without a lookup, or for a path it does not know, the answer is NodeID::none; the target is
// planned all the same.
node_model::NodeID nodeOf(const NodeLookup& lookup, const std::string& path) {
    if (!lookup) return node_model::NodeID::none;
    return lookup(path).value_or(node_model::NodeID::none);
}

}  // namespace

cleanup::TrashGroup plan(const UninstallSubject& subject, const std::vector<Leftover>& leftovers,
                         const rules::PathContext& context, const NodeLookup& lookup) {
    // Sorts pointers, so the caller's leftovers are neither copied nor reordered.
    std::vector<const Leftover*> ordered;
    ordered.reserve(leftovers.size());
    for (const auto& leftover : leftovers) ordered.push_back(&leftover);
    std::stable_sort(ordered.begin(), ordered.end(), [](const Leftover* a, const Leftover* b) {
        const int ga = group(a->kind), gb = group(b->kind);
        if (ga != gb) return ga < gb;
        return a->logicalPath < b->logicalPath;
    });

    cleanup::TrashGroup result;
    result.id = itemID(subject.bundleID);
    result.title = subject.name;
    for (const Leftover* leftover : ordered) {
        cleanup::TrashTarget target;
        target.node = nodeOf(lookup, leftover->path);
        target.path = leftover->path;
        target.logicalPath = leftover->logicalPath;
        target.kind = leftover->itemKind;
        // An unmeasured leftover gets default sizes and stays in the plan.
        target.sizes = leftover->sizes.value_or(node_model::NodeSizes{});
        result.targets.push_back(std::move(target));
    }
    if (subject.app) {
        // A Flatpak app's installation is never moved (its tool removes it); an AppImage is a file.
        const auto form = app_evidence::formOf(*subject.app);
        if (form != app_evidence::AppForm::flatpak) {
            cleanup::TrashTarget target;
            target.node = nodeOf(lookup, subject.app->path);
            target.path = subject.app->path;
            target.logicalPath = context.abbreviate(subject.app->path);
            target.kind =
                form == app_evidence::AppForm::appImage ? node_model::NodeKind::file : node_model::NodeKind::directory;
            target.sizes = subject.appSizes.value_or(node_model::NodeSizes{});
            result.targets.push_back(std::move(target));
        }
        // Set outside the test above, so a Flatpak app is named for quitting even though its
        // installation is not a target.
        result.appToQuit = cleanup::AppReference{subject.app->name, subject.app->bundleID};
    }
    return result;
}

std::vector<BackgroundItems::UserJob> userLaunchAgents(const std::vector<Leftover>& leftovers) {
    std::vector<BackgroundItems::UserJob> jobs;
    for (const auto& leftover : leftovers) {
        // A launch agent outside the home folder is not the user's own job and is left out.
        if (leftover.kind != app_evidence::LeftoverKind::launchAgent || !leftover.logicalPath.starts_with("~/"))
            continue;
        if (leftover.logicalPath.starts_with("~/.config/systemd/user/")) {
            // A systemd unit is known by its file name, so nothing is read from the file; a name
            // that is no valid unit name is dropped.
            const std::string unit = support::lastPathComponent(leftover.path);
            if (BackgroundItems::isValidUnitName(unit))
                jobs.push_back({unit, leftover.path, BackgroundItems::UserJob::Kind::userService});
            continue;
        }
        // The job goes by the label inside the property list, which may differ from the file name.
        // A file that gives no job is skipped.
        if (auto job = app_evidence::LaunchdJob::initFromPlist(leftover.path))
            jobs.push_back({job->label, leftover.path, BackgroundItems::UserJob::Kind::launchAgent});
    }
    return jobs;
}

}  // namespace UninstallPlanner
}  // namespace uninstaller

std::size_t std::hash<uninstaller::UninstallPlaces>::operator()(
    const uninstaller::UninstallPlaces& places) const noexcept {
    // The context's own hash: places with canonically equivalent roots are equal.
    return support::hashValues(places.context, places.appFolders, places.fullDiskAccess);
}

std::size_t std::hash<uninstaller::UninstallSubject>::operator()(
    const uninstaller::UninstallSubject& subject) const noexcept {
    return support::hashValues(subject.bundleID, subject.name, subject.app, subject.appSizes);
}
