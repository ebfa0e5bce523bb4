#pragma once
// Independent pieces of one piece of work run side by side on a few threads, the calling thread
// among them.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace support {

/// The processors this machine has (at least 1), but at most `cap`.
inline std::size_t processorsUpTo(std::size_t cap) {
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, std::max<std::size_t>(cap, 1));
}

/// Calls `job(i)` once for every `i` below `count`, on at most `threads` threads (the calling
/// thread is one of them), each thread taking the next `i` not yet taken; returns when every call
/// has returned. A thread that cannot be started leaves its share to the others. The calls must not
/// throw.
template <class Job>
void sideBySide(std::size_t count, std::size_t threads, Job&& job) {
    threads = std::min(threads, count);
    if (threads <= 1) {
        for (std::size_t i = 0; i < count; ++i) job(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++) job(i);
    };
    std::vector<std::jthread> helpers;
    helpers.reserve(threads - 1);
    for (std::size_t t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
    }
    work();
}

}  // namespace support
