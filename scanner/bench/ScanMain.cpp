// Scans one folder (the home folder by default) and prints what it found: totals, counts,
// issues, duration and entries per second, with progress on standard error while it runs.
//   pardle_scan [--json] [--threads N] [--quiet] [PATH]
// With --json it prints one JSON object (entries, allocated, logical, issues, seconds, ...);
// "walkSeconds" is the time from the start of main (the libraries loaded) to the finished scan,
// which is what the minimal walk times of itself.

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "scanner/DiskScanner.h"
#include "space-accounting/SpaceBreakdown.h"
#include "space-accounting/SpaceText.h"
#include "support/Clock.h"
#include "support/Json.h"

using namespace scanner;

namespace {

// Linux gives ru_maxrss in units of 1024 bytes. It is the peak of the process so far, so it has to
// be read after the work it should cover.
std::uint64_t peakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
}

// User and system time summed over all threads of the process, so with several busy threads it can
// exceed the elapsed time. The microsecond parts are divided by 1e6: 2 s and 500000 µs give 2.5.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

// Returns the exit code, so that main can print the text and leave in one statement.
int usage() {
    std::cerr << "usage: pardle_scan [--json] [--threads N] [--quiet] [PATH]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Taken before the arguments are read, because walkSeconds counts from here.
    const auto mainStarted = std::chrono::steady_clock::now();
    bool json = false, quiet = false;
    std::optional<int> threads;
    std::optional<std::string> path;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--json") {
            json = true;
        } else if (arg == "--quiet") {
            quiet = true;
        } else if (arg == "--threads" && i + 1 < argc) {
            char* end = nullptr;
            long n = std::strtol(argv[++i], &end, 10);
            // Text left after the number, as in "8x", is refused rather than read as 8.
            if (!end || *end != '\0') return usage();
            // Clamped while still a long, so that the narrowing to int cannot change the value:
            // 5000 becomes 1000 and -7 becomes -1.
            threads = static_cast<int>(std::max(-1L, std::min(n, 1000L)));
        } else if (arg == "--help" || arg == "-h") {
            return usage();
        } else if (!path && (arg.empty() || arg[0] != '-' || arg == "-")) {
            path = arg;
        } else {
            return usage();
        }
    }
    if (!path) {
        const char* home = std::getenv("HOME");
        // An empty HOME is treated like an unset one.
        path = home && *home ? home : "/";
    }

    // Without --threads the count stays absent, which is distinct from any number given.
    ScanOptions options{.threadCount = threads, .countsClonesOnce = true};
    auto started = DiskScanner::start(*path, options);
    if (!started) {
        std::cerr << started.error().message() << "\n";
        return 1;
    }
    auto session = *started;
    auto future = session->result();
    auto& clock = support::SystemClock::shared();
    bool showProgress = !quiet && !json;
    if (!quiet) {
        // The time-out doubles as the refresh interval: each 0.25 s without a result prints one
        // progress line, and a scan that is ready sooner prints none.
        while (future.waitFor(clock, support::durationFromSeconds(0.25)) != support::WaitResult::ready) {
            ScanProgress p = session->progress();
            // The carriage return rewrites the same terminal line, and the trailing spaces cover
            // the end of a longer one before it.
            std::fprintf(stderr, "\r%lld entries, %lld folders, %.1f MB, %.1f s   ", (long long)p.entriesFound,
                         (long long)p.directoriesRead, p.allocatedBytesFound / 1e6, p.elapsedSeconds);
            std::fflush(stderr);
        }
        // Prints an empty string padded to 60 columns to blank the progress line, then returns to
        // its start.
        std::fprintf(stderr, "\r%*s\r", 60, "");
    }
    (void)showProgress;
    const ScanOutcome& outcome = future.get();
    // Read before the space of the volume is loaded, so that this later work is not counted as
    // walking.
    const double walkSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - mainStarted).count();
    if (!outcome) {
        std::cerr << outcome.error().message() << "\n";
        return 1;
    }
    const node_model::DiskScan& scan = *outcome;
    const auto& info = scan.info;
    auto root = node_model::NodeID::root;
    std::uint64_t allocated = scan.tree.sizes(root).allocated, logical = scan.tree.sizes(root).logical;
    std::int64_t entries = static_cast<std::int64_t>(scan.tree.count());
    double seconds = info.duration;
    // A duration of 0 gives a rate of 0 instead of a division by zero.
    double rate = seconds > 0 ? entries / seconds : 0;
    // The space of the scanned volume, and how much of it the scan found.
    auto space = space_accounting::SpaceReport::load(info.rootPath);
    std::optional<space_accounting::SpaceBreakdown> breakdown;
    // Filled exactly when space was loaded, so each later use of *breakdown must stay behind the
    // same test of space.
    if (space) breakdown.emplace(*space, &scan);
    if (json) {
        support::json::Json out = support::json::Json::object();
        if (space) {
            out["spaceReport"] = support::json::toJson(*space);
            out["spaceBreakdown"] = support::json::toJson(*breakdown);
        } else {
            // The object holds either spaceReport and spaceBreakdown or spaceError, never both;
            // failing to read the volume does not fail the scan.
            out["spaceError"] = space_accounting::describe(space.error());
        }
        out["root"] = info.rootPath;
        out["entries"] = entries;
        out["allocated"] = allocated;
        out["logical"] = logical;
        out["issues"] = info.issues.size();
        out["seconds"] = seconds;
        out["walkSeconds"] = walkSeconds;
        out["entriesPerSecond"] = rate;
        out["directories"] = info.counts.directories;
        out["files"] = info.counts.files;
        out["symlinks"] = info.counts.symlinks;
        out["others"] = info.counts.others;
        out["hardLinkDuplicates"] = info.counts.hardLinkDuplicates;
        out["threads"] = options.effectiveThreadCount();
        out["estimatedByteCount"] = scan.tree.estimatedByteCount();
        out["peakResidentBytes"] = peakResidentBytes();
        out["cpuSeconds"] = cpuSeconds();
        std::cout << out.dump() << "\n";
        return 0;
    }
    std::printf("Scanned %s\n", info.rootPath.c_str());
    // GB is decimal here: 1073741824 bytes print as 1.07 GB.
    std::printf("  allocated  %llu bytes (%.2f GB)\n", (unsigned long long)allocated, allocated / 1e9);
    std::printf("  logical    %llu bytes (%.2f GB)\n", (unsigned long long)logical, logical / 1e9);
    std::printf("  entries    %lld (root included): %lld folders, %lld files, %lld symlinks, %lld others\n",
                (long long)entries, (long long)info.counts.directories, (long long)info.counts.files,
                (long long)info.counts.symlinks, (long long)info.counts.others);
    std::printf("  hard links counted once: %lld duplicates\n", (long long)info.counts.hardLinkDuplicates);
    std::printf("  issues     %zu\n", info.issues.size());
    std::size_t shown = 0;
    for (const auto& [issue, issuePath] : scan.issuesWithPaths([](const node_model::ScanIssue&) { return true; })) {
        // Only the first ten issues are listed; the count printed above covers them all.
        if (++shown > 10) break;
        // The strings built here live until printf returns, so their c_str() pointers stay valid
        // during the call. Without an error code the suffix is empty.
        std::printf("    %s  %s%s\n", std::string(node_model::toString(issue.reason)).c_str(), issuePath.c_str(),
                    issue.errorCode ? (" (" + std::string(std::strerror(*issue.errorCode)) + ")").c_str() : "");
    }
    std::printf("  duration   %.3f s, %.0f entries per second, %d threads\n", seconds, rate,
                options.effectiveThreadCount());
    if (space) {
        std::fputs(space_accounting::spaceSummary(*space, *breakdown).c_str(), stdout);
    } else {
        std::printf("The space of the volume could not be read: %s\n",
                    space_accounting::describe(space.error()).c_str());
    }
    return 0;
}
