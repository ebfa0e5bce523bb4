// The developer hub pages at size: the projects page of a 5,000,000-node scan with 20,000 build
// and dependency folders, the project inventory included (bar 300 ms); the caches page over
// 100,000 items (bar 20 ms); the AI models page with 2,000 Ollama models (bar 20 ms); the Android
// page with 100 devices whose settings are read from the disk (bar 50 ms); the Docker page (bar
// 1 ms); and the GUI thread's part once a build of the big scan is done: storing the pages and
// showing the projects page (bar 30 ms).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/hubs/HubBuilder.h"
#include "app/hubs/HubView.h"
#include "app/hubs/HubsFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/shell/AppModel.h"
#include "app/shell/HubPageActions.h"
#include "rules/tests/TestSupport.h"
#include "support/testing/TempFolder.h"

namespace {

using namespace app;
using node_model::NodeBatch;
using node_model::NodeID;
using node_model::NodeKind;
using node_model::NodeSizes;
using node_model::NodeTable;

// Steps a 64-bit linear congruential generator held in the caller's `seed`; the multiplication
// wraps, as unsigned arithmetic may. The shift keeps the top 20 bits and the 1 added rules out
// zero, so sizes run from 1 to 1,048,576. A fixed start seed gives the same sizes on each run,
// which keeps figures comparable.
std::uint64_t nextBytes(std::uint64_t& seed) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return (seed >> 44) + 1;
}

// `makeRule` takes only the id and the paths here, so the group is set on the rule it returns.
rules::Rule rule(std::string id, std::string group, std::vector<std::string> paths) {
    auto r = rules::testing::makeRule(std::move(id), std::move(paths));
    r.group = std::move(group);
    return r;
}

// Turns a hand-made table into the analysed document that the builder reads, using the table up.
// `home` has to be the path the table was rooted at: it becomes the scan's root and the home
// folder against which the rules' "~" patterns are matched.
std::shared_ptr<const ScanDocument> analyse(NodeTable table, std::string home, std::vector<rules::Rule> rules) {
    // The folders were appended with empty sizes, so their totals have to be summed from the files
    // before the table moves into the scan.
    table.rollUpSizes();
    node_model::DiskScan scan{std::move(table), {}};
    scan.info.rootPath = home;
    rules::RuleMatcher matcher(rules::testing::makeCatalog(std::move(rules)), rules::PathContext("/", home),
                               rules::Denylist::builtIn(), support::Date{});
    // The fixed empty date keeps the analysis independent of the day of the run.
    return std::make_shared<const ScanDocument>(ScanDocument::make(std::move(scan), matcher, 1, support::Date{}));
}

