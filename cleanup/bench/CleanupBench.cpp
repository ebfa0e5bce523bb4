// Planning many chosen items with nesting, and the last checks of many targets in one folder tree.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <type_traits>

#include "cleanup/CleanupPlanner.h"
#include "cleanup/Preflight.h"
#include "node-model/NodeBatch.h"

namespace {

using namespace cleanup;
using node_model::NodeID;
using node_model::NodeKind;
using node_model::NodeSizes;

// Stores the shared rule in an item whichever way the item's field holds it. The branch is picked
// at compile time from the field's type, and because this is a template the branch not taken is
// discarded, so it need not compile for that type.
template <class Held>
void assignRule(Held& held, const std::shared_ptr<const rules::Rule>& rule) {
    if constexpr (std::is_same_v<Held, rules::Rule>) {
        held = *rule;
    } else {
        held = Held(rule);
    }
}

/// /Users/bob/Library/Caches/app<i>/{a,b,c,sub/{d,e}}: every app<i> is an item holding the item
/// app<i>/sub, so half the items keep a nested item and are moved as their remaining files.
struct PlanningScan {
    node_model::NodeTable tree{"/Users/bob", NodeKind::directory, {}, 0, false};
    rules::PathContext context{"/", "/Users/bob"};
    // Apps come first, then their subs in the same order: with n apps, item i is app<i> and item n
    // + i is app<i>/sub. The indices in `nested`, `enclosingItem` and `chosen` all rest on this
    // layout.
    std::vector<rules::RuleAnalysis::Item> items;
    // Parallel to `items`: entry i lists the indices of the items nested in item i, and is empty
    // for a sub.
    std::vector<std::vector<std::int64_t>> nested;
    std::vector<std::int64_t> chosen;

