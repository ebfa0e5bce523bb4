#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>

#include "support/testing/AsNobody.h"
#include "support/testing/SleepingChild.h"
#include "system-monitor/ProcessReader.h"
#include "system-monitor/tests/Fixture.h"

using namespace system_monitor;
using system_monitor_tests::FixtureRoot;
using system_monitor_tests::ProcessFiles;
using system_monitor_tests::rollupText;

namespace {

const ProcessReading* find(const std::optional<std::vector<ProcessReading>>& readings, std::int32_t pid) {
    if (!readings) return nullptr;
    for (const auto& reading : *readings)
        if (reading.pid == pid) return &reading;
    return nullptr;
}

ProcessReader::Options fixtureOptions(const FixtureRoot& root) {
    ProcessReader::Options options;
    options.root = root.path();
    options.ticksPerSecond = 100;
    options.pageSize = 4096;
    return options;
}

}  // namespace

TEST(ProcessReader, ParsesStatFiles) {
    // The texts stay for the test's length: a parsed name is a view into its text.
    std::vector<std::unique_ptr<std::string>> texts;
    const auto stat = [&](std::string text) {
        texts.push_back(std::make_unique<std::string>(std::move(text)));
        return ProcessReader::parseStat(*texts.back());
    };
    const auto line = system_monitor_tests::statLine;

    const std::string plain = line({.pid = 42, .comm = "bash", .ticks = 301, .start = 9000, .residentPages = 77});
    const auto parsed = ProcessReader::parseStat(plain);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->pid, 42);
    EXPECT_EQ(parsed->comm, "bash");
    EXPECT_EQ(parsed->state, 'S');
    EXPECT_EQ(parsed->cpuTicks, 301u) << "utime + stime";
    EXPECT_EQ(parsed->startTime, 9000u);
    EXPECT_EQ(parsed->residentPages, 77u);
    EXPECT_FALSE(parsed->isKernelThread());
    EXPECT_FALSE(parsed->hasEnded());

    // A name may hold spaces and parentheses: the fields begin after the last ")".
    const auto odd = stat(line({.pid = 7, .comm = "my (odd) prog) x", .ticks = 4}));
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->comm, "my (odd) prog) x");
    EXPECT_EQ(odd->cpuTicks, 4u);

    EXPECT_TRUE(stat(line({.pid = 2, .comm = "kthreadd", .kernelThread = true}))->isKernelThread());
    EXPECT_TRUE(stat(line({.pid = 9, .comm = "defunct", .state = 'Z'}))->hasEnded());
    EXPECT_EQ(stat("5 (x) S 1 2 3 0 -1 0 0 0 0 0 10 5 0 0 20 0 1 0 77 100 -3\n")->residentPages, 0u)
        << "a negative size reads as none";

    for (const std::string bad :
         {"", "garbage", "5 (x) S 1 2", "0 (x) S 1 1 1 0 -1 0 0 0 0 0 1 1 0 0 20 0 1 0 7 1 1",
          "x (y) S 1 1 1 0 -1 0 0 0 0 0 1 1 0 0 20 0 1 0 7 1 1", "5 (x) SS 1 1 1 0 -1 0 0 0 0 0 1 1 0 0 20 0 1 0 7 1 1",
          "5 (x) S 1 1 1 0 -1 0 0 0 0 0 a 1 0 0 20 0 1 0 7 1 1", "5 x) S 1 1 1 0 -1 0 0 0 0 0 1 1 0 0 20 0 1 0 7 1 1"})
        EXPECT_FALSE(stat(bad)) << bad;
}

