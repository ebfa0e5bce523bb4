// The leftover finder: claims of 100 to 400 applications over 5,000 to 20,000 index entries (held in
// memory), and 1,000 cask patterns expanded over a home of 50,000 entries, each folder listed once
// per search (counted by a listing shim).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unordered_map>

#include "uninstaller/LeftoverFinder.h"

namespace {

using namespace uninstaller;
namespace fs = std::filesystem;
using app_evidence::AppIdentity;
using app_evidence::LeftoverFolder;
using app_evidence::LeftoverKind;

// With an even count, each vendor number goes to two applications, so their bundle identifiers
// share a prefix: for count 100, applications 0 and 50 become com.vendor0.app0 and
// com.vendor0.app50. Names, executables and group identifiers use i itself and stay unique. count
// has to be at least 2, because count / 2 is the divisor.
std::vector<AppIdentity> benchApps(int count) {
    std::vector<AppIdentity> apps;
    for (int i = 0; i < count; ++i) {
        AppIdentity app;
        app.path = "/Applications/App " + std::to_string(i) + ".app";
        app.bundleID = "com.vendor" + std::to_string(i % (count / 2)) + ".app" + std::to_string(i);
        app.name = "App " + std::to_string(i);
        app.executableName = "app" + std::to_string(i);
        app.helperBundleIDs = {app.bundleID + ".helper"};
        app.groupIDs = {"group.com.vendor" + std::to_string(i)};
        apps.push_back(std::move(app));
    }
    return apps;
}

// Deals the entries out to the known folders in turn and draws application numbers from 0 to 2 *
// apps - 1. benchApps stops below apps, so with 100 applications "App 30" is the name of one and
// "App 130" of none. The fixed seed repeats the same entries in each run, which keeps timings
// comparable.
std::vector<LibraryIndex::Entry> benchEntries(int count, int apps) {
    const auto& folders = LeftoverFolder::all();
    std::vector<LibraryIndex::Entry> entries;
    std::mt19937 random(7);
    for (int made = 0; made < count; ++made) {
        const auto& folder = folders[static_cast<std::size_t>(made) % folders.size()];
        const int app = static_cast<int>(random() % static_cast<unsigned>(apps * 2));  // half name no app
        LibraryIndex::Entry entry;
        entry.folder = folder;
        switch (made % 4) {
            case 0:
                entry.name = "com.vendor" + std::to_string(app % apps / 2 + apps) + ".app" + std::to_string(app);
                break;
            case 1:
                entry.name = "App " + std::to_string(app);
                break;
            case 2:
                entry.name = "group.com.vendor" + std::to_string(app);
                break;
            default:
                entry.name = "app" + std::to_string(app) + "-2024-01-01-101010.ips";
                break;
        }
        // The job's program lies inside the bundle path that benchApps gives this application
        // number, so the index has jobs to look up by program as well as entries to match by name.
        if (folder.kind == LeftoverKind::launchAgent || folder.kind == LeftoverKind::launchDaemon) {
            entry.name += ".plist";
            entry.job = app_evidence::LaunchdJob{"com.vendor" + std::to_string(app) + ".job",
                                                 "/Applications/App " + std::to_string(app) + ".app/Contents/MacOS/x",
                                                 std::nullopt,
                                                 {}};
        }
        // Random numbers repeat, and so do the names. The running number goes on the path alone:
        // paths stay distinct while entry.name keeps the form that is to be matched.
        entry.logicalPath = folder.logicalPath + "/" + entry.name + "-" + std::to_string(made);
        // Drops a leading "~" before joining: "~/Library/Caches/App 3-1" becomes
        // "/home/u/Library/Caches/App 3-1". The prefix has to agree with the home that
        // BM_CollectClaims gives its PathContext.
        entry.path = "/home/u" + entry.logicalPath.substr(entry.logicalPath.starts_with("~") ? 1 : 0);
        entry.itemKind = node_model::NodeKind::directory;
        entries.push_back(std::move(entry));
    }
    return entries;
}

// Applications, entries, index and finder are made before the loop, so only the claiming is timed.
// The finder gets no cask data. The counter shows the last iteration, which is the same as the
// others because the input does not change.
void BM_CollectClaims(benchmark::State& state) {
    const int apps = static_cast<int>(state.range(0));
    const int entryCount = static_cast<int>(state.range(1));
    const auto list = benchApps(apps);
    const auto entries = benchEntries(entryCount, apps);
    const LibraryIndex index(entries);
    const LeftoverFinder finder(UninstallPlaces(rules::PathContext("/", "/home/u"), true), nullptr,
                                rules::Denylist::builtIn());
    std::size_t owned = 0;
    for (auto _ : state) {
        auto resolution = finder.collectClaims(list, index.entries(), index.jobsByProgram());
        owned = resolution.byApp.size();
        benchmark::DoNotOptimize(resolution);
    }
    state.counters["appsWithLeftovers"] = static_cast<double>(owned);
    state.SetItemsProcessed(state.iterations() * entryCount);
}
// Each pair is applications, then entries, read back as range(0) and range(1). All three keep 50
// entries per application, so a time that more than doubles from one step to the next means growth
// worse than linear.
BENCHMARK(BM_CollectClaims)->Args({100, 5000})->Args({200, 10000})->Args({400, 20000})->Unit(benchmark::kMillisecond);

// Builds the tree once and leaves it in the temporary folder for later runs. A change to the
// layout below has no effect until that folder is deleted, because the "done" file is tested for
// existence only.
std::string expansionHome() {
    static const std::string base = [] {
        const auto path = (fs::temp_directory_path() / "pardle-bench-expand").string();
        if (fs::exists(path + "/done")) return path;
        fs::remove_all(path);
        const std::string home = path + "/home";
        int made = 0;
        auto file = [&](const std::string& p) {
            std::ofstream(p) << "x";
            ++made;
        };
        fs::create_directories(home + "/Library/Caches");
        for (int i = 0; i < 20000; ++i) file(home + "/Library/Caches/com.vendor" + std::to_string(i) + ".app");
        for (int i = 0; i < 2000; ++i) {
            const std::string folder = home + "/Library/Application Support/Vendor " + std::to_string(i);
            fs::create_directories(folder);
            ++made;
            for (int j = 0; j < 5; ++j) file(folder + "/file" + std::to_string(j));
        }
        fs::create_directories(home + "/.config");
        fs::create_directories(home + "/.local/share");
        // `file` counts what it made, so the loop runs on that count.
        int i = 0;
        // The caches give 20,000 and the vendor folders 2,000 * (1 + 5) = 12,000, so this loop
        // adds the last 18,000: tool0 to tool8999 and data0 to data8999. The inner check stops at
        // the exact total if the count before the loop becomes odd.
        while (made < 50000) {
            file(home + "/.config/tool" + std::to_string(i));
            if (made < 50000) file(home + "/.local/share/data" + std::to_string(i));
            ++i;
        }
        // Written last, so a build that was interrupted has no marker and is removed and made
        // again by the next run.
        std::ofstream(path + "/done") << made;
        return path;
    }();
    return base;
}

// Gives 125 patterns of each of the eight shapes, the same ones in each run. Both numbers are
// drawn for every pattern, even where one goes unused, so changing one shape leaves the numbers of
// the others alone.
std::vector<std::string> benchPatterns() {
    std::vector<std::string> patterns;
    std::mt19937 random(11);
    for (int i = 0; i < 1000; ++i) {
        const auto k = std::to_string(random() % 25000);  // some name nothing
        const auto v = std::to_string(random() % 2500);
        switch (i % 8) {
            case 0:
                patterns.push_back("~/Library/Caches/com.vendor" + k + ".app");
                break;
            case 1:
                // Differs from the files in case, and the star also takes longer numbers. With
                // case ignored, k = 12 covers com.vendor12, 120 to 129, 1200 to 1299 and 12000 to
                // 12999, 1,111 files in all.
                patterns.push_back("~/Library/Caches/COM.VENDOR" + k + "*");
                break;
            case 2:
                patterns.push_back("~/Library/Application Support/Vendor " + v + "/*");
                break;
            case 3:
                patterns.push_back("~/Library/Application Support/vendor " + v + "/File2");
                break;
            case 4:
                patterns.push_back("~/.config/tool" + k);
                break;
            case 5:
                patterns.push_back("~/.local/share/data" + k + "*");
                break;
            case 6:
                // Has wildcards at two levels. As a glob, v = 12 covers Vendor 12, 120 to 129 and
                // 1200 to 1299, which is 111 folders with three matching files each.
                patterns.push_back("~/Library/Application Support/Vendor " + v + "*/file[0-2]");
                break;
            default:
                patterns.push_back("/usr/local/bin/tool" + k);
                break;
        }
    }
    return patterns;
}

void BM_ExpandPatterns(benchmark::State& state) {
    const std::string base = expansionHome();
    const LeftoverFinder finder(UninstallPlaces(rules::PathContext(base + "/root", base + "/home"), true), nullptr,
                                rules::Denylist::builtIn());
    const auto patterns = benchPatterns();
    std::size_t found = 0, mostListings = 0, listings = 0;
    for (auto _ : state) {
        // Counter and cache start empty in each iteration, so every pass pays for its own
        // listings. The counter is declared before the cache because the cache's function refers
        // to it.
        std::unordered_map<std::string, int> perFolder;  // the counting shim
        LeftoverFinder::ListingCache cache;
        // Keeps a copy of the original function before it is replaced. Calling cache.list from
        // inside the shim would call the shim itself without end.
        const auto list = cache.list;
        cache.list = [&](const std::string& folder) {
            ++perFolder[folder];
            return list(folder);
        };
        found = 0;
        // All patterns share one cache. This is what lets a folder named by many patterns be
        // listed once, and mostListingsOfAFolder above 1 shows that it was not.
        for (const auto& pattern : patterns) found += finder.expandPattern(pattern, cache).size();
        mostListings = 0;
        listings = perFolder.size();
        for (const auto& [folder, count] : perFolder) mostListings = std::max<std::size_t>(mostListings, count);
    }
    state.counters["paths"] = static_cast<double>(found);
    state.counters["folders"] = static_cast<double>(listings);
    state.counters["mostListingsOfAFolder"] = static_cast<double>(mostListings);
}
BENCHMARK(BM_ExpandPatterns)->Unit(benchmark::kMillisecond);

}  // namespace
