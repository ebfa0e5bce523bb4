#pragma once
// Measures the catalog's rules without a whole-disk scan: from the matcher's root it walks only
// the folders where a rule without "**" can still match, adds up the bytes of every matched
// location per rule, notes the folders it could not read, and makes a "locations" size record.
// Rules with a "**" pattern, or without paths, are measured only by scans.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "change-tracking/SizeRecord.h"
#include "node-model/NodeValues.h"
#include "rules/RuleMatcher.h"
#include "scanner/FolderWalk.h"
#include "support/Future.h"
#include "support/Result.h"

namespace change_tracking {

/// A flag that one thread sets and another reads to stop a measurement.
class CancelFlag {
public:
    void set() noexcept { flag_.store(true, std::memory_order_relaxed); }
    bool isSet() const noexcept { return flag_.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> flag_{false};
};

/// The visitor of one measuring walk.
class RuleWalk {
public:
    struct Item {
        std::int64_t rule = 0;
        node_model::NodeSizes sizes;
    };
    struct Folder {
        rules::MatchCursor cursor;
        std::optional<std::size_t> item;
    };

    explicit RuleWalk(const rules::RuleMatcher& matcher);

    std::optional<Folder> visit(const scanner::FolderWalkEntry& entry, const Folder& parent,
                                const std::string& parentPath);
    void unreadableFolder(const Folder& folder, const std::string& path, node_model::ScanIssue::Reason reason,
                          const platform::SystemError& error);

    /// Starts the items with a match of the root itself; returns the root's item.
    std::optional<std::size_t> addRootItem(std::int64_t rule);

    const std::vector<bool>& isFixed() const noexcept { return isFixed_; }
    const std::vector<Item>& items() const noexcept { return items_; }
    const std::map<std::int64_t, std::set<std::string>>& unreadable() const noexcept { return unreadable_; }

    /// parent + "/" + name ("/" + name under "/"), the name repaired to UTF-8.
    static std::string childPath(const std::string& parentPath, std::string_view name);

private:
    bool fixed(std::int64_t rule) const {
        return rule >= 0 && static_cast<std::size_t>(rule) < isFixed_.size() &&
               isFixed_[static_cast<std::size_t>(rule)];
    }
    void noteUnreadable(const rules::MatchCursor& cursor, std::optional<std::size_t> item, const std::string& path);

    const rules::RuleMatcher* matcher_;
    std::vector<bool> isFixed_;
    std::vector<Item> items_;
    std::map<std::int64_t, std::set<std::string>> unreadable_;
};

class LocationMeasurer {
public:
    /// What a walk read, for tests and benchmarks.
    struct Statistics {
        std::int64_t directoriesRead = 0;
        std::int64_t entriesRead = 0;
    };

    explicit LocationMeasurer(rules::RuleMatcher matcher) : matcher_(std::move(matcher)) {}

    const rules::RuleMatcher& matcher() const noexcept { return matcher_; }

    /// The walk options: clones counted once, throttled in the background, and without Full Disk
    /// Access the privacy-protected home folders and the containers folders left unentered.
    static scanner::FolderWalkOptions walkOptions(bool fullDiskAccess, std::string_view home, bool inBackground);

    /// The measurement on the calling thread; `shouldStop` is asked at every folder.
    support::Result<SizeRecord, scanner::ScanError> measureBlocking(const scanner::FolderWalkOptions& options,
                                                                    bool fullDiskAccess,
                                                                    std::optional<SizeRecord::Space> space,
                                                                    const std::function<bool()>& shouldStop,
                                                                    Statistics* statistics = nullptr) const;

    /// The measurement on a thread of its own ("org.pardle.Pardle.measurer", 16 MiB of stack, lowered disk
    /// and processor priority in the background); the future resolves once, from that thread.
    /// Setting the flag stops it at the next folder with the `cancelled` error.
    support::Future<support::Result<SizeRecord, scanner::ScanError>> measure(
        bool fullDiskAccess, std::optional<SizeRecord::Space> space, bool inBackground,
        std::shared_ptr<CancelFlag> cancel = std::make_shared<CancelFlag>()) const;

private:
    rules::RuleMatcher matcher_;
};

}  // namespace change_tracking