TEST(ProcessReader, ReadsTheSmallerFiles) {
    EXPECT_EQ(ProcessReader::ownResidentPages("5000 1200 300 10 0 900 0\n"), 900u);
    EXPECT_EQ(ProcessReader::ownResidentPages("5000 100 300 10 0 900 0\n"), 0u) << "never below 0";
    EXPECT_FALSE(ProcessReader::ownResidentPages(""));
    EXPECT_FALSE(ProcessReader::ownResidentPages("5000 x 300"));

    // The share: the anonymous and shared-memory parts of the proportional set size, not its files.
    EXPECT_EQ(ProcessReader::proportionalShare(rollupText(9000, 300, 4000, 20)), 320u * 1024);
    EXPECT_EQ(ProcessReader::proportionalShare("Rss: 10 kB\nPss: 4 kB\n"), std::nullopt)
        << "a kernel that does not split it";
    EXPECT_EQ(ProcessReader::proportionalShare("Pss_Anon: 4 kB\nPss_Shmem: x kB\n"), std::nullopt);
    EXPECT_EQ(ProcessReader::proportionalShare("Pss_Anon: 4 MB\nPss_Shmem: 0 kB\n"), std::nullopt);
    EXPECT_EQ(ProcessReader::proportionalShare("Pss_Anon: 4 kB\nPss_Shmem: 0 kB\n"), 4096u);

    EXPECT_EQ(ProcessReader::effectiveUser("Name:\tx\nUmask:\t0022\nUid:\t1000\t0\t0\t0\nGid:\t5\n"), 0u);
    EXPECT_FALSE(ProcessReader::effectiveUser("Name:\tx\n"));
    EXPECT_FALSE(ProcessReader::effectiveUser("Uid:\t1000\n"));

    struct Case {
        std::string cmdline;
        std::string comm;
        std::optional<std::string> expected;
    };
    const std::vector<Case> commands = {
        {std::string("/usr/sbin/cron\0-f\0", 18), "cron", "/usr/sbin/cron"},
        {std::string("/usr/lib/gnome-settings-daemon/gsd-housekeeping\0", 49), "gsd-housekeepin",
         "/usr/lib/gnome-settings-daemon/gsd-housekeeping"},
        {std::string("python3\0/usr/bin/tool\0", 22), "python3.11", "python3"},
        {"sshd: alice [priv]", "sshd", "sshd"},
        {"postgres: checkpointer ", "postgres", "postgres"},
        {std::string("/usr/bin/other\0", 15), "cron", std::nullopt},
        {"", "cron", std::nullopt},
        {"x", "", std::nullopt},
    };
    for (const auto& c : commands)
        EXPECT_EQ(ProcessReader::commandPath(c.cmdline, c.comm), c.expected) << c.cmdline << " / " << c.comm;

    EXPECT_EQ(ProcessReader::executablePath("/opt/tool/run (deleted)"), "/opt/tool/run");
    EXPECT_EQ(ProcessReader::executablePath("/usr/bin/x"), "/usr/bin/x");
    EXPECT_FALSE(ProcessReader::executablePath("relative"));
    EXPECT_FALSE(ProcessReader::executablePath(""));

    EXPECT_EQ(ProcessReader::controlGroupOf("0::/user.slice/app.slice/app-flatpak-org.gnome.Calculator-41.scope\n"),
              "/user.slice/app.slice/app-flatpak-org.gnome.Calculator-41.scope");
    EXPECT_EQ(ProcessReader::controlGroupOf("12:pids:/x\n1:name=systemd:/system.slice/cups.service\n"),
              "/system.slice/cups.service")
        << "the systemd hierarchy of cgroup v1";
    EXPECT_EQ(ProcessReader::controlGroupOf("12:pids:/x\n"), std::nullopt);
}

TEST(ProcessReader, NameIsTheLastComponentOrTheKernelsName) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/Applications/Some App.app/Contents/MacOS/Some App", "Some App"},
        {"WindowServer", "WindowServer"},
        {"/usr/bin/", "bin"},
        {"///", "///"},
        {"", ""},
    };
    for (const auto& [path, name] : cases) EXPECT_EQ((ProcessReading{1, 0, 0, 0, path}.name()), name) << path;
    ProcessReading worker{9, 0, 0, 0, "kworker/u16:3-events"};
    worker.processName = "kworker/u16:3-events";
    EXPECT_EQ(worker.name(), "kworker/u16:3-events");
}

