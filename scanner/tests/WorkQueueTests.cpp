/*
 * Checks the queue that hands folder jobs to scan workers, and the set that recognises files
 * already seen. A popped job still counts as outstanding until finishJob is called, and the queue
 * closes itself when that count reaches zero, which is what ends each worker's pop loop. The
 * threaded tests first wait until their workers are blocked in pop, so that they exercise the
 * wake-up itself.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "scanner/WorkQueue.h"

namespace scanner {
namespace {

std::vector<DirectoryJob> jobs(int n) {
    std::vector<DirectoryJob> out;
    for (int i = 0; i < n; ++i)
        out.push_back(DirectoryJob{node_model::NodeID(static_cast<std::uint32_t>(i)), "n", nullptr});
    return out;
}

// Blocks until `count` workers wait in pop.
void awaitWaiting(const WorkQueue& queue, int count) {
    while (queue.waiting() < count) std::this_thread::yield();
}

TEST(WorkQueue, TakesLastInFirstOutAndClosesWhenTheLastJobIsDone) {
    WorkQueue queue;
    queue.push(jobs(3));
    EXPECT_EQ(queue.outstanding(), 3);
    EXPECT_EQ(queue.pop()->node.value, 2u);
    queue.finishJob();
    EXPECT_EQ(queue.pop()->node.value, 1u);
    queue.finishJob();
    EXPECT_EQ(queue.pop()->node.value, 0u);
    // The last job has been taken but not finished, so an empty queue alone must not close it.
    EXPECT_FALSE(queue.isClosed());
    queue.finishJob();
    EXPECT_TRUE(queue.isClosed());
    EXPECT_FALSE(queue.pop());
}

TEST(WorkQueue, WakesOneWaitingWorkerPerNewJobAndAllOnClose) {
    struct Case {
        int pushed;
        int expectedSignals;
    } cases[] = {{1, 1}, {5, 3}, {3, 3}};
    for (auto c : cases) {
        WorkQueue queue;
        queue.push(jobs(1));  // keeps the queue open
        (void)queue.pop();
        std::vector<std::thread> workers;
        std::atomic<int> taken{0};
        for (int i = 0; i < 3; ++i)
            workers.emplace_back([&] {
                while (auto job = queue.pop()) {
                    ++taken;
                    queue.finishJob();
                }
            });
        // The signal count is only predictable once all three workers are waiting: five jobs then
        // send three signals, one per waiter, and one job sends one.
        awaitWaiting(queue, 3);
        queue.push(jobs(c.pushed));
        EXPECT_EQ(queue.signalsSent(), c.expectedSignals) << c.pushed;
        queue.finishJob();  // the first job: once the pushed ones are done, the queue closes
        for (auto& w : workers) w.join();
        EXPECT_EQ(taken.load(), c.pushed);
        EXPECT_TRUE(queue.isClosed());
    }
}

TEST(WorkQueue, AClosedQueueDropsAndReturnsNothing) {
    WorkQueue queue;
    queue.push(jobs(2));
    queue.close();
    EXPECT_EQ(queue.jobCount(), 0u);
    EXPECT_FALSE(queue.pop());
    queue.push(jobs(4));
    EXPECT_EQ(queue.jobCount(), 0u);
    // Neither closing nor the refused push changes this count: it stays at the two jobs accepted
    // earlier.
    EXPECT_EQ(queue.outstanding(), 2);
    EXPECT_FALSE(queue.pop());
}

TEST(WorkQueue, CloseWakesEveryWaitingWorker) {
    WorkQueue queue;
    std::vector<std::thread> workers;
    for (int i = 0; i < 4; ++i) workers.emplace_back([&] { EXPECT_FALSE(queue.pop()); });
    awaitWaiting(queue, 4);
    queue.close();
    for (auto& w : workers) w.join();
}

TEST(FileKey, ShardsAndIdentity) {
    FileKeySet set;
    // Differing only above bit 20: same shard, still different keys.
    FileKey a{1, 0x5}, b{1, 0x5 | (1ull << 40)};
    EXPECT_EQ(FileKeySet::shardIndex(a), FileKeySet::shardIndex(b));
    EXPECT_TRUE(set.insert(a));
    EXPECT_TRUE(set.insert(b));
    EXPECT_FALSE(set.insert(a));
    // Same identifier, other device.
    EXPECT_TRUE(set.insert(FileKey{2, 0x5}));
    EXPECT_EQ(set.count(), 3u);
    // The low four bits pick the shard, so 15 gives 15 and 16 wraps to 0. Bit 17 flips the lowest
    // shard bit: alone it gives 1, and together with bit 0 it cancels to 0.
    struct Case {
        std::uint64_t id;
        std::size_t shard;
    } cases[] = {{0, 0}, {1, 1}, {15, 15}, {16, 0}, {1ull << 17, 1}, {(1ull << 17) | 1, 0}, {0xFFFFFFFFFFFFFFFFull, 0}};
    for (auto c : cases) EXPECT_EQ(FileKeySet::shardIndex(FileKey{0, c.id}), c.shard) << c.id;
}

}  // namespace
}  // namespace scanner
