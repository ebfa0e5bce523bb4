/*
 * Answers each question about a review from its fields at the time of the call; nothing is cached.
 * The predicates `needsAdministrator`, `hasOtherProblem` and `helperCanMove` read `problems`,
 * `identity` and `helperCanVouch`, and the blocks, the default choice and the lists for a run are
 * built from them. `preselect` is the one member function that changes a review, so those fields
 * and `leftovers` have to be filled in before it runs. What a run moves also depends on
 * `helperUsable`, which the caller passes in and which is separate from `helperCanVouch`.
 */
#include "app/applications/UninstallReview.h"

#include <algorithm>

#include "app-evidence/IdentifierMatch.h"
#include "app-evidence/LeftoverFolder.h"
#include "app-evidence/LinuxApps.h"
#include "helper-client/HelperClient.h"
#include "support/Unicode.h"

namespace app {

using app_evidence::LeftoverFolder;
using app_evidence::LeftoverKind;
using cleanup::CleanupProblem;
using uninstaller::Confidence;
using uninstaller::Leftover;

namespace {

// Returns a view into the argument, so the text behind it must outlive the result.
// "/Library/Caches/" gives "Caches"; "/" keeps its slash in the loop and gives an empty name.
std::string_view lastComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// "/Applications/Foo.app" gives "/Applications", which in turn gives "/". The root is its own
// parent, and a name without a slash has an empty one.
std::string_view parentOf(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    // Without this case, the parent of "/Applications" would be cut to an empty string instead of
    // the root.
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

std::optional<UninstallReview::Section> UninstallReview::sectionFromRaw(std::int64_t raw) {
    // The upper bound is the value of `similar`, the last section. Adding a section means raising
    // it, since the cast below checks nothing.
    if (raw < 0 || raw > 7) return std::nullopt;
    return static_cast<Section>(raw);
}

UninstallReview UninstallReview::of(std::string bundleID, Phase phase) {
    UninstallReview review;
    review.subject.bundleID = std::move(bundleID);
    // Copied from the subject because the parameter has already been moved from. The identifier
    // stands in for the name until a caller sets one.
    review.subject.name = review.subject.bundleID;
    review.phase = std::move(phase);
    return review;
}

// A path holds one problem at most. `needsAdministrator` is left out because the helper may get
// past it, while any other recorded problem blocks the item whatever the helper can do.
bool UninstallReview::hasOtherProblem(const std::string& path) const {
    auto found = problems.find(path);
    return found != problems.end() && found->second != CleanupProblem::needsAdministrator;
}

// Either source is enough: the leftover's own flag, or what the check recorded. A different
// recorded problem does not clear the flag, so a leftover can need an administrator and have
// another problem too.
bool UninstallReview::needsAdministrator(const Leftover& leftover) const {
    if (leftover.needsAdministrator) return true;
    auto found = problems.find(leftover.path);
    return found != problems.end() && found->second == CleanupProblem::needsAdministrator;
}

bool UninstallReview::appNeedsAdministrator() const {
    if (!subject.app) return false;
    // A Flatpak app is removed by its tool, which asks for what it needs itself.
    if (app_evidence::formOf(*subject.app) == app_evidence::AppForm::flatpak) return false;
    if (subject.app->isOwnedByAnotherUser) return true;
    auto found = problems.find(subject.app->path);
    return found != problems.end() && found->second == CleanupProblem::needsAdministrator;
}

std::optional<UninstallReview::Block> UninstallReview::appBlock() const {
    if (!subject.app) return std::nullopt;
    // The administrator is tested first: an application that needs one and also has another
    // problem is a system item while the helper cannot vouch, and shows the recorded problem once
    // it can.
    if (appNeedsAdministrator() && !helperCanVouch) return Block::systemItem();
    if (hasOtherProblem(subject.app->path)) return Block::recorded(problems.at(subject.app->path));
    return std::nullopt;
}

std::optional<UninstallReview::Block> UninstallReview::block(const Leftover& leftover) const {
    if (needsAdministrator(leftover) && !helperCanMove(leftover)) return Block::systemItem();
    // `at` cannot throw here, because `hasOtherProblem` is true only when the path has an entry.
    if (hasOtherProblem(leftover.path)) return Block::recorded(problems.at(leftover.path));
    return std::nullopt;
}

// Tells only whether the helper could move the leftover, not whether it needs to or has another
// problem; callers test those themselves. The folder rules use `logicalPath`, while `problems` and
// `chosen` are keyed by `path`.
bool UninstallReview::helperCanMove(const Leftover& leftover) const {
    if (!helperCanVouch || leftover.confidence() != Confidence::strong) return false;
    auto folder = LeftoverFolder::parentFolder(leftover.logicalPath);
    if (!folder || !folder->logicalPath.starts_with("/")) return false;
    if (LeftoverFolder::sharedFolderPaths().count(leftover.logicalPath)) return false;
    if (identity) {
        // Refuses a folder whose name is the developer's part of the bundle identifier. Only the
        // folder's name is lowercased here, so the match relies on `developerComponent` giving
        // lower case.
        if (auto developer = app_evidence::IdentifierMatch::developerComponent(identity->bundleID))
            if (*developer == support::lowercased(lastComponent(leftover.logicalPath))) return false;
    }
    return true;
}

bool UninstallReview::canHelperVouch(const std::optional<app_evidence::AppIdentity>& identity,
                                     std::string_view logicalPath) {
    if (!identity || !identity->teamID || identity->isProtectedByMacOS) return false;
    // "/Applications/Foo.app" passes by its parent and "/Applications/Tools/Foo.app" by its
    // parent's parent. "/Applications/A/B/Foo.app" fails, as two steps up is "/Applications/A".
    const auto parent = parentOf(logicalPath);
    return parent == "/Applications" || parentOf(parent) == "/Applications";
}

// Earlier choices are dropped, the user's own included. The application is chosen even when
// `preselects` is false, which holds back leftovers only.
void UninstallReview::preselect() {
    chosen.clear();
    if (subject.app && !appBlock()) chosen.insert(subject.app->path);
    if (!preselects) return;
    for (const auto& leftover : leftovers) {
        if (leftover.confidence() != Confidence::strong) continue;
        if (!app_evidence::isPreselectable(leftover.kind)) continue;
        // This test and the next are the conditions of `block`, so no leftover starts out chosen
        // and blocked at once. Keep them in step with it.
        if (needsAdministrator(leftover) && !helperCanMove(leftover)) continue;
        if (hasOtherProblem(leftover.path)) continue;
        chosen.insert(leftover.path);
    }
}

// Follows the order of `leftovers`, not of the unordered set. Blocked leftovers are included if
// their paths are chosen.
std::vector<Leftover> UninstallReview::chosenLeftovers() const {
    std::vector<Leftover> result;
    for (const auto& leftover : leftovers)
        if (chosen.count(leftover.path)) result.push_back(leftover);
    return result;
}

std::vector<std::string> UninstallReview::chosenNeedingAdministrator() const {
    std::vector<std::string> paths;
    for (const auto& leftover : leftovers)
        if (chosen.count(leftover.path) && needsAdministrator(leftover) && helperCanMove(leftover) &&
            !hasOtherProblem(leftover.path))
            paths.push_back(leftover.path);
    // The application comes after its leftovers. Having no block while needing an administrator
    // implies that `helperCanVouch` is true.
    if (subject.app && chosen.count(subject.app->path) && !appBlock() && appNeedsAdministrator())
        paths.push_back(subject.app->path);
    return paths;
}

bool UninstallReview::appWillMove(bool helperUsable) const {
    if (!subject.app || !chosen.count(subject.app->path)) return false;
    if (appBlock()) return false;
    // An application that needs an administrator has to pass twice: `appBlock` demands
    // `helperCanVouch`, and this line a usable helper.
    return helperUsable || !appNeedsAdministrator();
}

bool UninstallReview::isMovable(const Leftover& leftover, bool helperUsable) const {
    if (!chosen.count(leftover.path)) return false;
    const bool administrator = needsAdministrator(leftover);
    if (administrator && (!helperUsable || !helperCanMove(leftover))) return false;
    return !hasOtherProblem(leftover.path);
}

std::vector<Leftover> UninstallReview::movableLeftovers(bool helperUsable) const {
    std::vector<Leftover> result;
    for (const auto& leftover : leftovers)
        if (isMovable(leftover, helperUsable)) result.push_back(leftover);
    return result;
}

// Lists only what a usable helper would have moved. Items it could not move in any case are
// blocked, and so are not listed.
std::vector<std::string> UninstallReview::chosenLeftOutForAdministrator(bool helperUsable) const {
    if (helperUsable) return {};
    std::vector<std::string> paths;
    for (const auto& leftover : leftovers)
        if (chosen.count(leftover.path) && !block(leftover) && needsAdministrator(leftover))
            paths.push_back(leftover.path);
    if (subject.app && chosen.count(subject.app->path) && !appBlock() && appNeedsAdministrator())
        paths.push_back(subject.app->path);
    return paths;
}

// Counts the same items that `isMovable` and `appWillMove` let through, so the total matches the
// run. `appWillMove` must stay first in the condition below: it is false without an application,
// which protects the dereference after it.
std::uint64_t UninstallReview::bytesToMove(node_model::SizeMode mode, bool helperUsable) const {
    std::uint64_t total = 0;
    for (const auto& leftover : leftovers)
        if (isMovable(leftover, helperUsable)) total = cleanup::saturatingAdd(total, sizeIn(leftover.sizes, mode));
    // Only what goes to the Trash: a Flatpak app's installation is removed by its tool.
    if (appWillMove(helperUsable) && app_evidence::formOf(*subject.app) != app_evidence::AppForm::flatpak)
        total = cleanup::saturatingAdd(total, sizeIn(subject.appSizes, mode));
    return total;
}

// Leftovers not chosen, of the kinds that may hold the user's own work. Confidence plays no part,
// so a weak match is listed too, and a new kind stays out until it is added to the cases.
std::vector<Leftover> UninstallReview::keptOwnWork() const {
    std::vector<Leftover> result;
    for (const auto& leftover : leftovers) {
        if (chosen.count(leftover.path)) continue;
        switch (leftover.kind) {
            case LeftoverKind::scripts:
            case LeftoverKind::appData:
            case LeftoverKind::container:
            case LeftoverKind::groupContainer:
            case LeftoverKind::other:
                result.push_back(leftover);
                break;
            default:
                break;
        }
    }
    return result;
}

UninstallReview::Section UninstallReview::sectionOf(const Leftover& leftover) {
    // Weak confidence outranks the kind: a weakly matched cache is listed under `similar`, not
    // `caches`.
    if (leftover.confidence() == Confidence::weak) return Section::similar;
    switch (leftover.kind) {
        case LeftoverKind::launchAgent:
        case LeftoverKind::launchDaemon:
        case LeftoverKind::helperTool:
            return Section::background;
        case LeftoverKind::caches:
        case LeftoverKind::logs:
        case LeftoverKind::crashReports:
            return Section::caches;
        case LeftoverKind::preferences:
        case LeftoverKind::savedState:
            return Section::settings;
        case LeftoverKind::webData:
            return Section::webData;
        case LeftoverKind::plugIn:
            return Section::plugIns;
        case LeftoverKind::scripts:
        case LeftoverKind::appData:
        case LeftoverKind::container:
        case LeftoverKind::groupContainer:
            return Section::data;
        case LeftoverKind::app:
        case LeftoverKind::other:
            return Section::elsewhere;
    }
    return Section::elsewhere;
}

std::vector<std::pair<UninstallReview::Section, std::vector<std::size_t>>> UninstallReview::sectionIndexes(
    node_model::SizeMode mode) const {
    std::vector<std::pair<Section, std::vector<std::size_t>>> result;
    // The order's keys, taken once per leftover: the higher confidence, then the larger size.
    struct Keyed {
        Confidence confidence;
        std::uint64_t size;
        std::size_t index;
    };
    // A section's value is its index here, so the values must run from 0 without gaps and
    // `allSections` must name each one.
    std::vector<std::vector<Keyed>> grouped(std::size(allSections));
    for (std::size_t i = 0; i < leftovers.size(); ++i) {
        const auto& leftover = leftovers[i];
        const auto confidence = leftover.confidence();
        const auto section = confidence == Confidence::weak ? Section::similar : sectionOf(leftover);
        grouped[static_cast<std::size_t>(section)].push_back({confidence, sizeIn(leftover.sizes, mode), i});
    }
    for (auto section : allSections) {
        auto& members = grouped[static_cast<std::size_t>(section)];
        // Empty sections are left out, so a position in the result does not tell the section; read
        // it from the pair.
        if (members.empty()) continue;
        // Confidence outweighs size: strong leftovers of 10 and 500 bytes and a less certain one
        // of 900 come out as 500, 10, 900. Equal ones keep their order in `leftovers`.
        std::stable_sort(members.begin(), members.end(), [](const Keyed& a, const Keyed& b) {
            if (a.confidence != b.confidence) return a.confidence > b.confidence;
            return a.size > b.size;
        });
        std::vector<std::size_t> ordered;
        ordered.reserve(members.size());
        for (const auto& member : members) ordered.push_back(member.index);
        // The indexes hold only until `leftovers` is changed or reordered.
        result.emplace_back(section, std::move(ordered));
    }
    return result;
}

std::vector<std::pair<UninstallReview::Section, std::vector<Leftover>>> UninstallReview::sections(
    node_model::SizeMode mode) const {
    std::vector<std::pair<Section, std::vector<Leftover>>> result;
    for (const auto& [section, indexes] : sectionIndexes(mode)) {
        std::vector<Leftover> ordered;
        ordered.reserve(indexes.size());
        for (const auto index : indexes) ordered.push_back(leftovers[index]);
        result.emplace_back(section, std::move(ordered));
    }
    return result;
}

UninstallReview::AdministratorFacts UninstallReview::administratorFacts() const {
    // The path comes from the installed application, then from the recorded identity, and last
    // from the subject's name: "Foo" gives "/Applications/Foo.app".
    AdministratorFacts facts;
    if (subject.app)
        facts.appPath = subject.app->path;
    else if (identity)
        facts.appPath = identity->path;
    else
        facts.appPath = "/Applications/" + subject.name + ".app";
    facts.bundleID = subject.bundleID;
    // Without an identity the team stays absent, even when the application itself is known.
    if (identity) facts.teamID = identity->teamID;
    return facts;
}

helper_client::UninstallAdministrator UninstallReview::makeAdministrator(
    const helper_client::HelperClient& client) const {
    // A local copy, so its strings can be moved out without touching the review.
    auto facts = administratorFacts();
    return helper_client::UninstallAdministrator(client, std::move(facts.appPath), std::move(facts.bundleID),
                                                 std::move(facts.teamID));
}

}  // namespace app