// A fixture machine's processes: programs, threads of the kernel, a zombie, another user's process
// whose program cannot be read, and one that ends between the listing and its reading.
TEST(ProcessReader, ReadsAFixtureTree) {
    FixtureRoot root;
    root.process({.pid = 1,
                  .comm = "systemd",
                  .ticks = 250,
                  .uid = 0,
                  .exe = "/usr/lib/systemd/systemd",
                  .cmdline = std::string("/sbin/init\0", 11),
                  .residentPages = 3000,
                  .cgroup = "0::/init.scope\n"});
    root.process({.pid = 2, .comm = "kthreadd", .ticks = 3, .uid = 0, .kernelThread = true});
    root.process({.pid = 40, .comm = "kworker/0:1-events", .ticks = 5000, .start = 20, .uid = 0, .kernelThread = true});
    // No flag, but neither a program nor a command line: a thread of the kernel all the same.
    root.process({.pid = 41, .comm = "kthread-old", .ticks = 1, .uid = 0, .parent = 2});
    // Neither either, but a child of a shell: a process on its way out, not the kernel's.
    root.process({.pid = 305, .comm = "bash", .ticks = 2, .uid = 1000});
    // A program run from memory: named by its command line.
    root.process({.pid = 306,
                  .comm = "runc:[2:INIT]",
                  .ticks = 1,
                  .exe = "/memfd:sealed-91173221a7ea (deleted)",
                  .cmdline = std::string("/usr/bin/runc\0init\0", 19)});
    root.process({.pid = 300,
                  .comm = "gnome-text-edit",
                  .ticks = 1234,
                  .start = 800,
                  .exe = "/usr/bin/gnome-text-editor (deleted)",
                  .cmdline = std::string("gnome-text-editor\0", 18),
                  .residentPages = 9000,
                  .statm = "50000 9000 6000 10 0 4000 0\n",
                  .cgroup = "0::/user.slice/user-1000.slice/user@1000.service/app.slice/"
                            "app-gnome-org.gnome.TextEditor-4121.scope\n"});
    root.process({.pid = 301,
                  .comm = "cupsd",
                  .ticks = 10,
                  .uid = 7,
                  .cmdline = std::string("/usr/sbin/cupsd\0-l\0", 19),
                  .residentPages = 500,
                  .statm = "1 1 1 1 1 1 1\n"});
    root.process({.pid = 302, .comm = "zombie", .ticks = 10, .state = 'Z'});
    root.process({.pid = 303, .comm = "title", .ticks = 1, .uid = 7, .cmdline = "a new title", .residentPages = 1});
    root.folder("/proc/304");  // ended: its folder is there, its files are not

    ProcessReader reader(fixtureOptions(root));
    const auto readings = reader.read();
    ASSERT_TRUE(readings);
    std::vector<std::int32_t> pids;
    for (const auto& reading : *readings) pids.push_back(reading.pid);
    EXPECT_EQ(pids, (std::vector<std::int32_t>{1, 2, 40, 41, 300, 301, 303, 305, 306})) << "no zombie, nothing ended";

    const auto* init = find(readings, 1);
    EXPECT_EQ(init->path, "/usr/lib/systemd/systemd") << "the program, not its command line";
    EXPECT_EQ(init->name(), "systemd");
    EXPECT_EQ(init->uid, 0u);
    EXPECT_EQ(init->cpuTime, 2.5);
    EXPECT_EQ(init->memory, 3000u * 4096) << "no statm: its resident size";
    EXPECT_FALSE(init->memoryIsShare);
    EXPECT_EQ(init->controlGroup, "/init.scope");
    EXPECT_FALSE(init->isKernelThread);

    for (const std::int32_t pid : {2, 40, 41}) {
        const auto* thread = find(readings, pid);
        EXPECT_TRUE(thread->isKernelThread) << pid;
        EXPECT_EQ(thread->memory, 0u) << pid;
    }
    EXPECT_EQ(find(readings, 40)->name(), "kworker/0:1-events") << "the kernel's whole name";
    EXPECT_FALSE(find(readings, 305)->isKernelThread) << "a process on its way out";
    EXPECT_EQ(find(readings, 305)->name(), "bash");
    EXPECT_EQ(find(readings, 306)->path, "/usr/bin/runc") << "not the memory file";
    EXPECT_EQ(find(readings, 40)->startTime, 20u);

    const auto* editor = find(readings, 300);
    EXPECT_EQ(editor->path, "/usr/bin/gnome-text-editor") << "not the kernel's name cut to 15 bytes";
    EXPECT_EQ(editor->name(), "gnome-text-editor");
    EXPECT_EQ(editor->uid, 1000u);
    EXPECT_EQ(editor->memory, 3000u * 4096) << "runs alone: its resident pages less those of files";
    EXPECT_TRUE(editor->memoryIsShare);
    EXPECT_EQ(editor->cpuTime, 12.34);
    EXPECT_EQ(editor->startTime, 800u);

    EXPECT_EQ(find(readings, 301)->path, "/usr/sbin/cupsd") << "no exe link: the command line's program";
    EXPECT_EQ(find(readings, 301)->memory, 0u) << "another user's, from its statm";
    EXPECT_EQ(find(readings, 303)->path, "title") << "a command line that names another program: the kernel's name";

    // Without memory of its own, the own user's processes have their resident size too.
    auto options = fixtureOptions(root);
    options.readsMemory = false;
    ProcessReader residentOnly(options);
    EXPECT_EQ(find(residentOnly.read(), 300)->memory, 9000u * 4096);

    EXPECT_FALSE(ProcessReader(ProcessReader::Options{.root = root.path() + "/nowhere"}).read())
        << "no process folders";
}

