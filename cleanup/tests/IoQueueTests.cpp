/*
 * Checks that the one shared queue runs bodies on its own thread, one at a time, and that results
 * and exceptions come back to the caller.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "cleanup/IoQueue.h"

namespace cleanup {
namespace {

TEST(IoQueue, OneNamedQueueRunsBodiesOnItsOwnThread) {
    auto& queue = IoQueue::shared();
    EXPECT_EQ(&queue, &IoQueue::shared());
    EXPECT_EQ(queue.name(), "org.pardle.Pardle.cleanup.io");
    EXPECT_FALSE(queue.isCurrent());
    EXPECT_TRUE(IoQueue::run([&] { return queue.isCurrent(); }));
    EXPECT_EQ(IoQueue::run([] { return 41 + 1; }), 42);
    EXPECT_THROW(IoQueue::run([]() -> int { throw std::runtime_error("journal"); }), std::runtime_error);
    EXPECT_EQ(IoQueue::submit([] { return 7; }).get(), 7);
}

TEST(IoQueue, BodiesFromManyThreadsNeverInterleave) {
    // Counts the bodies running at this moment: fetch_add returns the value before the add, so
    // anything but 0 means two overlapped.
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::vector<int> order;  // written only inside bodies
    {
        // A jthread joins when destroyed, so the end of this block waits for all 8 callers, and 8
        // * 50 = 400 entries are complete before they are counted.
        std::vector<std::jthread> callers;
        for (int t = 0; t < 8; ++t) {
            callers.emplace_back([&, t] {
                for (int i = 0; i < 50; ++i) {
                    IoQueue::run([&] {
                        if (inside.fetch_add(1) != 0) overlaps.fetch_add(1);
                        order.push_back(t);
                        // Giving up the processor in mid-body makes an overlap likelier to show if
                        // bodies were not kept apart.
                        std::this_thread::yield();
                        inside.fetch_sub(1);
                    });
                }
            });
        }
    }
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(order.size(), 400u);
}

}  // namespace
}  // namespace cleanup
