// Compares the scanner with the standard tools and with the minimal walk on the same trees in
// one run, warm cache: wall time (best of several runs), CPU time and peak memory of each
// child process at 1, 2, 4, 8, 12 and 16 threads and the default, entries per second, the
// scanner's peak memory against its table size and per entry, and its fixed part (a scan of an
// empty folder) and what each further worker adds. Targets: at most 60 bytes an entry gross and at
// most 1.15 times the minimal walk's time at every thread count.
// Beside the process's wall time, "walk s" is the time each program measures of itself from the
// start of main to the finished walk (best of the runs): it leaves out loading the libraries and
// ending the process, which the minimal walk, with almost no libraries, hardly pays.
// Every program stays on the device of the path (du -x), so "/" measures the whole system disk.
//   scanner_compare [--runs R] [--bin DIR] PATH...
// DIR holds scanner_minimal_walk (default: this program's folder) and DIR/../cli pardle-scan. The load
// average is printed with each table: on a shared machine wall times grow with it.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "support/Json.h"

namespace {

struct Run {
    double wall = 0, cpu = 0;
    double walk = 0;  ///< the program's own time of its walk (best of the runs)
    std::uint64_t peakBytes = 0;
    std::string output;
    int status = 0;
};

Run runOnce(const std::vector<std::string>& argv) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) std::exit(1);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], 1);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 2);
        ::close(pipeFds[0]);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    Run run;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        if (run.output.size() < (1 << 16)) run.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    rusage usage{};
    int status = 0;
    ::wait4(pid, &status, 0, &usage);
    run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpu =
        usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
    run.peakBytes = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
    run.status = status;
    return run;
}

// The program's own time of its walk: "walkSeconds" of the scanner's JSON, the third number of
// the minimal walk's line.
double ownWalkSeconds(const std::string& output) {
    if (!output.empty() && output[0] == '{') {
        auto json = support::json::Json::parse(output, nullptr, false);
        if (json.is_object() && json.contains("walkSeconds")) return json["walkSeconds"].get<double>();
        return 0;
    }
    double entries = 0, allocated = 0, seconds = 0;
    if (std::sscanf(output.c_str(), "%lf %lf %lf", &entries, &allocated, &seconds) == 3) return seconds;
    return 0;
}

