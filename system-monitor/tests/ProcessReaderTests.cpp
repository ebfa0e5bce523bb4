#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "support/testing/AsNobody.h"
#include "system-monitor/ProcessReader.h"
#include "system-monitor/tests/Fixture.h"

using namespace system_monitor;
using system_monitor_tests::FixtureRoot;

TEST(ProcessReader, ParsesLines) {
    struct Case {
        const char* name;
        std::string line;
        std::optional<ProcessReading> expected;
    };
    const std::vector<Case> cases = {
        {"right-aligned numbers and a path with spaces",
         "  123   501   0:01.50    20480 /Applications/Some App.app/Contents/MacOS/Some App",
         ProcessReading{123, 501, 1.5, 20971520, "/Applications/Some App.app/Contents/MacOS/Some App"}},
        {"trailing spaces of the command stay", "7 0 0:00.00 1 /bin/x  ", ProcessReading{7, 0, 0, 1024, "/bin/x  "}},
        {"process 0 is dropped", "0 0 12:00.00 0 kernel_task", std::nullopt},
        {"parenthesised name", "5 0 0:00.01 10 (launchd)", std::nullopt},
        {"defunct process", "5 0 0:00.01 10 <defunct>", std::nullopt},
        {"four columns", "5 0 0:00.01 10", std::nullopt},
        {"command of spaces only", "5 0 0:00.01 10      ", std::nullopt},
        {"tabs are no separators", "5\t0\t0:00.01\t10\tname", std::nullopt},
        {"tab-joined number", "5 0\t1 0:00.01 10 name", std::nullopt},
        {"negative process id", "-5 0 0:00.01 10 name", std::nullopt},
        {"process id beyond 32 bits", "2147483648 0 0:00.01 10 name", std::nullopt},
        {"user id beyond 32 bits", "5 4294967296 0:00.01 10 name", std::nullopt},
        {"largest user id", "5 4294967295 0:00.01 10 name", ProcessReading{5, 4294967295u, 0.01, 10240, "name"}},
        {"resident size of 2^54 KiB does not fit", "5 0 0:00.01 18014398509481984 name", std::nullopt},
        {"one less fits", "5 0 0:00.01 18014398509481983 name",
         ProcessReading{5, 0, 0.01, 18014398509481983ull * 1024, "name"}},
        {"bad time", "5 0 1:2:3:4 10 name", std::nullopt},
        {"bare name", "88 0 00:00:09 17240 WindowServer", ProcessReading{88, 0, 9, 17240 * 1024, "WindowServer"}},
        {"kernel thread name with a slash", "9 0 00:00:00 0 kworker/R-rcu_gp",
         ProcessReading{9, 0, 0, 0, "kworker/R-rcu_gp"}},
    };
    for (const auto& c : cases) EXPECT_EQ(ProcessReader::parseLine(c.line), c.expected) << c.name;
}

TEST(ProcessReader, ParsesProcessorTimes) {
    const std::vector<std::pair<std::string, std::optional<double>>> cases = {
        {"0:00.04", 0.04},
        {"12:34.56", 754.56},
        {"1:02:03", 3723.0},
        {"2-01:00:00", 176400.0},
        {"7", 7.0},
        {"1:2:3:4", std::nullopt},
        {"x-1:00", std::nullopt},
        {":30", 30.0},
        {"00:00:09", 9.0},
        {"", std::nullopt},
        {"-1:00", std::nullopt},
        {"1:x", std::nullopt},
        {"::", std::nullopt},
        {"1e3", std::nullopt},
        {"nan", std::nullopt},
        {std::string(305, '9') + "-00:00:01", std::nullopt},  // days beyond any clock
        {"0-0:-5", std::nullopt},                             // a signed field after the days: no negative time
    };
    for (const auto& [text, expected] : cases) {
        const auto parsed = ProcessReader::parseCPUTime(text);
        ASSERT_EQ(parsed.has_value(), expected.has_value()) << text;
        if (parsed) {
            EXPECT_NEAR(*parsed, *expected, 1e-9) << text;
        }
    }
}

TEST(ProcessReader, SplitsListingsAtEveryLineBreak) {
    const std::string text =
        "1 0 0 1 a\r\n2 0 0 1 b\r3 0 0 1 c\v4 0 0 1 d\f5 0 0 1 e\xC2\x85"
        "6 0 0 1 f\xE2\x80\xA8"
        "7 0 0 1 g\xE2\x80\xA9"
        "8 0 0 1 h\n\n\nnot a line\n9 0 0 1 i";
    const auto readings = ProcessReader::parseOutput(text);
    std::vector<std::string> paths;
    for (const auto& reading : readings) paths.push_back(reading.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h", "i"}));
    EXPECT_TRUE(ProcessReader::parseOutput("junk\n0 0 0 0 x\n").empty());
}

TEST(ProcessReader, NameIsTheLastComponent) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/Applications/Some App.app/Contents/MacOS/Some App", "Some App"},
        {"WindowServer", "WindowServer"},
        {"/usr/bin/", "bin"},
        {"///", "///"},
        {"", ""},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ((ProcessReading{1, 0, 0, 0, path}.name()), name) << path;
}

