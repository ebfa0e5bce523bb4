// The hub pages in the model: building them (stale results dropped, the timing logged), handing
// out only pages of the current document, the three live tool queries with their states and
// revisions, run against fake tools in a fixture root, and the large-file limits.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "app/hubs/HubValues.h"
#include "app/hubs/HubsFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/settings/SettingsFeature.h"
#include "app/testing/ModelFixture.h"
#include "platform/Logger.h"

namespace app {
namespace {

using dev_data::ToolQuery;
using support::testing::TempFolder;

/// A model whose fixture root holds fake tools in "usr/local/bin" (each records its call), whose
/// page builder is latched (a build finishes when the test says so), and whose Ollama probe counts.
struct HubRig : testing::ModelFixture {
    // Comes first because `calls` is built from it in its own initialiser, and members are
    // initialised in declaration order.
    TempFolder root;
    std::string calls = root.file("calls");
    // Runs parallel to `latched`: entry i of both belongs to the same build, since the hook pushes
    // one element to each.
    std::vector<HubBuildInputs> builds;
    std::vector<std::function<void(HubPages)>> latched;
    std::vector<std::string> ollamaFolders;
    int probes = 0;
    // Declared last so that it is destroyed first, while the vectors and counters that its hooks
    // reach through `this` still exist.
    std::unique_ptr<AppModel> model;

    // With `fixtureRoot` false the folder and its fake tools are still created, but the model is
    // not told about them. The home lies inside the temporary folder either way, so no test
    // depends on the real one.
    explicit HubRig(bool fixtureRoot = true) {
        std::filesystem::create_directories(root.file("usr/local/bin"));
        auto env = environment();
        if (fixtureRoot) env.places.fixtureRoot = root.path();
        env.places.context = rules::PathContext("/", root.file("home"));
        env.lastOpened = [](const std::string& path) -> std::optional<support::Date> {
            if (path == "/home/opened.iso") return support::Date{5};
            return std::nullopt;
        };
        // Only stores `done`. The model stays in the middle of a build until a test calls the
        // matching entry of `latched`, which leaves room to change the document or the live data
        // first.
        env.hubs.buildHubPages = [this](FeatureServices&, HubBuildInputs inputs, std::function<void(HubPages)> done) {
            builds.push_back(std::move(inputs));
            latched.push_back(std::move(done));
        };
        env.hubs.readOllamaModels = [this](const std::string& folder) {
            ollamaFolders.push_back(folder);
            dev_data::OllamaModel m;
            // `find(...) == 0` is a prefix test. The service's folder yields "big:latest" and any
            // other folder "tiny:latest", so a result shows which folder it was read from.
            m.name = folder.find("/usr/share/ollama/") == 0 ? "big:latest" : "tiny:latest";
            return std::vector<dev_data::OllamaModel>{m};
        };
        env.hubs.ollamaServerRunning = [this](std::uint16_t port) {
            EXPECT_EQ(port, 11434);
            ++probes;
            // The answer is fixed to false, so a model that reports a running server cannot have
            // learnt it from this probe.
            return false;
        };
        model = std::make_unique<AppModel>(SnapshotStore{folder.path() + "/Scans"}, defaults(), std::nullopt, env);
    }