/// /Users/bob/code with 10,000 projects, each with a ".git" and a node_modules and a target
/// folder of 248 files: 5,000,000 nodes and 20,000 items.
const std::shared_ptr<const ScanDocument>& projectsDocument() {
    // Built on the first call and kept for the process, as two benchmarks share it. Both ask for
    // it before their loops, so the building isn't timed.
    static const auto made = [] {
        NodeTable table("/Users/bob", NodeKind::directory, NodeSizes{}, 0, true);
        // Room for the whole tree, to spare regrowth: the root, "code", 10,000 projects, 30,000
        // folders, 10,000 HEAD files and 10,000 x 2 x 248 = 4,960,000 other files come to
        // 5,010,002 nodes.
        table.reserveCapacity(5'100'000, 60'000'000);
        NodeBatch batch;
        batch.append("code", NodeKind::directory, {}, {}, 0);
        // `appendChildren` returns the ids of the nodes it added; with one entry in the batch, the
        // first id is that of "code".
        const NodeID code = *table.appendChildren(batch, NodeID::root).begin();
        batch.removeAll();
        for (int p = 0; p < 10'000; ++p) batch.append("p" + std::to_string(p), NodeKind::directory, {}, {}, 100);
        const auto projects = table.appendChildren(batch, code);
        std::uint64_t seed = 11;
        for (const auto project : projects) {
            // The one batch serves the whole tree. Without emptying it before each refill, the
            // entries of the previous folder would be added again under the next.
            batch.removeAll();
            batch.append(".git", NodeKind::directory, {}, {}, 200);
            batch.append("node_modules", NodeKind::directory, {}, {}, 300);
            batch.append("target", NodeKind::directory, {}, {}, 300);
            const auto folders = table.appendChildren(batch, project);
            batch.removeAll();
            batch.append("HEAD", NodeKind::file, {}, NodeSizes{41, 41, 0}, 200);
            // Ids follow the order of the batch: offset 0 is ".git", 1 is "node_modules" and 2 is
            // "target". The loop below counts on that order too, so a folder put in front would
            // shift the files into the wrong place.
            table.appendChildren(batch, folders[folders.startIndex]);
            for (std::int64_t f = 1; f <= 2; ++f) {
                batch.removeAll();
                for (int i = 0; i < 248; ++i) {
                    const auto bytes = nextBytes(seed);
                    batch.append("f" + std::to_string(i), NodeKind::file, {}, NodeSizes{bytes, bytes, bytes / 3}, 300);
                }
                table.appendChildren(batch, folders[folders.startIndex + f]);
            }
        }
        auto doc = analyse(std::move(table), "/Users/bob",
                           {rule("p.node-modules", "project-dependencies", {"~/**/node_modules"}),
                            rule("p.target", "build-output", {"~/**/target"})});
        // Guards the size that the benchmark's name promises. The items must be exactly 20,000,
        // one for each node_modules and target folder: the 248 files inside a matched folder must
        // not count as items of their own.
        if (doc->scan.tree.count() < 5'000'000 || doc->analysis.items().size() != 20'000) std::abort();
        return doc;
    }();
    return made;
}

// The builder is made outside the loop, so only the page is timed, its destruction at the end of
// each iteration included.
void BM_ProjectsPageOf20000FoldersIn5000000Nodes(benchmark::State& state) {
    const HubBuilder builder{projectsDocument(), rules::PathContext("/", "/Users/bob"), SizeMode::allocated};
    // A fixed time, so that the page doesn't change with the day of the run.
    const auto now = support::Date::fromUnix(1'790'000'000);
    for (auto _ : state) {
        auto page = builder.projectsPage(now);
        // An empty page would be quick to build and give a fine figure for no work, so it stops
        // the run.
        if (page.rows.empty()) std::abort();
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_ProjectsPageOf20000FoldersIn5000000Nodes)->Unit(benchmark::kMillisecond);

/// A home of 100 folders of 1,000 cache files each, one rule a folder, the rules spread over the
/// page's six groups.
const std::shared_ptr<const ScanDocument>& cachesDocument() {
    static const auto doc = [] {
        NodeTable table("/Users/bob", NodeKind::directory, NodeSizes{}, 0, true);
        NodeBatch batch;
        // Folders r0 to r99; the rules below name them by the same numbers.
        for (int r = 0; r < 100; ++r) batch.append("r" + std::to_string(r), NodeKind::directory, {}, {}, 0);
        const auto folders = table.appendChildren(batch, NodeID::root);
        std::uint64_t seed = 5;
        for (auto folder : folders) {
            batch.removeAll();
            for (int i = 0; i < 1000; ++i) {
                const auto bytes = nextBytes(seed);
                batch.append("c" + std::to_string(i), NodeKind::file, {}, NodeSizes{bytes, bytes, 0}, 0);
            }
            table.appendChildren(batch, folder);
        }
        const char* groups[] = {"package-caches", "homebrew",        "toolchains",
                                "editors",        "ai-coding-tools", "browser-automation"};
        std::vector<rules::Rule> list;
        for (int r = 0; r < 100; ++r)
            list.push_back(
                rule("developer.cache" + std::to_string(r), groups[r % 6], {"~/r" + std::to_string(r) + "/*"}));
        return analyse(std::move(table), "/Users/bob", std::move(list));
    }();
    // Stands outside the static's initialiser, so it runs on each call, but it only compares a
    // count.
    if (doc->analysis.items().size() != 100'000) std::abort();
    return doc;
}

void BM_CachesPageOf100000Items(benchmark::State& state) {
    const HubBuilder builder{cachesDocument(), rules::PathContext("/", "/Users/bob"), SizeMode::allocated};
    for (auto _ : state) {
        auto page = builder.cachesPage();
        benchmark::DoNotOptimize(page);
        // Letting the page go is timed apart, below.
        state.PauseTiming();
        // Emptied while the clock is stopped, the page has next to nothing left to destroy when it
        // goes out of scope with the clock running again.
        page = {};
        state.ResumeTiming();
    }
}
// The page is built on several threads: the wall time is the figure, the processor time is that of
// all the threads (on a busy machine the one moves with the load, the other much less).
BENCHMARK(BM_CachesPageOf100000Items)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Letting a page of 100,000 rows go (its strings were made on the builder's threads).
void BM_ReleaseCachesPageOf100000Items(benchmark::State& state) {
    const auto& doc = cachesDocument();
    const HubBuilder builder{doc, rules::PathContext("/", "/Users/bob"), SizeMode::allocated};
    for (auto _ : state) {
        state.PauseTiming();
        // The mirror image of the benchmark above: here the building is what the stopped clock
        // leaves out, and the assignment below is what is timed.
        auto page = builder.cachesPage();
        state.ResumeTiming();
        page = {};
        // Makes the emptied page count as used, so that the compiler can't drop the assignment.
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_ReleaseCachesPageOf100000Items)->Unit(benchmark::kMillisecond);

// The scan holds just one matched folder with a single blob; the 2,000 models come in through the
// live answers, so the figure is that of turning the live list into a page.
void BM_ModelsPageWith2000OllamaModels(benchmark::State& state) {
    static const auto doc = [] {
        NodeTable table("/Users/bob", NodeKind::directory, NodeSizes{}, 0, true);
        NodeBatch batch;
        batch.append(".ollama", NodeKind::directory, {}, {}, 0);
        const NodeID ollama = *table.appendChildren(batch, NodeID::root).begin();
        batch.removeAll();
        batch.append("models", NodeKind::directory, {}, {}, 0);
        const NodeID models = *table.appendChildren(batch, ollama).begin();
        batch.removeAll();
        batch.append("blob", NodeKind::file, {}, NodeSizes{9'000'000'000, 9'000'000'000, 0}, 0);
        table.appendChildren(batch, models);
        return analyse(std::move(table), "/Users/bob",
                       {rule(std::string(dev_data::RuleIDs::ollamaModels), "local-models", {"~/.ollama/models"})});
    }();
    HubLive live;
    live.ollamaRunning = true;
    // An empty list goes in first, because the loop below adds the models through `->`.
    live.ollama = std::vector<dev_data::OllamaModel>{};
    for (int i = 0; i < 2000; ++i) {
        dev_data::OllamaModel model;
        model.name = "model" + std::to_string(i) + ":latest";
        model.bytes = 4'000'000'000;
        // Differs for each model, from 3,000,000,000 to 3,000,001,999, and stays below `bytes`.
        model.ownBytes = 3'000'000'000 + static_cast<std::uint64_t>(i);
        model.parameters = "8B";
        model.quantization = "Q4_0";
        model.modified = support::Date::fromUnix(1'700'000'000);
        live.ollama->push_back(std::move(model));
    }
    const HubBuilder builder{doc, rules::PathContext("/", "/Users/bob"), SizeMode::allocated};
    for (auto _ : state) benchmark::DoNotOptimize(builder.aiModelsPage(live));
}
BENCHMARK(BM_ModelsPageWith2000OllamaModels)->Unit(benchmark::kMillisecond);

// The devices exist twice, under the same names: as nodes of the table and as real files in a
// temporary folder, from which the settings are read. A change to the one has to be made to the
// other.
void BM_AndroidPageWith100Devices(benchmark::State& state) {
    // Static like the document, since the library may call this function several times to settle
    // the iteration count; the files are then written once. Declared first, the folder also
    // outlives the document that refers to it.
    static support::testing::TempFolder folder{"pardle-android-bench"};
    static const auto doc = [] {
        const std::string home = folder.path() + "/bob";
        NodeTable table(home, NodeKind::directory, NodeSizes{}, 0, true);
        NodeBatch batch;
        batch.append(".android", NodeKind::directory, {}, {}, 0);
        const NodeID android = *table.appendChildren(batch, NodeID::root).begin();
        batch.removeAll();
        batch.append("avd", NodeKind::directory, {}, {}, 0);
        const NodeID avd = *table.appendChildren(batch, android).begin();
        batch.removeAll();
        for (int d = 0; d < 100; ++d) {
            const std::string name = "Device_" + std::to_string(d);
            // Each device adds two entries, its folder and then its .ini file; the index
            // arithmetic below relies on this order.
            batch.append(name + ".avd", NodeKind::directory, {}, {}, 0);
            batch.append(name + ".ini", NodeKind::file, {}, NodeSizes{100, 100, 0}, 100);
            std::filesystem::create_directories(home + "/.android/avd/" + name + ".avd");
            // The stream is a temporary, so the file is flushed and closed at the end of the
            // statement, long before a page reads it.
            std::ofstream(home + "/.android/avd/" + name + ".avd/config.ini")
                << "avd.ini.displayname = Device " << d << "\ntarget = android-34\ntag.display = Google APIs\n"
                << "abi.type = x86_64\nimage.sysdir.1 = system-images/android-34/google_apis/x86_64/\n";
            std::ofstream(home + "/.android/avd/" + name + ".ini") << "target = android-34\n";
        }
        const auto entries = table.appendChildren(batch, avd);
        std::uint64_t seed = 3;
        for (int d = 0; d < 100; ++d) {
            batch.removeAll();
            batch.append("config.ini", NodeKind::file, {}, NodeSizes{300, 300, 0}, 500);
            for (int i = 0; i < 20; ++i) {
                const auto bytes = nextBytes(seed);
                batch.append("disk" + std::to_string(i), NodeKind::file, {}, NodeSizes{bytes, bytes, 0}, 400);
            }
            // Device folders sit at the even offsets: device 3 is at 6 and its .ini file at 7.
            // Each folder gets 21 files, config.ini and 20 disks.
            table.appendChildren(batch, entries[entries.startIndex + 2 * d]);
        }
        return analyse(std::move(table), home,
                       {rule(std::string(dev_data::RuleIDs::androidVirtualDevices), "android",
                             {"~/.android/avd/*.avd", "~/.android/avd/*.ini"})});
    }();
    // The same home as the document's, or the paths of the scan and of the context would part.
    const HubBuilder builder{doc, rules::PathContext("/", folder.path() + "/bob"), SizeMode::allocated};
    for (auto _ : state) {
        auto page = builder.androidPage();
        // The rule's two patterns match 200 entries, yet the first row must have 100 children: one
        // for each device, with no separate row for its .ini file. The test for no rows comes
        // first, so that `rows[0]` exists.
        if (page.rows.empty() || page.rows[0].children->size() != 100) std::abort();
        benchmark::DoNotOptimize(page);
    }
}
BENCHMARK(BM_AndroidPageWith100Devices)->Unit(benchmark::kMillisecond);

void BM_DockerPage(benchmark::State& state) {
    static const auto doc = [] {
        NodeTable table("/Users/bob", NodeKind::directory, NodeSizes{}, 0, true);
        NodeBatch batch;
        for (int i = 0; i < 20; ++i)
            batch.append("vm" + std::to_string(i) + ".utm", NodeKind::file, {}, NodeSizes{1000, 1000, 0}, 0);
        table.appendChildren(batch, NodeID::root);
        return analyse(std::move(table), "/Users/bob", {rule("developer.utm.vms", "containers-vms", {"~/*.utm"})});
    }();
    using Kind = dev_data::DockerUsage::Kind;
    HubLive live;
    live.docker.hasLoaded = true;
    // The figures are those that `writeDockerTool` prints for the screenshots: 12 images, 3 of
    // them active, taking 8.42 GB with 5.1 GB reclaimable, and so on for the other kinds.
    live.docker.value = dev_data::DockerUsage{{{Kind::images, 12, 3, 8'420'000'000, 5'100'000'000},
                                               {Kind::containers, 5, 2, 312'000'000, 140'000'000},
                                               {Kind::volumes, 4, 2, 2'300'000'000, 600'000'000},
                                               {Kind::buildCache, 38, 0, 1'900'000'000, 1'900'000'000}},
                                              "default"};
    const HubBuilder builder{doc, rules::PathContext("/", "/Users/bob"), SizeMode::allocated};
    for (auto _ : state) benchmark::DoNotOptimize(builder.dockerPage(live));
}
BENCHMARK(BM_DockerPage)->Unit(benchmark::kMicrosecond);

/// The GUI thread once a build of the big projects scan is done: the pages stored, the projects
/// page (10,000 projects, 20,000 members) handed to its view and shown.
void BM_GuiThreadPartOfAProjectsBuild(benchmark::State& state) {
    // Declared before the model, so the folder that holds its scans and settings is removed only
    // after the model is gone.
    support::testing::TempFolder folder{"pardle-developer-bench"};
    AppModelEnvironment env;
    // Nothing here drives these executors, so work that the model hands them doesn't run inside
    // the timed part.
    env.mainExecutor = std::make_shared<support::ManualExecutor>();
    env.backgroundExecutor = std::make_shared<support::ManualExecutor>();
    env.clock = std::make_shared<support::ManualClock>();
    leaveOutUnderTestHost(env);
    env.places = AppPlaces{rules::PathContext("/", "/Users/bob"), "/", folder.path(), std::nullopt};
    AppModel model(SnapshotStore{folder.path() + "/Scans"},
                   *platform::UserDefaults::suite("org.example.Pardle", folder.path()), std::nullopt, std::move(env));
    model.scan().setDocument(projectsDocument());
    AppleDataInputs inputs;
    inputs.now = support::Date::fromUnix(1'790'000'000);
    // Built once, ahead of the loop: the benchmark is about storing and showing finished pages,
    // not making them.
    const auto pages = HubBuilder::buildPages(projectsDocument(), HubLive{}, inputs,
                                              rules::PathContext("/", "/Users/bob"), SizeMode::allocated);
    HubView view(hubPageContext(model), SidebarItem::projects);
    view.resize(900, 700);
    for (auto _ : state) {
        state.PauseTiming();
        // Takes the view back to having no page; otherwise each iteration after the first would
        // refresh a view that already shows these rows.
        model.hubs().setHubPages({});
        view.refresh();
        // Storing takes the pages by move, so each iteration needs its own copy, made while the
        // clock is stopped.
        auto copy = pages;
        state.ResumeTiming();
        model.hubs().setHubPages(std::move(copy));
        view.refresh();
        // Makes sure that the projects page itself was shown and timed, not another state of the
        // view.
        if (view.viewState() != HubViewState::page) std::abort();
    }
}
BENCHMARK(BM_GuiThreadPartOfAProjectsBuild)->Unit(benchmark::kMillisecond);

}  // namespace
