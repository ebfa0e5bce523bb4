#pragma once
// The parallel walk of one scan: workers take folders from the shared queue, read each with
// their own directory reader, turn its entries into one batch and merge it into the growing
// node table; sub-folders become new jobs. A merge takes the walker's lock twice, briefly: to
// take room for its rows, which it then writes without the lock, and to link them to their
// folder and add their sizes to its ancestors. Rows being written are already counted by the
// table but belong to no folder yet.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "node-model/NodeBatch.h"
#include "node-model/NodeTable.h"
#include "node-model/ScanInfo.h"
#include "scanner/DirectoryReader.h"
#include "scanner/ScanOptions.h"
#include "scanner/ScanRoot.h"
#include "scanner/TablePrefaulter.h"
#include "scanner/WorkQueue.h"

namespace scanner {

/// A lock for short critical sections: it spins briefly before it sleeps, so that a worker
/// waiting for a merge of a few microseconds is not put to sleep and woken again.
class ShortLock {
public:
    void lock() noexcept {
        for (int i = 0; i < 256; ++i) {
            if (mutex_.try_lock()) return;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        mutex_.lock();
    }
    bool try_lock() noexcept {
        return mutex_.try_lock();
    }
    void unlock() noexcept {
        mutex_.unlock();
    }

private:
    std::mutex mutex_;
};

struct TreeState {
    node_model::NodeTable table;
    node_model::ScanCounts counts;
    std::vector<node_model::ScanIssue> issues;
};

class Walker {
public:
    struct Subdirectory {
        std::size_t position = 0;
        std::string rawName;
    };
    struct SkippedFolder {
        std::size_t position = 0;
        node_model::ScanIssue::Reason reason;
        std::optional<std::int32_t> errorCode;
    };
    struct Scratch {
        node_model::NodeBatch batch;
        std::vector<Subdirectory> subdirectories;
        std::vector<DirectoryJob> jobs;  ///< the sub-folder jobs of the folder read last
        std::vector<SkippedFolder> skipped;
        node_model::ScanCounts counts;
    };

    /// The entries and name bytes a worker's batch has room for before it grows.
    static constexpr std::size_t batchEntriesReserved = 8192;
    static constexpr std::size_t batchNameBytesReserved = 8192 * 32;

    /// A walker of the tree below the opened root; `rootDevice` is the device a folder must be on to
    /// be entered (the root's own, or for a rescan the device of the scan it updates).
    Walker(ScanRoot root, ScanOptions options, ScanPolicy policy, std::int32_t rootDevice, bool countsClonesOnce,
           std::optional<node_model::ScanIssue::Reason> skippedRoot, node_model::NodeTable table);
    ~Walker();

    const std::string root;
    const ScanOptions options;
    const ScanPolicy policy;
    const std::int32_t rootDevice;
    const bool countsClonesOnce;
    const std::optional<node_model::ScanIssue::Reason> skippedRoot;

    WorkQueue queue;
    FileKeySet hardLinks;
    FileKeySet clones;
    std::atomic<std::int64_t> entriesFound{0};
    std::atomic<std::int64_t> directoriesRead{0};
    std::atomic<std::uint64_t> allocatedFound{0};
    std::atomic<bool> isCancelled{false};

    /// One worker's life: reads folders until the queue gives no more.
    void runWorker();
    /// Reads one folder; its sub-folder jobs, held in `scratch.jobs` until the next folder.
    std::vector<DirectoryJob>& readFolder(const DirectoryJob& job, DirectoryReader& reader, Scratch& scratch);
    /// Stops the walk: no folder is opened after this.
    void cancel();

    /// Runs the body with the tree under the lock.
    template <class F>
    decltype(auto) withTree(F&& body) {
        std::lock_guard lock(treeLock_);
        return body(tree_);
    }
    /// Takes the finished tree out of the walker (after every worker has returned).
    TreeState takeTree();

private:
    void handleEntry(const DirectoryReader::Entry& entry, const std::string& parentPath, Scratch& scratch);
    std::pair<node_model::NodeSizes, node_model::NodeFlags> countFile(const DirectoryReader::Entry& entry,
                                                                      node_model::NodeKind kind, Scratch& scratch);
    void recordFolderError(node_model::NodeID node, const platform::SystemError& error);
    void recordNotEntered(node_model::NodeID node, node_model::ScanIssue::Reason reason);
    node_model::NodeIDs mergeBatch(Scratch& scratch, node_model::NodeID node,
                                   const support::Result<void, platform::SystemError>& read);
    /// Opens the folder of a job for listing: the root through its handle, any other relative to
    /// its parent. None, with the folder's issue recorded, when it cannot be entered.
    std::optional<platform::UniqueFd> openFolder(const DirectoryJob& job);
    /// The path text of a job's folder.
    std::string pathOf(const DirectoryJob& job) const;
    /// Under the lock: room in the table's columns for the rows and names, growing them once no
    /// worker is writing rows.
    void makeRoom(std::unique_lock<ShortLock>& lock, std::size_t rows, std::size_t nameBytes);

    platform::UniqueFd rootHandle_;  ///< the root's handle, until its job opens it
    ShortLock treeLock_;
    TreeState tree_;
    // Under the tree lock: rooms taken and not yet written, and workers waiting to grow the table.
    int roomsBeingWritten_ = 0;
    int waitingForRoom_ = 0;
    std::condition_variable_any roomsWritten_;
    std::unique_ptr<TablePrefaulter> prefaulter_;
};

}  // namespace scanner
