// What sampling costs the machine: the sampler takes a sample every 2 s for a minute with about 600
// processes running, while `top -d 2` refreshes beside it over the same minute; both costs are
// given as processor time and as a share of one core.
//
//     sampler_cost [--seconds N] [--processes N] [--agent]
//
// --agent samples as the agent's open panel does (processor, memory and the processes without
// their memory); by default every part is sampled, as the System Monitor page does. Sleeping
// children are started to bring the machine up to the number of processes, and ended at the end.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "system-monitor/SystemSampler.h"

extern char** environ;

namespace {

using namespace system_monitor;
using Parts = SystemSampler::Parts;

double seconds(const timeval& time) {
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

double ownProcessorSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::size_t processCount() {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos) ++count;
    }
    return count;
}

pid_t spawn(std::vector<std::string> arguments, bool quiet) {
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    if (quiet) ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    return failed == 0 ? pid : -1;
}

}  // namespace

int main(int argc, char** argv) {
    int duration = 60;
    std::size_t wanted = 600;
    bool agent = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            duration = std::max(2, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--processes") == 0 && i + 1 < argc) {
            wanted = static_cast<std::size_t>(std::max(1, std::atoi(argv[++i])));
        } else if (std::strcmp(argv[i], "--agent") == 0) {
            agent = true;
        } else {
            std::fprintf(stderr, "usage: sampler_cost [--seconds N] [--processes N] [--agent]\n");
            return 2;
        }
    }

    std::vector<pid_t> sleepers;
    while (processCount() + 1 < wanted) {  // top is one more
        const pid_t pid = spawn({"sleep", "3600"}, false);
        if (pid < 0) break;
        sleepers.push_back(pid);
        if (sleepers.size() % 100 == 0 && processCount() + 1 >= wanted) break;
    }

    SystemSampler::Environment environment;
    environment.processReader.readsMemory = !agent;
    SystemSampler sampler(environment);
    const Parts parts = agent ? Parts::of({Parts::cpu(), Parts::memory(), Parts::processes()}) : Parts::all();
    // The first sample reads every process's facts and the desktop's applications once.
    (void)sampler.sample(parts).get();

    const int rounds = duration / 2;
    const pid_t top = spawn({"top", "-b", "-d", "2", "-n", std::to_string(rounds + 1)}, true);
    const double before = ownProcessorSeconds();
    const auto start = std::chrono::steady_clock::now();
    std::size_t rows = 0;
    std::size_t processes = 0;
    double longest = 0;
    for (int round = 0; round < rounds; ++round) {
        std::this_thread::sleep_until(start + std::chrono::seconds(2 * round));
        const auto began = std::chrono::steady_clock::now();
        const auto sample = sampler.sample(parts).get();
        longest = std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
        rows = sample.processes ? sample.processes->size() : 0;
        processes = 0;
        if (sample.processes)
            for (const auto& row : *sample.processes) processes += static_cast<std::size_t>(row.processCount);
    }
    std::this_thread::sleep_until(start + std::chrono::seconds(2 * rounds));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double used = ownProcessorSeconds() - before;

    double topUsed = -1;
    if (top > 0) {
        int status = 0;
        rusage usage{};
        if (::wait4(top, &status, 0, &usage) == top) topUsed = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }
    for (const pid_t pid : sleepers) ::kill(pid, SIGKILL);
    for (const pid_t pid : sleepers) ::waitpid(pid, nullptr, 0);

    std::printf("%s, %d samples every 2 s over %.1f s, %zu processes in %zu rows\n",
                agent ? "the agent's open panel (processor, memory, processes without memory)"
                      : "the System Monitor page (every part)",
                rounds, wall, processes, rows);
    std::printf("sampler:  %7.1f ms of processor time, %5.2f %% of one core (longest sample %.1f ms)\n", used * 1000,
                100 * used / wall, longest * 1000);
    if (topUsed >= 0) {
        std::printf("top -d 2: %7.1f ms of processor time, %5.2f %% of one core\n", topUsed * 1000,
                    100 * topUsed / wall);
    } else {
        std::printf("top -d 2: not run (is procps installed?)\n");
    }
    return 0;
}
