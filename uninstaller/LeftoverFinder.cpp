/*
 * Ties files and folders to applications by letting the listed applications compete for them.
 * Index entries and cask patterns are turned into claims, which are resolved together on the
 * serial lane; the wanted application's share is then picked out by its position in the list. On
 * the real root, installer receipts are consulted afterwards and may add evidence or new items,
 * but not items that the resolution shared or gave to another application. One listing cache
 * serves a whole pass, so the casks' patterns do not list the same folder twice.
 */
#include "uninstaller/LeftoverFinder.h"

#include <algorithm>
#include <set>

#include "app-evidence/IdentifierMatch.h"
#include "app-evidence/LeftoverFolder.h"
#include "cleanup/Preflight.h"
#include "support/Paths.h"
#include "support/Unicode.h"
#include "uninstaller/ItemMeasurer.h"

namespace uninstaller {

using app_evidence::AppIdentity;
using app_evidence::LeftoverFolder;
using app_evidence::LeftoverKind;
namespace IdentifierMatch = app_evidence::IdentifierMatch;

namespace {

// The character after the folder's text must be a slash, so "/Applications/Foo.app" holds
// "/Applications/Foo.app/Contents" but not "/Applications/Foo.app2". An empty folder holds
// nothing; without that test it would hold every absolute path.
bool isInsideOrSame(std::string_view path, std::string_view folder) {
    if (folder.empty()) return false;
    return path == folder || (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/');
}

// Empty pieces are dropped, so "/a//b/" gives "a" and "b". The views point into the given path and
// must not outlive its text.
std::vector<std::string_view> components(std::string_view path) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start <= path.size()) {
        const auto slash = path.find('/', start);
        const auto end = slash == std::string_view::npos ? path.size() : slash;
        if (end > start) out.push_back(path.substr(start, end - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return out;
}

}  // namespace

// ---- the tests of places and names ----

bool LeftoverFinder::isCandidate(std::string_view logicalPath) const {
    return LeftoverPlaces::isCandidate(logicalPath, denylist_);
}

std::optional<std::string> LeftoverFinder::topLevelItem(std::string_view realPath) const {
    return LeftoverPlaces::topLevelItem(realPath, places_.context);
}

std::vector<std::string> LeftoverFinder::expandPattern(std::string_view pattern, ListingCache& cache) const {
    return LeftoverPlaces::expandPattern(pattern, places_.context, cache);
}

// Works on the path's text alone, without touching the disk. The Apple test looks at each
// component, not just the last, so an item deep inside an Apple folder is refused too. An
// application whose own identifier begins with "com.apple." skips both that test and the system
// data test.
bool LeftoverFinder::isPlausible(std::string_view path, const AppIdentity& app, bool sharingDeveloper) {
    const std::string name = support::lowercased(support::lastPathComponent(path));
    if (!support::lowercased(app.bundleID).starts_with("com.apple.")) {
        for (auto component : components(path))
            if (IdentifierMatch::isApple(component)) return false;
        if (LeftoverFolder::isSystemData(path)) return false;
    }
    if (path.find(".app/") != std::string_view::npos || path.ends_with(".app")) return false;
    const auto developer = IdentifierMatch::developerComponent(app.bundleID);
    // Only a name equal to the developer component, directly in a known folder, needs the stricter
    // tests below; other names that got this far pass.
    if (!developer || name != *developer || !LeftoverFolder::parentFolder(path)) return true;
    // An item named after the developer, directly inside a known folder.
    if (sharingDeveloper) return false;
    // If the developer component is "acme", a folder "Acme" passes for an application named "Acme"
    // or bundled as "Acme.app", but not for one named "Acme Editor" in "Acme Editor.app".
    return name == support::lowercased(app.name) ||
           name == support::lowercased(support::deletingPathExtension(app.bundleFileName()));
}

// With the developer prefix "com.acme" and the single identifier "com.acme.editor",
// "com.acme.shared" is vendor level, while "com.acme.editor.helper" is not, as it lies under the
// application's own identifier. Without a developer prefix the answer is no.
bool LeftoverFinder::isVendorLevelName(std::string_view name, const AppIdentity& app) {
    const auto prefix = IdentifierMatch::developerPrefix(app.bundleID);
    if (!prefix || !IdentifierMatch::isSameOrNested(name, *prefix)) return false;
    for (const auto& identifier : app.allBundleIDs())
        if (IdentifierMatch::isSameOrNested(name, identifier)) return false;
    return true;
}

// Identifiers are compared lower-cased, so a second copy of the same application does not count as
// another one by the developer.
bool LeftoverFinder::sharesDeveloperPrefix(const AppIdentity& app, const std::vector<AppIdentity>& apps) {
    const auto prefix = IdentifierMatch::developerPrefix(app.bundleID);
    if (!prefix) return false;
    const std::string own = support::lowercased(app.bundleID);
    return std::any_of(apps.begin(), apps.end(), [&](const AppIdentity& other) {
        return support::lowercased(other.bundleID) != own && IdentifierMatch::developerPrefix(other.bundleID) == prefix;
    });
}

// ---- leftovers ----

bool LeftoverFinder::isClosed(LeftoverKind kind) const {
    // Without full disk access, containers and group containers are marked closed; other kinds are
    // not.
    return !places_.fullDiskAccess && (kind == LeftoverKind::container || kind == LeftoverKind::groupContainer);
}

// Uses only what the index recorded and does not ask the disk again, unlike foundLeftover.
Leftover LeftoverFinder::entryLeftover(const LibraryIndex::Entry& entry, Evidence evidence) const {
    Leftover leftover;
    leftover.path = entry.path;
    leftover.logicalPath = entry.logicalPath;
    leftover.kind = entry.folder.kind;
    leftover.itemKind = entry.itemKind;
    leftover.evidence = {std::move(evidence)};
    leftover.isClosed = isClosed(leftover.kind);
    // A folder whose logical path starts with "/" lies outside the home folder, so its items need
    // an administrator whoever owns them.
    leftover.needsAdministrator = entry.folder.logicalPath.starts_with("/") || entry.isOwnedByAnotherUser;
    return leftover;
}

std::optional<Leftover> LeftoverFinder::foundLeftover(const std::string& realPath, const std::string& logicalPath,
                                                      LeftoverKind kind, Evidence evidence) const {
    const auto info = platform::statusAtPath(realPath);
    if (!info) return std::nullopt;
    Leftover leftover;
    leftover.path = realPath;
    leftover.logicalPath = logicalPath;
    leftover.kind = kind;
    leftover.itemKind = cleanup::nodeKind(*info);
    leftover.evidence = {std::move(evidence)};
    leftover.isClosed = isClosed(kind);
    // Under "~/" the owner decides: an item of another user needs an administrator. Outside the
    // home folder the answer is yes without looking at the owner.
    leftover.needsAdministrator =
        logicalPath.starts_with("~/") ? info->owner != effectiveUser_.value_or(platform::effectiveUser()) : true;
    return leftover;
}

// The sink decides what happens to the finds: `wants` is asked with the real path before the cask
// lookup and the status call, and `take` receives the finished leftover. The cheaper tests of text
// come first, and the two callers differ only in their sinks.
template <class Sink>
void LeftoverFinder::patternLeftovers(const app_evidence::HomebrewCask& cask, const AppIdentity& app,
                                      bool sharingDeveloper, ListingCache& cache, Sink&& sink) const {
    std::optional<std::vector<std::string>> identifiers;
    for (const auto& pattern : cask.listedPaths()) {
        for (const auto& p : expandPattern(pattern, cache)) {
            if (!isCandidate(p) || !isPlausible(p, app, sharingDeveloper)) continue;
            const std::string real = places_.expand(p);
            if (!sink.wants(real)) continue;
            // Filled at the first path that passes the tests and then reused for the cask's other
            // patterns.
            if (!identifiers) identifiers = app.allBundleIDs();
            const auto listing = cask.listing(p, *identifiers);
            if (!listing) continue;
            Evidence evidence = Evidence::homebrew(cask.token);
            // The weaker, broad evidence is used for a loose listing, and also for a vendor-level
            // name when other listed applications have the same developer, since the item may
            // serve them as well.
            if (*listing == app_evidence::HomebrewCask::Listing::loose ||
                (sharingDeveloper && isVendorLevelName(support::lastPathComponent(p), app)))
                evidence = Evidence::homebrewBroadly(cask.token);
            // lstat last: a failure drops the item.
            auto leftover = foundLeftover(real, p, LeftoverFolder::kindOfPath(p), std::move(evidence));
            if (leftover) sink.take(std::move(*leftover));
        }
    }
}

// `position` is the application's index in the caller's list and is written into each claim, so
// the resolution can hand the item back under that index.
std::vector<Claim> LeftoverFinder::caskClaims(const AppIdentity& app, std::size_t position,
                                              const std::vector<LibraryIndex::Entry>& entries,
                                              const JobsByProgram& jobsByProgram, ListingCache& cache,
                                              bool sharingDeveloper) const {
    std::vector<Claim> claims;
    if (!casks_) return claims;
    for (const auto& cask : app_evidence::matchingCasks(app, *casks_)) {
        struct {
            std::vector<Claim>& claims;
            std::size_t position;
            // Nothing is filtered here: a path matched by two patterns makes two claims, and
            // sorting them out is left to the resolution.
            bool wants(const std::string&) const { return true; }
            void take(Leftover leftover) { claims.push_back(Claim{position, std::move(leftover), 0}); }
        } sink{claims, position};
        patternLeftovers(cask, app, sharingDeveloper, cache, sink);

        if (cask.launchdLabels.empty()) continue;
        // Labels are lower-cased on both sides, so the match ignores case.
        std::set<std::string, std::less<>> labels;
        for (const auto& label : cask.launchdLabels) labels.insert(support::lowercased(label));
        for (const auto& entry : entries) {
            // Points into the entry or into the jobs map, both of which the caller keeps alive
            // during this call. The entry's own job is tried first.
            const app_evidence::LaunchdJob* found = nullptr;
            if (entry.job && labels.contains(support::lowercased(entry.job->label))) found = &*entry.job;
            // A helper tool can also be reached through the jobs that start it: they are looked up
            // by the tool's path, and the first one with a listed label is taken.
            if (!found && entry.folder.kind == LeftoverKind::helperTool) {
                if (auto it = jobsByProgram.find(entry.path); it != jobsByProgram.end())
                    for (const auto& job : it->second)
                        if (labels.contains(support::lowercased(job.label))) {
                            found = &job;
                            break;
                        }
            }
            if (!found || !isCandidate(entry.logicalPath)) continue;
            // The job's label is judged here, not the file's name, because the label is what tied
            // the entry to the cask.
            const bool broadly = sharingDeveloper && isVendorLevelName(found->label, app);
            claims.push_back(Claim{
                position,
                entryLeftover(entry, broadly ? Evidence::homebrewBroadly(cask.token) : Evidence::homebrew(cask.token)),
                0});
        }
    }
    return claims;
}

Claims::Resolution LeftoverFinder::collectClaims(const std::vector<AppIdentity>& apps,
                                                 const std::vector<LibraryIndex::Entry>& entries,
                                                 const JobsByProgram& jobsByProgram) const {
    // A fresh cache for each call, so changes on disk since an earlier search are seen.
    ListingCache cache;
    return collectClaims(apps, entries, jobsByProgram, cache);
}

Claims::Resolution LeftoverFinder::collectClaims(const std::vector<AppIdentity>& apps,
                                                 const std::vector<LibraryIndex::Entry>& entries,
                                                 const JobsByProgram& jobsByProgram, ListingCache& cache) const {
    Claims claims;
    // Built once for the whole list and used for each entry and for the question of shared
    // developers.
    const AppLookup lookup(apps);
    for (const auto& entry : entries) {
        if (!isCandidate(entry.logicalPath)) continue;
        std::vector<app_evidence::LaunchdJob> startedBy;
        // Jobs are gathered for helper tools only; entries of other kinds go to the collector with
        // an empty list.
        if (entry.folder.kind == LeftoverKind::helperTool)
            if (auto it = jobsByProgram.find(entry.path); it != jobsByProgram.end()) startedBy = it->second;
        ClaimCollector collector(entry, apps, lookup, entryLeftover(entry, Evidence::appBundle()),
                                 std::move(startedBy));
        collector.matchAll();
        claims.add(collector.takeClaims());
    }
    // The index i serves as the claim's position, so the list's order must stay the same until the
    // result has been read.
    for (std::size_t i = 0; i < apps.size(); ++i)
        claims.add(caskClaims(apps[i], i, entries, jobsByProgram, cache, lookup.sharingDeveloper.contains(i)));
    // Resolving comes last, because who gets an item depends on all the claims made on it.
    return claims.resolve();
}

// ---- receipts ----

std::vector<Leftover> LeftoverFinder::leftoversFromReceipts(const AppIdentity& app,
                                                            const std::vector<AppIdentity>& apps,
                                                            const std::vector<Receipt>& receipts) const {
    std::map<std::string, Leftover> result;  // by real path; the first item made for a path stays
    const bool shares = sharesDeveloperPrefix(app, apps);
    ListingCache cache;
    // The casks go first: a path they fill is skipped by the receipt pass below, so its cask
    // evidence stays.
    if (casks_) {
        struct {
            std::map<std::string, Leftover>& result;
            bool wants(const std::string& real) const { return !result.contains(real); }
            void take(Leftover leftover) {
                // The path is copied out before the leftover that holds it is moved.
                auto path = leftover.path;
                result.emplace(std::move(path), std::move(leftover));
            }
        } sink{result};
        for (const auto& [identifier, files] : receipts)
            for (const auto& cask : casks_->casksForReceipt(identifier))
                patternLeftovers(cask, app, shares, cache, sink);
    }
    // Applications are told apart by path here, so another copy with the same identifier counts as
    // another application.
    std::vector<std::string> others;
    for (const auto& other : apps)
        if (other.path != app.path) others.push_back(other.path);
    for (const auto& [identifier, files] : receipts) {
        if (files.empty()) continue;
        // One file inside another listed application is enough to mark the whole package as
        // shared, and each item found through it then gets the weaker evidence.
        const bool shared = std::any_of(files.begin(), files.end(), [&](const std::string& file) {
            return std::any_of(others.begin(), others.end(),
                               [&](const std::string& other) { return isInsideOrSame(file, other); });
        });
        for (const auto& file : files) {
            const auto top = topLevelItem(file);
            // Files outside the known places are dropped, as are those that lead back to the
            // application itself.
            if (!top || isInsideOrSame(*top, app.path)) continue;
            const std::string logical = places_.abbreviate(*top);
            // Many files of a package usually lead to the same top item; the last test lets the
            // first one stand and spares further status calls.
            if (!isCandidate(logical) || !isPlausible(*top, app, shares) || result.contains(*top)) continue;
            auto leftover = foundLeftover(*top, logical, LeftoverFolder::kindOfPath(logical),
                                          shared ? Evidence::sharedPackage(identifier) : Evidence::receipt(identifier));
            if (leftover) result.emplace(*top, std::move(*leftover));
        }
    }
    std::vector<Leftover> out;
    out.reserve(result.size());
    // The map is ordered by real path, which gives the sorted result.
    for (auto& [path, leftover] : result) out.push_back(std::move(leftover));
    return out;
}

std::vector<Leftover> LeftoverFinder::receiptLeftovers(const AppIdentity& app,
                                                       const std::vector<AppIdentity>& apps) const {
    std::vector<Receipt> receipts;
    // The receipt queries run on the calling thread; only the work on their answers goes to the
    // lane.
    for (const auto& identifier : receipts_.packagesOwning(app.path))
        receipts.emplace_back(identifier, receipts_.info(identifier));
    // The closure borrows local values, which is sound because get() waits for it. A caller
    // already on this lane would wait for a closure queued behind itself.
    return UninstallerIO::run(UninstallerIO::Lane::waitedFor,
                              [&] { return leftoversFromReceipts(app, apps, receipts); })
        .get();
}

// ---- the search ----

std::vector<Leftover> LeftoverFinder::findLeftovers(const AppIdentity& app, const std::vector<AppIdentity>& apps,
                                                    const std::vector<LibraryIndex::Entry>& entries,
                                                    const JobsByProgram& jobsByProgram) const {
    const std::vector<AppIdentity>* list = &apps;
    std::vector<AppIdentity> extended;
    // When the application is absent, the position equals the list's size, which is just where
    // push_back puts it in the copy: with three others it is 3 in both cases.
    std::size_t position = static_cast<std::size_t>(std::find(apps.begin(), apps.end(), app) - apps.begin());
    if (position == apps.size()) {
        extended = apps;
        extended.push_back(app);
        list = &extended;
    }
    // The closure borrows the arguments: this call waits for it.
    auto resolution = UninstallerIO::run(UninstallerIO::Lane::waitedFor, [&] {
                          return collectClaims(*list, entries, jobsByProgram);
                      }).get();

    std::vector<Leftover> result;
    if (auto it = resolution.byApp.find(position); it != resolution.byApp.end()) result = std::move(it->second);
    if (places_.context.root() != "/") return result;  // receipts speak of the real system only

    // Receipts are not part of the competition, so items that are shared or went to another
    // application are kept out here; otherwise a receipt could bring them back.
    std::set<std::string, std::less<>> excluded(resolution.shared.begin(), resolution.shared.end());
    for (const auto& [other, leftovers] : resolution.byApp)
        if (other != position)
            for (const auto& leftover : leftovers) excluded.insert(leftover.path);
    for (auto& found : receiptLeftovers(app, *list)) {
        if (excluded.contains(found.path)) continue;
        // An item already won gains the receipt's evidence instead of appearing twice; new items
        // are appended after the claimed ones.
        auto same = std::find_if(result.begin(), result.end(), [&](const Leftover& l) { return l.path == found.path; });
        if (same != result.end())
            same->addEvidence(found.evidence);
        else
            result.push_back(std::move(found));
    }
    return result;
}

}  // namespace uninstaller
