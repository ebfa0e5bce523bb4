/*
 * Checks the processor figures derived from kernel text files. parseStat turns the per-core lines
 * of /proc/stat into CoreTicks, ticks does this for the file under a root folder, and load
 * compares two such lists, because the counters are running totals and one reading alone says
 * nothing about current use. info and loadAverages read further files below a root, which
 * FixtureRoot supplies.
 */
#include <gtest/gtest.h>

#include "system-monitor/CPUReader.h"
#include "system-monitor/tests/Fixture.h"

using namespace system_monitor;
using system_monitor_tests::FixtureRoot;

namespace {

// The order is user, system, idle, nice, unlike /proc/stat, where nice comes second.
CoreTicks t(std::uint32_t user, std::uint32_t system, std::uint32_t idle, std::uint32_t nice) {
    return CoreTicks{user, system, idle, nice};
}

}  // namespace

TEST(ProcessorReader, LoadBetweenTwoReadings) {
    struct Case {
        const char* name;
        std::vector<CoreTicks> previous, current;
        std::optional<CPULoad> expected;
    };
    // Expected values are total, user, system, then a total per core. In the unchanged-core case
    // the first core gained 100 ticks, 40 of them busy, so the total is 0.4; averaging the two
    // cores would give 0.2. In the wrapped case 0x10 minus 0xFFFFFFF0 is 32 in 32-bit arithmetic,
    // against 32 idle ticks: 0.5.
    const std::vector<Case> cases = {
        {"identical lists: nothing passed", {t(10, 10, 10, 10)}, {t(10, 10, 10, 10)}, std::nullopt},
        {"empty previous", {}, {t(1, 1, 1, 1)}, std::nullopt},
        {"different lengths", {t(0, 0, 0, 0)}, {t(1, 1, 1, 1), t(1, 1, 1, 1)}, std::nullopt},
        {"unchanged core counts 0 and adds nothing",
         {t(0, 0, 0, 0), t(5, 5, 5, 5)},
         {t(30, 10, 60, 0), t(5, 5, 5, 5)},
         CPULoad{0.4, 0.3, 0.1, {0.4, 0.0}}},
        {"a counter that wrapped counts its true increase",
         {t(0xFFFFFFF0u, 0, 0, 0)},
         {t(0x10u, 0, 32, 0)},
         CPULoad{0.5, 0.5, 0.0, {0.5}}},
        {"only nice time: user and total rise, system stays 0",
         {t(0, 0, 0, 0)},
         {t(0, 0, 75, 25)},
         CPULoad{0.25, 0.25, 0.0, {0.25}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CPUReader::load(c.previous, c.current), c.expected) << c.name;
    }
}

TEST(ProcessorReader, StatLinesMapOntoFourCounters) {
    // user nice system idle iowait irq softirq steal guest guest_nice
    const std::string stat =
        "cpu  100 200 300 400 500 600 700 800 0 0\n"
        "cpu0 1 2 3 4 5 6 7 8 9 10\n"
        "cpu1 10 20 30 40\n"  // an old kernel without the later columns
        "intr 12345 0 0\n"
        "ctxt 99\n";
    const auto cores = CPUReader::parseStat(stat);
    ASSERT_TRUE(cores);
    // The "cpu" line without a number sums the cores and is left out.
    ASSERT_EQ(cores->size(), 2u);
    // Interrupt and steal time count as system, iowait as idle. The guest columns are not added,
    // since Linux already includes them in user and nice.
    EXPECT_EQ((*cores)[0], (CoreTicks{1, 3 + 6 + 7 + 8, 4 + 5, 2}));
    EXPECT_EQ((*cores)[1], (CoreTicks{10, 30, 40, 20}));

    // A value that isn't a number, or fewer than four columns, refuses the text.
    EXPECT_FALSE(CPUReader::parseStat("cpu0 1 2 x 4\n"));
    EXPECT_FALSE(CPUReader::parseStat("cpu0 1 2\n"));
}

TEST(ProcessorReader, SixtyFourBitCountersKeepTheirTrueIncrease) {
    // Counters past 2^32 (a long-running machine) and a huge one past 2^64 (saturated, not UB).
    const auto before = CPUReader::parseStat("cpu0 4294967290 0 0 4294967295 0 0 0 0\n");
    const auto after = CPUReader::parseStat("cpu0 4294967300 0 0 4294967305 0 0 0 0\n");
    ASSERT_TRUE(before && after);
    // Both counters pass 4294967296 and gain 10, so the load is 10 / 20. Stopping them at the
    // 32-bit maximum would give 5 busy ticks and 0 idle, a load of 1.
    EXPECT_EQ(CPUReader::load(*before, *after), (CPULoad{0.5, 0.5, 0.0, {0.5}}));
    EXPECT_TRUE(CPUReader::parseStat("cpu0 99999999999999999999999 0 0 0\n"));
}

TEST(ProcessorReader, TicksFromTheRootFolder) {
    FixtureRoot root;
    EXPECT_FALSE(CPUReader::ticks(root.path()));
    root.write("/proc/stat", "cpu 1 1 1 1\nintr 1\n");
    EXPECT_FALSE(CPUReader::ticks(root.path())) << "no core line";
    root.write("/proc/stat", "cpu 2 2 2 2\ncpu0 1 1 1 1\ncpu1 1 1 1 1\n");
    ASSERT_TRUE(CPUReader::ticks(root.path()));
    EXPECT_EQ(CPUReader::ticks(root.path())->size(), 2u);
}

TEST(ProcessorReader, InfoFromCpuinfoAndTopology) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        CPUInfo expected;
    };
    // The online list decides the processor count: 0-7 gives 8 though cpuinfo shows two entries,
    // 0,2-3,5 gives 4, and a missing or unreadable list gives 1. The zero-byte text needs its
    // explicit length of 17, because a string built from the plain literal would end at the first
    // zero byte.
    const std::vector<Case> cases = {
        {"nothing readable", {}, CPUInfo{std::nullopt, 1, std::nullopt, std::nullopt}},
        {"plain processor",
         {{"/proc/cpuinfo",
           "processor\t: 0\nmodel name\t: AMD EPYC 7B13  \nflags\t: fpu\n\nprocessor\t: 1\nmodel name\t: AMD EPYC "
           "7B13\n"},
          {"/sys/devices/system/cpu/online", "0-7\n"}},
         CPUInfo{"AMD EPYC 7B13", 8, std::nullopt, std::nullopt}},
        {"hybrid processor",
         {{"/proc/cpuinfo", "model name\t: 12th Gen Intel(R) Core(TM) i7-1260P\n"},
          {"/sys/devices/system/cpu/online", "0-15\n"},
          {"/sys/devices/cpu_core/cpus", "0-7\n"},
          {"/sys/devices/cpu_atom/cpus", "8-15\n"}},
         CPUInfo{"12th Gen Intel(R) Core(TM) i7-1260P", 16, 8, 8}},
        {"offline processors left out, brand of zero bytes absent",
         {{"/proc/cpuinfo", std::string("model name\t: \0\0\0\n", 17)},
          {"/sys/devices/system/cpu/online", "0,2-3,5\n"}},
         CPUInfo{std::nullopt, 4, std::nullopt, std::nullopt}},
        {"unreadable online list",
         {{"/sys/devices/system/cpu/online", "garbage\n"}},
         CPUInfo{std::nullopt, 1, std::nullopt, std::nullopt}},
    };
    for (const auto& c : cases) {
        // A new root per case keeps one case's files out of the next.
        FixtureRoot root;
        for (const auto& [path, text] : c.files) root.write(path, text);
        EXPECT_EQ(CPUReader::info(root.path()), c.expected) << c.name;
    }
}

TEST(ProcessorReader, LoadAverages) {
    FixtureRoot root;
    EXPECT_FALSE(CPUReader::loadAverages(root.path()));
    root.write("/proc/loadavg", "0.52 1.58 12.00 1/389 12345\n");
    EXPECT_EQ(CPUReader::loadAverages(root.path()), (std::vector<double>{0.52, 1.58, 12.0}));
    // Three averages are required; two are refused instead of giving a short list.
    root.write("/proc/loadavg", "0.52 1.58\n");
    EXPECT_FALSE(CPUReader::loadAverages(root.path()));
}