TEST(ProcessReader, FillsPathsAndFootprintsFromProc) {
    FixtureRoot root;
    root.link("/proc/10/exe", "/usr/lib/firefox/firefox-bin");
    root.write("/proc/10/smaps_rollup",
               "55d0-7ffd ---p 00000000 00:00 0 [rollup]\nRss: 9000 kB\nPss: 8000 kB\nPrivate_Dirty: 3000 kB\n"
               "SwapPss: 500 kB\n");
    root.link("/proc/11/exe", "/opt/tool/run (deleted)");
    root.write("/proc/11/smaps_rollup", "Rss: 100 kB\nPrivate_Dirty: 40 kB\n");
    root.link("/proc/12/exe", "relative");  // never taken as a path
    std::vector<ProcessReading> readings = {
        {10, 1000, 1, 1024, "firefox-bin"},
        {11, 2000, 1, 2048, "run"},  // another user: keeps its resident size
        {12, 1000, 1, 4096, "kthread"},
        {13, 1000, 1, 8192, "gone"},  // ended since the listing
    };
    ProcessReader::fillFromProc(readings, root.path(), 1000);
    EXPECT_EQ(readings[0], (ProcessReading{10, 1000, 1, 3500 * 1024, "/usr/lib/firefox/firefox-bin"}));
    EXPECT_EQ(readings[1], (ProcessReading{11, 2000, 1, 2048, "/opt/tool/run"}));
    EXPECT_EQ(readings[2], (ProcessReading{12, 1000, 1, 4096, "kthread"}));
    EXPECT_EQ(readings[3], (ProcessReading{13, 1000, 1, 8192, "gone"}));

    // Without a footprint user, every reading keeps its resident size; paths are still filled.
    std::vector<ProcessReading> resident = {{10, 1000, 1, 1024, "firefox-bin"}};
    ProcessReader::fillFromProc(resident, root.path(), std::nullopt);
    EXPECT_EQ(resident[0], (ProcessReading{10, 1000, 1, 1024, "/usr/lib/firefox/firefox-bin"}));
}

// Kernel threads and control groups, for grouping the rows of a Linux desktop.
TEST(ProcessReader, FillsKernelThreadsAndControlGroupsFromProc) {
    FixtureRoot root;
    root.write("/proc/2/stat", "2 (kthreadd) S 0 0 0 0 -1 2129984 0 0 0 0 0 0 0 0 20 0 1 0 4 0 0\n");
    root.write("/proc/2/cgroup", "0::/\n");
    root.write("/proc/30/stat", "30 (my (odd) prog) S 1 30 30 0 -1 4194560 120 0 0 0 1 0 0 0 20 0 1 0 9 0 0\n");
    root.write(
        "/proc/30/cgroup",
        "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-flatpak-org.gnome.Calculator-4121.scope\n");
    root.write("/proc/31/cgroup", "12:pids:/x\n1:name=systemd:/system.slice/cups.service\n");
    std::vector<ProcessReading> readings = {
        {2, 0, 0, 0, "kthreadd"}, {30, 1000, 0, 0, "prog"}, {31, 0, 0, 0, "cupsd"}, {32, 0, 0, 0, "gone"}};
    ProcessReader::fillFromProc(readings, root.path(), 1000);
    EXPECT_TRUE(readings[0].isKernelThread);
    EXPECT_EQ(readings[0].controlGroup, "/");
    EXPECT_FALSE(readings[1].isKernelThread);  // a name with ")" inside does not shift the fields
    EXPECT_EQ(readings[1].controlGroup,
              "/user.slice/user-1000.slice/user@1000.service/app.slice/app-flatpak-org.gnome.Calculator-4121.scope");
    EXPECT_EQ(readings[2].controlGroup, "/system.slice/cups.service");  // the systemd hierarchy of cgroup v1
    EXPECT_FALSE(readings[3].isKernelThread);
    EXPECT_EQ(readings[3].controlGroup, std::nullopt);
    EXPECT_FALSE(ProcessReader::isKernelThreadStat("garbage"));
    EXPECT_FALSE(ProcessReader::isKernelThreadStat("5 (x) S 1 2"));
}

