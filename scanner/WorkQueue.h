#pragma once
// The folders still to be read by a scan's workers (WorkQueue, last in first out), and the
// sharded sets of file keys that count hard links and full clones once.

#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "node-model/NodeValues.h"
#include "platform/UniqueFd.h"

namespace scanner {

/// An open folder and its path text, shared by the jobs of its sub-folders; closed when the last
/// holder lets go.
class OpenFolder {
public:
    OpenFolder(platform::UniqueFd descriptor, std::string path) noexcept
        : descriptor_(std::move(descriptor)), path_(std::move(path)) {}
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    int descriptor() const noexcept { return descriptor_.get(); }
    /// The full path text (invalid UTF-8 repaired).
    const std::string& path() const noexcept { return path_; }

private:
    platform::UniqueFd descriptor_;
    std::string path_;
};

/// A folder still to be read: its path is its parent's and its name, made when it is read, so
/// that a waiting job holds no path of its own.
struct DirectoryJob {
    node_model::NodeID node;
    std::string rawName;                 ///< the name's bytes as listed, used to open the folder; empty for the root
    std::shared_ptr<OpenFolder> parent;  ///< absent for the root job
};

class WorkQueue {
public:
    /// Room for this many waiting jobs from the start: a queue that grows while workers push frees
    /// its smaller copies into whichever worker's heap grew it, where they stay.
    static constexpr std::size_t jobsReserved = 4096;

    WorkQueue() { jobs_.reserve(jobsReserved); }

    /// Moves the jobs in, in order, and leaves `jobs` empty with its room (so that a worker reuses
    /// one list for every folder); dropped when the queue is closed.
    void push(std::vector<DirectoryJob>& jobs);
    void push(std::vector<DirectoryJob>&& jobs) { push(jobs); }
    /// The last job, blocking while there is none and the queue is open; none when closed.
    std::optional<DirectoryJob> pop();
    /// One taken job is done; the queue closes when none is left anywhere.
    void finishJob();
    /// Closes the queue and drops the waiting jobs.
    void close();

    // For tests and progress.
    std::size_t jobCount() const;
    std::int64_t outstanding() const;
    bool isClosed() const;
    int waiting() const;
    /// How many single wake-ups pushes have sent so far.
    std::int64_t signalsSent() const;

private:
    mutable std::mutex mutex_;
    std::condition_variable condition_;
    std::vector<DirectoryJob> jobs_;
    std::int64_t outstanding_ = 0;
    bool isClosed_ = false;
    int waiting_ = 0;
    std::int64_t signals_ = 0;
};

struct FileKey {
    std::int32_t device = 0;
    std::uint64_t id = 0;
    friend bool operator==(const FileKey&, const FileKey&) = default;
};

struct FileKeyHash {
    std::size_t operator()(const FileKey& k) const noexcept {
        std::uint64_t h = k.id * 0x9E3779B97F4A7C15ull ^
                          (static_cast<std::uint64_t>(static_cast<std::uint32_t>(k.device)) * 0xC2B2AE3D27D4EB4Full);
        return static_cast<std::size_t>(h ^ (h >> 29));
    }
};

class FileKeySet {
public:
    static constexpr std::size_t shardCount = 16;
    /// The shard of a key: (id ^ (id >> 17)) & 15.
    static std::size_t shardIndex(const FileKey& key) noexcept { return (key.id ^ (key.id >> 17)) & 15; }
    /// True when the key was new.
    bool insert(const FileKey& key);
    std::size_t count() const;

private:
    struct Shard {
        mutable std::mutex lock;
        std::unordered_set<FileKey, FileKeyHash> keys;
    };
    std::array<Shard, shardCount> shards_;
};

}  // namespace scanner

template <>
struct std::hash<scanner::FileKey> : scanner::FileKeyHash {};
