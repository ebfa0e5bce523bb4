// The model on its real lanes: every lane its own named thread, the general lane a serial queue of
// its own, the GUI thread the test's. Under ThreadSanitizer (scripts/tsan.sh) a race between a lane
// and the model shows here.
#include <gtest/gtest.h>

#include "app/hubs/Breakdown.h"
#include "app/map/MapToolsFeature.h"
#include "app/testing/ModelFixture.h"
#include "support/SerialQueue.h"

namespace app {
namespace {

using node_model::NodeRelocation;
using node_model::NodeRelocations;

TEST(RealLanes, ADocumentItsToolsASearchARescanAndEditsSettleAcrossTheLanes) {
    support::testing::TempFolder folder;
    auto main = std::make_shared<support::ManualExecutor>();
    auto clock = std::make_shared<support::ManualClock>();
    AppModelEnvironment env;
    env.mainExecutor = main;
    env.backgroundExecutor = std::make_shared<support::SerialQueue>(std::string(laneName(Lane::general)));
    env.lanes = ModelLanes::standard();
    env.clock = clock;
    env.places = AppPlaces::make(std::string("org.example.Pardle"), processEnvironment, {});
    env.bundleIdentifier = "org.example.Pardle";
    env.scan.paint = makeNodePaint;
    env.scan.breakdownTables = Breakdown::makeTablesForMeter;
    env.nameSearch = [](const ScanDocument& document, const std::string& text, node_model::SizeMode mode,
                        std::stop_token stop) { return document.searchNames(text, mode, 500, stop); };
    std::atomic<int> rescans{0};
    env.scan.rescanScannedFolder = [&](const node_model::DiskScan&, NodeID, const scanner::ScanOptions&,
                                       std::stop_token)
        -> support::Result<std::pair<node_model::DiskScan, node_model::NodeIDMap>, scanner::ScanError> {
        ++rescans;
        return support::unexpected(scanner::ScanError::cancelled());
    };
    auto model = std::make_unique<AppModel>(SnapshotStore{folder.path() + "/Scans"},
                                            *platform::UserDefaults::suite("org.example.Pardle", folder.path()),
                                            std::nullopt, std::move(env));
    // Runs the GUI thread's work until the condition holds, the clock past any pause; the lanes run
    // on their own, and a limit of real time guards against a hung test.
    auto runUntil = [&](const std::function<bool()>& condition) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > limit) return false;
            clock->advance(MapToolsFeature::searchPause);
            if (main->runAll() == 0) std::this_thread::yield();
        }
        return true;
    };

    // The document: its tables and the map's highlight options are made on their lanes.
    model->installDocument(testing::homeDocument(1), true);
    ASSERT_TRUE(runUntil([&] { return !model->mapTools().highlightOptions().empty(); }));
    ASSERT_TRUE(runUntil([&] { return !model->scan().tables().empty(); }));

    // A search: the pause on its lane, then the names on theirs.
    model->mapTools().setSearchText("node_modules");
    ASSERT_TRUE(runUntil([&] { return !model->mapTools().isSearching(); }));
    ASSERT_EQ(model->mapTools().searchResults().size(), 1u);
    EXPECT_EQ(model->mapTools().searchResults()[0].name, "node_modules");

    // A folder rescan on its lane, then two edits through the gate, in the order they came.
    model->scan().rescanFolder(NodeID::root);
    ASSERT_TRUE(runUntil([&] { return !model->scan().isUpdatingScan(); }));
    EXPECT_EQ(rescans.load(), 1);
    auto removing = [](std::string path) {
        return [path](const ScanDocument& document) {
            NodeRelocations relocations;
            if (auto node = document.scan.tree.nodeAtPath(path)) relocations[*node] = NodeRelocation::remove();
            return relocations;
        };
    };
    std::vector<std::string> done;
    model->scan().editScan(removing("/home/bob/Documents"), [&] { done.push_back("Documents"); });
    model->scan().editScan(removing("/home/bob/proj"), [&] { done.push_back("proj"); });
    ASSERT_TRUE(runUntil([&] { return done.size() == 2; }));
    EXPECT_EQ(done, (std::vector<std::string>{"Documents", "proj"}));
    const auto& tree = model->scan().document()->scan.tree;
    EXPECT_FALSE(tree.nodeAtPath("/home/bob/Documents"));
    EXPECT_FALSE(tree.nodeAtPath("/home/bob/proj"));
    EXPECT_TRUE(tree.nodeAtPath("/home/bob/.cache/pip/http/a"));
    // The edited document's tools follow on their lanes, then the model goes with work in flight.
    ASSERT_TRUE(runUntil([&] { return !model->mapTools().highlightOptions().empty(); }));
    model->mapTools().setSearchText("pip");
    model.reset();
    main->runAll();
}

}  // namespace
}  // namespace app
