// Speed of the developer-data inventories:
//   BM_OllamaModels:    listing a models folder of 2,000 manifests (each with a configuration blob
//                       and layers, a third of them shared with another model).
//   BM_ProjectInventory: grouping 20,000 dependency folders of 2,000 repositories in a
//                       5,000,000-node table by project, with their last activity.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "dev-data/Ollama.h"
#include "dev-data/ProjectInventory.h"
#include "node-model/NodeBatch.h"
#include "rules/tests/TestSupport.h"
#include "support/testing/TempFolder.h"

namespace {

using namespace dev_data;
using node_model::NodeBatch;
using node_model::NodeFlags;
using node_model::NodeID;
using node_model::NodeKind;
using node_model::NodeSizes;
using node_model::NodeTable;

// Pads the number with zeros to 64 hexadecimal digits, the length of a SHA-256 digest, so
// different numbers give different digests: 1'000'000 ends in "f4240". The buffer holds the 64
// digits and the closing null.
std::string digest(std::uint64_t n) {
    char text[65];
    std::snprintf(text, sizeof text, "%064llx", static_cast<unsigned long long>(n));
    return std::string("sha256:") + text;
}

// Writes the models folder once, before the timed loop, so the iterations measure only the
// listing.
void BM_OllamaModels(benchmark::State& state) {
    support::testing::TempFolder root("dev-data-bench");
    const std::string models = root.path() + "/models";
    std::filesystem::create_directories(models + "/blobs");
    for (int i = 0; i < 2000; ++i) {
        // Four manifests go to each model folder and differ by tag: number 5 becomes
        // "model1/tag1". That makes 500 folders of 4 tags.
        const std::string folder = models + "/manifests/registry.ollama.ai/library/model" + std::to_string(i / 4);
        std::filesystem::create_directories(folder);
        const std::string config = digest(1'000'000 + static_cast<std::uint64_t>(i));
        // Three manifests in a row share this layer: 0, 1 and 2 all name digest 0. The values run
        // from 0 to 666 and so stay clear of the ranges that start at 1, 2 and 3 million, whose
        // digests belong to one manifest each.
        const std::string shared = digest(static_cast<std::uint64_t>(i / 3));
        std::string manifest =
            "{\"schemaVersion\":2,\"config\":{\"digest\":\"" + config + "\",\"size\":500},\"layers\":[";
        manifest += "{\"digest\":\"" + digest(2'000'000 + static_cast<std::uint64_t>(i)) + "\",\"size\":4000000000},";
        manifest += "{\"digest\":\"" + shared + "\",\"size\":12000},";
        manifest += "{\"digest\":\"" + digest(3'000'000 + static_cast<std::uint64_t>(i)) + "\",\"size\":300}]}";
        // TempFolder's write gets a path relative to the root, so the root's path and the slash
        // after it are cut off.
        root.write(folder.substr(root.path().size() + 1) + "/tag" + std::to_string(i % 4), manifest);
        std::string blob = config;
        // Index 6 is the colon after "sha256"; the blob's file name has a dash there, while the
        // manifest keeps the colon.
        blob[6] = '-';
        // Only the configuration blobs exist on disk. The layers are just digests and sizes in the
        // manifests, so the gigabytes they claim take no space.
        root.write("models/blobs/" + blob,
                   R"({"model_format":"gguf","model_family":"llama","model_type":"8B","file_type":"Q4_0"})");
    }
    std::size_t count = 0;
    for (auto _ : state) {
        auto listed = OllamaInventory::readModels(models);
        count = listed.size();
        benchmark::DoNotOptimize(listed);
    }
    // A listing that lost manifests would look fast, so a wrong count turns the run into an error.
    if (count != 2000) state.SkipWithError("not every manifest was listed");
    state.counters["models"] = static_cast<double>(count);
}
BENCHMARK(BM_OllamaModels)->Unit(benchmark::kMillisecond);

/// /home/u with 2,000 repositories; each: ".git" (10 entries), "src" (470 files) and ten folders
/// pkg0..pkg9, each with a "node_modules" of 200 files. 5,006,003 nodes, 20,000 items.
struct ProjectTree {
    NodeTable table{"/", NodeKind::directory, NodeSizes{}, 0, false};
    std::vector<rules::RuleMatch> matches;

