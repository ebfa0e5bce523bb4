#include <gtest/gtest.h>

#include <stdexcept>

#include "app/core/LiveScanMap.h"
#include "app/map/MapToolsFeature.h"
#include "app/scan/ScanFeature.h"
#include "app/shell/AppModel.h"
#include "app/testing/ScanTestHarness.h"
#include "scanner/Walker.h"

namespace app {
namespace {

using node_model::NodeKind;
using node_model::NodeSizes;
using testing::ScanHarness;

/// A scan whose walk the test writes itself: the session's workers never start, and the test lists
/// folders into its growing table the way the workers would, between the model's progress passes.
struct ScriptedScan {
    scanner::Walker* walker = nullptr;
    std::shared_ptr<scanner::ScanSession> session;
    std::map<std::string, NodeID> ids;

    ScriptedScan(const std::string& root, support::Clock& clock) {
        scanner::ScanOptions options;
        node_model::NodeTable table(root, NodeKind::directory, NodeSizes::zero, 0, false);
        auto opened = scanner::ScanRoot::open(root);
        if (!opened) throw std::runtime_error("cannot open the scripted scan's root " + root);
        auto owned = std::make_unique<scanner::Walker>(std::move(*opened), options, scanner::ScanPolicy(root, {}, {}),
                                                       0, true, std::nullopt, std::move(table));
        walker = owned.get();
        node_model::ScanInfo info;
        info.rootPath = root;
        session = std::make_shared<scanner::ScanSession>(std::move(owned), std::move(info), clock);
    }

    /// Lists a folder ("" for the root): (name, is a folder, size).
    void list(const std::string& folder, const std::vector<std::tuple<std::string, bool, std::uint64_t>>& entries) {
        walker->withTree([&](scanner::TreeState& state) {
            node_model::NodeBatch batch;
            for (const auto& [name, isFolder, size] : entries)
                batch.append(name, isFolder ? NodeKind::directory : NodeKind::file, {}, NodeSizes{size, size, 0}, 0);
            const NodeID parent = folder.empty() ? NodeID::root : ids.at(folder);
            const auto added = state.table.appendChildren(batch, parent);
            state.table.addToAncestors(batch.totalSizes(), parent);
            for (std::size_t k = 0; k < entries.size(); ++k)
                ids[(folder.empty() ? "" : folder + "/") + std::get<0>(entries[k])] =
                    NodeID(static_cast<std::uint32_t>(added.startIndex + static_cast<std::int64_t>(k)));
        });
    }
};

/// The colour key the model's map input gives the node at the path (below the scan's root).
std::optional<std::uint8_t> keyAt(const AppModel& model, const std::string& path) {
    const auto input = model.mapTools().mapModel();
    if (!input || !input->tree) return std::nullopt;
    const auto node = input->tree->nodeAtPath(input->tree->rootPath() + "/" + path);
    if (!node) return std::nullopt;
    return input->colors.key(*node);
}

TEST(LiveMap, FoldersTakeTheirCategoryColoursWhenEverythingInThemIsRead) {
    ScanHarness harness;
    ScriptedScan scan(harness.home, *harness.clock);
    harness.startScan = [&](const std::string&, const scanner::ScanOptions&)
        -> support::Result<std::shared_ptr<scanner::ScanSession>, scanner::ScanError> { return scan.session; };
    auto model = harness.model();
    model->mapTools().setMapColoring(MapColoring::category);
    int passes = 0;
    QObject::connect(&model->scan(), &ScanFeature::liveChanged, [&] {
        if (model->scan().live() && model->scan().live()->progress) ++passes;
    });
    // Runs progress passes, each after the previous one's sleep; passes 0, 4, 8... bring a map.
    auto runPasses = [&](int count) {
        for (int k = 0; k < count; ++k) {
            const int wanted = passes + 1;
            if (passes > 0) harness.clock->advance(0.25);
            if (!harness.executor->runUntil([&] { return passes >= wanted; }) ||
                !harness.executor->runUntil([&] { return harness.clock->pendingTimerCount() >= 1; }))
                return false;
        }
        return true;
    };

    // "cache" is an item of the catalog's only rule and is read to the end; "work" still has a
    // folder to read, an application bundle.
    scan.list("", {{"cache", true, 4096}, {"work", true, 4096}, {"notes.txt", false, 50000}});
    scan.list("cache", {{"blob", false, 5'000'000}});
    scan.list("work", {{"Tool.app", true, 4096}, {"draft", false, 900'000}});
    model->scan().scan(harness.home);
    ASSERT_TRUE(runPasses(1));
    ASSERT_TRUE(model->scan().live() && model->scan().live()->map);
    const auto& rules = model->matcher->catalog().rules();
    const auto cache = static_cast<std::uint8_t>(mapCategory(rules.front().category));
    const auto applications = static_cast<std::uint8_t>(MapCategory::applications);
    ASSERT_NE(cache, 0);
    EXPECT_EQ(keyAt(*model, "cache"), cache);
    EXPECT_EQ(keyAt(*model, "cache/blob"), cache) << "inside the item";
    EXPECT_EQ(keyAt(*model, "work/Tool.app"), 0) << "not read yet: neutral";
    const auto first = model->mapTools().mapModel();
    ASSERT_TRUE(first && first->live);
    EXPECT_EQ(first->key.coloring, 1);
    EXPECT_FALSE(first->live->isComplete(NodeID::root));

    // The bundle is read: it takes its colour; the map is a new one, with a new revision.
    scan.list("work/Tool.app", {{"Contents", false, 700'000}});
    ASSERT_TRUE(runPasses(4));
    EXPECT_EQ(keyAt(*model, "work/Tool.app"), applications);
    EXPECT_EQ(keyAt(*model, "cache"), cache);
    const auto second = model->mapTools().mapModel();
    ASSERT_TRUE(second && second->live);
    EXPECT_GT(second->key.revision, first->key.revision);
    EXPECT_TRUE(second->live->isComplete(NodeID::root));

    // The other colourings a scan can show come with the same map; growth shows the kinds.
    model->mapTools().setMapColoring(MapColoring::safety);
    EXPECT_EQ(keyAt(*model, "cache"), static_cast<std::uint8_t>(static_cast<unsigned>(rules.front().safety) + 1));
    EXPECT_EQ(model->mapTools().mapModel()->key.coloring, 2);
    model->mapTools().setMapColoring(MapColoring::growth);
    EXPECT_EQ(model->mapTools().mapModel()->colors.keys, model->scan().live()->map->kinds.keys);
    EXPECT_EQ(model->mapTools().mapModel()->key.coloring, 0);
}

}  // namespace
}  // namespace app
