/*
 * Decodes cask records from JSON, finds the casks that belong to an application, and judges how
 * firmly a cask claims a path. Loading reads the file and hands its text to decode, whose casks go
 * to the CaskData constructor; that builds lower-case lookup maps holding positions in casks_.
 * Lookups by identifier, file name or receipt go through those maps and return copies of the
 * casks. Path claims are separate: they need just one cask's own lists and the glob rules of
 * IdentifierMatch.
 */
#include "app-evidence/HomebrewCask.h"

#include <algorithm>
#include <set>
#include <unordered_set>

#include "app-evidence/AppIdentity.h"
#include "app-evidence/IdentifierMatch.h"
#include "platform/ReadFile.h"
#include "support/Paths.h"
#include "support/Unicode.h"

namespace app_evidence {
namespace {

/// The most bytes read of the cask data file.
constexpr std::size_t caskDataReadLimit = 64 << 20;

using support::json::Json;

// A missing key and a null both give an empty list. A failure inside the list is rethrown with the
// key put before the inner path, so the message names the field that was wrong.
std::vector<std::string> optionalStringList(const Json& object, std::string_view key) {
    using namespace support::json;
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return {};
    try {
        return readArray<std::string>(*it);
    } catch (const DecodeError& inner) {
        throw DecodeError(std::string(key) + (inner.path.empty() ? "" : "." + inner.path), inner.reason);
    }
}

// Keeps empty pieces, so "/a/b" gives "", "a", "b" and an empty text gives one empty piece. The
// pieces are views into the text and must not outlive it.
std::vector<std::string_view> slashPieces(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        const auto slash = text.find('/', start);
        if (slash == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, slash - start));
        start = slash + 1;
    }
}

// Counts the parts between dots, skipping empty ones, and gives the first two as the prefix once
// there are three: "com.example.app" gives 3 and "com.example", while "com..example" gives 2 and
// leaves the prefix untouched.
std::size_t nonEmptyDotParts(std::string_view text, std::string* prefix) {
    std::size_t count = 0;
    std::size_t start = 0;
    std::string first, second;
    while (start <= text.size()) {
        const auto dot = text.find('.', start);
        const auto end = dot == std::string_view::npos ? text.size() : dot;
        if (end > start) {
            if (count == 0) first = text.substr(start, end - start);
            if (count == 1) second = text.substr(start, end - start);
            ++count;
        }
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (prefix && count >= 3) *prefix = first + "." + second;
    return count;
}

}  // namespace

// ---- HomebrewCask ----

std::vector<std::string> HomebrewCask::listedPaths() const {
    std::vector<std::string> paths = leftovers;
    paths.insert(paths.end(), installedFiles.begin(), installedFiles.end());
    return paths;
}

std::optional<std::string> HomebrewCask::coveringPattern(std::string_view path) const {
    const auto pathPieces = slashPieces(path);
    auto covers = [&](const std::string& pattern) {
        const auto patternPieces = slashPieces(pattern);
        if (patternPieces.size() != pathPieces.size()) return false;
        for (std::size_t i = 0; i < patternPieces.size(); ++i)
            if (!IdentifierMatch::globMatches(pathPieces[i], patternPieces[i])) return false;
        return true;
    };
    for (const auto* list : {&leftovers, &installedFiles})
        for (const auto& pattern : *list)
            if (IdentifierMatch::isGlobPattern(pattern) && covers(pattern)) return pattern;
    return std::nullopt;
}

// Bundle identifiers count only when no app is listed, so a cask with one app and three
// identifiers still serves a single app.
bool HomebrewCask::servesSeveralApps() const {
    return apps.size() > 1 || (apps.empty() && bundleIds.size() >= 2);
}

