// Reading fixture bundles with known identities, and cask look-ups over the catalog's casks.

#include <benchmark/benchmark.h>
#include <plist/plist.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app-evidence/AppIdentity.h"
#include "app-evidence/HomebrewCask.h"
#include "app-evidence/testing/FixtureCodeSignature.h"

namespace {

using namespace app_evidence;

// Takes ownership of root and frees it, so a caller must not use the node afterwards. Missing
// parent folders are created first, since opening the stream would not create them.
void writePlist(const std::string& path, plist_t root) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    // The length is passed explicitly, and the temporary stream closes at the end of this
    // statement, so the file is complete when the function returns.
    std::ofstream(path, std::ios::binary) << std::string(xml, length);
    std::free(xml);
    plist_free(root);
}

// The dictionary takes over each new string node, so freeing it frees the values too. The caller
// owns the result; here writePlist releases it.
plist_t dict(std::initializer_list<std::pair<const char*, std::string>> items) {
    plist_t d = plist_new_dict();
    for (const auto& [key, value] : items) plist_dict_set_item(d, key, plist_new_string(value.c_str()));
    return d;
}

// 300 bundles, each with an Info.plist, a login-item helper, a launch agent and a signature sidecar.
struct Bundles {
    std::string root;
    std::vector<std::string> paths;
    Bundles() {
        root = (std::filesystem::temp_directory_path() / "pardle-bench-bundles").string();
        // Clears what an interrupted earlier run may have left, as the folder name is the same
        // each time.
        std::filesystem::remove_all(root);
        for (int i = 0; i < 300; ++i) {
            // For i = 7 this gives "com.vendor7.app" in "App7.app", with version "1.7" and the
            // helper "com.vendor7.helper".
            const std::string id = "com.vendor" + std::to_string(i) + ".app";
            const std::string bundle = root + "/App" + std::to_string(i) + ".app";
            writePlist(bundle + "/Contents/Info.plist", dict({{"CFBundleIdentifier", id},
                                                              {"CFBundleName", "App " + std::to_string(i)},
                                                              {"CFBundleShortVersionString", "1." + std::to_string(i)},
                                                              {"CFBundleExecutable", "app"}}));
            writePlist(bundle + "/Contents/Library/LoginItems/Helper.app/Contents/Info.plist",
                       dict({{"CFBundleIdentifier", "com.vendor" + std::to_string(i) + ".helper"}}));
            writePlist(bundle + "/Contents/Library/LaunchAgents/" + id + ".agent.plist",
                       dict({{"Label", id + ".agent"}, {"Program", bundle + "/Contents/MacOS/agent"}}));
            testing::FixtureCodeSignature::write(bundle, R"({"teamID":"ABCDE12345","valid":true,"developerID":true})");
            paths.push_back(bundle);
        }
    }
    ~Bundles() { std::filesystem::remove_all(root); }
};

// The fixture is static because the benchmark library may call this function several times while
// it settles the iteration count; the 300 bundles are then written once, outside the timed loop,
// and removed at program exit. The signature source is new on each call, so its read count covers
// that call alone.
void BM_ReadKnownBundlesWithoutSignature(benchmark::State& state) {
    static Bundles bundles;
    testing::FixtureCodeSignature signatures;
    IdentitySources sources;
    sources.codeSignature = &signatures;
    std::size_t read = 0;
    for (auto _ : state) {
        for (const auto& path : bundles.paths) {
            // False asks for no signature, and the signatureReads counter shows how many reads the
            // source still received.
            auto identity = AppIdentity::read(path, false, sources);
            read += identity ? 1 : 0;
            benchmark::DoNotOptimize(identity);
        }
    }
    state.counters["bundles"] = static_cast<double>(bundles.paths.size());
    state.counters["signatureReads"] = signatures.reads();
    // Averaged per pass: 10 passes that read all 300 bundles give 3000 / 10 = 300, and a lower
    // figure means some bundles gave no identity.
    state.counters["identities"] = static_cast<double>(read) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ReadKnownBundlesWithoutSignature)->Unit(benchmark::kMillisecond);

void BM_CasksMatchingBundleID(benchmark::State& state) {
    // Loaded once and kept across calls; without the catalog there is nothing to measure, so a
    // failed load ends the program.
    static const CaskData casks = [] {
        auto loaded = CaskData::load(std::filesystem::path(PARDLE_CASKS_SOURCE));
        if (!loaded) std::abort();
        return std::move(*loaded);
    }();
    std::vector<std::string> identifiers;
    for (const auto& cask : casks.casks())
        for (const auto& id : cask.bundleIds) identifiers.push_back(id);
    // Adds look-ups meant to miss. They also keep the list non-empty, which the remainder taken in
    // the loop relies on.
    for (int i = 0; i < 64; ++i) identifiers.push_back("org.unknown" + std::to_string(i) + ".App");
    // Mixes hits and misses, and the fixed seed repeats the same order from run to run with the
    // same standard library.
    std::shuffle(identifiers.begin(), identifiers.end(), std::mt19937(7));
    std::size_t i = 0;
    for (auto _ : state) {
        // One look-up per iteration, starting over from the first identifier once the list is used
        // up.
        auto found = casks.casksMatchingBundleID(identifiers[i++ % identifiers.size()]);
        benchmark::DoNotOptimize(found);
    }
    state.counters["casks"] = static_cast<double>(casks.casks().size());
}
BENCHMARK(BM_CasksMatchingBundleID)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
