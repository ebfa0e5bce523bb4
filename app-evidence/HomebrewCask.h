#pragma once
// The casks of the rules catalog: for each Homebrew cask, the applications it installs, their
// bundle identifiers, the paths it installs or leaves behind, its launchd labels and its installer
// receipts; indexed by bundle identifier, application file name and receipt (all lower-cased).

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "support/Json.h"
#include "support/Result.h"

namespace app_evidence {

struct AppIdentity;

struct HomebrewCask {
    enum class Listing { exact, loose };

    std::string token;
    std::string name;
    std::vector<std::string> apps;
    std::vector<std::string> bundleIds;
    std::vector<std::string> leftovers;
    std::vector<std::string> launchdLabels;
    std::vector<std::string> receipts;
    std::vector<std::string> installedFiles;

    /// `leftovers` followed by `installedFiles`.
    std::vector<std::string> listedPaths() const;
    /// The first glob pattern among the listed paths that covers the logical path: as many "/"
    /// pieces as the path, each matching its piece (letter case folded, a leading "." matched only
    /// by a "."; a piece "." or ".." never matches).
    std::optional<std::string> coveringPattern(std::string_view path) const;
    /// Whether the cask lists the logical path exactly, loosely, or not at all, for an application
    /// known by these identifiers.
    std::optional<Listing> listing(std::string_view path, const std::vector<std::string>& identifiers) const;
    /// More than one app, or no app and two or more bundle identifiers.
    bool servesSeveralApps() const;

    friend bool operator==(const HomebrewCask&, const HomebrewCask&) = default;
};

void from_json(const support::json::Json& j, HomebrewCask& cask);

/// Why the casks file could not be loaded.
struct CaskLoadError {
    enum class Kind { noSuchFile, readFailed, decodingFailed };
    Kind kind = Kind::noSuchFile;
    std::string message;
    friend bool operator==(const CaskLoadError&, const CaskLoadError&) = default;
};

class CaskData {
public:
    using Index = std::unordered_map<std::string, std::vector<std::size_t>>;

    CaskData() = default;
    explicit CaskData(std::vector<HomebrewCask> casks);

    /// Reads and decodes the casks file whole: no path, a read failure or any decoding error
    /// fails, and no part of the file is kept.
    static support::Result<CaskData, CaskLoadError> load(const std::optional<std::filesystem::path>& path);
    /// Decodes the text of a casks file.
    static support::Result<CaskData, CaskLoadError> decode(std::string_view text);

    const std::vector<HomebrewCask>& casks() const noexcept { return casks_; }
    const Index& byBundleID() const noexcept { return byBundleID_; }
    const Index& byAppName() const noexcept { return byAppName_; }
    const Index& byReceipt() const noexcept { return byReceipt_; }

    /// The casks that describe an application with these identifiers and bundle file name, in file order.
    std::vector<HomebrewCask> matchingCasks(const std::vector<std::string>& identifiers,
                                            const std::optional<std::string>& bundleFileName) const;
    /// The same for an application known only by its bundle identifier.
    std::vector<HomebrewCask> casksMatchingBundleID(std::string_view bundleID) const;
    /// The casks that name the installer package.
    std::vector<HomebrewCask> casksForReceipt(std::string_view packageID) const;

    /// The positions `matchingCasks` answers with (for callers that keep indexes).
    std::vector<std::size_t> matchingIndexes(const std::vector<std::string>& identifiers,
                                             const std::optional<std::string>& bundleFileName) const;

private:
    std::vector<HomebrewCask> casks_;
    Index byBundleID_;
    Index byAppName_;
    Index byReceipt_;
};

/// The casks that describe the installed application (its identifiers and bundle file name).
std::vector<HomebrewCask> matchingCasks(const AppIdentity& app, const CaskData& casks);

}  // namespace app_evidence
