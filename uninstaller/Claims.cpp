/*
 * Works out which application each library item belongs to. AppLookup indexes the applications
 * once by identifier, group, name, executable and path; a ClaimCollector then runs one entry
 * through its matchers and records a Claim per match, each with one piece of evidence and a
 * strength. Claims gathers these by path, and resolve() merges them per application and picks a
 * winner by confidence first and strength second. Applications are passed around as positions, so
 * the same unchanged list must be used from building the lookup to reading the resolution. A
 * collector keeps references to its entry, list and lookup, which must outlive it.
 */
#include "uninstaller/Claims.h"

#include <algorithm>

#include "app-evidence/IdentifierMatch.h"
#include "app-evidence/LinuxApps.h"
#include "support/Unicode.h"

namespace uninstaller {

using app_evidence::IdentifierMatch::developerComponent;
using app_evidence::IdentifierMatch::developerPrefix;

namespace {

// Counts graphemes, not bytes, so a short name in a multi-byte script is not taken for a long one
// by the length limits.
std::int64_t characters(std::string_view text) {
    return static_cast<std::int64_t>(support::graphemeCount(text));
}

}  // namespace

// ---- AppLookup ----

std::string AppLookup::squeezed(std::string_view text) {
    // "Foo Bar-2.app" becomes "foobar2app". Callers must squeeze the searched text the same way,
    // or the keys of bySqueezedName cannot match.
    std::string out = support::lowercased(text);
    std::erase_if(out, [](char c) { return c == ' ' || c == '-' || c == '_' || c == '.'; });
    return out;
}

AppLookup::AppLookup(const std::vector<app_evidence::AppIdentity>& apps) {
    for (std::size_t i = 0; i < apps.size(); ++i) {
        const auto& app = apps[i];
        // Values are lists because two applications may share an identifier, such as two copies of
        // one application at different paths. The isHelper flag lets a search tell an
        // application's own identifier from one of its helpers'.
        byIdentifier[support::lowercased(app.bundleID)].push_back({i, false});
        for (const auto& helper : app.helperBundleIDs) byIdentifier[support::lowercased(helper)].push_back({i, true});
        for (const auto& group : app.groupIDs) byGroup[support::lowercased(group)].push_back(i);
        std::string fileName = support::lowercased(app.bundleFileName());
        // Drops the 4 characters of ".app", so "gimp.app" is indexed as "gimp". The file name is
        // added only where it differs from the application's name, which keeps a position from
        // being listed twice under one key.
        if (fileName.ends_with(".app")) fileName.resize(fileName.size() - 4);
        std::vector<std::string> names{support::lowercased(app.name)};
        if (fileName != names.front()) names.push_back(fileName);
        // This platform's applications are also known by the last part of their identifier
        // ("gimp" of "org.gimp.GIMP"), which names their folders in the home data folders.
        if (app_evidence::formOf(app) != app_evidence::AppForm::bundle) {
            const auto dot = app.bundleID.rfind('.');
            if (dot != std::string::npos) {
                std::string last = support::lowercased(std::string_view(app.bundleID).substr(dot + 1));
                if (std::find(names.begin(), names.end(), last) == names.end()) names.push_back(std::move(last));
            }
        }
        for (const auto& name : names) {
            // Names of one or two characters are left out, as they would match unrelated folders
            // too easily. matchNames() applies the same limit to the entry's name.
            if (characters(name) <= 2) continue;
            byName[name].push_back(i);
            bySqueezedName[squeezed(name)].push_back(i);
        }
        if (app.executableName && characters(*app.executableName) > 2)
            byExecutable[support::lowercased(*app.executableName)].push_back(i);
        byPath[app.path].push_back(i);
    }
    // Groups applications by developer prefix to find those that share one. Each group keeps a set
    // of lower-cased identifiers beside the positions, so two copies of the same application count
    // as one identifier and do not mark each other as sharing.
    std::map<std::string, std::pair<std::set<std::string>, std::vector<std::size_t>>> byPrefix;
    for (std::size_t i = 0; i < apps.size(); ++i) {
        auto prefix = developerPrefix(apps[i].bundleID);
        if (!prefix) continue;
        auto& group = byPrefix[*prefix];
        group.first.insert(support::lowercased(apps[i].bundleID));
        group.second.push_back(i);
    }
    for (const auto& [prefix, group] : byPrefix)
        if (group.first.size() > 1) sharingDeveloper.insert(group.second.begin(), group.second.end());
}

std::vector<std::size_t> AppLookup::jobOwners(const app_evidence::LaunchdJob& job,
                                              const std::vector<app_evidence::AppIdentity>& apps) const {
    // A set, because one application can be found by program, associated identifier and label at
    // once; it also gives the ascending order of the result.
    std::set<std::size_t> owners;
    auto addAll = [&](const std::vector<std::size_t>& positions) { owners.insert(positions.begin(), positions.end()); };
    if (job.program) {
        // For "/opt/foo/bin/run" the loop looks up "", "/opt", "/opt/foo" and "/opt/foo/bin". A
        // "/" at the very end stops it, since nothing follows that could lie inside the folder.
        const std::string& program = *job.program;
        // The program inside an application's folder: the application's path is the program's text
        // before one of its "/" (with something after it).
        for (std::size_t slash = program.find('/'); slash != std::string::npos; slash = program.find('/', slash + 1)) {
            if (slash + 1 >= program.size()) break;
            if (auto it = byPath.find(program.substr(0, slash)); it != byPath.end()) addAll(it->second);
        }
        // A program equal to an application's whole path counts only for an AppImage, where the
        // application is itself the executable file.
        if (auto it = byPath.find(program); it != byPath.end())
            for (std::size_t app : it->second)
                if (app_evidence::formOf(apps[app]) == app_evidence::AppForm::appImage) owners.insert(app);
    }
    for (const auto& associated : job.associatedBundleIDs)
        if (auto it = byIdentifier.find(support::lowercased(associated)); it != byIdentifier.end())
            for (const auto& owner : it->second)
                if (!owner.isHelper) owners.insert(owner.app);
    // The label is one of an application's identifiers or nested under one: each of its texts
    // before a "." and the whole label.
    const std::string label = support::lowercased(job.label);
    // Unlike the associated identifiers above, a label also matches through a helper's identifier.
    // The empty prefix, as from a label beginning with ".", is refused because an application
    // without an identifier is indexed under the empty key.
    auto byLabel = [&](std::string_view prefix) {
        if (prefix.empty()) return;
        if (auto it = byIdentifier.find(std::string(prefix)); it != byIdentifier.end())
            for (const auto& owner : it->second) owners.insert(owner.app);
    };
    for (std::size_t dot = label.find('.'); dot != std::string::npos; dot = label.find('.', dot + 1))
        byLabel(std::string_view(label).substr(0, dot));
    byLabel(label);
    return {owners.begin(), owners.end()};
}

// ---- ClaimCollector ----

ClaimCollector::ClaimCollector(const LibraryIndex::Entry& entry, const std::vector<app_evidence::AppIdentity>& apps,
                               const AppLookup& lookup, Leftover leftover,
                               std::vector<app_evidence::LaunchdJob> startedBy)
    : entry_(entry),
      apps_(apps),
      lookup_(lookup),
      leftover_(std::move(leftover)),
      startedBy_(std::move(startedBy)),
      lower_(support::lowercased(entry.name)),
      isApples_(app_evidence::IdentifierMatch::isApple(entry.name)) {}

void ClaimCollector::add(std::size_t app, Evidence evidence, std::int64_t strength) {
    // An item with an Apple name is dropped here for other applications, so the rule holds for all
    // the matchers, whatever evidence they found.
    if (isApples_ && !support::lowercased(apps_[app].bundleID).starts_with("com.apple.")) return;
    // leftover_ serves as a template: each claim gets its own copy holding just the new piece of
    // evidence, and resolve() joins the pieces later.
    Leftover claimed = leftover_;
    claimed.evidence = {std::move(evidence)};
    claims_.push_back(Claim{app, std::move(claimed), strength});
}

void ClaimCollector::matchIdentifiers() {
    std::vector<std::size_t> dots;
    for (std::size_t i = 0; i < lower_.size(); ++i)
        if (lower_[i] == '.') dots.push_back(i);
    if (dots.empty()) return;
    // The end of the name is added as a last separator so that the whole name is tried too. For
    // "com.acme.app.plist" the separators are at 3, 8, 12 and 18; starting at n = 1 gives
    // "com.acme", "com.acme.app" and the full name, but never "com" alone.
    dots.push_back(lower_.size());
    // Prefixes of 2, 3, ... parts: the text before the second, third, ... separator (or the end).
    for (std::size_t n = 1; n < dots.size(); ++n) {
        const std::string prefix = lower_.substr(0, dots[n]);
        auto it = lookup_.byIdentifier.find(prefix);
        if (it == lookup_.byIdentifier.end()) continue;
        // The longer the matching identifier, the stronger the claim: "com.acme.app" gives 12 and
        // beats "com.acme" with 8, so a folder goes to the more specific application.
        const std::int64_t strength = characters(prefix);
        for (const auto& owner : it->second)
            add(owner.app, owner.isHelper ? Evidence::helperID(prefix) : Evidence::bundleID(apps_[owner.app].bundleID),
                strength);
    }
}

void ClaimCollector::matchGroupsAndContainer() {
    using app_evidence::LeftoverKind;
    if (entry_.folder.kind == LeftoverKind::groupContainer || entry_.folder.kind == LeftoverKind::scripts) {
        if (auto it = lookup_.byGroup.find(lower_); it != lookup_.byGroup.end())
            for (std::size_t app : it->second) add(app, Evidence::appGroup(entry_.name), characters(lower_));
    }
    if (entry_.containerOwner) {
        const std::string owner = support::lowercased(*entry_.containerOwner);
        if (auto it = lookup_.byIdentifier.find(owner); it != lookup_.byIdentifier.end())
            for (const auto& o : it->second) add(o.app, Evidence::containerRecord(owner), characters(owner));
    }
}

void ClaimCollector::matchJobsAndCrashReports() {
    std::vector<const app_evidence::LaunchdJob*> jobs;
    if (entry_.job) jobs.push_back(&*entry_.job);
    for (const auto& job : startedBy_) jobs.push_back(&job);
    // The fixed 1000 outranks a strong match by identifier, whose strength is just its length. Two
    // owners of one job both get 1000, so they tie and the item ends up shared.
    for (const auto* job : jobs)
        for (std::size_t i : lookup_.jobOwners(*job, apps_)) add(i, Evidence::launchdJob(job->label), 1000);

    if (entry_.folder.kind != app_evidence::LeftoverKind::crashReports) return;
    // The executable's name is what stands before the first "-20" or, failing that, "_20", taken
    // as the start of a year: "Editor-2024-05-01.crash" gives "Editor". A marker at position 0
    // leaves no name and is not used.
    auto at = entry_.name.find("-20");
    if (at == std::string::npos || at == 0) {
        at = entry_.name.find("_20");
        if (at == std::string::npos || at == 0) return;
    }
    const std::string part = entry_.name.substr(0, at);
    if (auto it = lookup_.byExecutable.find(support::lowercased(part)); it != lookup_.byExecutable.end())
        for (std::size_t app : it->second) add(app, Evidence::crashReport(), characters(part));
}

void ClaimCollector::matchNames() {
    using app_evidence::LeftoverKind;
    const auto kind = entry_.folder.kind;
    // Settings folders of this platform ("~/.config/<name>") are named like data folders.
    const bool namedFolder = kind == LeftoverKind::caches || kind == LeftoverKind::logs ||
                             kind == LeftoverKind::appData || entry_.folder.logicalPath == "~/.config";
    if (!namedFolder) return;
    if (characters(lower_) < 3) return;
    std::vector<std::size_t> named;
    if (auto it = lookup_.byName.find(lower_); it != lookup_.byName.end()) {
        named = it->second;
        for (std::size_t app : it->second) {
            // A folder named after the developer says nothing about which of several applications
            // by that developer owns it, so no claim is made. The position stays in named, which
            // keeps the squeezed search below from claiming it as a similar name.
            if (developerComponent(apps_[app].bundleID) == lower_ && lookup_.sharingDeveloper.contains(app)) continue;
            add(app, Evidence::appName(entry_.name), 0);
        }
    }
    if (auto it = lookup_.bySqueezedName.find(AppLookup::squeezed(lower_)); it != lookup_.bySqueezedName.end())
        for (std::size_t app : it->second)
            if (std::find(named.begin(), named.end(), app) == named.end())
                add(app, Evidence::similarName(entry_.name), 0);
}

void ClaimCollector::matchAll() {
    matchIdentifiers();
    matchGroupsAndContainer();
    matchJobsAndCrashReports();
    matchNames();
}

// ---- Claims ----

void Claims::add(Claim claim) {
    // The path is the key under which rival claims meet, so each claim on one item must carry
    // exactly the same path text.
    byPath_[claim.leftover.path].push_back(std::move(claim));
}

void Claims::add(std::vector<Claim> claims) {
    for (auto& claim : claims) add(std::move(claim));
}

Claims::Resolution Claims::resolve() const {
    struct Best {
        std::size_t app;
        Confidence confidence;
        std::int64_t strength;
        Leftover leftover;
    };
    Resolution resolution;
    for (const auto& [path, claims] : byPath_) {
        std::vector<Best> records;
        for (const auto& claim : claims) {
            auto it = std::find_if(records.begin(), records.end(), [&](const Best& b) { return b.app == claim.app; });
            const Confidence confidence = claim.leftover.confidence();
            if (it == records.end()) {
                records.push_back(Best{claim.app, confidence, claim.strength, claim.leftover});
                continue;
            }
            // Confidence and strength are raised separately, so an application's best values may
            // come from different claims. Its first claim supplies the leftover's other fields;
            // later ones add only evidence.
            it->confidence = std::max(it->confidence, confidence);
            it->strength = std::max(it->strength, claim.strength);
            it->leftover.addEvidence(claim.leftover.evidence);
        }
        if (records.empty()) continue;
        std::stable_sort(records.begin(), records.end(), [](const Best& a, const Best& b) {
            // Confidence decides before strength: a weak or medium claim loses to a strong one,
            // however long its match.
            if (a.confidence != b.confidence) return a.confidence > b.confidence;
            return a.strength > b.strength;
        });
        // Two apps equally sure and equally specific: the path is nobody's, whatever the order seen.
        if (records.size() > 1 && records[0].confidence == records[1].confidence &&
            records[0].strength == records[1].strength) {
            // A tied path is reported here and enters no application's list. Any difference in
            // confidence or strength would have given it to the first record.
            resolution.shared.insert(path);
            continue;
        }
        resolution.byApp[records[0].app].push_back(std::move(records[0].leftover));
    }
    // byPath_ has no fixed order, so each list is sorted by logical path for display.
    for (auto& [app, leftovers] : resolution.byApp)
        std::stable_sort(leftovers.begin(), leftovers.end(), [](const Leftover& a, const Leftover& b) {
            return support::compareForDisplay(a.logicalPath, b.logicalPath) < 0;
        });
    return resolution;
}

}  // namespace uninstaller
