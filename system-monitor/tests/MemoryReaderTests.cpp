/*
 * Checks how raw memory figures become usage categories, a used fraction and a pressure level.
 * Literal tables drive the functions that take page counts, levels, stall text and meminfo text,
 * and the last test goes through MemoryReader::read, which picks up the same kinds of text below a
 * fixture root folder. The byte counts are unsigned 64-bit values, so many rows sit at edges where
 * a sum, product or difference would otherwise wrap.
 */
#include <gtest/gtest.h>

#include <limits>

#include "system-monitor/MemoryReader.h"
#include "system-monitor/tests/Fixture.h"

using namespace system_monitor;
using system_monitor_tests::FixtureRoot;

TEST(MemoryReader, FromPages) {
    using Pages = MemoryUsage::PageCounts;
    struct Case {
        const char* name;
        Pages pages;
        std::uint64_t app, wired, compressed, cached;
    };
    // Expected values are pages times the 4096-byte page size. In the first row the 30 purgeable
    // pages leave the 100 anonymous ones, so app is 70 pages and cached is 50 + 30 = 80. In the
    // second row just the 10 anonymous pages can move, so app stops at 0 and cached is 50 + 10 =
    // 60, which keeps the total unchanged.
    const std::vector<Case> cases = {
        {"purgeable part moves from app to cached", Pages{100, 50, 30, 20, 10}, 70 * 4096, 20 * 4096, 10 * 4096,
         80 * 4096},
        {"purgeable larger than anonymous", Pages{10, 50, 30, 0, 0}, 0, 0, 0, 60 * 4096},
    };
    for (const auto& c : cases) {
        // The swap figures 7 and 9 differ so that a swap of used and total would show. They are
        // plain byte counts and are not multiplied by the page size.
        const auto usage = MemoryUsage::fromPages(c.pages, 4096, 1 << 30, 7, 9, MemoryPressure::warning);
        EXPECT_EQ(usage.app, c.app) << c.name;
        EXPECT_EQ(usage.wired, c.wired) << c.name;
        EXPECT_EQ(usage.compressed, c.compressed) << c.name;
        EXPECT_EQ(usage.cached, c.cached) << c.name;
        EXPECT_EQ(usage.physical, 1u << 30) << c.name;
        EXPECT_EQ(usage.swapUsed, 7u) << c.name;
        EXPECT_EQ(usage.swapTotal, 9u) << c.name;
        EXPECT_EQ(usage.pressure, MemoryPressure::warning) << c.name;
    }
    // Products past 64 bits saturate instead of wrapping to a small number.
    const auto huge = MemoryUsage::fromPages(Pages{std::numeric_limits<std::uint64_t>::max(), 0, 0, 0, 0}, 4096, 0, 0,
                                             0, MemoryPressure::normal);
    EXPECT_EQ(huge.app, std::numeric_limits<std::uint64_t>::max());
}

TEST(MemoryReader, DerivedFigures) {
    struct Case {
        const char* name;
        std::uint64_t physical, app, wired, compressed, cached;
        double fraction;
        std::uint64_t free;
    };
    // Used is app + wired + compressed, and free is what remains after used and cached: in the
    // ordinary row 250 of 1000 are used and 1000 - 250 - 250 = 500 are free. A physical size of 0
    // gives a fraction of 0 instead of a division by zero. In the last row a wrapping sum of used
    // would come to 1 and report a nearly idle machine, where saturation gives 1.0.
    const std::vector<Case> cases = {
        {"ordinary", 1000, 100, 100, 50, 250, 0.25, 500},
        {"no physical size", 0, 100, 0, 0, 0, 0.0, 0},
        {"used beyond physical is capped", 100, 150, 0, 0, 0, 1.0, 0},
        {"used and cached fill memory exactly", 1000, 400, 100, 0, 500, 0.5, 0},
        {"saturating sums", 1000, std::numeric_limits<std::uint64_t>::max(), 1, 1, 1, 1.0, 0},
    };
    for (const auto& c : cases) {
        MemoryUsage usage;
        usage.physical = c.physical;
        usage.app = c.app;
        usage.wired = c.wired;
        usage.compressed = c.compressed;
        usage.cached = c.cached;
        EXPECT_DOUBLE_EQ(usage.usedFraction(), c.fraction) << c.name;
        EXPECT_EQ(usage.free(), c.free) << c.name;
    }
}