// Works in two steps: the path must first be listed, literally or through a glob, and then its
// file name decides between exact and loose. Literal entries are compared without regard to case.
std::optional<HomebrewCask::Listing> HomebrewCask::listing(std::string_view path,
                                                           const std::vector<std::string>& identifiers) const {
    const std::string lowerPath = support::lowercased(path);
    bool exact = false;
    for (const auto* list : {&leftovers, &installedFiles}) {
        for (const auto& pattern : *list) {
            if (IdentifierMatch::isGlobPattern(pattern)) continue;
            if (support::lowercased(pattern) == lowerPath) {
                exact = true;
                break;
            }
        }
        if (exact) break;
    }
    if (!exact && !coveringPattern(path)) return std::nullopt;

    const std::string fileName = support::lastPathComponent(path);
    // A file name that fits one of the caller's identifiers is exact even when just a glob covered
    // the path.
    for (const auto& identifier : identifiers) {
        if (identifier.empty()) continue;
        if (IdentifierMatch::isSameOrNested(fileName, identifier)) return Listing::exact;
    }
    // From here no identifier fits the name. A glob alone stays loose; a literal entry is exact,
    // unless the cask serves several apps and the name carries a bundle identifier, which may then
    // belong to another of them.
    if (!exact) return Listing::loose;
    if (servesSeveralApps() && IdentifierMatch::bundleIDInName(fileName)) return Listing::loose;
    return Listing::exact;
}

void from_json(const Json& j, HomebrewCask& cask) {
    using namespace support::json;
    if (!j.is_object()) fail("expected an object");
    cask.token = field<std::string>(j, "token");
    // The token must be read first, since it stands in for an absent name.
    cask.name = optionalField<std::string>(j, "name").value_or(cask.token);
    cask.apps = optionalStringList(j, "apps");
    cask.bundleIds = optionalStringList(j, "bundleIds");
    cask.leftovers = optionalStringList(j, "leftovers");
    cask.launchdLabels = optionalStringList(j, "launchdLabels");
    cask.receipts = optionalStringList(j, "receipts");
    cask.installedFiles = optionalStringList(j, "installedFiles");
}

// ---- CaskData ----

CaskData::CaskData(std::vector<HomebrewCask> casks) : casks_(std::move(casks)) {
    // The maps store positions, so casks_ must keep its order and size afterwards. Keys are
    // lower-cased here, and each lookup has to lower-case its text the same way.
    for (std::size_t index = 0; index < casks_.size(); ++index) {
        const auto& cask = casks_[index];
        for (const auto& id : cask.bundleIds) byBundleID_[support::lowercased(id)].push_back(index);
        for (const auto& app : cask.apps)
            byAppName_[support::lowercased(support::lastPathComponent(app))].push_back(index);
        for (const auto& receipt : cask.receipts) byReceipt_[support::lowercased(receipt)].push_back(index);
    }
}

support::Result<CaskData, CaskLoadError> CaskData::decode(std::string_view text) {
    auto parsed = support::json::parse(text);
    if (!parsed) return support::unexpected(CaskLoadError{CaskLoadError::Kind::decodingFailed, parsed.error().message});
    // The JSON helpers report a wrong shape by throwing; the catch turns that into the same
    // decodingFailed error that a syntax failure gives.
    try {
        const Json& root = *parsed;
        if (!root.is_object()) support::json::fail("expected an object");
        const Json list = support::json::field<Json>(root, "casks");
        auto casks = support::json::readArray<HomebrewCask>(list);
        return CaskData(std::move(casks));
    } catch (const std::exception& error) {
        return support::unexpected(CaskLoadError{CaskLoadError::Kind::decodingFailed, error.what()});
    }
}

support::Result<CaskData, CaskLoadError> CaskData::load(const std::optional<std::filesystem::path>& path) {
    if (!path)
        return support::unexpected(
            CaskLoadError{CaskLoadError::Kind::noSuchFile, "The file couldn't be opened because it doesn't exist."});
    auto text = platform::readFile(path->string(), {.limit = caskDataReadLimit});
    // A failure to open is told apart from a later read failure, because only the former can mean
    // that the file is missing.
    if (!text && text.error().operation == "open") {
        const bool missing = text.error().isMissing();
        return support::unexpected(
            CaskLoadError{missing ? CaskLoadError::Kind::noSuchFile : CaskLoadError::Kind::readFailed,
                          "The file \"" + path->filename().string() + "\" couldn't be opened" +
                              (missing ? " because there is no such file." : ".")});
    }
    if (!text)
        return support::unexpected(CaskLoadError{CaskLoadError::Kind::readFailed,
                                                 "The file \"" + path->filename().string() + "\" couldn't be read."});
    return decode(*text);
}