TEST(ProcessReader, KeepsPsFiguresWhereProcIsNotAllowed) {
    // As another user, the first process's exe link and memory map may not be read: the reading
    // keeps what ps said.
    EXPECT_EQ(support::testing::exitCodeAsNobody([&]() -> int {
                  std::vector<ProcessReading> readings = {{1, 65534, 0, 777 * 1024, "init"}};
                  ProcessReader::fillFromProc(readings, "/", 65534);
                  ProcessReading expected{1, 65534, 0, 777 * 1024, "init"};
                  expected.controlGroup = readings[0].controlGroup;  // readable by anyone
                  return readings[0] == expected ? 0 : 1;
              }),
              0);
}

TEST(ProcessReader, ReadsAListingFromTheTool) {
    FixtureRoot root;
    ProcessReader::Options options;
    options.fillFromProc = false;
    struct Case {
        const char* name;
        std::string body;
        std::optional<std::size_t> count;
    };
    const std::vector<Case> cases = {
        {"a listing", "printf '  1 0 0:01.00 100 /sbin/init\\n  2 0 0:00.00 0 (kthreadd)\\n 30 501 1:00 2000 zsh\\n'",
         2},
        {"no usable line", "echo junk", 0},
        {"exit status 1", "echo '1 0 0 1 x'; exit 1", std::nullopt},
        {"ended by a signal", "echo '1 0 0 1 x'; kill -9 $$", std::nullopt},
        {"more than 16 MiB", "exec yes '1 0 0 1 a line that repeats for ever'", std::nullopt},
        {"the arguments are the listing's",
         "[ \"$1\" = -axww ] && [ \"$2\" = -o ] && [ \"$3\" = pid=,uid=,time=,rss=,comm= ] && [ $# = 3 ] && "
         "echo '5 0 0 1 ok'",
         1},
    };
    for (const auto& c : cases) {
        options.executable = root.script("/ps", c.body);
        const auto readings = ProcessReader::read(options);
        ASSERT_EQ(readings.has_value(), c.count.has_value()) << c.name;
        if (readings) {
            EXPECT_EQ(readings->size(), *c.count) << c.name;
        }
    }
    options.executable = root.path() + "/missing";
    EXPECT_FALSE(ProcessReader::read(options)) << "a tool that cannot be started";
}

TEST(ProcessReader, AListingReadsTheOwnUsersFootprintsUnlessToldNot) {
    FixtureRoot root;
    root.write("/proc/40/smaps_rollup", "Private_Dirty: 3000 kB\n");
    ProcessReader::Options options;
    options.root = root.path();
    options.ownUser = 1000;
    options.executable = root.script("/ps", "echo '40 1000 0:01 100 tool'");
    for (const bool footprints : {true, false}) {
        SCOPED_TRACE(footprints);
        options.readsFootprints = footprints;
        const auto readings = ProcessReader::read(options);
        ASSERT_TRUE(readings);
        ASSERT_EQ(readings->size(), 1u);
        EXPECT_EQ(readings->front().memory, footprints ? 3000u * 1024 : 100u * 1024);
    }
}

TEST(ProcessReader, StopsAListingThatOutlastsItsTimeOut) {
    FixtureRoot root;
    support::ManualClock clock;
    ProcessReader::Options options;
    options.fillFromProc = false;
    options.clock = &clock;
    options.executable = root.script("/ps", "echo $$ > '" + root.path() + "/pid'; exec sleep 1000");

    std::optional<std::optional<std::vector<ProcessReading>>> result;
    std::error_code ignored;
    std::thread reader([&] { result = ProcessReader::read(options); });
    ASSERT_TRUE(clock.awaitWaiters(1));
    // The tool has started once it wrote its process id (an event, waited for with a bound).
    const auto pidText = root.path() + "/pid";
    const auto started = [&] {
        const auto size = std::filesystem::file_size(pidText, ignored);
        return !ignored && size >= 2;
    };
    for (int i = 0; i < 20000 && !started(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    clock.advance(4.9);
    EXPECT_EQ(clock.waiterCount(), 1u) << "not yet";
    clock.advance(0.2);
    reader.join();
    ASSERT_TRUE(result);
    EXPECT_FALSE(*result);
    // The hung tool was killed and reaped: its process id is gone.
    std::ifstream in(pidText);
    pid_t pid = 0;
    in >> pid;
    ASSERT_GT(pid, 0);
    EXPECT_NE(::kill(pid, 0), 0);
}

TEST(ProcessReader, StopsWhenTheCallerStops) {
    FixtureRoot root;
    support::ManualClock clock;
    ProcessReader::Options options;
    options.fillFromProc = false;
    options.clock = &clock;
    options.executable = root.script("/ps", "exec sleep 1000");
    std::stop_source stop;
    std::optional<std::optional<std::vector<ProcessReading>>> result;
    std::thread reader([&] { result = ProcessReader::read(options, stop.get_token()); });
    ASSERT_TRUE(clock.awaitWaiters(1));
    stop.request_stop();
    reader.join();
    ASSERT_TRUE(result);
    EXPECT_FALSE(*result);
}