    explicit PlanningScan(std::uint32_t apps) {
        auto rule = std::make_shared<rules::Rule>();
        rule->id = "caches";
        rule->title = "Caches";
        rule->removal.method = rules::RuleRemoval::Method::trash;
        std::shared_ptr<const rules::Rule> shared = rule;

        auto add = [&](std::vector<std::pair<std::string, NodeKind>> children, NodeID parent) {
            node_model::NodeBatch batch;
            for (auto& [name, kind] : children) batch.append(name, kind, {}, NodeSizes{4096, 1000, 0}, 0);
            return tree.appendChildren(batch, parent);
        };
        NodeID library = *add({{"Library", NodeKind::directory}}, NodeID::root).begin();
        NodeID caches = *add({{"Caches", NodeKind::directory}}, library).begin();
        std::vector<std::pair<std::string, NodeKind>> appNames;
        for (std::uint32_t i = 0; i < apps; ++i) appNames.push_back({"app" + std::to_string(i), NodeKind::directory});
        auto appIDs = add(appNames, caches);
        std::vector<NodeID> subs;
        for (NodeID app : appIDs) {
            auto children =
                add({{"a", NodeKind::file}, {"b", NodeKind::file}, {"c", NodeKind::file}, {"sub", NodeKind::directory}},
                    app);
            // "sub" is found by its position, fourth in the list above, so reordering that list
            // would pick a file instead.
            subs.push_back(*(children.begin() + 3));
        }
        for (NodeID sub : subs) add({{"d", NodeKind::file}, {"e", NodeKind::file}}, sub);
        // Runs once the last children are appended and before item() reads tree.sizes(), so that
        // folder sizes take in their contents.
        tree.rollUpSizes();

        auto item = [&](NodeID node) {
            rules::RuleAnalysis::Item it;
            it.node = node;
            assignRule(it.rule, shared);
            it.path = tree.path(node);
            it.logicalPath = context.abbreviate(it.path);
            it.sizes = tree.sizes(node);
            it.isRemovable = true;
            return it;
        };
        for (std::uint32_t i = 0; i < apps; ++i) {
            items.push_back(item(*(appIDs.begin() + i)));
            // Points ahead to an item the next loop adds: with 50'000 apps, item 0 names item
            // 50'000.
            nested.push_back({static_cast<std::int64_t>(apps + i)});
        }
        for (std::uint32_t i = 0; i < apps; ++i) {
            items.push_back(item(subs[i]));
            items.back().enclosingItem = i;
            nested.push_back({});
        }
        // Chosen from last to first, 99'999 down to 0 for 50'000 apps, so each sub is listed
        // before the app that holds it. The index is signed because the loop ends at -1.
        for (std::int64_t i = static_cast<std::int64_t>(items.size()) - 1; i >= 0; --i) chosen.push_back(i);
    }
};

void BM_Plan100kChosenItemsWithNesting(benchmark::State& state) {
    // 50'000 apps and their 50'000 subs make the 100'000 chosen items; building them stays outside
    // the timed loop.
    PlanningScan scan(50'000);
    CleanupPlanner::ScanView view{scan.items, scan.nested, scan.tree, scan.context, rules::Denylist::builtIn()};
    std::size_t targets = 0;
    for (auto _ : state) {
        auto plan = CleanupPlanner::plan(scan.chosen, {}, {}, view);
        targets = static_cast<std::size_t>(itemCount(plan.steps));
        benchmark::DoNotOptimize(plan);
    }
    state.counters["items"] = static_cast<double>(scan.chosen.size());
    state.counters["targets"] = static_cast<double>(targets);
    state.counters["items/s"] =
        benchmark::Counter(static_cast<double>(scan.chosen.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Plan100kChosenItemsWithNesting)->Unit(benchmark::kMillisecond);

/// A folder tree of `folders` folders of `files` old files each, removed at the end.
struct CheckTree {
    std::filesystem::path root;
    std::vector<TrashTarget> files;
    std::vector<TrashTarget> folders;

    CheckTree(int folderCount, int fileCount) {
        // A writable array, since mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/cleanup-bench-XXXXXX";
        root = ::mkdtemp(pattern);
        // Leaves the access time alone and sets the modification time to 1'000'000'000 seconds
        // after 1970.
        timespec old[2] = {{0, UTIME_OMIT}, {1'000'000'000, 0}};
        for (int f = 0; f < folderCount; ++f) {
            auto folder = root / ("folder" + std::to_string(f));
            std::filesystem::create_directory(folder);
            // Creating a file updates its folder's modification time, so the folder is dated back
            // only after this loop.
            for (int i = 0; i < fileCount; ++i) {
                auto file = folder / ("file" + std::to_string(i));
                // The temporary stream closes at the end of this statement, so its write lands
                // before the time is set back.
                std::ofstream(file) << "x";
                ::utimensat(AT_FDCWD, file.c_str(), old, 0);
                files.push_back(TrashTarget{NodeID(1), file, file, NodeKind::file, {}, std::nullopt});
            }
            ::utimensat(AT_FDCWD, folder.c_str(), old, 0);
            folders.push_back(TrashTarget{NodeID(1), folder, folder, NodeKind::directory, {}, std::nullopt});
        }
    }
    ~CheckTree() { std::filesystem::remove_all(root); }
};

void BM_Preflight10kFileTargets(benchmark::State& state) {
    CheckTree tree(100, 100);
    Preflight preflight{rules::Denylist::builtIn(), 300, 20000};
    // A fixed time keeps ages equal between runs: the files are 1'000'000'000 seconds old, far
    // outside the 300 second window.
    auto now = support::Date::fromUnix(2'000'000'000);
    for (auto _ : state) {
        auto problems = preflight.checkTargets(tree.files, now);
        // The first problem found ends a target's checks, so a failing target would make the
        // timing look better than a full pass.
        if (!problems.empty()) state.SkipWithError("a target did not pass");
    }
    state.counters["targets/s"] =
        benchmark::Counter(static_cast<double>(tree.files.size()), benchmark::Counter::kIsIterationInvariantRate);
}
// Wall time is measured because checkTargets waits for work done on the io queue, which this
// thread's CPU time would not show.
BENCHMARK(BM_Preflight10kFileTargets)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Preflight100FolderTargetsOf100Entries(benchmark::State& state) {
    CheckTree tree(100, 100);
    // The limit of 20000 is far above the 100 entries in each folder, so it does not cut the
    // search for recent changes short.
    Preflight preflight{rules::Denylist::builtIn(), 300, 20000};
    auto now = support::Date::fromUnix(2'000'000'000);
    for (auto _ : state) {
        auto problems = preflight.checkTargets(tree.folders, now);
        if (!problems.empty()) state.SkipWithError("a target did not pass");
    }
    // Counts entries, not targets: 100 folders of 100 files. Keep it in step with the arguments
    // given to CheckTree.
    state.counters["entries/s"] = benchmark::Counter(100.0 * 100.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Preflight100FolderTargetsOf100Entries)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
