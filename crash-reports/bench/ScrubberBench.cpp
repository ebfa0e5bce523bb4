// The scrubber on a line of about 1 KB holding paths, names and file names. Bar: 100 us.
// Measured 2026-12-16 on the shared 8-core machine (load ~17): 78 us, 55 us without names.
#include <benchmark/benchmark.h>

#include "crash-reports/ReportScrubber.h"

namespace {

void BM_ScrubOneKilobyteLine(benchmark::State& state) {
    const crash_reports::ReportScrubber scrubber("/opt/Pardle.app", {"Robin Sample", "robin"},
                                                 {"robins-laptop", "robins-laptop.local"});
    std::string line;
    while (line.size() < 1000) {
        line +=
            "loaded /usr/lib/x86_64-linux-gnu/libQt6Core.so.6 for Robin Sample on robins-laptop, "
            "opened report.pdf and \u201CPlan\u201D; ";
    }
    line += "then /home/robin/secret.txt";
    for (auto _ : state) benchmark::DoNotOptimize(scrubber.scrub(std::string_view(line)));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_ScrubOneKilobyteLine)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {
void BM_ScrubNoNames(benchmark::State& state) {
    const crash_reports::ReportScrubber scrubber("/opt/Pardle.app", {}, {});
    std::string line;
    while (line.size() < 1000) {
        line +=
            "loaded /usr/lib/x86_64-linux-gnu/libQt6Core.so.6 for Robin Sample on robins-laptop, "
            "opened report.pdf and \u201CPlan\u201D; ";
    }
    for (auto _ : state) benchmark::DoNotOptimize(scrubber.scrub(std::string_view(line)));
}
BENCHMARK(BM_ScrubNoNames)->Unit(benchmark::kMicrosecond);
}  // namespace
BENCHMARK_MAIN();