TEST(MemoryReader, PressureLevels) {
    // The levels are matched as exact values, not compared as a scale: 8 is larger than the
    // critical level 4 and still gives normal, as does 0.
    const std::vector<std::pair<std::int64_t, MemoryPressure>> levels = {{1, MemoryPressure::normal},
                                                                         {2, MemoryPressure::warning},
                                                                         {4, MemoryPressure::critical},
                                                                         {8, MemoryPressure::normal},
                                                                         {0, MemoryPressure::normal}};
    for (const auto& [level, expected] : levels) EXPECT_EQ(pressureFromLevel(level), expected) << level;

    // The avg10 figures decide. The row with 9.99 stays normal although its longer averages are
    // 99, and it also shows that a text without a full line is accepted. Text that can't be parsed
    // gives normal instead of an error.
    const std::vector<std::pair<std::string, MemoryPressure>> stalls = {
        {"some avg10=0.00 avg60=0.00 avg300=0.00 total=0\nfull avg10=0.00 avg60=0.00 avg300=0.00 total=0\n",
         MemoryPressure::normal},
        {"some avg10=12.50 avg60=1.00 avg300=0.00 total=9\nfull avg10=3.00 avg60=0.00 avg300=0.00 total=1\n",
         MemoryPressure::warning},
        {"some avg10=40.00 avg60=1.00 avg300=0.00 total=9\nfull avg10=10.00 avg60=0.00 avg300=0.00 total=1\n",
         MemoryPressure::critical},
        {"some avg10=9.99 avg60=99.00 avg300=99.00 total=9\n", MemoryPressure::normal},
        {"garbage\n", MemoryPressure::normal},
    };
    for (const auto& [text, expected] : stalls) EXPECT_EQ(MemoryReader::pressureFromStall(text), expected) << text;
}

TEST(MemoryReader, MeminfoMapsOntoTheCategories) {
    const std::string meminfo =
        "MemTotal:       16000000 kB\n"
        "MemFree:         1000000 kB\n"
        "Buffers:          200000 kB\n"
        "Cached:          5000000 kB\n"
        "SwapCached:            0 kB\n"
        "AnonPages:       6000000 kB\n"
        "Shmem:            300000 kB\n"
        "SReclaimable:     400000 kB\n"
        "SUnreclaim:       100000 kB\n"
        "KernelStack:       20000 kB\n"
        "PageTables:        60000 kB\n"
        "Percpu:             5000 kB\n"
        "SwapTotal:       2000000 kB\n"
        "SwapFree:        1500000 kB\n"
        "Zswap:             70000 kB\n"
        "HugePages_Total:       0\n";
    const auto usage = MemoryReader::fromMeminfo(meminfo, std::nullopt);
    ASSERT_TRUE(usage);
    EXPECT_EQ(usage->physical, 16000000ull * 1024);
    EXPECT_EQ(usage->app, (6000000ull + 300000) * 1024);
    // Linux counts Shmem inside Cached. It was added to app above, so it has to be taken off here
    // or the same memory would be counted twice: 5000000 - 300000 + 200000 + 400000 = 5300000 kB.
    EXPECT_EQ(usage->cached, (5000000ull - 300000 + 200000 + 400000) * 1024);
    // Wired is the sum of the kernel's own entries, 185000 kB here. SReclaimable is left out
    // because it went into cached.
    EXPECT_EQ(usage->wired, (100000ull + 20000 + 60000 + 5000) * 1024);
    EXPECT_EQ(usage->compressed, 70000ull * 1024);
    EXPECT_EQ(usage->swapTotal, 2000000ull * 1024);
    EXPECT_EQ(usage->swapUsed, 500000ull * 1024);
    EXPECT_EQ(usage->pressure, MemoryPressure::normal);

    EXPECT_FALSE(MemoryReader::fromMeminfo("MemFree: 1 kB\n", std::nullopt)) << "no MemTotal";
    // Swap free above total (a racing reading) gives no negative swap.
    const auto odd = MemoryReader::fromMeminfo("MemTotal: 10 kB\nSwapTotal: 5 kB\nSwapFree: 6 kB\n", std::nullopt);
    ASSERT_TRUE(odd);
    // An unsigned 5 - 6 would wrap to a huge value, so the difference has to stop at 0.
    EXPECT_EQ(odd->swapUsed, 0u);
}

TEST(MemoryReader, ReadsTheRootFolder) {
    FixtureRoot root;
    // Without a meminfo file there is no reading at all, which is distinct from a reading full of
    // zeros.
    EXPECT_FALSE(MemoryReader::read(root.path()));
    root.write("/proc/meminfo", "MemTotal: 1000 kB\nAnonPages: 100 kB\n");
    auto usage = MemoryReader::read(root.path());
    ASSERT_TRUE(usage);
    EXPECT_EQ(usage->pressure, MemoryPressure::normal) << "no stall file";
    // The same root is read again after adding the stall file, so the second result must come from
    // the files as they are now. The averages are written with varying decimals, which the parser
    // has to accept.
    root.write("/proc/pressure/memory",
               "some avg10=50.00 avg60=0 avg300=0 total=1\nfull avg10=20.0 avg60=0 avg300=0 total=1\n");
    usage = MemoryReader::read(root.path());
    ASSERT_TRUE(usage);
    EXPECT_EQ(usage->pressure, MemoryPressure::critical);
    // Shmem is absent from this meminfo, so it counts as 0 and app is AnonPages alone.
    EXPECT_EQ(usage->app, 100u * 1024);
}
