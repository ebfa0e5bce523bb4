#pragma once
// The resources of this process and its threads: the open-file limit, the processors it may run
// on, the disk I/O priority of the calling thread, and large or faulted-in pages behind big
// memory ranges.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace platform {

/// Raises the soft open-file limit to min(hard limit, target) when it is below; failures ignored.
void raiseOpenFileLimit(std::uint64_t target);

/// This process's id.
pid_t ownProcessID() noexcept;

/// Whether standard error is a terminal (progress lines are written only then).
bool standardErrorIsTerminal() noexcept;

/// What this process has used so far: its peak resident memory and its processor time (user and
/// system), zero where they cannot be read.
struct ProcessUsage {
    std::uint64_t peakResidentBytes = 0;
    double processorSeconds = 0;
};
ProcessUsage ownProcessUsage() noexcept;

/// Removes every variable from this process's environment.
void clearEnvironment() noexcept;

/// The processors this process may run on.
int activeProcessorCount() noexcept;

/// The calling thread's disk I/O priority (the raw value), or -1 when it cannot be read.
int threadDiskPriority() noexcept;
/// Sets the calling thread's disk I/O priority to a raw value; false on failure.
bool setThreadDiskPriority(int priority) noexcept;
/// The raw priority that lets the thread yield its disk reads to other work (the idle class).
int throttledDiskPriority() noexcept;

/// Lowers the calling thread's processor priority to the background level (a nice value of 10), so
/// that a watcher thread never competes with the work it watches; false on failure.
bool lowerThreadPriority() noexcept;

/// Asks for large pages behind a big memory range that will be filled, so that filling it takes
/// far fewer page faults. A hint only.
void adviseLargePages(const void* start, std::size_t bytes) noexcept;

/// Faults in, writable, the pages of a memory range that will be filled, without changing its
/// contents, and reads every page once, so that filling it later takes no page fault (nor a
/// virtual machine's first-touch cost). False where the system cannot.
bool populateWritable(const void* start, std::size_t bytes) noexcept;

/// Lets the memory allocator keep at most `pools` pools for all the threads. By default it gives
/// each new thread a pool of its own, up to eight per processor, and each pool keeps what was freed
/// in it; a program of many mostly idle threads rests smaller with a few pools. Call it first in
/// main, before any thread starts.
void limitAllocatorPools(int pools) noexcept;

/// Hands the memory the allocator keeps free back to the system (the allocator keeps what a
/// finished piece of work freed for later use, so that the process would stay as large as at its
/// peak). Takes a few milliseconds per hundred megabytes of heap; run it off the main thread.
void releaseFreeMemory() noexcept;

}  // namespace platform
