/*
 * Turns the kernel's memory counters into byte figures and a pressure level. `read` loads the two
 * texts, `fromMeminfo` collects the counters by name and groups them, `pressureFromStall` judges
 * the stall text, and `fromPages` does the final multiplication. Sums and products saturate and
 * subtractions are guarded, so inconsistent counters give capped or zero figures instead of
 * wrapped ones.
 */
#include "system-monitor/MemoryReader.h"

#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "system-monitor/SystemFiles.h"

namespace system_monitor {

using files::saturatingAdd;
using files::saturatingMultiply;

std::string_view toString(MemoryPressure pressure) {
    switch (pressure) {
        case MemoryPressure::normal:
            return "normal";
        case MemoryPressure::warning:
            return "warning";
        case MemoryPressure::critical:
            return "critical";
    }
    return "normal";
}

MemoryPressure pressureFromLevel(std::int64_t level) {
    if (level == 4) return MemoryPressure::critical;
    if (level == 2) return MemoryPressure::warning;
    return MemoryPressure::normal;
}

std::uint64_t MemoryUsage::used() const {
    return saturatingAdd(saturatingAdd(app, wired), compressed);
}

double MemoryUsage::usedFraction() const {
    if (physical == 0) return 0;
    const double fraction = static_cast<double>(used()) / static_cast<double>(physical);
    return fraction > 1 ? 1 : fraction;
}

// Compares before subtracting, as the unsigned difference would wrap: with physical 8, used 5 and
// cached 4 the result is 0.
std::uint64_t MemoryUsage::free() const {
    const std::uint64_t taken = saturatingAdd(used(), cached);
    return taken >= physical ? 0 : physical - taken;
}

MemoryUsage MemoryUsage::fromPages(const PageCounts& pages, std::uint64_t pageSize, std::uint64_t physical,
                                   std::uint64_t swapUsed, std::uint64_t swapTotal, MemoryPressure pressure) {
    // Purgeable pages are moved from app to cached, so they count once. The cap at `anonymous`
    // keeps the subtraction below from wrapping. With 10 anonymous, 3 purgeable and 5 file-backed
    // pages, app gets 7 and cached 8.
    const std::uint64_t purgeablePart = pages.anonymous < pages.purgeable ? pages.anonymous : pages.purgeable;
    MemoryUsage usage;
    usage.app = saturatingMultiply(pages.anonymous - purgeablePart, pageSize);
    usage.wired = saturatingMultiply(pages.wired, pageSize);
    usage.compressed = saturatingMultiply(pages.compressed, pageSize);
    usage.cached = saturatingMultiply(saturatingAdd(purgeablePart, pages.fileBacked), pageSize);
    usage.physical = physical;
    usage.swapUsed = swapUsed;
    usage.swapTotal = swapTotal;
    usage.pressure = pressure;
    return usage;
}

namespace MemoryReader {

// The order of the lines does not matter: "full" sets critical outright, while "some" only raises
// normal to warning and so cannot lower a critical already found. With "some" at 12.5 and "full"
// at 3.0 the level is warning.
MemoryPressure pressureFromStall(std::string_view text) {
    MemoryPressure level = MemoryPressure::normal;
    for (const auto line : files::lines(text)) {
        const auto columns = files::fields(line);
        if (columns.size() < 2) continue;
        std::optional<double> tenSeconds;
        for (const auto column : columns) {
            if (column.substr(0, 6) == "avg10=") tenSeconds = files::parseDecimal(column.substr(6));
        }
        // A line without a readable avg10 value counts as no stall.
        if (!tenSeconds || *tenSeconds < 10.0) continue;
        if (columns[0] == "full") level = MemoryPressure::critical;
        if (columns[0] == "some" && level == MemoryPressure::normal) level = MemoryPressure::warning;
    }
    return level;
}

std::optional<MemoryUsage> fromMeminfo(std::string_view meminfo, std::optional<std::string_view> pressure) {
    // The transparent comparator lets `find` take a string_view without building a string.
    std::map<std::string, std::uint64_t, std::less<>> kib;
    for (const auto line : files::lines(meminfo)) {
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        // Only the first column after the colon is used, so the trailing unit is ignored.
        const auto columns = files::fields(line.substr(colon + 1));
        if (columns.empty()) continue;
        const auto value = files::parseUnsignedSaturating(columns[0]);
        if (!value) continue;
        kib[std::string(line.substr(0, colon))] = *value;
    }
    // A counter the running kernel does not list reads as 0; MemTotal alone is required.
    const auto get = [&](std::string_view key) -> std::uint64_t {
        const auto found = kib.find(key);
        return found == kib.end() ? 0 : found->second;
    };
    if (kib.find("MemTotal") == kib.end()) return std::nullopt;

    MemoryUsage::PageCounts pages;
    const std::uint64_t shmem = get("Shmem");
    // The kernel's Cached figure includes Shmem, which is already counted as anonymous, so it is
    // taken out here. Cached 500, Shmem 120, Buffers 30 and SReclaimable 50 give 460 file-backed.
    const std::uint64_t cached = get("Cached");
    pages.anonymous = saturatingAdd(get("AnonPages"), shmem);
    pages.fileBacked =
        saturatingAdd(saturatingAdd(cached > shmem ? cached - shmem : 0, get("Buffers")), get("SReclaimable"));
    pages.purgeable = 0;
    pages.wired = 0;
    for (const auto* key : {"SUnreclaim", "KernelStack", "PageTables", "SecPageTables", "Percpu"}) {
        pages.wired = saturatingAdd(pages.wired, get(key));
    }
    pages.compressed = get("Zswap");

    const std::uint64_t swapTotal = get("SwapTotal");
    const std::uint64_t swapFree = get("SwapFree");
    const std::uint64_t swapUsedKiB = swapTotal > swapFree ? swapTotal - swapFree : 0;
    const MemoryPressure level = pressure ? pressureFromStall(*pressure) : MemoryPressure::normal;
    return MemoryUsage::fromPages(pages, 1024, saturatingMultiply(get("MemTotal"), 1024),
                                  saturatingMultiply(swapUsedKiB, 1024), saturatingMultiply(swapTotal, 1024), level);
}

std::optional<MemoryUsage> read(std::string_view root) {
    const auto meminfo = files::readText(files::rooted(root, "/proc/meminfo"));
    if (!meminfo) return std::nullopt;
    // Kernels without stall information lack this file, so its absence does not fail the reading.
    const auto pressure = files::readText(files::rooted(root, "/proc/pressure/memory"));
    return fromMeminfo(*meminfo, pressure ? std::optional<std::string_view>(*pressure) : std::nullopt);
}

}  // namespace MemoryReader

void to_json(nlohmann::json& j, MemoryPressure pressure) {
    j = std::string(toString(pressure));
}

}  // namespace system_monitor
