// The processor shares the page shows, against what the kernel counted: a child that uses a known
// amount of processor time and renames itself, threads of the kernel that rename themselves all
// the time, a process id taken over by a new process, and rows that never add up to more than the
// machine's total.
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "system-monitor/SystemSampler.h"
#include "system-monitor/tests/Fixture.h"

using namespace system_monitor;
using system_monitor_tests::FixtureRoot;
using Parts = SystemSampler::Parts;

namespace {

double processSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

/// A forked child that, told to, spins until it has used a number of milliseconds of processor time
/// and then renames itself (its kernel name, as /proc/<pid>/comm shows it); after each order it
/// answers with the processor time it has used so far, in microseconds.
class BurningChild {
public:
    BurningChild() {
        int orders[2];
        int answers[2];
        if (::pipe(orders) != 0 || ::pipe(answers) != 0) return;
        pid = ::fork();
        if (pid == 0) {
            ::close(orders[1]);
            ::close(answers[0]);
            serve(orders[0], answers[1]);
        }
        ::close(orders[0]);
        ::close(answers[1]);
        orders_ = orders[1];
        answers_ = answers[0];
    }
    ~BurningChild() {
        if (pid <= 0) return;
        ::close(orders_);
        ::close(answers_);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }

    /// Burns `milliseconds`, renames itself `name`; the processor seconds it has used in all.
    double burn(int milliseconds, const std::string& name) {
        char order[32] = {};
        std::snprintf(order, sizeof order, "%d %.15s", milliseconds, name.c_str());
        if (::write(orders_, order, sizeof order) != sizeof order) return -1;
        long long used = -1;
        if (::read(answers_, &used, sizeof used) != sizeof used) return -1;
        return static_cast<double>(used) / 1e6;
    }

    pid_t pid = -1;

private:
    [[noreturn]] static void serve(int orders, int answers) {
        char order[32];
        while (::read(orders, order, sizeof order) == sizeof order) {
            int milliseconds = 0;
            char name[16] = {};
            std::sscanf(order, "%d %15s", &milliseconds, name);
            const double until = processSeconds() + milliseconds / 1000.0;
            volatile unsigned long spin = 0;
            while (processSeconds() < until) spin = spin + 1;
            if (name[0] != '\0') ::prctl(PR_SET_NAME, name, 0, 0, 0);
            const long long used = static_cast<long long>(processSeconds() * 1e6);
            if (::write(answers, &used, sizeof used) != sizeof used) break;
        }
        ::_exit(0);
    }
    int orders_ = -1;
    int answers_ = -1;
};

double shareOf(const std::optional<std::vector<ProcessUsage>>& rows, const std::string& id) {
    if (!rows) return -1;
    for (const auto& row : *rows)
        if (row.id == id) return row.cpu.value_or(-1);
    return -1;
}

double sumOf(const std::vector<ProcessUsage>& rows) {
    double sum = 0;
    for (const auto& row : rows) sum += row.cpu.value_or(0);
    return sum;
}

support::SteadyTime instant(double seconds) {
    return support::SteadyTime{} + support::durationFromSeconds(seconds);
}

}  // namespace

// 200 ms before the first reading, 300 ms and a new name between the two: the child's share is
// its 300 ms over the interval's processor capacity, to the kernel's tick.
TEST(ProcessShares, AChildThatBurnsAKnownAmountAndRenamesItself) {
    BurningChild child;
    ASSERT_GT(child.pid, 0);
    const double before = child.burn(200, "");
    ASSERT_GE(before, 0.2);
    const std::int64_t cores = CPUReader::info().logicalCores;

    ProcessReader reader;
    ProcessTracker tracker;
    const DisplayNameFunction identity = [](const std::string& path) { return path; };
    auto first = reader.read();
    ASSERT_TRUE(first);
    (void)tracker.update(*first, instant(100), cores, identity, 0);

    const double after = child.burn(300, "renamed-worker");
    ASSERT_GE(after - before, 0.3);
    auto second = reader.read();
    ASSERT_TRUE(second);
    const ProcessReading* renamed = nullptr;
    for (const auto& reading : *second)
        if (reading.pid == child.pid) renamed = &reading;
    ASSERT_TRUE(renamed);
    (void)tracker.update(*second, instant(102), cores, identity, 0);

    const double capacity = 2.0 * static_cast<double>(std::max<std::int64_t>(cores, 1));
    const double expected = (after - before) / capacity;
    ASSERT_TRUE(tracker.shares.contains(child.pid));
    // The kernel counts in ticks of 10 ms (user and system time each rounded down): the share is
    // the burn's, to two ticks.
    EXPECT_NEAR(tracker.shares.at(child.pid), expected, 0.021 / capacity)
        << "used " << after - before << " s; a renamed process keeps its past";
}

