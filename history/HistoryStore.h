#pragma once
// The space history in one SQLite database shared by the application and the agent: free-space
// samples of a volume, size records of the catalog's locations and of finished scans, and the
// applications that left the system. Write-ahead log, synchronous NORMAL, one writer and two
// reader connections per store, a busy time-out on the injectable clock, every value bound and
// every query served by an index.
//
// Each program opens its own store on the same file; SQLite's locks arbitrate between them. A
// store has no mutable state of its own beyond the connections, so one instance may be used from
// several threads at once; every operation blocks its calling thread until done.
//
// A stored size record that no longer decodes is skipped by the reads (counted and logged) and
// deleted by the next prune, so that one damaged row cannot break every comparison over it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "change-tracking/Comparison.h"
#include "change-tracking/SizeRecord.h"
#include "history/DailySummary.h"
#include "history/HistoryError.h"
#include "history/SpaceSample.h"
#include "rules/RuleCatalog.h"
#include "support/Clock.h"
#include "support/Date.h"
#include "support/Result.h"

namespace history {

template <class T>
using Result = support::Result<T, HistoryError>;

struct HistoryStoreOptions {
    support::Clock* clock = nullptr;  ///< the busy time-out's clock; the system clock when none
    support::Duration busyTimeout = std::chrono::seconds(10);
    /// Tests only: called inside each migration's transaction after its statements ran and
    /// before its bookkeeping row is written.
    std::function<void(std::string_view identifier)> migrationRan;
};

class HistoryStore {
public:
    using Options = HistoryStoreOptions;

    static constexpr std::string_view fileName = "history.sqlite";
    /// The migrations this program knows, in the order they apply.
    static constexpr std::string_view migrationIdentifiers[] = {"v1", "v2"};

    // Pruning (seconds before `now`, not calendar days).
    static constexpr double sampleThinningAge = 5'184'000;    ///< 60 days
    static constexpr double locationsRecordAge = 94'608'000;  ///< 1095 days
    static constexpr std::int64_t scanRecordsPerRoot = 60;
    static constexpr double removedAppAge = 31'536'000;  ///< 365 days

    /// Creates the folder when missing, opens "history.sqlite" in it and applies the missing
    /// migrations, each with its bookkeeping row in one transaction. Fails, leaving nothing open
    /// and the file as it was, on a folder that cannot be made, a file that is not a database, a
    /// file written by a newer version, a database another program holds past the busy time-out
    /// and a folder or file that cannot be written.
    static Result<std::shared_ptr<HistoryStore>> open(const std::filesystem::path& folder, Options options = {});

    /// The history folder of the application's support folder: $XDG_DATA_HOME (else
    /// ~/.local/share) / <app id> / "History".
    static std::filesystem::path defaultFolder(std::string_view appIdentifier);

    ~HistoryStore();
    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    /// The database file.
    const std::filesystem::path& url() const noexcept { return url_; }

    Result<void> addSample(const SpaceSample& sample);
    /// The samples dated from `from` to `to`, both included, oldest first.
    Result<std::vector<SpaceSample>> samples(support::Date from, support::Date to);
    Result<std::optional<SpaceSample>> latestSample();

    /// Stores the record as its JSON; a record without a JSON form fails before the database.
    Result<void> addSizeRecord(const change_tracking::SizeRecord& record);
    /// The records of a source and root dated from `from` to `to`, oldest first. Rows that do not
    /// decode are skipped; `skipped` (when given) receives their count.
    Result<std::vector<change_tracking::SizeRecord>> sizeRecords(change_tracking::SizeRecord::Source source,
                                                                 const std::string& root, support::Date from,
                                                                 support::Date to, std::int64_t* skipped = nullptr);
    Result<std::optional<support::Date>> latestSizeRecordDate(change_tracking::SizeRecord::Source source,
                                                              const std::string& root);
    /// At most `limit` records dated strictly before `before`, newest first; rows that do not
    /// decode are skipped as above.
    Result<std::vector<change_tracking::SizeRecord>> recentSizeRecords(change_tracking::SizeRecord::Source source,
                                                                       const std::string& root, support::Date before,
                                                                       std::int64_t limit,
                                                                       std::int64_t* skipped = nullptr);

    /// Leaves exactly one row per bundle identifier and root: this one.
    Result<void> recordRemovedApp(const std::string& bundleID, const std::string& root, support::Date date,
                                  std::string_view record);
    /// The stored record bytes of a root, newest first.
    Result<std::vector<std::string>> removedApps(const std::string& root);
    /// The number of rows deleted.
    Result<std::int64_t> forgetRemovedApp(const std::string& bundleID, const std::string& root);

    /// In one transaction: thins samples older than 60 days to the lowest of each day and volume,
    /// deletes "locations" records older than 1095 days, keeps the newest 60 "scan" records of
    /// each root, deletes removed applications older than 365 days, and deletes the size-record
    /// rows that reads found undecodable.
    Result<void> prune(support::Date now);

    // ---- the daily summary ----

    /// The newest "locations" record of the root compared with the first of the seven newest
    /// records more than 64,799 seconds older that it can be compared with; none without such a
    /// pair.
    Result<std::optional<change_tracking::Comparison>> summaryComparison(const std::string& root);
    /// None when the root has no "locations" record; without a comparable pair, a summary of the
    /// newest date alone.
    Result<std::optional<DailySummary>> dailySummary(const std::string& root, const rules::RuleCatalog& catalog);
    /// The "locations" record compared with the first of the seven newest stored records of its
    /// root more than 64,799 seconds older that it can be compared with; none without such a record.
    Result<std::optional<change_tracking::Comparison>> comparisonWith(const change_tracking::SizeRecord& later);
    /// The daily summary a "locations" record makes, before it is added: compared as
    /// `comparisonWith` does; without a record to compare with, a summary of its date alone.
    Result<DailySummary> summaryWith(const change_tracking::SizeRecord& record, const rules::RuleCatalog& catalog);

private:
    struct Pool;
    explicit HistoryStore(std::filesystem::path url, std::unique_ptr<Pool> pool);

    Result<std::vector<change_tracking::SizeRecord>> decodeRows(std::vector<std::pair<std::int64_t, std::string>> rows,
                                                                std::int64_t* skipped);

    std::filesystem::path url_;
    std::unique_ptr<Pool> pool_;
};

}  // namespace history