// Memory is each process's share: three copies of a compiler that share the pages of the process
// they were forked from count those pages once between them, where their own pages would count
// them three times. Between the reads of its share a process's figure follows its own pages; the
// share is read again every `memoryRefresh` readings; a reading works out shares for no more than
// its budget of memory; a process whose share cannot be read has its own pages.
TEST(ProcessReader, MemoryIsEachProcesssShareWithinABudgetOfReads) {
    FixtureRoot root;
    constexpr std::uint64_t MiB = 1024 * 1024;
    // 300 MiB resident each, nearly all of it the same pages; 100 MiB each as their shares.
    const auto compiler = [](std::int32_t pid, std::uint64_t shareMiB, std::uint64_t residentPages = 76800) {
        return ProcessFiles{.pid = pid,
                            .comm = "cc1",
                            .exe = "/usr/lib/gcc/x86_64-linux-gnu/12/cc1",
                            .residentPages = residentPages,
                            .statm = "90000 " + std::to_string(residentPages) + " 1000 10 0 80000 0\n",
                            .smapsRollup = rollupText(residentPages * 4, shareMiB * 1024 - 2048, 1000, 2048)};
    };
    for (const std::int32_t pid : {70, 71, 72}) root.process(compiler(pid, 100));
    // Two copies of a service, one whose share cannot be read (a folder stands where its file would
    // be); and a program that runs alone, whose own pages are its share.
    for (const std::int32_t pid : {73, 74})
        root.process({.pid = pid,
                      .comm = "other",
                      .uid = 0,
                      .exe = "/usr/sbin/other",
                      .residentPages = 500,
                      .statm = "600 500 100 1 0 400 0\n",
                      .smapsRollup = rollupText(2000, 300, 1000, 0)});
    root.remove("/proc/73/smaps_rollup");
    root.folder("/proc/73/smaps_rollup");
    root.process({.pid = 75,
                  .comm = "alone",
                  .exe = "/usr/bin/alone",
                  .residentPages = 900,
                  .statm = "1000 900 100 1 0 800 0\n",
                  .smapsRollup = "not read\n"});
    auto options = fixtureOptions(root);
    options.shareBudget = 4096 * MiB;
    ProcessReader reader(options);
    auto readings = reader.read();
    std::uint64_t compilers = 0;
    for (const std::int32_t pid : {70, 71, 72}) {
        ASSERT_TRUE(find(readings, pid));
        EXPECT_EQ(find(readings, pid)->memory, 100 * MiB) << pid;
        EXPECT_TRUE(find(readings, pid)->memoryIsShare) << pid;
        compilers += find(readings, pid)->memory;
    }
    EXPECT_EQ(compilers, 300 * MiB) << "the shared pages once, not 3 x 296 MiB";
    EXPECT_EQ(find(readings, 73)->memory, 400u * 4096) << "its own pages";
    EXPECT_FALSE(find(readings, 73)->memoryIsShare);
    EXPECT_EQ(find(readings, 74)->memory, 300u * 1024);
    EXPECT_TRUE(find(readings, 74)->memoryIsShare);
    EXPECT_EQ(find(readings, 75)->memory, 800u * 4096) << "alone: its own pages";
    EXPECT_TRUE(find(readings, 75)->memoryIsShare);

    // One took 1000 pages of its own; a sharer ended, so another's share grew while its size
    // stayed. The first follows its own pages at once; the second is read again in its turn.
    root.process(compiler(70, 150));
    auto grown = compiler(71, 100, 77800);
    grown.statm = "90000 77800 1000 10 0 80000 0\n";
    grown.smapsRollup = rollupText(77800 * 4, 100 * 1024 - 2048, 1000, 2048);  // not read again yet
    root.process(grown);
    readings = reader.read();
    EXPECT_EQ(find(readings, 70)->memory, 100 * MiB) << "not yet";
    EXPECT_EQ(find(readings, 71)->memory, 100 * MiB + 1000 * 4096) << "its share and the pages it took";
    EXPECT_TRUE(find(readings, 71)->memoryIsShare);
    int refreshed = 0;
    while (find(readings, 70)->memory != 150 * MiB && refreshed < 100) readings = reader.read(), ++refreshed;
    EXPECT_EQ(find(readings, 70)->memory, 150 * MiB);
    EXPECT_EQ(refreshed + 1, static_cast<int>(ProcessReader::memoryRefresh)) << "read again after its readings";

    // A budget of one compiler's size: their shares come one reading after another, their own
    // pages standing in meanwhile.
    options.shareBudget = 300 * MiB;
    ProcessReader budgeted(options);
    for (int reading = 1; reading <= 3; ++reading) {
        SCOPED_TRACE(reading);
        readings = budgeted.read();
        int shares = 0;
        for (const std::int32_t pid : {70, 71, 72}) {
            const auto* process = find(readings, pid);
            shares += process->memoryIsShare ? 1 : 0;
            if (!process->memoryIsShare) {
                EXPECT_EQ(process->memory, (pid == 71 ? 76800u : 75800u) * 4096) << pid << ": its own pages";
            }
        }
        EXPECT_EQ(shares, reading);
    }

    // A caller that shows no memory of processes reads none: their resident sizes.
    options.readsMemory = false;
    ProcessReader residentOnly(options);
    readings = residentOnly.read();
    EXPECT_EQ(find(readings, 72)->memory, 76800u * 4096);
    EXPECT_FALSE(find(readings, 72)->memoryIsShare);
}