// Threads of the kernel rename themselves all the time ("kworker/0:1-events" becomes
// "kworker/0:1-mm_percpu_wq"): each keeps its identity, so only the time it used in the interval
// counts, not the time since boot.
TEST(ProcessShares, KernelWorkersThatRenameThemselvesCountOnlyTheirNewTime) {
    FixtureRoot root;
    root.write("/sys/devices/system/cpu/online", "0-1\n");
    // Each processor: `busy` of `all` ticks since the start were busy.
    const auto stat = [&](std::uint64_t busy, std::uint64_t all) {
        const auto line = [&](int core) {
            return "cpu" + std::to_string(core) + " " + std::to_string(100 + busy) + " 0 0 " +
                   std::to_string(100 + all - busy) + " 0 0 0 0\n";
        };
        root.write("/proc/stat", "cpu 0 0 0 0\n" + line(0) + line(1));
    };
    const auto workers = [&](const std::string& suffix, std::uint64_t extra) {
        root.process({.pid = 2, .comm = "kthreadd", .ticks = 300 + extra, .start = 1, .uid = 0, .kernelThread = true});
        for (int i = 0; i < 8; ++i) {
            root.process({.pid = 30 + i,
                          .comm = "kworker/" + std::to_string(i) + ":1-" + suffix,
                          .ticks = 50'000 + extra,
                          .start = static_cast<std::uint64_t>(10 + i),
                          .uid = 0,
                          .kernelThread = true});
        }
        root.process(
            {.pid = 400, .comm = "shell", .ticks = 100 + 10 * extra, .start = 500, .uid = 0, .exe = "/bin/sh"});
    };
    stat(0, 0);
    workers("events", 0);
    support::ManualClock clock;
    SystemSampler::Environment environment;
    environment.root = root.path();
    environment.clock = &clock;
    environment.currentUser = 1000;
    environment.home = root.path() + "/home";
    environment.processReader.ticksPerSecond = 100;
    SystemSampler sampler(environment);
    (void)sampler.sample(Parts::of({Parts::cpu(), Parts::processes()})).get();

    clock.advance(2.0);
    stat(20, 200);  // 20 of 200 ticks busy on each core: 10 % of the machine
    workers("mm_percpu_wq", 1);
    const auto sample = sampler.sample(Parts::of({Parts::cpu(), Parts::processes()})).get();
    ASSERT_TRUE(sample.cpu);
    EXPECT_NEAR(sample.cpu->total, 0.1, 1e-12);
    ASSERT_TRUE(sample.processes);
    // Nine threads, one tick each, over 2 s of 2 processors (400 ticks).
    EXPECT_NEAR(shareOf(sample.processes, "system:kernel"), 9.0 / 400, 1e-12);
    EXPECT_NEAR(shareOf(sample.processes, "exe:/bin/sh"), 10.0 / 400, 1e-12);
    EXPECT_EQ(sample.processes->front().id, "exe:/bin/sh") << "the kernel is not the busiest";
    EXPECT_LE(sumOf(*sample.processes), sample.cpu->total);
}

