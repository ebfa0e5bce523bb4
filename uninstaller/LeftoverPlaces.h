#pragma once
// The place tests of the leftover finder: which logical paths may ever be leftovers, the top-level
// item of a path in the system's places, and the expansion of a cask's path patterns against the
// file system (each folder listed once per search through a cache).

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rules/Denylist.h"
#include "rules/PathContext.h"

namespace uninstaller::LeftoverPlaces {

/// "/usr/local/bin", "/usr/local/lib", "/usr/local/share/man/man1", "/Library/Frameworks".
const std::vector<std::string>& otherPlaces();

/// The most candidates one piece of a pattern may give.
inline constexpr std::size_t expansionLimit = 200;

/// One folder's names in listing order, with the look-ups a pattern piece needs.
struct Listing {
    std::vector<std::string> names;
    std::vector<std::string> lowered;                             ///< each name lower-cased
    std::unordered_map<std::string, std::size_t> firstByLowered;  ///< the first name of each lower-cased form
    std::vector<std::size_t> byLowered;                           ///< positions in the order of `lowered`

    explicit Listing(std::vector<std::string> names);
    /// The positions, ascending, of the names whose lower-cased form begins with the text.
    std::vector<std::size_t> beginningWith(std::string_view loweredPrefix) const;
};

/// Folder listings of one search, by real path.
struct ListingCache {
    /// Lists a folder: every name but "." and "..", nothing when it cannot be listed.
    std::function<std::vector<std::string>(const std::string& folder)> list;
    std::unordered_map<std::string, Listing> names;

    ListingCache();
    const Listing& listing(const std::string& realFolder);
};

/// Whether a logical path may be a leftover: not a shared or known folder, nothing personal, nothing
/// the denylist protects, nothing holding a known folder, never the home folder or the root, and no
/// "." or ".." component (which could name the folder above).
bool isCandidate(std::string_view logicalPath, const rules::Denylist& denylist);

/// The item directly inside the first place (system leftover folders, then the other places) that
/// holds the real path.
std::optional<std::string> topLevelItem(std::string_view realPath, const rules::PathContext& context);

/// The existing logical paths a pattern ("~/..." or "/...") matches, piece by piece; a piece "." or
/// ".." makes the pattern match nothing.
std::vector<std::string> expandPattern(std::string_view pattern, const rules::PathContext& context,
                                       ListingCache& cache);

}  // namespace uninstaller::LeftoverPlaces
