// The model's lanes of background work, and failures of its seams reaching the status line.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include "app/cleanup/CleanupFeature.h"
#include "app/core/ModelAsync.h"
#include "app/hubs/HubsFeature.h"
#include "app/map/MapToolsFeature.h"
#include "app/scan/ScanAsync.h"
#include "app/shell/AppModel.h"
#include "app/testing/TestEnvironment.h"
#include "rules/tests/TestSupport.h"
#include "scanner/DiskScanner.h"
#include "support/SerialQueue.h"
#include "support/testing/TempFolder.h"

namespace app {
namespace {

using node_model::SizeMode;

// Builds a document in memory, without reading the disk. The tree has two files in separate
// folders, so a search for "notes" has one match, the folder itself. The only rule names
// "/nowhere", which lies outside "/data", so it matches nothing here. The revision lets a test
// install a second document after the first.
std::shared_ptr<const ScanDocument> namesDocument(std::int64_t revision) {
    using namespace rules::testing;
    // The empty braces leave the scan's info at its defaults, so the root path is filled in
    // afterwards to agree with the tree's "/data".
    node_model::DiskScan scan{buildTree("/data", {file("notes/a", 1), file("other/b", 2)}), {}};
    scan.info.rootPath = "/data";
    return std::make_shared<const ScanDocument>(ScanDocument::make(
        std::move(scan), makeMatcher({makeRule("unused", {"/nowhere"})}), revision, support::Date{}));
}

// Work given to the two manual executors waits until a test drains them, which makes the order of
// steps repeatable. The environment shares these executors and the clock with the harness, so a
// test can drive a model it has already built. The harness must outlive that model, because the
// search seam captures the harness by pointer; each test therefore declares it first.
struct LanesHarness {
    support::testing::TempFolder folder;
    std::shared_ptr<support::ManualExecutor> main = std::make_shared<support::ManualExecutor>();
    std::shared_ptr<support::ManualExecutor> background = std::make_shared<support::ManualExecutor>();
    std::shared_ptr<support::ManualClock> clock = std::make_shared<support::ManualClock>();
    // Read when a search runs, not when the environment is built, so a test may set it at any
    // point before the search.
    bool searchThrows = false;

    // Leaves the lanes at their defaults. A test replaces just the lanes it wants to hold back or
    // watch, and work on the others is reached by draining the main and background executors.
    AppModelEnvironment environment() {
        AppModelEnvironment env;
        env.mainExecutor = main;
        env.backgroundExecutor = background;
        env.clock = clock;
        env.places = AppPlaces::make(std::string("org.example.Pardle"), processEnvironment, {});
        env.bundleIdentifier = "org.example.Pardle";
        env.nameSearch = [this](const ScanDocument& document, const std::string& text, SizeMode mode,
                                std::stop_token stop) {
            if (searchThrows) throw std::runtime_error("the index is damaged");
            return document.searchNames(text, mode, 500, stop);
        };
        return env;
    }

    // Snapshots and defaults both go into the harness's temporary folder, so one test's stored
    // state does not carry over to another.
    std::unique_ptr<AppModel> model(AppModelEnvironment env) {
        return std::make_unique<AppModel>(SnapshotStore{folder.path() + "/Scans"},
                                          *platform::UserDefaults::suite("org.example.Pardle", folder.path()),
                                          std::nullopt, std::move(env));
    }

    /// Runs the main and background executors until both are idle, the clock past the search pause.
    void runAll() {
        // The clock moves before anything is drained, because a search typed earlier is held until
        // its pause has passed. It moves just once, so a pause that begins during the loop below
        // stays pending.
        clock->advance(MapToolsFeature::searchPause);
        // Work on one executor may post to the other, so a single pass is not enough. The counts
        // are added, not joined with ||, so that both executors run in every round. If main runs 1
        // task and background 0, the sum is 1 and another round follows; a round of 0 + 0 ends the
        // loop.
        while (main->runAll() + background->runAll() > 0) {
        }
    }

