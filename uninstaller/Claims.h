#pragma once
// Claims of applications on the items of the library index, and their resolution: each item goes
// to the single best claimant, or, when the two best are equally good, to none (the path is shared).
// Applications are known by their position in the list a search was given.

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app-evidence/AppIdentity.h"
#include "app-evidence/LaunchdJob.h"
#include "uninstaller/Evidence.h"
#include "uninstaller/LibraryIndex.h"

namespace uninstaller {

/// The indexes of one list of applications; keys are lower-cased.
struct AppLookup {
    struct Owner {
        std::size_t app = 0;
        bool isHelper = false;
        friend bool operator==(const Owner&, const Owner&) = default;
    };

    std::unordered_map<std::string, std::vector<Owner>> byIdentifier;
    std::unordered_map<std::string, std::vector<std::size_t>> byGroup;
    std::unordered_map<std::string, std::vector<std::size_t>> byName;
    std::unordered_map<std::string, std::vector<std::size_t>> bySqueezedName;
    std::unordered_map<std::string, std::vector<std::size_t>> byExecutable;
    std::unordered_set<std::size_t> sharingDeveloper;
    /// Every application's path as written.
    std::unordered_map<std::string, std::vector<std::size_t>> byPath;

    explicit AppLookup(const std::vector<app_evidence::AppIdentity>& apps);

    /// The positions, ascending, of the applications a job belongs to (LaunchdJob::belongsTo),
    /// found through the indexes instead of by asking every application.
    std::vector<std::size_t> jobOwners(const app_evidence::LaunchdJob& job,
                                       const std::vector<app_evidence::AppIdentity>& apps) const;

    /// Lower-cased, without " ", "-", "_" and ".".
    static std::string squeezed(std::string_view text);
};

struct Claim {
    std::size_t app = 0;
    Leftover leftover;
    std::int64_t strength = 0;
    friend bool operator==(const Claim&, const Claim&) = default;
};

/// Collects the claims of the applications on one candidate entry.
class ClaimCollector {
public:
    ClaimCollector(const LibraryIndex::Entry& entry, const std::vector<app_evidence::AppIdentity>& apps,
                   const AppLookup& lookup, Leftover leftover, std::vector<app_evidence::LaunchdJob> startedBy = {});

    /// Records one claim (an item with an Apple name only for Apple's own applications).
    void add(std::size_t app, Evidence evidence, std::int64_t strength);

    void matchIdentifiers();
    void matchGroupsAndContainer();
    void matchJobsAndCrashReports();
    void matchNames();
    /// The four matchers in order.
    void matchAll();

    const std::vector<Claim>& claims() const noexcept { return claims_; }
    std::vector<Claim> takeClaims() { return std::move(claims_); }

private:
    const LibraryIndex::Entry& entry_;
    const std::vector<app_evidence::AppIdentity>& apps_;
    const AppLookup& lookup_;
    Leftover leftover_;
    std::vector<app_evidence::LaunchdJob> startedBy_;
    std::string lower_;
    bool isApples_ = false;
    std::vector<Claim> claims_;
};

class Claims {
public:
    struct Resolution {
        std::map<std::size_t, std::vector<Leftover>> byApp;
        std::set<std::string> shared;
    };

    void add(Claim claim);
    void add(std::vector<Claim> claims);
    const std::unordered_map<std::string, std::vector<Claim>>& byPath() const noexcept { return byPath_; }

    Resolution resolve() const;

private:
    std::unordered_map<std::string, std::vector<Claim>> byPath_;
};

}  // namespace uninstaller
