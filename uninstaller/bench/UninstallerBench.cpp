// The library index over the known folders with 20,000 entries, discovery of 300 apps, and item
// measuring on a warm tree.

#include <benchmark/benchmark.h>
#include <plist/plist.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "uninstaller/AppDiscovery.h"
#include "uninstaller/ItemMeasurer.h"
#include "uninstaller/LibraryIndex.h"

namespace {

using namespace uninstaller;
namespace fs = std::filesystem;

// Empties the folder on each call, so a benchmark may call it only once per tree. The trees stay
// on disk after the run and are replaced by the next one.
std::string scratch(const char* name) {
    auto path = (fs::temp_directory_path() / name).string();
    fs::remove_all(path);
    fs::create_directories(path);
    return path;
}

// Writes the smallest bundle the discovery benchmark needs, a Contents/Info.plist with identifier,
// name and version. The dictionary takes over the string nodes, so freeing it frees them too,
// while the XML buffer is separate and needs its own release.
void writeInfo(const std::string& bundle, const std::string& id, const std::string& name) {
    fs::create_directories(bundle + "/Contents");
    plist_t d = plist_new_dict();
    plist_dict_set_item(d, "CFBundleIdentifier", plist_new_string(id.c_str()));
    plist_dict_set_item(d, "CFBundleName", plist_new_string(name.c_str()));
    plist_dict_set_item(d, "CFBundleShortVersionString", plist_new_string("1.0"));
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(d, &xml, &length);
    std::ofstream(bundle + "/Contents/Info.plist") << std::string(xml, length);
    std::free(xml);
    plist_free(d);
}

void BM_LibraryIndexBuild(benchmark::State& state) {
    // The library calls a benchmark function several times to settle the number of iterations. The
    // static makes the 20,000 entries on the first call only.
    static const std::string root = [] {
        const auto base = scratch("pardle-bench-index");
        const auto& folders = app_evidence::LeftoverFolder::all();
        const rules::PathContext context(base + "/root", base + "/home");
        int made = 0;
        // Goes round the known folders until the total is reached, so they differ by at most one
        // entry. The number in the name keeps entries apart where two known folders might share a
        // path.
        for (std::size_t f = 0; made < 20000; f = (f + 1) % folders.size()) {
            const auto folder = context.expand(folders[f].logicalPath);
            fs::create_directories(folder);
            const bool plist = folders[f].kind == app_evidence::LeftoverKind::launchAgent ||
                               folders[f].kind == app_evidence::LeftoverKind::launchDaemon;
            const std::string name = "com.vendor" + std::to_string(made) + ".app" + (plist ? ".plist" : "");
            // Launch agents and daemons are always files. Elsewhere odd numbers become files and
            // even ones folders, so the index meets both kinds.
            if (plist || made % 2)
                std::ofstream(folder + "/" + name) << "x";
            else
                fs::create_directories(folder + "/" + name);
            ++made;
        }
        return base;
    }();
    const UninstallPlaces places(rules::PathContext(root + "/root", root + "/home"), true);
    std::size_t entries = 0;
    for (auto _ : state) {
        auto index = LibraryIndex::build(places);
        entries = index.entries().size();
        benchmark::DoNotOptimize(index);
    }
    state.counters["entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_LibraryIndexBuild)->Unit(benchmark::kMillisecond);

void BM_InstalledApps300(benchmark::State& state) {
    static const std::string root = [] {
        const auto base = scratch("pardle-bench-apps");
        for (int i = 0; i < 300; ++i)
            writeInfo(base + "/root/Applications/App " + std::to_string(i) + ".app",
                      "com.vendor" + std::to_string(i) + ".app", "App " + std::to_string(i));
        fs::create_directories(base + "/home");
        return base;
    }();
    const UninstallPlaces places(rules::PathContext(root + "/root", root + "/home"), true);
    std::size_t count = 0;
    for (auto _ : state) {
        // The empty map passes no known identities, so no bundle can be skipped as unchanged and
        // each iteration reads all 300.
        auto apps = AppDiscovery::installedApps(places, false, {});
        count = apps.size();
        benchmark::DoNotOptimize(apps);
    }
    state.counters["apps"] = static_cast<double>(count);
}
BENCHMARK(BM_InstalledApps300)->Unit(benchmark::kMillisecond);

void BM_ItemMeasurerWarm(benchmark::State& state) {
    static const std::string root = [] {
        const auto base = scratch("pardle-bench-measure");
        for (int d = 0; d < 100; ++d) {
            const auto folder = base + "/d" + std::to_string(d);
            fs::create_directories(folder);
            for (int f = 0; f < 500; ++f) std::ofstream(folder + "/f" + std::to_string(f)) << "data";
        }
        return base;
    }();
    for (auto _ : state) benchmark::DoNotOptimize(ItemMeasurer::measure(root, node_model::NodeKind::directory, false));
    // Counts each of the 100 folders with its 500 files, 50,100 items per iteration. The root
    // folder is left out.
    state.SetItemsProcessed(state.iterations() * 100 * 501);
}
BENCHMARK(BM_ItemMeasurerWarm)->Unit(benchmark::kMillisecond);

}  // namespace

// Defines main, which runs the benchmarks registered in every source linked into the program.
// LeftoverFinderBench.cpp registers its own but defines no main, and LeftoversTool.cpp has its own
// main, so it cannot be linked into the same program.
BENCHMARK_MAIN();
