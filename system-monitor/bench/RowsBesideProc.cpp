// The process table's rows beside what /proc says in the same seconds: samples this machine every
// 2 s and, right after each sample, reads the processor time of the given processes from
// /proc/<pid>/stat, their shares of memory from /proc/<pid>/smaps_rollup and /proc/meminfo; prints
// each row's processor share and memory as the table shows them beside those figures.
//   rows_beside_proc [--samples N] ROW-ID=PID[,PID...] ...
// ROW-ID is a row's id as the sampler gives it ("exe:/usr/bin/stress", "family:compiler").
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "system-monitor/LoadCopy.h"
#include "system-monitor/SystemSampler.h"

namespace {

using namespace system_monitor;
using Clock = std::chrono::steady_clock;

// One ROW-ID=PID[,PID...] argument. The figures of all its processes are added up before they are
// set beside the one row with this id.
struct Watched {
    std::string id;
    std::vector<int> pids;
};

/// utime + stime of a process, in clock ticks (0 when it is gone).
double ticksOf(int pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The command name stands in parentheses and may itself hold spaces or ")", so fields are
    // counted only from the last ")".
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    double utime = 0, stime = 0;
    // Index 0 is the state, the third field of the line, so 11 and 12 are fields 14 and 15: utime
    // and stime.
    for (int index = 0; rest >> field; ++index) {
        if (index == 11) utime = std::stod(field);
        if (index == 12) {
            stime = std::stod(field);
            break;
        }
    }
    return utime + stime;
}

/// A "Name:  N kB" figure of a /proc file, in bytes.
double kibField(const std::string& path, const std::string& name) {
    std::ifstream file(path);
    // The colon is part of the match, so "Pss" would not take the line "Pss_Anon:". stod skips the
    // blanks before the number and stops at " kB". A file that can't be opened gives no lines,
    // hence 0.
    for (std::string line; std::getline(file, line);)
        if (line.rfind(name + ":", 0) == 0) return std::stod(line.substr(name.size() + 1)) * 1024;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int samples = 10;
    std::vector<Watched> watched;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--samples" && i + 1 < argc) {
            samples = std::atoi(argv[++i]);
            continue;
        }
        // Split at the last "=", since an id can hold a path with one: "exe:/opt/a=b=12,13" gives
        // the id "exe:/opt/a=b" and the processes 12 and 13.
        const auto equals = argument.rfind('=');
        if (equals == std::string::npos) {
            std::fprintf(stderr, "usage: %s [--samples N] ROW-ID=PID[,PID...] ...\n", argv[0]);
            return 2;
        }
        Watched row{argument.substr(0, equals), {}};
        std::istringstream pids(argument.substr(equals + 1));
        for (std::string pid; std::getline(pids, pid, ',');) row.pids.push_back(std::stoi(pid));
        watched.push_back(std::move(row));
    }
    const double hertz = static_cast<double>(::sysconf(_SC_CLK_TCK));
    SystemSampler sampler;
    const double cores = static_cast<double>(sampler.info().logicalCores);
    const double memTotal = kibField("/proc/meminfo", "MemTotal");
    std::printf("%.0f cores; MemTotal %.0f bytes, shown %s\n", cores, memTotal,
                LoadCopy::bytes(static_cast<std::uint64_t>(memTotal)).c_str());
    std::map<std::string, double> lastTicks;
    Clock::time_point lastRead;
    double worstCpu = 0;
    // One round more than asked: round 0 prints nothing and only leaves the ticks and the instant
    // that round 1 is measured from.
    for (int index = 0; index <= samples; ++index) {
        // Counted from the last reading and not from now, so the time spent on the /proc files and
        // on printing doesn't lengthen the interval.
        if (index > 0) std::this_thread::sleep_until(lastRead + std::chrono::seconds(2));
        const auto sample = sampler.sample(SystemSampler::Parts::all()).get();
        // Taken between the sample and the /proc readings, so that it lies close to both.
        const auto read = Clock::now();
        std::map<std::string, double> ticks;
        for (const auto& row : watched)
            for (const int pid : row.pids) ticks[row.id] += ticksOf(pid);
        // Meaningless in round 0, where lastRead is still the clock's epoch; it is used only from
        // round 1 on.
        const double seconds = std::chrono::duration<double>(read - lastRead).count();
        if (index > 0 && sample.processes) {
            std::uint64_t largest = 0;
            std::string largestId;
            for (const auto& row : *sample.processes)
                if (row.memory > largest) largest = row.memory, largestId = row.id;
            std::printf("sample %d (%.3f s): machine %.1f%%; largest row %s %s (%.1f%% of MemTotal)\n", index, seconds,
                        sample.cpu ? sample.cpu->total * 100 : -1.0, largestId.c_str(),
                        LoadCopy::bytes(largest).c_str(), 100.0 * static_cast<double>(largest) / memTotal);
            for (const auto& row : watched) {
                // Stays null when the sample has no row of this id; the line then shows "-" for
                // the memory and -1 for the figures.
                const ProcessUsage* shown = nullptr;
                for (const auto& candidate : *sample.processes)
                    if (candidate.id == row.id) shown = &candidate;
                // Ticks to seconds, then to a share of all cores together: 80 ticks at 100 per
                // second are 0.8 s, and over 2 s on 4 cores that is 0.8 / 8 = 10 %.
                const double truth = (ticks[row.id] - lastTicks[row.id]) / hertz / (seconds * cores) * 100;
                double share = 0, ownPages = 0;
                for (const int pid : row.pids) {
                    const std::string folder = "/proc/" + std::to_string(pid);
                    // Pss divides a shared page among the processes that map it, so adding up the
                    // row's processes doesn't count it twice. Pages backed by ordinary files are
                    // left out.
                    share += kibField(folder + "/smaps_rollup", "Pss_Anon") +
                             kibField(folder + "/smaps_rollup", "Pss_Shmem");
                    ownPages += kibField(folder + "/status", "RssAnon");
                }
                // In percent like truth, so that the two can be subtracted; -1 marks a missing row
                // or a row without a share.
                const double cpu = shown && shown->cpu ? *shown->cpu * 100 : -1;
                if (shown && std::abs(cpu - truth) > worstCpu) worstCpu = std::abs(cpu - truth);
                std::printf(
                    "  %-34s cpu %6.2f%% (/proc %6.2f%%, off %.2f)  memory %s = %.0f bytes (/proc shares "
                    "%.0f, own pages %.0f)\n",
                    row.id.c_str(), cpu, truth, shown ? std::abs(cpu - truth) : -1.0,
                    shown ? LoadCopy::bytes(shown->memory).c_str() : "-",
                    shown ? static_cast<double>(shown->memory) : -1.0, share, ownPages);
            }
        }
        // Moved only after the rows are printed, as they need both maps. It must be replaced
        // together with lastRead, or ticks and seconds would cover different intervals.
        lastTicks = std::move(ticks);
        lastRead = read;
    }
    std::printf("largest difference of a row's processor share from /proc: %.2f points\n", worstCpu);
    return 0;
}
