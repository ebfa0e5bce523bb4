/*
 * Checks what SystemSampler reports, both on a made-up machine and on the one the tests run on.
 * The made-up one is a Machine: a fixture folder holding /proc and /sys files and a clock moved by
 * hand, both handed to the sampler through its Environment. A test takes a sample, rewrites the
 * files and advances the clock, then samples again, since processor load and network rate are
 * differences between two readings. Expected values are exact there, while tests on the real
 * machine check bounds. The memory tests check that pages shared by several processes are not
 * counted once per process.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "support/Json.h"
#include "system-monitor/SystemSampler.h"
#include "system-monitor/tests/Fixture.h"

using namespace system_monitor;
using system_monitor_tests::FixtureRoot;
using system_monitor_tests::ProcessFiles;
using system_monitor_tests::rollupText;
using Parts = SystemSampler::Parts;

namespace {

constexpr std::uint32_t myUid = 1000;

// A small machine: two processors, memory, one wired interface with a default route, and two
// processes the test moves on.
struct Machine {
    // The environment points at this clock and at this folder, so a Machine has to outlive the
    // samplers built from it. The tests declare the machine first for that reason.
    FixtureRoot root;
    support::ManualClock clock;

    Machine() {
        stat(0);
        root.write("/proc/meminfo", "MemTotal: 4000 kB\nAnonPages: 1000 kB\nCached: 500 kB\n");
        root.write("/sys/devices/system/cpu/online", "0-1\n");
        root.write("/sys/class/net/eth0/flags", "0x1003\n");
        root.write("/sys/class/net/eth0/type", "1\n");
        root.folder("/sys/class/net/eth0/device");
        counters(0, 0);
        route("eth0");
        processes(1000, 100);
    }
    // Each core: `busy` user ticks and as many idle ticks on top of a base.
    void stat(std::uint32_t busy) const {
        // Ticks are running totals, so a load comes from the difference between two calls. From
        // stat(0) to stat(100) user and idle both go from 100 to 200, which is 100 busy ticks out
        // of 200, a load of 0.5.
        const auto line = [&](int core) {
            return "cpu" + std::to_string(core) + " " + std::to_string(100 + busy) + " 0 0 " +
                   std::to_string(100 + busy) + " 0 0 0 0\n";
        };
        // The summary line stays at zero whatever `busy` is, so a load the tests expect has to
        // come from the lines of the two cores.
        root.write("/proc/stat", "cpu 0 0 0 0\n" + line(0) + line(1));
    }
    // Both values are totals since the start, not amounts added by the call; a rate is their
    // difference over the time the clock moved.
    void counters(std::uint64_t received, std::uint64_t sent) const {
        root.write("/sys/class/net/eth0/statistics/rx_bytes", std::to_string(received) + "\n");
        root.write("/sys/class/net/eth0/statistics/tx_bytes", std::to_string(sent) + "\n");
    }
    void route(const std::string& name) const {
        // A destination and a mask of zero make this the default route, which is what makes the
        // named interface the primary one.
        root.write("/proc/net/route", "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\n" + name +
                                          "\t00000000\t0100A8C0\t0003\t0\t0\t100\t00000000\n");
    }
    // Process 10 of the user (/opt/a) and 11 of root (/usr/sbin/cron), with their processor ticks.
    void processes(std::uint64_t a, std::uint64_t cron) const {
        // Ticks are totals here too. Writing the same pid again replaces its earlier figures,
        // which is how a test lets a process use processor time.
        root.process({.pid = 10, .comm = "a", .ticks = a, .exe = "/opt/a", .residentPages = 1});
        root.process({.pid = 11, .comm = "cron", .ticks = cron, .uid = 0, .exe = "/usr/sbin/cron", .residentPages = 3});
    }

    // Can be called more than once for one machine: the samplers then share its files and its
    // clock but have separate state. An empty `displayName` leaves the sampler without a lookup of
    // its own.
    SystemSampler::Environment environment(std::function<std::string(const std::string&)> displayName = {}) {
        SystemSampler::Environment environment;
        environment.root = root.path();
        environment.clock = &clock;
        environment.currentUser = myUid;
        // Fixed so that the results do not depend on the host: 100 ticks are one second of
        // processor time.
        environment.processReader.ticksPerSecond = 100;
        environment.displayName = std::move(displayName);
        return environment;
    }
};

// The pointer leads into `rows` and is valid as long as the sample that holds them. It is null
// both when the sample has no process list and when no row has the id, so callers assert it before
// use.
const ProcessUsage* row(const std::optional<std::vector<ProcessUsage>>& rows, const std::string& id) {
    if (!rows) return nullptr;
    for (const auto& r : *rows) {
        if (r.id == id) return &r;
    }
    return nullptr;
}

}  // namespace

TEST(SystemSampler, PartsOptionSet) {
    EXPECT_EQ(Parts::of({Parts::cpu(), Parts::memory(), Parts::network(), Parts::power(), Parts::processes()}),
              Parts::all());
    // The number itself is pinned as well: 31 is 1 + 2 + 4 + 8 + 16, the five low bits.
    EXPECT_EQ(Parts::all().value, 31);
    EXPECT_TRUE(Parts::all().contains(Parts::network()));
    EXPECT_FALSE(Parts::of({Parts::cpu(), Parts::memory()}).contains(Parts::network()));
    EXPECT_EQ(Parts::of({}).value, 0);
}

TEST(SystemSampler, EmptyPartsGiveOnlyTheDateAndChangeNothing) {
    Machine machine;
    SystemSampler sampler(machine.environment());
    EXPECT_EQ(sampler.info().logicalCores, 2);
    const auto sample = sampler.sample(Parts{}).get();
    // Comparing with a default sample that has just the date covers all compared fields at once,
    // so a part that was filled in unasked makes the test fail.
    SystemSample onlyDate;
    onlyDate.date = machine.clock.now();
    EXPECT_EQ(sample, onlyDate);
    EXPECT_FALSE(sampler.sample(Parts::cpu()).get().cpu) << "the empty sample stored no ticks";
}

TEST(SystemSampler, FirstAndSecondSample) {
    Machine machine;
    SystemSampler sampler(machine.environment());
    const auto first = sampler.sample(Parts::all()).get();
    // Load and rate need an earlier reading and are absent at first, whereas memory, power, the
    // interface and the process list come from a single reading. For the same reason the rows
    // exist but have no processor share yet.
    EXPECT_FALSE(first.cpu);
    EXPECT_FALSE(first.network);
    ASSERT_TRUE(first.memory);
    // /proc/meminfo counts in kB of 1024 bytes, and the sample holds bytes.
    EXPECT_EQ(first.memory->physical, 4000u * 1024);
    EXPECT_TRUE(first.power);
    EXPECT_EQ(first.interface, (NetworkInterface{"eth0", std::nullopt, NetworkInterface::Kind::ethernet}));
    ASSERT_TRUE(first.processes);
    ASSERT_EQ(first.processes->size(), 2u);
    for (const auto& r : *first.processes) EXPECT_FALSE(r.cpu) << r.id;

    machine.clock.advance(2.0);
    machine.stat(100);  // every core: 100 busy and 100 idle ticks
    machine.counters(4000, 1000);
    machine.processes(1100, 100);
    const auto second = sampler.sample(Parts::all()).get();
    // Each core had 100 busy ticks of 200, all of them user time, so the system share is 0. The
    // values in this test are exact binary fractions, so they can be compared without a tolerance.
    EXPECT_EQ(second.cpu, (CPULoad{0.5, 0.5, 0.0, {0.5, 0.5}}));
    // 4000 bytes received and 1000 sent over 2 seconds.
    EXPECT_EQ(second.network, (NetworkRate{2000, 500}));
    EXPECT_EQ(second.date.secondsSince(first.date), 2.0);
    const auto* a = row(second.processes, "exe:/opt/a");
    ASSERT_TRUE(a);
    // Ticks went from 1000 to 1100, so 1 s was used of the 2 s x 2 processors = 4 s available. A
    // process share is thus a part of the whole machine, not of one core.
    EXPECT_EQ(a->cpu, 0.25) << "1 s of 2 processors over 2 s";
    EXPECT_EQ(a->kind, ProcessUsage::Kind::other);
    const auto* cron = row(second.processes, "exe:/usr/sbin/cron");
    ASSERT_TRUE(cron);
    // No ticks were added, which gives a known share of zero, unlike the absent share in the first
    // sample.
    EXPECT_EQ(cron->cpu, 0.0);
    EXPECT_EQ(cron->kind, ProcessUsage::Kind::system);

    // The sample has a JSON form.
    const auto json = support::json::encode(second);
    ASSERT_TRUE(json);
    EXPECT_NE(json->find("\"processes\":[{"), std::string::npos);
}

TEST(SystemSampler, ResetStartsAfresh) {
    Machine machine;
    SystemSampler sampler(machine.environment());
    (void)sampler.sample(Parts::all()).get();
    machine.clock.advance(2.0);
    // Ticks and counters move between the first sample and the reset, so a sampler that still held
    // the old readings would have a load and a rate to report below.
    machine.stat(10);
    machine.counters(10, 10);
    sampler.reset().get();
    const auto sample = sampler.sample(Parts::all()).get();
    EXPECT_FALSE(sample.cpu);
    EXPECT_FALSE(sample.network);
    ASSERT_TRUE(sample.processes);
    for (const auto& r : *sample.processes) EXPECT_FALSE(r.cpu) << r.id;
    EXPECT_TRUE(sample.interface) << "the interface is kept";
}

TEST(SystemSampler, FailedReadingsKeepThePreviousState) {
    Machine machine;
    SystemSampler sampler(machine.environment());
    (void)sampler.sample(Parts::of({Parts::cpu(), Parts::processes()})).get();

    machine.clock.advance(2.0);
    // An unreadable source gives a sample without that part; the call itself still returns.
    machine.root.remove("/proc/stat");
    const auto failed = sampler.sample(Parts::cpu()).get();
    EXPECT_FALSE(failed.cpu);

    machine.clock.advance(2.0);
    machine.stat(100);
    machine.processes(1200, 100);
    // Processes were last read at 0 s and the last good ticks are from 0 s too, so both values
    // cover 4 s. For /opt/a that is 200 ticks, 2 s out of 4 s x 2 processors, 0.25. Had the failed
    // reading cleared the stored ticks, there would be no load here at all.
    const auto next = sampler.sample(Parts::of({Parts::cpu(), Parts::processes()})).get();
    EXPECT_EQ(next.cpu, (CPULoad{0.5, 0.5, 0.0, {0.5, 0.5}})) << "measured from the last good ticks";
    const auto* a = row(next.processes, "exe:/opt/a");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->cpu, 0.25) << "2 s of processor time over 4 s on 2 processors";
}

TEST(SystemSampler, EachRateCoversItsOwnInterval) {
    Machine machine;
    SystemSampler sampler(machine.environment());
    (void)sampler.sample(Parts::network()).get();
    // The processor sample at 2 s lies between the network samples at 0 s and 4 s and must not
    // move the start of the network interval.
    machine.clock.advance(2.0);
    (void)sampler.sample(Parts::cpu()).get();
    machine.clock.advance(2.0);
    machine.counters(400, 800);
    machine.stat(50);
    const auto network = sampler.sample(Parts::network()).get();
    // 400 and 800 bytes over the full 4 s. Measured from the processor sample at 2 s, the rates
    // would wrongly be 200 and 400.
    EXPECT_EQ(network.network, (NetworkRate{100, 200}));
    EXPECT_FALSE(network.cpu);
    // Here the load runs from the ticks of 2 s to those of 4 s. Parts that were not asked for stay
    // empty, even when an earlier reading would allow a rate.
    const auto cpu = sampler.sample(Parts::cpu()).get();
    EXPECT_TRUE(cpu.cpu);
    EXPECT_FALSE(cpu.network);
}

TEST(SystemSampler, PrimaryInterfaceIsDescribedWhenItChanges) {
    Machine machine;
    SystemSampler sampler(machine.environment());
    EXPECT_EQ(sampler.sample(Parts::network()).get().interface->displayName, std::nullopt);

    // The description is kept under the interface's name, so a new alias goes unnoticed while the
    // name of the primary interface stays the same.
    machine.root.write("/sys/class/net/eth0/ifalias", "Dock\n");
    EXPECT_EQ(sampler.sample(Parts::network()).get().interface->displayName, std::nullopt)
        << "same name: the earlier description stays";

    // Losing the default route also drops the stored description, which is why the same name is
    // described again once the route is back.
    machine.root.write("/proc/net/route", "");
    EXPECT_FALSE(sampler.sample(Parts::network()).get().interface) << "no primary interface";

    machine.route("eth0");
    EXPECT_EQ(sampler.sample(Parts::network()).get().interface->displayName, "Dock") << "described again";
}

TEST(SystemSampler, AppNamesAreLookedUpOnce) {
    Machine machine;
    std::atomic<int> lookups{0};
    std::string answer = "Safari.app";
    // The lookup holds `lookups` and `answer` by reference, so both are declared before the
    // sampler and outlive it.
    SystemSampler sampler(machine.environment([&](const std::string&) {
        ++lookups;
        return answer;
    }));
    EXPECT_EQ(sampler.appName("/Applications/Safari.app").get(), "Safari");
    // With a different answer in place, a second lookup for the same path would show up in the
    // name as well as in the count.
    answer = "Renamed.app";
    EXPECT_EQ(sampler.appName("/Applications/Safari.app").get(), "Safari");
    EXPECT_EQ(lookups.load(), 1);
    // Another path is looked up on its own, and ".app" is removed from the looked-up name too.
    EXPECT_EQ(sampler.appName("/Applications/Other.app").get(), "Renamed");

    // Without a lookup of its own the sampler shows the bundle's name; ".app" is removed once.
    SystemSampler plain(machine.environment());
    EXPECT_EQ(plain.appName("/Applications/Some App.app").get(), "Some App");
    EXPECT_EQ(plain.appName("/Applications/Odd.app.app").get(), "Odd.app");
    // With process 11 gone and process 10 rewritten, a single row is left. Its name and its kind
    // come from the bundle that encloses the executable, not from the executable's place deep
    // inside it.
    machine.root.remove("/proc/11");
    machine.root.process(
        {.pid = 10, .comm = "Some App", .ticks = 100, .exe = "/Applications/Some App.app/Contents/MacOS/Some App"});
    const auto rows = plain.sample(Parts::processes()).get().processes;
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ(rows->front().name, "Some App");
    EXPECT_EQ(rows->front().kind, ProcessUsage::Kind::app);
}

TEST(SystemSampler, SamplesThisMachine) {
    // Without an environment the sampler reads the running machine, whose values are unknown
    // beforehand, so the checks are limited to presence and range.
    SystemSampler sampler;
    EXPECT_GE(sampler.info().logicalCores, 1);
    const auto first = sampler.sample(Parts::all()).get();
    const auto second = sampler.sample(Parts::all()).get();
    for (const auto* sample : {&first, &second}) {
        ASSERT_TRUE(sample->memory);
        EXPECT_GT(sample->memory->physical, 0u);
        ASSERT_TRUE(sample->processes);
        EXPECT_FALSE(sample->processes->empty());
        EXPECT_TRUE(sample->power);
    }
    EXPECT_TRUE(CPUReader::ticks());
    ASSERT_TRUE(second.cpu) << "a process listing lies between the two samples, so ticks have passed";
    EXPECT_GE(second.cpu->total, 0.0);
    EXPECT_LE(second.cpu->total, 1.0);
    EXPECT_EQ(second.cpu->cores.size(), CPUReader::ticks()->size());
}

// A machine of 768 MiB where three copies of a compiler share the 296 MiB of the process they were
// forked from: their row is their shares, 300 MiB, not three times their own pages (888 MiB, more
// than the machine has). Two processes whose shares cannot be read count their own pages, which
// take what the shares leave of the memory in use.
TEST(SystemSampler, ProcessesMemoryIsTheirSharesWithinTheMemoryInUse) {
    constexpr std::uint64_t MiB = 1024 * 1024;
    Machine machine;
    // Memory in use is AnonPages + Shmem: 307200 kB + 8192 kB = 300 MiB + 8 MiB = 308 MiB.
    machine.root.write("/proc/meminfo",
                       "MemTotal: 786432 kB\nMemFree: 100000 kB\nAnonPages: 307200 kB\n"
                       "Shmem: 8192 kB\nCached: 200000 kB\nSwapTotal: 0 kB\nSwapFree: 0 kB\n");
    machine.root.remove("/proc/10");
    machine.root.remove("/proc/11");
    for (const std::int32_t pid : {70, 71, 72}) {
        // Every copy has 76800 resident pages of 4 KiB, 300 MiB, but its share is 98 MiB + 2 MiB =
        // 100 MiB. The three shares add up to the 300 MiB expected for the row.
        machine.root.process({.pid = pid,
                              .comm = "cc1",
                              .exe = "/usr/lib/gcc/x86_64-linux-gnu/12/cc1",
                              .residentPages = 76800,
                              .statm = "90000 76800 1000 10 0 80000 0\n",
                              .smapsRollup = rollupText(307200, 98 * 1024, 1000, 2 * 1024)});
    }
    for (const std::int32_t pid : {80, 81}) {
        // Own pages are the resident ones less the shared ones: 2000 - 720 = 1280 pages of 4 KiB,
        // 5 MiB for each process and 10 MiB for the two.
        machine.root.process({.pid = pid,
                              .comm = "java",
                              .uid = 0,
                              .exe = "/usr/lib/jvm/java-17/bin/java",
                              .residentPages = 2000,
                              .statm = "9000 2000 720 10 0 1000 0\n"});
        // A folder in place of the file makes reading it fail, so these two processes have to be
        // estimated from their own pages.
        machine.root.folder("/proc/" + std::to_string(pid) + "/smaps_rollup");  // not to be read
    }
    auto environment = machine.environment();
    // Fixed here so that page counts turn into the same number of bytes on a host with another
    // page size.
    environment.processReader.pageSize = 4096;
    // Large enough for the three compilers, 900 MiB resident together, to get their shares in a
    // single reading.
    environment.processReader.shareBudget = 4096 * MiB;
    SystemSampler sampler(environment);
    // The second pass asks for processes alone: the limit to the memory in use must hold even when
    // the memory part is not requested.
    for (const Parts parts : {Parts::all(), Parts::processes()}) {
        SCOPED_TRACE(parts.value);
        const auto sample = sampler.sample(parts).get();
        ASSERT_TRUE(sample.processes);
        const auto* compilers = row(sample.processes, "family:compiler");
        ASSERT_TRUE(compilers) << sample.processes->front().id;
        EXPECT_EQ(compilers->processCount, 3);
        EXPECT_EQ(compilers->memory, 300 * MiB);
        EXPECT_LE(compilers->memory, 768 * MiB) << "no row above the machine";
        const auto* java = row(sample.processes, "family:java");
        ASSERT_TRUE(java);
        // The shares take 300 of the 308 MiB in use, so the estimates are cut from 10 MiB to the 8
        // MiB left over.
        EXPECT_EQ(java->memory, 8 * MiB) << "own pages 10 MiB, of the 8 MiB the shares leave";
        std::uint64_t sum = 0;
        for (const auto& r : *sample.processes) sum += r.memory;
        EXPECT_EQ(sum, (300 + 8) * MiB) << "AnonPages + Shmem";
    }
}

TEST(SystemSampler, FittingMemoryToUseScalesTheEstimatesFirst) {
    // `share` tells a measured share from an estimate; estimates give way first when the total is
    // too high.
    const auto reading = [](std::uint64_t memory, bool share) {
        ProcessReading r;
        r.memory = memory;
        r.memoryIsShare = share;
        return r;
    };
    // The units do not matter here. In the third case 300 + 100 exceeds 350 by 50, and the
    // estimates alone give that up. In the fifth the shares exceed the limit by themselves, so
    // estimates drop to 0 and shares to 200. The last case has nothing to scale and must not
    // divide by zero.
    const struct {
        std::uint64_t shares, estimates, inUse;
        std::uint64_t sharesAfter, estimatesAfter;
    } cases[] = {
        {300, 100, 500, 300, 100},  // within: unchanged
        {300, 100, 400, 300, 100},  // just within
        {300, 100, 350, 300, 50},   // the estimates take what is left
        {300, 100, 300, 300, 0},    // nothing left
        {400, 100, 200, 200, 0},    // the shares too are more than in use (read at other moments)
        {0, 100, 25, 0, 25},       {0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.shares) + "+" + std::to_string(c.estimates) + " in " + std::to_string(c.inUse));
        // The share comes first and the estimate second; the checks below rely on that order, as
        // the readings are changed in place.
        std::vector<ProcessReading> readings = {reading(c.shares, true), reading(c.estimates, false)};
        SystemSampler::fitMemoryToUse(readings, c.inUse);
        EXPECT_EQ(readings[0].memory, c.sharesAfter);
        EXPECT_EQ(readings[1].memory, c.estimatesAfter);
    }
}

// This machine: a process that fills 64 MiB and forks three children which keep those pages
// unchanged. The four share one copy of them: their shares add up to about 64 MiB and their own
// pages to four times that; and all the rows together stay within the memory in use.
TEST(SystemSampler, OnThisMachinePagesFourProcessesShareCountOnce) {
    constexpr std::size_t size = 64u << 20;
    // What the forked parent holds besides the 64 MiB is what this test program holds at the fork
    // (far more under the sanitizers, whose shadow and allocator pages are resident too).
    const auto residentNow = [] {
        // The second number in statm is the resident size, counted in pages.
        std::ifstream statm("/proc/self/statm");
        std::uint64_t total = 0, resident = 0;
        statm >> total >> resident;
        return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    };
    // Taken before the fork, because the forked process starts with these pages and its children
    // share them as well.
    const std::uint64_t inherited = residentNow();
    // The pipe tells the test when the processes are ready: each writes one byte once its memory
    // is in place.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t parent = ::fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
        void* area = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (area == MAP_FAILED) ::_exit(1);
        // Writing to the area makes its pages resident. It has to happen before the next forks,
        // since pages first touched afterwards would be separate in each process instead of
        // shared.
        std::memset(area, 0x5a, size);
        for (int child = 0; child < 3; ++child)
            if (::fork() == 0) {
                (void)::write(ready[1], "c", 1);
                // A child never leaves this loop, so it does not go on forking, and its memory
                // stays mapped while the test measures it.
                for (;;) ::pause();
            }
        (void)::write(ready[1], "p", 1);
        for (;;) ::pause();
    }
    char byte;
    // Four bytes in any order mean that the parent and its three children all exist and the area
    // is filled.
    for (int signals = 0; signals < 4; ++signals) ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    // The four by their ids: the parent and its children.
    std::vector<pid_t> family = {parent};
    // The children were forked by the forked process, so their ids are unknown here and are found
    // by the parent id in their status files. Entries of /proc without such a file yield no lines
    // and are passed over.
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream status(entry.path() / "status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("PPid:", 0) == 0 && std::stoi(line.substr(5)) == parent)
                family.push_back(std::stoi(entry.path().filename().string()));
    }
    ASSERT_EQ(family.size(), 4u);

    // Readings until each of the four has its share (a reading works out a budget's worth).
    ProcessReader reader;
    std::uint64_t shares = 0;
    for (int reading = 0; reading < 100; ++reading) {
        const auto readings = reader.read();
        ASSERT_TRUE(readings);
        int known = 0;
        // Starts again with every reading, so that the sum covers one reading and not several
        // added together.
        shares = 0;
        for (const auto& r : *readings)
            if (std::find(family.begin(), family.end(), r.pid) != family.end() && r.memoryIsShare) {
                ++known;
                shares += r.memory;
            }
        if (known == 4) break;
    }
    std::uint64_t ownPages = 0;
    for (const pid_t pid : family) {
        std::ifstream statm("/proc/" + std::to_string(pid) + "/statm");
        std::uint64_t total = 0, resident = 0, sharedPages = 0;
        statm >> total >> resident >> sharedPages;
        // Anonymous pages shared through a fork are not in statm's shared count, so this
        // difference includes the 64 MiB in each of the four processes, 256 MiB or more in total.
        ownPages += (resident - sharedPages) * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    }
    EXPECT_GE(ownPages, 4 * size) << "each counts the pages as its own";
    EXPECT_GE(shares, size);
    // The extra quarter, 16 MiB, leaves room for what the processes allocate themselves after the
    // fork.
    EXPECT_LT(shares, size + inherited + size / 4)
        << "one copy of the 64 MiB, and what the program held when it forked (" << inherited << " bytes)";

    SystemSampler sampler;
    // Memory and processes are taken in one sample, so the rows can be compared with the memory in
    // use they were fitted to.
    const auto sample = sampler.sample(Parts::of({Parts::memory(), Parts::processes()})).get();
    ASSERT_TRUE(sample.memory && sample.processes);
    std::uint64_t sum = 0;
    for (const auto& r : *sample.processes) {
        EXPECT_LE(r.memory, sample.memory->physical) << r.id;
        sum += r.memory;
    }
    EXPECT_LE(sum, sample.memory->app);
    ::kill(-parent, SIGKILL);
    // The processes wait forever and have to be killed. The three children belong to the forked
    // parent, so that parent is the one process this test can wait for.
    for (const pid_t pid : family) ::kill(pid, SIGKILL);
    ::waitpid(parent, nullptr, 0);
}