    /// Runs the main executor until the condition holds (other lanes run on their own threads); a
    /// limit of real time guards against a hung test.
    template <class F>
    bool runMainUntil(F condition) {
        // The limit uses the system's steady clock, since the harness's own clock stands still
        // unless a test advances it.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            // Yields only when main had nothing to run, giving the lanes' threads a chance to post
            // their results.
            if (main->runAll() == 0) std::this_thread::yield();
        }
        return true;
    }
};

TEST(ModelLanes, ASearchIsAnsweredWhileARescanHoldsItsLane) {
    LanesHarness harness;
    auto env = harness.environment();
    auto rescans = std::make_shared<support::SerialQueue>(std::string(laneName(Lane::rescans)));
    env.lanes.rescans = rescans;
    std::promise<void> release;
    // The seam's lambda captures the future by value and must be copyable to be stored as a
    // function. A shared future can be copied, a plain one cannot.
    auto released = release.get_future().share();
    std::atomic<bool> rescanRunning{false};
    env.scan.rescanScannedFolder = [&, released](const node_model::DiskScan&, NodeID, const scanner::ScanOptions&,
                                                 std::stop_token)
        -> support::Result<std::pair<node_model::DiskScan, node_model::NodeIDMap>, scanner::ScanError> {
        rescanRunning = true;
        released.wait();
        return support::unexpected(scanner::ScanError::cancelled());
    };
    auto model = harness.model(std::move(env));
    model->installDocument(namesDocument(1), true);
    harness.runAll();

    model->scan().rescanFolder(NodeID::root);
    ASSERT_TRUE(model->scan().isUpdatingScan());
    // The updating flag is already set before the lane's thread has begun. Waiting for the seam
    // itself proves that the lane is occupied; otherwise the search could finish before there was
    // anything to compete with.
    ASSERT_TRUE(harness.runMainUntil([&] { return rescanRunning.load(); }));

    model->mapTools().setSearchText("notes");
    // Returns although the rescan is blocked, because that rescan sits on its own thread and not
    // on a drained executor. Had the search been queued behind it, it would still be running at
    // the next check.
    harness.runAll();
    EXPECT_FALSE(model->mapTools().isSearching());
    ASSERT_EQ(model->mapTools().searchResults().size(), 1u);
    EXPECT_EQ(model->mapTools().searchResults()[0].name, "notes");
    EXPECT_TRUE(model->scan().isUpdatingScan());

    // The seam must be let go before the queue is torn down, or its thread would stay blocked in
    // the wait.
    release.set_value();
    EXPECT_TRUE(harness.runMainUntil([&] { return !model->scan().isUpdatingScan(); }));
    // The model goes first, then the test's own hold on the queue. Both are dropped by hand
    // because the queue was declared before the promise and the flag its work refers to, and would
    // otherwise outlast them.
    model.reset();
    rescans.reset();
}

TEST(ModelLanes, ARescanRunsOnItsLaneAndOneAskedMeanwhileIsRefused) {
    // A folder on the disk, scanned; then a file appears in "notes" and "notes" is rescanned for real.
    LanesHarness harness;
    const std::string root = harness.folder.path() + "/data";
    std::filesystem::create_directories(root + "/notes");
    std::filesystem::create_directories(root + "/other");
    std::ofstream(root + "/notes/a") << "a";
    auto scanned = scanner::DiskScanner::scan(root, scanner::ScanOptions{});
    ASSERT_TRUE(scanned) << scanned.error().message();
    auto env = harness.environment();
    // A manual executor here lets the test look at the moment when a rescan is queued but has not
    // yet run.
    auto rescans = std::make_shared<support::ManualExecutor>();
    env.lanes.rescans = rescans;
    std::vector<std::string> asked;
    env.scan.rescanScannedFolder = [&](const node_model::DiskScan& scan, NodeID node,
                                       const scanner::ScanOptions& options, std::stop_token stop) {
        // Recorded when the job runs, not when it is requested, so the list stays empty until the
        // rescans lane is drained.
        asked.push_back(scan.tree.name(node));
        return scanner::DiskScanner::rescanFolder(scan, node, options, std::move(stop));
    };
    auto model = harness.model(std::move(env));
    model->installDocument(std::make_shared<const ScanDocument>(ScanDocument::make(
                               std::move(scanned).value(), rules::testing::makeMatcher({}), 1, support::Date{})),
                           true);
    harness.runAll();
    // Written after the first scan, so the file can enter the document only through the rescan.
    std::ofstream(root + "/notes/b") << "bb";
    // Holding the old document keeps the tree reference and the node IDs below usable after the
    // model moves to a new one. It also makes the later pointer comparison reliable, as the old
    // address cannot be reused.
    const auto scannedDocument = model->scan().document();
    const auto& tree = scannedDocument->scan.tree;
    const auto notes = *tree.nodeAtPath(root + "/notes");
    const auto other = *tree.nodeAtPath(root + "/other");

    model->scan().rescanFolder(notes);
    model->scan().rescanFolder(other);  // refused while the first holds the scan, not kept for later
    harness.runAll();                   // the GUI thread and the general lane: neither runs a rescan
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(model->scan().isUpdatingScan());
    EXPECT_EQ(rescans->pendingCount(), 1u);
    rescans->runAll();
    // The rescan's result still has to travel back through the other executors before the document
    // changes.
    harness.runAll();
    // A request for "other" that had been kept would have added a second name here.
    EXPECT_EQ(asked, std::vector<std::string>{"notes"});
    EXPECT_EQ(rescans->pendingCount(), 0u);
    EXPECT_FALSE(model->scan().isUpdatingScan());
    // The spliced scan is the document now: the new file is in it, the rest as it was.
    const auto& rescanned = model->scan().document()->scan.tree;
    EXPECT_NE(model->scan().document(), scannedDocument);
    ASSERT_TRUE(rescanned.nodeAtPath(root + "/notes/b"));
    // The file holds the two characters "bb", hence a logical size of 2.
    EXPECT_EQ(rescanned.sizes(*rescanned.nodeAtPath(root + "/notes/b")).logical, 2u);
    EXPECT_TRUE(rescanned.nodeAtPath(root + "/notes/a"));
    EXPECT_TRUE(rescanned.nodeAtPath(root + "/other"));
}

TEST(ModelLanes, ATrashEmptyingAndADocumentBuildRunSideBySide) {
    LanesHarness harness;
    auto env = harness.environment();
    auto trash = std::make_shared<support::ManualExecutor>();
    auto documents = std::make_shared<support::ManualExecutor>();
    env.lanes.trash = trash;
    env.lanes.documents = documents;
    auto model = harness.model(std::move(env));
    model->matcher = rules::testing::makeMatcher({});

    // The flag is set by hand because the test calls the emptying step directly; the final check
    // expects that step's completion to clear it.
    model->cleanup().setIsEmptyingTrash(true);
    model->cleanup().runEmptyTrash(false, model->environment().places, "test");
    ASSERT_EQ(trash->pendingCount(), 1u);

    using namespace rules::testing;
    node_model::DiskScan scan{buildTree("/data", {file("a", 1)}), {}};
    scan.info.rootPath = "/data";
    // The callback uses the model through a reference to the local pointer, so the model must
    // still exist when main delivers the document.
    buildDocument(model->scan(), std::move(scan), [&](std::shared_ptr<const ScanDocument> document) {
        model->installDocument(std::move(document), true);
    });
    // The document is built and installed while the emptying still waits on its own lane.
    documents->runAll();
    // Only the documents lane and main have been drained so far, so the trash job cannot have
    // moved.
    harness.main->runAll();
    ASSERT_TRUE(model->scan().document());
    EXPECT_EQ(model->scan().document()->scan.info.rootPath, "/data");
    EXPECT_TRUE(model->cleanup().isEmptyingTrash());
    EXPECT_EQ(trash->pendingCount(), 1u);

    // Drains all four executors together until a whole round runs nothing, since finishing the
    // emptying may post follow-up work to another of them.
    while (trash->runAll() + harness.main->runAll() + harness.background->runAll() + documents->runAll() > 0) {
    }
    EXPECT_FALSE(model->cleanup().isEmptyingTrash());
}

TEST(ModelLanes, AScanStartsWhileAToolThatNeverAnswersHoldsTheToolsLane) {
    LanesHarness harness;
    auto env = harness.environment();
    auto tools = std::make_shared<support::SerialQueue>(std::string(laneName(Lane::tools)));
    env.lanes.tools = tools;
    std::promise<void> release;
    auto released = release.get_future().share();
    std::atomic<bool> asking{false};
    // The tool's server takes its whole time-out (here: until the test lets it go).
    env.hubs.ollamaServerRunning = [&, released](std::uint16_t) {
        asking = true;
        released.wait();
        return false;
    };
    // An empty list keeps the outcome independent of the models installed on the machine.
    env.hubs.readOllamaModels = [](const std::string&) { return std::vector<dev_data::OllamaModel>{}; };
    std::vector<std::string> started;
    // Records the path and then refuses to start, since the test needs to know only that the start
    // was reached. The list needs no lock, because this runs on the test's own thread while the
    // harness drains its executors.
    env.scan.startScan =
        [&](const std::string& path,
            const scanner::ScanOptions&) -> support::Result<std::shared_ptr<scanner::ScanSession>, scanner::ScanError> {
        started.push_back(path);
        return support::unexpected(scanner::ScanError::cancelled());
    };
    auto model = harness.model(std::move(env));
    model->matcher = rules::testing::makeMatcher({});
    model->hubs().loadOllamaModels(true);
    ASSERT_TRUE(harness.runMainUntil([&] { return asking.load(); }));

    model->scan().scan("/data");
    harness.runAll();
    // The scan's start ran on the general lane although the tool still has not answered.
    EXPECT_EQ(started, std::vector<std::string>{"/data"});
    EXPECT_TRUE(model->hubs().hubLive().isLoadingOllama);

    release.set_value();
    EXPECT_TRUE(harness.runMainUntil([&] { return !model->hubs().hubLive().isLoadingOllama; }));
    model.reset();
    tools.reset();
}

TEST(ModelLanes, TypingRestartsTheSearchPauseOnTheRealClockAndTheSearchRunsOnItsLane) {
    LanesHarness harness;
    auto env = harness.environment();
    env.lanes = ModelLanes::standard();
    // The shared clock is not owned by this pointer, so the deleter does nothing; the default one
    // would try to delete it.
    env.clock = std::shared_ptr<const support::Clock>(&support::SystemClock::shared(), [](const support::Clock*) {});
    // Searches append to the list from their lane's thread while the test reads it from its own,
    // so both sides take this lock.
    std::mutex mutex;
    std::vector<std::string> searched;
    env.nameSearch = [&](const ScanDocument& document, const std::string& text, SizeMode mode, std::stop_token stop) {
        {
            std::lock_guard lock(mutex);
            searched.push_back(text);
        }
        return document.searchNames(text, mode, 500, stop);
    };
    auto model = harness.model(std::move(env));
    model->installDocument(namesDocument(1), true);
    // The condition does work of its own: the helper drains only main, so each poll drains the
    // background executor too. It holds once a poll finds nothing left there and the document is
    // in place.
    ASSERT_TRUE(harness.runMainUntil([&] { return harness.background->runAll() == 0 && model->scan().document(); }));

    // Three keystrokes within the pause: the timer thread hands only the last one to the search lane.
    for (const char* text : {"n", "no", "notes"}) model->mapTools().setSearchText(text);
    ASSERT_TRUE(harness.runMainUntil([&] { return !model->mapTools().isSearching(); }));
    ASSERT_EQ(model->mapTools().searchResults().size(), 1u);
    EXPECT_EQ(model->mapTools().searchResults()[0].name, "notes");
    std::lock_guard lock(mutex);
    // Only the last entry is checked. On a slow machine the pause may run out between two
    // keystrokes, and an earlier text may then have been searched as well.
    EXPECT_EQ(searched.back(), "notes");
}

TEST(ModelLanes, EveryLaneHasAThreadOfItsOwnName) {
    // The list is expanded from the macro that declares the lanes, so a lane added there is tested
    // without a change here.
    const std::vector<Lane> declared = {
#define PARDLE_LANE_LISTED(name, thread) Lane::name,
        PARDLE_MODEL_LANES(PARDLE_LANE_LISTED)
#undef PARDLE_LANE_LISTED
    };
    // The lanes that keep a scan start and a sheet's move apart from slow outside programs.
    for (auto lane : {Lane::tools, Lane::explainer, Lane::agent})
        EXPECT_NE(std::find(declared.begin(), declared.end(), lane), declared.end());
    // Starts with the general lane's short name, so that no other lane may share that one either.
    std::set<std::string> shortNames{support::shortThreadName(laneName(Lane::general))};
    const auto lanes = ModelLanes::standard();
    for (auto lane : declared) {
        EXPECT_FALSE(laneName(lane).empty());
        // The name ps and a debugger show tells the lanes apart.
        EXPECT_LE(support::shortThreadName(laneName(lane)).size(), 15u);
        // Insertion fails if the shortened name is already taken, which catches two lanes whose
        // full names differ only in the part that is cut off.
        EXPECT_TRUE(shortNames.insert(support::shortThreadName(laneName(lane))).second) << laneName(lane);
        // The cast gives null both for a lane without an executor and for one of another type. The
        // assertion after it stops the test before the pointer is used.
        auto* queue = dynamic_cast<support::SerialQueue*>(lanes.executor(lane).get());
        ASSERT_NE(queue, nullptr) << laneName(lane);
        EXPECT_EQ(queue->threadName(), laneName(lane));
    }
    // The general lane gets no queue in the standard set; in these tests its work runs on the
    // environment's background executor.
    EXPECT_EQ(lanes.executor(Lane::general), nullptr);
}

TEST(ModelFailures, AFailingSeamReachesTheStatusLine) {
    LanesHarness harness;
    harness.searchThrows = true;
    auto model = harness.model(harness.environment());
    model->installDocument(namesDocument(1), true);
    harness.runAll();
    int statusChanges = 0;
    // Connected after the installation has been drained, so the count covers only what the search
    // causes.
    QObject::connect(model.get(), &AppModel::statusChanged, [&] { ++statusChanges; });

    model->mapTools().setSearchText("notes");
    harness.runAll();
    // The search ends (no spinner left turning), with no results, and the status line says why.
    EXPECT_FALSE(model->mapTools().isSearching());
    EXPECT_TRUE(model->mapTools().searchResults().empty());
    EXPECT_NE(model->statusText().find("Couldn't search the names."), std::string::npos) << model->statusText();
    // Asks for at least one signal, leaving the model free to announce the status more than once.
    EXPECT_GE(statusChanges, 1);

    // The next document clears the notice.
    model->installDocument(namesDocument(2), true);
    // Nothing is drained after the installation, so the notice has to be gone by the time
    // installDocument returns.
    EXPECT_EQ(model->statusText().find("Couldn't search the names."), std::string::npos);
}

}  // namespace
}  // namespace app
