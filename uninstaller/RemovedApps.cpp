/*
 * Finds applications that are gone but left files behind. findRemovedApps() first reduces the
 * stored records to the latest per application, then runs one claim search over installed and
 * recorded applications together, told apart by their position in the list. Index entries that
 * nobody claimed go to findUnrecordedApps(), which filters them, groups them by the identifier
 * they name, and lists a group when something in it is specific enough. The claim search has to
 * come first, since its paths decide what is left for the second step.
 */
#include "uninstaller/RemovedApps.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "app-evidence/IdentifierMatch.h"
#include "app-evidence/LeftoverFolder.h"
#include "support/Hash.h"
#include "support/Unicode.h"

namespace uninstaller {

using app_evidence::AppIdentity;
using app_evidence::LeftoverFolder;
using app_evidence::LeftoverKind;
namespace IdentifierMatch = app_evidence::IdentifierMatch;

// ---- records ----

support::Result<std::string, support::json::Failure> RemovedAppRecord::encode() const {
    return support::json::encode(*this, support::json::DumpOptions{.escapeSlashes = true});
}

support::Result<RemovedAppRecord, support::json::Failure> RemovedAppRecord::decode(std::string_view text) {
    return support::json::decode<RemovedAppRecord>(text);
}

std::vector<RemovedAppRecord> RemovedAppRecord::decodeAll(const std::vector<std::string>& texts) {
    std::vector<RemovedAppRecord> records;
    for (const auto& text : texts)
        if (auto record = decode(text)) records.push_back(std::move(*record));
    return records;
}

// ---- the search ----

const std::set<LeftoverKind>& RemovedAppFinder::telltaleKinds() {
    static const std::set<LeftoverKind> kinds{LeftoverKind::container, LeftoverKind::savedState, LeftoverKind::scripts};
    return kinds;
}

namespace {

// True strictly inside the folder: "/a/b" is inside "/a", but "/ab" and "/a" itself are not. The
// size test comes first so that the index at the end stays in range.
bool startsWithFolder(std::string_view path, std::string_view folder) {
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

// Splits at dots and drops empty pieces, so "a..b." gives "a" and "b". The pieces are views into
// the caller's text and must not outlive it.
std::vector<std::string_view> dotPieces(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto dot = text.find('.', start);
        const auto end = dot == std::string_view::npos ? text.size() : dot;
        if (end > start) out.push_back(text.substr(start, end - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    return out;
}

// Tests the form alone: exactly ten characters, capitals or digits. "ABCDE12345" passes,
// "abcde12345" does not.
bool isTeamIdentifier(std::string_view piece) {
    return piece.size() == 10 && std::all_of(piece.begin(), piece.end(),
                                             [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

}  // namespace

std::optional<std::string> RemovedAppFinder::candidateBundleID(const LibraryIndex::Entry& entry) {
    if (entry.containerOwner) return entry.containerOwner;
    // A job is judged by its label alone: when the label holds no identifier the answer is
    // nothing, with no fall-back to the file name.
    if (entry.job) return IdentifierMatch::bundleIDInName(entry.job->label);
    auto identifier = IdentifierMatch::bundleIDInName(entry.name);
    if (!identifier) return std::nullopt;
    // Reached when there is neither a recorded owner nor a job, so a group container with a known
    // owner still gets a candidate above.
    if (entry.folder.kind == LeftoverKind::groupContainer) return std::nullopt;
    const auto pieces = dotPieces(*identifier);
    // Such a first piece names something several applications may share, so "group.com.example"
    // says nothing certain about one of them.
    if (!pieces.empty() && (pieces.front() == "group" || isTeamIdentifier(pieces.front()))) return std::nullopt;
    return identifier;
}

Leftover RemovedAppFinder::unrecordedLeftover(const LibraryIndex::Entry& entry, const std::string& identifier,
                                              const std::vector<app_evidence::HomebrewCask>& casks) const {
    // Starts from the evidence that no application has the identifier; the steps below add to it
    // and never replace it.
    Leftover leftover = finder_.entryLeftover(entry, Evidence::noAppWithID(identifier));
    if (entry.job && entry.job->programIsMissing(finder_.places().context.root()))
        leftover.addEvidence({Evidence::missingProgram(entry.job->label)});
    for (const auto& cask : casks) {
        const auto listing = cask.listing(entry.logicalPath, {identifier});
        if (!listing) continue;
        leftover.addEvidence({*listing == app_evidence::HomebrewCask::Listing::exact
                                  ? Evidence::homebrew(cask.token)
                                  : Evidence::homebrewBroadly(cask.token)});
        // The first cask that lists the path is enough, so a leftover gets at most one piece of
        // cask evidence, even if a later cask would match exactly.
        break;
    }
    return leftover;
}

std::vector<RemovedApp> RemovedAppFinder::findUnrecordedApps(const std::vector<LibraryIndex::Entry>& entries,
                                                             const std::vector<AppIdentity>& installed,
                                                             const std::vector<AppIdentity>& recorded,
                                                             const std::set<std::string, std::less<>>& claimedPaths,
                                                             const InstalledCheck& isInstalled) const {
    // Identifiers of installed and recorded applications, lower-cased to be compared with the
    // lower-cased key below.
    std::vector<std::string> known;
    for (const auto* apps : {&installed, &recorded})
        for (const auto& app : *apps)
            for (const auto& identifier : app.allBundleIDs()) known.push_back(support::lowercased(identifier));
    // Taken from installed applications alone: a recorded removal does not keep other products of
    // the same developer off the list.
    std::unordered_set<std::string> prefixesInUse;
    for (const auto& app : installed)
        if (auto prefix = IdentifierMatch::developerPrefix(app.bundleID)) prefixesInUse.insert(std::move(*prefix));

    const auto& shared = LeftoverFolder::sharedFolderPaths();
    const auto& personal = LeftoverFolder::personalFolders();
    const auto& denylist = finder_.denylist();
    std::unordered_map<std::string, std::string> displayForm;
    std::unordered_map<std::string, std::vector<const LibraryIndex::Entry*>> groups;
    for (const auto& entry : entries) {
        if (claimedPaths.contains(entry.path)) continue;
        if (shared.contains(entry.logicalPath)) continue;
        if (std::any_of(personal.begin(), personal.end(), [&](const std::string& folder) {
                return entry.logicalPath == folder || startsWithFolder(entry.logicalPath, folder);
            }))
            continue;
        if (denylist.neverRemoves(entry.logicalPath)) continue;
        // An entry that holds a known leftover folder is skipped: with "~/A/B" known, "~/A" cannot
        // be offered, because removing it would take the whole known folder along.
        if (std::any_of(LeftoverFolder::all().begin(), LeftoverFolder::all().end(), [&](const LeftoverFolder& folder) {
                return startsWithFolder(folder.logicalPath, entry.logicalPath);
            }))
            continue;
        if (IdentifierMatch::isApple(entry.name)) continue;
        const auto candidate = candidateBundleID(entry);
        // Tested again on the candidate, which may come from container metadata or a job label and
        // so differ from the name tested above.
        if (!candidate || IdentifierMatch::isApple(*candidate)) continue;
        std::string key = support::lowercased(*candidate);
        // The first spelling met is kept for display, while grouping goes by the lower-cased key.
        displayForm.try_emplace(key, *candidate);
        // Nesting counts in both directions. With "com.example.app" known, both
        // "com.example.app.helper" and "com.example" are skipped, since either may belong to that
        // application.
        if (std::any_of(known.begin(), known.end(), [&](const std::string& identifier) {
                return IdentifierMatch::isSameOrNested(key, identifier) ||
                       IdentifierMatch::isSameOrNested(identifier, key);
            }))
            continue;
        // Errs towards keeping files: while one application of a developer is installed, unclaimed
        // items under the same prefix are not listed.
        if (auto prefix = IdentifierMatch::developerPrefix(key); prefix && prefixesInUse.contains(*prefix)) continue;
        // The groups hold pointers into the caller's entries, which must stay unchanged until the
        // leftovers are built.
        groups[key].push_back(&entry);
    }

    // Nested identifiers join the group of the longest identifier they are nested under.
    std::vector<std::string> keys;
    for (const auto& [key, members] : groups) keys.push_back(key);
    // Shorter identifiers come first, so a parent already has its group when a nested one arrives.
    // The tie by text makes the order independent of the hash map's iteration.
    std::sort(keys.begin(), keys.end(), [](const std::string& a, const std::string& b) {
        const auto ca = support::graphemeCount(a), cb = support::graphemeCount(b);
        return ca != cb ? ca < cb : a < b;
    });
    std::vector<std::pair<std::string, std::vector<const LibraryIndex::Entry*>>> merged;
    for (const auto& key : keys) {
        // The value merged.size() stands for "no group found". For "com.example.app" and then
        // "com.example.app.helper", the first opens group 0; the second finds best = 0 and adds
        // its entries there.
        std::size_t best = merged.size();
        for (std::size_t i = 0; i < merged.size(); ++i)
            if (IdentifierMatch::isSameOrNested(key, merged[i].first) &&
                (best == merged.size() || merged[i].first.size() > merged[best].first.size()))
                best = i;
        auto& members = groups[key];
        if (best == merged.size())
            merged.emplace_back(key, std::move(members));
        else
            merged[best].second.insert(merged[best].second.end(), members.begin(), members.end());
    }

    std::vector<RemovedApp> out;
    for (const auto& [key, members] : merged) {
        // Asked once per merged group, after the filters above, so the caller's check runs for few
        // identifiers. An empty function means no check.
        if (isInstalled && isInstalled(key)) continue;
        std::vector<app_evidence::HomebrewCask> casks;
        if (finder_.casks()) casks = finder_.casks()->casksMatchingBundleID(key);
        std::vector<Leftover> leftovers;
        for (const auto* entry : members) leftovers.push_back(unrecordedLeftover(*entry, key, casks));
        // One telltale leftover, or a cask matching the identifier, is enough for the whole group,
        // and its other items are then listed too. Without any, the name alone is too weak a sign
        // and the group is dropped.
        const bool telltale = !casks.empty() || std::any_of(leftovers.begin(), leftovers.end(), [](const Leftover& l) {
            return telltaleKinds().contains(l.kind) ||
                   std::any_of(l.evidence.begin(), l.evidence.end(),
                               [](const Evidence& e) { return e.kind == Evidence::Case::missingProgram; });
        });
        if (!telltale) continue;
        std::stable_sort(leftovers.begin(), leftovers.end(), [](const Leftover& a, const Leftover& b) {
            return support::compareForDisplay(a.logicalPath, b.logicalPath) < 0;
        });
        RemovedApp app;
        auto display = displayForm.find(key);
        // Gives back the spelling first seen, such as "com.Example.App" for the key
        // "com.example.app". Identity and removal date stay empty, which marks the application as
        // unrecorded.
        app.id = display != displayForm.end() ? display->second : key;
        app.name = casks.empty() ? app.id : casks.front().name;
        app.leftovers = std::move(leftovers);
        out.push_back(std::move(app));
    }
    std::stable_sort(out.begin(), out.end(), [](const RemovedApp& a, const RemovedApp& b) {
        return support::compareForDisplay(a.name, b.name) < 0;
    });
    return out;
}

RemovedAppFinder::Result RemovedAppFinder::findRemovedApps(const std::vector<AppIdentity>& installed,
                                                           const std::vector<RemovedAppRecord>& records,
                                                           const LibraryIndex& index,
                                                           const InstalledCheck& isInstalled) const {
    // Includes the additional identifiers of installed applications, so a record is ignored once
    // its application is back under any of them.
    std::unordered_set<std::string> installedIDs;
    for (const auto& app : installed)
        for (const auto& identifier : app.allBundleIDs()) installedIDs.insert(support::lowercased(identifier));

    // The latest record of each application that is gone (of equal dates, the first met).
    std::vector<std::string> order;
    std::unordered_map<std::string, const RemovedAppRecord*> kept;
    for (const auto& record : records) {
        const std::string key = support::lowercased(record.identity.bundleID);
        if (installedIDs.contains(key)) continue;
        if (isInstalled && isInstalled(record.identity.bundleID)) continue;
        // A later record replaces the kept one only when its date is strictly greater: of the
        // dates 5, 9, 9 the second record stays. The pointers refer to the caller's records.
        auto [it, inserted] = kept.try_emplace(key, &record);
        if (inserted)
            order.push_back(key);
        else if (it->second->removedAt < record.removedAt)
            it->second = &record;
    }
    std::vector<const RemovedAppRecord*> sorted;
    for (const auto& key : order) sorted.push_back(kept[key]);
    // Newest first; the stable sort leaves equal dates in the order their applications were first
    // met.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const RemovedAppRecord* a, const RemovedAppRecord* b) { return a->removedAt > b->removedAt; });

    // Installed applications come first, then the removed ones in sorted order. The claims are
    // keyed by this position, so neither list may be reordered before the results are read.
    std::vector<AppIdentity> apps = installed;
    std::vector<AppIdentity> recorded;
    for (const auto* record : sorted) {
        apps.push_back(record->identity);
        recorded.push_back(record->identity);
    }
    const auto resolution = finder_.collectClaims(apps, index.entries(), index.jobsByProgram());

    Result result;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        // With 3 installed applications, the removed one at i = 1 has position 4. One without
        // leftovers is not listed, though its identity still counts as known in the search for
        // unrecorded ones.
        auto it = resolution.byApp.find(installed.size() + i);
        if (it == resolution.byApp.end() || it->second.empty()) continue;
        RemovedApp app;
        app.id = sorted[i]->identity.bundleID;
        app.name = sorted[i]->identity.name;
        app.identity = sorted[i]->identity;
        app.removedAt = sorted[i]->removedAt;
        app.leftovers = it->second;
        result.removedApps.push_back(std::move(app));
    }

    // Paths that are shared or claimed by any application, installed or removed, are withheld from
    // the unrecorded search, so no item is listed twice.
    std::set<std::string, std::less<>> claimed(resolution.shared.begin(), resolution.shared.end());
    for (const auto& [position, leftovers] : resolution.byApp)
        for (const auto& leftover : leftovers) claimed.insert(leftover.path);
    auto unrecorded = findUnrecordedApps(index.entries(), installed, recorded, claimed, isInstalled);
    result.removedApps.insert(result.removedApps.end(), std::make_move_iterator(unrecorded.begin()),
                              std::make_move_iterator(unrecorded.end()));

    for (std::size_t i = 0; i < installed.size(); ++i)
        if (auto it = resolution.byApp.find(i); it != resolution.byApp.end()) {
            // Appends rather than assigns, so two identities with the same path keep the leftovers
            // of both. An application without claims gets no key.
            auto& list = result.installedLeftovers[installed[i].path];
            list.insert(list.end(), it->second.begin(), it->second.end());
        }
    return result;
}

}  // namespace uninstaller

std::size_t std::hash<uninstaller::RemovedApp>::operator()(const uninstaller::RemovedApp& app) const noexcept {
    return support::hashValues(app.id, app.name, app.identity, app.removedAt, app.leftovers);
}
