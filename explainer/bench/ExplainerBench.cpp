// Speed of the explainer's own work around the model: facts and prompt text for an item in a large
// scan, filtering and grounding one answer, and loading a full cache.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <filesystem>
#include <fstream>

#include "explainer/AnswerFilter.h"
#include "explainer/Explanation.h"
#include "explainer/ExplanationStore.h"
#include "explainer/ItemFacts.h"
#include "node-model/NodeTable.h"

namespace {

using namespace explainer;
using node_model::NodeBatch;
using node_model::NodeFlags;
using node_model::NodeID;
using node_model::NodeKind;
using node_model::NodeSizes;
using node_model::NodeTable;

/// About 5,000,000 nodes: 17 top folders of 300 folders of 980 files each (the first top folder,
/// 294,300 nodes, is the item: the walk stops at its limit).
const NodeTable& bigScan() {
    // The function-local static is built on the first call and kept, so the framework can call the
    // benchmark again to settle its iteration count without rebuilding millions of nodes. The
    // total is 17 + 17 * 300 + 5,100 * 980 = 5,003,117 nodes under the root.
    static const NodeTable table = [] {
        NodeTable t("/home/u", NodeKind::directory, NodeSizes{}, 1700000000, false);
        const char* extensions[] = {".jpg", ".JPG", ".txt", ".o", "", ".cache", ".log", ".json"};
        NodeBatch top;
        for (int i = 0; i < 17; ++i)
            top.append(fmt::format("top{}", i), NodeKind::directory, {}, NodeSizes{}, 1700000000);
        const auto tops = t.appendChildren(top, NodeID::root);
        std::vector<NodeID> middles;
        // Each level needs the ids of the one above as parents, so the tree grows level by level:
        // the top folders first, then their folders, collected in `middles`, then the files. The
        // children of one parent go in as a single batch.
        for (NodeID parent : tops) {
            NodeBatch batch;
            for (int j = 0; j < 300; ++j)
                batch.append(fmt::format("dir{}", j), NodeKind::directory, {}, NodeSizes{}, 1700000000);
            for (NodeID id : t.appendChildren(batch, parent)) middles.push_back(id);
        }
        for (NodeID parent : middles) {
            NodeBatch batch;
            // The remainders make a repeating mix: eight endings, among them none at all and two
            // that differ only in case, and sizes from 4096 (k = 0) to 4096 * 13 = 53,248 bytes (k
            // = 12). For k = 9 the file is "file9.JPG" of 40,960 bytes.
            for (int k = 0; k < 980; ++k) {
                batch.append(fmt::format("file{}{}", k, extensions[k % 8]), NodeKind::file, {},
                             NodeSizes{static_cast<std::uint64_t>(4096 * (k % 13 + 1)), 0, 0},
                             static_cast<std::uint32_t>(1600000000 + k));
            }
            t.appendChildren(batch, parent);
        }
        // Folders went in with zero sizes, so this comes after the last file has been appended and
        // before the table is handed out.
        t.rollUpSizes();
        return t;
    }();
    return table;
}

// Times gathering the facts and writing the prompt together. The table is fetched before the loop,
// so building it is not counted.
void BM_FactsAndPromptInA5MNodeScan(benchmark::State& state) {
    const NodeTable& table = bigScan();
    const NodeID item = *table.children(NodeID::root).begin();
    for (auto _ : state) {
        auto facts = ItemFacts::gather(item, table, "~/top0", ItemFacts::Limits::standard,
                                       ItemFacts::App{"com.example.tool", std::string("Tool"), true}, {"Tool cache"});
        auto text = facts.promptText();
        benchmark::DoNotOptimize(text);
    }
    state.counters["nodes"] = static_cast<double>(table.count());
}
BENCHMARK(BM_FactsAndPromptInA5MNodeScan)->Unit(benchmark::kMillisecond);

// Facts that go with the text of `answerOf`: com.example.tool appears here in the path and as the
// app, while org.other.helper appears nowhere. The filter thus meets both a grounded and an
// ungrounded identifier.
ItemFacts sampleFacts() {
    ItemFacts facts;
    facts.path = "~/.local/share/com.example.tool";
    facts.isFolder = true;
    facts.bytes = 123456789;
    facts.files = 1200;
    facts.folders = 40;
    facts.largest = {{"cache.db", 100000000, false}, {"blobs", 20000000, true}, {"v2.4.1", 3000000, true}};
    facts.extensions = {{"db", 3, 100000000}, {"blob", 1000, 20000000}};
    facts.app = ItemFacts::App{"com.example.tool", std::string("Tool"), true};
    return facts;
}

// Repeats six sentences, a mix of plain statements, advice and identifiers, until there is enough
// text, then cuts it to exactly `length` bytes. One round is 369 bytes in UTF-8, so 2000 bytes are
// five rounds and 155 bytes more, ending in "It is safe". The cut ignores word and character
// borders: a length that leaves 278 or 279 bytes of a round would split the curly apostrophe.
std::string answerOf(std::size_t length) {
    const std::string sentences[] = {
        "This folder most likely holds data that com.example.tool keeps for its own use. ",
        "The file cache.db suggests a local database of downloaded items! ",
        "It is safe to delete this folder. ",
        "Version 2.4.1 of the app wrote the blobs folder, which looks like a store of cached pieces. ",
        "It isn\u2019t certain whether org.other.helper also writes here. ",
        "You can remove it to free up space. ",
    };
    std::string text;
    for (std::size_t i = 0; text.size() < length; ++i) text += sentences[i % 6];
    text.resize(length);
    return text;
}

// The grounding is worked out again in each iteration, since a new answer comes with its own
// facts. The call to `clean` before the loop keeps any first-use setup out of the timing.
void BM_FilterAndGroundA2000CharacterAnswer(benchmark::State& state) {
    const ItemFacts facts = sampleFacts();
    const std::string answer = answerOf(2000);
    (void)AnswerFilter::clean("warm up");
    for (auto _ : state) {
        const auto grounding = AnswerGrounding::fromFacts(facts);
        auto text = AnswerFilter::filter(answer, grounding.identifiers);
        benchmark::DoNotOptimize(text);
    }
}
BENCHMARK(BM_FilterAndGroundA2000CharacterAnswer)->Unit(benchmark::kMicrosecond);

void BM_LoadACacheOf500(benchmark::State& state) {
    // The process id in the name keeps two runs at the same time out of each other's files.
    const auto folder = std::filesystem::temp_directory_path() / fmt::format("pardle-bench-{}", ::getpid());
    std::filesystem::create_directories(folder);
    const auto file = folder / "Explanations.json";
    std::map<std::string, Explanation> entries;
    for (int i = 0; i < 500; ++i) {
        entries[fmt::format("~/Library/Application Support/com.example.app{}/Data", i)] =
            Explanation{answerOf(120),
                        std::string("Example App"),
                        Explanation::Kind::appData,
                        Explanation::Recreation::unclear,
                        answerOf(300),
                        support::Date{795172013.0 + i},
                        123456789};
    }
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a store opens the file.
    std::ofstream(file, std::ios::binary) << *ExplanationStore::encodeFile(entries);
    for (auto _ : state) {
        // A new store in each iteration is what makes the file load again, because a store reads
        // its file only once. `get` waits until the entry has been looked up.
        ExplanationStore store(file, 500);
        auto found = store.explanation("~/Library/Application Support/com.example.app7/Data").get();
        benchmark::DoNotOptimize(found);
    }
    // The size has to be taken before the folder is removed.
    state.counters["fileBytes"] = static_cast<double>(std::filesystem::file_size(file));
    std::filesystem::remove_all(folder);
}
// Wall time is measured because the loop waits on `get`; the CPU time of this thread would leave
// out work done elsewhere while it waits.
BENCHMARK(BM_LoadACacheOf500)->Unit(benchmark::kMillisecond)->UseRealTime();

// Decodes the same 500 entries as BM_LoadACacheOf500, but from bytes in memory. The difference
// between the two results is the cost of reading the file and going through a store.
void BM_DecodeACacheFileOf500(benchmark::State& state) {
    std::map<std::string, Explanation> entries;
    for (int i = 0; i < 500; ++i) {
        entries[fmt::format("~/Library/Application Support/com.example.app{}/Data", i)] =
            Explanation{answerOf(120),
                        std::string("Example App"),
                        Explanation::Kind::appData,
                        Explanation::Recreation::unclear,
                        answerOf(300),
                        support::Date{795172013.0 + i},
                        123456789};
    }
    const std::string bytes = *ExplanationStore::encodeFile(entries);
    for (auto _ : state) {
        auto decoded = ExplanationStore::decodeFile(bytes);
        benchmark::DoNotOptimize(decoded);
    }
}
BENCHMARK(BM_DecodeACacheFileOf500)->Unit(benchmark::kMillisecond);

void BM_StoreIntoAFullCache(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / fmt::format("pardle-bench-store-{}", ::getpid());
    std::filesystem::create_directories(folder);
    const auto file = folder / "Explanations.json";
    std::map<std::string, Explanation> entries;
    for (int i = 0; i < 500; ++i) {
        entries[fmt::format("/item/{}", i)] = Explanation{answerOf(120),
                                                          std::nullopt,
                                                          Explanation::Kind::cache,
                                                          Explanation::Recreation::likely,
                                                          answerOf(300),
                                                          support::Date{795172013.0 + i},
                                                          1};
    }
    std::ofstream(file, std::ios::binary) << *ExplanationStore::encodeFile(entries);
    // One store serves the whole loop and starts with as many entries as its limit, so each new
    // path pushes an old one out.
    ExplanationStore store(file, 500);
    double when = 800000000;
    int n = 0;
    for (auto _ : state) {
        // The date is raised before use, so the first is 800000001, later than the newest entry in
        // the file (795172512). The new entry therefore stays and an older one goes. The counter
        // gives each iteration a fresh path; a repeated one would replace its entry and drop
        // nothing.
        store
            .store(Explanation{"New.", std::nullopt, Explanation::Kind::cache, Explanation::Recreation::likely, "",
                               support::Date{when += 1}, 1},
                   fmt::format("/new/{}", n++))
            .get();
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_StoreIntoAFullCache)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Defines `main`, so it has to stand outside the namespace.
BENCHMARK_MAIN();
