/*
 * Decides which paths may be leftovers at all, cuts a file's path back to the item that stands
 * directly in a known place, and expands cask patterns against the names on disk. Expansion goes
 * down one path piece at a time and reads each folder through a cache, whose listings carry
 * lower-cased indexes for exact names and for prefixes. Candidate paths stay logical, such as
 * "~/Library", and are turned into real ones only for listing.
 */
#include "uninstaller/LeftoverPlaces.h"

#include <algorithm>

#include "app-evidence/IdentifierMatch.h"
#include "app-evidence/LeftoverFolder.h"
#include "app-evidence/PropertyList.h"
#include "support/Unicode.h"

namespace uninstaller::LeftoverPlaces {
namespace {

std::vector<std::string_view> pieces(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto slash = text.find('/', start);
        const auto end = slash == std::string_view::npos ? text.size() : slash;
        if (end > start) out.push_back(text.substr(start, end - start));
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return out;
}

// The root already ends in a slash, so it is joined without a second one.
std::string join(const std::string& folder, std::string_view name) {
    if (folder == "/") return "/" + std::string(name);
    return folder + "/" + std::string(name);
}

}  // namespace

const std::vector<std::string>& otherPlaces() {
    static const std::vector<std::string> places{"/usr/local/bin", "/usr/local/lib", "/usr/local/share/man/man1",
                                                 "/Library/Frameworks"};
    return places;
}

ListingCache::ListingCache()
    : list([](const std::string& folder) { return app_evidence::sortedFolderEntries(folder); }) {}

// The indexes hold positions in `names`, so the dot entries must be removed before they are built
// and the names must not be reordered afterwards.
Listing::Listing(std::vector<std::string> listed) : names(std::move(listed)) {
    std::erase_if(names, [](const std::string& name) { return name == "." || name == ".."; });
    lowered.reserve(names.size());
    for (const auto& name : names) lowered.push_back(support::lowercased(name));
    firstByLowered.reserve(names.size());
    // When names differ only in case, try_emplace keeps the first one listed.
    for (std::size_t i = 0; i < names.size(); ++i) firstByLowered.try_emplace(lowered[i], i);
    byLowered.resize(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) byLowered[i] = i;
    std::sort(byLowered.begin(), byLowered.end(),
              [&](std::size_t a, std::size_t b) { return lowered[a] < lowered[b]; });
}

// Names with the same beginning stand together in the sorted index, so the loop stops at the first
// that differs. For "ax", "b", "Ab" the index is 2, 0, 1; the prefix "a" collects 2 and 0, and the
// last sort restores the listing order 0, 2. The prefix must already be lower-cased.
std::vector<std::size_t> Listing::beginningWith(std::string_view loweredPrefix) const {
    auto first = std::lower_bound(byLowered.begin(), byLowered.end(), loweredPrefix,
                                  [&](std::size_t i, std::string_view prefix) { return lowered[i] < prefix; });
    std::vector<std::size_t> out;
    for (auto it = first; it != byLowered.end() && lowered[*it].starts_with(loweredPrefix); ++it) out.push_back(*it);
    std::sort(out.begin(), out.end());
    return out;
}

// A folder is read once for each cache, and an empty listing is kept too; later changes on disk
// are not seen through the same cache.
const Listing& ListingCache::listing(const std::string& realFolder) {
    auto it = names.find(realFolder);
    if (it == names.end()) it = names.emplace(realFolder, Listing(list(realFolder))).first;
    return it->second;
}

bool isCandidate(std::string_view logicalPath, const rules::Denylist& denylist) {
    using app_evidence::LeftoverFolder;
    if (logicalPath.empty() || logicalPath == "~" || logicalPath == "/") return false;
    for (auto piece : pieces(logicalPath))
        if (piece == "." || piece == "..") return false;
    if (LeftoverFolder::sharedFolderPaths().contains(logicalPath)) return false;
    if (LeftoverFolder::isPersonal(logicalPath)) return false;
    if (denylist.neverRemoves(logicalPath)) return false;
    // A path above a known folder is refused, since removing it would take that folder along. If
    // "~/Library/Caches" is known, "~/Library" is refused, but "~/Lib" is not stopped here, as the
    // next character is "r" and not a slash.
    for (const auto& folder : LeftoverFolder::all()) {
        const auto& known = folder.logicalPath;
        if (known.size() > logicalPath.size() && known.starts_with(logicalPath) && known[logicalPath.size()] == '/')
            return false;
    }
    return true;
}

std::optional<std::string> topLevelItem(std::string_view realPath, const rules::PathContext& context) {
    std::vector<std::string> places;
    for (const auto& folder : app_evidence::LeftoverFolder::systemFolders()) places.push_back(folder.logicalPath);
    places.insert(places.end(), otherPlaces().begin(), otherPlaces().end());
    // The first place that holds the path decides, system folders before the others. Under the
    // root "/", a file "/usr/local/lib/foo/a.dylib" matched by "/usr/local/lib" gives
    // "/usr/local/lib/foo"; the place itself gives nothing.
    for (const auto& logical : places) {
        const std::string place = context.expand(logical);
        if (realPath.size() <= place.size() || !realPath.starts_with(place) || realPath[place.size()] != '/') continue;
        const auto rest = pieces(realPath.substr(place.size() + 1));
        if (rest.empty()) return std::nullopt;
        return place + "/" + std::string(rest.front());
    }
    return std::nullopt;
}

std::vector<std::string> expandPattern(std::string_view pattern, const rules::PathContext& context,
                                       ListingCache& cache) {
    std::string start;
    std::string_view rest;
    if (pattern.starts_with("~/")) {
        start = "~";
        rest = pattern.substr(2);
    } else if (pattern.size() >= 2 && pattern.starts_with("/")) {
        start = "/";
        rest = pattern.substr(1);
    } else {
        return {};
    }
    const auto parts = pieces(rest);
    for (auto piece : parts)
        if (piece == "." || piece == "..") return {};  // never the folder itself or the one above
    // Holds the logical paths matched so far; each piece replaces them with the matching entries
    // inside them.
    std::vector<std::string> candidates{start};
    for (auto piece : parts) {
        std::vector<std::string> next;
        const bool glob = app_evidence::IdentifierMatch::isGlobPattern(piece);
        const std::string lowerPiece = glob ? std::string() : support::lowercased(piece);
        // The names a glob can match begin, lower-cased, with its text before the first special
        // character; only those are tried (in listing order), which spares a scan of big folders.
        std::string globPrefix;
        if (glob) {
            const auto special = piece.find_first_of("*?[\\");
            const auto literal = piece.substr(0, special);
            // For "com.acme.*" the prefix is "com.acme."; for "*acme" it is empty. Text with
            // non-ASCII characters also leaves it empty, and then the whole listing is tried.
            if (std::all_of(literal.begin(), literal.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
                globPrefix = support::lowercased(literal);
        }
        for (const auto& candidate : candidates) {
            const std::string real = candidate == "/" ? context.expand("/") : context.expand(candidate);
            const Listing& listing = cache.listing(real);
            if (!glob) {
                // A plain piece ignores case and gives at most one entry for each candidate, in
                // the spelling found on disk.
                if (auto it = listing.firstByLowered.find(lowerPiece); it != listing.firstByLowered.end())
                    next.push_back(join(candidate, listing.names[it->second]));
                continue;
            }
            auto tryName = [&](std::size_t i) {
                if (app_evidence::IdentifierMatch::globMatches(listing.names[i], piece))
                    next.push_back(join(candidate, listing.names[i]));
            };
            if (globPrefix.empty()) {
                for (std::size_t i = 0; i < listing.names.size(); ++i) tryName(i);
            } else {
                for (std::size_t i : listing.beginningWith(globPrefix)) tryName(i);
            }
        }
        // The limit applies after each piece, not just at the end, so a broad glob early in the
        // pattern cannot multiply the folders listed next. Matches beyond it are dropped.
        if (next.size() > expansionLimit) next.resize(expansionLimit);
        if (next.empty()) return {};
        candidates = std::move(next);
    }
    // A pattern without pieces, such as "~/", comes back as "~", which isCandidate refuses.
    return candidates;
}

}  // namespace uninstaller::LeftoverPlaces