// What does not change while a process runs one program is read twice, then kept; a new program (its
// name changes) or a new process on the same id (it starts later) is read afresh.
TEST(ProcessReader, KeepsAProcesssFactsWhileItRunsOneProgram) {
    FixtureRoot root;
    ProcessFiles tool{.pid = 50,
                      .comm = "tool",
                      .ticks = 1,
                      .start = 100,
                      .exe = "/opt/first/tool",
                      .cgroup = "0::/user.slice/a.scope\n"};
    root.process(tool);
    ProcessReader reader(fixtureOptions(root));
    EXPECT_EQ(find(reader.read(), 50)->controlGroup, "/user.slice/a.scope");

    // Moved into an application's scope right after it started: the second reading sees it.
    tool.cgroup = "0::/user.slice/app.slice/app-gnome-tool-7.scope\n";
    tool.ticks = 2;
    root.process(tool);
    EXPECT_EQ(find(reader.read(), 50)->controlGroup, "/user.slice/app.slice/app-gnome-tool-7.scope");

    // Settled: a third change is not read while the name stays.
    tool.exe = "/opt/second/tool";
    tool.cgroup = "0::/elsewhere\n";
    root.process(tool);
    const auto kept = reader.read();
    EXPECT_EQ(find(kept, 50)->path, "/opt/first/tool");
    EXPECT_EQ(find(kept, 50)->cpuTime, 0.02) << "the processor time is read every time";

    // It runs another program: the kernel's name changes.
    tool.comm = "other";
    tool.exe = "/usr/bin/other";
    root.process(tool);
    EXPECT_EQ(find(reader.read(), 50)->path, "/usr/bin/other");

    // Another process took the id: read afresh.
    root.process({.pid = 50, .comm = "other", .ticks = 1, .start = 900, .exe = "/usr/bin/third"});
    EXPECT_EQ(find(reader.read(), 50)->path, "/usr/bin/third");
    EXPECT_EQ(reader.knownCount(), 1u) << "only the processes of the last reading are kept";
    reader.forget();
    EXPECT_EQ(reader.knownCount(), 0u);
}

