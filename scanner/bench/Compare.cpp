// Compares the scanner with the standard tools and with the minimal walk on the same trees in
// one run, warm cache: wall time (best of several runs), CPU time and peak memory of each
// child process, entries per second, and the scanner's peak memory against its table size.
//   scanner_compare [--runs R] [--bin DIR] PATH...
// DIR holds pardle_scan and scanner_minimal_walk (default: this program's folder).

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

Run best(const std::vector<std::string>& argv, int runs) {
    Run bestRun;
    for (int i = 0; i < runs; ++i) {
        Run r = runOnce(argv);
        if (i == 0 || r.wall < bestRun.wall) bestRun = r;
    }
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
    const std::string scan = bin + "/pardle_scan", minimal = bin + "/scanner_minimal_walk";
    for (const auto& path : paths) {
        runOnce({"du", "-s", path});  // warm the cache
        std::printf("\n%s (best of %d, warm cache)\n\n", path.c_str(), runs);
        std::printf("| program | threads | wall s | entries/s | CPU s | peak MB | peak / table | peak B/node |\n");
        std::printf("|---|---|---|---|---|---|---|---|\n");
        double minimalAt8 = 0, scanAt8 = 0, scanAt1 = 0, scanDefault = 0, du = 0;
        for (std::optional<int> threads : {std::optional<int>(1), std::optional<int>(2), std::optional<int>(5),
                                           std::optional<int>(8), std::optional<int>()}) {
            std::vector<std::string> args{scan, "--json", "--quiet"};
            if (threads) {
                args.push_back("--threads");
                args.push_back(std::to_string(*threads));
            }
            args.push_back(path);
            Run r = best(args, runs);
            auto json = support::json::Json::parse(r.output, nullptr, false);
            if (json.is_discarded() || !json.is_object()) {
                std::printf("| pardle_scan | %s | failed |\n", threads ? std::to_string(*threads).c_str() : "default");
                continue;
            }
            double entries = json["entries"].get<double>();
            double table = json["estimatedByteCount"].get<double>();
            std::printf("| pardle_scan | %s | %.3f | %.0f | %.2f | %.1f | %.2f (limit %.1f MB) | %.1f |\n",
                        threads ? std::to_string(*threads).c_str()
                                : ("default " + std::to_string(json["threads"].get<int>())).c_str(),
                        r.wall, entries / r.wall, r.cpu, r.peakBytes / 1048576.0, r.peakBytes / table,
                        (1.2 * table + 16 * 1048576.0) / 1048576.0, r.peakBytes / entries);
            if (threads == 8) scanAt8 = r.wall;
            if (threads == 1) scanAt1 = r.wall;
            if (!threads) scanDefault = r.wall;
            if (threads) {
                Run m = best({minimal, "--threads", std::to_string(*threads), path}, runs);
                double me = 0;
                std::sscanf(m.output.c_str(), "%lf", &me);
                std::printf("| minimal walk | %d | %.3f | %.0f | %.2f | %.1f | | |\n", *threads, m.wall, me / m.wall,
                            m.cpu, m.peakBytes / 1048576.0);
                if (*threads == 8) minimalAt8 = m.wall;
            }
        }
        Run d = best({"du", "-s", path}, runs);
        std::printf("| du -s | 1 | %.3f | | %.2f | %.1f | | |\n", d.wall, d.cpu, d.peakBytes / 1048576.0);
        du = d.wall;
        std::printf("\n  default vs du -s: %.2f× faster\n", scanDefault > 0 ? du / scanDefault : 0);
        std::printf("  8 threads vs minimal walk: %.2f× its time (target ≤ 1.3×)\n",
                    minimalAt8 > 0 ? scanAt8 / minimalAt8 : 0);
        std::printf("  1 thread vs du -s: %.2f× its time (target ≤ 1.0×)\n", du > 0 ? scanAt1 / du : 0);
    }
    return 0;
}
