#pragma once
// Test kit for replays of change times: waits until the clock that markers are read from has
// passed every change time in a tree, so that a marker taken next lies after the fixture a test
// has just built. Where the kernel hands out fine-grained change times, a fixture's change times
// can lie ahead of the coarse clock, and a marker taken at once would count the fixture as changed.

#include <ftw.h>
#include <sched.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

#include "platform/events/LinuxEventHistory.h"

namespace platform::testing {

namespace detail {
inline thread_local std::uint64_t newest = 0;
inline int noteChangeTime(const char*, const struct stat* status, int, struct FTW*) {
    if (status->st_ctim.tv_sec >= 0) {
        const auto time = static_cast<std::uint64_t>(status->st_ctim.tv_sec) * 1'000'000'000ull +
                          static_cast<std::uint64_t>(status->st_ctim.tv_nsec);
        newest = std::max<std::uint64_t>(newest, time);
    }
    return 0;
}
}  // namespace detail

/// The newest change time of the tree's entries (links not followed), in nanoseconds.
inline std::uint64_t newestChangeTime(const std::string& root) {
    detail::newest = 0;
    ::nftw(root.c_str(), detail::noteChangeTime, 16, FTW_PHYS);
    return detail::newest;
}

/// Polls the coarse clock until it has passed the tree's newest change time; false when it has not
/// within `bound` (a change time far in the future).
inline bool waitUntilChangeTimesArePast(const std::string& root,
                                        std::chrono::milliseconds bound = std::chrono::seconds(10)) {
    const std::uint64_t newest = newestChangeTime(root);
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (coarseWallClock() <= newest) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        ::sched_yield();
    }
    return true;
}

}  // namespace platform::testing