// The processes' files are kept open to be read again, as many as the limit allows, and closed with
// their processes.
TEST(ProcessReader, KeepsFilesOpenWithinItsLimit) {
    FixtureRoot root;
    for (int pid = 10; pid < 20; ++pid) root.process({.pid = pid, .comm = "p", .exe = "/usr/bin/p"});
    auto options = fixtureOptions(root);
    options.openFiles = 6;
    ProcessReader reader(options);
    ASSERT_EQ(reader.read()->size(), 10u);
    EXPECT_EQ(reader.openFileCount(), 6u);
    for (int pid = 10; pid < 16; ++pid) root.remove("/proc/" + std::to_string(pid));
    ASSERT_EQ(reader.read()->size(), 4u);
    EXPECT_EQ(reader.openFileCount(), 4u) << "the gone processes' files closed, the others kept";
    // A file kept open reads what the process says now.
    root.process({.pid = 19, .comm = "p", .ticks = 700, .exe = "/usr/bin/p"});
    EXPECT_EQ(find(reader.read(), 19)->cpuTime, 7.0);

    // This machine: every process's file is read again from the one kept open.
    ProcessReader machine;
    const auto first = machine.read();
    ASSERT_TRUE(first);
    EXPECT_GT(machine.openFileCount(), 0u);
    EXPECT_LE(machine.openFileCount(), first->size());
    const auto second = machine.read();
    ASSERT_TRUE(second);
    EXPECT_LE(machine.openFileCount(), second->size());
}

// The machine itself: a program with a name longer than the kernel keeps is read by its whole
// name, for its own user from its executable and, for another user, from its command line.
TEST(ProcessReader, ReadsThisMachinesProcessesByTheirWholeNames) {
    support::testing::TempFolder folder;
    const std::string program = folder.path() + "/a-program-with-a-long-name";
    std::filesystem::copy_file(support::testing::sleepProgram(), program);
    std::filesystem::permissions(program, std::filesystem::perms::owner_all | std::filesystem::perms::group_exec |
                                              std::filesystem::perms::others_exec |
                                              std::filesystem::perms::others_read);
    std::filesystem::permissions(folder.path(), std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    // posix_spawn returns once the child runs the program.
    pid_t child = -1;
    std::string seconds = "300";
    char* argv[] = {const_cast<char*>(program.c_str()), seconds.data(), nullptr};
    ASSERT_EQ(::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv, environ), 0);

    // This process has used a twentieth of a second of processor time of its own (a test run on
    // its own may have used less than one of the kernel's ticks); what is read lies between the
    // times the C library counts before and after the read, give or take a tick.
    for (volatile std::uint64_t spin = 0; std::clock() < CLOCKS_PER_SEC / 20;) spin = spin + 1;
    const double before = static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
    ProcessReader reader;
    const auto readings = reader.read();
    const double after = static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
    ASSERT_TRUE(readings);
    EXPECT_GT(readings->size(), 2u);
    const auto* self = find(readings, ::getpid());
    ASSERT_TRUE(self);
    EXPECT_EQ(self->path, std::filesystem::read_symlink("/proc/self/exe").string());
    EXPECT_GE(self->cpuTime, before - 0.02);
    EXPECT_LE(self->cpuTime, after + 0.02);
    EXPECT_GT(self->memory, 0u);
    const auto* sleeper = find(readings, child);
    ASSERT_TRUE(sleeper);
    EXPECT_EQ(sleeper->name(), "a-program-with-a-long-name");
    bool kernel = false;
    for (const auto& reading : *readings) kernel = kernel || reading.isKernelThread;
    EXPECT_TRUE(kernel) << "the kernel's threads are among the processes";

    // Another user cannot read the program of a root process: its command line names it.
    EXPECT_EQ(support::testing::exitCodeAsNobody([&]() -> int {
                  ProcessReader asNobody;
                  const auto readings = asNobody.read();
                  const auto* seen = find(readings, child);
                  if (!seen) return 1;
                  return seen->path == program ? 0 : 2;
              }),
              0);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}