// A process that took over the id of one that ended is measured from its own start: it used 4 s in
// the interval, less than its predecessor's total, and neither 0 nor the difference.
TEST(ProcessShares, AReusedIdIsMeasuredFromItsOwnStart) {
    FixtureRoot root;
    root.process({.pid = 77, .comm = "job", .ticks = 1000, .start = 100, .exe = "/usr/bin/job"});
    ProcessReader::Options options;
    options.root = root.path();
    options.ticksPerSecond = 100;
    ProcessReader reader(options);
    ProcessTracker tracker;
    const auto names = [](const std::string& path) { return path; };
    (void)tracker.update(*reader.read(), instant(0), 4, names, 1000);

    root.process({.pid = 77, .comm = "job", .ticks = 400, .start = 900, .exe = "/usr/bin/job"});
    const auto rows = tracker.update(*reader.read(), instant(2), 4, names, 1000);
    EXPECT_NEAR(shareOf(rows, "exe:/usr/bin/job"), 4.0 / 8, 1e-12);

    // The same process a moment later: only its new time.
    root.process({.pid = 77, .comm = "job", .ticks = 480, .start = 900, .exe = "/usr/bin/job"});
    EXPECT_NEAR(shareOf(tracker.update(*reader.read(), instant(4), 4, names, 1000), "exe:/usr/bin/job"), 0.8 / 8,
                1e-12);
}

// The rows of a sample add up to at most its processor total, even where the processes' times,
// read a moment apart from the machine's ticks, say a little more.
TEST(ProcessShares, RowsNeverAddUpToMoreThanTheMachine) {
    FixtureRoot root;
    root.write("/sys/devices/system/cpu/online", "0\n");
    root.write("/proc/stat", "cpu 0 0 0 0\ncpu0 100 0 0 100 0 0 0 0\n");
    root.process({.pid = 5, .comm = "a", .ticks = 0, .exe = "/opt/a"});
    root.process({.pid = 6, .comm = "b", .ticks = 0, .exe = "/opt/b"});
    support::ManualClock clock;
    SystemSampler::Environment environment;
    environment.root = root.path();
    environment.clock = &clock;
    environment.currentUser = 1000;
    environment.home = root.path() + "/home";
    environment.processReader.ticksPerSecond = 100;
    SystemSampler sampler(environment);
    (void)sampler.sample(Parts::of({Parts::cpu(), Parts::processes()})).get();

    clock.advance(1.0);
    root.write("/proc/stat", "cpu 0 0 0 0\ncpu0 150 0 0 150 0 0 0 0\n");  // 50 % busy
    root.process({.pid = 5, .comm = "a", .ticks = 40, .exe = "/opt/a"});  // 40 %
    root.process({.pid = 6, .comm = "b", .ticks = 20, .exe = "/opt/b"});  // 20 %: 60 % in all
    const auto sample = sampler.sample(Parts::of({Parts::cpu(), Parts::processes()})).get();
    ASSERT_TRUE(sample.cpu && sample.processes);
    EXPECT_NEAR(sumOf(*sample.processes), 0.5, 1e-12);
    EXPECT_NEAR(shareOf(sample.processes, "exe:/opt/a"), 0.5 * 40 / 60, 1e-12) << "in proportion";

    // Without a processor reading there is nothing to fit to.
    clock.advance(1.0);
    root.process({.pid = 5, .comm = "a", .ticks = 80, .exe = "/opt/a"});
    EXPECT_NEAR(shareOf(sampler.sample(Parts::processes()).get().processes, "exe:/opt/a"), 0.4, 1e-12);
}

// This machine with a busy child: the page's rows add up to at most the machine's total, and the
// child's work shows in them.
TEST(ProcessShares, ThisMachinesRowsStayWithinItsTotal) {
    BurningChild child;
    ASSERT_GT(child.pid, 0);
    SystemSampler sampler;
    const auto parts = Parts::of({Parts::cpu(), Parts::processes()});
    (void)sampler.sample(parts).get();
    for (int round = 0; round < 3; ++round) {
        ASSERT_GE(child.burn(150, "busy-" + std::to_string(round)), 0.15);
        const auto sample = sampler.sample(parts).get();
        ASSERT_TRUE(sample.cpu);
        ASSERT_TRUE(sample.processes);
        const double sum = sumOf(*sample.processes);
        EXPECT_LE(sum, sample.cpu->total + 1e-12) << "round " << round;
        EXPECT_GT(sum, 0.0);
        for (const auto& row : *sample.processes) {
            if (row.id != std::string(ProcessUsage::kernelId)) continue;
            EXPECT_LT(*row.cpu, 0.5) << "the kernel's threads do not take half of the machine";
        }
    }
}
