#pragma once
// The leftover finder: which files and folders outside an application belong to it, and on what
// evidence. It works over the library index (never listing the leftover folders itself), the
// catalog's Homebrew casks and, on the real system root only, the installer package receipts. Every
// application of a list claims the items it can be tied to and the claims are resolved together, so
// an item goes to one application or, when two are equally good, is shared and nobody's.
//
// On this platform the same rules cover the home data folders: a Flatpak app's "~/.var/app/<id>" is
// its container (claimed by the identifier itself); folders in "~/.config", "~/.cache" and
// "~/.local/share" named by the identifier, its last component or the application's name are claimed
// by the identifier and name rules; autostart entries and user services whose command names the
// application's program are its background items.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app-evidence/AppIdentity.h"
#include "app-evidence/HomebrewCask.h"
#include "app-evidence/LaunchdJob.h"
#include "app-evidence/PackageReceipts.h"
#include "rules/Denylist.h"
#include "uninstaller/Claims.h"
#include "uninstaller/Evidence.h"
#include "uninstaller/LeftoverPlaces.h"
#include "uninstaller/LibraryIndex.h"
#include "uninstaller/UninstallPlanner.h"

namespace uninstaller {

class LeftoverFinder {
public:
    using JobsByProgram = std::map<std::string, std::vector<app_evidence::LaunchdJob>>;
    using ListingCache = LeftoverPlaces::ListingCache;
    /// A package identifier and the absolute paths of the files it installed.
    using Receipt = std::pair<std::string, std::vector<std::string>>;

    LeftoverFinder(UninstallPlaces places, std::shared_ptr<const app_evidence::CaskData> casks,
                   rules::Denylist denylist, app_evidence::PackageReceipts receipts = app_evidence::PackageReceipts())
        : places_(std::move(places)),
          casks_(std::move(casks)),
          denylist_(std::move(denylist)),
          receipts_(std::move(receipts)) {}

    const UninstallPlaces& places() const noexcept { return places_; }
    /// Absent when the casks could not be loaded: then no cask evidence is made.
    const app_evidence::CaskData* casks() const noexcept { return casks_.get(); }
    const rules::Denylist& denylist() const noexcept { return denylist_; }

    /// The application's leftovers among the competing applications (the application is added to
    /// them for the search when they do not hold it). Runs the claims on the lane the user waits for
    /// and waits for them, so it blocks: call it off the main thread and never from that lane.
    std::vector<Leftover> findLeftovers(const app_evidence::AppIdentity& app,
                                        const std::vector<app_evidence::AppIdentity>& apps,
                                        const std::vector<LibraryIndex::Entry>& entries,
                                        const JobsByProgram& jobsByProgram) const;

    /// The claims of every application of the list on the index entries and through their casks,
    /// resolved. Blocks on the file system.
    Claims::Resolution collectClaims(const std::vector<app_evidence::AppIdentity>& apps,
                                     const std::vector<LibraryIndex::Entry>& entries,
                                     const JobsByProgram& jobsByProgram) const;
    /// The same with the caller's listing cache (one per search).
    Claims::Resolution collectClaims(const std::vector<app_evidence::AppIdentity>& apps,
                                     const std::vector<LibraryIndex::Entry>& entries,
                                     const JobsByProgram& jobsByProgram, ListingCache& cache) const;

    /// The claims one application makes through its casks: the paths their patterns match, and the
    /// index entries whose job carries one of their launchd labels.
    std::vector<Claim> caskClaims(const app_evidence::AppIdentity& app, std::size_t position,
                                  const std::vector<LibraryIndex::Entry>& entries, const JobsByProgram& jobsByProgram,
                                  ListingCache& cache, bool sharingDeveloper) const;

    /// The leftovers the installer receipts tie to the application, sorted by path; asks the receipt
    /// tool one package after another, then works on the lane the user waits for.
    std::vector<Leftover> receiptLeftovers(const app_evidence::AppIdentity& app,
                                           const std::vector<app_evidence::AppIdentity>& apps) const;
    /// The leftovers of given receipts (and of the casks that name them), sorted by path.
    std::vector<Leftover> leftoversFromReceipts(const app_evidence::AppIdentity& app,
                                                const std::vector<app_evidence::AppIdentity>& apps,
                                                const std::vector<Receipt>& receipts) const;

    /// The leftover of an index entry with one piece of evidence.
    Leftover entryLeftover(const LibraryIndex::Entry& entry, Evidence evidence) const;

    /// The existing logical paths a cask pattern matches.
    std::vector<std::string> expandPattern(std::string_view pattern, ListingCache& cache) const;
    /// The item directly inside the first system leftover folder or other place holding the real path.
    std::optional<std::string> topLevelItem(std::string_view realPath) const;

    bool isCandidate(std::string_view logicalPath) const;
    /// Whether an item found by a cask or a receipt may be the application's: no Apple item for
    /// another's application, nothing of the system's data, nothing inside or being an application,
    /// and an item named after the developer directly in a known folder only for an application that
    /// shares its developer with no listed application and is itself called so.
    static bool isPlausible(std::string_view path, const app_evidence::AppIdentity& app, bool sharingDeveloper);
    /// A name under the application's developer prefix that is none of the application's identifiers.
    static bool isVendorLevelName(std::string_view name, const app_evidence::AppIdentity& app);
    /// Whether another listed application (another identifier) has the application's developer prefix.
    static bool sharesDeveloperPrefix(const app_evidence::AppIdentity& app,
                                      const std::vector<app_evidence::AppIdentity>& apps);

    /// The user whose ownership counts as "own" for items found by casks and receipts (the
    /// effective user of this program unless set).
    void setEffectiveUser(uid_t user) { effectiveUser_ = user; }

private:
    /// A leftover for an item found by a cask pattern or a receipt; nothing when lstat fails.
    std::optional<Leftover> foundLeftover(const std::string& realPath, const std::string& logicalPath,
                                          app_evidence::LeftoverKind kind, Evidence evidence) const;
    bool isClosed(app_evidence::LeftoverKind kind) const;
    /// Cask pattern leftovers of one cask for one application, in order.
    template <class Sink>
    void patternLeftovers(const app_evidence::HomebrewCask& cask, const app_evidence::AppIdentity& app,
                          bool sharingDeveloper, ListingCache& cache, Sink&& sink) const;

    UninstallPlaces places_;
    std::shared_ptr<const app_evidence::CaskData> casks_;
    rules::Denylist denylist_;
    app_evidence::PackageReceipts receipts_;
    std::optional<uid_t> effectiveUser_;
};

}  // namespace uninstaller