// Collects candidates by exact identifier, then drops those that merely share an identifier with
// the application, and last tries the file name for casks that declare no identifiers. Sets remove
// repeats, and the result is in ascending order of position.
std::vector<std::size_t> CaskData::matchingIndexes(const std::vector<std::string>& identifiers,
                                                   const std::optional<std::string>& bundleFileName) const {
    std::optional<std::string> fileName;
    if (bundleFileName) fileName = support::lowercased(*bundleFileName);

    std::unordered_set<std::string> prefixes;
    std::set<std::size_t> candidates;
    for (const auto& identifier : identifiers) {
        const std::string lower = support::lowercased(identifier);
        std::string prefix;
        if (nonEmptyDotParts(lower, &prefix) >= 3) prefixes.insert(std::move(prefix));
        if (auto it = byBundleID_.find(lower); it != byBundleID_.end())
            candidates.insert(it->second.begin(), it->second.end());
    }

    std::set<std::size_t> kept;
    for (std::size_t index : candidates) {
        const auto& cask = casks_[index];
        // With a file name given, a cask listing that app is kept at once and one listing only
        // other apps is dropped. A cask without apps goes on to the prefix test below.
        if (fileName) {
            bool listsFile = false;
            for (const auto& app : cask.apps)
                listsFile = listsFile || support::lowercased(support::lastPathComponent(app)) == *fileName;
            if (listsFile) {
                kept.insert(index);
                continue;
            }
            if (!cask.apps.empty()) continue;
        }
        // Each identifier of the cask must share its first two parts with one of the caller's. For
        // com.example.app, a cask with com.example.app and com.example.helper is kept, but one
        // that also lists org.other.tool is not. Candidates were found by identifier, so the list
        // is never empty here.
        bool allShared = true;
        for (const auto& id : cask.bundleIds) {
            std::string prefix;
            if (nonEmptyDotParts(support::lowercased(id), &prefix) < 3 || !prefixes.contains(prefix)) {
                allShared = false;
                break;
            }
        }
        if (allShared) kept.insert(index);
    }

    if (fileName) {
        if (auto it = byAppName_.find(*fileName); it != byAppName_.end()) {
            std::optional<std::size_t> only;
            std::size_t count = 0;
            // Comparing with the last position is enough, because the constructor adds all apps of
            // one cask before the next and repeats are therefore adjacent.
            for (std::size_t index : it->second) {
                if (!casks_[index].bundleIds.empty()) continue;
                if (only && *only == index) continue;  // one cask listing the file twice is still one
                only = index;
                ++count;
            }
            // A name shared by two such casks is ambiguous, so neither is kept.
            if (count == 1) kept.insert(*only);
        }
    }
    return {kept.begin(), kept.end()};
}

std::vector<HomebrewCask> CaskData::matchingCasks(const std::vector<std::string>& identifiers,
                                                  const std::optional<std::string>& bundleFileName) const {
    std::vector<HomebrewCask> out;
    for (std::size_t index : matchingIndexes(identifiers, bundleFileName)) out.push_back(casks_[index]);
    return out;
}

// Without a file name the prefix test alone decides, so an identifier with fewer than three
// nonempty parts matches nothing.
std::vector<HomebrewCask> CaskData::casksMatchingBundleID(std::string_view bundleID) const {
    return matchingCasks({std::string(bundleID)}, std::nullopt);
}

std::vector<HomebrewCask> CaskData::casksForReceipt(std::string_view packageID) const {
    std::vector<HomebrewCask> out;
    if (auto it = byReceipt_.find(support::lowercased(packageID)); it != byReceipt_.end())
        for (std::size_t index : it->second) out.push_back(casks_[index]);
    return out;
}

// Helper identifiers take part too, so a cask that lists only a helper can still become a
// candidate.
std::vector<HomebrewCask> matchingCasks(const AppIdentity& app, const CaskData& casks) {
    return casks.matchingCasks(app.allBundleIDs(), app.bundleFileName());
}

}  // namespace app_evidence