Run best(const std::vector<std::string>& argv, int runs) {
    Run bestRun;
    double bestWalk = 0;
    for (int i = 0; i < runs; ++i) {
        Run r = runOnce(argv);
        double walk = ownWalkSeconds(r.output);
        if (walk > 0 && (bestWalk == 0 || walk < bestWalk)) bestWalk = walk;
        if (i == 0 || r.wall < bestRun.wall) bestRun = r;
    }
    bestRun.walk = bestWalk;
    return bestRun;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 3;
    std::string bin;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--runs" && i + 1 < argc)
            runs = std::atoi(argv[++i]);
        else if (a == "--bin" && i + 1 < argc)
            bin = argv[++i];
        else
            paths.push_back(a);
    }
    if (bin.empty()) {
        std::string self = argv[0];
        auto slash = self.rfind('/');
        bin = slash == std::string::npos ? "." : self.substr(0, slash);
    }
    if (paths.empty()) {
        std::fprintf(stderr, "usage: scanner_compare [--runs R] [--bin DIR] PATH...\n");
        return 2;
    }
    const std::string scan = bin + "/../cli/pardle-scan", minimal = bin + "/scanner_minimal_walk";
    // An empty folder, for the scanner's fixed part.
    char emptyPattern[] = "/tmp/pardle-compare-empty-XXXXXX";
    const std::string emptyFolder = ::mkdtemp(emptyPattern) ? std::string(emptyPattern) : std::string();
    for (const auto& path : paths) {
        runOnce({"du", "-sx", path});  // warm the cache
        double load[3] = {0, 0, 0};
        ::getloadavg(load, 3);
        std::printf("\n%s (best of %d, warm cache, load average %.2f %.2f %.2f)\n\n", path.c_str(), runs, load[0],
                    load[1], load[2]);
        std::printf(
            "| program | threads | wall s | walk s | entries/s | CPU s | peak MB | peak / table | peak B/node |\n");
        std::printf("|---|---|---|---|---|---|---|---|---|\n");
        struct Row {
            int threads;
            double scan = 0, minimal = 0, scanWalk = 0, minimalWalk = 0, perEntry = 0, peak = 0;
        };
        std::vector<Row> rows;
        double scanDefault = 0, du = 0, entriesSeen = 0;
        for (std::optional<int> threads :
             {std::optional<int>(1), std::optional<int>(2), std::optional<int>(4), std::optional<int>(8),
              std::optional<int>(12), std::optional<int>(16), std::optional<int>()}) {
            std::vector<std::string> args{scan, "--json", "--quiet"};
            if (threads) {
                args.push_back("--threads");
                args.push_back(std::to_string(*threads));
            }
            args.push_back(path);
            Run r = best(args, runs);
            auto json = support::json::Json::parse(r.output, nullptr, false);
            if (json.is_discarded() || !json.is_object()) {
                std::printf("| pardle-scan | %s | failed |\n", threads ? std::to_string(*threads).c_str() : "default");
                continue;
            }
            double entries = json["entries"].get<double>();
            double table = json["estimatedByteCount"].get<double>();
            entriesSeen = entries;
            std::printf("| pardle-scan | %s | %.3f | %.3f | %.0f | %.2f | %.1f | %.2f (limit %.1f MB) | %.1f |\n",
                        threads ? std::to_string(*threads).c_str()
                                : ("default " + std::to_string(json["threads"].get<int>())).c_str(),
                        r.wall, r.walk, entries / r.wall, r.cpu, r.peakBytes / 1048576.0, r.peakBytes / table,
                        (1.2 * table + 16 * 1048576.0) / 1048576.0, r.peakBytes / entries);
            if (!threads) scanDefault = r.wall;
            if (threads) {
                Run m = best({minimal, "--threads", std::to_string(*threads), path}, runs);
                double me = 0;
                std::sscanf(m.output.c_str(), "%lf", &me);
                std::printf("| minimal walk | %d | %.3f | %.3f | %.0f | %.2f | %.1f | | |\n", *threads, m.wall, m.walk,
                            me / m.wall, m.cpu, m.peakBytes / 1048576.0);
                rows.push_back({*threads, r.wall, m.wall, r.walk, m.walk, r.peakBytes / entries,
                                static_cast<double>(r.peakBytes)});
            }
        }
        Run d = best({"du", "-sx", path}, runs);
        std::printf("| du -sx | 1 | %.3f | | | %.2f | %.1f | | |\n", d.wall, d.cpu, d.peakBytes / 1048576.0);
        du = d.wall;
        std::printf("\n  default vs du -sx: %.2f× faster (target ≥ 2×)\n", scanDefault > 0 ? du / scanDefault : 0);
        for (const auto& row : rows) {
            std::printf(
                "  %2d thread%s: %.1f B/entry gross (target ≤ 60); %.2f× the minimal walk's time, %.2f× its own walk "
                "time (target ≤ 1.15×)\n",
                row.threads, row.threads == 1 ? " " : "s", row.perEntry, row.minimal > 0 ? row.scan / row.minimal : 0,
                row.minimalWalk > 0 ? row.scanWalk / row.minimalWalk : 0);
        }
        // The fixed part (a scan of an empty folder) and what each further worker adds on this tree.
        if (!emptyFolder.empty() && rows.size() >= 2 && entriesSeen > 0) {
            const auto fixedAt = [&](int threads) {
                return best({scan, "--json", "--quiet", "--threads", std::to_string(threads), emptyFolder}, runs)
                    .peakBytes;
            };
            const double fixed1 = static_cast<double>(fixedAt(1)), fixed16 = static_cast<double>(fixedAt(16));
            const Row& first = rows.front();
            const Row& last = rows.back();
            std::printf(
                "  fixed part: %.2f MiB at 1 thread, %.2f MiB at 16 (an empty folder); each further worker adds %.0f "
                "KiB "
                "on this tree; the rest, %.1f B/entry at 1 thread, grows with the entries\n",
                fixed1 / 1048576.0, fixed16 / 1048576.0,
                last.threads > first.threads ? (last.peak - first.peak) / (last.threads - first.threads) / 1024.0 : 0,
                (first.peak - fixed1) / entriesSeen);
        }
    }
    if (!emptyFolder.empty()) ::rmdir(emptyFolder.c_str());
    return 0;
}
