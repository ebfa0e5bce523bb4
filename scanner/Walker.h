#pragma once
// The parallel walk of one scan: workers take folders from the shared queue, read each with
// their own directory reader, turn its entries into one batch and merge it into the growing
// node table under the walker's lock; sub-folders become new jobs.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "node-model/NodeBatch.h"
#include "node-model/NodeTable.h"
#include "node-model/ScanInfo.h"
#include "scanner/DirectoryReader.h"
#include "scanner/ScanOptions.h"
#include "scanner/WorkQueue.h"

namespace ScanEngine {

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
    DiskCore::NodeTable table;
    DiskCore::ScanCounts counts;
    std::vector<DiskCore::ScanIssue> issues;
};

class Walker {
public:
    struct Subdirectory {
        std::size_t position = 0;
        std::string path;
        std::string name;
        std::string rawName;
    };
    struct SkippedFolder {
        std::size_t position = 0;
        DiskCore::ScanIssue::Reason reason;
        std::optional<std::int32_t> errorCode;
    };
    struct Scratch {
        DiskCore::NodeBatch batch;
        std::vector<Subdirectory> subdirectories;
        std::vector<SkippedFolder> skipped;
        DiskCore::ScanCounts counts;
    };

    Walker(std::string root, ScanOptions options, ScanPolicy policy, std::int32_t rootDevice, bool countsClonesOnce,
           std::optional<DiskCore::ScanIssue::Reason> skippedRoot, DiskCore::NodeTable table);

    const std::string root;
    const ScanOptions options;
    const ScanPolicy policy;
    const std::int32_t rootDevice;
    const bool countsClonesOnce;
    const std::optional<DiskCore::ScanIssue::Reason> skippedRoot;

    WorkQueue queue;
    FileKeySet hardLinks;
    FileKeySet clones;
    std::atomic<std::int64_t> entriesFound{0};
    std::atomic<std::int64_t> directoriesRead{0};
    std::atomic<std::uint64_t> allocatedFound{0};
    std::atomic<bool> isCancelled{false};

    /// One worker's life: reads folders until the queue gives no more.
    void runWorker();
    /// Reads one folder; its sub-folder jobs.
    std::vector<DirectoryJob> readFolder(const DirectoryJob& job, DirectoryReader& reader, Scratch& scratch);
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
    std::pair<DiskCore::NodeSizes, DiskCore::NodeFlags> countFile(const DirectoryReader::Entry& entry,
                                                                  DiskCore::NodeKind kind, Scratch& scratch);
    void recordFolderError(DiskCore::NodeID node, int error);
    void recordNotEntered(DiskCore::NodeID node, DiskCore::ScanIssue::Reason reason);
    DiskCore::NodeIDs mergeBatch(Scratch& scratch, DiskCore::NodeID node, int readError);

    ShortLock treeLock_;
    TreeState tree_;
};

}  // namespace ScanEngine
