/*
 * Hands folder jobs to workers, notices when the walk is over, and tells new file keys from known
 * ones. A job counts as outstanding from push until finishJob, so a worker must push a folder's
 * sub-folders before finishing that folder.
 */
#include "scanner/WorkQueue.h"

#include <algorithm>

namespace scanner {

void WorkQueue::push(std::vector<DirectoryJob>& jobs) {
    if (jobs.empty()) return;
    std::unique_lock lock(mutex_);
    if (isClosed_) {
        lock.unlock();
        jobs.clear();
        return;
    }
    std::size_t n = jobs.size();
    for (auto& job : jobs) jobs_.push_back(std::move(job));
    jobs.clear();
    outstanding_ += static_cast<std::int64_t>(n);
    // With 2 workers waiting and 5 jobs, 2 signals go out; the other jobs wait for later pops.
    int wake = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(std::max(waiting_, 0)), n));
    for (int i = 0; i < wake; ++i) {
        condition_.notify_one();
        ++signals_;
    }
}

std::optional<DirectoryJob> WorkQueue::pop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (isClosed_) return std::nullopt;
        if (!jobs_.empty()) {
            DirectoryJob job = std::move(jobs_.back());
            jobs_.pop_back();
            return job;
        }
        ++waiting_;
        condition_.wait(lock);
        --waiting_;
    }
}

void WorkQueue::finishJob() {
    std::lock_guard lock(mutex_);
    // The root gives 1, its 3 sub-folders make 4, finishing it leaves 3; at zero no running job
    // can push more.
    if (--outstanding_ == 0) {
        isClosed_ = true;
        condition_.notify_all();
    }
}

void WorkQueue::close() {
    // Outlives the lock below, so folder handles released with the jobs close after unlocking.
    std::vector<DirectoryJob> dropped;
    {
        std::lock_guard lock(mutex_);
        isClosed_ = true;
        dropped.swap(jobs_);
        condition_.notify_all();
    }
}

std::size_t WorkQueue::jobCount() const {
    std::lock_guard lock(mutex_);
    return jobs_.size();
}
std::int64_t WorkQueue::outstanding() const {
    std::lock_guard lock(mutex_);
    return outstanding_;
}
bool WorkQueue::isClosed() const {
    std::lock_guard lock(mutex_);
    return isClosed_;
}
int WorkQueue::waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}
std::int64_t WorkQueue::signalsSent() const {
    std::lock_guard lock(mutex_);
    return signals_;
}

bool FileKeySet::insert(const FileKey& key) {
    Shard& shard = shards_[shardIndex(key)];
    std::lock_guard lock(shard.lock);
    // Equal keys share a shard, so exactly one of several racing inserts gets true.
    return shard.keys.insert(key).second;
}

std::size_t FileKeySet::count() const {
    std::size_t n = 0;
    for (const auto& s : shards_) {
        // Shards are locked in turn, so the sum is no snapshot during inserts.
        std::lock_guard lock(s.lock);
        n += s.keys.size();
    }
    return n;
}

}  // namespace scanner
