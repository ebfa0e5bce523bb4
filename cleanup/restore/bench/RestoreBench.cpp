// The file work of recovery and emptying over a Trash of many entries: indexing the Trash by
// identity (one listing, one status per entry) and removing its contents relative to descriptors.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "cleanup/restore/CleanupRecovery.h"
#include "cleanup/restore/UserTrash.h"

namespace fs = std::filesystem;

namespace {

// Builds a folder with the "files" and "info" halves of a Trash and hands it to the caller, who
// must remove it. Items whose index divides by ten are folders holding one nested file, so 1000
// entries give 100 folders and 900 plain files.
std::string makeTrash(int entries) {
    char pattern[] = "/tmp/pardle-restore-bench-XXXXXX";
    // mkdtemp overwrites the X's in place, which is why the pattern is a writable array.
    std::string folder = ::mkdtemp(pattern);
    fs::create_directories(folder + "/files");
    fs::create_directories(folder + "/info");
    for (int i = 0; i < entries; ++i) {
        std::string name = "item " + std::to_string(i);
        if (i % 10 == 0) {
            fs::create_directories(folder + "/files/" + name + "/inner");
            std::ofstream(folder + "/files/" + name + "/inner/f") << "x";
        } else {
            std::ofstream(folder + "/files/" + name) << "x";
        }
        std::ofstream(folder + "/info/" + name + ".trashinfo") << "[Trash Info]\n";
    }
    return folder;
}

void trashIndex(benchmark::State& state) {
    std::string folder = makeTrash(static_cast<int>(state.range(0)));
    // One Trash serves the whole loop; DoNotOptimize keeps the unused index from being dropped.
    for (auto _ : state) benchmark::DoNotOptimize(cleanup::CleanupRecovery::trashIndex({folder}));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    fs::remove_all(folder);
}
BENCHMARK(trashIndex)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void removeContents(benchmark::State& state) {
    for (auto _ : state) {
        // Removal uses up its input, so each pass builds a new Trash with the clock stopped.
        state.PauseTiming();
        std::string folder = makeTrash(static_cast<int>(state.range(0)));
        state.ResumeTiming();
        benchmark::DoNotOptimize(cleanup::UserTrash::removeContents(folder));
        state.PauseTiming();
        fs::remove_all(folder);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// A fixed count bounds the unmeasured rebuilding, which the library leaves out when it picks the
// iterations itself.
BENCHMARK(removeContents)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
