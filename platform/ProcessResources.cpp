#include "platform/ProcessResources.h"

#include <malloc.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

namespace platform {

namespace {
constexpr int ioprioWhoProcess = 1;  // a thread id names one thread
constexpr int ioprioClassIdle = 3;
constexpr int ioprioClassShift = 13;
}  // namespace

void raiseOpenFileLimit(std::uint64_t target) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
    rlim_t wanted = limit.rlim_max == RLIM_INFINITY ? target : std::min<rlim_t>(limit.rlim_max, target);
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= wanted) return;
    limit.rlim_cur = wanted;
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

pid_t ownProcessID() noexcept {
    return ::getpid();
}

bool standardErrorIsTerminal() noexcept {
    return ::isatty(STDERR_FILENO) == 1;
}

ProcessUsage ownProcessUsage() noexcept {
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0) return {};
    ProcessUsage result;
    result.peakResidentBytes = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
    result.processorSeconds =
        static_cast<double>(usage.ru_utime.tv_sec) + static_cast<double>(usage.ru_utime.tv_usec) / 1e6 +
        static_cast<double>(usage.ru_stime.tv_sec) + static_cast<double>(usage.ru_stime.tv_usec) / 1e6;
    return result;
}

void clearEnvironment() noexcept {
    ::clearenv();
}

int activeProcessorCount() noexcept {
    cpu_set_t set;
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int>(n);
}

int threadDiskPriority() noexcept {
    long v = ::syscall(SYS_ioprio_get, ioprioWhoProcess, 0);
    return v < 0 ? -1 : static_cast<int>(v);
}

bool setThreadDiskPriority(int priority) noexcept {
    return ::syscall(SYS_ioprio_set, ioprioWhoProcess, 0, priority) == 0;
}

int throttledDiskPriority() noexcept {
    return ioprioClassIdle << ioprioClassShift;
}

bool lowerThreadPriority() noexcept {
    // On Linux a thread's nice value is set through its thread id.
    return ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 10) == 0;
}

void adviseLargePages(const void* start, std::size_t bytes) noexcept {
    constexpr std::uintptr_t large = 2u << 20;
    auto from = (reinterpret_cast<std::uintptr_t>(start) + large - 1) & ~(large - 1);
    auto to = (reinterpret_cast<std::uintptr_t>(start) + bytes) & ~(large - 1);
    if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

// The reads below race, by design, with the threads that fill the range (a read that changes
// nothing and whose value is thrown away): ThreadSanitizer is told not to watch them.
__attribute__((no_sanitize_thread)) bool populateWritable(const void* start, std::size_t bytes) noexcept {
#ifndef MADV_POPULATE_WRITE
    constexpr int MADV_POPULATE_WRITE = 23;  // Linux 5.14
#endif
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    auto from = reinterpret_cast<std::uintptr_t>(start) & ~(page - 1);
    auto to = (reinterpret_cast<std::uintptr_t>(start) + bytes + page - 1) & ~(page - 1);
    if (to <= from) return true;
    if (::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) != 0) return false;
    // A virtual machine may map a page into the process only when the process itself first
    // touches it, at a cost of tens of microseconds that the machine serialises between threads:
    // one read of every page takes that cost here rather than in the thread that fills the page.
    // The read changes nothing, so the range may be written meanwhile.
    // Only bytes of the range itself are read: the first page may begin before it.
    const auto first = reinterpret_cast<std::uintptr_t>(start);
    for (auto at = from; at < to; at += page) {
        (void)*reinterpret_cast<const volatile char*>(at < first ? first : at);
    }
    return true;
}

void limitAllocatorPools(int pools) noexcept {
    ::mallopt(M_ARENA_MAX, pools);
}

void releaseFreeMemory() noexcept {
    ::malloc_trim(0);
}

}  // namespace platform
