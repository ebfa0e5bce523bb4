// The relaunch's work on a stored scan, stage by stage, with the application's rules catalog: the
// snapshot read and checked, the matcher built, the rule match, the analysis, the node index, the
// paint and the items by rule (together: the document, which the map draws), then the breakdown
// tables. Figures for generated trees of 2 and 5 million nodes under "/", or for a stored scan.
//   relaunch_bench [--snapshot DIR] [--runs N]   (DIR holds a "last.scan")
// Prints the best of N runs (3 by default) of each stage and the load average: on a shared machine
// times grow with it. Bars: the document (the first paint) within 0.5 s at 2.25 million nodes and
// 1.0 s at 5 million.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/bench/GeneratedTree.h"
#include "app/core/NodePaint.h"
#include "app/core/ScanDocument.h"
#include "app/core/SnapshotStore.h"
#include "app/hubs/Breakdown.h"
#include "app/shell/AppModelEnvironment.h"
#include "cleanup/Preflight.h"
#include "support/Clock.h"
#include "support/testing/TempFolder.h"

namespace {

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string loadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string a, b, c;
    file >> a >> b >> c;
    return a + " " + b + " " + c;
}

struct Stages {
    std::vector<std::pair<const char*, double>> times;
    void add(const char* name, double ms) {
        for (auto& [known, best] : times)
            if (std::string(known) == name) {
                best = std::min(best, ms);
                return;
            }
        times.emplace_back(name, ms);
    }
};

int measure(const app::SnapshotStore& store, const app::AppModelEnvironment& environment, int runs) {
    Stages stages;
    std::size_t nodes = 0, items = 0;
    for (int run = 0; run < runs; ++run) {
        auto start = Clock::now();
        auto loaded = store.load();
        if (!loaded || !*loaded) {
            std::fprintf(stderr, "relaunch_bench: the snapshot could not be read\n");
            return 1;
        }
        const double read = since(start);
        stages.add("snapshot read and checked", read);
        node_model::DiskScan scan = std::move(**loaded);
        nodes = scan.tree.count();

        auto step = Clock::now();
        auto catalog = environment.scan.loadCatalog();
        if (!catalog) {
            std::fprintf(stderr, "relaunch_bench: the rules catalog could not be read\n");
            return 1;
        }
        const auto now = support::SystemClock::shared().now();
        rules::RuleMatcher matcher(std::move(*catalog), environment.places.context, rules::Denylist::builtIn(), now);
        const double matching = since(step);
        stages.add("catalog and matcher", matching);

        // The document's stages one by one (what ScanDocument::make does), then make itself.
        step = Clock::now();
        auto matches = matcher.matchTree(scan.tree);
        stages.add("  rule match", since(step));
        step = Clock::now();
        rules::RuleAnalysis analysis(scan.tree, matches, matcher, cleanup::userCanRunCommandIn);
        stages.add("  analysis", since(step));
        items = analysis.items().size();
        step = Clock::now();
        app::NodeIndex index(scan, analysis);
        stages.add("  node index", since(step));
        step = Clock::now();
        auto paint = environment.scan.paint ? environment.scan.paint(scan, analysis) : app::NodePaint{};
        stages.add("  paint", since(step));
        step = Clock::now();
        auto byRule = app::ScanDocument::groupItemsByRule(analysis);
        stages.add("  items by rule", since(step));

        step = Clock::now();
        auto document = app::ScanDocument::make(std::move(scan), matcher, 1, now, environment.scan.paint);
        const double made = since(step);
        stages.add("document (first paint)", made);
        step = Clock::now();
        auto tables = environment.scan.breakdownTables
                          ? environment.scan.breakdownTables(document, node_model::SizeMode::allocated, nullptr)
                          : app::BreakdownTables{};
        const double tabled = since(step);
        stages.add("breakdown tables", tabled);
        // The launch does these one after the other: the stages above are measured apart.
        stages.add("launch to first paint", read + matching + made);
        stages.add("launch to final tables", read + matching + made + tabled);
    }
    std::printf("%zu nodes, %zu items (best of %d, load average %s)\n", nodes, items, runs, loadAverage().c_str());
    for (const auto& [name, ms] : stages.times) std::printf("  %-28s %9.1f ms\n", name, ms);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string snapshot;
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--snapshot" && i + 1 < argc)
            snapshot = argv[++i];
        else if (arg == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
    }
    app::AppModelEnvironment environment = app::AppModelEnvironment::standard();
    if (!snapshot.empty()) {
        return measure(app::SnapshotStore{snapshot}, environment, runs);
    }
    for (std::size_t limit : {std::size_t(2'000'000), std::size_t(5'000'000)}) {
        support::testing::TempFolder folder("pardle-relaunch-bench");
        app::SnapshotStore store{folder.path()};
        {
            node_model::DiskScan scan{app::bench::generatedTree(limit), {}};
            scan.info.rootPath = "/";
            if (!store.save(scan)) {
                std::fprintf(stderr, "relaunch_bench: the snapshot could not be written\n");
                return 1;
            }
        }
        if (int failed = measure(store, environment, runs)) return failed;
    }
    return 0;
}
