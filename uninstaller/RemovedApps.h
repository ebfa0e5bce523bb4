#pragma once
// Applications that were removed but left files behind.
//
// A recorded removal: the agent saw the application leave its folder and stored a RemovedAppRecord
// (its identity, when, whether it went to the Trash) in the space history. An unrecorded one: items
// in the known leftover folders are named after (or owned by) an identifier no installed
// application has, and they are specific enough to list it: a container (on this platform also a
// Flatpak app's "~/.var/app/<id>"), saved state, scripts, a background job whose program is gone,
// or a cask of the catalog.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app-evidence/AppIdentity.h"
#include "app-evidence/HomebrewCask.h"
#include "support/Date.h"
#include "support/Fields.h"
#include "uninstaller/LeftoverFinder.h"

namespace uninstaller {

struct RemovedAppRecord {
    app_evidence::AppIdentity identity;
    support::Date removedAt;
    bool wentToTrash = false;

    /// The stored text: one object of "identity", "removedAt" and "wentToTrash", "/" written as "\/".
    support::Result<std::string, support::json::Failure> encode() const;
    static support::Result<RemovedAppRecord, support::json::Failure> decode(std::string_view text);
    /// The records of stored texts; a text that does not decode is skipped.
    static std::vector<RemovedAppRecord> decodeAll(const std::vector<std::string>& texts);

    friend bool operator==(const RemovedAppRecord&, const RemovedAppRecord&) = default;
};

struct RemovedApp {
    std::string id;
    std::string name;
    std::optional<app_evidence::AppIdentity> identity;
    std::optional<support::Date> removedAt;
    std::vector<Leftover> leftovers;

    /// The agent saw it go.
    bool isRecorded() const { return identity.has_value(); }

    friend bool operator==(const RemovedApp&, const RemovedApp&) = default;
};

class RemovedAppFinder {
public:
    /// Answers whether an application with the identifier is still installed somewhere else.
    using InstalledCheck = std::function<bool(const std::string& bundleID)>;

    struct Result {
        /// The leftovers of each installed application, by its path.
        std::map<std::string, std::vector<Leftover>> installedLeftovers;
        /// Recorded removals, newest first, then unrecorded ones by name.
        std::vector<RemovedApp> removedApps;
    };

    explicit RemovedAppFinder(LeftoverFinder finder) : finder_(std::move(finder)) {}
    const LeftoverFinder& finder() const noexcept { return finder_; }

    /// Container, saved state and scripts: a leftover of one of these kinds lists an unrecorded app.
    static const std::set<app_evidence::LeftoverKind>& telltaleKinds();

    /// One leftover search over the installed applications and the removed ones of the records.
    /// Blocks on the file system; call it off the main thread.
    Result findRemovedApps(const std::vector<app_evidence::AppIdentity>& installed,
                           const std::vector<RemovedAppRecord>& records, const LibraryIndex& index,
                           const InstalledCheck& isInstalled) const;

    /// The unrecorded removed applications among the index entries nobody claimed.
    std::vector<RemovedApp> findUnrecordedApps(const std::vector<LibraryIndex::Entry>& entries,
                                               const std::vector<app_evidence::AppIdentity>& installed,
                                               const std::vector<app_evidence::AppIdentity>& recorded,
                                               const std::set<std::string, std::less<>>& claimedPaths,
                                               const InstalledCheck& isInstalled) const;

    /// The bundle identifier an index entry names: its container's owner, its job's label, else its
    /// name (never from a group container, a "group." name or a team identifier's).
    static std::optional<std::string> candidateBundleID(const LibraryIndex::Entry& entry);

    /// The leftover of an entry for an identifier no application has, with the evidence of a
    /// missing program and of the first cask that lists it.
    Leftover unrecordedLeftover(const LibraryIndex::Entry& entry, const std::string& identifier,
                                const std::vector<app_evidence::HomebrewCask>& casks) const;

private:
    LeftoverFinder finder_;
};

}  // namespace uninstaller

PARDLE_FIELDS(uninstaller::RemovedAppRecord, identity, removedAt, wentToTrash);

template <>
struct std::hash<uninstaller::RemovedApp> {
    std::size_t operator()(const uninstaller::RemovedApp& app) const noexcept;
};
