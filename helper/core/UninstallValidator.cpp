/*
 * Decides whether one item of an uninstall may be moved, and answers with the item, its identity
 * and the launchd jobs that go with it. check() screens the request's text and the denylist, lets
 * checkApp() establish the application, then accepts the bundle itself or passes a leftover to
 * checkLeftover(), which demands positive evidence. labelBelongs() is the ownership rule shared by
 * bundled jobs, leftover plists and the jobs scanned by jobRunsPath(). Signatures, receipts and
 * application reads go through the callbacks in parts_, which systemParts() fills.
 * LaunchdControl::bootout() stands apart and takes a single label.
 */
#include "helper/core/UninstallValidator.h"

#include <algorithm>

#include "app-evidence/IdentifierMatch.h"
#include "app-evidence/LaunchdJob.h"
#include "app-evidence/LeftoverFolder.h"
#include "app-evidence/PackageReceipts.h"
#include "platform/ProcessLauncher.h"
#include "platform/restore/RestoreCalls.h"
#include "support/Paths.h"
#include "support/Unicode.h"

namespace helper {

using app_evidence::AppIdentity;
using app_evidence::LeftoverKind;
using helper_protocol::HelperFailure;
namespace IdentifierMatch = app_evidence::IdentifierMatch;

namespace {

// This answer means a rule forbids the move; changedBecause() is for a request that the disk
// doesn't bear out.
HelperFailure protectedBecause(std::string detail) {
    return HelperFailure{cleanup::CleanupProblem::protected_, false, std::move(detail)};
}
HelperFailure changedBecause(std::string detail) {
    return HelperFailure{cleanup::CleanupProblem::changed, false, std::move(detail)};
}

std::string lower(std::string_view text) {
    return support::lowercased(std::string(text));
}

// The trailing dot keeps "com.applepie.tool" out, and lowering the case first lets "COM.Apple.x"
// in.
bool isAppleApp(const AppIdentity& app) {
    return lower(app.bundleID).starts_with("com.apple.");
}

/// The path of `name` inside an open folder, for readers that take a path: the folder is the one
/// held open, whatever its path names now.
std::string throughDescriptor(int folder, const std::string& name) {
    // The path is good only while that descriptor stays open: once closed, its number can be
    // reused for another folder.
    return "/proc/self/fd/" + std::to_string(folder) + "/" + name;
}

}  // namespace

bool UninstallValidator::isValidLabel(std::string_view text) {
    if (text.empty() || text.size() > 255) return false;
    const char first = text.front();
    if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'))) return false;
    for (char c : text) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    std::size_t pieces = 0;
    std::size_t start = 0;
    for (;;) {
        const auto dot = text.find('.', start);
        // An empty piece shows as a dot, or the end of the text, right at `start`. In "a..b" the
        // second search starts at 2 and finds the dot at 2; in "com." it starts at 4, which is the
        // text's size. Both are refused.
        if ((dot == std::string_view::npos ? text.size() : dot) == start) return false;
        ++pieces;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    // A single word such as "tool" has one piece and fails here.
    return pieces >= 2;
}

// Without cask data the list is empty, so casks merely contribute no evidence.
std::vector<app_evidence::HomebrewCask> UninstallValidator::casksOf(const AppIdentity& app) const {
    if (!parts_.casks) return {};
    return app_evidence::matchingCasks(app, *parts_.casks);
}

bool UninstallValidator::labelBelongs(std::string_view label, const AppIdentity& app,
                                      const std::optional<std::string>& program) const {
    if (!isValidLabel(label)) return false;
    // This comes before the proofs, so neither a program inside the bundle nor a cask listing can
    // claim an Apple label for another developer's application.
    if (IdentifierMatch::isApple(label) && !isAppleApp(app)) return false;
    for (const auto& identifier : app.allBundleIDs())
        if (IdentifierMatch::isSameOrNested(label, identifier)) return true;
    // The slash test separates siblings: for "/Applications/Foo.app" (21 bytes), a program in
    // "/Applications/Foo.app/Contents" counts and one in "/Applications/Foo.app2" doesn't. The
    // size test comes first, so that index 21 exists and something follows the slash.
    if (program && !app.path.empty() && program->size() > app.path.size() + 1 && program->starts_with(app.path) &&
        (*program)[app.path.size()] == '/')
        return true;
    const std::string wanted = lower(label);
    for (const auto& cask : casksOf(app))
        for (const auto& listed : cask.launchdLabels)
            if (lower(listed) == wanted) return true;
    return false;
}

support::Result<AppIdentity, HelperFailure> UninstallValidator::checkApp(
    const helper_protocol::UninstallMoveRequest& request) const {
    const std::string logical = parts_.context.abbreviate(request.appPath);
    const std::string folder = support::deletingLastPathComponent(logical);
    // "/Applications/Foo.app" passes by the first test and "/Applications/Tools/Foo.app" by the
    // second; one folder deeper passes neither.
    const bool inApplications =
        folder == "/Applications" || support::deletingLastPathComponent(folder) == "/Applications";
    if (support::pathExtension(logical) != "app" || !inApplications || parts_.denylist.neverRemoves(logical))
        return support::unexpected(protectedBecause("not an app in /Applications"));
    // With no reader set, the application counts as absent. The bundle ID must match exactly, so
    // another application now at that path is refused.
    auto app = parts_.readApp ? parts_.readApp(request.appPath) : std::nullopt;
    if (!app || app->bundleID != request.bundleID) return support::unexpected(changedBecause("that app isn't there"));
    if (parts_.ownAppIdentifier && lower(*parts_.ownAppIdentifier) == lower(app->bundleID))
        return support::unexpected(protectedBecause("the helper's own app"));
    if (app->isProtectedByMacOS) return support::unexpected(protectedBecause("the system protects it"));
    // Both sides must name a team, so an unsigned application or a request without a team stops
    // here. The next check dereferences request.teamID on the strength of this test.
    if (!app->teamID || !request.teamID || *app->teamID != *request.teamID)
        return support::unexpected(protectedBecause("not signed by the named team"));
    // A missing signature checker refuses the move, whereas missing cask or package readers only
    // take away evidence.
    if (!parts_.isSigned || !parts_.isSigned(request.appPath, *request.teamID))
        return support::unexpected(changedBecause("its signature doesn't check out"));
    return std::move(app).value();
}

support::Result<UninstallValidator::Checked, HelperFailure> UninstallValidator::check(
    const helper_protocol::UninstallMoveRequest& request) const {
    // The text is judged before the disk is touched. "/" is a valid request path, but it has no
    // parent to be moved from, so it is refused separately.
    if (!RequestPath::isValid(request.path) || request.path == "/" || !RequestPath::isValid(request.appPath) ||
        !isValidLabel(request.bundleID))
        return support::unexpected(HelperFailure::invalidRequest("path or bundle ID"));
    const std::string logical = parts_.context.abbreviate(request.path);
    // This covers the item; checkApp() asks the denylist about the application's path only.
    if (parts_.denylist.neverRemoves(logical)) return support::unexpected(protectedBecause("on the denylist"));
    // checkApp() reads the bundle in several steps. Taking the identity before and after shows
    // whether another object took its place meanwhile; an identity that can't be taken counts as a
    // change.
    const auto before = cleanup::FileIdentity::ofPath(request.appPath);
    auto app = checkApp(request);
    if (!app) return support::unexpected(app.error());
    const auto after = cleanup::FileIdentity::ofPath(request.appPath);
    if (!before || !after || *before != *after)
        return support::unexpected(changedBecause("the app changed while it was checked"));
    Checked checked;
    checked.item.target = cleanup::TrashTarget{node_model::NodeID::root, request.path, logical, request.kind,
                                               node_model::NodeSizes{},  std::nullopt};
    checked.item.ruleID = "app:" + app->bundleID;
    if (request.path != request.appPath) {
        // The leftover judged is the object moved: its identity is taken now, through its folder
        // opened without links, and its contents are read through that same folder.
        auto parent = RequestPath::openParent(request.path);
        if (!parent) return support::unexpected(changedBecause("not written as the disk names it"));
        // The folder has to stay open until checkLeftover() returns, because the path it reads
        // from contains this descriptor's number.
        platform::UniqueFd folder = std::move(parent->folder);
        auto facts = ObjectFacts::of(folder.get(), parent->name);
        if (!facts) return support::unexpected(changedBecause("not written as the disk names it"));
        auto jobs = checkLeftover(*app, logical, request.path, throughDescriptor(folder.get(), parent->name));
        if (!jobs) return support::unexpected(jobs.error());
        checked.jobs = std::move(jobs).value();
        checked.item.identity = facts->identity;
        return checked;
    }
    // The kind tested is the one stated in the request.
    if (request.kind != node_model::NodeKind::directory) return support::unexpected(changedBecause("not a folder"));
    for (const auto& job : app->bundledJobs)
        if (labelBelongs(job.label, *app)) checked.jobs.push_back(Job{job.label, job.isDaemon});
    // `after` was compared equal to `before`, so this is the identity of the bundle that
    // checkApp() read.
    checked.item.identity = after;
    return checked;
}

// The order is place, vetoes, evidence: a veto returns at once, so no evidence can outweigh it.
// Each path has its use: logicalPath for the rules and cask listings, realPath for signatures,
// receipts and job programs, readPath for the plist's bytes.
support::Result<std::vector<UninstallValidator::Job>, HelperFailure> UninstallValidator::checkLeftover(
    const AppIdentity& app, const std::string& logicalPath, const std::string& realPath,
    const std::string& readPath) const {
    const auto folder = app_evidence::LeftoverFolder::parentFolder(logicalPath);
    if (!folder || !folder->isSystemWide() || app_evidence::LeftoverFolder::sharedFolderPaths().contains(logicalPath))
        return support::unexpected(protectedBecause("not directly in a folder the helper moves leftovers from"));
    const std::string name = support::lastPathComponent(logicalPath);
    if (IdentifierMatch::isApple(name) && !isAppleApp(app))
        return support::unexpected(protectedBecause("the system's"));
    // This holds even when a cask or an installer package would tie the folder to the application.
    if (auto component = IdentifierMatch::developerComponent(app.bundleID); component && *component == lower(name))
        return support::unexpected(protectedBecause("the developer's shared folder"));
    const auto casks = casksOf(app);
    auto teamMatches = [&](const std::string& path) {
        const auto team = parts_.signingTeam ? parts_.signingTeam(path) : std::nullopt;
        // Only a contradiction refuses. When no team is found, or no reader is set, the item
        // passes this test and the evidence below decides; a team that is found must be the
        // application's.
        return !team || (app.teamID && *app.teamID == *team);
    };

    std::vector<Job> jobs;
    std::optional<app_evidence::LaunchdJob> job;
    const LeftoverKind kind = folder->kind;
    if (kind == LeftoverKind::launchAgent || kind == LeftoverKind::launchDaemon) {
        job = app_evidence::LaunchdJob::initFromPlist(readPath);
        // A plist that can't be read as a job is refused, since nothing shows whose it is.
        if (!job) return support::unexpected(protectedBecause("its label isn't the app's"));
        const bool belongsByLabel = labelBelongs(job->label, app, job->program);
        // A job may also pass by belongsTo(), unless its label is Apple's. Such a file can be
        // moved, but its job isn't listed for stopping: that takes a label accepted by
        // labelBelongs().
        if (!belongsByLabel && !(job->belongsTo(app) && !IdentifierMatch::isApple(job->label)))
            return support::unexpected(protectedBecause("its label isn't the app's"));
        if (belongsByLabel) jobs.push_back(Job{job->label, kind == LeftoverKind::launchDaemon});
        // The signature looked up is that of the program the job starts, not of the plist.
        if (job->program && !teamMatches(*job->program))
            return support::unexpected(protectedBecause("another team signed it"));
    } else if (kind == LeftoverKind::helperTool) {
        // A helper tool is code itself, so its own signature is compared.
        if (!teamMatches(realPath)) return support::unexpected(protectedBecause("another team signed it"));
    }

    const auto identifiers = app.allBundleIDs();
    // One proof is enough and the first ends the search, so the scan of the launchd folders and
    // the package lookups run only when the name, the job and the casks have shown nothing.
    auto evidence = [&] {
        for (const auto& identifier : identifiers)
            if (IdentifierMatch::isSameOrNested(name, identifier)) return true;
        if (job && job->belongsTo(app)) return true;
        // With the executable "Foo", "Foo-1.crash" and "Foo_1.crash" count but "Foobar-1.crash"
        // doesn't. Names under three bytes are left out, being too short to tell much.
        if (kind == LeftoverKind::crashReports && app.executableName && app.executableName->size() >= 3 &&
            (name.starts_with(*app.executableName + "-") || name.starts_with(*app.executableName + "_")))
            return true;
        for (const auto& cask : casks)
            if (cask.listing(logicalPath, identifiers) == app_evidence::HomebrewCask::Listing::exact) return true;
        // Launchd plists skip this proof: their own job was judged above.
        if (kind != LeftoverKind::launchAgent && kind != LeftoverKind::launchDaemon && jobRunsPath(app, realPath))
            return true;
        if (parts_.packages) {
            const auto owning = parts_.packages(realPath);
            // One package owning both the item and the application suffices. When none owns the
            // item, the application isn't looked up.
            if (!owning.empty()) {
                const auto ofApp = parts_.packages(app.path);
                for (const auto& package : owning)
                    if (std::find(ofApp.begin(), ofApp.end(), package) != ofApp.end()) return true;
            }
        }
        return false;
    };
    if (!evidence()) return support::unexpected(protectedBecause("no strong evidence ties it to the app"));
    return jobs;
}

// Folders and plists that can't be read are skipped, so false means that no such job was found,
// not that every job was seen.
bool UninstallValidator::jobRunsPath(const AppIdentity& app, const std::string& path) const {
    for (const char* logical : {"/Library/LaunchDaemons", "/Library/LaunchAgents"}) {
        const std::string folder = parts_.context.expand(logical);
        auto openedFolder = platform::openFolderRefusingLinks(folder);
        if (!openedFolder) continue;
        const platform::UniqueFd opened = std::move(*openedFolder);
        const auto names = platform::namesInFolder(opened.get());
        if (!names) continue;
        for (const auto& name : *names) {
            if (!name.ends_with(".plist")) continue;
            const auto job = app_evidence::LaunchdJob::initFromPlist(throughDescriptor(opened.get(), name));
            // The program must equal the path as a whole. A job that names no program also
            // compares unequal and is skipped.
            if (!job || job->program != path) continue;
            // Running the path isn't enough: the job must itself belong to the application, by the
            // same rule as a leftover plist in checkLeftover().
            if (labelBelongs(job->label, app, job->program) ||
                (job->belongsTo(app) && !IdentifierMatch::isApple(job->label)))
                return true;
        }
    }
    return false;
}

// The denylist isn't set here, so it stays the built-in one.
UninstallValidator::Parts UninstallValidator::systemParts(rules::PathContext context,
                                                          std::optional<app_evidence::CaskData> casks,
                                                          std::optional<std::string> ownAppIdentifier) {
    Parts parts;
    parts.context = std::move(context);
    parts.casks = std::move(casks);
    parts.ownAppIdentifier = std::move(ownAppIdentifier);
    parts.packages = [](const std::string& path) { return app_evidence::PackageReceipts().packagesOwning(path); };
    parts.isSigned = [](const std::string& path, const std::string& team) {
        return AppIdentity::isSignedByTeam(path, team);
    };
    parts.signingTeam = [](const std::string& path) { return AppIdentity::teamIdentifier(path); };
    parts.readApp = [](const std::string& path) -> std::optional<AppIdentity> {
        // Read through the bundle's parent folder opened without links, named as the disk names it.
        auto parent = RequestPath::openParent(path);
        if (!parent) return std::nullopt;
        platform::UniqueFd folder = std::move(parent->folder);
        auto app = AppIdentity::read(throughDescriptor(folder.get(), parent->name), true);
        // The bundle was read through a descriptor path. Its real path is needed here because
        // labelBelongs() compares program paths with it and checkLeftover() looks up its packages.
        if (app) app->path = path;
        return app;
    };
    return parts;
}

namespace LaunchdControl {

bool bootout(const std::string& label, bool systemDomain, std::uint32_t uid, const std::string& executable) {
    // The label becomes the end of the target, and a valid one has no slash, so it can't alter the
    // domain before it. Apple labels are refused here whichever application is being removed.
    if (!UninstallValidator::isValidLabel(label) || IdentifierMatch::isApple(label)) return false;
    if (!platform::isExecutableFile(executable)) return false;
    platform::ProcessRequest request;
    request.executable = executable;
    // For user 501 and the label "com.acme.tool" the target is "gui/501/com.acme.tool", or
    // "system/com.acme.tool" in the system domain.
    request.arguments = {"bootout", systemDomain ? "system/" + label : "gui/" + std::to_string(uid) + "/" + label};
    request.inheritsEnvironment = false;
    request.environment = platform::minimalEnvironment();
    request.timeout = std::chrono::seconds(30);
    auto result = platform::ProcessLauncher::run(request);
    // Unless the tool exited by itself, the value isn't an exit status and says nothing about the
    // job.
    if (!result || result->termination.kind != platform::Termination::Kind::exited) return false;
    // 0: stopped; 3 and 113: no such job is loaded in that domain, so it isn't running either.
    const auto status = result->termination.value;
    return status == 0 || status == 3 || status == 113;
}

}  // namespace LaunchdControl

}  // namespace helper