    // Builds from the top down, because appending children needs the parent's ID. The tally is 3
    // folders down to "u", 2,000 repositories, 24,000 folders in them, 960,000 files in ".git" and
    // "src", 20,000 "node_modules" and 4,000,000 files in those.
    ProjectTree() {
        table.reserveCapacity(5'100'000, 60'000'000);
        auto one = [](const std::string& name, NodeKind kind, std::uint32_t time = 1000) {
            NodeBatch batch;
            batch.append(name, kind, NodeFlags{}, NodeSizes{4096, 4096, 0}, time);
            return batch;
        };
        // The returned range keeps the table's own indices, so its first element is at startIndex,
        // not at 0.
        auto home = table.appendChildren(one("home", NodeKind::directory), NodeID::root);
        auto user = table.appendChildren(one("u", NodeKind::directory), home[home.startIndex]);
        NodeBatch repositories;
        for (int r = 0; r < 2000; ++r)
            repositories.append("repo" + std::to_string(r), NodeKind::directory, NodeFlags{}, NodeSizes{4096, 4096, 0},
                                1000);
        auto repos = table.appendChildren(repositories, user[user.startIndex]);
        std::vector<NodeID> gits, sources, packages;
        for (auto repo : repos) {
            NodeBatch children;
            children.append(".git", NodeKind::directory, NodeFlags{}, NodeSizes{}, 1000);
            children.append("src", NodeKind::directory, NodeFlags{}, NodeSizes{}, 1000);
            for (int k = 0; k < 10; ++k)
                children.append("pkg" + std::to_string(k), NodeKind::directory, NodeFlags{}, NodeSizes{}, 1000);
            auto ids = table.appendChildren(children, repo);
            // The offsets follow the order in which the batch was filled: ".git" at 0, "src" at 1
            // and the ten packages at 2 to 11. A change to that order must be made here too.
            gits.push_back(ids[ids.startIndex]);
            sources.push_back(ids[ids.startIndex + 1]);
            for (int k = 0; k < 10; ++k) packages.push_back(ids[ids.startIndex + 2 + k]);
        }
        // Each file is one time unit later than the one before, so the ".git" files run from 5000
        // to 5009, the sources from 2000 to 2469 and the module files from 9000 to 9199.
        auto files = [](int count, const char* prefix, std::uint32_t time) {
            NodeBatch batch;
            for (int i = 0; i < count; ++i)
                batch.append(prefix + std::to_string(i), NodeKind::file, NodeFlags{}, NodeSizes{8192, 5000, 0},
                             time + static_cast<std::uint32_t>(i));
            return batch;
        };
        // Each batch is built once and appended to many folders, which saves making millions of
        // names anew.
        const auto gitFiles = files(10, "objects", 5000);
        const auto sourceFiles = files(470, "file", 2000);
        for (auto git : gits) table.appendChildren(gitFiles, git);
        for (auto source : sources) table.appendChildren(sourceFiles, source);
        std::vector<NodeID> modules;
        for (auto package : packages) {
            auto ids = table.appendChildren(one("node_modules", NodeKind::directory), package);
            modules.push_back(ids[ids.startIndex]);
        }
        const auto moduleFiles = files(200, "m", 9000);
        for (auto folder : modules) {
            table.appendChildren(moduleFiles, folder);
            // The matches are recorded by hand, so the benchmark can give them to the analysis
            // together with the matcher.
            matches.push_back(rules::RuleMatch{folder, 0});
        }
        // Has to follow the last append, as the folders' totals are to include all the files below
        // them.
        table.rollUpSizes();
    }
};

// The tree, the matcher and the analysis are made before the timed loop; only the grouping into
// projects is measured.
void BM_ProjectInventory(benchmark::State& state) {
    ProjectTree tree;
    auto rule = rules::testing::makeRule("developer.node.node-modules", {"~/**/node_modules"});
    rule.group = "project-dependencies";
    // The home folder is the one ProjectTree builds, so "~" in the rule's pattern stands for the
    // same place as in the table.
    const rules::PathContext context("/", "/home/u");
    auto matcher = rules::testing::makeMatcher({rule}, context);
    rules::RuleAnalysis analysis(tree.table, tree.matches, matcher);
    std::size_t projects = 0;
    for (auto _ : state) {
        auto listed = ProjectInventory::projects(analysis, tree.table, context);
        projects = listed.size();
        benchmark::DoNotOptimize(listed);
    }
    // The ten "node_modules" folders of a repository must come out as one project, hence 2,000
    // projects from 20,000 items.
    if (projects != 2000) state.SkipWithError("not every project was found");
    state.counters["nodes"] = static_cast<double>(tree.table.count());
    state.counters["items"] = static_cast<double>(analysis.items().size());
}
BENCHMARK(BM_ProjectInventory)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
