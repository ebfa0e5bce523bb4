#pragma once
// The memory reader: the kernel's memory counters as byte figures (memory used by applications,
// wired, compressed, cached files, swap) and the memory pressure level. Stateless.
//
// On Linux the counters come from /proc/meminfo, which counts in KiB; the reader therefore hands
// `fromPages` KiB counts with a "page size" of 1024, which is exact. The categories map as:
//   anonymous  = AnonPages + Shmem          (process-private and shared anonymous memory; Shmem,
//                                            tmpfs included, is swap-backed like anonymous memory)
//   fileBacked = Cached - Shmem + Buffers + SReclaimable   (the page cache and reclaimable kernel
//                                            caches: what `free` calls buff/cache)
//   purgeable  = 0                          (Linux reports no purgeable anonymous memory)
//   wired      = SUnreclaim + KernelStack + PageTables + SecPageTables + Percpu  (kernel memory that
//                                            cannot be reclaimed or swapped)
//   compressed = Zswap                      (the compressed pool; 0 without zswap)
// physical = MemTotal, swapTotal = SwapTotal, swapUsed = SwapTotal - SwapFree.
// The pressure level comes from /proc/pressure/memory (the kernel's stall information): "full"
// stalls of 10% or more over the last 10 s read as critical, "some" stalls of 10% or more as
// warning, anything else (or no such file) as normal.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

#include "support/Fields.h"

namespace system_monitor {

enum class MemoryPressure { normal, warning, critical };

std::string_view toString(MemoryPressure pressure);
/// JSON: the string value.
void to_json(nlohmann::json& j, MemoryPressure pressure);
void from_json(const nlohmann::json& j, MemoryPressure& pressure);
/// The kernel's level number: 4 critical, 2 warning, anything else normal.
MemoryPressure pressureFromLevel(std::int64_t level);

struct MemoryUsage {
    struct PageCounts {
        std::uint64_t anonymous = 0;
        std::uint64_t fileBacked = 0;
        std::uint64_t purgeable = 0;
        std::uint64_t wired = 0;
        std::uint64_t compressed = 0;
        friend bool operator==(const PageCounts&, const PageCounts&) = default;
    };

    std::uint64_t physical = 0;
    std::uint64_t app = 0;
    std::uint64_t wired = 0;
    std::uint64_t compressed = 0;
    std::uint64_t cached = 0;
    std::uint64_t swapUsed = 0;
    std::uint64_t swapTotal = 0;
    MemoryPressure pressure = MemoryPressure::normal;

    /// app + wired + compressed (saturating).
    std::uint64_t used() const;
    /// used / physical, capped at 1; 0 when physical is 0.
    double usedFraction() const;
    /// physical - used - cached, or 0 when used + cached reaches physical.
    std::uint64_t free() const;

    /// Page counts times the page size; products that do not fit in 64 bits saturate.
    static MemoryUsage fromPages(const PageCounts& pages, std::uint64_t pageSize, std::uint64_t physical,
                                 std::uint64_t swapUsed, std::uint64_t swapTotal, MemoryPressure pressure);

    friend bool operator==(const MemoryUsage&, const MemoryUsage&) = default;
};

namespace MemoryReader {

/// One reading from <root>/proc/meminfo and <root>/proc/pressure/memory; nothing when meminfo
/// cannot be read or lacks MemTotal.
std::optional<MemoryUsage> read(std::string_view root = "/");
/// The same from the two texts (pressure absent: normal).
std::optional<MemoryUsage> fromMeminfo(std::string_view meminfo, std::optional<std::string_view> pressure);
/// The level a /proc/pressure/memory text stands for.
MemoryPressure pressureFromStall(std::string_view text);

}  // namespace MemoryReader

}  // namespace system_monitor

PARDLE_FIELDS(system_monitor::MemoryUsage, physical, app, wired, compressed, cached, swapUsed, swapTotal, pressure);