    /// A fake tool that records "<name> <arguments>" and then runs the body.
    void tool(const std::string& name, const std::string& body) {
        // The call is recorded before the body runs, so a body that exits with an error or hangs
        // still leaves its line. `$*` sits in double quotes and is expanded when the script runs,
        // which joins the arguments with spaces. `>>` keeps earlier calls when a test gives the
        // same tool a new body.
        root.writeTool("usr/local/bin/" + name, "echo \"" + name + " $*\" >> '" + calls + "'\n" + body);
    }
    // The lines come in call order and accumulate over the whole life of the rig. If no tool has
    // run, the file does not exist, the stream fails to open and the result is empty.
    std::vector<std::string> recorded() const {
        std::vector<std::string> lines;
        std::ifstream in(calls);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    HubsFeature& hubs() { return model->hubs(); }
    std::int64_t revision() { return model->hubs().hubLive().revision; }
};

// Gives each listed page the same summary and the given document revision, which is what decides
// later whether a page counts as current.
HubPages pagesOf(std::int64_t revision, std::initializer_list<SidebarItem> items) {
    HubPages pages;
    for (const SidebarItem item : items) {
        HubPage page;
        page.summary = "built";
        page.revision = revision;
        pages.emplace(item, page);
    }
    return pages;
}

/// Records the lines logged while it lives.
struct LogLines final : platform::LogSink {
    std::vector<platform::LogRecord> records;
    std::mutex mutex;
    void write(const platform::LogRecord& record) override {
        // Writing and reading take the same lock, so a record logged on another thread cannot
        // arrive while `performance` walks the vector.
        std::lock_guard lock(mutex);
        records.push_back(record);
    }
    std::vector<std::string> performance() {
        std::lock_guard lock(mutex);
        std::vector<std::string> lines;
        for (const auto& r : records)
            if (r.category == "performance") lines.push_back(r.message);
        return lines;
    }
};

TEST(HubPagesBuild, StoresOnlyResultsWhoseDocumentAndLiveDataAreCurrent) {
    auto sink = std::make_shared<LogLines>();
    // Installed before the rig is made and so removed after the rig is gone, which means the sink
    // also receives what the model logs while it is built and torn down.
    platform::ScopedLogSink scoped(sink);
    HubRig rig;
    auto& hubs = rig.hubs();

    // No document: the pages are emptied, nothing is built and nothing logged.
    hubs.setHubPages(pagesOf(0, {SidebarItem::caches}));
    hubs.buildHubPages();
    EXPECT_TRUE(hubs.hubPages().empty());
    EXPECT_TRUE(rig.builds.empty());
    EXPECT_EQ(hubs.hubPage(SidebarItem::caches), nullptr);

    testing::ModelFixture::install(*rig.model, testing::homeDocument(3));
    // Differs from the default limits, so it raises the live revision from 0 to 1. The build
    // started next must carry that 1 in its inputs.
    hubs.setLargeFileLimits(2'000'000'000, 2);
    hubs.buildHubPages();
    ASSERT_EQ(rig.builds.size(), 1u);
    // Refers into `builds`, so it must not be used once another build has started: the hook's
    // `push_back` may move the elements.
    const HubBuildInputs& inputs = rig.builds[0];
    EXPECT_EQ(inputs.document->revision, 3);
    EXPECT_EQ(inputs.live.revision, 1);
    EXPECT_EQ(inputs.apple.largeFiles, (LargeFileLimits{2'000'000'000, 2}));
    EXPECT_TRUE(inputs.apple.fullDiskAccess == (rig.model->settings().access() == FullDiskAccessStatus::granted));
    // Has to be compared before the clock is advanced below, because the inputs hold the time at
    // which the build started.
    EXPECT_EQ(inputs.apple.now, rig.clock->now());
    // The pages ask the desktop's record of opened files through the model's seam.
    ASSERT_TRUE(inputs.apple.lastOpened);
    EXPECT_EQ(inputs.apple.lastOpened("/home/opened.iso"), support::Date{5});
    EXPECT_EQ(inputs.apple.lastOpened("/home/other.iso"), std::nullopt);
    EXPECT_EQ(inputs.context.home(), rig.root.file("home"));

    // A build that finishes with the same document and live data is stored; 1.5 s are logged.
    rig.clock->advance(1.5);
    rig.latched[0](pagesOf(3, {SidebarItem::caches, SidebarItem::xcode}));
    ASSERT_NE(hubs.hubPage(SidebarItem::caches), nullptr);
    EXPECT_EQ(hubs.hubPage(SidebarItem::caches)->summary, "built");
    EXPECT_EQ(hubs.hubPage(SidebarItem::docker), nullptr);
    // Comparing the whole list also proves that the earlier call without a document logged
    // nothing.
    EXPECT_EQ(sink->performance(), (std::vector<std::string>{"Built the hub's pages in 1.50 s"}));

    struct Case {
        const char* what;
        // Runs between the start of a build and its finish, which is the window in which a result
        // can become stale.
        std::function<void()> meanwhile;
    };
    const Case stale[] = {
        {"a rescan installs a new document",
         [&] { testing::ModelFixture::install(*rig.model, testing::homeDocument(4)); }},
        {"the live data changes", [&] { hubs.setLargeFileLimits(5'000'000'000, 2); }},
        {"the document goes away", [&] { rig.model->scan().setDocument(nullptr); }},
    };
    for (const Case& c : stale) {
        // Each case starts again from revision 3, because the one before may have replaced or
        // removed the document. In the second case the document therefore still matches at the
        // finish, and only the live revision differs.
        testing::ModelFixture::install(*rig.model, testing::homeDocument(3));
        // The stored pages lack `mail` while the late result has it, so finding `mail` afterwards
        // would mean that the stale result was stored.
        hubs.setHubPages(pagesOf(3, {SidebarItem::caches}));
        hubs.buildHubPages();
        c.meanwhile();
        const auto before = sink->performance().size();
        // `back()` is the build just started; the earlier entries have already been finished.
        rig.latched.back()(pagesOf(3, {SidebarItem::caches, SidebarItem::mail}));
        // Dropped, but its time is still logged.
        EXPECT_EQ(sink->performance().size(), before + 1) << c.what;
        EXPECT_FALSE(hubs.hubPages().contains(SidebarItem::mail)) << c.what;
    }
    // A stored page of an older document is not handed out.
    testing::ModelFixture::install(*rig.model, testing::homeDocument(4));
    hubs.setHubPages(pagesOf(3, {SidebarItem::caches}));
    EXPECT_EQ(hubs.hubPage(SidebarItem::caches), nullptr);
    // `currentPage` compares with the revision passed in, not with the installed document, so
    // asking for 3 still finds the page that `hubPage` has just withheld under document 4.
    EXPECT_EQ(hubs.currentPage(SidebarItem::caches, 3)->summary, "built");
}

// Runs the same sequence for a missing, an unsuitable, a failing and a working `xcode-select`. The
// states and revision steps must be the same in each case; only the calls made and the outcome
// differ.
TEST(HubLiveTools, SimulatorQueryStatesRevisionsAndXcodeMissing) {
    struct Case {
        const char* what;
        std::optional<std::string> xcodeSelect;  // the script's body; none: no such tool
        std::vector<std::string> expectedCalls;
        bool hasValue;
    };
    const Case cases[] = {
        {"no xcode-select", std::nullopt, {}, false},
        {"only the command-line tools",
         "echo /Library/Developer/CommandLineTools",
         {"xcode-select --print-path"},
         false},
        {"xcode-select fails", "exit 2", {"xcode-select --print-path"}, false},
        {"Xcode",
         "echo /Applications/Xcode.app/Contents/Developer",
         {"xcode-select --print-path", "xcrun simctl list devices --json", "xcrun simctl runtime list --json"},
         true},
    };
    for (const Case& c : cases) {
        // A new rig for each case lets the revision start at 0 and the call log start empty, which
        // the absolute numbers below rely on.
        HubRig rig;
        if (c.xcodeSelect) rig.tool("xcode-select", *c.xcodeSelect);
        // Tells the two queries apart by their second argument: in `simctl list devices --json` it
        // is `list`, giving an empty device table, while in `simctl runtime list --json` it is
        // `runtime`, giving an empty object.
        rig.tool("xcrun", "if [ \"$2\" = list ]; then echo '{\"devices\":{}}'; else echo '{}'; fi");
        auto& hubs = rig.hubs();
        EXPECT_FALSE(hubs.isHubPageLoading(SidebarItem::xcode));

        // First run: loading, +1; the page says so; done: +1 more.
        hubs.loadSimulators(false);
        EXPECT_TRUE(hubs.hubLive().simulators.isLoading);
        EXPECT_FALSE(hubs.hubLive().simulators.hasLoaded);
        EXPECT_TRUE(hubs.isHubPageLoading(SidebarItem::xcode));
        EXPECT_FALSE(hubs.isHubPageLoading(SidebarItem::android));
        EXPECT_EQ(rig.revision(), 1);
        rig.runAll();
        const auto& simulators = hubs.hubLive().simulators;
        EXPECT_FALSE(simulators.isLoading);
        EXPECT_TRUE(simulators.hasLoaded);
        EXPECT_EQ(rig.revision(), 2);
        // `xcrun` exists in every case, yet it may be called only after `xcode-select` has named a
        // full Xcode.
        EXPECT_EQ(rig.recorded(), c.expectedCalls) << c.what;
        if (c.hasValue) {
            // Empty answers from the tools give a value that is present but empty, which is not
            // the same as having no value.
            EXPECT_EQ(simulators.value, dev_data::Simulators{}) << c.what;
            EXPECT_FALSE(simulators.failure);
        } else {
            EXPECT_FALSE(simulators.value) << c.what;
            EXPECT_EQ(simulators.failure, ToolQuery::Failure::notInstalled("xcode")) << c.what;
        }

        // Done, without force: nothing again. With force: running again, the old result shown meanwhile.
        hubs.loadSimulators(false);
        // Holds for the failed cases too: a finished query counts as loaded whatever its outcome,
        // and only force repeats it.
        EXPECT_EQ(rig.revision(), 2);
        // Taken as a copy, since the forced load below changes the live state it is compared with.
        const auto old = hubs.hubLive().simulators;
        hubs.loadSimulators(true);
        EXPECT_TRUE(hubs.hubLive().simulators.isLoading && hubs.hubLive().simulators.hasLoaded);
        EXPECT_EQ(hubs.hubLive().simulators.value, old.value);
        EXPECT_EQ(hubs.hubLive().simulators.failure, old.failure);
        EXPECT_EQ(rig.revision(), 3);
        rig.runAll();
        EXPECT_EQ(rig.revision(), 4);
    }
}

// Takes one model through three loads in a row, so the revisions add up: 2 after the missing tool,
// 4 after the failing one. The last two loads are forced, because the first already counts as
// done.
TEST(HubLiveTools, DockerQueriesStartOnceFailAndTimeOut) {
    HubRig rig;
    auto& hubs = rig.hubs();
    // Not installed under the fixture root.
    hubs.loadDockerUsage(false);
    EXPECT_TRUE(hubs.isHubPageLoading(SidebarItem::docker));
    rig.runAll();
    EXPECT_EQ(hubs.hubLive().docker.failure, ToolQuery::Failure::notInstalled("docker"));
    EXPECT_EQ(rig.revision(), 2);

    // Garbage and exit 1: the tool's failure, no alert.
    rig.tool("docker", "echo garbage; exit 1");
    hubs.loadDockerUsage(true);
    hubs.loadDockerUsage(true);  // a second forced load while it runs starts nothing
    EXPECT_EQ(rig.revision(), 3);
    rig.runAll();
    // Two forced loads left one pair of calls, so the second was ignored. The failing `context
    // show` did not keep `system df` from being run.
    EXPECT_EQ(rig.recorded(), (std::vector<std::string>{"docker context show", "docker system df --format json"}));
    ASSERT_TRUE(hubs.hubLive().docker.failure);
    EXPECT_TRUE(std::holds_alternative<ToolQuery::Failure::Failed>(hubs.hubLive().docker.failure->value));
    EXPECT_FALSE(rig.model->alert());
    EXPECT_EQ(rig.revision(), 4);

    // A tool that hangs ends at the time-out of the model's clock, as `timedOut`. It tells the
    // test through a named pipe that it runs, then blocks on another that nobody writes.
    const std::string ready = rig.root.file("ready");
    const std::string hang = rig.root.file("hang");
    // Opening a named pipe blocks until its other end is opened too. The tool's `echo go`
    // therefore waits for the test to read, and its `cat` waits for a writer that never comes.
    ASSERT_EQ(::mkfifo(ready.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(hang.c_str(), 0600), 0);
    rig.tool("docker",
             "if [ \"$1\" = context ]; then echo default; exit 0; fi\necho go > '" + ready + "'\ncat '" + hang + "'");
    hubs.loadDockerUsage(true);
    // The query needs a thread of its own because it blocks until the time-out, while this thread
    // has to move the clock that ends it.
    std::thread background([&] { rig.background->runAll(); });
    {
        std::ifstream started(ready);
        std::string line;
        std::getline(started, line);
    }
    // The time-out must already be waiting on the clock before time moves, or the seconds advanced
    // below would not count towards it.
    ASSERT_TRUE(rig.clock->awaitWaiters(1));
    // Stops one second short of the 20-second limit: the waiter must still be there at 19 and is
    // released by the next second.
    rig.clock->advance(std::chrono::seconds(19));
    EXPECT_EQ(rig.clock->waiterCount(), 1u);
    rig.clock->advance(std::chrono::seconds(1));
    // Joining first makes sure the result has been handed to the main queue before that queue is
    // run.
    background.join();
    rig.main->runAll();
    EXPECT_EQ(hubs.hubLive().docker.failure, ToolQuery::Failure::timedOut());
    EXPECT_FALSE(hubs.hubLive().docker.value);
    EXPECT_FALSE(hubs.isHubPageLoading(SidebarItem::docker));
}

// Runs the same load with and without a fixture root. With one, the server counts as running
// without a probe and the tool's list picks the store; without one, the probe's answer decides.
TEST(HubLiveTools, OllamaReadingProbesOnlyOutsideAFixtureRun) {
    for (const bool fixture : {true, false}) {
        HubRig rig(fixture);
        auto& hubs = rig.hubs();
        // Both folders hold models: the server's own list tells which one it serves.
        rig.tool("ollama",
                 "printf 'NAME          ID              SIZE      MODIFIED\\n"
                 "big:latest    365c0bd3c000    4.7 GB    2 weeks ago\\n'");
        hubs.loadOllamaModels(false);
        EXPECT_TRUE(hubs.isHubPageLoading(SidebarItem::aiModels));
        EXPECT_EQ(rig.revision(), 0);  // not raised at the start
        int raised = 0;
        // Connected after the load has started, so `raised` counts only the signals sent when the
        // result arrives.
        QObject::connect(&hubs, &HubsFeature::hubLiveChanged, [&] { ++raised; });
        rig.runAll();
        EXPECT_EQ(rig.ollamaFolders, (std::vector<std::string>{rig.root.file("home") + "/.ollama/models",
                                                               "/usr/share/ollama/.ollama/models"}));
        ASSERT_TRUE(hubs.hubLive().ollama);
        EXPECT_EQ(hubs.hubLive().ollama->size(), 1u);
        ASSERT_EQ(hubs.hubLive().ollamaService.size(), 1u);
        EXPECT_EQ(hubs.hubLive().ollamaService[0].name, "big:latest");
        EXPECT_EQ(hubs.hubLive().ollamaRunning, fixture);
        // In the fixture run the list names "big:latest", which only the service's folder holds,
        // so that store is the one served. In the plain run the server is not running and no store
        // is named.
        EXPECT_EQ(hubs.hubLive().ollamaServed, fixture ? std::optional(dev_data::OllamaStore::service) : std::nullopt);
        EXPECT_EQ(rig.recorded(), fixture ? std::vector<std::string>{"ollama list"} : std::vector<std::string>{});
        EXPECT_EQ(rig.probes, fixture ? 0 : 1);
        EXPECT_EQ(rig.revision(), 1);
        EXPECT_EQ(raised, 1);
        EXPECT_FALSE(hubs.isHubPageLoading(SidebarItem::aiModels));
        hubs.loadOllamaModels(false);
        EXPECT_FALSE(hubs.hubLive().isLoadingOllama);
    }
}

TEST(HubLiveTools, RefreshRunsAgainOnlyWhatRanBefore) {
    HubRig rig;
    auto& hubs = rig.hubs();
    hubs.refreshHubTools();
    EXPECT_EQ(rig.revision(), 0);
    EXPECT_FALSE(hubs.hubLive().simulators.isLoading || hubs.hubLive().docker.isLoading ||
                 hubs.hubLive().isLoadingOllama);
    // `runAll` returns how many tasks it ran, so 0 shows that the refresh did not even queue work.
    EXPECT_EQ(rig.background->runAll(), 0u);

    hubs.loadHubTools(SidebarItem::docker, false);
    hubs.loadHubTools(SidebarItem::aiModels, false);
    // Passes force to show that even a forced load does nothing for a page without tool data.
    hubs.loadHubTools(SidebarItem::caches, true);  // no tool data: nothing
    rig.runAll();
    // Read after the first loads have finished, so the sum below counts only the refresh.
    const auto before = rig.revision();
    hubs.refreshHubTools();
    EXPECT_FALSE(hubs.hubLive().simulators.isLoading);
    EXPECT_TRUE(hubs.hubLive().docker.isLoading);
    EXPECT_TRUE(hubs.hubLive().isLoadingOllama);
    rig.runAll();
    EXPECT_EQ(rig.revision(), before + 3);  // Docker at its start and end, Ollama at its end
    EXPECT_TRUE(HubsFeature::hasToolData(SidebarItem::xcode) && HubsFeature::hasToolData(SidebarItem::docker) &&
                HubsFeature::hasToolData(SidebarItem::aiModels));
    EXPECT_FALSE(HubsFeature::hasToolData(SidebarItem::android) || HubsFeature::hasToolData(SidebarItem::largeFiles));
}

// In a fixture run the folder list must match exactly, with no folder of the machine in it. That
// is why the other tests can treat a tool they did not write as not installed.
TEST(HubLiveTools, ToolFoldersOfAFixtureRunAndOfTheHome) {
    HubRig fixture(true);
    EXPECT_EQ(fixture.model->hubs().toolQuery(std::chrono::seconds(20)).tools.folders,
              (std::vector<std::string>{fixture.root.file("usr/local/bin")}));
    HubRig plain(false);
    const auto query = plain.model->hubs().toolQuery(std::chrono::seconds(30));
    EXPECT_EQ(query.tools, cleanup::ToolLocator::standard(plain.root.file("home")));
    EXPECT_EQ(query.timeout, std::chrono::seconds(30));
    // Compares the pointers: the query must hold the model's own clock, or advancing the test's
    // clock could not end a hanging tool.
    EXPECT_EQ(query.clock, plain.clock.get());
}

TEST(HubLiveTools, LimitsWriteBothKeysOnlyWhenTheyChange) {
    HubRig rig;
    auto& hubs = rig.hubs();
    // These are the values already in force by default, so the call must neither raise the
    // revision nor write a key.
    hubs.setLargeFileLimits(500'000'000, 1);
    EXPECT_EQ(rig.revision(), 0);
    EXPECT_FALSE(rig.defaults().object(LargeFileLimits::minSizeKey));
    EXPECT_FALSE(rig.defaults().object(LargeFileLimits::yearsKey));
    // Only the years change, from 1 to 3, yet the size is written as well, so the stored pair is
    // complete when it is loaded again.
    hubs.setLargeFileLimits(500'000'000, 3);
    EXPECT_EQ(rig.revision(), 1);
    const auto stored = rig.defaults();
    EXPECT_EQ(stored.object(LargeFileLimits::minSizeKey), platform::PlistValue{std::int64_t{500'000'000}});
    EXPECT_EQ(stored.object(LargeFileLimits::yearsKey), platform::PlistValue{std::int64_t{3}});
    EXPECT_EQ(LargeFileLimits::load(stored), (LargeFileLimits{500'000'000, 3}));
}

}  // namespace
}  // namespace app
