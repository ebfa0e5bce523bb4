// A cleanup run of 10,000 small items into the Trash with its journal: every moved item costs two
// synced journal lines ("moving", "trashed") besides its last check and the move itself. Reports
// items per second, for the desktop's Trash and for a folder Trash.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "cleanup/run/CleanupRunner.h"
#include "rules/Denylist.h"

namespace {

using namespace cleanup;

// Shared by the item maker, the completeness check and the reported rate, which must agree.
constexpr int itemCount = 10000;

std::string makeTemp() {
    // `mkdtemp` writes the unique suffix over the X's in place, so the pattern has to be a mutable
    // string.
    std::string pattern = (std::filesystem::temp_directory_path() / "cleanup-run-bench-XXXXXX").string();
    return ::mkdtemp(pattern.data());
}

// Creates the files on disk and describes them as the targets of a single group with no
// application to quit.
std::vector<TrashGroup> makeItems(const std::string& folder) {
    ::mkdir(folder.c_str(), 0755);
    TrashGroup group{"chosen", "Chosen", {}, std::nullopt};
    group.targets.reserve(itemCount);
    for (int i = 0; i < itemCount; ++i) {
        const std::string path = folder + "/item-" + std::to_string(i) + ".tmp";
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        (void)!::write(fd, "0123456789abcdef", 16);
        ::close(fd);
        TrashTarget target;
        // Node IDs run from 1 to 10000, one for each item.
        target.node = node_model::NodeID{static_cast<std::uint32_t>(i + 1)};
        target.path = path;
        target.logicalPath = path;
        target.kind = node_model::NodeKind::file;
        // Filled in without examining the file; the 16 matches the bytes just written.
        target.sizes = node_model::NodeSizes{4096, 16, 0};
        group.targets.push_back(std::move(target));
    }
    return {group};
}

// Each iteration builds a fresh tree and removes it again with the timer paused, so that only the
// run itself is measured.
void runInto(benchmark::State& state, bool desktopTrash) {
    for (auto _ : state) {
        state.PauseTiming();
        // Items, journal, folder Trash and data home all sit below this one folder. Setting
        // XDG_DATA_HOME here directs the freedesktop home Trash into it, away from the user's own,
        // and a single removal clears everything.
        const std::string root = makeTemp();
        ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        auto groups = makeItems(root + "/items");
        std::shared_ptr<const Trash> trash;
        if (desktopTrash) {
            trash = std::make_shared<SystemTrash>();
        } else {
            trash = std::make_shared<FolderTrash>(root + "/Trash");
        }
        CleanupEnvironment env{.trash = trash,
                               .tools = ToolLocator{},
                               .preflight = Preflight{rules::Denylist::builtIn(), 0, 20000},
                               .journal = CleanupJournal{root + "/Cleanups"},
                               .source = "bench",
                               .commandTimeout = std::chrono::seconds(1800),
                               .isAppRunning = [](const AppReference&) { return false; },
                               .administrator = nullptr};
        state.ResumeTiming();

        // The only timed call; journal writes and their syncs are part of the measurement.
        auto report = CleanupRunner::runGroups(groups, CleanupKind::cleanup, std::nullopt, env, {});

        state.PauseTiming();
        // A run that moved fewer items would look faster than it is, so it is reported as an
        // error.
        if (report.trashed.size() != static_cast<size_t>(itemCount)) state.SkipWithError("not every item was moved");
        std::error_code ignored;
        // The `error_code` overload keeps a failed removal from throwing out of the benchmark.
        std::filesystem::remove_all(root, ignored);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * itemCount);
}

void BM_RunIntoDesktopTrash(benchmark::State& state) {
    runInto(state, true);
}
void BM_RunIntoFolderTrash(benchmark::State& state) {
    runInto(state, false);
}

// One iteration already moves 10,000 items and syncs at least 20,000 journal lines. Real time is
// used because waiting for a sync costs hardly any processor time.
BENCHMARK(BM_RunIntoDesktopTrash)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RunIntoFolderTrash)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
